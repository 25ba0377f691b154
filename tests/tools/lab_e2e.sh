#!/usr/bin/env bash
# End-to-end tests of namer against namerd in a virtual lab of three
# devices (scripts/lab), or, for the reach_* cases, a lab of two LANs with
# the peer on a foreign subnet of the first, run by CTest one case at a
# time:
#
#   lab_e2e.sh --lab LAB --id ID --namer NAMER --namerd NAMERD CASE
#
# CASE is `up` or `down` (the fixture around the others) or one of the
# cases below.  Every namer runs on the lab's peer host; nothing runs in
# this machine's own network namespace.  Exit 77 (skipped) without root or
# network namespaces.
set -euo pipefail

while (($# > 1)); do
  case $1 in
    --lab) LAB=$2 ;;
    --id) ID=$2 ;;
    --namer) NAMER=$2 ;;
    --namerd) NAMERD=$2 ;;
    *) echo "lab_e2e: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
CASE=${1:?case}
: "${LAB:?}" "${ID:?}" "${NAMER:?}" "${NAMERD:?}"

readonly DEVICES=3
readonly PASSWORD=lab-secret
export NMLAB_PASSWORD=$PASSWORD

if ((EUID != 0)) || ! command -v ip >/dev/null || ! unshare --net true 2>/dev/null; then
  echo "lab_e2e: skipped (needs root and network namespaces)"
  exit 77
fi
command -v jq >/dev/null || { echo "lab_e2e: needs jq (scripts/install-deps)" >&2; exit 1; }

# --- helpers -------------------------------------------------------------------

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

lab() { "$LAB" "$1" --id "$ID" "${@:2}"; }
namer() { "$LAB" exec --id "$ID" peer "$NAMER" "$@"; }
state() { lab state; }

# The lab's address plan as `lab status --json` gives it; read once by
# every case that runs in a lab that is up.
PLAN=
load_plan() { PLAN=$(lab status --json) || fail "no status of lab $ID"; }
device() {  # device I FIELD: FIELD of devI in the plan (empty for null)
  jq -r --arg host "dev$1" --arg field "$2" '.devices[] | select(.host == $host) | .[$field] // empty' <<<"$PLAN"
}
mac_of() { device "$1" mac; }
change() {  # change FIELD OLD NEW: how set-ip and apply say it
  if [[ $2 == "$3" ]]; then echo "$1 kept $3"; else echo "$1 $2 -> $3"; fi
}
address_of() { device "$1" address; }
peer_cidr() {  # peer_cidr INTERFACE: the peer's ADDRESS/PREFIX there
  jq -r --arg name "$1" '.peer.interfaces[] | select(.name == $name) | "\(.address)/\(.prefix)"' <<<"$PLAN"
}
# An extended regular expression that matches the MAC of any device.
any_mac() { jq -r '[.devices[].mac] | join("|")' <<<"$PLAN"; }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

expect_eq() {  # expect_eq WHAT ACTUAL EXPECTED
  if [[ $2 != "$3" ]]; then
    printf 'FAIL: %s\n--- got:\n%s\n--- expected:\n%s\n' "$1" "$2" "$3" >&2
    exit 1
  fi
  echo "ok: $1"
}

# Runs namer, keeping stdout, stderr and the exit code apart.
run_namer() {  # run_namer ARGS...: sets OUT, ERR, RC
  local err_file=$scratch/stderr
  set +e
  OUT=$(namer "$@" 2>"$err_file")
  RC=$?
  set -e
  ERR=$(<"$err_file")
  if grep -qE 'Sanitizer|runtime error:' <<<"$ERR"; then
    printf 'FAIL: namer %s: sanitizer report\n%s\n' "$*" "$ERR" >&2
    exit 1
  fi
}

expect_rc() {  # expect_rc WHAT CODE (after run_namer)
  if [[ $RC != "$2" ]]; then
    printf 'FAIL: %s: exit %s, expected %s\n--- stdout:\n%s\n--- stderr:\n%s\n' "$1" "$RC" "$2" "$OUT" "$ERR" >&2
    exit 1
  fi
}

# Waits up to 5 s for a file the device's hooks write (they run after the
# device has answered).
wait_for_file() {
  local tries=50
  while [[ ! -s $1 ]] && ((tries-- > 0)); do sleep 0.1; done
  [[ -s $1 ]] || fail "nothing in $1"
}

expected_device() {  # expected_device I: the discover fields of device I
  jq -cn --arg mac "$(mac_of "$1")" --arg address "$(address_of "$1")" --argjson i "$1" --arg id "$ID" \
    --arg netmask "$(device "$1" netmask)" --arg gateway "$(device "$1" gateway)" '{
    mac: $mac, source: $address, address: $address, name: "eth0",
    netmask: $netmask, gateway: $gateway, extra: "0.0.0.0", dhcp: false, settingsText: "",
    type: 5, subtype: $i,
    text37: "lab-model", text38: "fw-1.\($i)", text39: "serial-\($i)", text40: "device \($i) of lab \($id)",
    services: [{name: "http", port: 80}, {name: "ctl", port: (5000 + $i)}], heardOn: "eth0", reachable: true}'
}

macs_of() { jq -r '[.devices[].mac] | join(" ")' <<<"$1"; }

# check_schema COMMAND FILE: FILE, namer's --json output of COMMAND, is
# what the schema shipped for COMMAND describes.
check_schema() {
  python3 "$(dirname "$0")/check_schema.py" "$(dirname "$0")/../../tools/namer/schema" "$@" ||
    fail "$1: the output does not match its schema"
  echo "ok: $1 output matches its schema"
}

# --- cases ---------------------------------------------------------------------

case_up() {
  lab down >/dev/null 2>&1 || true
  lab up "$DEVICES" --namerd "$NAMERD"
}

case_down() { stop_devices_and_remove_lab "$DEVICES"; }

stop_devices_and_remove_lab() {  # stop_devices_and_remove_lab COUNT
  # Daemons stop first, so that their logs are complete when read.
  local logs= i dir
  if dir=$(state 2>/dev/null); then
    for ((i = 1; i <= $1; i++)); do lab stop "dev$i" || true; done
    logs=$(grep -lE 'Sanitizer|runtime error:' "$dir"/dev*/namerd.log* || true)
  fi
  lab down
  [[ -z $logs ]] || fail "sanitizer reports in the daemons' logs: $logs"
  [[ -z $(ip netns list | awk -v p="nmlab-$ID-" 'index($1, p) == 1') ]] || fail "namespaces left behind"
  echo "ok: lab removed"
}

case_discover() {
  run_namer discover --json
  expect_rc "discover" 0
  expect_eq "three devices" "$(jq '.devices | length' <<<"$OUT")" "$DEVICES"
  local i
  for ((i = 1; i <= DEVICES; i++)); do
    expect_eq "fields of dev$i" "$(jq -c --argjson i "$i" '.devices[$i - 1]
      | {mac, source, address, name, netmask, gateway, extra, dhcp, settingsText, type, subtype,
         text37, text38, text39, text40, services, heardOn, reachable}' <<<"$OUT")" "$(expected_device "$i")"
  done

  run_namer discover
  expect_rc "discover table" 0
  expect_eq "table header" "$(head -n 1 <<<"$OUT" | tr -s ' ')" \
    "MAC ADDRESS SUBNET HEARD-ON NAME TYPE TEXT37 TEXT38 TEXT39 TEXT40 SERVICES"
  expect_eq "table row of dev2" "$(grep "^$(mac_of 2) " <<<"$OUT" | tr -s ' ')" \
    "$(mac_of 2) $(address_of 2) ok eth0 eth0 5/2 lab-model fw-1.2 serial-2 device 2 of lab $ID http=80,ctl=5002"
}

case_rounds() {
  run_namer discover --rounds 2 --verbose --json
  expect_rc "discover in two rounds" 0
  expect_eq "devices found" "$(jq '.devices | length' <<<"$OUT")" "$DEVICES"
  expect_eq "second query names the devices found" "$(grep -c 'round 2: query sent .* naming 3 known' <<<"$ERR")" 1
  # Port 1069 may still carry the devices' announcements after boot-up.
  expect_eq "known devices stay silent" "$(grep 'round 2: hello' <<<"$ERR" | grep -vc 'on port 1069' || true)" 0

  # dev3 joins while discovery runs: only it answers the later rounds.
  lab stop dev3
  (sleep 1 && lab start dev3 >/dev/null) &
  local starter=$!
  run_namer discover --rounds 3 --verbose --json
  wait "$starter" || fail "dev3 did not start again"
  expect_rc "discover while dev3 starts" 0
  # Each device answers both queries of a round: the direct one and the one
  # with flag 0x40.
  expect_eq "round 1 finds the running devices" \
    "$(grep 'round 1: hello' <<<"$ERR" | grep -oE "$(any_mac)" | sort -u | tr '\n' ' ')" "$(mac_of 1) $(mac_of 2) "
  expect_eq "no known device answers later rounds" \
    "$(grep -E 'round [23]: hello from ($(mac_of 1)|$(mac_of 2))' <<<"$ERR" | grep -v 'on port 1069' || true)" ""
  expect_eq "dev3 found once, in a later round" \
    "$(grep -cE "round [23]: hello from $(mac_of 3) \\([0-9.]+\\)( on port 1069)?$" <<<"$ERR")" 1
  expect_eq "all devices listed" "$(macs_of "$OUT")" "$(mac_of 1) $(mac_of 2) $(mac_of 3)"
}

case_filters() {
  # All filters at once, each from its own socket; devices answer each.
  local dir=$scratch
  local -A filters=(
    [type52]="--type 5/2"
    [type5]="--type 5"
    [type6]="--type 6"
    [text38]="--text38 fw-1.3"
    [text37and39]="--text37 lab-model --text39 serial-1"
    [prefix]="--text39 serial"
    [unicast]="--target $(address_of 2)"
  )
  local name pids=()
  for name in "${!filters[@]}"; do
    # shellcheck disable=SC2086
    (
      set +e
      namer discover --json ${filters[$name]} >"$dir/$name" 2>/dev/null
      echo $? >"$dir/$name.rc"
    ) &
    servers+=($!)
  done
  wait "${pids[@]}"
  expect_eq "type 5 subtype 2" "$(macs_of "$(<"$dir/type52")")" "$(mac_of 2)"
  expect_eq "type 5, any subtype" "$(macs_of "$(<"$dir/type5")")" "$(mac_of 1) $(mac_of 2) $(mac_of 3)"
  expect_eq "type 6: nobody" "$(macs_of "$(<"$dir/type6")")" ""
  expect_eq "type 6: exit 1" "$(<"$dir/type6.rc")" 1
  expect_eq "text 38" "$(macs_of "$(<"$dir/text38")")" "$(mac_of 3)"
  expect_eq "texts 37 and 39" "$(macs_of "$(<"$dir/text37and39")")" "$(mac_of 1)"
  expect_eq "texts match exactly, not by prefix" "$(macs_of "$(<"$dir/prefix")")" ""
  expect_eq "unicast target" "$(macs_of "$(<"$dir/unicast")")" "$(mac_of 2)"
}

case_ping_get() {
  run_namer ping "$(mac_of 1)" --count 3 --interval 0.2
  expect_rc "ping" 0
  expect_eq "three replies from dev1" "$(grep -c "^reply from $(address_of 1): seq=[123] time=.* status ok$" <<<"$OUT")" 3
  run_namer ping 02:77:00:00:00:99 --timeout 0.5 --retries 1
  expect_rc "ping of an absent device" 1
  expect_eq "no answer reported" "$ERR" "namer: no answer from 02:77:00:00:00:99 via 255.255.255.255"

  run_namer get "$(mac_of 2)" type text37 text38 text39 text40 services
  expect_rc "get" 0
  expect_eq "records of dev2" "$OUT" "type: 5/2
text37: \"lab-model\"
text38: \"fw-1.2\"
text39: \"serial-2\"
text40: \"device 2 of lab $ID\"
services: http=80,ctl=5002
status: ok"
  run_namer get "$(mac_of 2)" text37 name
  expect_rc "get of a record the device does not store" 1
  expect_eq "found records, the missing one and the status" "$OUT" "text37: \"lab-model\"
name: not held by the device
status: unknown record"
}

case_set_ip() {
  local dir
  dir=$(state)
  rm -f "$dir"/dev*/settings.env
  run_namer set-ip "$(mac_of 1)" --address 10.77.0.50 --netmask 255.255.255.0 --gateway 10.77.0.1 \
    --extra 10.77.0.2 --settings-text "lab settings" --user admin --password "$PASSWORD" --wait 1
  expect_rc "set-ip with credentials" 0
  # This lab's hook only records the settings: the device stays where it is.
  expect_eq "accepted, name kept" "$OUT" "name: \"eth0\" (kept)
settings: $(change address "$(address_of 1)" 10.77.0.50), $(change netmask "$(device 1 netmask)" 255.255.255.0), $(change gateway "$(device 1 gateway)" 10.77.0.1), settings text \"\" -> \"lab settings\"
status: ok
accepted, not yet seen at 10.77.0.50"
  wait_for_file "$dir/dev1/settings.env"
  expect_eq "what the settings hook received" "$(<"$dir/dev1/settings.env")" "NAMER_ADDRESS=10.77.0.50
NAMER_AUTO=0
NAMER_EXTRA=10.77.0.2
NAMER_GATEWAY=10.77.0.1
NAMER_INTERFACE=eth0
NAMER_NAME=eth0
NAMER_NETMASK=255.255.255.0
NAMER_SETTINGS_TEXT=lab settings"

  run_namer set-ip "$(mac_of 2)" --dhcp --name eth0 --user admin --password wrong-secret
  expect_rc "set-ip with a wrong password" 1
  [[ $OUT == "status: "* && $OUT != "status: ok" ]] || fail "refusal not reported: $OUT"
  echo "ok: refused ($OUT)"
  run_namer set-ip "$(mac_of 2)" --dhcp --name eth0
  expect_rc "set-ip without credentials" 1
  expect_eq "no credentials" "$OUT" "status: no credentials"
  sleep 1
  [[ ! -e $dir/dev2/settings.env ]] || fail "the hook ran for a refused request"
  echo "ok: the hook did not run for refused requests"

  OUT=$(printf '%s\n' "$PASSWORD" | namer set-ip "$(mac_of 3)" --dhcp --name eth0 --user admin --password-file -)
  expect_eq "automatic address, password from stdin" "$OUT" "status: ok"
  wait_for_file "$dir/dev3/settings.env"
  expect_eq "hook told to use an automatic address" \
    "$(grep -E '^NAMER_(AUTO|ADDRESS|NAME)=' "$dir/dev3/settings.env")" "NAMER_ADDRESS=0.0.0.0
NAMER_AUTO=1
NAMER_NAME=eth0"
}

case_host_commands() {
  local dir
  dir=$(state)
  rm -f "$dir/dev1/host.log"
  run_namer status "$(mac_of 1)"
  expect_rc "status" 0
  expect_eq "host status" "$OUT" "status: ok"
  run_namer action "$(mac_of 1)"
  expect_rc "action without credentials" 1
  expect_eq "refused" "$OUT" "status: no credentials"
  run_namer action "$(mac_of 1)" --user admin --password "$PASSWORD"
  expect_rc "action" 0
  local tries=50
  while [[ $(wc -l <"$dir/dev1/host.log") -lt 2 ]] && ((tries-- > 0)); do sleep 0.1; done
  expect_eq "codes the host hook received" "$(<"$dir/dev1/host.log")" "1100
1099"

  run_namer supports "$(mac_of 1)" set-ip
  expect_rc "supports set-ip" 0
  expect_eq "set-ip served" "$OUT" "set-ip (4): supported"
  run_namer supports "$(mac_of 1)" boot-action
  expect_rc "supports boot-action" 1
  expect_eq "boot action only during boot-up" "$OUT" "boot-action (11): only during boot-up"
  run_namer supports "$(mac_of 1)" 64
  expect_rc "supports a user command" 1
}

case_watch() {
  local file=$scratch/watch
  # Started directly (not through a function), so that $! is namer itself.
  "$LAB" exec --id "$ID" peer "$NAMER" watch --announcements --json --duration 20 >"$file" &
  local watcher=$!
  sleep 0.5
  lab restart dev2
  # The boot-up probes went out before the restart returned; the three
  # announcement hellos follow within about three seconds.
  local tries=100 dev2='select(.mac == "'"$(mac_of 2)"'")'
  while (($(jq -c "$dev2 | select(.event == \"hello\")" "$file" | wc -l) < 3)) && ((tries-- > 0)); do sleep 0.1; done
  kill "$watcher" 2>/dev/null || true
  wait "$watcher" 2>/dev/null || true
  expect_eq "one JSON object per line, each with the shape's version" \
    "$(jq -s 'map(select(.version == 2 and .command == "watch")) | length' "$file")" "$(wc -l <"$file")"
  check_schema watch "$file"
  local probes
  probes=$(jq -c 'select(.event == "boot-up") | {mac, source, sourcePort, name, address, text38, services}' "$file")
  expect_eq "three boot-up probes, all of dev2" "$probes" "$(for _ in 1 2 3; do
    jq -cn --arg mac "$(mac_of 2)" --arg a "$(address_of 2)" '{mac: $mac, source: $a, sourcePort: 1069,
      name: "eth0", address: $a, text38: "fw-1.2", services: [{name: "http", port: 80}, {name: "ctl", port: 5002}]}'
  done)"
  expect_eq "then three announcement hellos of dev2" "$(jq -c "$dev2 | select(.event == \"hello\") | .address" "$file")" \
    "$(printf '"%s"\n' "$(address_of 2)" "$(address_of 2)" "$(address_of 2)")"
}

# The presence feed: dev2 stopped goes silent, started again comes back;
# the others stay present throughout.
case_watch_presence() {
  local file=$scratch/presence dev2='select(.mac == "'"$(mac_of 2)"'")'
  "$LAB" exec --id "$ID" peer "$NAMER" watch --json --query-every 0.5 --age 2 --duration 40 >"$file" &
  local watcher=$!
  wait_event() {  # wait_event EVENT: until dev2 has had EVENT, up to 10 s
    local tries=100
    until [[ -n $(jq -c "$dev2 | select(.event == \"$1\")" "$file" 2>/dev/null) ]]; do
      ((tries-- > 0)) || { kill "$watcher"; fail "no $1 of dev2 in: $(<"$file")"; }
      sleep 0.1
    done
    echo "ok: dev2 $1"
  }
  wait_event new
  lab stop dev2
  wait_event silent
  lab start dev2 --no-wait
  wait_event back
  kill "$watcher" 2>/dev/null || true
  wait "$watcher" 2>/dev/null || true
  expect_eq "dev2: new, silent, back" "$(jq -r "$dev2 | .event" "$file" | grep -v changed | tr '\n' ' ')" "new silent back "
  expect_eq "the others only new" "$(jq -r 'select(.event != "new") | .mac' "$file" | sort -u)" "$(mac_of 2)"
  expect_eq "heard on eth0" "$(jq -r "$dev2 | .heardOn" "$file" | sort -u)" eth0
  check_schema watch "$file"
}

# `watch --listen` read by a real Prometheus on the peer's loopback: its
# own metrics (every device up) and, through HTTP service discovery, the
# devices' http services as targets.  Both run on the peer host and are
# stopped on the way out, failure or not.
case_watch_prometheus() {
  command -v prometheus >/dev/null || fail "needs prometheus (scripts/install-deps)"
  local agent_err=$scratch/agent.err data=$scratch/prometheus
  servers=()
  trap 'kill "${servers[@]}" 2>/dev/null || true; wait || true; rm -rf "$scratch"' EXIT
  "$LAB" exec --id "$ID" peer "$NAMER" watch --listen :0 --json --query-every 1 --duration 60 \
    >/dev/null 2>"$agent_err" &
  servers+=($!)
  local tries=50 agent=
  until agent=$(sed -n 's|^namer: serving http://\([0-9.:]*\)/metrics.*|\1|p' "$agent_err") && [[ -n $agent ]]; do
    ((tries-- > 0)) || fail "the agent did not listen: $(<"$agent_err")"
    sleep 0.1
  done
  echo "ok: agent on $agent"
  local port
  port=$("$LAB" exec --id "$ID" peer python3 -c \
    'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  mkdir -p "$data"
  cat >"$data/prometheus.yml" <<YAML
global: {scrape_interval: 1s, scrape_timeout: 1s, evaluation_interval: 1s}
scrape_configs:
  - job_name: namer
    static_configs: [{targets: ["$agent"]}]
  - job_name: devices
    http_sd_configs: [{url: "http://$agent/targets", refresh_interval: 1s}]
    relabel_configs:
      - {source_labels: [__meta_namer_service], regex: http, action: keep}
      - {source_labels: [__meta_namer_mac], target_label: mac}
YAML
  "$LAB" exec --id "$ID" peer prometheus --config.file="$data/prometheus.yml" \
    --storage.tsdb.path="$data/tsdb" --web.listen-address="127.0.0.1:$port" \
    >"$data/log" 2>&1 &
  servers+=($!)
  api() { "$LAB" exec --id "$ID" peer curl -sfG "http://127.0.0.1:$port/api/v1/$1" "${@:2}"; }
  local up= targets= expected
  expected=$(for ((i = 1; i <= DEVICES; i++)); do echo "$(address_of "$i"):80 $(mac_of "$i")"; done | sort)
  tries=150
  while :; do
    up=$(api query --data-urlencode 'query=count(namer_device_up == 1)' 2>/dev/null |
      jq -r '.data.result[0].value[1] // empty') || true
    targets=$(api targets 2>/dev/null | jq -r '.data.activeTargets[] |
      select(.labels.job == "devices") | "\(.labels.instance) \(.labels.mac)"' | sort) || true
    [[ $up == "$DEVICES" && $targets == "$expected" ]] && break
    ((tries-- > 0)) || fail "Prometheus saw $up device(s) up, targets: $targets; log: $(tail -5 "$data/log")"
    sleep 0.2
  done
  echo "ok: Prometheus counts $DEVICES devices up and lists their http services as targets"
  local metrics now
  metrics=$("$LAB" exec --id "$ID" peer curl -sf "http://$agent/metrics")
  promtool check metrics <<<"$metrics" || fail "promtool rejects /metrics"
  now=$(date +%s)
  expect_eq "every device last heard within the query interval" \
    "$(awk -v now="$now" '/^namer_device_last_heard_timestamp_seconds/ && now - $2 < 5 { n++ } END { print n }' <<<"$metrics")" "$DEVICES"
  expect_eq "POST is refused" \
    "$("$LAB" exec --id "$ID" peer curl -s -o /dev/null -w '%{http_code}' -X POST "http://$agent/metrics")" 405
}

# Every command's --json output as its schema describes it, and the words
# every command shares.
case_schemas() {
  local dir=$scratch/json plan command m1=$(mac_of 1) m2=$(mac_of 2)
  plan=$(state)/schema-plan.csv
  mkdir -p "$dir"
  printf 'mac,address,netmask,dhcp\n%s,%s,%s,false\n%s,10.77.255.255,255.255.0.0,\n' \
    "$m1" "$(address_of 1)" "$(device 1 netmask)" "$m2" >"$plan"
  local -A runs=(
    [discover]="discover"
    [ping]="ping $m1"
    [get]="get $m2 type text37 services name"
    [set-ip]="set-ip $m2 --dhcp --name eth0"  # no credentials: refused, nothing changes
    [status]="status $m1"
    [action]="action $m1"  # no credentials: refused
    [supports]="supports $m1 set-ip"
    [apply]="apply $plan --dry-run"
  )
  for command in "${!runs[@]}"; do
    # shellcheck disable=SC2086  # the words of the command line
    namer ${runs[$command]} --json >"$dir/$command" 2>"$dir/$command.err" || true
    [[ -s $dir/$command ]] || fail "$command printed nothing: $(<"$dir/$command.err")"
    check_schema "$command" "$dir/$command"
  done
  expect_eq "services of get as discover lists them" \
    "$(jq -c '.records[] | select(.name == "services") | .value' "$dir/get")" \
    "$(jq -c --arg mac "$m2" '.devices[] | select(.mac == $mac) | .services' "$dir/discover")"
  expect_eq "apply rows: results and settings as fields" \
    "$(jq -c '.rows[] | {result, address, netmask, dhcp}' "$dir/apply")" \
    "$(jq -cn --arg a "$(address_of 1)" --arg m "$(device 1 netmask)" '{result: "unchanged", address: $a, netmask: $m, dhcp: false},
      {result: "invalid-row", address: null, netmask: null, dhcp: null}')"
  run_namer ping "$m1" --format csv
  expect_eq "ping's CSV names the device" "$(cut -d, -f1 <<<"$OUT" | tr -d '"' | tr '\n' ' ')" "mac $m1 "
}

# The live table on a terminal: tmux gives namer a pseudo-terminal, types
# its keys and reads the screen back.
case_watch_table() {
  command -v tmux >/dev/null || fail "needs tmux (scripts/install-deps)"
  local session=nmlab-$ID-watch
  screen() { tmux capture-pane -p -t "$session"; }
  row_of() { screen | grep "^$(mac_of "$1") " || true; }
  wait_screen() {  # wait_screen WHAT TEST...: until TEST succeeds on the screen, up to 15 s
    local what=$1 tries=150
    shift
    until "$@"; do
      ((tries-- > 0)) || { screen >&2; tmux kill-session -t "$session" 2>/dev/null; fail "table: $what"; }
      sleep 0.1
    done
    echo "ok: table: $what"
  }
  state_is() { [[ $(row_of "$1" | awk '{print $NF}') == "$2" ]]; }
  rows_are() { [[ $(screen | grep -cE "^($(any_mac)) ") == "$1" ]]; }
  sorted_by() { screen | grep -q "sorted by $1 "; }
  tmux kill-session -t "$session" 2>/dev/null || true
  # No --table: a terminal is enough.
  tmux new-session -d -s "$session" -x 220 -y 20 "$LAB" exec --id "$ID" peer "$NAMER" watch --age 2 --query-every 0.5
  wait_screen "every device listed" rows_are "$DEVICES"
  wait_screen "dev2 seen" state_is 2 seen
  [[ $(row_of 2) == *" $(address_of 2)/$(device 2 prefix) "*" eth0 "*" fw-1.2 "* ]] || fail "dev2's row: $(row_of 2)"
  lab stop dev2
  wait_screen "dev2 silent once stopped" state_is 2 silent
  wait_screen "the others still seen" state_is 1 seen
  lab start dev2 --no-wait
  wait_screen "dev2 back, booting" state_is 2 booting
  tmux send-keys -t "$session" s
  wait_screen "s sorts by the next column" sorted_by ADDRESS
  # At 80x24 the live columns stay; / filters by MAC, Esc clears.
  header_ends_live() { screen | grep -qE '^MAC .* LAST +STATE$'; }
  title_counts() { screen | head -n 1 | grep -q "^namer watch: $1 row(s)"; }
  tmux resize-window -t "$session" -x 80 -y 24
  wait_screen "80 columns keep LAST and STATE" header_ends_live
  state_is 1 seen || fail "dev1's row at 80 columns: $(row_of 1)"
  tmux send-keys -t "$session" / && tmux send-keys -t "$session" -l "$(mac_of 2)" && tmux send-keys -t "$session" Enter
  wait_screen "the filter keeps dev2 alone" title_counts "1/$DEVICES"
  rows_are 1 || fail "filtered rows: $(screen)"
  tmux send-keys -t "$session" Escape
  wait_screen "Esc clears the filter" rows_are "$DEVICES"
  tmux send-keys -t "$session" q
  local tries=50
  while tmux has-session -t "$session" 2>/dev/null && ((tries-- > 0)); do sleep 0.1; done
  ! tmux has-session -t "$session" 2>/dev/null || { tmux kill-session -t "$session"; fail "q did not end the table"; }
  echo "ok: q ends the table"
  tries=100
  until grep -q 'namerd: boot-up complete' "$(state)/dev2/namerd.log" 2>/dev/null; do
    ((tries-- > 0)) || fail "dev2 did not boot again"
    sleep 0.1
  done
}

case_services() {
  run_namer get "$(mac_of 3)" services
  expect_rc "get services" 0
  expect_eq "services of dev3" "$(head -n 1 <<<"$OUT")" "services: http=80,ctl=5003"
  run_namer discover
  expect_rc "discover" 0
  local i
  for ((i = 1; i <= DEVICES; i++)); do
    expect_eq "services column of dev$i" "$(grep "^$(mac_of "$i") " <<<"$OUT" | awk '{print $NF}')" \
      "http=80,ctl=$((5000 + i))"
  done
}

# Runs namer on the peer on a terminal of its own (a pseudo-terminal that
# is its controlling one): the pty's output until TEXT appears, then KEYS
# typed; prints `echo off` or `echo on` (the terminal's state at that
# moment), the output and the exit status.  on_pty TEXT KEYS ARGS...
on_pty() { python3 -c '
import fcntl, os, select, subprocess, sys, termios, time
wait_for, keys = sys.argv[1].encode(), sys.argv[2].encode()
master, slave = os.openpty()
def take_terminal():
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
child = subprocess.Popen(sys.argv[3:], stdin=slave, stdout=slave, stderr=slave,
                         preexec_fn=take_terminal)
seen, end = b"", time.time() + 15
def read_some():
    global seen
    if select.select([master], [], [], 0.1)[0]:
        try:
            seen += os.read(master, 4096)
        except OSError:
            pass
while wait_for not in seen and time.time() < end and child.poll() is None:
    read_some()
print("echo " + ("on" if termios.tcgetattr(slave)[3] & termios.ECHO else "off"))
os.write(master, keys)
while child.poll() is None and time.time() < end:
    read_some()
read_some()
print("echo " + ("on" if termios.tcgetattr(slave)[3] & termios.ECHO else "off"))
sys.stdout.write(seen.decode(errors="replace").replace("\r", ""))
print("\nexit %s" % child.wait(timeout=5))' "$1" "$2" "$LAB" exec --id "$ID" peer "$NAMER" "${@:3}"; }

# The questions namer asks on a terminal: a password without echo, given
# back after Ctrl-C, and a range's devices before anything goes to them.
case_prompts() {
  OUT=$(on_pty "Password for admin: " $'\x03' action "$(mac_of 1)" --user admin)
  expect_eq "asked without echo, Ctrl-C ends it, echo back" \
    "$(sed -n '1p;2p' <<<"$OUT") $(tail -n 1 <<<"$OUT")" $'echo off\necho on exit -2'
  OUT=$(on_pty "Password for admin: " "$PASSWORD"$'\n' action "$(mac_of 1)" --user admin)
  expect_eq "the password typed is not shown and gets in" \
    "$(grep -c "$PASSWORD" <<<"$OUT"),$(grep -c '^status: ok' <<<"$OUT"),$(tail -n 1 <<<"$OUT")" "0,1,exit 0"
  OUT=$(on_pty "[y/N] " $'n\n' apply --range 10.77.9.10-10.77.9.20 --netmask 255.255.0.0 --match 5/1)
  expect_eq "the range's device listed with its new address, then the question" \
    "$(grep -E "^$(mac_of 1) |^Send" <<<"$OUT" | tr -s ' ')" \
    "$(mac_of 1) $(address_of 1) eth0 10.77.9.10
Send the new settings to this device? [y/N] n"
  expect_eq "declined: nothing sent" "$(grep -c 'namer: nothing sent' <<<"$OUT"),$(tail -n 1 <<<"$OUT")" "1,exit 1"
}

# --- reaching devices: a lab of two LANs -----------------------------------------
# LAN 1, where the peer's eth0 has 172.31.5.5/24, a foreign subnet: dev1
# and dev2.  LAN 2, on the peer's eth1 and the devices' own subnet: dev3
# and dev4.  No device has a default route; the settings hook applies
# static addresses and restarts namerd.

readonly REACH_LAN1=2 REACH_LAN2=2

case_reach_up() {
  lab down >/dev/null 2>&1 || true
  lab up "$REACH_LAN1" --lan2 "$REACH_LAN2" --no-gateway --peer-address 172.31.5.5/24 --apply-settings \
    --namerd "$NAMERD"
}

case_reach_down() { stop_devices_and_remove_lab $((REACH_LAN1 + REACH_LAN2)); }

# Waits until the settings hook's restart of devI's namerd has booted.
wait_for_restart() {  # wait_for_restart I OLD_PID
  local dir tries=150
  dir=$(state)/dev$1
  while ((tries-- > 0)); do
    if [[ $(cat "$dir/namerd.pid" 2>/dev/null) != "$2" ]] && grep -q 'namerd: boot-up complete' "$dir/namerd.log" 2>/dev/null; then
      echo "ok: dev$1 restarted with its new settings"
      return
    fi
    sleep 0.1
  done
  fail "dev$1 did not restart after its settings were applied"
}

warnings_in() { grep -c 'credentials go as a broadcast' <<<"$1" || true; }

case_reach_foreign() {
  local dir mac1 pid
  dir=$(state)
  mac1=$(mac_of 1)
  run_namer discover --json
  expect_rc "discover from a foreign subnet" 0
  expect_eq "every device of both LANs, where heard, whether reachable" \
    "$(jq -c '[.devices[] | {mac, address, heardOn, reachable}]' <<<"$OUT")" \
    "$(for i in 1 2 3 4; do
      jq -cn --arg mac "$(mac_of "$i")" --arg a "$(address_of "$i")" --argjson lan2 $((i > REACH_LAN1)) \
        '{mac: $mac, address: $a, heardOn: (if $lan2 == 1 then "eth1" else "eth0" end), reachable: ($lan2 == 1)}'
    done | jq -sc .)"
  run_namer discover
  expect_eq "table marks foreign subnets" "$(grep "^$mac1 " <<<"$OUT" | awk '{print $3, $4}')" "foreign eth0"

  run_namer ping "$mac1"
  expect_rc "ping of a device without a route back" 0
  expect_eq "answered by broadcast from its own address" "$(grep -c "^reply from $(address_of 1): seq=1 " <<<"$OUT")" 1
  run_namer get "$mac1" text38
  expect_rc "get" 0
  expect_eq "its record" "$(head -n 1 <<<"$OUT")" 'text38: "fw-1.1"'

  rm -f "$dir/dev1/settings.env"
  run_namer set-ip "$mac1" --address 172.31.5.0 --netmask 255.255.255.0 --user admin --password "$PASSWORD"
  expect_rc "the subnet's network address is refused before sending" 2
  run_namer set-ip "$mac1" --address 172.31.5.20 --netmask 255.255.255.0
  expect_rc "set-ip without credentials" 1
  expect_eq "refused" "$OUT" "name: \"eth0\" (kept)
settings: $(change address "$(address_of 1)" 172.31.5.20), $(change netmask "$(device 1 netmask)" 255.255.255.0), gateway kept 0.0.0.0
status: no credentials"
  expect_eq "no credentials, no warning" "$(warnings_in "$ERR")" 0
  run_namer set-ip "$mac1" --address 172.31.5.20 --netmask 255.255.255.0 --user admin --password wrong-secret
  expect_rc "set-ip with a wrong password" 1
  expect_eq "refused by the device" "$(tail -n 1 <<<"$OUT")" "status: host status 10: wrong user or password"
  expect_eq "the broadcast credentials are announced" "$(warnings_in "$ERR")" 1
  [[ ! -e $dir/dev1/settings.env ]] || fail "the hook ran for a refused request"

  pid=$(cat "$dir/dev1/namerd.pid")
  run_namer set-ip "$mac1" --address 172.31.5.20 --netmask 255.255.255.0 --user admin --password "$PASSWORD" \
    --wait 10 --json
  expect_rc "set-ip onto the peer's subnet" 0
  expect_eq "applied and seen" "$(jq -c '{result, address, status}' <<<"$OUT")" \
    '{"result":"applied","address":"172.31.5.20","status":"ok"}'
  expect_eq "one warning" "$(warnings_in "$ERR")" 1
  wait_for_restart 1 "$pid"
  run_namer ping "$mac1" --target 172.31.5.20
  expect_rc "ping at the new address" 0
  expect_eq "answered by unicast" "$(grep -c '^reply from 172.31.5.20: seq=1 ' <<<"$OUT")" 1

  # Now on the peer's subnet: the credentials go by unicast, no warning.
  pid=$(cat "$dir/dev1/namerd.pid")
  run_namer set-ip "$mac1" --address "$(address_of 1)" --netmask "$(device 1 netmask)" --user admin \
    --password "$PASSWORD" --wait 10
  expect_rc "set-ip back to its first address" 0
  expect_eq "applied, seen by broadcast" "$(tail -n 1 <<<"$OUT")" "applied: seen at $(address_of 1)"
  expect_eq "credentials by unicast: no warning" "$(warnings_in "$ERR")" 0
  wait_for_restart 1 "$pid"
}

case_reach_interfaces() {
  run_namer discover --interface eth1 --json
  expect_eq "--interface eth1: LAN 2 only" "$(macs_of "$OUT")" "$(mac_of 3) $(mac_of 4)"
  run_namer discover --interface eth0 --json
  expect_eq "--interface eth0: LAN 1 only" "$(macs_of "$OUT")" "$(mac_of 1) $(mac_of 2)"
  run_namer ping "$(mac_of 3)" --interface eth0 --timeout 0.5 --retries 1
  expect_rc "ping of a LAN 2 device on LAN 1" 1
  run_namer discover --interface eth7
  expect_rc "an interface that is not there" 2

  # A bench cable without an IPv4 address still gets the broadcast.
  local eth1
  eth1=$(peer_cidr eth1)
  lab exec peer ip addr flush dev eth1
  run_namer discover --interface eth1 --json
  lab exec peer ip addr add "$eth1" dev eth1
  expect_eq "devices behind an interface without address" \
    "$(jq -c '[.devices[] | {mac, heardOn, reachable}]' <<<"$OUT")" \
    "[{\"mac\":\"$(mac_of 3)\",\"heardOn\":\"eth1\",\"reachable\":false},{\"mac\":\"$(mac_of 4)\",\"heardOn\":\"eth1\",\"reachable\":false}]"
}

case_reach_credentials() {
  # action: by unicast to a device on the peer's subnet, by broadcast on
  # the one interface where a foreign one was heard.
  run_namer action "$(mac_of 3)" --user admin --password "$PASSWORD"
  expect_rc "action on LAN 2" 0
  expect_eq "no warning for a device on the peer's subnet" "$(warnings_in "$ERR")" 0
  run_namer action "$(mac_of 2)" --user admin --password "$PASSWORD"
  expect_rc "action on a foreign subnet" 0
  expect_eq "warning naming the interface" "$(grep 'credentials go as a broadcast' <<<"$ERR" | grep -c ' on eth0,')" 1
}

# The addresses never given: this host's, one another host answers ARP
# for, and a range that cannot tell which LAN's devices it is for.
case_reach_safety() {
  local mac1 held=172.31.5.77
  mac1=$(mac_of 1)
  run_namer set-ip "$mac1" --address 172.31.5.5 --netmask 255.255.255.0 --user admin --password "$PASSWORD"
  expect_rc "set-ip onto the peer's own address" 2
  expect_eq "the conflict named" "$ERR" \
    "namer: set-ip: 172.31.5.5 is an address of this host (eth0); nothing sent"

  # dev2's host answers ARP for a second address that no device reports.
  lab exec dev2 ip addr add "$held/24" dev eth0
  run_namer set-ip "$mac1" --address "$held" --netmask 255.255.255.0 --user admin --password "$PASSWORD"
  lab exec dev2 ip addr del "$held/24" dev eth0
  expect_rc "set-ip onto an address that answers ARP" 2
  expect_eq "the holder named" "$ERR" \
    "namer: set-ip: $held answers ARP on eth0 (from $(mac_of 2)): another host holds it; nothing sent"

  run_namer apply --range 192.168.77.10-192.168.77.20 --netmask 255.255.255.0 --dry-run
  expect_rc "a range for devices on two LANs" 1
  expect_eq "refused, naming both interfaces" "$(grep -c 'heard on eth0 (2 devices), eth1 (2 devices)' <<<"$ERR")" 1
  run_namer apply --range 172.31.5.4-172.31.5.9 --netmask 255.255.255.0 --dry-run --json
  expect_rc "a range on eth0's subnet" 0
  expect_eq "LAN 1's devices only, the peer's address skipped" \
    "$(jq -r '[.rows[] | "\(.heardOn) \(.address)"] | join(",")' <<<"$OUT")" "eth0 172.31.5.4,eth0 172.31.5.6"
}

# Forged answers broadcast to port 1069 from dev2: sends each hex datagram.
forge() { lab exec dev2 python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
for d in sys.argv[1:]:
    s.sendto(bytes.fromhex(d), ("255.255.255.255", 1069))
    time.sleep(0.05)' "$@"; }

case_reach_port1069() {
  local file=$scratch/ping absent=020000000099
  # A ping of an absent device; strays arrive meanwhile: a ping answer of
  # another device, an answer of another command for this one.
  (
    set +e
    namer ping 02:00:00:00:00:99 --interface eth0 --timeout 3 --retries 0 >"$file" 2>&1
    echo "rc=$?" >>"$file"
  ) &
  local pinger=$!
  sleep 1
  forge "5a594c520480000008 2106 020000000098" "5a594c5204800a0008 2106 $absent"
  wait "$pinger"
  expect_eq "strays on port 1069 are not taken" "$(tail -n 1 "$file")" "rc=1"

  (
    set +e
    namer ping 02:00:00:00:00:99 --interface eth0 --timeout 3 --retries 0 >"$file" 2>&1
    echo "rc=$?" >>"$file"
  ) &
  pinger=$!
  sleep 1
  forge "5a594c520480000008 2106 $absent"
  wait "$pinger"
  expect_eq "the answer on port 1069 is taken" "$(grep -c "^reply from $(address_of 2): seq=1 " "$file")" 1

  # Port 1069 held by a socket that does not share it: said once, and
  # direct answers still count.
  lab exec peer python3 -c '
import socket, subprocess, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("0.0.0.0", 1069))
sys.exit(subprocess.call(sys.argv[1:]))' "$NAMER" ping "$(mac_of 3)" >"$file" 2>"$file.err" || fail "ping with the port held: $(cat "$file" "$file.err")"
  expect_eq "one note on the held port" "$(grep -c 'cannot listen on port 1069' "$file.err")" 1
  expect_eq "the direct answer" "$(grep -c "^reply from $(address_of 3): seq=1 " "$file")" 1

  # On a device's own host, unicast requests to port 1069 still reach the
  # device, not the tool's listeners.
  lab exec dev3 "$NAMER" supports "$(mac_of 3)" ping --target "$(address_of 3)" --retries 0 >"$file" 2>&1 ||
    fail "request to the device on the tool's own host: $(<"$file")"
  echo "ok: the device on the tool's own host gets its unicast requests"
}

# --- plans: many devices at once ----------------------------------------------
# 20 devices whose settings hook applies a static address and restarts
# namerd, so that what a run changed is what the next run discovers.

readonly PLAN_DEVICES=20

case_plan_up() {
  lab down >/dev/null 2>&1 || true
  lab up "$PLAN_DEVICES" --apply-settings --namerd "$NAMERD"
}

case_plan_down() { stop_devices_and_remove_lab "$PLAN_DEVICES"; }

hook_runs() {  # hook_runs: the devices whose settings hook ran, as dev numbers
  local dir file
  dir=$(state)
  for file in "$dir"/dev*/settings.env; do [[ -e $file ]] && basename "$(dirname "$file")"; done | sort -V | tr '\n' ' '
}

# A jq filter: the rows of an apply result in the order of the plan (they
# are printed as they finish).
readonly in_plan_order='.rows | sort_by(.line) | .[] | '

pids_of() { local i; for ((i = 1; i <= PLAN_DEVICES; i++)); do cat "$(state)/dev$i/namerd.pid"; done; }

# Waits until every device whose pid changed from $1 (a list, in order) has booted again.
wait_for_restarts() {
  local old=($1) i
  for ((i = 1; i <= PLAN_DEVICES; i++)); do
    [[ $(hook_runs) == *"dev$i "* ]] && wait_for_restart "$i" "${old[i - 1]}" >/dev/null
  done
  echo "ok: the devices that took settings restarted"
}

case_plan_roundtrip() {
  rm -f "$(state)"/dev*/settings.env
  run_namer discover --plan
  expect_rc "discover --plan" 0
  local plan=$scratch/plan.csv
  printf '%s\n' "$OUT" >"$plan"
  expect_eq "header and one row per device" "$(head -n 1 "$plan"),$(($(wc -l <"$plan") - 1))" \
    '"mac","address","netmask","gateway","dhcp","name","settings_text",'"$PLAN_DEVICES"
  cp "$plan" "$(state)/plan.csv"
  run_namer apply "$(state)/plan.csv" --format csv
  expect_rc "the plan of what is there" 0
  expect_eq "every row unchanged" "$(tail -n +2 <<<"$OUT" | cut -d, -f4 | sort | uniq -c | tr -s ' ')" \
    " $PLAN_DEVICES \"unchanged\""
  # The same plan as a spreadsheet saves it: a byte-order mark, ';'
  # between cells, CRLF, MACs without separators and a column of its own.
  awk -F'","' 'BEGIN { OFS = "\";\"" }
    NR == 1 { $1 = $1; printf "\xef\xbb\xbf%s;\"note\"\r\n", $0; next }
    { gsub(":", "", $1); printf "%s;\"bench\"\r\n", $0 }' "$plan" >"$(state)/sheet.csv"
  run_namer apply "$(state)/sheet.csv" --format csv
  expect_rc "the plan as a spreadsheet saves it" 0
  expect_eq "every row of the spreadsheet's plan unchanged" \
    "$(tail -n +2 <<<"$OUT" | cut -d, -f4 | sort | uniq -c | tr -s ' ')" " $PLAN_DEVICES \"unchanged\""
  expect_eq "its own column named once" "$(grep -c "ignoring columns that are not a plan's: note (" <<<"$ERR")" 1
  sleep 1
  expect_eq "no settings sent" "$(hook_runs)" ""
}

case_plan_apply() {
  local dir=$(state) i plan pids
  plan=$dir/plan.csv
  # dev20 first moves to a foreign subnet, where only a broadcast reaches it.
  pids=$(pids_of)
  run_namer set-ip "$(mac_of 20)" --address 172.31.9.20 --netmask 255.255.255.0 --gateway 0.0.0.0 \
    --user admin --password "$PASSWORD" --wait 10
  expect_rc "dev20 onto a foreign subnet" 0
  wait_for_restarts "$pids"

  printf 'not-the-password\n' >"$dir/wrong-pw"
  printf '%s\n' "$PASSWORD" >"$dir/pw"
  {
    echo "mac,address,netmask,gateway,user,password_file"
    for ((i = 1; i <= 5; i++)); do
      echo "$(mac_of "$i"),$(address_of "$i"),$(device "$i" netmask),$(device "$i" gateway),,"
    done
    for ((i = 6; i <= 18; i++)); do echo "$(mac_of "$i"),10.77.1.$((i + 10)),,,,"; done
    echo "$(mac_of 19),10.77.1.29,,,admin,wrong-pw"
    echo "$(mac_of 20),10.77.1.30,$(device 20 netmask),$(device 20 gateway),,"
    echo "02:77:00:00:00:99,10.77.1.99,255.255.0.0,,,"
  } >"$plan"
  local expected_rows
  expected_rows() {  # expected_rows CHANGED REFUSED: the result column, in plan order
    for ((i = 1; i <= 5; i++)); do echo unchanged; done
    for ((i = 6; i <= 18; i++)); do echo "$1"; done
    echo "$2"
    echo "$1"
    echo missing
  }

  rm -f "$dir"/dev*/settings.env
  run_namer apply "$plan" --dry-run --user admin --password-file "$dir/pw" --format json
  expect_rc "dry run with a missing device" 1
  expect_eq "dry run results" "$(jq -r "$in_plan_order"'.result' <<<"$OUT")" "$(expected_rows would-apply would-apply)"
  sleep 1
  expect_eq "a dry run sends no settings command" "$(hook_runs)" ""

  pids=$(pids_of)
  run_namer apply "$plan" --user admin --password-file "$dir/pw" --format json --wait 10
  expect_rc "apply with a refusal and a missing device" 1
  expect_eq "results" "$(jq -r "$in_plan_order"'.result + (if .result == "refused" then " (" + .status + ")" else "" end)' <<<"$OUT")" \
    "$(expected_rows applied 'refused (host status 10)')"
  expect_eq "the settings went to the foreign device by broadcast, once" "$(warnings_in "$ERR")" 1
  expect_eq "the hooks that ran" "$(hook_runs)" "$(for ((i = 6; i <= 20; i++)); do ((i == 19)) || printf 'dev%s ' "$i"; done)"
  wait_for_restarts "$pids"

  rm -f "$dir"/dev*/settings.env
  run_namer apply "$plan" --user admin --password-file "$dir/pw" --format json
  expect_rc "the same plan again" 1
  expect_eq "what was applied is unchanged now" "$(jq -r "$in_plan_order"'.result' <<<"$OUT")" \
    "$(expected_rows unchanged refused)"
  expect_eq "only the refused device was asked again" "$(hook_runs)" ""
}

case_plan_range() {
  # Devices of subtype 2 (dev2, dev5, ..., dev20) get 10.77.3.10 and up;
  # 10.77.3.11 answers ARP for dev1's second address, which no hello says.
  local dir=$(state) i pids address=10 want=
  lab exec dev1 ip addr add "10.77.3.11/$(device 1 prefix)" dev eth0
  local range=(--range 10.77.3.10-10.77.3.40 --netmask "$(device 1 netmask)" --gateway "$(device 1 gateway)" --match 5/2
    --user admin --password-file "$dir/pw" --format csv)
  for i in 2 5 8 11 14 17 20; do
    ((address == 11)) && address=12
    want+="$(mac_of "$i"),RESULT,10.77.3.$address "
    address=$((address + 1))
  done
  addresses() { tail -n +2 <<<"$OUT" | sort -t '"' -k 2,2n | cut -d, -f2,4,7 | tr -d '"' | tr '\n' ' '; }
  rm -f "$dir"/dev*/settings.env
  run_namer apply "${range[@]}" --dry-run
  expect_rc "range, dry run" 0
  expect_eq "distinct free addresses in MAC order, 10.77.3.11 skipped" "$(addresses)" "${want//RESULT/would-apply}"
  sleep 1
  expect_eq "a dry run sends no settings command" "$(hook_runs)" ""

  pids=$(pids_of)
  run_namer apply "${range[@]}" --yes --wait 10
  expect_rc "range" 0
  expect_eq "applied" "$(addresses)" "${want//RESULT/applied}"
  wait_for_restarts "$pids"
  run_namer apply "${range[@]}" --yes
  expect_rc "the same range again" 0
  expect_eq "every device keeps its address" "$(addresses)" "${want//RESULT/unchanged}"
  lab exec dev1 ip addr del "10.77.3.11/$(device 1 prefix)" dev eth0
}

# A range is not sent to without asking, and Ctrl-C in the middle of one
# leaves an honest account.  The subtype-2 devices hold 10.77.3.10 and up
# (plan_range): a /24 netmask keeps their addresses, so no ARP probe
# slows the run before its first row.
case_plan_interrupt() {
  local dir=$(state) file=$scratch/interrupted pid tries=300 mac host
  local range=(--range 10.77.3.10-10.77.3.40 --netmask 255.255.255.0 --gateway 0.0.0.0 --match 5/2 --user admin
    --password-file "$dir/pw" --format json)
  rm -f "$dir"/dev*/settings.env
  run_namer apply "${range[@]}" </dev/null
  expect_rc "a range without --yes and without a terminal" 2
  expect_eq "no results" "$OUT" ""
  expect_eq "says to add --yes" "$(grep -c 'add --yes' <<<"$ERR")" 1

  # Started directly, so that $! is namer itself.
  "$LAB" exec --id "$ID" peer "$NAMER" apply "${range[@]}" --yes --jobs 2 --wait 10 >"$file" 2>"$file.err" </dev/null &
  pid=$!
  until grep -q '"line"' "$file"; do  # the first row finished
    ((tries-- > 0)) || { kill "$pid"; fail "no row finished: $(cat "$file.err")"; }
    sleep 0.05
  done
  kill -INT "$pid"
  set +e
  wait "$pid"
  RC=$?
  set -e
  OUT=$(<"$file") ERR=$(<"$file.err")
  expect_rc "Ctrl-C" 130
  expect_eq "one JSON document, every row with a state, once" \
    "$(jq -c '[.rows[].line] | sort' <<<"$OUT")" "[1,2,3,4,5,6,7]"
  expect_eq "the summary counts the rows" "$(jq -c '.summary' <<<"$OUT")" \
    "$(jq -c '.rows | group_by(.result) | map({key: .[0].result, value: length}) | from_entries' <<<"$OUT")"
  [[ $(jq '.summary["not-started"]' <<<"$OUT") -ge 1 ]] || fail "no row left not-started: $OUT"
  expect_eq "the stop is said" "$(grep -c 'stopping: no further device is started' <<<"$ERR")" 1
  for mac in $(jq -r '.rows[] | select(.result == "not-started") | .mac' <<<"$OUT"); do
    host=$(jq -r --arg mac "$mac" '.devices[] | select(.mac == $mac) | .host' <<<"$PLAN")
    [[ ! -e $dir/$host/settings.env ]] || fail "$host is not-started but its hook ran"
  done
  echo "ok: no settings reached the devices not started"
}

# A wrong password is refused in words, and after three failures in a row,
# which start namerd's limit on credential checks, the right password
# still gets in: alone in its second, a request is always checked (and
# namer sends again within its time when the device answers 11).  How the
# limit draws among many requests is namerd's own test; how namer explains
# an 11 that outlasts its time is the tool's.
case_credential_pause() {
  local target=(--target "$(address_of 3)")
  local i
  for ((i = 1; i <= 3; i++)); do
    run_namer action "$(mac_of 3)" "${target[@]}" --user admin --password wrong-secret
    expect_eq "wrong password $i" "$OUT" "status: host status 10: wrong user or password"
  done
  sleep 1.2
  run_namer action "$(mac_of 3)" "${target[@]}" --user admin --password "$PASSWORD" --timeout 3
  expect_rc "the right password after three failures" 0
  expect_eq "accepted" "$OUT" "status: ok"
}

# `namer serve` in the peer's namespace, asked with curl: a foreign Host,
# a POST without the CSRF token and one from another Origin are refused;
# the table fills; a set-ip with a wrong password is refused in words; no
# answer and nothing serve prints holds the password; SIGTERM ends it.
case_serve() {
  local log=$scratch/serve.log jar=$scratch/cookies url= pid csrf port tries answers=$scratch/answers
  "$LAB" exec --id "$ID" peer "$NAMER" serve --port 0 --age 5 --duration 60 >"$log" 2>&1 &
  pid=$!
  tries=50
  while [[ -z $url ]] && ((tries-- > 0)); do
    sleep 0.1
    url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$log" || true)
  done
  [[ -n $url ]] || { kill "$pid"; fail "serve printed no URL: $(<"$log")"; }
  port=${url#http://127.0.0.1:}
  port=${port%/}
  web() {  # web ARGS...: curl in the peer's namespace, the answers kept
    lab exec peer curl -s -b "$jar" -c "$jar" -H 'Content-Type: application/json' "$@" | tee -a "$answers"
  }
  expect_eq "a foreign Host" "$(web -o /dev/null -w '%{http_code}' -H "Host: rebound.example:$port" "$url")" 421
  csrf=$(web "${url}api/session" | jq -r .csrf)
  [[ $csrf =~ ^[0-9a-f]{32}$ ]] || fail "no CSRF token: $csrf"
  local ping=(-X POST "${url}api/ping" -d "{\"mac\":\"$(mac_of 1)\"}")
  expect_eq "a POST without the token" "$(web -o /dev/null -w '%{http_code}' -H "Origin: ${url%/}" "${ping[@]}")" 403
  expect_eq "a POST from another Origin" \
    "$(web -o /dev/null -w '%{http_code}' -H "X-CSRF-Token: $csrf" -H 'Origin: http://rebound.example' "${ping[@]}")" 403
  expect_eq "a ping" "$(web -H "X-CSRF-Token: $csrf" -H "Origin: ${url%/}" "${ping[@]}" | jq .ok)" true
  for ((tries = 30; tries > 0; tries--)); do
    [[ $(web "${url}api/devices" | jq .count) == 3 ]] && break
    sleep 0.1
  done
  expect_eq "the table" "$(web "${url}api/devices" | jq -c '[.devices[] | {mac, state, subnet}] | sort_by(.mac)')" \
    "$(for i in 1 2 3; do jq -cn --arg mac "$(mac_of "$i")" '{mac: $mac, state: "seen", subnet: "ok"}'; done | jq -sc .)"
  expect_eq "set-ip with a wrong password" \
    "$(web -H "X-CSRF-Token: $csrf" -H "Origin: ${url%/}" -X POST "${url}api/set-ip" \
      -d "{\"mac\":\"$(mac_of 2)\",\"address\":\"10.77.0.60/$(device 2 prefix)\",\"user\":\"admin\",\"password\":\"wrong-secret\"}" |
      jq -c '{outcome, text}')" \
    '{"outcome":"refused","text":"refused: host status 10: wrong user or password"}'
  kill -TERM "$pid"
  set +e
  wait "$pid"
  RC=$?
  set -e
  expect_eq "SIGTERM ends serve" "$RC" 143
  ! grep -q 'wrong-secret' "$answers" "$log" || fail "the password came back or was printed"
  echo "ok: no password in any answer or in serve's output"
}

# --- MQTT: watch --mqtt against a real broker ---------------------------------
# mosquitto listens on 127.0.0.1 inside the peer's namespace only, with its
# configuration in the scratch folder; mosquitto_sub runs there too.  What
# a case starts is killed when it ends, however it ends.

MQTT_PIDS=()
stop_mqtt() {
  local pid
  for pid in "${MQTT_PIDS[@]+"${MQTT_PIDS[@]}"}"; do kill -9 "$pid" 2>/dev/null || true; done
  for pid in "${MQTT_PIDS[@]+"${MQTT_PIDS[@]}"}"; do wait "$pid" 2>/dev/null || true; done
  # dev3's own namerd again, should a case have ended while it was replaced.
  lab start dev3 >/dev/null 2>&1 || true
}
mqtt_case() { trap 'stop_mqtt; rm -rf "$scratch"' EXIT; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
within() { awk -v t="$1" -v limit="$2" 'BEGIN { exit !(t <= limit) }'; }  # within T LIMIT

start_broker() {  # start_broker [CONFIG_LINE...]: sets BROKER
  printf '%s\n' "listener 1883 127.0.0.1" "persistence false" "user root" "log_dest stderr" "$@" \
    >"$scratch/mosquitto.conf"
  "$LAB" exec --id "$ID" peer mosquitto -c "$scratch/mosquitto.conf" 2>>"$scratch/broker.log" &
  BROKER=$!
  MQTT_PIDS+=("$BROKER")
  local tries=50
  until lab exec peer ss -Hltn 'sport = 1883' | grep -q .; do
    ((tries-- > 0)) || fail "no broker: $(<"$scratch/broker.log")"
    sleep 0.1
  done
}
stop_broker() { kill "$BROKER"; wait "$BROKER" 2>/dev/null || true; }

mqtt_sub() { "$LAB" exec --id "$ID" peer mosquitto_sub -h 127.0.0.1 "${MQTT_AUTH[@]+"${MQTT_AUTH[@]}"}" "$@"; }
# What a fresh subscriber is handed: "TOPIC PAYLOAD" per retained message.
retained() { mqtt_sub -t 'namer/#' -t 'homeassistant/#' -v --retained-only -W 1 2>/dev/null | LC_ALL=C sort || true; }
# Every message from now on to FILE as "TIME RETAINED TOPIC PAYLOAD".
follow() {  # follow FILE
  mqtt_sub -t 'namer/#' -F '%U %r %t %p' >"$1" 2>/dev/null &
  MQTT_PIDS+=($!)
}
wait_line() {  # wait_line SECONDS FILE ERE: until a line of FILE matches
  local tries=$((${1%.*} * 10 + 10))
  until grep -qE "$3" "$2" 2>/dev/null; do
    ((tries-- > 0)) || fail "nothing like /$3/ in $2: $(cat "$2" "$scratch"/agent.err 2>/dev/null)"
    sleep 0.1
  done
}

MQTT_AGENT_OPTIONS=(--site lab --query-every 0.5 --age 2 --mqtt-keepalive 5)
start_agent() {  # start_agent ARGS...: namer watch --mqtt on the peer; sets AGENT
  "$LAB" exec --id "$ID" peer "$NAMER" watch --json --mqtt mqtt://127.0.0.1 "${MQTT_AGENT_OPTIONS[@]}" "$@" \
    >"$scratch/agent.out" 2>"$scratch/agent.err" &
  AGENT=$!
  MQTT_PIDS+=("$AGENT")
}
topic_mac() { mac_of "$1" | tr -d :; }
state_topic() { echo "namer/lab/device/$(topic_mac "$1")/state"; }

# The retained topics of the lab's devices: status, a state each and, with
# discovery, six configs each.
expected_retained_topics() {
  local i mac field
  for ((i = 1; i <= DEVICES; i++)); do
    mac=$(topic_mac "$i")
    echo "namer/lab/device/$mac/state" "homeassistant/device_tracker/namer_$mac/config"
    for field in address text37 text38 text39 text40; do echo "homeassistant/sensor/namer_${mac}_$field/config"; done
  done | tr ' ' '\n' | cat - <(echo namer/lab/status) | LC_ALL=C sort
}

# A fresh subscriber gets online, the states and the configs; dev2 stopped
# turns not_home within the age and a query interval, started again comes
# back; texts with topic characters change no topic; SIGTERM: offline,
# exit 0.
case_mqtt_presence() {
  mqtt_case
  start_broker "allow_anonymous true"
  follow "$scratch/feed"
  start_agent --ha-discovery
  local i
  for ((i = 1; i <= DEVICES; i++)); do wait_line 5 "$scratch/feed" "^\S+ [01] $(state_topic "$i") "; done
  local snapshot
  snapshot=$(retained)
  expect_eq "retained: the status, a state and six configs per device" \
    "$(cut -d' ' -f1 <<<"$snapshot")" "$(expected_retained_topics)"
  expect_eq "online" "$(grep '^namer/lab/status ' <<<"$snapshot")" "namer/lab/status online"
  expect_eq "each state the device's record, home" \
    "$(grep '/state ' <<<"$snapshot" | cut -d' ' -f2- | jq -c '[.version, .command, .site, .presence, .mac, .text39]' | sort)" \
    "$(for ((i = 1; i <= DEVICES; i++)); do echo "[2,\"watch\",\"lab\",\"home\",\"$(mac_of "$i")\",\"serial-$i\"]"; done)"
  expect_eq "each tracker names its device's MAC and the availability" \
    "$(grep 'device_tracker' <<<"$snapshot" | cut -d' ' -f2- | jq -c '[.device.connections[0][1], .availability_topic]' | sort)" \
    "$(for ((i = 1; i <= DEVICES; i++)); do echo "[\"$(mac_of "$i")\",\"namer/lab/status\"]"; done)"

  local dev2
  dev2="^\S+ [01] $(state_topic 2) .*\"presence\":"
  local start
  start=$(now)
  lab stop dev2
  wait_line 5 "$scratch/feed" "$dev2\"not_home\""
  local took
  took=$(elapsed "$start")
  within "$took" 3 || fail "not_home after $took s, expected within 2.5 s (age 2 + query 0.5)"
  echo "ok: dev2 not_home after $took s"
  lab start dev2 --no-wait
  wait_line 5 "$scratch/feed" "^\S+ 0 namer/lab/device/$(topic_mac 2)/event .*\"event\":\"back\""
  wait_line 1 "$scratch/feed" "$dev2\"home\""
  echo "ok: dev2 back, home"

  # dev3 again with texts that look like topics, quotes, a newline and
  # bytes that are not UTF-8.
  lab stop dev3
  local odd=$'a/+/#"\n\\\xc3\xa9\xff' pid
  "$LAB" exec --id "$ID" dev3 "$NAMERD" --interface eth0 --type 5 --subtype 3 --text40 "$odd" --service "$odd=80" \
    </dev/null >"$scratch/odd.log" 2>&1 &
  pid=$!
  MQTT_PIDS+=("$pid")
  wait_line 5 "$scratch/feed" "^\S+ [01] $(state_topic 3) .*\"text40\":\"a/\\+/#"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  expect_eq "odd texts: the topics are the expected ones" \
    "$(cut -d' ' -f3 "$scratch/feed" | sort -u | grep -vxF -f <(expected_retained_topics) | grep -v '/event$' || true)" ""
  expect_eq "odd texts: escaped in the payload" \
    "$(grep -F " $(state_topic 3) " "$scratch/feed" | tail -n 1 | cut -d' ' -f4- | jq -c '[.text40, .services[0].name]')" \
    "$(jq -cn '["a/+/#\"\n\\é\ufffd", "a/+/#\"\n\\é\ufffd"]')"
  lab start dev3

  kill -TERM "$AGENT"
  local rc=0
  wait "$AGENT" || rc=$?
  expect_eq "SIGTERM: exit 0" "$rc" 0
  expect_eq "SIGTERM: offline, retained" "$(retained | grep '^namer/lab/status ')" "namer/lab/status offline"
}

# An unreachable broker and a wrong password at the start: one line, exit
# 1; kill -9: the last will within 1.5 keepalives; the broker restarted:
# the states again within 5 s.
case_mqtt_failures() {
  mqtt_case
  run_namer watch --mqtt mqtt://127.0.0.1:1884 "${MQTT_AGENT_OPTIONS[@]}"
  expect_rc "no broker" 1
  expect_eq "no broker: one line" "$ERR" "namer: cannot reach the MQTT broker at 127.0.0.1:1884: Connection refused"

  lab exec peer mosquitto_passwd -c -b "$scratch/passwd" agent right-secret
  start_broker "allow_anonymous false" "password_file $scratch/passwd"
  printf 'wrong-secret\n' >"$scratch/wrong"
  printf 'right-secret\n' >"$scratch/right"
  run_namer watch --mqtt mqtt://127.0.0.1 "${MQTT_AGENT_OPTIONS[@]}" --mqtt-user agent --mqtt-password-file "$scratch/wrong"
  expect_rc "wrong password" 1
  expect_eq "wrong password: one line" "$(wc -l <<<"$ERR") $(grep -c refused <<<"$ERR")" "1 1"

  MQTT_AUTH=(-u agent -P right-secret)
  follow "$scratch/feed"
  start_agent --mqtt-user agent --mqtt-password-file "$scratch/right"
  wait_line 5 "$scratch/feed" "^\S+ [01] $(state_topic 3) "
  local start took
  start=$(now)
  kill -9 "$AGENT"
  wait_line 8 "$scratch/feed" '^\S+ [01] namer/lab/status offline$'
  took=$(elapsed "$start")
  within "$took" 7.5 || fail "offline after $took s, expected within 7.5 s (1.5 keepalives)"
  echo "ok: kill -9: offline (last will) after $took s"

  follow "$scratch/second"
  start_agent --mqtt-user agent --mqtt-password-file "$scratch/right"
  wait_line 5 "$scratch/second" "^\S+ [01] namer/lab/status online$"
  stop_broker
  start_broker "allow_anonymous false" "password_file $scratch/passwd"
  start=$(now)
  follow "$scratch/again"
  local i
  for ((i = 1; i <= DEVICES; i++)); do wait_line 6 "$scratch/again" "^\S+ [01] $(state_topic "$i") "; done
  took=$(elapsed "$start")
  within "$took" 5 || fail "states again after $took s, expected within 5 s"
  echo "ok: broker restarted: the states again after $took s"
  grep -qE '^\S+ [01] namer/lab/status online$' "$scratch/again" || fail "no online after the restart"
}

case $CASE in
  up | down | reach_up | reach_down | plan_up | plan_down) "case_$CASE" ;;
  discover | rounds | filters | ping_get | set_ip | host_commands | watch | watch_presence | watch_prometheus | watch_table | \
    services | schemas | credential_pause | prompts | serve | reach_foreign | reach_interfaces | reach_credentials | \
    reach_port1069 | reach_safety | plan_roundtrip | plan_apply | plan_range | plan_interrupt | \
    mqtt_presence | mqtt_failures)
    load_plan
    "case_$CASE"
    ;;
  *) echo "lab_e2e: unknown case $CASE" >&2; exit 2 ;;
esac
