#!/bin/bash
# Paints over a line of text on page 1 with real mouse input, saves through the real save
# dialog by typing a name, and checks the written PDF: the stroke colour where the stroke
# was, no text and no fonts anywhere, every page there.
# Usage: e2e_brush_save.sh <inkveil> <test data folder>

app=$1
source "$(dirname "$0")/lib.sh"

start_on_sample "$app"
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
menu=$((WIN_H - 657))

# A word on page 1 that lies in the visible part of the view (page pixels at 150 dpi are
# view pixels at 100%, the page's corner at the view's corner).
pdftotext -f 1 -l 1 -bbox "$pdf" "$E2E_WORK/words.html"
read -r x0 y0 x1 y1 < <(sed -n 's/.*xMin="\([0-9.]*\)" yMin="\([0-9.]*\)" xMax="\([0-9.]*\)" yMax="\([0-9.]*\)".*/\1 \2 \3 \4/p' "$E2E_WORK/words.html" |
    awk '{ k = 150 / 72; a = int($1 * k); b = int($2 * k); c = int($3 * k); d = int($4 * k);
           if (a > 30 && c < 560 && b > 30 && d < 520 && c - a > 40) { print a, b, c, d; exit } }')
[ -n "${y1:-}" ] || fail "no word found in the visible part of page 1"
mid=$(((y0 + y1) / 2))
from=$((x0 - 15))
to=$((x1 + 15))
echo "stroke across the word at $x0,$y0-$x1,$y1 along y $mid"

# The view's corner on the screen: below the menu bar, the toolbar and the scroll box frame.
frame=1
vx=$((WIN_X + frame))
vy=$((WIN_Y + menu + 37 + frame))

# Let the window settle, then brush mode on: the brush button after 441 pixels of toolbar items.
wait_until 20 bash -c "import -window root '$E2E_WORK/before.png'"
xdotool mousemove $((WIN_X + 1 + 441 + 17)) $((WIN_Y + menu + 1 + 17)) click 1
sleep 0.5

xdotool mousemove $((vx + from)) $((vy + mid)) mousedown 1
for x in $(seq $((from + 10)) 10 $to) $to; do
    xdotool mousemove $((vx + x)) $((vy + mid))
    sleep 0.02
done
xdotool mouseup 1
sleep 0.5
screenshot "$E2E_WORK/stroke.png"
# Once released, the window shows the page as burned, from the stroke's first point on.
for x in $((from + 2)) $((from + 8)) $(((from + to) / 2)) $((to - 2)); do
    read -r r g b < <(pixel_rgb "$E2E_WORK/stroke.png" $((vx + x)) $((vy + mid)))
    echo "shown pixel at $x: $r $g $b"
    between "$r" 180 204 && between "$g" 180 204 && between "$b" 180 204 || fail "the stroke is not shown at $x"
done

# Save As, the fourth toolbar button, then type a name into the real dialog.
xdotool mousemove $((WIN_X + 1 + 3 * 35 + 17)) $((WIN_Y + menu + 1 + 17)) click 1
out="$E2E_WORK/redacted.pdf"
save_as_typed "$out"
wait_until 60 test -s "$out" || fail "nothing written to $out"
wait_window '^redacted\.pdf - Inkveil$' 30 >/dev/null
screenshot "$E2E_WORK/saved.png"

# The window says the file was checked, in a dark note over the foot of the page area
# (scroll bars of 16 pixels aside), which goes by itself after a few seconds: the band
# then shows the page as it was before the save.
vw=$((WIN_W - 2 * frame - 16))
vh=$((WIN_H - menu - 37 - 2 * frame - 16))
band="120x16+$((vx + vw / 2 - 60))+$((vy + vh - 16 - 21))"
shown=$(dark_fraction "$E2E_WORK/saved.png" "$band")
page=$(dark_fraction "$E2E_WORK/stroke.png" "$band")
echo "note band dark: $shown with the note, $page before the save"
awk -v a="$shown" -v b="$page" 'BEGIN { exit !(a > b + 0.3) }' || fail "no note that the file was checked"
gone() {
    screenshot "$E2E_WORK/later.png"
    awk -v a="$(dark_fraction "$E2E_WORK/later.png" "$band")" -v b="$page" \
        'BEGIN { exit !(a < b + 0.05 && a > b - 0.05) }'
}
wait_until 30 gone || fail "the note did not go"
"$(dirname "$app")/inkveil-cli" verify "$out" | grep -q ': pixel-only, ' || fail "the saved file fails verify"

# The written document: all pages, pixels only.
[ "$(pdfinfo "$out" | awk '/^Pages:/ { print $2 }')" = "$pages" ] || fail "page count"
text=$(pdftotext "$out" - | tr -d '[:space:]\f')
[ -z "$text" ] || fail "text left in the written PDF: ${text:0:80}"
[ "$(pdffonts "$out" | wc -l)" -le 2 ] || fail "fonts in the written PDF"

pdftoppm -f 1 -l 1 -r 150 -png -singlefile "$out" "$E2E_WORK/page1"
read -r r g b < <(pixel_rgb "$E2E_WORK/page1.png" $(((x0 + x1) / 2)) "$mid")
echo "burned pixel: $r $g $b"
between "$r" 184 200 && between "$g" 184 200 && between "$b" 184 200 || fail "no stroke on page 1"
# Along the stroke's centre line the word is gone: nothing dark is left there.
line="$((x1 - x0))x1+$x0+$mid"
dark=$(dark_fraction "$E2E_WORK/page1.png" "$line")
between "$dark" 0 0 || fail "text still visible under the stroke ($dark)"
# ...while the original had text there.
pdftoppm -f 1 -l 1 -r 150 -png -singlefile "$pdf" "$E2E_WORK/original1"
band="$((x1 - x0))x$((y1 - y0))+$x0+$y0"
between "$(dark_fraction "$E2E_WORK/original1.png" "$band")" 0.02 1 || fail "the stroke missed the text"
echo "PASS"
