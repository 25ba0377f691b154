#!/usr/bin/env bash
# pip_install.sh SOURCE_DIR: `pip install --no-build-isolation python/`
# works from the tree, offline: installs a copy of python/ into a fresh
# virtual environment that sees the system's packages (setuptools), then
# imports the installed client there.  Leaves the tree and the system as
# they were.  Exit 77 (skipped) without python3's venv or pip.
set -euo pipefail
source_dir=$(realpath "$1")
python=/usr/bin/python3
"$python" -c 'import importlib.util as u, sys; sys.exit(not all(map(u.find_spec, ("venv", "pip", "setuptools"))))' ||
  { echo "pip_install: skipped (needs python3-venv, python3-pip, python3-setuptools)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source_dir/python" "$work/python"
"$python" -m venv --system-site-packages --without-pip "$work/venv"
# Offline: no index, no version check; in a network namespace of its own
# when it may make one.
offline=()
if ((EUID == 0)) && unshare --net true 2>/dev/null; then offline=(unshare --net); fi
"${offline[@]}" "$work/venv/bin/python" -m pip install --no-build-isolation --no-index --no-cache-dir \
  --disable-pip-version-check -q "$work/python"
cd "$work"
"$work/venv/bin/python" - "$work/venv" <<'PY'
import pathlib, sys
import namer
where = pathlib.Path(namer.__file__).resolve()
assert where.is_relative_to(pathlib.Path(sys.argv[1]).resolve()), f"imported from {where}"
assert (where.parent / "py.typed").is_file(), "py.typed is not installed"
assert issubclass(namer.WrongPassword, namer.Refused)
print(f"pip_install: namer installed in the virtual environment ({where.parent})")
PY
