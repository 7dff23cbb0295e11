#!/usr/bin/env bash
# Installs what building and running need, when missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake --preset linux >/dev/null
cmake --build --preset linux --target dravolin_spammer
exec build/linux/src/dravolin_spammer
