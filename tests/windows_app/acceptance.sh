#!/usr/bin/env bash
# Usage: acceptance.sh EXE RECORDER SCREEN_GRAB X_CLOSE_WINDOW RUN_WINE WINEPREFIX OUT_DIR
# Runs on an X display of its own (run-xvfb.sh). The built program starts under Wine from a
# temporary folder holding one profile (keys q and w, right click, toggle F9). With a recorder's
# Wine window in front, F9 from the X display starts spamming and F9 again stops it; the
# recorder (low-level hooks in another process) checks what was pressed; the window is closed
# through the window manager's path. A held F9 with the X server's auto-repeat on starts once.
# Pictures of the stopped and the running look go to OUT_DIR.
set -euo pipefail
exe=$1 recorder=$2 screen_grab=$3 x_close_window=$4 run_wine=$5 prefix=$6 out=$7 foreground_title=$8

fail() {
    echo "FAIL: $*"
    for log in app.log second.log recorder.log; do
        [ -f "$log" ] && { echo "--- $log"; cat "$log"; }
    done
    exit 1
}

# shellcheck source=wine_steps.sh
source "$(dirname "$0")/wine_steps.sh"
prepare_prefix "$run_wine" "$prefix"

work=$(mktemp -d)
app_pid= recorder_pid=
cleanup() {
    for pid in $app_pid $recorder_pid; do kill "$pid" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
cp "$exe" dravolin_spammer.exe
mkdir profiles
printf '%s' '{
  "name": "Acceptance",
  "keys": [
    "q",
    "w"
  ],
  "spacebar_enabled": false,
  "left_click_enabled": false,
  "right_click_enabled": true,
  "target_windows": "",
  "pause_on_unfocus": false,
  "hotkeys": {
    "toggle": {
      "key": {
        "name": "F9"
      },
      "enabled": true
    },
    "hold": {
      "key": null,
      "enabled": false
    },
    "focus_hold": {
      "key": null,
      "enabled": false
    },
    "right_click_hold": {
      "key": null,
      "enabled": false
    }
  }
}' >profiles/Acceptance.json
profiles_before=$(cd profiles && ls -l --time-style=full-iso && sha256sum ./*)

wine "$recorder" q w right >recorder.log 2>&1 &
recorder_pid=$!
wait_for_line recorder.log ready 60 || fail "the recorder did not start"
recorder_window=$(xdotool search --name '^DRAVOLIN test recorder$' | head -n 1)

started=$(date +%s%N)
wine dravolin_spammer.exe >app.log 2>&1 &
app_pid=$!
app_window=$(wait_for_window '^DRAVOLIN SPAMMER$' 60) ||
    fail "no window titled \"DRAVOLIN SPAMMER\" within 60 s"
echo "window shown after $((($(date +%s%N) - started) / 1000000)) ms"

# The keys go to the recorder's window, brought to the front by a click as a user brings the
# game there (the X focus alone does not make it Windows' foreground window, and the program
# sends nothing while its own window is in front); the pointer rests on it for the right
# clicks.
bring_recorder_to_front() {
    xdotool windowfocus --sync "$recorder_window"
    xdotool mousemove 1150 900 click 1
}
bring_recorder_to_front
sleep 2  # the first paint
mkdir -p "$out"
wine "$screen_grab" "$out/stopped.png" || fail "no picture of the stopped look"
# The grab's own process leaves the foreground to the program's window when it ends.
bring_recorder_to_front

# A second start while it runs: it ends with status 0 within a second or so, having brought the
# running window to the front, and binds no hotkey (F9 below starts spamming once).
started=$(date +%s%N)
second_status=0
timeout 30 wine dravolin_spammer.exe >second.log 2>&1 || second_status=$?
echo "second start ended after $((($(date +%s%N) - started) / 1000000)) ms"
[ $second_status -eq 0 ] || fail "the second start ended with status $second_status"
grep -qF "[SpammerApp] Already running; showing its window" second.log ||
    fail "the second start did not defer to the running one: $(cat second.log)"
! grep -qF "[HotkeyCaptureManager]" second.log || fail "the second start started listeners"
# Without a window manager Wine moves no X focus for a window that brings itself to the front:
# Windows' own view of the front is asked instead.
deadline=$((SECONDS + 10))
until [ "$(wine "$foreground_title" 2>/dev/null | tr -d '\r')" = "DRAVOLIN SPAMMER" ]; do
    [ $SECONDS -lt $deadline ] || fail "the running window did not come to the front"
    sleep 0.2
done
bring_recorder_to_front

xdotool key F9
wait_for_line app.log "[Spammer] Started spamming" 10 || fail "F9 did not start spamming"
sleep 2
wine "$screen_grab" "$out/running.png" || fail "no picture of the running look"
bring_recorder_to_front
xdotool key F9
wait_for_line app.log "[Spammer] Stopped" 10 || fail "F9 again did not stop spamming"
[ "$(grep -cF "[Spammer] Started spamming" app.log)" -eq 1 ] || fail "one F9 press started twice"
sleep 1

touch stop
recorder_status=0
wait_for_exit "$recorder_pid" 30 || recorder_status=$?
recorder_pid=
grep -q 'user key:120 presses=2' recorder.log || fail "the recorder did not see F9 twice"
[ $recorder_status -eq 0 ] || fail "the recorder's checks failed ($recorder_status)"

# A held key repeats its key-down (the X server's auto-repeat reaches the hook as repeated
# WM_KEYDOWN): F9 held for 1.5 s starts once and stops nothing.
count() { grep -cF -- "$1" app.log || true; }
# Wine takes the keys while one of its windows has the X focus: the program's own, clicked on
# its title (in front of it the program starts but sends nothing).
xdotool windowfocus --sync "$app_window"
eval "$(xdotool getwindowgeometry --shell "$app_window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 25)) click 1
xset r on
starts=$(count "[Spammer] Started spamming") stops=$(count "[Spammer] Stopped")
xdotool keydown F9
sleep 1.5
xdotool keyup F9
sleep 1
starts=$(($(count "[Spammer] Started spamming") - starts))
stops=$(($(count "[Spammer] Stopped") - stops))
[ $starts -eq 1 ] && [ $stops -eq 0 ] ||
    fail "F9 held 1.5 s started spamming $starts times and stopped it $stops times"
stops=$(count "[Spammer] Stopped")
xdotool key F9
deadline=$((SECONDS + 10))
until [ "$(count "[Spammer] Stopped")" -gt "$stops" ]; do
    [ $SECONDS -lt $deadline ] || fail "F9 after the held F9 did not stop spamming"
    sleep 0.1
done

"$x_close_window" "$app_window"
app_status=0
wait_for_exit "$app_pid" 30 || app_status=$?
app_pid=
[ $app_status -eq 0 ] || fail "the program ended with status $app_status"

profiles_after=$(cd profiles && ls -l --time-style=full-iso && sha256sum ./*)
[ "$profiles_before" = "$profiles_after" ] || fail "the profiles folder changed"

cat recorder.log
echo "program output:"
cat app.log
echo "pictures: $out/stopped.png $out/running.png"
echo "acceptance passed"
