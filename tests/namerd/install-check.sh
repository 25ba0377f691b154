#!/usr/bin/env bash
# install-check.sh BUILD_DIR CC CMAKE: installs the build into a temporary
# prefix, checks that every file of the package is in its place, and builds
# InstallHost.c against the installed library twice, through pkg-config and
# through the CMake package.  The host is compiled and linked, never run.
set -euo pipefail
build=$1 cc=$2 cmake=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "install-check: $*" >&2; exit 1; }
need_file() { [[ -f $1 ]] || fail "missing $1"; }

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

library=$(find "$prefix" -name 'libzizovedidll.so' -print -quit)
[[ -n $library ]] || fail "libzizovedidll.so not installed"
libdir=$(dirname "$library")
soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
[[ $soname == libzizovedidll.so.1 ]] || fail "SONAME is '$soname'"
[[ -L $library && -L $libdir/$soname ]] || fail "library links missing"
need_file "$(readlink -f "$library")"
[[ $(readlink -f "$library") == "$libdir"/libzizovedidll.so.1.* ]] || fail "no versioned library file"

need_file "$prefix/include/zizovedi/zizovedi.h"
need_file "$libdir/pkgconfig/zizovedi.pc"
need_file "$libdir/cmake/zizovedi/zizovedi-config.cmake"
need_file "$libdir/cmake/zizovedi/zizovedi-config-version.cmake"
[[ -x $prefix/bin/namerd ]] || fail "bin/namerd missing"
if [[ -x $build/tools/namer/namer ]]; then
  [[ -x $prefix/bin/namer ]] || fail "bin/namer missing"
fi
unit=$prefix/lib/systemd/system/namerd.service
need_file "$unit"
grep -qx "ExecStart=$prefix/bin/namerd --config /etc/namerd/namerd.json" "$unit" ||
  fail "the unit's ExecStart does not name the installed namerd"
need_file "$prefix/share/doc/namerd/namerd.json.example"

# The installed namerd finds the installed library on its own.
"$prefix/bin/namerd" --version | grep -q '^namerd ' || fail "installed namerd does not run"

export PKG_CONFIG_PATH=$libdir/pkgconfig
[[ $(pkg-config --variable=prefix zizovedi) == "$prefix" ]] || fail "pkg-config prefix is wrong"
# shellcheck disable=SC2046  # the flags are meant to split
"$cc" -std=c99 -Wall -Wextra -Werror -o "$work/host-pkgconfig" "$here/InstallHost.c" \
  $(pkg-config --cflags --libs zizovedi)

mkdir "$work/consumer"
cat > "$work/consumer/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(installed_host C)
find_package(zizovedi 1 REQUIRED CONFIG)
add_executable(host "$here/InstallHost.c")
target_link_libraries(host PRIVATE zizovedi::zizovedidll)
CMAKE
"$cmake" -S "$work/consumer" -B "$work/consumer/build" -G Ninja \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
"$cmake" --build "$work/consumer/build" >/dev/null
[[ -x $work/consumer/build/host ]] || fail "the CMake-package host was not built"
echo "install-check: package complete in $prefix"
