#!/usr/bin/env bash
# Installs what is missing, builds the Linux and Windows targets and runs every test: native
# unit tests, X11 tests under Xvfb and the Windows build's tests under Wine, in one ctest run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)
# The Windows build links a static Qt that the project builds once into a cache folder. On a
# fresh machine that takes half an hour, much of it fetching, configuring and linking on one
# core: the Linux trees and the fuzzer use the other meanwhile.
mkdir -p build
setsid scripts/build-windows-qt.sh >build/windows-qt-path &
windows_qt_job=$!
# A failed step ends the Qt build too (its own process group, compilers and all).
trap 'kill -- "-$windows_qt_job" 2>/dev/null || true' EXIT
cmake --preset ci-linux >/dev/null
cmake --build --preset ci-linux -j "$jobs"
# The engine tests again under ThreadSanitizer; their tree's tests join the ctest run below.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target test_core_spammer_test test_core_window_focus_test \
    test_core_hotkey_capture_manager_test
# The profile reader under libFuzzer with sanitizers; prints one summary line.
scripts/fuzz-profiles.sh 60
wait "$windows_qt_job"
cmake --preset ci-windows -DDRAVOLIN_WINDOWS_QT="$(cat build/windows-qt-path)" >/dev/null
cmake --build --preset ci-windows -j "$jobs"
# The trees' tests in one run, side by side where they do not share a display or a Wine prefix.
ctest --preset linux
