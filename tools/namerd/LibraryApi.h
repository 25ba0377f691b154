// LibraryApi: the library's exports that the daemon calls, as a table, so
// that tests can run the daemon's start-up against a stand-in for the
// library.  The namerd program fills it with the real exports.
#ifndef NAMERD_LIBRARYAPI_H
#define NAMERD_LIBRARYAPI_H

#include "zizovedi.h"

namespace namerd {

struct LibraryApi {
    decltype(&ZizOvedi_Initialize) initialize;
    decltype(&ZizOvedi_Start) start;
    decltype(&ZizOvedi_WaitForBootupComplete) waitForBootupComplete;
    decltype(&ZizOvedi_Stop) stop;
    decltype(&ZizOvedi_AddServiceRecord) addServiceRecord;
};

}  // namespace namerd

#endif
