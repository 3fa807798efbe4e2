#!/usr/bin/env bash
# Builds the Debian package from a built tree, validates its desktop entry and metainfo,
# installs it with apt-get as a user would, and starts what was installed: inkveil-cli on a
# real PDF (its pages, what verify finds in it, and verify of the copy redact writes), and
# the window under Xvfb on the same file until it shows the document.
# Usage: scripts/check-package.sh [build folder]   (default: build; run scripts/setup.sh first)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

desktop-file-validate "$here"/data/*.desktop
appstreamcli validate --no-net --pedantic "$here"/data/*.metainfo.xml

(cd "$build" && rm -f inkveil_*.deb && cpack -G DEB >/dev/null)
package=$(ls "$build"/inkveil_*.deb)
echo "Installing $package"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --reinstall "$package" >/dev/null

# Everything a desktop and a user look for, where they look.
for file in /usr/bin/inkveil /usr/bin/inkveil-cli /usr/libexec/inkveil/inkveil-reader \
    /usr/share/inkveil/policy.xml \
    /usr/share/icons/hicolor/scalable/apps/inkveil.svg \
    /usr/share/icons/hicolor/48x48/apps/inkveil.png \
    /usr/share/man/man1/inkveil.1.gz /usr/share/man/man1/inkveil-cli.1.gz; do
    [ -e "$file" ] || { echo "FAIL: $file is not installed" >&2; exit 1; }
done
ls /usr/share/applications/*nkveil*.desktop /usr/share/metainfo/*nkveil*.metainfo.xml \
    /usr/share/inkveil/translations/*.qm >/dev/null

pdf=/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf
[ -f "$pdf" ] || pdf="$here/tests/data/pages3.pdf"
# Run from elsewhere, so that nothing of the build folder can be found by accident.
info=$(cd / && LC_ALL=bg_BG.UTF-8 /usr/bin/inkveil-cli info "$pdf")
echo "$info" | head -1
echo "$info" | grep -q '^pages: [1-9]' || { echo "FAIL: installed inkveil-cli info" >&2; exit 1; }

# A real document is not pixel-only and verify says why; the copy redact writes of it is.
copy=$(mktemp -d)/copy.pdf
set +e
found=$(cd / && /usr/bin/inkveil-cli verify "$pdf")
status=$?
set -e
[ "$status" -eq 1 ] && echo "$found" | grep -q '^  page 1: text$' ||
    { echo "FAIL: installed inkveil-cli verify of $pdf ($status):" >&2; echo "$found" >&2; exit 1; }
(cd / && /usr/bin/inkveil-cli redact -o "$copy" "$pdf")
verified=$(cd / && /usr/bin/inkveil-cli verify "$copy") && echo "$verified" &&
    echo "$verified" | grep -q ': pixel-only, ' ||
    { echo "FAIL: installed inkveil-cli verify of its own copy: $verified" >&2; exit 1; }
rm -r "$(dirname "$copy")"

source "$here/tests/e2e/lib.sh"
start_x
cd /
LC_ALL=bg_BG.UTF-8 LANG=bg_BG.UTF-8 start_app /usr/bin/inkveil "$pdf"
window=$(wait_window "$(basename "$pdf") - Inkveil" 60)
echo "The installed window shows: $(xdotool getwindowname "$window")"
