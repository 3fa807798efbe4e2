#!/usr/bin/env bash
# Builds the intake fuzz target with clang (libFuzzer, AddressSanitizer and UndefinedBehavior-
# Sanitizer) and runs it for a while from the seed corpus in fuzz/corpus, in the users' locale.
# Inputs that found new paths are kept in the build folder's fuzz-corpus and used again by the
# next run there. A crash, a leak, undefined behaviour, an input that takes longer than 20 s or
# a broken promise of the target fails the run, and the input is left in fuzz-findings/.
# Usage: [FUZZ_SEED=n] scripts/fuzz.sh [seconds] [build folder]   (defaults: 120, build-fuzz)
# FUZZ_SEED fixes the fuzzer's random choices (the test command uses 1); unset, each run differs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-120}"
build="${2:-$here/build-fuzz}"
# -O1 and line tables only, as for the sanitizer tests: reports name files and lines.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1 -g1"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_CXX_COMPILER=clang++ -DINKVEIL_TESTS=OFF -DINKVEIL_BENCH=OFF -DINKVEIL_FUZZ=ON \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_intake
cd "$build"
mkdir -p fuzz-corpus fuzz-findings
# The fuzzer's progress goes to fuzz.log; its end is shown, and all of it when the run fails.
status=0
# AddressSanitizer's quarantine of freed memory and its record of allocation stacks grow
# over a long run (to gigabytes in a night, with no leak in the program): kept smaller here.
LC_ALL=bg_BG.UTF-8 LANG=bg_BG.UTF-8 \
    ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64:malloc_context_size=12 UBSAN_OPTIONS=print_stacktrace=1 \
    ./bin/fuzz_intake -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
    -artifact_prefix=fuzz-findings/ -print_final_stats=1 -seed="${FUZZ_SEED:-0}" fuzz-corpus "$here/fuzz/corpus" \
    >fuzz.log 2>&1 || status=$?
if ((status)); then
    cat fuzz.log
    echo "fuzz_intake failed (status $status); the input is in $build/fuzz-findings/" >&2
    exit "$status"
fi
grep -E '^(Done|stat::)' fuzz.log
