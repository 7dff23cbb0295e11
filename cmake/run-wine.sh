#!/usr/bin/env bash
# Usage: run-wine.sh PREFIX_DIR PROGRAM.exe [ARGS...]
# Runs a cross-built Windows program under Wine, inside an Xvfb server of its own, with a Wine
# prefix kept in the build tree. The program's exit status is passed on. DRAVOLIN_DISPLAY_BASE: the
# first display number to try (tests in parallel lanes use their own, and a prefix of their own).
set -euo pipefail
prefix=$1
shift
base=${DRAVOLIN_DISPLAY_BASE:-99}
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"
# Creating a prefix takes a while and must happen once, even when tests start in parallel.
(
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
        xvfb-run -a -n "$base" wineboot -i >/dev/null 2>&1 || true
        wineserver -w || true
    fi
) 9>"$prefix.lock"
# Wine's server outlives its last program for a few seconds; end it with the X server so the
# next program does not find a desktop bound to a display that is gone.
exec xvfb-run -a -n "$base" -s "-screen 0 1280x1024x24 -noreset" bash -c \
    'wine "$@"; rc=$?; wineserver -k 2>/dev/null; exit $rc' wine-run "$@"
