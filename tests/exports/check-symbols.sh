#!/usr/bin/env bash
# check-symbols.sh LIB: the shared library defines exactly the seven
# exports in its dynamic symbol table, nothing more and nothing less.
set -euo pipefail
lib=$1
expected="ZizOvedi_AddServiceRecord
ZizOvedi_Initialize
ZizOvedi_RemoveServiceRecord
ZizOvedi_Start
ZizOvedi_Stop
ZizOvedi_UpdateNetworkInfo
ZizOvedi_WaitForBootupComplete"
actual=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort)
if [[ "$actual" != "$expected" ]]; then
  echo "dynamic symbols of $lib differ from the seven exports:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
echo "$lib exports exactly the seven functions"
