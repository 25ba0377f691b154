#!/usr/bin/env bash
# check-self-test.sh: the two module checks pass a sound module and reject
# each kind of fault they exist for, each for the right reason.  Builds
# small modules with mingw-w64 into a temporary folder: for each case a C
# source, how it is built, and what the check must say.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

CC32=${CC32:-i686-w64-mingw32-gcc-win32}
CC64=${CC64:-x86_64-w64-mingw32-gcc-win32}

seven_exports() {  # seven_exports [CALLING_CONVENTION]
  local name
  for name in Initialize Start WaitForBootupComplete Stop AddServiceRecord \
              RemoveServiceRecord UpdateNetworkInfo; do
    echo "__declspec(dllexport) int $1 ZizOvedi_$name(int a) { return a; }"
  done
}

launcher_calls() {  # the launcher's own operations, all of them
  cat <<'C'
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>
int WINAPI wWinMain(HINSTANCE i, HINSTANCE p, LPWSTR line, int s) {
  (void)i; (void)p; (void)s;
  STARTUPINFOW si; PROCESS_INFORMATION pi; wchar_t path[256];
  HWND w = FindWindowW(NULL, L"Tarvio");
  SetForegroundWindow(w); ShowWindow(w, 6); PostMessageW(w, 16, 0, 0);
  memset(&si, 0, sizeof si); si.cb = sizeof si;
  wchar_t* copy = malloc(64); memcpy(copy, L"x", 4);
  if (CreateProcessW(L"a", copy, NULL, NULL, FALSE, 0x10, NULL, NULL, &si, &pi))
    CloseHandle(pi.hProcess);
  free(copy);
  Sleep(GetTickCount() % 2);
  /* (iswspace): the C runtime's function, not the header's macro */
  if (!GetModuleFileNameW(NULL, path, 256) || (iswspace)(line[0]) ||
      wcscmp(line, L"-show") == 0 || wcslen(line) > 1000)
    MessageBoxW(NULL, L"text", L"caption", 0);
C
}

# run_case NAME CHECK CC FLAGS REASON SOURCE: builds the module that the
# function SOURCE writes (a DLL for the library check, a program for the
# launcher check) with compiler CC and extra link FLAGS, runs the check on
# it, and expects it to pass when REASON is "pass", otherwise to fail with
# an output that matches the pattern REASON.
run_case() {
  local name=$1 check=$2 cc=$3 flags=$4 reason=$5 source=$6
  local module="$work/$name" log="$work/$name.log" shape=-shared
  [[ $check == library ]] && module+=.dll || { module+=.exe; shape=-municode; }
  $source >"$work/$name.c"
  # shellcheck disable=SC2086
  "$cc" $shape -O2 -o "$module" "$work/$name.c" $flags
  if "$here/check-$check.sh" "$module" >"$log" 2>&1; then
    [[ $reason == pass ]] && { echo "ok: case $name passes"; return 0; }
    echo "FAIL: case $name: the $check check passed a faulty module"
  else
    if [[ $reason != pass ]] && grep -q -- "$reason" "$log"; then
      echo "ok: case $name is rejected: $(grep -m1 -- "$reason" "$log")"
      return 0
    fi
    echo "FAIL: case $name: the $check check should have $([[ $reason == pass ]] && echo passed || echo "said '$reason'"):"
  fi
  sed 's/^/  /' "$log"
  return 1
}

sound_library() { seven_exports __cdecl; }
decorated_library() { seven_exports __stdcall; }
extra_export_library() { seven_exports __cdecl; echo '__declspec(dllexport) int ZizOvedi_Debug(void) { return 0; }'; }
missing_export_library() { seven_exports __cdecl | grep -v UpdateNetworkInfo; }
user32_library() {
  echo '#include <windows.h>'
  seven_exports __cdecl
  echo 'int helper(void) { return MessageBoxA(NULL, "a", "b", 0); }'
}
ordinal_only_library() {
  seven_exports __cdecl
  echo '__declspec(dllexport) int Hidden(void) { return 0; }'
}
ordinal_only_def() {
  {
    echo EXPORTS
    for name in Initialize Start WaitForBootupComplete Stop AddServiceRecord \
                RemoveServiceRecord UpdateNetworkInfo; do
      echo "  ZizOvedi_$name"
    done
    echo "  Hidden @8 NONAME"
  } >"$work/ordinal.def"
}

sound_launcher() { launcher_calls; echo '  return 0; }'; }
extra_kernel_import_launcher() {
  launcher_calls
  echo '  CloseHandle(CreateFileW(L"f", 0, 0, NULL, OPEN_EXISTING, 0, NULL)); return 0; }'
}
advapi_launcher() {
  launcher_calls
  echo '  HKEY k; RegOpenKeyExW(HKEY_CURRENT_USER, L"x", 0, KEY_READ, &k); return 0; }'
}
missing_operation_launcher() {
  launcher_calls | sed 's/MessageBoxW(NULL, L"text", L"caption", 0)/Sleep(1)/'
  echo '  return 0; }'
}

ordinal_only_def
failed=0
run_case sound-library library "$CC32" "" pass sound_library || failed=1
run_case stdcall-decorated library "$CC32" "" "ZizOvedi_Start@4" decorated_library || failed=1
run_case extra-export library "$CC32" "" "> ZizOvedi_Debug" extra_export_library || failed=1
run_case missing-export library "$CC32" "" "< ZizOvedi_UpdateNetworkInfo" missing_export_library || failed=1
run_case user32-import library "$CC32" "" "imports from USER32.dll" user32_library || failed=1
run_case ordinal-only-export library "$CC32" "$work/ordinal.def" "has 8 entries, not 7" ordinal_only_library ||
  failed=1
run_case x86-64-library library "$CC64" "" "file format not recognized" sound_library || failed=1
run_case sound-launcher launcher "$CC32" "-mwindows" pass sound_launcher || failed=1
run_case console-launcher launcher "$CC32" "-mconsole" "not (Windows GUI)" sound_launcher || failed=1
run_case extra-kernel-import launcher "$CC32" "-mwindows" "KERNEL32.dll CreateFileW" extra_kernel_import_launcher ||
  failed=1
run_case advapi-import launcher "$CC32" "-mwindows -ladvapi32" "ADVAPI32.dll RegOpenKeyExW" advapi_launcher ||
  failed=1
run_case missing-operation launcher "$CC32" "-mwindows" "USER32.dll MessageBoxW" missing_operation_launcher ||
  failed=1
exit $failed
