#!/usr/bin/env bash
# check-launcher.sh EXE: the Windows build of TarvioHMIControl is a
# graphical-subsystem program that imports only the platform operations the
# launcher uses, plus the start-up imports that mingw-w64's C runtime
# start-up code and C++ support add to every program (listed below, each
# with its reason).  Nothing else, from no other DLL, none delay-loaded.
# Prints every violation and exits 1 if there is one.
set -euo pipefail
source "$(dirname "$0")/pe-tables.sh"
exe=$1

# The launcher's own operations: find, foreground, show and post to a
# window; create a process; tick count; sleep; message box; close a handle;
# wide-string comparison and length; wide-character classification; the
# module's path.  Each must be imported: a misread table must not pass.
required_imports="
KERNEL32.dll CloseHandle
KERNEL32.dll CreateProcessW
KERNEL32.dll GetModuleFileNameW
KERNEL32.dll GetTickCount
KERNEL32.dll Sleep
USER32.dll FindWindowW
USER32.dll MessageBoxW
USER32.dll PostMessageW
USER32.dll SetForegroundWindow
USER32.dll ShowWindow
msvcrt.dll iswspace
msvcrt.dll wcscmp
msvcrt.dll wcslen"

# Memory for the argument list and the command lines: the C runtime's
# malloc, free and memcpy stand in for the platform's local-memory
# functions.
memory_imports="
msvcrt.dll free
msvcrt.dll malloc
msvcrt.dll memcpy"

# Start-up imports.  mingw-w64's crt2/crtexe start-up code links these into
# every program, also one whose wWinMain only returns 0 (built with the same
# -municode, -static-libgcc and -static-libstdc++): the C runtime's
# argument, environment and atexit set-up (__wgetmainargs, __winitenv,
# __p__wcmdln, _initterm, _onexit, _cexit, exit, _amsg_exit, ...), its
# locks and thread-local storage (critical sections, TlsGetValue), the
# pseudo-relocation fix-ups (VirtualQuery, VirtualProtect), the unhandled
# exception filter and signal set-up, the optional loading of the runtime's
# helper DLLs (GetModuleHandleA, LoadLibraryA, GetProcAddress, FreeLibrary)
# and the runtime's error reporting (fprintf, vfprintf, fwrite, _iob,
# abort).  Sleep is used by the start-up lock as well.
startup_imports="
KERNEL32.dll DeleteCriticalSection
KERNEL32.dll EnterCriticalSection
KERNEL32.dll FreeLibrary
KERNEL32.dll GetLastError
KERNEL32.dll GetModuleHandleA
KERNEL32.dll GetProcAddress
KERNEL32.dll GetStartupInfoW
KERNEL32.dll InitializeCriticalSection
KERNEL32.dll LeaveCriticalSection
KERNEL32.dll LoadLibraryA
KERNEL32.dll SetUnhandledExceptionFilter
KERNEL32.dll Sleep
KERNEL32.dll TlsGetValue
KERNEL32.dll VirtualProtect
KERNEL32.dll VirtualQuery
msvcrt.dll __p__commode
msvcrt.dll __p__fmode
msvcrt.dll __p__wcmdln
msvcrt.dll __set_app_type
msvcrt.dll __setusermatherr
msvcrt.dll __wgetmainargs
msvcrt.dll __winitenv
msvcrt.dll _amsg_exit
msvcrt.dll _cexit
msvcrt.dll _initterm
msvcrt.dll _iob
msvcrt.dll _onexit
msvcrt.dll abort
msvcrt.dll calloc
msvcrt.dll exit
msvcrt.dll fprintf
msvcrt.dll free
msvcrt.dll fwrite
msvcrt.dll malloc
msvcrt.dll memcpy
msvcrt.dll signal
msvcrt.dll strlen
msvcrt.dll strncmp
msvcrt.dll vfprintf"

# C++ support: the launcher's platform interface is a class with virtual
# functions, and its run-time type information pulls the C++ runtime's
# type_info comparison (tinfo.o of the static libstdc++), which compares
# type names with strcmp.
cxx_support_imports="
msvcrt.dll strcmp"

allowed=$(printf '%s\n' "$required_imports" "$memory_imports" "$startup_imports" "$cxx_support_imports" | sed '/^$/d' | sort -u)

failures=0
fail() { echo "FAIL: $exe: $*"; failures=$((failures + 1)); }

subsystem=$(pe_subsystem "$exe")
[[ $subsystem == "(Windows GUI)" ]] || fail "subsystem is '$subsystem', not (Windows GUI)"

imports=$(pe_imports "$exe")
[[ -n $imports ]] || fail "no import table found"
unexpected=$(comm -23 <(echo "$imports") <(echo "$allowed"))
if [[ -n $unexpected ]]; then
  fail "imports outside the launcher's operations and the start-up allow-list:"
  echo "$unexpected" | sed 's/^/  /'
fi
missing=$(comm -13 <(echo "$imports") <(printf '%s\n' "$required_imports" | sed '/^$/d' | sort))
[[ -z $missing ]] || { fail "does not import the launcher's own operations:"; echo "$missing" | sed 's/^/  /'; }
if pe_has_delay_imports "$exe"; then fail "has delay-load imports"; fi

((failures == 0)) || exit 1
echo "ok: $exe imports only $(echo "$imports" | awk '{print $1}' | sort -u | xargs) functions the launcher uses or the start-up code adds"
