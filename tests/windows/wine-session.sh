# wine-session.sh: the set-up and clean-up that every Wine test shares,
# sourced by wine-library.sh and wine-launcher.sh.  Those run only inside a
# private network namespace made by scripts/netns-run: the programs under
# Wine open real sockets and broadcast, and Wine creates every socket in its
# wineserver, which therefore starts inside the namespace too.
#
# wine_session_begin makes a session folder, a fresh Wine prefix in it and
# a wineserver for it; everything started from then on is ended by the
# exit trap, whatever way the test ends: the wineserver with all programs
# of the prefix, every process passed to session_owns, and the folder.

# The exit status that makes CTest count a test as skipped.
readonly SKIP_STATUS=77

# say TEXT: one progress line.
say() { echo "[$(date +%T)] $*"; }

# fail TEXT: ends the test as failed.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# refuse_unless_private_netns: the namespace must not be the machine's own
# one (that of process 1) and must have no interface but the loopback and
# those of the lab's peer host (scripts/lab, MAC 02:77:ff:...).
refuse_unless_private_netns() {
  local own first others
  own=$(stat -L -c %d:%i /proc/self/ns/net) || fail "cannot read this process's network namespace"
  first=$(stat -L -c %d:%i /proc/1/ns/net 2>/dev/null || true)
  [[ $own != "$first" ]] || fail "refusing to run in the machine's own network namespace; use scripts/netns-run"
  others=$(ip -o link show | awk -F': ' '$2 != "lo" && !/link\/ether 02:77:ff:/ { sub(/@.*/, "", $2); print $2 }' | paste -sd ' ')
  [[ -z $others ]] || fail "refusing to run: the namespace has outside interfaces ($others)"
}

# skip_for_missing WHAT: skips the test, except under CI, where a missing
# tool is a failure.
skip_for_missing() {
  [[ ${CI:-} == true ]] && fail "$1 is missing (scripts/install-deps installs it)"
  echo "SKIP: $1 is missing; scripts/install-deps installs it"
  exit $SKIP_STATUS
}

# require_tools TOOL...: the test is skipped without one of them.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip_for_missing "$tool"
  done
}

session_pids=()
# session_owns PID: the process is ended when the session ends.
session_owns() { session_pids+=("$1"); }

wine_session_end() {
  local status=$? pid
  if [[ -n ${WINEPREFIX:-} ]]; then
    wineserver -k 2>/dev/null || true
    timeout 20 wineserver -w 2>/dev/null || true
  fi
  for pid in "${session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${session_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if ((status != 0)) && [[ -d ${session:-} ]]; then
    say "session files of the failed run:"
    local file
    for file in "$session"/*.log "$session"/*.out "$session"/*.txt; do
      [[ -f $file ]] && { echo "--- $file"; tail -n 40 "$file"; }
    done
  fi
  [[ -n ${session:-} ]] && rm -rf "$session"
  exit "$status"
}

# wine_session_begin ARCH [display]: sets `session` (the session folder)
# and `drive_c`, exports the Wine environment, creates a prefix of ARCH
# (win32 for the i686 builds, win64 for the x86-64 ones) and starts its
# wineserver.  With "display", an Xvfb display comes first: Wine's desktop
# process, started with the prefix, draws every window on the display that
# it found then.  Wine writes nothing outside the session folder: HOME
# points into it and the menu builder, Mono and Gecko are switched off.
wine_session_begin() {
  local arch=$1 display=${2:-}
  [[ $arch == win32 || $arch == win64 ]] || fail "unknown Wine architecture '$arch' (win32 or win64)"
  refuse_unless_private_netns
  require_tools wine wineserver wineboot
  # Debian's wine runs 32-bit programs with this loader (package wine32).
  [[ $arch == win64 || -x /usr/lib/wine/wine ]] || skip_for_missing "the 32-bit Wine (wine32:i386)"
  [[ $display == display ]] && require_tools Xvfb xwininfo
  session=$(mktemp -d "${TMPDIR:-/tmp}/namer-wine.XXXXXX")
  trap wine_session_end EXIT
  [[ $display == display ]] && start_display
  export HOME=$session/home XDG_CONFIG_HOME=$session/home/.config XDG_DATA_HOME=$session/home/.local/share
  export WINEPREFIX=$session/prefix WINEARCH=$arch WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  mkdir -p "$HOME" "$WINEPREFIX"
  wineserver -p || fail "cannot start the wineserver"
  say "creating the Wine prefix"
  timeout 240 wineboot -i >"$session/wineboot.log" 2>&1 || fail "wineboot -i failed or took over 240 s"
  drive_c=$WINEPREFIX/drive_c
}

# start_display: an Xvfb server on a display number that it picks itself;
# exports DISPLAY.
start_display() {
  local number=""
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$session/display" >"$session/xvfb.log" 2>&1 &
  session_owns $!
  for _ in $(seq 100); do
    # The background shell may not have created the file yet.
    number=$(cat "$session/display" 2>/dev/null || true)
    [[ -n $number ]] && break
    sleep 0.1
  done
  [[ -n $number ]] || fail "Xvfb did not start within 10 s"
  export DISPLAY=:$number
}

# wait_for_line FILE PATTERN SECONDS: true once a line of FILE matches the
# extended regular expression PATTERN, false after SECONDS.
wait_for_line() {
  local file=$1 pattern=$2 deadline=$((SECONDS + $3))
  until grep -Eq -- "$pattern" "$file" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# expect_equal WHAT EXPECTED ACTUAL: fails with both texts when they differ.
expect_equal() {
  [[ $2 == "$3" ]] && return 0
  echo "FAIL: $1 differs (< expected, > actual):" >&2
  diff <(echo "$2") <(echo "$3") >&2 || true
  exit 1
}
