#!/bin/bash
# Brush strokes that leave the window while the button is held, with real mouse input:
# one goes out past the window's right edge over the scroll bar and comes back onto the
# page, one ends below the window. Both must be burned along their whole path on the page,
# the parts hidden from the view included: on screen at once, after paging away and back,
# and in the saved PDF.
# Usage: e2e_brush_outside.sh <inkveil> <test data folder>

app=$1
source "$(dirname "$0")/lib.sh"

start_on_sample "$app"
menu=$((WIN_H - 657))

# The view's corner on the screen: below the menu bar, the toolbar and the scroll box frame.
# The page is larger than the view, so it starts at the view's corner; at 100% a view pixel
# is a page pixel, and a page pixel at 150 dpi.
vx=$((WIN_X + 1))
vy=$((WIN_Y + menu + 37 + 1))
read -r page_w page_h < <(pdfinfo -f 1 -l 1 "$pdf" | awk '/^Page +1 size:/ { print int($4 * 150 / 72), int($6 * 150 / 72) }')
echo "window $WIN_W x $WIN_H at $WIN_X,$WIN_Y; page 1 is $page_w x $page_h pixels"
[ "$page_w" -gt 1000 ] && [ "$page_h" -gt 800 ] || fail "page 1 too small for the strokes"

toolbar_click() { # $1: left edge of the button in the toolbar
    xdotool mousemove $((WIN_X + 1 + $1 + 17)) $((WIN_Y + menu + 1 + 17)) click 1
}

# Moves the held pointer in small steps, as a hand does, to the view position $1,$2.
POS_X=0
POS_Y=0
drag_to() {
    local steps=20 i
    for i in $(seq 1 $steps); do
        xdotool mousemove $((vx + POS_X + ($1 - POS_X) * i / steps)) $((vy + POS_Y + ($2 - POS_Y) * i / steps))
        sleep 0.01
    done
    POS_X=$1
    POS_Y=$2
}
press_at() {
    POS_X=$1
    POS_Y=$2
    xdotool mousemove $((vx + $1)) $((vy + $2)) mousedown 1
    sleep 0.1
}

wait_until 20 bash -c "import -window root '$E2E_WORK/before.png'"
toolbar_click 441 # brush mode
sleep 0.5

# Stroke A: along y 150 out past the right edge of the window, down to y 350 out there,
# and back onto the page, where it is released.
press_at 100 150
drag_to 500 150
drag_to 850 150
[ $((vx + 850)) -gt $((WIN_X + WIN_W)) ] || fail "stroke A does not leave the window"
drag_to 850 350
drag_to 300 350
xdotool mouseup 1
sleep 0.3
# Stroke B: along y 450, then down and released below the window.
press_at 100 450
drag_to 400 450
drag_to 400 700
[ $((vy + 700)) -gt $((WIN_Y + WIN_H)) ] || fail "stroke B does not leave the window"
xdotool mouseup 1
sleep 0.5

# View pixels of both strokes that the view shows, and page pixels of their whole paths.
visible_points="300,150 600,150 400,350 650,350 250,450 400,550"
page_points="$visible_points 800,150 850,250 750,350 400,650 400,695"

is_stroke() { # $1: image, $2,$3: pixel; the stroke colour is silver, 192 192 192
    local r g b
    read -r r g b < <(pixel_rgb "$1" "$2" "$3")
    between "$r" 180 204 && between "$g" 180 204 && between "$b" 180 204
}
check_screen() { # $1: screenshot, $2: what is checked
    local p
    for p in $visible_points; do
        is_stroke "$1" $((vx + ${p%,*})) $((vy + ${p#*,})) || fail "$2: no stroke on screen at view $p"
    done
}

screenshot "$E2E_WORK/released.png"
check_screen "$E2E_WORK/released.png" "after the release"

# Away to page 2 and back: what shows now comes from the document itself.
shown_at() { # $1: screenshot to take; true when the stroke shows at view 300,150
    screenshot "$1"
    is_stroke "$1" $((vx + 300)) $((vy + 150))
}
toolbar_click 230
for _ in $(seq 1 100); do
    shown_at "$E2E_WORK/page2.png" || break
    sleep 0.2
done
shown_at "$E2E_WORK/page2.png" && fail "page 2 was not shown"
toolbar_click 195
for _ in $(seq 1 100); do
    shown_at "$E2E_WORK/back.png" && break
    sleep 0.2
done
check_screen "$E2E_WORK/back.png" "back on page 1"

# Save As, the fourth toolbar button, then type a name into the real dialog.
toolbar_click $((3 * 35))
out="$E2E_WORK/outside.pdf"
save_as_typed "$out"
wait_until 60 test -s "$out" || fail "nothing written to $out"
wait_window '^outside\.pdf - Inkveil$' 30 >/dev/null

pdftoppm -f 1 -l 1 -r 150 -png -singlefile "$out" "$E2E_WORK/saved1"
pdftoppm -f 1 -l 1 -r 150 -png -singlefile "$pdf" "$E2E_WORK/original1"
for p in $page_points; do
    is_stroke "$E2E_WORK/saved1.png" "${p%,*}" "${p#*,}" || fail "saved page 1 has no stroke at $p"
done
# Away from the strokes the page is as it was: white paper stays white.
for p in 1100,250 200,300 600,250 550,600; do
    read -r r g b < <(pixel_rgb "$E2E_WORK/original1.png" "${p%,*}" "${p#*,}")
    [ "$r$g$b" = 255255255 ] || continue
    read -r r g b < <(pixel_rgb "$E2E_WORK/saved1.png" "${p%,*}" "${p#*,}")
    [ "$r$g$b" = 255255255 ] || fail "saved page 1 changed at $p, away from the strokes ($r $g $b)"
done
echo "PASS"
