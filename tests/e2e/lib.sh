# Shared by the end-to-end scripts: a private X server, the program under it, screenshots
# and pixel probes. Source it; everything started here is stopped when the script exits.

set -euo pipefail

E2E_PIDS=()
E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/inkveil-e2e.XXXXXX")

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${E2E_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "${INKVEIL_E2E_KEEP:-}" ]; then
        mkdir -p "$INKVEIL_E2E_KEEP"
        cp "$E2E_WORK"/*.png "$INKVEIL_E2E_KEEP"/ 2>/dev/null || true
    fi
    rm -rf "$E2E_WORK"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts Xvfb on a display number it picks itself and exports DISPLAY. The screen is black
# where no window has painted.
start_x() {
    local fifo="$E2E_WORK/displayfd"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -br 3>"$fifo" 2>"$E2E_WORK/xvfb.log" &
    E2E_PIDS+=($!)
    local number
    if ! read -r -t 20 number <"$fifo"; then
        cat "$E2E_WORK/xvfb.log" >&2
        fail "Xvfb did not start"
    fi
    export DISPLAY=":$number"
    export QT_QPA_PLATFORM=xcb
    unset QT_QPA_PLATFORMTHEME
    echo "X display $DISPLAY"
}

# Starts the program with the given arguments, its output in $E2E_WORK/app.log.
start_app() {
    "$@" >"$E2E_WORK/app.log" 2>&1 &
    E2E_PIDS+=($!)
    E2E_APP_PID=$!
}

# Waits for a window whose name matches the pattern and prints its id.
wait_window() {
    local pattern=$1 seconds=${2:-60} id
    id=$(timeout "$seconds" xdotool search --sync --onlyvisible --name "$pattern" | head -1) ||
        { cat "$E2E_WORK/app.log" >&2; fail "no window named '$pattern' within ${seconds}s"; }
    echo "$id"
}

# Waits until the command succeeds, up to the given seconds.
wait_until() {
    local seconds=$1
    shift
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.2
    done
}

# Sets WIN_X WIN_Y WIN_W WIN_H for a window (its inside, without decorations).
window_geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1" | sed 's/^X=/WIN_X=/; s/^Y=/WIN_Y=/; s/^WIDTH=/WIN_W=/; s/^HEIGHT=/WIN_H=/; /^SCREEN=/d; /^WINDOW=/d')"
}

# Saves the whole screen as PNG.
screenshot() {
    import -window root "$1"
}

# Fraction (0..1) of the pixels in WxH+X+Y of an image that are near white, or near black.
white_fraction() {
    convert "$1" -crop "$2" +repage -colorspace gray -threshold 92% -format '%[fx:mean]' info:
}
dark_fraction() {
    convert "$1" -crop "$2" +repage -colorspace gray -negate -threshold 65% -format '%[fx:mean]' info:
}

# "r g b" of one pixel, 0..255.
pixel_rgb() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]\n" info:
}

# True when $1 lies between $2 and $3 (decimal numbers).
between() {
    awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'
}

# Starts X and the program on the sample PDF; sets pdf to its path, win to the window's id
# once the window shows it, and WIN_X WIN_Y WIN_W WIN_H to the window's geometry.
start_on_sample() {
    start_x
    pdf=$(sample_pdf)
    start_app "$1" "$pdf"
    win=$(wait_window '^sample\.pdf - Inkveil$')
    window_geometry "$win"
}

# Types the file name into the real save dialog, once it shows, over the name it proposes,
# and confirms it.
save_as_typed() {
    local dialog
    dialog=$(wait_window '^Запис на файл$' 30)
    xdotool windowfocus --sync "$dialog"
    sleep 0.5
    screenshot "$E2E_WORK/dialog.png"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
}

# A real multi-page PDF with text: the system's own documentation, or one made here.
sample_pdf() {
    local system=/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf
    if [ -r "$system" ]; then
        cp "$system" "$E2E_WORK/sample.pdf"
    else
        gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile="$E2E_WORK/sample.pdf" \
            -c '/Helvetica findfont 14 scalefont setfont' \
            -c '1 1 3 { 72 700 moveto (Page ) show 3 string cvs show ( of a sample document with some text) show 72 680 moveto (A second line of text to be hidden.) show showpage } for'
    fi
    echo "$E2E_WORK/sample.pdf"
}
