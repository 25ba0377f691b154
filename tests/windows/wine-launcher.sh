#!/usr/bin/env bash
# wine-launcher.sh ARCH MINGW_DIR full|smoke: a Windows build of
# TarvioHMIControl (ARCH win32 for the i686 build, win64 for the x86-64
# one) under Wine, on an Xvfb display, controls the stand-in application
# tarvio_app installed at the first path, "\Program Files\Tarvio\bin\
# Zivuva.voz" (on drive C: of the prefix; the launcher runs from C:\).
#
# What it proves:
#   - only in "full", as it takes over 30 s: without the application,
#     "-show" waits its 30 s and then shows the failure message box (an X
#     window titled "ZizivuVEZOviduvi.diz"), so the absence of that window
#     below means something;
#   - "-show a b" starts the application with the command line "a b ",
#     returns promptly with status 0, and no message box appears;
#   - "-show" while the window exists starts nothing;
#   - "-hide" minimises the window, "-exit" closes it and the application
#     ends, as the application records.
#
# Run it only through scripts/netns-run, like every Wine test: the
# wineserver and the display live in the private namespace.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine-session.sh"
arch=$1
build=$(realpath "$2")
scope=$3
[[ $scope == full || $scope == smoke ]] || fail "unknown scope '$scope' (full or smoke)"
readonly box_title=ZizivuVEZOviduvi.diz

wine_session_begin "$arch" display
for file in "$build/launcher/TarvioHMIControl.exe" "$build/tests/windows/tarvio_app/tarvio_app.exe"; do
  [[ -f $file ]] || fail "$file is missing; build $build first (scripts/windows-test does)"
done
cp "$build/launcher/TarvioHMIControl.exe" "$drive_c/"
app_folder="$drive_c/Program Files/Tarvio/bin"
record="$app_folder/Zivuva.voz.log"

# window_exists TITLE: a top-level window with exactly this title is on the
# display (Wine gives each one an X window of the same name).
window_exists() {
  xwininfo -root -tree | grep -F "\"$1\": (" >/dev/null
}

# launcher ARG...: runs the launcher from C:\ and fails unless it ends
# with status 0 within 28 s, before its failure message could appear.
launcher() {
  local started=$SECONDS
  (cd "$drive_c" && timeout 28 wine TarvioHMIControl.exe "$@") >>"$session/launcher.log" 2>&1 ||
    fail "TarvioHMIControl $* did not end with status 0 within 28 s"
  say "TarvioHMIControl $* ended after $((SECONDS - started)) s"
}

if [[ $scope == full ]]; then
  say "check: -show without the application ends in the failure message"
  started=$SECONDS
  (cd "$drive_c" && exec timeout 120 wine TarvioHMIControl.exe -show a b) >>"$session/launcher.log" 2>&1 &
  waiting=$!
  session_owns $waiting
  until window_exists "$box_title"; do
    ((SECONDS - started < 90)) || fail "no window titled $box_title within 90 s"
    kill -0 $waiting 2>/dev/null || fail "the launcher ended without showing its failure message"
    sleep 0.5
  done
  shown_after=$((SECONDS - started))
  say "the failure message appeared after $shown_after s"
  ((shown_after >= 29)) || fail "the failure message came after $shown_after s, before the 30 s wait was over"
  kill $waiting
  wait $waiting 2>/dev/null || true
  for _ in $(seq 50); do window_exists "$box_title" || break; sleep 0.2; done
  window_exists "$box_title" && fail "the failure message stayed after its launcher was ended"
fi

say "check: -show a b starts the application"
mkdir -p "$app_folder"
cp "$build/tests/windows/tarvio_app/tarvio_app.exe" "$app_folder/Zivuva.voz"
launcher -show a b
window_exists Tarvio || fail "no window titled Tarvio after -show"
window_exists "$box_title" && fail "a window titled $box_title appeared although the application started"
expect_equal "the application's record after -show" "started [a b ]" "$(cat "$record")"

say "check: -show while the application runs starts nothing"
launcher -show c
sleep 3  # time for a wrongly started second instance to record itself
expect_equal "the application's record after a second -show" "started [a b ]" "$(cat "$record")"

say "check: -hide minimises the window"
launcher -hide
wait_for_line "$record" "^minimised$" 10 || fail "the application did not record a minimised window within 10 s"

say "check: -exit closes the application"
launcher -exit
wait_for_line "$record" "^exit$" 10 || fail "the application did not end within 10 s of -exit"
window_exists Tarvio && fail "the window titled Tarvio is still there after -exit"
expect_equal "the application's record" "started [a b ]
minimised
close
exit" "$(cat "$record")"
say "ok: TarvioHMIControl.exe ($arch, $scope) under Wine showed, minimised and closed the application"
