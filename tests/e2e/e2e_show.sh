#!/bin/bash
# Starts the program with a PDF on its command line in a real X window and checks that
# the window shows the document: caption, size, and page pixels (white paper, dark text).
# Usage: e2e_show.sh <inkveil> <test data folder>

app=$1
source "$(dirname "$0")/lib.sh"

start_on_sample "$app"
[ "$(xdotool getwindowname "$win")" = "sample.pdf - Inkveil" ] || fail "caption"

echo "window $WIN_W x $WIN_H at $WIN_X,$WIN_Y"
[ "$WIN_W" -eq 703 ] || fail "window width $WIN_W, expected 703"
menu=$((WIN_H - 657))
between "$menu" 15 40 || fail "window height $WIN_H leaves $menu pixels for the menu bar"

# The page area starts below the menu bar and the 37-pixel toolbar.
page_top=$((WIN_Y + menu + 37 + 4))
page_area="600x500+$((WIN_X + 4))+$page_top"
shot="$E2E_WORK/show.png"
wait_until 20 bash -c "import -window root '$shot' &&
    awk -v v=\$(convert '$shot' -crop $page_area +repage -colorspace gray -threshold 92% -format '%[fx:mean]' info:) 'BEGIN { exit !(v > 0.5) }'" ||
    fail "the page area shows no paper"
white=$(white_fraction "$shot" "$page_area")
dark=$(dark_fraction "$shot" "$page_area")
echo "page area: white $white, dark $dark"
between "$white" 0.5 0.999 || fail "page area is not mostly white paper ($white)"
between "$dark" 0.002 0.4 || fail "page area shows no text ($dark)"

# The toolbar is not blank: it carries its pictures.
toolbar="600x35+$((WIN_X + 1))+$((WIN_Y + menu + 1))"
between "$(dark_fraction "$shot" "$toolbar")" 0.001 0.6 || fail "toolbar looks empty"
echo "PASS"
