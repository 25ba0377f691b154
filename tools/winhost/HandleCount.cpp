// HandleCount: NtQuerySystemInformation(SystemHandleInformation), grown
// until the whole list fits.
#include "tools/winhost/HandleCount.h"

#include <windows.h>
#include <winternl.h>

#include <vector>

namespace {

const NTSTATUS InfoLengthMismatch = NTSTATUS(0xC0000004L);

}  // namespace

bool ReadHandleCount(unsigned long& count) {
    std::vector<unsigned char> buffer(64 * 1024);
    NTSTATUS status;
    for (;;) {
        ULONG needed = 0;
        status =
            NtQuerySystemInformation(SystemHandleInformation, buffer.data(),
                                     ULONG(buffer.size()), &needed);
        if (status != InfoLengthMismatch || buffer.size() >= 64 * 1024 * 1024)
            break;
        // Handles come and go between the calls: leave room for more.
        buffer.resize(needed > buffer.size() ? needed + 16 * 1024
                                             : buffer.size() * 2);
    }
    if (status < 0) return false;
    const auto* list =
        reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(buffer.data());
    // Windows keeps the owner's id in the low 16 bits of the field and
    // other data above them; Wine keeps the whole id.
    const ULONG self = GetCurrentProcessId() & 0xFFFF;
    count = 0;
    for (ULONG i = 0; i < list->Count; ++i)
        if ((list->Handle[i].OwnerPid & 0xFFFF) == self) ++count;
    return true;
}
