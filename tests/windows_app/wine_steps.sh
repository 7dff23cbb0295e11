# Steps shared by the scripts that drive the built Windows program under Wine; sourced.

# Waits up to $3 seconds for the text $2 in the file $1.
wait_for_line() {
    local deadline=$((SECONDS + $3))
    until grep -qF -- "$2" "$1" 2>/dev/null; do
        [ $SECONDS -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Waits up to $2 seconds for the process $1 to end and gives its exit status.
wait_for_exit() {
    local deadline=$((SECONDS + $2))
    while kill -0 "$1" 2>/dev/null; do
        [ $SECONDS -lt "$deadline" ] || return 124
        sleep 0.1
    done
    local status=0
    wait "$1" || status=$?
    return $status
}

# Prints the X window titled $1 once it is there, waiting up to $2 seconds; fails after that.
# Polled: a window that goes away during a search ends xdotool with an X error.
wait_for_window() {
    local deadline=$((SECONDS + $2)) window=
    until [ -n "$window" ]; do
        [ $SECONDS -lt "$deadline" ] || return 1
        sleep 0.05
        window=$(xdotool search --name "$1" 2>/dev/null | head -n 1) || true
    done
    echo "$window"
}

# The Wine prefix, made once under a lock by the tree's Wine runner ($1, prefix $2); a trivial
# program makes sure. A run killed by an earlier failed test leaves its single-instance lock in
# the prefix's temporary folder: each test starts as on a freshly booted PC.
prepare_prefix() {
    "$1" "$2" cmd /c exit >/dev/null 2>&1 || true
    export WINEPREFIX=$2 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    rm -f "$2"/drive_c/users/*/Temp/dravolin-spammer.lock
}
