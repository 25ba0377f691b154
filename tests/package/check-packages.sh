#!/usr/bin/env bash
# check-packages.sh SOURCE_DIR WORK_DIR: builds the Debian packages with
# scripts/package, runs lintian on them (no error, no warning), then
# installs them into a throw-away root and checks what they put there,
# removes and purges them, and checks that nothing is left behind.
#
# The throw-away root is an overlay over this machine's own root, in a
# private mount namespace and a private network namespace: dpkg and apt run
# there chrooted, with every maintainer script, and each write lands in the
# overlay's upper folder, which is dropped afterwards.  A policy-rc.d keeps
# the maintainer scripts from starting services; the one namerd run (in
# check-installed.sh) happens inside the private network namespace.  Needs
# root (skipped, 77, otherwise).
set -euo pipefail
source_dir=$(realpath "$1")
work=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
started=$SECONDS

fail() { echo "check-packages: $*" >&2; exit 1; }
if ((EUID != 0)); then echo "check-packages: needs root"; exit 77; fi
for tool in dpkg-buildpackage dh pybuild lintian scdoc unshare; do
  command -v "$tool" >/dev/null || { echo "check-packages: $tool missing"; exit 77; }
done

rm -rf "$work"
mkdir -p "$work"
"$source_dir"/scripts/package "$work/debs" >/dev/null
echo "check-packages: built in $((SECONDS - started)) s"

lintian --fail-on error,warning "$work"/debs/*.changes ||
  fail "lintian reports errors or warnings"
echo "check-packages: lintian clean after $((SECONDS - started)) s"

unshare --mount --net --fork -- "$here/check-installed.sh" \
  "$work" "$here" "$(sed -nE 's/^project\(zizovedi VERSION ([0-9.]+).*/\1/p' "$source_dir/CMakeLists.txt")"
echo "check-packages: all checks passed in $((SECONDS - started)) s"
rm -rf "$work"
