#!/usr/bin/env bash
# Usage: fuzz/build.sh [OUTPUT_DIR]
# Builds the libFuzzer target over reading a profile from text, with AddressSanitizer and
# UndefinedBehaviorSanitizer; every sanitizer finding ends the run.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/fuzz}
mkdir -p "$out"
clang++-14 -std=c++20 -g -O1 -Isrc \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    fuzz/profile_fuzzer.cpp src/profiles/profile_data.cpp src/profiles/profile_json.cpp \
    src/profiles/run_settings_json.cpp src/profiles/key_marks.cpp src/core/engine/run_timing.cpp \
    src/core/keys/listed_key.cpp src/core/keys/key.cpp src/core/keys/listener_key.cpp \
    src/core/input/hotkey_slot.cpp src/core/text/unicode_text.cpp src/core/platform/x11/unicode_case.cpp \
    -o "$out/profile_fuzzer"
