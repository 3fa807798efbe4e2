#!/bin/bash
# With a long PDF on the command line the window is on the screen, painted, before the
# document has been read (how long that took is printed, not judged: the machine may be
# busy). A stroke painted with real mouse input and undone with Ctrl+Z is not in the file
# saved through the real dialog; a stroke painted after the save makes Ctrl+Q ask before
# quitting. The question is answered with Escape, the stroke undone, and Ctrl+Q then quits
# at once.
# Usage: e2e_undo_quit.sh <inkveil> <test data folder>

app=$1
source "$(dirname "$0")/lib.sh"

start_x

# 100 A4 pages, each with a line of text at 72 pt from the left and 700 pt from the bottom:
# at 150 dpi its letters lie between y 270 and 300 and from x 150 on.
pdf="$E2E_WORK/long.pdf"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sPAPERSIZE=a4 -sOutputFile="$pdf" \
    -c '/Helvetica findfont 24 scalefont setfont' \
    -c '1 1 100 { 72 700 moveto (Page ) show 3 string cvs show ( of a long court filing) show showpage } for'

start=$(date +%s%N)
start_app "$app" "$pdf"

# The main window: the one of the program's windows that is 703 pixels wide.
main_window() {
    local id
    for id in $(xdotool search --onlyvisible --name 'Inkveil' 2>/dev/null); do
        [ "$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^WIDTH=//p')" = 703 ] && echo "$id" && return 0
    done
    return 1
}
# True once the window's toolbar shows on the screen: light, not the black of the bare screen.
toolbar_painted() {
    local win x y h
    win=$(main_window) || return 1
    eval "$(xdotool getwindowgeometry --shell "$win" | sed 's/^/G_/')"
    import -window root -crop "600x30+$((G_X + 5))+$((G_Y + G_HEIGHT - 657 + 3))" +repage "$E2E_WORK/first.png" 2>/dev/null || return 1
    between "$(convert "$E2E_WORK/first.png" -colorspace gray -threshold 60% -format '%[fx:mean]' info:)" 0.6 1
}
until toolbar_painted; do
    [ $((($(date +%s%N) - start) / 1000000)) -lt 10000 ] || fail "the window was not painted within 10 s"
    sleep 0.05
done
painted_ms=$((($(date +%s%N) - start) / 1000000))
screenshot "$E2E_WORK/first_paint.png"
echo "window painted $painted_ms ms after the start"
[ "$(xdotool getwindowname "$(main_window)")" = "Inkveil" ] || fail "the document was read before the window was painted"

win=$(wait_window '^long\.pdf - Inkveil$' 120)
echo "document read $((($(date +%s%N) - start) / 1000000)) ms after the start"
window_geometry "$win"
menu=$((WIN_H - 657))
vx=$((WIN_X + 1))
vy=$((WIN_Y + menu + 37 + 1))
line=286 # the middle of the text line, page pixels = view pixels at 100%

is_stroke() { # $1: image, $2,$3: pixel; the stroke colour is silver, 192 192 192
    local r g b
    read -r r g b < <(pixel_rgb "$1" "$2" "$3")
    between "$r" 180 204 && between "$g" 180 204 && between "$b" 180 204
}
stroke() { # across the text line of the shown page, from x 140 to x 600
    xdotool mousemove $((vx + 140)) $((vy + line)) mousedown 1
    for x in $(seq 160 20 600); do
        xdotool mousemove $((vx + x)) $((vy + line))
        sleep 0.01
    done
    xdotool mouseup 1
    sleep 0.5
}
keys() {
    xdotool windowfocus --sync "$win"
    xdotool key --clearmodifiers "$@"
    sleep 0.5
}

xdotool mousemove $((vx + 300)) $((vy + 500)) click 1 # the page area takes the keyboard
keys b # brush mode
stroke
screenshot "$E2E_WORK/stroke.png"
is_stroke "$E2E_WORK/stroke.png" $((vx + 400)) $((vy + line)) || fail "the stroke is not shown"
[ "$(xdotool getwindowname "$win")" = "long.pdf* - Inkveil" ] || fail "the caption does not mark the burn: $(xdotool getwindowname "$win")"

keys ctrl+z
screenshot "$E2E_WORK/undone.png"
is_stroke "$E2E_WORK/undone.png" $((vx + 400)) $((vy + line)) && fail "Ctrl+Z left the stroke on the screen"
between "$(dark_fraction "$E2E_WORK/undone.png" "400x1+$((vx + 150))+$((vy + line))")" 0.02 1 ||
    fail "the text under the stroke is not back on the screen"
[ "$(xdotool getwindowname "$win")" = "long.pdf - Inkveil" ] || fail "the caption still marks a burn"

# Save As by its key, a name typed into the real dialog.
keys ctrl+shift+s
out="$E2E_WORK/filing.pdf"
save_as_typed "$out"
wait_window '^filing\.pdf - Inkveil$' 120 >/dev/null
test -s "$out" || fail "nothing written to $out"
pdftoppm -f 1 -l 1 -r 150 -png -singlefile "$out" "$E2E_WORK/saved1"
is_stroke "$E2E_WORK/saved1.png" 400 "$line" && fail "the undone stroke is in the saved file"
between "$(dark_fraction "$E2E_WORK/saved1.png" "400x1+150+$line")" 0.02 1 || fail "the saved page lost its text"
[ "$(pdfinfo "$out" | awk '/^Pages:/ { print $2 }')" = 100 ] || fail "page count of the saved file"

# A burn after the save: Ctrl+Q asks first.
stroke
[ "$(xdotool getwindowname "$win")" = "filing.pdf* - Inkveil" ] || fail "the caption does not mark the new burn"
keys ctrl+q
question=$(wait_window '^Inkveil$' 20)
sleep 0.3
screenshot "$E2E_WORK/question.png"
kill -0 "$E2E_APP_PID" 2>/dev/null || fail "the program quit without asking"

# Escape keeps everything; once the burn is undone nothing is unsaved and Ctrl+Q quits.
xdotool windowfocus --sync "$question"
xdotool key Escape
wait_until 10 bash -c "! xdotool search --onlyvisible --name '^Inkveil$' >/dev/null" || fail "the question stayed"
kill -0 "$E2E_APP_PID" 2>/dev/null || fail "the program quit on Escape"
keys ctrl+z
[ "$(xdotool getwindowname "$win")" = "filing.pdf - Inkveil" ] || fail "the caption still marks a burn"
keys ctrl+q
wait_until 20 bash -c "! kill -0 $E2E_APP_PID 2>/dev/null" || fail "Ctrl+Q did not quit"
wait "$E2E_APP_PID" || fail "the program ended with status $?"
echo "PASS"
