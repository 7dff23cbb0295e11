#!/usr/bin/env bash
# Installs what is missing, builds the Linux and Windows targets and runs every test: native
# unit tests, X11 tests under Xvfb and the Windows build's tests under Wine, in one ctest run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)
# The Windows build links a static Qt that the project builds once into a cache folder.
windows_qt=$(scripts/build-windows-qt.sh)
cmake --preset ci-windows -DDRAVOLIN_WINDOWS_QT="$windows_qt" >/dev/null
cmake --build --preset ci-windows -j "$jobs"
cmake --preset ci-linux >/dev/null
cmake --build --preset ci-linux -j "$jobs"
# The profile reader under libFuzzer with sanitizers; prints one summary line.
scripts/fuzz-profiles.sh 60
# The engine tests again under ThreadSanitizer; their tree's tests join the ctest run below.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target test_core_spammer_test test_core_window_focus_test \
    test_core_hotkey_capture_manager_test
ctest --preset linux
