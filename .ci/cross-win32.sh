#!/usr/bin/env bash
# Compile-checks the Windows registry backend and the registration steps with the
# 32-bit mingw-w64 cross compiler, then links a small driver against them.
# Usage: .ci/cross-win32.sh [output folder]   (default: a temporary folder)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cxx=${CXX_WIN32:-i686-w64-mingw32-g++}
flags=(-std=c++20 -Wall -Wextra -Werror -municode -I"$root/src/core/platform")

if ! command -v "$cxx" >/dev/null; then
    echo "cross-win32: $cxx not found (Debian package g++-mingw-w64-i686)" >&2
    exit 1
fi

if [[ $# -ge 1 ]]; then
    out=$1
    mkdir -p "$out"
else
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
fi

sources=(
    src/core/platform/registry_win32.cpp
    src/core/platform/registry_memory.cpp
    src/core/platform/magic_register.cpp
    tests/win32/registry_smoke.cpp
)
objects=()
for source in "${sources[@]}"; do
    object="$out/$(basename "${source%.cpp}").o"
    echo "cross-win32: compiling $source"
    "$cxx" "${flags[@]}" -c "$root/$source" -o "$object"
    objects+=("$object")
done

echo "cross-win32: linking registry_smoke.exe"
"$cxx" -municode -static -o "$out/registry_smoke.exe" "${objects[@]}" -ladvapi32
echo "cross-win32: ok"
