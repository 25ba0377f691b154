// The library's seven exports.  This is the only place that chooses the
// concrete transport, interface and host classes; the core sees their
// abstract bases only.  The library holds at most one instance: the core
// plus the objects built for it, all freed together by ZizOvedi_Stop.
//
// Calls without a core, with no interface or with null pointers do nothing
// and crash nothing; calls with a result then report a failure value.
//
// A stop asked on one of the library's own threads (a host callback runs on
// the receive thread) cannot wait for that thread.  It halts the core (the
// sockets close, both threads leave their loops, nothing more is sent) and
// retires the instance; the next ZizOvedi_Initialize or ZizOvedi_Stop made
// on any other thread waits for the retired threads and frees the instance.
// `instancesLock` guards the two pointers below and is never held while
// anything waits.
#include <string.h>

#include <new>

#include "namer/NamerCore.h"
#include "win32/Mutex.h"
#include "win32/dll/HostCallbacks.h"
#include "win32/dll/NetworkInterface.h"
#include "win32/dll/ZevOrizuDEROvuvir.h"
#include "win32/dll/zizovedi.h"

namespace {

// What ZizOvedi_WaitForBootupComplete reports when there is nothing to wait
// on: the value of a failed platform wait, never the 0 of success.
const int32_t WaitFailed = -1;

// A host text field copied so that it ends inside the field even when the
// host forgot the terminator.
template <size_t N>
struct HostText {
    char text[N + 1];
    explicit HostText(const char (&field)[N]) {
        memcpy(text, field, N);
        text[N] = 0;
    }
};

struct LibraryInstance {
    ZevOrizuDEROvuvir* transport;
    NetworkInterface** interfaces;
    int32_t interfaceCount;
    HostCallbacks* host;
    NamerCore* core;
    LibraryInstance* nextRetired;

    LibraryInstance()
        : transport(0),
          interfaces(0),
          interfaceCount(0),
          host(0),
          core(0),
          nextRetired(0) {}

    ~LibraryInstance() {
        delete core;  // stops the threads before the objects they use go
        if (interfaces)
            for (int32_t i = 0; i < interfaceCount; ++i) delete interfaces[i];
        delete[] interfaces;
        delete host;
        delete transport;
    }

    bool Build(const DeviceInfo& device, const InterfaceInfo* const* infos,
               int32_t count, HostCommandFn onHostCommand,
               CredentialCheckFn onCheckCredentials,
               ApplySettingsFn onApplySettings) {
        transport = new (std::nothrow) ZevOrizuDEROvuvir(true);
        interfaces = new (std::nothrow) NetworkInterface*[count];
        host = new (std::nothrow) HostCallbacks(
            onHostCommand, onCheckCredentials, onApplySettings != 0);
        if (!transport || !interfaces || !host) return false;
        for (int32_t i = 0; i < count; ++i) {
            if (!infos[i]) return false;
            interfaces[i] = new (std::nothrow)
                NetworkInterface(*infos[i], device.mac, onApplySettings);
            if (!interfaces[i]) return false;
            ++interfaceCount;
        }
        // The core keeps its own copy of this list of base pointers.
        NetworkInterfaceBase** bases =
            new (std::nothrow) NetworkInterfaceBase*[count];
        if (!bases) return false;
        for (int32_t i = 0; i < count; ++i) bases[i] = interfaces[i];
        const HostText<sizeof device.record37Text> text37(device.record37Text);
        const HostText<sizeof device.record40Text> text40(device.record40Text);
        const HostText<sizeof device.record39Text> text39(device.record39Text);
        const HostText<sizeof device.record38Text> text38(device.record38Text);
        core = new (std::nothrow)
            NamerCore(*transport, bases, count, *host,
                      static_cast<uint8_t>(device.deviceType & 0xFF),
                      static_cast<uint8_t>(device.deviceSubtype & 0xFF),
                      text37.text, text40.text, text39.text, text38.text);
        delete[] bases;
        return core && core->IsValid();
    }
};

rt::Mutex instancesLock;
LibraryInstance* current = 0;
LibraryInstance* retired = 0;  // halted from their own threads, not yet freed

LibraryInstance* Current() {
    rt::MutexLock guard(instancesLock);
    return current;
}

// Frees the retired instances whose threads do not include the calling
// thread, waiting for those threads to end.
void FreeRetired() {
    LibraryInstance* freeable = 0;
    {
        rt::MutexLock guard(instancesLock);
        LibraryInstance** link = &retired;
        while (*link) {
            LibraryInstance* instance = *link;
            if (instance->core->OnOwnThread()) {
                link = &instance->nextRetired;
                continue;
            }
            *link = instance->nextRetired;
            instance->nextRetired = freeable;
            freeable = instance;
        }
    }
    while (freeable) {
        LibraryInstance* next = freeable->nextRetired;
        delete freeable;
        freeable = next;
    }
}

}  // namespace

extern "C" {

ZIZOVEDI_API void* ZIZOVEDI_CALL ZizOvedi_Initialize(
    const DeviceInfo* device, const InterfaceInfo* const* interfaces,
    int32_t interfaceCount, HostCommandFn onHostCommand,
    CredentialCheckFn onCheckCredentials, ApplySettingsFn onApplySettings) {
    FreeRetired();
    rt::MutexLock guard(instancesLock);
    if (current) return current->core;
    if (!device || !interfaces || interfaceCount < 1) return 0;
    LibraryInstance* instance = new (std::nothrow) LibraryInstance;
    if (!instance) return 0;
    if (!instance->Build(*device, interfaces, interfaceCount, onHostCommand,
                         onCheckCredentials, onApplySettings)) {
        delete instance;
        return 0;
    }
    current = instance;
    return current->core;
}

ZIZOVEDI_API int32_t ZIZOVEDI_CALL ZizOvedi_Start(void) {
    LibraryInstance* instance = Current();
    if (!instance) return 0;
    return instance->core->Start();
}

ZIZOVEDI_API int32_t ZIZOVEDI_CALL ZizOvedi_WaitForBootupComplete(void) {
    LibraryInstance* instance = Current();
    if (!instance) return WaitFailed;
    return instance->core->WaitForBootupComplete();
}

ZIZOVEDI_API void ZIZOVEDI_CALL ZizOvedi_Stop(void) {
    LibraryInstance* instance;
    {
        rt::MutexLock guard(instancesLock);
        instance = current;
        current = 0;
    }
    if (instance && instance->core->OnOwnThread()) {
        instance->core->Halt();
        rt::MutexLock guard(instancesLock);
        instance->nextRetired = retired;
        retired = instance;
    } else {
        delete instance;
    }
    FreeRetired();
}

ZIZOVEDI_API void ZIZOVEDI_CALL ZizOvedi_AddServiceRecord(
    const char* serviceName, uint16_t port) {
    LibraryInstance* instance = Current();
    if (!instance || !serviceName) return;
    instance->core->AddServiceRecord(ByteString(serviceName), port);
}

ZIZOVEDI_API void ZIZOVEDI_CALL ZizOvedi_RemoveServiceRecord(
    const char* serviceName) {
    LibraryInstance* instance = Current();
    if (!instance || !serviceName) return;
    instance->core->RemoveServiceRecord(ByteString(serviceName));
}

ZIZOVEDI_API void ZIZOVEDI_CALL ZizOvedi_UpdateNetworkInfo(void) {}

}  // extern "C"
