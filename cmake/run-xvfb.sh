#!/usr/bin/env bash
# Usage: run-xvfb.sh PROGRAM [ARGS...]
# Runs a program against an Xvfb server of its own, unless told to use an existing display.
# -noreset: Xvfb otherwise resets when its last client leaves and refuses connections meanwhile.
# DRAVOLIN_DISPLAY_BASE: the first display number to try (tests in parallel lanes use their own).
set -euo pipefail
if [ -n "${DRAVOLIN_USE_DISPLAY:-}" ]; then
    exec "$@"
fi
exec xvfb-run -a -n "${DRAVOLIN_DISPLAY_BASE:-99}" -s "-screen 0 1280x1024x24 -noreset" "$@"
