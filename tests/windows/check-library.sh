#!/usr/bin/env bash
# check-library.sh DLL: the 32-bit x86 build of zizovedidll
#   - is a 32-bit x86 module,
#   - exports exactly the seven functions of the public interface, by their
#     undecorated names (no _name or name@N of other calling conventions),
#     and nothing else, not even an export by ordinal only,
#   - imports only from the kernel, the C runtime and the socket library,
#     none of them delay-loaded.
# Prints every violation and exits 1 if there is one.
set -euo pipefail
source "$(dirname "$0")/pe-tables.sh"
dll=$1

expected_exports="ZizOvedi_AddServiceRecord
ZizOvedi_Initialize
ZizOvedi_RemoveServiceRecord
ZizOvedi_Start
ZizOvedi_Stop
ZizOvedi_UpdateNetworkInfo
ZizOvedi_WaitForBootupComplete"
# Windows compares module names without regard to case.
allowed_dlls=(KERNEL32.DLL MSVCRT.DLL WS2_32.DLL)

failures=0
fail() { echo "FAIL: $dll: $*"; failures=$((failures + 1)); }

format=$(pe_format "$dll")
[[ $format == pei-i386 ]] || fail "format is '$format', not pei-i386 (32-bit x86)"

names=$(pe_export_names "$dll")
if [[ $names != "$expected_exports" ]]; then
  fail "the export names are not exactly the seven (< expected, > found):"
  diff <(echo "$expected_exports") <(echo "$names") | grep '^[<>]' || true
fi
count=$(pe_export_count "$dll")
((count == 7)) || fail "the export address table has $count entries, not 7"

dlls=$(pe_import_dlls "$dll")
[[ -n $dlls ]] || fail "no import table found"
while read -r name; do
  [[ -z $name ]] && continue
  [[ " ${allowed_dlls[*]} " == *" ${name^^} "* ]] || fail "imports from $name"
done <<<"$dlls"
if pe_has_delay_imports "$dll"; then fail "has delay-load imports"; fi

((failures == 0)) || exit 1
echo "ok: $dll exports exactly the seven undecorated names and imports only from $(echo $dlls)"
