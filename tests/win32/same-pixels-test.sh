#!/usr/bin/env bash
# The same recording through every view with ondrel-render on Linux and ondrel-render.exe
# under Wine: every pixel must be identical, except where the platform itself draws.
#
# What is masked, and why:
# - text: the captions and labels are the platform's glyphs (DejaVu Sans through Qt on Linux,
#   the stock GUI font through GDI on Windows), with other advances and heights. Each text's
#   cell starts where the view puts it; the mask is a box from there, 20 pixels high and 130
#   wide (the channel captions are about 80 wide in either font; the decibel meter's title,
#   about 240, gets 300).
# - anti-aliasing: the analog meter's dials, arcs, needles and captions are all drawn
#   anti-aliased (Qt on Linux, GDI+ on Windows; Wine's GDI+ does not anti-alias at all). There
#   the mask is every pixel within 2 pixels of something either picture lit, so what is
#   compared is the black around them.
#
#   same-pixels-test.sh ONDREL_RENDER ONDREL_RENDER_EXE DEMO_SIGNAL WINE_PREFIX
set -u
linux_render=$1
windows_render=$2
signal_tool=$3
export WINEPREFIX=$4 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

"$signal_tool" "$work/demo.wav" || exit 1
cp "$windows_render" "$work/ondrel-render.exe"

# Mask rectangles "x0,y0 x1,y1" of the text a view of width w and height h draws.
text_boxes() { # view w h
    local w=$2 h=$3
    box() { echo "$1,$2 $(($1 + ${3:-130})),$(($2 + 20))"; }
    case $1 in
    decibel)
        box $((-140 + w / 2)) $((1 + h * 38 / 100)) 300
        box 10 $((h * 15 / 100)); box 10 $((h * 65 / 100)) ;;
    spectrum-detail | spectrum | spectrum-simple)
        box $((w / 10)) 10; box $((w * 583 / 1000)) 10 ;;
    trace)
        box 20 12; box 20 $(((h - 6) / 2 + 14)) ;;
    scope)
        box $((w / 5)) 10; box $((w * 7 / 10)) 10 ;;
    esac
}

# The views at their default sizes and at a second size each, so that every geometry is
# computed from more than one size.
cases="decibel:380x70 decibel:500x100 analog:480x120 analog:800x200 spectrum-detail:360x128
spectrum-detail:300x200 spectrum:360x128 spectrum-simple:360x128 spectrum-simple:420x90
trace:360x256 trace:200x300 scope:362x128 scope:500x260"
for case in $cases; do
    view=${case%%:*} size=${case#*:}
    w=${size%x*} h=${size#*x}
    linux=$work/$view-$size-linux.png windows=$work/$view-$size-windows.png
    "$linux_render" --view "$view" --size "$size" --out "$linux" "$work/demo.wav" ||
        { echo "FAIL: $case: ondrel-render failed"; failures=$((failures + 1)); continue; }
    (cd "$work" && wine ondrel-render.exe --view "$view" --size "$size" \
        --out "$(basename "$windows")" demo.wav) ||
        { echo "FAIL: $case: ondrel-render.exe failed"; failures=$((failures + 1)); continue; }

    # Differing pixels, white on black.
    convert "$linux" "$windows" -compose difference -composite -colorspace gray -threshold 0 \
        "$work/diff.png"
    total=$(convert "$work/diff.png" -format '%[fx:int(mean*w*h+0.5)]' info:)
    if [ "$view" = analog ]; then
        convert "$linux" "$windows" -compose lighten -composite -colorspace gray -threshold 0 \
            -morphology Dilate Square:2 -negate "$work/keep.png"
    else
        draw=()
        while read -r corner1 corner2; do
            draw+=(-draw "rectangle $corner1 $corner2")
        done < <(text_boxes "$view" "$w" "$h")
        convert -size "${w}x${h}" xc:white -fill black "${draw[@]}" "$work/keep.png"
    fi
    outside=$(convert "$work/diff.png" "$work/keep.png" -compose multiply -composite \
        -format '%[fx:int(mean*w*h+0.5)]' info:)
    compared=$(convert "$work/keep.png" -format '%[fx:int(mean*w*h+0.5)]' info:)
    echo "$case: $compared pixels compared, $outside differ (of $total differing in all)"
    if [ "$outside" -ne 0 ]; then
        echo "FAIL: $case: $outside pixels differ outside text and anti-aliasing"
        failures=$((failures + 1))
        # ONDREL_KEEP_PICTURES=folder keeps the pictures of a failure for a look.
        [ -n "${ONDREL_KEEP_PICTURES:-}" ] &&
            cp "$linux" "$windows" "$work/diff.png" "$ONDREL_KEEP_PICTURES"/ 2>/dev/null
    fi
    # The comparison must not be empty: most of each picture is compared.
    if [ "$view" != analog ] && [ "$compared" -lt $((w * h / 2)) ]; then
        echo "FAIL: $case: only $compared pixels compared"
        failures=$((failures + 1))
    fi
done
# The Windows renderer reads standard input as bytes (the C runtime would otherwise turn CR LF
# into LF and stop at 0x1A, both of which the samples hold) and writes to any file name.
(cd "$work" && wine ondrel-render.exe --view scope --out "スコープ 図.png" - <demo.wav) ||
    { echo "FAIL: ondrel-render.exe from standard input"; failures=$((failures + 1)); }
if cmp -s <(convert "$work/スコープ 図.png" rgb:-) <(convert "$work/scope-362x128-windows.png" rgb:-); then
    echo "standard input and a Japanese file name: the same picture"
else
    echo "FAIL: ondrel-render.exe from standard input to a Japanese name: not the same picture"
    failures=$((failures + 1))
fi

wineserver -k 2>/dev/null
[ "$failures" -eq 0 ] && echo "same pixels: all views" || exit 1
