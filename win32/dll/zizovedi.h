/*
 * zizovedi.h: the host's view of the device name service library.
 *
 * A host describes the device once (DeviceInfo) and each of its network
 * interfaces (InterfaceInfo), hands in up to three callbacks, and drives the
 * library through seven functions:
 *
 *   ZizOvedi_Initialize            build the single service object
 *   ZizOvedi_Start                 open the sockets, start announcing
 *   ZizOvedi_WaitForBootupComplete block until the boot-up probe is done
 *   ZizOvedi_AddServiceRecord      publish or update a named 16-bit value
 *   ZizOvedi_RemoveServiceRecord   withdraw a named value
 *   ZizOvedi_UpdateNetworkInfo     does nothing (kept for hosts that call it)
 *   ZizOvedi_Stop                  stop and free the service object
 *
 * Calling order: Initialize, Start once, then Wait/Add/Remove at any time,
 * finally Stop; a new cycle starts with Initialize.  The functions are called
 * one at a time.  The one exception is a callback: it runs on the library's
 * receive thread and may call ZizOvedi_Stop (and then ZizOvedi_Initialize and
 * ZizOvedi_Start, to restart) while the host's own thread waits in
 * ZizOvedi_WaitForBootupComplete or makes no call.  Every record the host
 * passes may be freed once ZizOvedi_Initialize returns.
 *
 * Before unloading the library, call ZizOvedi_Stop from the host's own
 * thread (also after a callback stopped it): only then has every thread of
 * the library ended and every object been freed.
 *
 * Usable from C (C99 or later) and C++.  All functions and callbacks use the
 * plain C calling convention, so on 32-bit Windows the exported names are
 * undecorated.  The record layouts are fixed byte for byte and are checked at
 * compile time below; integers are little-endian.
 */
#ifndef ZIZOVEDI_H
#define ZIZOVEDI_H

#include <stddef.h>
#include <stdint.h>

/* ZIZOVEDI_API marks the seven exports: exported while the library itself
 * is built (ZIZOVEDI_BUILDING), imported by Windows hosts, default
 * visibility on other platforms. */
#if defined(_WIN32)
#  if defined(ZIZOVEDI_BUILDING)
#    define ZIZOVEDI_API __declspec(dllexport)
#  else
#    define ZIZOVEDI_API __declspec(dllimport)
#  endif
#  define ZIZOVEDI_CALL __cdecl
#else
#  define ZIZOVEDI_API __attribute__((visibility("default")))
#  define ZIZOVEDI_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * DeviceInfo: the device, described once (144 bytes).  Texts are
 * zero-terminated single-byte text that must end within their field.
 *
 *   offset  width     field          use
 *   ------  --------  -------------  ------------------------------------
 *      0    u32       deviceType     low byte published as device type
 *      4    u32       deviceSubtype  low byte published as device subtype
 *      8    u64       mac            48-bit hardware address in the low
 *                                    bits, first octet most significant;
 *                                    00:11:22:33:44:55 is stored as the
 *                                    bytes 55 44 33 22 11 00 00 00
 *     16    char[16]  record37Text   published as record 37
 *     32    char[64]  record40Text   published as record 40
 *     96    char[32]  record39Text   published as record 39
 *    128    char[16]  record38Text   published as record 38
 *    144    (end)
 *
 * `mac` sits at a multiple of 8 and the size is a multiple of 8, so the
 * layout is the same whether a compiler aligns a u64 to 4 (i686 System V)
 * or to 8 (x86-64, 32-bit MSVC and mingw) inside a struct.
 */
typedef struct DeviceInfo {
    uint32_t deviceType;
    uint32_t deviceSubtype;
    uint64_t mac;
    char record37Text[16];
    char record40Text[64];
    char record39Text[32];
    char record38Text[16];
} DeviceInfo;

/*
 * InterfaceInfo: one network interface (340 bytes).  IPv4 addresses are
 * numbers in host order whose most significant byte is the first number of
 * the dotted form: 192.168.0.1 is 0xC0A80001, stored as 01 00 A8 C0.
 *
 *   offset  width      field         use
 *   ------  ---------  ------------  ------------------------------------
 *      0    u32        autoAddress   non-zero: address comes automatically
 *      4    u32        address       the interface's IPv4 address
 *      8    u32        netmask       its subnet mask
 *     12    u32        gateway       its gateway
 *     16    u32        extraAddress  a further address in the settings
 *     20    char[64]   name          at most 63 characters + terminator
 *     84    char[256]  settingsText  at most 255 characters + terminator
 *    340    (end)
 */
typedef struct InterfaceInfo {
    uint32_t autoAddress;
    uint32_t address;
    uint32_t netmask;
    uint32_t gateway;
    uint32_t extraAddress;
    char name[64];
    char settingsText[256];
} InterfaceInfo;

/*
 * CredentialBlock: a peer's clear-text credentials, lent to the host's
 * CredentialCheckFn for the duration of one call and wiped right after it
 * (512 bytes).  Both texts are zero-terminated and zero-padded.
 *
 *   offset  width      field
 *   ------  ---------  --------
 *      0    char[256]  userName
 *    256    char[256]  password
 *    512    (end)
 */
typedef struct CredentialBlock {
    char userName[256];
    char password[256];
} CredentialBlock;

/* clang-format off */
/* HostCommandFn: called with 1099, 1100, 101 or 100 when a peer's command
 * asks the host to act.  The result of 1100 and 100 is the status the peer
 * receives (0 means success); the result of 1099 and 101 is not used. */
typedef int32_t (ZIZOVEDI_CALL *HostCommandFn)(int32_t code);

/* CredentialCheckFn: 0 accepts the credentials; any other value rejects
 * them and is the status the peer receives.  The block is valid during the
 * call only. */
typedef int32_t (ZIZOVEDI_CALL *CredentialCheckFn)(CredentialBlock* credentials);

/* ApplySettingsFn: asked to apply the proposed settings of an interface,
 * given as a library-owned copy that is valid during the call only.  The
 * result is the host's status (0 means success). */
typedef int32_t (ZIZOVEDI_CALL *ApplySettingsFn)(InterfaceInfo* proposed);
/* clang-format on */

/* Builds the single service object from the device, `interfaceCount`
 * (at least 1) interface records, and the callbacks, each of which may be
 * null.  Returns an opaque handle that no other function takes, or null
 * when `device` or `interfaces` is null, `interfaceCount` is below 1, or
 * memory ran out.  While an object exists a further call returns it
 * unchanged and ignores its arguments. */
ZIZOVEDI_API void* ZIZOVEDI_CALL ZizOvedi_Initialize(
    const DeviceInfo* device, const InterfaceInfo* const* interfaces,
    int32_t interfaceCount, HostCommandFn onHostCommand,
    CredentialCheckFn onCheckCredentials, ApplySettingsFn onApplySettings);

/* Opens the sockets (UDP ports 1069 and 51069, each for the library's use
 * alone) and starts the threads that announce the device and answer peers.
 * Returns 1 when the sockets are open and the threads run.  Returns 0 when
 * there is no service object, or when a socket could not be opened (another
 * program holds a port) or a thread could not be started: a log line of
 * level 3 then names the failure, nothing runs and nothing is sent,
 * ZizOvedi_WaitForBootupComplete returns -1 at once, and ZizOvedi_Stop frees
 * the object as usual (ZizOvedi_Start may also be tried again).  Each socket
 * asks for a 2 MiB receive buffer, used only while datagrams wait (see
 * zizovedi(3)). */
ZIZOVEDI_API int32_t ZIZOVEDI_CALL ZizOvedi_Start(void);

/* Blocks, without time-out, until the boot-up probes of all interfaces have
 * finished (about two seconds per interface after ZizOvedi_Start); then
 * returns 0, and returns 0 at once on every later call.  Returns -1 at once
 * when there is no started service (no object, not started, or the start
 * failed), and -1 when a stop ends the wait. */
ZIZOVEDI_API int32_t ZIZOVEDI_CALL ZizOvedi_WaitForBootupComplete(void);

/* Stops the service and frees its object; does nothing without one.  Called
 * from the host's thread it returns once the library's threads have ended.
 * Called from a callback (on the library's own receive thread, which it
 * cannot wait for) it closes the sockets and lets the threads end on their
 * own as soon as the callback returns; nothing is sent any more, and a
 * ZizOvedi_Initialize may follow at once.  The next ZizOvedi_Initialize or
 * ZizOvedi_Stop made outside that thread waits for those threads and frees
 * what they used. */
ZIZOVEDI_API void ZIZOVEDI_CALL ZizOvedi_Stop(void);

/* Publishes `port` under the zero-terminated `serviceName`, replacing the
 * value of an entry of the same name.  Does nothing without a service
 * object or with a null name. */
ZIZOVEDI_API void ZIZOVEDI_CALL ZizOvedi_AddServiceRecord(
    const char* serviceName, uint16_t port);

/* Withdraws the entry named by the zero-terminated `serviceName`.  Does
 * nothing without a service object, with a null name, or for a name that
 * is not published. */
ZIZOVEDI_API void ZIZOVEDI_CALL ZizOvedi_RemoveServiceRecord(
    const char* serviceName);

/* Does nothing: interface settings are taken once, at initialisation. */
ZIZOVEDI_API void ZIZOVEDI_CALL ZizOvedi_UpdateNetworkInfo(void);

#ifdef __cplusplus
}
#endif

/* ZIZOVEDI_LAYOUT_CHECK(name, condition): a compile-time check that works
 * in C89/C99 and pre-2011 C++ as well (a negative array size fails). */
#if (defined(__cplusplus) && \
     (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600)))
#  define ZIZOVEDI_LAYOUT_CHECK(name, condition) \
    static_assert(condition, "zizovedi.h layout: " #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#  define ZIZOVEDI_LAYOUT_CHECK(name, condition) \
    _Static_assert(condition, "zizovedi.h layout: " #name)
#else
#  define ZIZOVEDI_LAYOUT_CHECK(name, condition) \
    typedef char zizovedi_layout_check_##name[(condition) ? 1 : -1]
#endif

ZIZOVEDI_LAYOUT_CHECK(DeviceInfo_size, sizeof(DeviceInfo) == 144);
ZIZOVEDI_LAYOUT_CHECK(DeviceInfo_deviceType,
                      offsetof(DeviceInfo, deviceType) == 0);
ZIZOVEDI_LAYOUT_CHECK(DeviceInfo_deviceSubtype,
                      offsetof(DeviceInfo, deviceSubtype) == 4);
ZIZOVEDI_LAYOUT_CHECK(DeviceInfo_mac, offsetof(DeviceInfo, mac) == 8);
ZIZOVEDI_LAYOUT_CHECK(DeviceInfo_record37Text,
                      offsetof(DeviceInfo, record37Text) == 16);
ZIZOVEDI_LAYOUT_CHECK(DeviceInfo_record40Text,
                      offsetof(DeviceInfo, record40Text) == 32);
ZIZOVEDI_LAYOUT_CHECK(DeviceInfo_record39Text,
                      offsetof(DeviceInfo, record39Text) == 96);
ZIZOVEDI_LAYOUT_CHECK(DeviceInfo_record38Text,
                      offsetof(DeviceInfo, record38Text) == 128);

ZIZOVEDI_LAYOUT_CHECK(InterfaceInfo_size, sizeof(InterfaceInfo) == 340);
ZIZOVEDI_LAYOUT_CHECK(InterfaceInfo_autoAddress,
                      offsetof(InterfaceInfo, autoAddress) == 0);
ZIZOVEDI_LAYOUT_CHECK(InterfaceInfo_address,
                      offsetof(InterfaceInfo, address) == 4);
ZIZOVEDI_LAYOUT_CHECK(InterfaceInfo_netmask,
                      offsetof(InterfaceInfo, netmask) == 8);
ZIZOVEDI_LAYOUT_CHECK(InterfaceInfo_gateway,
                      offsetof(InterfaceInfo, gateway) == 12);
ZIZOVEDI_LAYOUT_CHECK(InterfaceInfo_extraAddress,
                      offsetof(InterfaceInfo, extraAddress) == 16);
ZIZOVEDI_LAYOUT_CHECK(InterfaceInfo_name, offsetof(InterfaceInfo, name) == 20);
ZIZOVEDI_LAYOUT_CHECK(InterfaceInfo_settingsText,
                      offsetof(InterfaceInfo, settingsText) == 84);

ZIZOVEDI_LAYOUT_CHECK(CredentialBlock_size, sizeof(CredentialBlock) == 512);
ZIZOVEDI_LAYOUT_CHECK(CredentialBlock_userName,
                      offsetof(CredentialBlock, userName) == 0);
ZIZOVEDI_LAYOUT_CHECK(CredentialBlock_password,
                      offsetof(CredentialBlock, password) == 256);

#undef ZIZOVEDI_LAYOUT_CHECK

#endif
