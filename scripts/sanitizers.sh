#!/usr/bin/env bash
# Builds the core, the command-line tool and the window tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the core tests and the window tests (offscreen) with
# them, leak checks on, in the users' locale.
# Usage: scripts/sanitizers.sh [build folder]   (default: build-asan)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build-asan}"
# -O1 and line tables only: reports still name files and lines, and the build takes half the
# time of an optimised one with full debug information.
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1 -g1"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DINKVEIL_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
window_tests=()
for src in "$here"/tests/ui/tst_*.cpp; do
    window_tests+=("$(basename "$src" .cpp)")
done
cmake --build "$build" -j "$(nproc)" --target core_tests inkveil-cli inkveil_translations \
    "${window_tests[@]}"
cd "$build"
export LC_ALL=bg_BG.UTF-8 LANG=bg_BG.UTF-8
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1
./bin/core_tests --gtest_brief=1
# The window tests two at a time, as the test command runs them; each with the environment
# the tests' CMake file gives it (offscreen, the users' locale).
ctest --output-on-failure -j 2 --timeout 900 -R '^tst_'
