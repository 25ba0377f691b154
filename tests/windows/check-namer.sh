#!/usr/bin/env bash
# check-namer.sh EXE: the Windows peer tool namer.exe is a console program
# that imports only from DLLs that every Windows since 7 has (the system's
# kernel, C runtime, sockets, IP helper and shell), none delay-loaded: the C++
# runtime, libgcc and winpthread are linked in, so the program runs from
# any folder with nothing installed beside it.  Prints every violation and
# exits 1 if there is one.
set -euo pipefail
OBJDUMP=${OBJDUMP:-x86_64-w64-mingw32-objdump}
source "$(dirname "$0")/pe-tables.sh"
exe=$1
system_dlls="ADVAPI32.dll IPHLPAPI.DLL KERNEL32.dll msvcrt.dll SHELL32.dll USER32.dll WS2_32.dll"

failures=0
fail() { echo "FAIL: $exe: $*"; failures=$((failures + 1)); }

subsystem=$(pe_subsystem "$exe")
[[ $subsystem == "(Windows CUI)" ]] || fail "subsystem is '$subsystem', not (Windows CUI)"
dlls=$(pe_import_dlls "$exe")
[[ -n $dlls ]] || fail "no import table found"
for dll in $dlls; do
  [[ " ${system_dlls,,} " == *" ${dll,,} "* ]] || fail "imports from $dll, which Windows does not bring"
done
if pe_has_delay_imports "$exe"; then fail "has delay-load imports"; fi

((failures == 0)) || exit 1
echo "ok: $exe imports only from $(echo $dlls)"
