#!/usr/bin/env bash
# Sets up and builds Inkveil, then runs every test: the core and the windows (offscreen),
# real-window checks under Xvfb, a cross-compile of the Windows registry backend, the Debian
# package built, installed and started, the core tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer, and two minutes of fuzzing the reading of files.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/setup.sh" "$here/build"
"$here/.ci/cross-win32.sh"
(cd "$here/build" && ctest --output-on-failure -j 2 --timeout 900)
"$here/scripts/check-package.sh" "$here/build"
"$here/scripts/sanitizers.sh" "$here/build-asan"
FUZZ_SEED=1 "$here/scripts/fuzz.sh" 120 "$here/build-fuzz"
