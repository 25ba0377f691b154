/* header_c_check: the public header compiled as C99 (with -pedantic-errors,
 * so its layout checks must hold in plain C), and a host credential check
 * written in C that the C++ tests hand to HostCallbacks. */
#include "win32/dll/zizovedi.h"

#include <string.h>

CredentialCheckFn HeaderCCredentialCheck(void);

/* Accepts user "operator" with password "pa55"; refuses anything else with
 * status 12. */
static int32_t ZIZOVEDI_CALL checkInC(CredentialBlock* credentials) {
    if (strcmp(credentials->userName, "operator") == 0 &&
        strcmp(credentials->password, "pa55") == 0)
        return 0;
    return 12;
}

CredentialCheckFn HeaderCCredentialCheck(void) { return checkInC; }
