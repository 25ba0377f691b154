/* A minimal host of the installed library: built by the install check to
 * prove that the public header and the library are usable as installed.
 * It is compiled and linked only, never run (running it would broadcast). */
#include <zizovedi.h>

#include <string.h>

static int32_t OnHostCommand(int32_t code) { return code == 1100 ? 0 : 2; }

int main(void) {
    DeviceInfo device;
    InterfaceInfo interface;
    const InterfaceInfo* interfaces[1];
    memset(&device, 0, sizeof device);
    memset(&interface, 0, sizeof interface);
    strcpy(interface.name, "eth0");
    interfaces[0] = &interface;
    if (!ZizOvedi_Initialize(&device, interfaces, 1, OnHostCommand, 0, 0))
        return 1;
    ZizOvedi_AddServiceRecord("http", 80);
    ZizOvedi_Start();
    ZizOvedi_WaitForBootupComplete();
    ZizOvedi_Stop();
    return 0;
}
