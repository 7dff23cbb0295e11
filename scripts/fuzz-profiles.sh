#!/usr/bin/env bash
# Usage: scripts/fuzz-profiles.sh [SECONDS]
# Builds the profile reader's fuzz target and runs it for SECONDS (default 60). libFuzzer's own
# output goes to build/fuzz/profile_fuzzer.log; one summary line is printed, or the end of the
# log and a non-zero status when the run found a crash, a leak or a sanitizer report.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build/fuzz
fuzz/build.sh "$out"
mkdir -p "$out/corpus" "$out/artifacts"
log=$out/profile_fuzzer.log
status=0
# New inputs go to the first corpus directory; the committed seeds stay as they are.
"$out/profile_fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -dict=fuzz/profile.dict -artifact_prefix="$out/artifacts/" \
    "$out/corpus" fuzz/corpus >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ] || grep -qE "runtime error|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer" "$log"; then
    tail -n 40 "$log"
    echo "fuzz-profiles: FAILED after ${seconds} s (exit status $status); full log in $log"
    exit 1
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
echo "fuzz-profiles: ${runs:-?} executions in ${seconds} s, no crash or sanitizer report"
