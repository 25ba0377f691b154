#!/usr/bin/env bash
# lab_python.sh LAB ID NAMER NAMERD: the namer client's lab tests
# (lab/test_bench.py) in lab ID of the lab script LAB.  Builds a bench of two
# devices on 10.77.0.0/16 without routes and the peer on 172.31.5.5/24, a
# foreign subnet, with settings that the devices really apply; runs pytest
# on the lab's peer host, where namer runs too; removes the lab, also on
# failure.  Nothing runs in this machine's own network namespace.  Exit 77
# (skipped) without root, network namespaces or pytest.
set -euo pipefail
LAB=$1 ID=$2 NAMER=$3 NAMERD=$4
here=$(cd "$(dirname "$0")" && pwd)
readonly PASSWORD=lab-secret

if ((EUID != 0)) || ! command -v ip >/dev/null || ! unshare --net true 2>/dev/null; then
  echo "lab_python: skipped (needs root and network namespaces)"
  exit 77
fi
command -v pytest-3 >/dev/null || { echo "lab_python: skipped (no pytest-3: apt install python3-pytest)"; exit 77; }

lab() { "$LAB" "$1" --id "$ID" "${@:2}"; }
lab down >/dev/null 2>&1 || true
trap 'lab down >/dev/null 2>&1 || true' EXIT
NMLAB_PASSWORD=$PASSWORD lab up 2 --no-gateway --peer-address 172.31.5.5/24 --apply-settings --namerd "$NAMERD"

lab exec peer env PYTHONPATH="$here/../../python" NAMER="$NAMER" NAMER_LAB="$LAB" NAMER_LAB_ID="$ID" \
  NAMER_LAB_PASSWORD="$PASSWORD" \
  pytest-3 -p no:cacheprovider -v "$here/lab"
