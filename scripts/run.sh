#!/usr/bin/env bash
# Installs what building and running need, when missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
# A tree of its own without the tests, which would need the test set.
cmake --preset app >/dev/null
cmake --build --preset app --target dravolin_spammer
exec build/app/src/dravolin_spammer
