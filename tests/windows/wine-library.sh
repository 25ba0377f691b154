#!/usr/bin/env bash
# wine-library.sh ARCH MINGW_DIR NAMER full|smoke: a Windows build of
# zizovedidll (ARCH win32 for the i686 build, win64 for the x86-64 one),
# loaded by the Windows host program winhost under Wine, is reached from
# Linux by the peer tool namer, and answers exactly.
#
# Run it only through scripts/netns-run: winhost and namer open real
# sockets and the library broadcasts.  Wine and the library run in that
# namespace; namer runs in a second private one, the peer, as on a real
# network: it cannot share the library's namespace, where the library
# holds port 1069 for itself and namer watch listens on it.  A veth pair
# joins the two, and each routes 255.255.255.255 to the pair, so the
# broadcasts of either reach the other and nothing else:
#
#   this namespace:  wine0 10.99.0.1/24 (the interface winhost describes)
#   the peer:        peer0 10.99.0.2/24
#
# What "smoke" proves: the library loads, boots, announces itself and
# answers a ping:
#   - boot-up: namer watch sees the three boot-up probes and the three
#     announcement hellos, all from 10.99.0.1 port 1069 with the device's
#     description; winhost's ZizOvedi_WaitForBootupComplete returns;
#   - namer ping gets its answer; winhost stops cleanly.
# What "full" proves on top:
#   - namer discover and get get exact answers (MAC, type, texts, address,
#     netmask, gateway, extra address, settings text, interface name
#     "wine0", the service that winhost published after boot-up);
#   - credentials: set-ip with a wrong password is refused with the host's
#     status 12 and nothing is applied; with admin/secret the host's apply
#     callback receives exactly the settings sent;
#   - namer status reaches the host's command callback with code 1100;
#   - a datagram longer than the receive buffer (Windows fails its read
#     with WSAEMSGSIZE) is dropped unanswered, not read cut short, and the
#     library answers the next one;
#   - the ports are the library's alone: neither another Windows program
#     asking for SO_REUSEADDR nor a Linux socket asking for address and
#     port sharing can bind 1069 or 51069 while winhost serves;
#   - 50 start/stop cycles in one process leave no handle behind, and
#     every stop, made while datagrams keep the receive thread in its
#     readiness wait, ends promptly;
#   - with port 1069 held by another program, ZizOvedi_Start reports the
#     failed start, ZizOvedi_WaitForBootupComplete then returns -1 at once,
#     and winhost exits with its status for a failed start.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-session.sh"
arch=$1
build=$(realpath "$2")
namer_path=$(realpath "$3")
scope=$4
[[ $scope == full || $scope == smoke ]] || fail "unknown scope '$scope' (full or smoke)"
mac=02:57:49:4e:45:30
case $arch in
  win32) build_text="i686 test build" ;;
  *) build_text="x86-64 test build" ;;
esac
readonly receive_buffer=8192 exit_start_failed=6

# Every namer command waits up to 5 s for its answer: Wine on a loaded
# machine can be slow, and the veth pair loses nothing.
wine_session_begin "$arch"
for file in "$build/tools/winhost/winhost.exe" "$build/win32/dll/zizovedidll.dll"; do
  [[ -f $file ]] || fail "$file is missing; build $build first (scripts/windows-test does)"
done
mkdir -p "$drive_c/winhost"
cp "$build/tools/winhost/winhost.exe" "$build/win32/dll/zizovedidll.dll" "$drive_c/winhost/"
record=$session/record.txt
: >"$record"

# start_peer: the peer namespace, held by a sleeping process, and the veth
# pair; the namespace netns-run made gives its lo address and broadcast
# route to wine0.  Both namespaces end with their last process.
start_peer() {
  local own
  unshare --net -- sleep 300 &
  peer_pid=$!
  session_owns $peer_pid
  own=$(stat -L -c %i /proc/self/ns/net)
  for _ in $(seq 50); do
    [[ $(stat -L -c %i "/proc/$peer_pid/ns/net" 2>/dev/null || echo "$own") != "$own" ]] && break
    sleep 0.1
  done
  ip addr del 10.99.0.1/24 dev lo
  ip route del 255.255.255.255/32 dev lo
  ip link add wine0 type veth peer name peer0 netns "$peer_pid"
  ip addr add 10.99.0.1/24 dev wine0
  ip link set wine0 up
  ip route add 255.255.255.255/32 dev wine0
  in_peer ip link set lo up
  in_peer ip addr add 10.99.0.2/24 dev peer0
  in_peer ip link set peer0 up
  in_peer ip route add 255.255.255.255/32 dev peer0
}
# in_peer CMD...: runs CMD in the peer namespace.
in_peer() { nsenter --net="/proc/$peer_pid/ns/net" -- "$@"; }
namer() { in_peer "$namer_path" "$@"; }
start_peer

# winhost NAME SECONDS ARG...: runs winhost in the prefix for at most
# SECONDS, its stdout into the session file NAME.out, stderr into NAME.log.
winhost() {
  local name=$1 limit=$2
  shift 2
  (cd "$drive_c/winhost" && exec timeout "$limit" wine winhost.exe "$@") >"$session/$name.out" 2>"$session/$name.log"
}

# Listen before the library starts: its first datagrams are the probes.
say "starting namer watch and winhost"
in_peer timeout 90 "$namer_path" watch --announcements --json --count 6 --duration 80 >"$session/watch.out" 2>"$session/watch.log" &
watch_pid=$!
session_owns $watch_pid
sleep 0.5
winhost host 150 "Z:$record" "Z:$session/stop" 120 &
host_pid=$!
session_owns $host_pid
until grep -q "^winhost: serving" "$session/host.out"; do
  kill -0 "$host_pid" 2>/dev/null || fail "winhost ended before it was serving (see host.log)"
  sleep 0.1
done
say "winhost is serving"
wait "$watch_pid" || fail "namer watch did not see six announcements within 80 s"

say "check: the boot-up probes and hellos"
announcements=$(python3 - "$session/watch.out" <<'PY'
import json, sys
for line in open(sys.argv[1]):
    e = json.loads(line)
    print(e["event"], e["mac"], e["source"], e["sourcePort"], e["address"], e["name"],
          e["type"], e["subtype"], e["text37"], e["text38"], e["text39"], e["text40"], sep="|")
PY
)
device="$mac|10.99.0.1|1069|10.99.0.1|wine0|7|3|WineHost|1.0.0|$build_text|zizovedidll under Wine"
expect_equal "the announcements" "$(printf 'boot-up|%s\n' "$device" "$device" "$device"
  printf 'hello|%s\n' "$device" "$device" "$device")" "$announcements"

say "check: namer ping"
ping=$(namer ping "$mac" --timeout 5) || fail "namer ping failed: $ping"
[[ $ping =~ ^reply\ from\ 10\.99\.0\.1:\ seq=1\ time=[0-9.]+\ ms\ status\ ok$'\n'"$mac: 1 sent, 1 answered"$ ]] ||
  fail "unexpected ping output: $ping"

if [[ $scope == full ]]; then
  say "check: namer discover"
  namer discover --json --timeout 3 >"$session/discover.out" || fail "namer discover found nothing"
  python3 - "$session/discover.out" "$build_text" <<'PY' || fail "the discovered device differs"
import json, sys
expected = [{
    "mac": "02:57:49:4e:45:30", "source": "10.99.0.1", "address": "10.99.0.1",
    "name": "wine0", "dhcp": False, "netmask": "255.255.255.0",
    "gateway": "10.99.0.254", "extra": "10.99.0.53", "settingsText": "factory",
    "type": 7, "subtype": 3, "text37": "WineHost", "text38": "1.0.0",
    "text39": sys.argv[2], "text40": "zizovedidll under Wine",
    "services": [{"name": "wine", "port": 4242}],
    "heardOn": "peer0", "reachable": True, "duplicate": False,
    "conflict": False,
}]
document = json.load(open(sys.argv[1]))
actual = document["devices"]
if actual != expected:
    print("expected:", json.dumps(expected, indent=1, sort_keys=True))
    print("actual:  ", json.dumps(actual, indent=1, sort_keys=True))
    sys.exit(1)
PY

  say "check: namer get"
  # Every addressed request carries the device's own record 33, which the
  # record table never holds, so the answer's status is StatusUnknownRecord
  # even though every record asked for comes back: namer calls that ok.
  got=$(namer get "$mac" type text37 text38 text39 text40 services --timeout 5) || fail "namer get failed: $got"
  expect_equal "namer get" "type: 7/3
text37: \"WineHost\"
text38: \"1.0.0\"
text39: \"$build_text\"
text40: \"zizovedidll under Wine\"
services: wine=4242
status: ok" "$got"

  say "check: set-ip with a wrong password is refused"
  if refused=$(namer set-ip "$mac" --timeout 5 --address 10.99.0.66 --netmask 255.255.255.0 --user admin \
    --password wrong 2>&1); then
    fail "set-ip with a wrong password succeeded: $refused"
  fi
  [[ $refused == *"status: host status 12"* ]] || fail "set-ip was not refused with the host's status 12: $refused"

  say "check: set-ip with admin/secret reaches the host's apply callback"
  echo secret >"$session/password.txt"
  applied=$(namer set-ip "$mac" --timeout 5 --address 10.99.0.7 --netmask 255.255.0.0 --gateway 10.99.0.254 \
    --extra 10.99.0.9 --settings-text "set from Linux" --user admin --password-file "$session/password.txt") ||
    fail "set-ip with good credentials failed: $applied"
  [[ $applied == *"status: ok"* ]] || fail "set-ip did not report success: $applied"
  wait_for_line "$record" "^apply " 10 || fail "the host's apply callback was not called within 10 s"

  say "check: namer status reaches the host's command callback"
  status=$(namer status "$mac" --timeout 5) || fail "namer status failed: $status"
  wait_for_line "$record" "^command 1100$" 10 || fail "the host's command callback did not get 1100 within 10 s"

  expect_equal "the host's callback record" 'credentials refused
credentials accepted
apply auto=0 address=10.99.0.7 netmask=255.255.0.0 gateway=10.99.0.254 extra=10.99.0.9 name="wine0" text="set from Linux"
command 1100' "$(cat "$record")"

  say "check: a datagram longer than the receive buffer"
  in_peer python3 "$here/udp-peer.py" long-datagram 10.99.0.1 $receive_buffer || fail "the library mishandled a datagram over $receive_buffer bytes"

  say "check: no other program can bind the library's ports"
  python3 "$here/udp-peer.py" bind-refused 1069 51069 || fail "a Linux socket shared the library's ports"
  winhost probe 30 probe 1069 51069 || fail "winhost probe failed with status $?"
  probed=$(tr -d '\r' <"$session/probe.out")
  [[ $probed =~ ^"winhost: port 1069 refused (error "[0-9]+")"$'\n'"winhost: port 51069 refused (error "[0-9]+")"$ ]] ||
    fail "a Windows socket asking for SO_REUSEADDR was not refused both ports: $probed"
  say "$probed"
fi

say "stopping winhost"
touch "$session/stop"
wait "$host_pid" || fail "winhost ended with status $? (see host.log)"
expect_equal "winhost's progress" 'winhost: started
winhost: boot-up complete
winhost: serving
winhost: stop file seen
winhost: stopped' "$(tr -d '\r' <"$session/host.out")"

if [[ $scope == full ]]; then
  say "check: 50 start/stop cycles, stopped while the receive thread waits"
  in_peer timeout 70 python3 "$here/udp-peer.py" tick 10.99.0.1 "$session/cycles-done" 60 >"$session/tick.out" &
  tick_pid=$!
  session_owns $tick_pid
  winhost cycles 60 cycles 50 || fail "winhost cycles failed with status $? (see cycles.log)"
  touch "$session/cycles-done"
  wait "$tick_pid" || fail "the datagram ticker failed"
  say "$(tr -d '\r' <"$session/cycles.out")"

  say "check: a start with port 1069 held by another program"
  timeout 60 python3 "$here/udp-peer.py" hold 1069 50 >"$session/holder.out" &
  session_owns $!
  wait_for_line "$session/holder.out" "^held$" 10 || fail "the port holder did not bind 1069 within 10 s"
  started=$SECONDS
  status=0
  winhost held 30 "Z:$record" "Z:$session/no-stop" 5 || status=$?
  ((status == exit_start_failed)) ||
    fail "winhost with port 1069 held ended with status $status, not $exit_start_failed (a failed start)"
  tr -d '\r' <"$session/held.log" |
    grep -Fqx "winhost: ZizOvedi_Start failed; ZizOvedi_WaitForBootupComplete returned -1" ||
    fail "winhost did not report the failed start with a boot-up wait of -1"
  say "the failed start was reported after $((SECONDS - started)) s"
fi
say "ok: zizovedidll.dll ($arch, $scope) under Wine answered namer exactly"
