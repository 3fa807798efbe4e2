#!/usr/bin/env bash
# Builds the core tests and the window tests whose work runs on threads with ThreadSanitizer
# and runs them in the users' locale: the core tests that start threads (Ghostscript
# processes read side by side, saving, OCR of pages side by side through ParallelFor, cancel),
# and the window tests of long work, progress and search. Any race report fails the run.
# Qt and the system libraries are not built with ThreadSanitizer: scripts/tsan-preload.c
# keeps two of Qt's ways of working out of its sight, and the reports left about Qt's own
# work are suppressed, each for its reason, in scripts/tsan.supp.
# Usage: scripts/tsan.sh [build folder]   (default: build-tsan)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build-tsan}"
# GCC's ThreadSanitizer, not clang 14's: clang's stops with an internal check failure in every
# child process Qt starts (QProcess), in Ghostscript's and the tests' own.
source "$here/scripts/sanitized-build.sh"
window_tests=(tst_longwork tst_mainform_longwork tst_findpanel)
sanitized_build "$build" -fsanitize=thread -fsanitize=thread core_thread_tests "${window_tests[@]}"
# Qt's child processes and its image threads, which the sanitizer cannot follow (see there).
cc -O1 -shared -fPIC -Wall -Wextra -o "$build/tsan-preload.so" "$here/scripts/tsan-preload.c" -ldl
cd "$build"

# The core tests whose work runs on several threads: Ghostscript processes read side by side
# and saving (ProgressTest, OutputTest), the stop of Ghostscript when a page takes too long or
# another range fails, OCR of pages side by side and its cancel.
core_filter="ProgressTest.*:OutputTest.PdfHoldsExactlyThePagePixelsAndNothingElse"
core_filter+=":HostileTest.GhostscriptIsStoppedWhenAPageTakesTooLongOrAnotherRangeFails"
core_filter+=":OcrTest.TwoThreadsAtOnceReadAsOneAfterTheOther:DocumentText.*:SearchCancel.*"
# Pages pinned on several threads while the page store packs and unpacks them.
core_filter+=":PageStoreTest.*"

export LC_ALL=bg_BG.UTF-8 LANG=bg_BG.UTF-8
# die_after_fork=0: the tests start Ghostscript while other threads run; the child only execs
# it, so the sanitizer's refusal to let a forked child start threads must not end the run.
export TSAN_OPTIONS="suppressions=$here/scripts/tsan.supp:print_suppressions=0:second_deadlock_stack=1:halt_on_error=1:exitcode=66:die_after_fork=0"
export LD_PRELOAD="$build/tsan-preload.so"
# Two at a time, as the test command runs the tests: the longest window test beside the rest.
status=0
QT_QPA_PLATFORM=offscreen ./bin/tst_mainform_longwork -silent >tst_mainform_longwork.log 2>&1 &
longest=$!
./bin/core_thread_tests --gtest_brief=1 --gtest_filter="$core_filter" || status=$?
for t in tst_findpanel tst_longwork; do
    QT_QPA_PLATFORM=offscreen "./bin/$t" -silent || status=$?
done
wait "$longest" || status=$?
cat tst_mainform_longwork.log
exit "$status"
