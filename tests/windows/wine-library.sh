#!/usr/bin/env bash
# wine-library.sh MINGW64_DIR NAMER: the x86-64 Windows build of
# zizovedidll, loaded by the Windows host program winhost under Wine, is
# reached from Linux by the peer tool namer, and answers exactly.
#
# Run it only through scripts/netns-run: winhost and namer open real
# sockets and the library broadcasts.  In the namespace, 10.99.0.1/24 (the
# interface that winhost describes) sits on a veth pair whose other end is
# in a second private namespace that the test makes for namer watch; the
# library's broadcasts reach the peer tool on both sides and nothing else.
#
# What it proves:
#   - boot-up: namer watch sees the three boot-up probes and the three
#     announcement hellos, all from 10.99.0.1 port 1069 with the device's
#     description; winhost's ZizOvedi_WaitForBootupComplete returns;
#   - namer ping, discover and get get exact answers (MAC, type, texts,
#     address, netmask, gateway, extra address, settings text, interface
#     name "wine0", the service that winhost published after boot-up);
#   - credentials: set-ip with a wrong password is refused with the host's
#     status 12 and nothing is applied; with admin/secret the host's apply
#     callback receives exactly the settings sent;
#   - namer status reaches the host's command callback with code 1100.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-session.sh"
mingw64=$(realpath "$1")
namer=$(realpath "$2")
mac=02:57:49:4e:45:30

# Every namer command waits up to 5 s for its answer: Wine on a loaded
# machine can be slow, and the loopback loses nothing.
wine_session_begin
for file in "$mingw64/tools/winhost/winhost.exe" "$mingw64/win32/dll/zizovedidll.dll"; do
  [[ -f $file ]] || fail "$file is missing; build $mingw64 first (scripts/windows-test does)"
done
mkdir -p "$drive_c/winhost"
cp "$mingw64/tools/winhost/winhost.exe" "$mingw64/win32/dll/zizovedidll.dll" "$drive_c/winhost/"
record=$session/record.txt
: >"$record"

# The library holds port 1069 for itself alone, so namer watch listens in a
# namespace of its own, joined to this one by a veth pair.  The device's
# address 10.99.0.1/24 and the limited broadcast move to the pair, so both
# kinds of broadcast (the probes' 255.255.255.255, the hellos' 10.99.0.255)
# cross it and still loop back to this namespace's own sockets: namer's
# requests reach the device as before.  The pair goes with the namespace
# when the session ends its holder.
unshare --net sleep 600 &
watch_ns=$!
session_owns $watch_ns
sleep 0.2
ip link add watch0 type veth peer name watch1 netns "$watch_ns"
ip addr del 10.99.0.1/24 dev lo
ip addr add 10.99.0.1/24 dev watch0
ip link set watch0 up
ip route replace 255.255.255.255/32 dev watch0
nsenter --net="/proc/$watch_ns/ns/net" sh -c \
  'ip link set lo up && ip addr add 10.99.0.2/24 dev watch1 && ip link set watch1 up'

# Listen before the library starts: its first datagrams are the probes.
say "starting namer watch and winhost"
timeout 90 nsenter --net="/proc/$watch_ns/ns/net" "$namer" watch --json --count 6 --duration 80 \
  >"$session/watch.out" 2>"$session/watch.log" &
watch_pid=$!
session_owns $watch_pid
sleep 0.5
(cd "$drive_c/winhost" &&
  exec timeout 150 wine winhost.exe "Z:$record" "Z:$session/stop" 120) >"$session/host.out" 2>"$session/host.log" &
host_pid=$!
session_owns $host_pid
wait_for_line "$session/host.out" "^winhost: serving" 90 || fail "winhost did not start serving within 90 s"
say "winhost is serving"
wait "$watch_pid" || fail "namer watch did not see six announcements within 80 s"

say "check: the boot-up probes and hellos"
announcements=$(python3 - "$session/watch.out" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    print(e["event"], e["mac"], e["source"], e["sourcePort"], e["address"], e["interface"],
          e["type"], e["subtype"], e["text37"], e["text38"], e["text39"], e["text40"], sep="|")
PY
)
device="$mac|10.99.0.1|1069|10.99.0.1|wine0|7|3|WineHost|1.0.0|x86-64 test build|zizovedidll under Wine"
expect_equal "the announcements" "$(printf 'boot-up|%s\n' "$device" "$device" "$device"
  printf 'hello|%s\n' "$device" "$device" "$device")" "$announcements"

say "check: namer ping"
ping=$("$namer" ping "$mac" --timeout 5) || fail "namer ping failed: $ping"
[[ $ping =~ ^reply\ from\ 10\.99\.0\.1:\ seq=1\ time=[0-9.]+\ ms\ status\ StatusOk$'\n'"$mac: 1 sent, 1 answered"$ ]] ||
  fail "unexpected ping output: $ping"

say "check: namer discover"
"$namer" discover --json --timeout 3 >"$session/discover.out" || fail "namer discover found nothing"
python3 - "$session/discover.out" <<'PY' || fail "the discovered device differs"
import json, sys
expected = [{
    "mac": "02:57:49:4e:45:30", "source": "10.99.0.1", "address": "10.99.0.1",
    "interface": "wine0", "automatic": False, "netmask": "255.255.255.0",
    "gateway": "10.99.0.254", "extra": "10.99.0.53", "settingsText": "factory",
    "type": 7, "subtype": 3, "text37": "WineHost", "text38": "1.0.0",
    "text39": "x86-64 test build", "text40": "zizovedidll under Wine",
    "services": [{"name": "wine", "port": 4242}],
}]
actual = json.load(open(sys.argv[1]))
if actual != expected:
    print("expected:", json.dumps(expected, indent=1, sort_keys=True))
    print("actual:  ", json.dumps(actual, indent=1, sort_keys=True))
    sys.exit(1)
PY

say "check: namer get"
# Every addressed request carries the device's own record 33, which the
# record table never holds, so the answer's status is StatusUnknownRecord
# even though every record asked for comes back.
got=$("$namer" get "$mac" type text37 text38 text39 text40 services --timeout 5) || fail "namer get failed: $got"
expect_equal "namer get" 'type: 7/3
text37: "WineHost"
text38: "1.0.0"
text39: "x86-64 test build"
text40: "zizovedidll under Wine"
services: wine=4242
status: StatusUnknownRecord (for the address record of the request only)' "$got"

say "check: set-ip with a wrong password is refused"
if refused=$("$namer" set-ip "$mac" --timeout 5 --address 10.99.0.66 --netmask 255.255.255.0 --user admin \
  --password wrong 2>&1); then
  fail "set-ip with a wrong password succeeded: $refused"
fi
[[ $refused == *"status: status 12"* ]] || fail "set-ip was not refused with the host's status 12: $refused"

say "check: set-ip with admin/secret reaches the host's apply callback"
echo secret >"$session/password.txt"
applied=$("$namer" set-ip "$mac" --timeout 5 --address 10.99.0.7 --netmask 255.255.0.0 --gateway 10.99.0.254 \
  --extra 10.99.0.9 --settings-text "set from Linux" --user admin --password-file "$session/password.txt") ||
  fail "set-ip with good credentials failed: $applied"
[[ $applied == *"status: StatusOk"* ]] || fail "set-ip did not report success: $applied"
wait_for_line "$record" "^apply " 10 || fail "the host's apply callback was not called within 10 s"

say "check: namer status reaches the host's command callback"
status=$("$namer" status "$mac" --timeout 5) || fail "namer status failed: $status"
wait_for_line "$record" "^command 1100$" 10 || fail "the host's command callback did not get 1100 within 10 s"

expect_equal "the host's callback record" 'credentials refused
credentials accepted
apply auto=0 address=10.99.0.7 netmask=255.255.0.0 gateway=10.99.0.254 extra=10.99.0.9 name="wine0" text="set from Linux"
command 1100' "$(cat "$record")"

say "stopping winhost"
touch "$session/stop"
wait "$host_pid" || fail "winhost ended with status $? (see host.log)"
expect_equal "winhost's progress" 'winhost: started
winhost: boot-up complete
winhost: serving
winhost: stop file seen
winhost: stopped' "$(tr -d '\r' <"$session/host.out")"
say "ok: zizovedidll.dll under Wine answered namer exactly"
