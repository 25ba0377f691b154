// LibraryExports: zizovedidll.dll loaded at run time and its seven exports
// resolved by their undecorated names, as a host that links nothing
// against the library finds them.
#ifndef TOOLS_WINHOST_LIBRARYEXPORTS_H
#define TOOLS_WINHOST_LIBRARYEXPORTS_H

#include <string>

#include "win32/dll/zizovedi.h"

struct LibraryExports {
    decltype(&ZizOvedi_Initialize) initialize = nullptr;
    decltype(&ZizOvedi_Start) start = nullptr;
    decltype(&ZizOvedi_WaitForBootupComplete) waitForBootupComplete = nullptr;
    decltype(&ZizOvedi_Stop) stop = nullptr;
    decltype(&ZizOvedi_AddServiceRecord) addServiceRecord = nullptr;
    decltype(&ZizOvedi_RemoveServiceRecord) removeServiceRecord = nullptr;
    decltype(&ZizOvedi_UpdateNetworkInfo) updateNetworkInfo = nullptr;
};

// Loads `libraryName` and resolves all seven names.  On failure returns
// false and says in `error` what failed: the load (with the system's error
// code) or every name that is missing.  The library stays loaded for the
// life of the process.
bool LoadLibraryExports(const wchar_t* libraryName, LibraryExports& exports,
                        std::string& error);

#endif
