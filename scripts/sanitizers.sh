#!/usr/bin/env bash
# Builds the core, the command-line tool and the window tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the core tests and the window tests (offscreen) with
# them, leak checks on, in the users' locale.
# Usage: scripts/sanitizers.sh [build folder]   (default: build-asan)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build-asan}"
source "$here/scripts/sanitized-build.sh"
window_tests=()
for src in "$here"/tests/ui/tst_*.cpp; do
    window_tests+=("$(basename "$src" .cpp)")
done
sanitized_build "$build" "-fsanitize=address,undefined -fno-sanitize-recover=undefined" \
    "-fsanitize=address,undefined" core_tests inkveil-cli inkveil_translations "${window_tests[@]}"
cd "$build"
export LC_ALL=bg_BG.UTF-8 LANG=bg_BG.UTF-8
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
# The core tests in two halves side by side (GoogleTest's shards), one a core; each half's
# output follows when both have ended.
status=0
pids=()
for shard in 0 1; do
    # The 16000 x 16000 page measures memory, which the sanitizers' own bookkeeping would
    # multiply; its tiles are read in the seam tests.
    GTEST_TOTAL_SHARDS=2 GTEST_SHARD_INDEX=$shard ./bin/core_tests --gtest_brief=1 \
        --gtest_filter='-HugePage.*' \
        >"core_tests.$shard.log" 2>&1 &
    pids+=($!)
done
for shard in 0 1; do
    wait "${pids[$shard]}" || status=$?
    cat "core_tests.$shard.log"
done
((status == 0)) || { echo "core tests under the sanitizers failed (status $status)" >&2; exit "$status"; }
# The window tests two at a time, as the test command runs them; each with the environment
# the tests' CMake file gives it (offscreen, the users' locale).
ctest --output-on-failure -j 2 --timeout 900 -R '^tst_'
