#!/bin/bash
# Opens a long PDF from the command line and paints over page 1 with real mouse input while
# the rest of its pages still load (the status bar shows the load), then saves through the
# real save dialog, which waits for the last page, and checks the written PDF: every page
# there, the stroke on page 1 only.
# Usage: e2e_first_page.sh <inkveil> <test data folder>

app=$1
source "$(dirname "$0")/lib.sh"

start_x
pages=300
pdf="$E2E_WORK/long.pdf"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sPAPERSIZE=a4 -sOutputFile="$pdf" \
    -c '/Helvetica findfont 14 scalefont setfont' \
    -c "1 1 $pages { 72 700 moveto (Page ) show 3 string cvs show ( of a long document) show showpage } for"
start_app "$app" "$pdf"
# The window names the document once it holds the whole file: until then it names none.
win=$(wait_window '^Inkveil$')
window_geometry "$win"
menu=$((WIN_H - 657))

# The view's corner on the screen: below the menu bar, the toolbar and the scroll box frame.
frame=1
vx=$((WIN_X + frame))
vy=$((WIN_Y + menu + 37 + frame))
# The foot of the window, where the status bar shows the load.
foot="$((WIN_W / 2))x14+$((WIN_X + 10))+$((WIN_Y + WIN_H - 18))"

# Page 1 is shown: the page area is white but for its line of text.
page_shown() {
    screenshot "$E2E_WORK/first.png"
    between "$(white_fraction "$E2E_WORK/first.png" "600x400+$vx+$vy")" 0.9 1
}
wait_until 60 page_shown || fail "page 1 was not shown"
[ "$(xdotool getwindowname "$win")" = "Inkveil" ] || fail "the document was named before it was whole"

# Brush mode on: the brush button after 441 pixels of toolbar items.
xdotool mousemove $((WIN_X + 1 + 441 + 17)) $((WIN_Y + menu + 1 + 17)) click 1
sleep 0.3
y=150
xdotool mousemove $((vx + 100)) $((vy + y)) mousedown 1
for x in $(seq 120 20 400); do
    xdotool mousemove $((vx + x)) $((vy + y))
    sleep 0.02
done
xdotool mouseup 1
sleep 0.3
screenshot "$E2E_WORK/stroke.png"
for x in 110 250 390; do
    read -r r g b < <(pixel_rgb "$E2E_WORK/stroke.png" $((vx + x)) $((vy + y)))
    echo "shown pixel at $x: $r $g $b"
    between "$r" 150 230 && between "$g" 150 230 && between "$b" 150 230 || fail "the stroke is not shown at $x"
done

# The load was still going when the stroke was shown: the status bar, not the page area,
# was at the foot of the window, and it goes once every page is in.
status_during=$(dark_fraction "$E2E_WORK/stroke.png" "$foot")
echo "foot of the window during the load: dark $status_during"
between "$status_during" 0.01 1 || fail "no load shown in the status bar while the stroke was made"
loaded() {
    screenshot "$E2E_WORK/loaded.png"
    between "$(dark_fraction "$E2E_WORK/loaded.png" "$foot")" 0 0.02
}
stroke_time=$SECONDS

# Save As, the fourth toolbar button: it waits for the last page, then asks for a name.
xdotool mousemove $((WIN_X + 1 + 3 * 35 + 17)) $((WIN_Y + menu + 1 + 17)) click 1
out="$E2E_WORK/redacted.pdf"
dialog=$(wait_window '^Запис на файл$' 300)
loaded || fail "the save dialog came before the load ended"
[ "$(xdotool getwindowname "$win")" = "long.pdf* - Inkveil" ] || fail "the whole document is not named"
echo "the load ended $((SECONDS - stroke_time)) s after the stroke"
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$out"
xdotool key Return
wait_until 300 test -s "$out" || fail "nothing written to $out"
wait_window '^redacted\.pdf - Inkveil$' 120 >/dev/null

[ "$(pdfinfo "$out" | awk '/^Pages:/ { print $2 }')" = "$pages" ] || fail "page count"
pdftoppm -f 1 -l 2 -r 150 -png "$out" "$E2E_WORK/page"
read -r r g b < <(pixel_rgb "$E2E_WORK/page-001.png" 250 "$y")
echo "page 1 at the stroke: $r $g $b"
between "$r" 150 230 && between "$g" 150 230 && between "$b" 150 230 || fail "no stroke on page 1"
read -r r g b < <(pixel_rgb "$E2E_WORK/page-002.png" 250 "$y")
echo "page 2 there: $r $g $b"
[ "$r $g $b" = "255 255 255" ] || fail "the stroke reached page 2"
text=$(pdftotext -f $pages -l $pages "$out" - | tr -d '[:space:]\f')
[ -z "$text" ] || fail "text left in the written PDF"
pdftoppm -f $pages -l $pages -r 150 -png -singlefile "$out" "$E2E_WORK/last"
between "$(dark_fraction "$E2E_WORK/last.png" 300x40+140+270)" 0.01 1 || fail "the last page lost its text"
echo "PASS"
