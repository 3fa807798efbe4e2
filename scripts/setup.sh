#!/usr/bin/env bash
# Installs what Inkveil needs on Debian 12 (only what is missing) and builds it.
# Usage: scripts/setup.sh [build folder]   (default: build)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev
    libmagickwand-6.q16-dev ghostscript fonts-urw-base35 fonts-dejavu-core
    libqpdf-dev libpoppler-cpp-dev zlib1g-dev libdeflate-dev libzstd-dev
    libtesseract-dev tesseract-ocr-bul tesseract-ocr-eng hunspell-bg
    libgtest-dev libbenchmark-dev
    qt6-translations-l10n qt6-tools-dev qt6-l10n-tools
    desktop-file-utils appstream
    xvfb xauth xdotool x11-apps imagemagick poppler-utils locales
    g++-mingw-w64-i686
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests run in the users' locale, Bulgarian (a decimal comma): generate it if missing.
if ! locale -a 2>/dev/null | grep -qi '^bg_BG\.utf-\?8$'; then
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Generating the bg_BG.UTF-8 locale"
    "${sudo[@]}" sed -i 's/^# *\(bg_BG\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^bg_BG\.UTF-8 UTF-8' /etc/locale.gen || echo 'bg_BG.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo[@]}" locale-gen
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)"
