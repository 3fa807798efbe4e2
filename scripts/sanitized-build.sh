# Sourced by scripts/sanitizers.sh and scripts/tsan.sh: configures a build folder of the
# project with a sanitizer's compile and link flags and builds the targets given.
# -O1 and line tables only: reports still name files and lines, and the build takes half
# the time of an optimised one with full debug information. No benchmarks, and not the
# personal-data corpus's tests, which measure accuracy through OCR.
# Usage: sanitized_build folder "compile flags" "link flags" target...
sanitized_build() {
    local build="$1" flags="$2 -fno-omit-frame-pointer -O1 -g1" link="$3"
    shift 3
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DINKVEIL_BENCH=OFF -DINKVEIL_CORPUS_TESTS=OFF \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$link" >/dev/null
    cmake --build "$build" -j "$(nproc)" --target "$@"
}
