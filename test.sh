#!/usr/bin/env bash
# Sets up and builds Inkveil, then runs every test: the core and the windows (offscreen),
# real-window checks under Xvfb, a cross-compile of the Windows registry backend, the Debian
# package built, installed and started, the core tests and the window tests once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, the tests whose work runs on threads under
# ThreadSanitizer, and two minutes of fuzzing the reading of files.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Each step says how long it took, so that a slow one is seen in the log.
phase() { echo "== test.sh: $1 done at $((SECONDS / 60)) min $((SECONDS % 60)) s"; }
"$here/scripts/setup.sh" "$here/build"
phase "set-up and build"
"$here/.ci/cross-win32.sh"
phase "Windows cross-compile"
(cd "$here/build" && ctest --output-on-failure -j 2 --timeout 900)
phase "tests"
"$here/scripts/check-package.sh" "$here/build"
phase "package"
"$here/scripts/sanitizers.sh" "$here/build-asan"
phase "AddressSanitizer"
# ThreadSanitizer's build and run go beside the fuzzing, which keeps one core busy for two
# minutes; what they print follows the fuzzer's, and either failing fails the test command.
mkdir -p "$here/build-tsan"
"$here/scripts/tsan.sh" "$here/build-tsan" >"$here/build-tsan/tsan.log" 2>&1 &
tsan=$!
fuzz_status=0
FUZZ_SEED=1 "$here/scripts/fuzz.sh" 120 "$here/build-fuzz" || fuzz_status=$?
tsan_status=0
wait "$tsan" || tsan_status=$?
phase "fuzzing"
cat "$here/build-tsan/tsan.log"
phase "ThreadSanitizer"
((tsan_status == 0)) || echo "scripts/tsan.sh failed (status $tsan_status)" >&2
((fuzz_status == 0 && tsan_status == 0))
