#!/usr/bin/env bash
# Usage: tray_menu.sh EXE RUN_WINE WINEPREFIX
# Runs on an X display of its own (run-xvfb.sh) with an XEmbed tray (trayer), into which Wine
# docks the program's icon. The program spams "down" and "enter" into Wine's Notepad, the game
# here; the icon's menu, opened by a right click, then takes the keyboard. Had the program gone
# on pressing, "down" and "enter" would have chosen one of its entries (Stop, Show window,
# Quit): after 3 s it still runs, still says "Paused (this program's menu is open)", and once
# Escape has closed the menu it runs on.
set -euo pipefail
exe=$1 run_wine=$2 prefix=$3

fail() {
    echo "FAIL: $*"
    for log in app.log out.txt err.txt; do
        [ -f "$log" ] && { echo "--- $log"; cat "$log"; }
    done
    exit 1
}

# shellcheck source=wine_steps.sh
source "$(dirname "$0")/wine_steps.sh"
prepare_prefix "$run_wine" "$prefix"

work=$(mktemp -d)
app_pid= notepad_pid= tray_pid=
cleanup() {
    for pid in $app_pid $notepad_pid $tray_pid; do kill "$pid" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
cp "$exe" dravolin_spammer.exe
mkdir profiles
printf '%s' '{"name": "Menu", "keys": ["down", "enter"], "pause_on_unfocus": false}' \
    >profiles/Menu.json

trayer --edge top --align right --widthtype pixel --width 80 --height 32 >/dev/null 2>&1 &
tray_pid=$!
wait_for_window '^panel$' 30 >/dev/null || fail "trayer did not start"

# Sets $status and $out (without the console's carriage returns).
command_line() {
    status=0
    timeout 60 wine dravolin_spammer.exe "$@" >out.txt 2>err.txt || status=$?
    out=$(tr -d '\r' <out.txt)
}

# Waits up to $2 seconds for --status to print $1.
wait_for_status() {
    local deadline=$((SECONDS + $2))
    until command_line --status && [ "$out" = "$1" ]; do
        [ $SECONDS -lt "$deadline" ] || return 1
        sleep 0.5
    done
}

wine dravolin_spammer.exe >app.log 2>&1 &
app_pid=$!
wait_for_window '^DRAVOLIN SPAMMER$' 60 >/dev/null ||
    fail "no window titled \"DRAVOLIN SPAMMER\" within 60 s"
wait_for_line app.log "[HotkeyCaptureManager] Listeners started" 30 ||
    fail "the program did not start its listeners"
# Opened after the program, so that it lies on top of the program's window.
wine notepad >/dev/null 2>&1 &
notepad_pid=$!
notepad_window=$(wait_for_window 'Notepad' 60) || fail "Notepad did not open"

# The icon: the small window docked inside the tray's (absolute geometry from xwininfo).
tray_window=$(xdotool search --name '^panel$' | head -n 1)
icon=
deadline=$((SECONDS + 30))
until [ -n "$icon" ]; do
    [ $SECONDS -lt $deadline ] || fail "no icon in the tray"
    sleep 0.5
    icon=$(xwininfo -tree -id "$tray_window" | awk '
        $0 ~ /[0-9]+x[0-9]+\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+$/ {
            split($(NF-1), size, /[x+]/); split($NF, at, /\+/)
            if (size[1] >= 8 && size[1] <= 48 && size[2] >= 8 && size[2] <= 48)
                found = (at[2] + int(size[1] / 2)) " " (at[3] + int(size[2] / 2))
        }
        END { print found }')
done
read -r icon_x icon_y <<<"$icon"

# Notepad in front, clicked as a user brings the game there.
xdotool windowfocus --sync "$notepad_window"
eval "$(xdotool getwindowgeometry --shell "$notepad_window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
command_line --start
[ $status -eq 0 ] || fail "--start ended with status $status"
wait_for_status "Status: Running" 20 || fail "spamming did not run into Notepad: \"$out\""

xdotool mousemove "$icon_x" "$icon_y" click 3
wait_for_status "Status: Paused (this program's menu is open)" 20 ||
    fail "the open menu did not pause spamming: \"$out\""
sleep 3
kill -0 "$app_pid" 2>/dev/null || fail "the program ended while its menu was open"
command_line --status
[ "$out" = "Status: Paused (this program's menu is open)" ] ||
    fail "after 3 s with the menu open the status is \"$out\""

# Escape closes it where it has the keyboard; a click beside it, on Notepad, where not.
xdotool key Escape
if ! wait_for_status "Status: Running" 5; then
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
    wait_for_status "Status: Running" 20 ||
        fail "spamming did not go on once the menu closed: \"$out\""
fi

command_line --quit
[ $status -eq 0 ] || fail "--quit ended with status $status"
app_status=0
wait_for_exit "$app_pid" 30 || app_status=$?
app_pid=
[ $app_status -eq 0 ] || fail "the program ended with status $app_status"
echo "program output:"
cat app.log
echo "tray menu passed"
