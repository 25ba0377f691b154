// LibraryExports: LoadLibraryW and one GetProcAddress per export.
#include "tools/winhost/LibraryExports.h"

#include <windows.h>

namespace {

// Resolves `name` into `slot`; a missing name is added to `missing`.
template <typename Function>
void Resolve(HMODULE library, const char* name, Function& slot,
             std::string& missing) {
    FARPROC address = GetProcAddress(library, name);
    if (address == nullptr) {
        // Names are joined with ", " so the error lists every missing export, not just the first:
        // two missing give "ZizOvedi_Stop, ZizOvedi_UpdateNetworkInfo".
        missing += missing.empty() ? "" : ", ";
        missing += name;
        return;
    }
    // The cast through void* turns the FARPROC into the slot's own function-pointer type; when the
    // name is missing the slot keeps its old value.
    slot = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

}  // namespace

bool LoadLibraryExports(const wchar_t* libraryName, LibraryExports& exports,
                        std::string& error) {
    // No FreeLibrary follows on any path, success or missing export, so the library stays mapped.
    HMODULE library = LoadLibraryW(libraryName);
    if (library == nullptr) {
        error =
            "LoadLibraryW failed with error " + std::to_string(GetLastError());
        return false;
    }
    std::string missing;
    // Every name is tried even after one fails, so one run reports all missing exports.
    Resolve(library, "ZizOvedi_Initialize", exports.initialize, missing);
    Resolve(library, "ZizOvedi_Start", exports.start, missing);
    Resolve(library, "ZizOvedi_WaitForBootupComplete",
            exports.waitForBootupComplete, missing);
    Resolve(library, "ZizOvedi_Stop", exports.stop, missing);
    Resolve(library, "ZizOvedi_AddServiceRecord", exports.addServiceRecord,
            missing);
    Resolve(library, "ZizOvedi_RemoveServiceRecord",
            exports.removeServiceRecord, missing);
    Resolve(library, "ZizOvedi_UpdateNetworkInfo", exports.updateNetworkInfo,
            missing);
    // On false, some slots may already hold addresses; only the return value tells whether the
    // table is complete.
    if (!missing.empty()) {
        error = "missing exports: " + missing;
        return false;
    }
    return true;
}
