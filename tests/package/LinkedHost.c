/* A host built by the package test against the installed development
 * package and run against the installed library.  It builds the service
 * object and edits the service list, but never calls ZizOvedi_Start, so no
 * socket is opened; it prints "linked-host ok" when every call returned. */
#include <zizovedi.h>

#include <stdio.h>
#include <string.h>

int main(void) {
    DeviceInfo device;
    InterfaceInfo interface;
    const InterfaceInfo* interfaces[1];
    void* first;
    memset(&device, 0, sizeof device);
    memset(&interface, 0, sizeof interface);
    device.mac = 0x020000000001ULL;
    strcpy(device.record37Text, "linked-host");
    strcpy(interface.name, "eth0");
    interface.address = 0x0A000001;
    interface.netmask = 0xFFFFFF00;
    interfaces[0] = &interface;

    first = ZizOvedi_Initialize(&device, interfaces, 1, NULL, NULL, NULL);
    if (!first) return 1;
    if (ZizOvedi_Initialize(&device, interfaces, 1, NULL, NULL, NULL) != first)
        return 2;
    ZizOvedi_AddServiceRecord("http", 80);
    ZizOvedi_RemoveServiceRecord("http");
    ZizOvedi_UpdateNetworkInfo();
    ZizOvedi_Stop();
    ZizOvedi_Stop();
    puts("linked-host ok");
    return 0;
}
