#!/usr/bin/env bash
# wine-namer.sh LAB ID NAMERD NAMER_EXE: the Windows peer tool namer.exe,
# under 64-bit Wine on the lab's peer host, against Linux namerd devices.
#
# The lab (scripts/lab, network namespaces only) has two LANs and no
# default routes: the peer's first adapter, eth0, is 172.31.5.5/24 on a
# foreign subnet of dev1 and dev2 (10.77.0.0/16); its second, eth1,
# 10.77.200.1/24, shares dev3's subnet.  The wineserver and every
# namer.exe run inside the peer's namespace, in one Wine session, and the
# lab is removed on any exit.  What it proves:
#   - namer.exe runs from a folder of its own (no DLL beside it);
#   - discover finds the devices of both LANs and names the adapter each
#     came from, the foreign ones too; --interface takes an adapter's
#     friendly name and its index;
#   - ping and get reach a foreign-subnet device (limited broadcast on
#     its adapter, answers on port 1069);
#   - set-ip with credentials: a new address is refused as one that
#     cannot be probed (Wine has no SendARP), nothing sent; keeping its
#     address, a wrong password is refused (host status 10) and the right
#     one changes the settings text, confirmed by the device's answer;
#   - apply of a plan: one row unchanged, one applied and confirmed;
#   - watch --json: a "new" event per device, with its adapter;
#   - serve: the page, the table of the three devices, a foreign Host
#     refused (civetweb built from Debian's source).
# Exit 77 (skipped) without root, network namespaces or the 64-bit Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# --- the peer's side: one Wine session, every namer.exe run ---------------
if [[ ${1:-} == --peer ]]; then
  source "$here/wine-session.sh"
  namer_exe=$2
  wine_session_begin win64
  mkdir -p "$drive_c/Tools/namer"
  cp "$namer_exe" "$drive_c/Tools/namer/"
  cd "$session"
  printf 'lab-secret\n' >right-pw
  printf 'wrong\n' >wrong-pw
  winpath() { echo "Z:$(realpath "$1" | tr / '\\')"; }
  # namer ARGS...: sets OUT, ERR and RC of namer.exe.
  namer() {
    RC=0
    wine 'C:\Tools\namer\namer.exe' "$@" >out.txt 2>err.txt || RC=$?
    OUT=$(tr -d '\r' <out.txt)
    ERR=$(tr -d '\r' <err.txt)
  }
  expect_that() {  # expect_that WHAT CONDITION...: the condition holds, or the test fails
    local what=$1
    shift
    "$@" || fail "$what (exit $RC)
--- stdout:
$OUT
--- stderr:
$ERR"
    say "ok: $what"
  }
  field() { python3 -c "import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1]))" "$1" <<<"$OUT"; }
  # The devices discovered, one "MAC ADDRESS HEARD-ON" line each, sorted.
  devices() { python3 -c 'import json,sys
for d in sorted(json.load(sys.stdin)["devices"], key=lambda d: d["mac"]):
    print(d["mac"], d["address"], d["heardOn"])' <<<"$OUT"; }
  dev1=02:77:00:00:00:01 dev2=02:77:00:00:00:02 dev3=02:77:00:00:00:03

  say "discover on every adapter"
  namer discover --json --timeout 2
  expect_that "discover exits 0" test "$RC" = 0
  lan1=$(awk -v mac=$dev1 '$1 == mac { print $3 }' <<<"$(devices)")
  lan2=$(awk -v mac=$dev3 '$1 == mac { print $3 }' <<<"$(devices)")
  [[ -n $lan1 && -n $lan2 && $lan1 != "$lan2" ]] || fail "no two adapters in: $(devices)"
  expect_equal "devices and their adapters" "$dev1 10.77.0.11 $lan1
$dev2 10.77.0.12 $lan1
$dev3 10.77.200.11 $lan2" "$(devices)"
  say "ok: both LANs' devices, each with its adapter"

  say "--interface by friendly name ($lan2) and by index"
  namer discover --json --timeout 2 --interface "$lan2"
  expect_equal "devices on $lan2" "$dev3 10.77.200.11 $lan2" "$(devices)"
  index=$(ip -o link show eth1 | cut -d: -f1)
  namer discover --json --timeout 2 --interface "$index"
  expect_equal "devices on adapter $index" "$dev3 10.77.200.11 $lan2" "$(devices)"
  namer discover --interface "no such adapter"
  expect_that "an unknown adapter is a usage error" test "$RC" = 2

  namer ping $dev1 --count 2 --json
  expect_that "ping of a foreign-subnet device" test "$RC" = 0 -a "$(field 'd["answered"]')" = 2
  namer get $dev1 37 --json
  expect_that "get of a foreign-subnet device" test "$RC" = 0 -a "$(field 'd["status"]')" = ok

  # Wine has no SendARP: a new address cannot be probed and is refused,
  # nothing sent.  A device keeping its address is not probed.
  namer set-ip $dev1 --address 172.31.5.21/24 --gateway 0.0.0.0 --user admin \
    --password-file "$(winpath right-pw)"
  expect_that "a new address that cannot be probed is refused" \
    test "$RC" = 2 -a -n "$(grep -F 'SendARP is not supported' <<<"$ERR")"
  namer set-ip $dev1 --address 10.77.0.11/16 --settings-text win-1 --user admin \
    --password-file "$(winpath wrong-pw)" --json
  expect_that "set-ip with a wrong password is refused" test "$RC" = 1 -a "$(field 'd["statusCode"]')" = 10
  namer set-ip $dev1 --address 10.77.0.11/16 --settings-text win-1 --user admin \
    --password-file "$(winpath right-pw)" --wait 8 --json
  expect_that "set-ip applied and confirmed" test "$RC" = 0 -a "$(field 'd["result"]')" = applied

  printf 'mac,address,netmask,settings_text\n%s,10.77.200.11,255.255.255.0,\n%s,10.77.0.12,255.255.0.0,win-2\n' \
    $dev3 $dev2 >plan.csv
  namer apply "$(winpath plan.csv)" --user admin --password-file "$(winpath right-pw)" --wait 8 --json
  results=$(python3 -c 'import json,sys
for r in sorted(json.load(sys.stdin)["rows"], key=lambda r: r["line"]): print(r["mac"], r["result"])' <<<"$OUT")
  expect_equal "plan rows" "$dev3 unchanged
$dev2 applied" "$results"
  say "ok: plan rows unchanged and applied"
  expect_that "apply exits 0" test "$RC" = 0

  namer watch --json --count 3 --query-every 1 --duration 20
  events=$(python3 -c 'import json,sys
for e in sorted((json.loads(l) for l in sys.stdin if l.strip()), key=lambda e: e["mac"]):
    print(e["event"], e["mac"], e["address"], e["heardOn"])' <<<"$OUT")
  expect_equal "watch events" "new $dev1 10.77.0.11 $lan1
new $dev2 10.77.0.12 $lan1
new $dev3 10.77.200.11 $lan2" "$events"
  say "ok: watch events"

  say "serve: the page and its API from namer.exe"
  wine 'C:\Tools\namer\namer.exe' serve --port 0 --duration 30 --query-every 1 >serve.txt 2>serve-err.txt &
  serve=$!
  url=
  for ((tries = 150; tries > 0; tries--)); do
    url=$(grep -o 'http://127.0.0.1:[0-9]*/' serve.txt || true)
    [[ -n $url ]] && break
    sleep 0.2
  done
  [[ -n $url ]] || fail "serve printed no URL: $(cat serve.txt serve-err.txt)"
  OUT=$(curl -s "$url")
  expect_that "the page is served" grep -q '</html>' <<<"$OUT"
  for ((tries = 50; tries > 0; tries--)); do
    OUT=$(curl -s "${url}api/devices")
    [[ $(jq .count <<<"$OUT") == 3 ]] && break
    sleep 0.2
  done
  expect_that "the table holds the three devices" test "$(jq .count <<<"$OUT")" = 3
  OUT=$(curl -s -o /dev/null -w '%{http_code}' -H 'Host: rebound.example' "$url")
  expect_that "a foreign Host is refused" test "$OUT" = 421
  kill "$serve" 2>/dev/null || true
  wait "$serve" 2>/dev/null || true
  exit 0
fi

# --- this machine's side: the lab around the peer's run -------------------
lab=$1 id=$2 namerd=$3 namer_exe=$4
if ((EUID != 0)) || ! command -v ip >/dev/null || ! unshare --net true 2>/dev/null; then
  echo "SKIP: needs root and network namespaces"
  exit 77
fi
command -v wine >/dev/null || { echo "SKIP: wine is missing"; exit 77; }
[[ -f $namer_exe ]] || { echo "FAIL: $namer_exe is missing (scripts/windows-test builds it)" >&2; exit 1; }
export NMLAB_PASSWORD=lab-secret
trap '"$lab" down --id "$id" >/dev/null 2>&1 || true' EXIT
"$lab" down --id "$id" >/dev/null 2>&1 || true
"$lab" up 2 --id "$id" --lan2 1 --no-gateway --peer-address 172.31.5.5/24 --apply-settings \
  --namerd "$namerd" >/dev/null
"$lab" exec --id "$id" peer "$here/wine-namer.sh" --peer "$(realpath "$namer_exe")"
