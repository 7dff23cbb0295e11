#!/usr/bin/env bash
# Usage: command_line.sh EXE RUN_WINE WINEPREFIX
# Runs on an X display of its own (run-xvfb.sh). The built program starts under Wine from a
# temporary folder holding one profile; the command line, run from a console as a user would,
# then starts spamming with --toggle, reads the same status with --status and ends the program
# with --quit, which leaves it to end with status 0. Each answer reaches the console.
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
app_pid=
cleanup() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
cp "$exe" dravolin_spammer.exe
mkdir profiles
printf '%s' '{"name": "Console", "keys": ["q"], "pause_on_unfocus": false}' >profiles/Console.json

# Runs the command line with the arguments given; sets $status, $out and $err (without the
# console's carriage returns).
command_line() {
    status=0
    timeout 60 wine dravolin_spammer.exe "$@" >out.txt 2>err.txt || status=$?
    out=$(tr -d '\r' <out.txt)
    err=$(tr -d '\r' <err.txt)
    echo "dravolin_spammer.exe $*: status $status, \"$out\"${err:+, error \"$err\"}"
}

wine dravolin_spammer.exe >app.log 2>&1 &
app_pid=$!
wait_for_window '^DRAVOLIN SPAMMER$' 60 >/dev/null ||
    fail "no window titled \"DRAVOLIN SPAMMER\" within 60 s"
wait_for_line app.log "[HotkeyCaptureManager] Listeners started" 30 ||
    fail "the program did not start its listeners"

command_line --toggle
[ $status -eq 0 ] || fail "--toggle ended with status $status"
[[ $out =~ ^Status:\ (Running|Paused) ]] || fail "--toggle printed \"$out\""
wait_for_line app.log "[Spammer] Started spamming" 10 || fail "--toggle did not start spamming"
toggled=$out

command_line --status
[ $status -eq 0 ] && [ "$out" = "$toggled" ] || fail "--status printed \"$out\" after \"$toggled\""

command_line --quit
[ $status -eq 0 ] && [ "$out" = "Status: Stopped (program closed)" ] ||
    fail "--quit ended with status $status and printed \"$out\""
app_status=0
wait_for_exit "$app_pid" 30 || app_status=$?
app_pid=
[ $app_status -eq 0 ] || fail "the program ended with status $app_status after --quit"
grep -qF "[Spammer] Stopped" app.log || fail "the program did not stop spamming"

command_line --status
[ $status -eq 3 ] && [ "$err" = "DRAVOLIN SPAMMER is not running." ] ||
    fail "--status without the program ended with status $status and printed \"$err\""

echo "program output:"
cat app.log
echo "command line passed"
