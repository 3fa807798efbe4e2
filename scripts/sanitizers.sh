#!/usr/bin/env bash
# Builds the core and the command-line tool with AddressSanitizer and UndefinedBehavior-
# Sanitizer and runs the core tests with them, leak checks on, in the users' locale.
# Usage: scripts/sanitizers.sh [build folder]   (default: build-asan)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build-asan}"
# -O1 and line tables only: reports still name files and lines, and the build takes half the
# time of an optimised one with full debug information.
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1 -g1"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DINKVEIL_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j "$(nproc)" --target core_tests inkveil-cli
cd "$build"
LC_ALL=bg_BG.UTF-8 LANG=bg_BG.UTF-8 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1 ./bin/core_tests --gtest_brief=1
