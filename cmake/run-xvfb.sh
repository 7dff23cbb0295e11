#!/usr/bin/env bash
# Usage: run-xvfb.sh PROGRAM [ARGS...]
# Runs a program against an Xvfb server of its own, unless told to use an existing display.
# -noreset: Xvfb otherwise resets when its last client leaves and refuses connections meanwhile.
set -euo pipefail
if [ -n "${DRAVOLIN_USE_DISPLAY:-}" ]; then
    exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"
