#!/usr/bin/env bash
# The real program in a real window: a virtual display with a window manager, a private sound
# server playing a tone at transform bin 40 (1722.7 Hz) on the left channel. Each of the seven
# views is shown, captured and checked for its structure; then a SIGTERM must save the
# settings, and a second start must restore them.
#
# With "pipewire" as the third argument the sound server is PipeWire with its PulseAudio
# service instead, and the check is one view and the program's recovery from a server crash.
#
#   desktop-test.sh ONDREL DEMO_SIGNAL [pulseaudio|pipewire]
set -u
ondrel=$1
signal_tool=$2
sound_server=${3:-pulseaudio}
here=$(cd "$(dirname "$0")" && pwd)
SESSION_PIDS=()
. "$here/../../scripts/test-session.sh"

work=$(mktemp -d)
failures=0
passes=0
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null
    session_stop
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { passes=$((passes + 1)); }

export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
if [ "$sound_server" = pipewire ]; then
    session_start_pipewire "$work" || exit 1
else
    session_start_sound "$work" || exit 1
fi
session_start_display "$work" || exit 1

"$signal_tool" --tone 40 120 "$work/tone.wav" || exit 1
paplay --device=ondrel_test "$work/tone.wav" 2>/dev/null &
SESSION_PIDS+=("$!")

# The program keeps its settings beside itself: give it a folder of its own.
mkdir -p "$work/bin/Program Data"
cp "$ondrel" "$work/bin/ondrel"
settings="$work/bin/Program Data/Level.dat"

window_id() {
    xwininfo -root -tree 2>/dev/null | grep 'Ver.1.41' | grep -v 'has no name' | head -n 1 |
        awk '{print $1}'
}

start() {
    "$work/bin/ondrel" >>"$work/app.log" 2>&1 &
    app=$!
    local id=""
    for _ in $(seq 100); do
        id=$(window_id)
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { fail "no window appeared"; return 1; }
    sleep 2.5 # the view settles on the tone
    window=$id
}

# Waits up to SECONDS for a process of ours to end; false (and the process killed) if it did not.
wait_bounded() { # pid seconds
    local _
    for _ in $(seq $(($2 * 10))); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$1" 2>/dev/null; then
        kill -KILL "$1" 2>/dev/null
        wait "$1" 2>/dev/null
        return 1
    fi
    return 0
}

stop() {
    kill -TERM "$app"
    if ! wait_bounded "$app" 20; then
        fail "the program did not end within 20 s of SIGTERM"
        tail -n 20 "$work/app.log"
        app=""
        return
    fi
    wait "$app"
    local status=$?
    app=""
    [ "$status" -eq 0 ] || {
        fail "the program ended with status $status after SIGTERM"
        tail -n 20 "$work/app.log"
    }
}

# "r g b" of the client pixel (x, y) of the last capture.
pixel() {
    convert "$shot" -format "%[fx:int(255*p{$1,$2}.r+0.5)] %[fx:int(255*p{$1,$2}.g+0.5)] %[fx:int(255*p{$1,$2}.b+0.5)]" info:
}
is_black() { [ "$(pixel "$1" "$2")" = "0 0 0" ]; }
# Any pixel of the column x from y0 to y1 not black.
column_lit() {
    local y
    for y in $(seq "$2" "$3"); do
        is_black "$1" "$y" || return 0
    done
    return 1
}
# Lit pixels of the column x between rows y0 and y1.
lit_count() {
    convert "$shot" -crop "1x$(($3 - $2 + 1))+$1+$2" -threshold 0 -format '%[fx:int(mean*h+0.5)]' info:
}
# Lit pixels of the rectangle x, y, width, height.
lit_area() {
    convert "$shot" -crop "$3x$4+$1+$2" -threshold 0 -format '%[fx:int(mean*w*h+0.5)]' info:
}
# Red + green + blue of a pixel.
brightness() {
    local r g b
    read -r r g b <<<"$(pixel "$1" "$2")"
    echo $((r + g + b))
}
# The largest of the values printed by a command run once per argument.
largest() {
    local command=$1 best=0 value
    shift
    for argument in "$@"; do
        value=$($command $argument)
        [ "$value" -gt "$best" ] && best=$value
    done
    echo "$best"
}
lit_bar() { lit_count "$1" 20 127; }
row_brightness() { brightness 355 "$1"; }
reddish() {
    local r g b
    read -r r g b <<<"$(pixel "$1" "$2")"
    [ "$r" -gt 120 ] && [ "$r" -gt $((g + 60)) ]
}

# The _MOTIF_WM_HINTS a window asks for: flags, functions, decorations, ...
motif() { xprop -id "$1" _MOTIF_WM_HINTS | sed 's/.*= //'; }

client_size() {
    xwininfo -id "$window" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

capture() { # view name, expected client size
    shot="$work/$1.png"
    for _ in $(seq 50); do
        [ "$(client_size)" = "$2" ] && break
        sleep 0.1
    done
    import -window "$window" "$shot" 2>/dev/null || fail "$1: no screenshot"
    local geometry
    geometry=$(identify -format '%wx%h' "$shot" 2>/dev/null)
    echo "$1: $geometry"
    [ "$geometry" = "$2" ] || fail "$1: client area $geometry, expected $2"
}

check_view() {
    case $1 in
    101)
        capture decibel 380x70
        [ "$(pixel 23 16)" = "24 240 24" ] && pass || fail "decibel: first lamp not lit: $(pixel 23 16)"
        [ "$(pixel 353 16)" = "55 0 0" ] && pass || fail "decibel: last lamp not dark red: $(pixel 353 16)"
        ;;
    102)
        capture analog 480x120
        # At rest the left needle runs from (120, 150) to (5, 80); the tone lifts it.
        if reddish 62 115 || reddish 30 95; then fail "analog: left needle at rest"; else pass; fi
        ;;
    103)
        capture spectrum-detail 360x128
        # The tone's bar stands far above the window's leakage at bin 150. A tone of sine phase
        # against the block lands on its bin, one of cosine phase on the bins beside it.
        tone=$(largest lit_bar 39 40 41) far=$(lit_count 150 20 127)
        [ "$tone" -gt 20 ] && [ "$tone" -gt $((3 * far)) ] && pass ||
            fail "spectrum-detail: bar at bin 40 has $tone lit pixels, at bin 150 $far"
        ;;
    104)
        capture spectrum 360x128
        # Bins 36 to 40 stand at indices 35 to 38, bins 41 to 45 at 40 to 43; 39 is a gap.
        tone=$(largest lit_bar 37 42) far=$(lit_count 150 20 127)
        [ "$tone" -gt 20 ] && [ "$tone" -gt $((3 * far)) ] && pass ||
            fail "spectrum: band at bins 36 to 45 has $tone lit pixels, at bin 150 $far"
        is_black 39 120 && pass || fail "spectrum: no gap between the bands"
        ;;
    105)
        capture spectrum-simple 360x128
        tone=$(lit_count 35 20 127)
        [ "$tone" -gt 20 ] && pass || fail "spectrum-simple: band at bins 31 to 45 has $tone lit pixels"
        is_black 44 120 && pass || fail "spectrum-simple: no gap after the band"
        ;;
    106)
        capture trace 360x256
        # Coefficient 40 of the left channel: history row 216, view row 108.
        tone=$(largest row_brightness 107 108) far=$(brightness 355 30)
        [ "$tone" -gt 200 ] && [ "$tone" -gt $((3 * far)) ] && pass ||
            fail "trace: row of bin 40 has brightness $tone, of bin 196 $far"
        ;;
    107)
        capture scope 362x128
        # A quarter-scale tone swings 16 rows around the centre line at row 64; the rows
        # between the captions and the centre show it.
        [ "$(lit_area 0 30 178 26)" -gt 0 ] && pass || fail "scope: the left trace is flat"
        [ "$(lit_area 184 30 178 26)" -eq 0 ] && pass || fail "scope: the silent right trace swings"
        ;;
    esac
}

# With sound that changes every frame (the demo recording over the tone: every frame is put on
# the screen), the program has no thread of its own besides the GUI thread (Qt's and PipeWire's
# are theirs), and the GUI thread wakes about once per buffer: 43 a second, with a margin for
# Qt's own events. The frames put on the screen wake no other thread: Qt's X event reader
# sleeps.
switches() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$app/task/$1/status"; }
check_wake_ups() {
    local threads reader task before after reader_before reader_after rate reader_rate
    threads=$(cat /proc/"$app"/task/*/comm | xargs)
    case " $threads " in
    *" ondrel-capture "*) fail "a capture thread of our own runs: $threads" ;;
    *) pass ;;
    esac
    [ -f "$work/music.wav" ] || "$signal_tool" "$work/music.wav"
    paplay --device=ondrel_test "$work/music.wav" 2>/dev/null &
    local music=$!
    SESSION_PIDS+=("$music")
    sleep 1
    reader=""
    for task in /proc/"$app"/task/*; do
        [ "$(cat "$task/comm")" = QXcbEventQueue ] && reader=${task##*/}
    done
    before=$(switches "$app")
    reader_before=$([ -n "$reader" ] && switches "$reader" || echo 0)
    sleep 4
    after=$(switches "$app")
    reader_after=$([ -n "$reader" ] && switches "$reader" || echo 0)
    kill "$music" 2>/dev/null
    wait "$music" 2>/dev/null
    rate=$(((after - before) / 4))
    reader_rate=$(((reader_after - reader_before) / 4))
    echo "GUI thread: $rate wake-ups a second with sound (43 buffers); X event thread:" \
        "$reader_rate; threads: $threads"
    [ "$rate" -le 60 ] && pass || fail "the GUI thread woke $rate times a second for 43 buffers"
    [ "$reader_rate" -le 5 ] && pass || fail "Qt's X event thread woke $reader_rate times a second"
}

if [ "$sound_server" = pipewire ]; then
    # The tone's bar, then a crash of PipeWire and its PulseAudio service: once they are back
    # (and the tone plays again), the program shows the tone again by itself.
    printf '[MAIN]\nMODE=103\nWIN_X=100\nWIN_Y=100\n' >"$settings"
    if start; then
        check_view 103
        check_wake_ups
        session_kill_pipewire
        sleep 1
        restarted=$(date +%s.%N)
        session_start_pipewire_servers || fail "PipeWire did not start again"
        paplay --device=ondrel_test "$work/tone.wav" 2>/dev/null &
        SESSION_PIDS+=("$!")
        back=""
        for _ in $(seq 60); do
            sleep 0.1
            import -window "$window" "$work/back.png" 2>/dev/null || continue
            shot="$work/back.png"
            [ "$(largest lit_bar 39 40 41)" -gt 20 ] && back=$(date +%s.%N) && break
        done
        [ -n "$back" ] && pass || fail "no tone drawn after PipeWire came back"
        [ -n "$back" ] && awk -v a="$restarted" -v b="$back" \
            'BEGIN { printf "drawing again %.2f s after the servers were started again\n", b - a }'
        kill -0 "$app" 2>/dev/null && pass || fail "the program ended with the server"
        stop
    fi
    echo "desktop (PipeWire): $passes passed, $failures failed"
    [ "$failures" -eq 0 ]
    exit
fi

for mode in 101 102 103 104 105 106 107; do
    printf '[MAIN]\nMODE=%s\nWIN_X=100\nWIN_Y=100\n' "$mode" >"$settings"
    start || continue
    check_view "$mode"
    [ "$mode" = 104 ] && check_wake_ups
    if [ "$mode" = 101 ]; then
        # The opaque window's frames are shown from the memory they are drawn in, past Qt's
        # backing store: one block shared with the X server, of the BackBuffer's size (the
        # view's, 380 x 70, with 100 pixels more each way), and no copy of it.
        shared=$(grep '/SYSV' /proc/"$app"/maps | while read -r range _; do
            echo $((0x${range#*-} - 0x${range%-*}))
        done | xargs)
        backbuffer=$(((480 * 170 * 4 + 4095) / 4096 * 4096))
        [ "$shared" = "$backbuffer" ] && pass ||
            fail "decibel: shared memory of our own '$shared', expected one block of $backbuffer bytes"
    fi
    stop
    grep -q "^MODE=$mode\$" "$settings" && pass || fail "view $mode: not saved"
done

# The options window from the right-click menu: its tenth item.
printf '[MAIN]\nMODE=104\nWIN_X=100\nWIN_Y=100\n' >"$settings"
if start; then
    eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print "wx=" $4} /Absolute upper-left Y/ {print "wy=" $4}')"
    xdotool mousemove $((wx + 100)) $((wy + 60)) click 3
    sleep 0.7
    xdotool key --delay 60 Down Down Down Down Down Down Down Down Down Down Return
    options=""
    for _ in $(seq 30); do
        options=$(xwininfo -root -tree | grep '"Ondrel ' | grep -v 'Ver.1.41' | head -n 1 | awk '{print $1}')
        [ -n "$options" ] && break
        sleep 0.1
    done
    if [ -n "$options" ]; then
        sleep 0.5
        import -window "$options" "$work/options.png" 2>/dev/null
        size=$(identify -format '%wx%h' "$work/options.png" 2>/dev/null)
        echo "options: $size"
        read -r ow oh <<<"${size/x/ }"
        [ "${ow:-0}" -ge 230 ] && [ "${oh:-0}" -ge 232 ] && pass || fail "options window is $size"
        # A caption with a close button only: no minimize or maximize, and a fixed size (the
        # minimum size is the maximum) so that there is nothing to size it by.
        read -r functions decorations <<<"$(motif "$options" | awk -F', ' '{print $2, $3}')"
        [ $((functions & 0x18)) -eq 0 ] && [ $((functions & 0x20)) -ne 0 ] &&
            [ $((decorations & 0x60)) -eq 0 ] && pass ||
            fail "options window hints: functions $functions, decorations $decorations"
        hints=$(xprop -id "$options" WM_NORMAL_HINTS)
        least=$(sed -n 's/.*minimum size: //p' <<<"$hints")
        most=$(sed -n 's/.*maximum size: //p' <<<"$hints")
        [ -n "$least" ] && [ "$least" = "$most" ] && pass ||
            fail "options window sizes from $least to $most"
        # The gain label's row holds text, not a blank.
        shot="$work/options.png"
        [ "$(convert "$shot" -crop 120x14+2+2 -format '%[fx:standard_deviation>0.05]' info:)" = 1 ] &&
            pass || fail "options window: no text in its first label"
        [ -n "${ONDREL_KEEP_SHOTS:-}" ] && cp "$work"/*.png "$ONDREL_KEEP_SHOTS"/
    else
        fail "the options window did not open from the menu"
    fi
    stop
fi

# The frame the program asks the window manager for (_MOTIF_WM_HINTS: flags, functions,
# decorations): the framed main window may be minimized but not maximized. Openbox still
# offers maximizing any window it may resize, so a double click on the caption maximizes it;
# the maximized size is not stored.
frame_geometry() {
    xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
# Openbox sizes a window by Alt + right-button drag from the nearest edge or corner.
wm_drag() { # x y dx dy
    xdotool mousemove "$1" "$2"
    sleep 0.2
    xdotool keydown alt mousedown 3
    sleep 0.2
    xdotool mousemove_relative -- $(($3 / 2)) $(($4 / 2))
    sleep 0.2
    xdotool mousemove_relative -- $(($3 - $3 / 2)) $(($4 - $4 / 2))
    sleep 0.2
    xdotool mouseup 3 keyup alt
    sleep 0.8
}
menu_choose() { # the number of Down presses in the right-click menu
    local x y w h
    read -r x y w h <<<"$(frame_geometry)"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
    sleep 0.7
    xdotool key --delay 60 $(printf 'Down %.0s' $(seq "$1")) Return
    sleep 1
}
printf '[MAIN]\nMODE=102\nWIN_X=100\nWIN_Y=100\n' >"$settings"
if start; then
    read -r functions decorations <<<"$(motif "$window" | awk -F', ' '{print $2, $3}')"
    [ $((functions & 0x10)) -eq 0 ] && [ $((functions & 0x08)) -ne 0 ] &&
        [ $((decorations & 0x40)) -eq 0 ] && pass ||
        fail "framed window hints: functions $functions, decorations $decorations"
    # The analog meter keeps its width at four times its height, whichever edge is dragged.
    read -r x y w h <<<"$(frame_geometry)"
    wm_drag $((x + w - 5)) $((y + h / 2)) 120 0
    read -r x y w h <<<"$(frame_geometry)"
    [ "$w" -gt 480 ] && [ "$h" -eq $((w / 4)) ] && pass || fail "right edge: $w x $h"
    wm_drag $((x + w / 2)) $((y + h - 5)) 0 -40
    read -r x y w h <<<"$(frame_geometry)"
    [ "$h" -lt 150 ] && [ "$w" -eq $((4 * h)) ] && pass || fail "bottom edge: $w x $h"
    wm_drag $((x + w - 5)) $((y + h - 5)) 60 30
    read -r x y w h <<<"$(frame_geometry)"
    [ "$h" -eq $((w / 4)) ] && pass || fail "corner: $w x $h"
    sized="${w}x$h"
    # Maximized by a double click on the caption, then ended: the size before it is kept.
    xdotool mousemove $((x + w / 2)) $((y - 8)) click --repeat 2 --delay 80 1
    sleep 1
    xprop -id "$window" _NET_WM_STATE | grep -q MAXIMIZED && pass || fail "not maximized"
    stop
    stored="$(sed -n 's/^ANALOGX=//p' "$settings")x$(sed -n 's/^ANALOGY=//p' "$settings")"
    [ "$stored" = "$sized" ] && pass || fail "analog size stored as $stored, the window had $sized"
fi

# Frame and top-most change in place (the window is never unmapped); the frameless window has a
# thin border, and a sizing border while Ctrl is held; top-most holds across a view switch.
printf '[MAIN]\nMODE=101\nWIN_X=100\nWIN_Y=100\n' >"$settings"
if start; then
    xev -id "$window" -event structure >"$work/xev.log" 2>&1 &
    xev=$!
    sleep 0.3
    menu_choose 9 # frameless
    [ "$(motif "$window" | awk -F', ' '{print $3}')" = 0x0 ] && pass || fail "still decorated"
    capture frameless 382x72
    [ "$(pixel 0 0)" = "96 96 96" ] && [ "$(pixel 381 71)" = "96 96 96" ] && is_black 1 1 && pass ||
        fail "no thin border: $(pixel 0 0), $(pixel 1 1)"
    xdotool keydown ctrl
    sleep 0.5
    capture frameless-ctrl 382x72
    xdotool keyup ctrl
    [ "$(pixel 2 2)" = "176 176 176" ] && [ "$(pixel 379 69)" = "176 176 176" ] && pass ||
        fail "no sizing border while Ctrl is held: $(pixel 2 2)"
    sleep 0.5
    capture frameless-again 382x72
    is_black 1 1 && pass || fail "the sizing border stays after Ctrl: $(pixel 1 1)"
    menu_choose 8 # top-most
    xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && pass || fail "not on top"
    menu_choose 7 # the oscilloscope
    capture scope-on-top 364x130
    xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && pass ||
        fail "top-most lost at the view switch"
    kill "$xev"
    wait_bounded "$xev" 5
    unmaps=$(grep -c UnmapNotify "$work/xev.log")
    [ "$unmaps" -eq 0 ] && pass || fail "the window was unmapped $unmaps times"
    stop
    grep -q '^NoFrame=1$' "$settings" && grep -q '^MostTop=1$' "$settings" &&
        grep -q '^SCOPEX=362$' "$settings" && grep -q '^DECIBELX=380$' "$settings" && pass ||
        fail "frame, top-most or sizes not saved: $(tr '\n' ' ' <"$settings")"
fi

# At a display scale of 2, set by hand (QT_SCALE_FACTOR, 1.5 rounded to 2) or by the desktop
# (Xft.dpi 192), the window is its stored size in logical pixels, twice that in device pixels,
# and shows the same picture with each pixel a 2 x 2 block but its text, drawn at device
# resolution: the decibel meter on the tone, shot at scale 1 and at scale 2, is the same outside
# the text once the first is enlarged by replication (below the left channel's lamps, whose
# count follows the tone's level at the moment of the shot; the first of them must be lit), and
# the title differs from its enlarged self. Its frames come from images shared with the X server of the
# window's device size, and the stored sizes do not change.
size_keys() { sed -n '/^\[SIZE\]/,/^\[[A-Z]*\]$/p' "$settings" | grep -v '^\['; }
printf '[MAIN]\nMODE=101\nWIN_X=100\nWIN_Y=100\n' >"$settings"
if start; then
    capture scale-1 380x70
    stop
    sizes=$(size_keys)
    convert "$work/scale-1.png" -sample 200% -crop 760x92+0+48 +repage "$work/scale-1-doubled.png"
    # The text is drawn at device resolution, so it is left out: the title's band (logical rows
    # 26 to 41) and the R label's columns (0 to 20).
    masks=(-fill black -draw 'rectangle 0,4 759,35' -draw 'rectangle 0,0 41,91')
    convert "$work/scale-1-doubled.png" "${masks[@]}" "$work/scale-1-masked.png"
    for how in QT_SCALE_FACTOR Xft.dpi; do
        if [ "$how" = QT_SCALE_FACTOR ]; then
            export QT_SCALE_FACTOR=1.5
        else
            echo 'Xft.dpi: 192' | xrdb -merge
        fi
        if start; then
            capture "scale-2-$how" 760x140
            [ "$(pixel 46 32)" = "24 240 24" ] && pass ||
                fail "scale 2 ($how): first lamp not lit: $(pixel 46 32)"
            convert "$shot" -crop 760x92+0+48 +repage "$work/scale-2-below.png"
            convert "$work/scale-2-below.png" "${masks[@]}" "$work/scale-2-masked.png"
            differing=$(compare -metric AE "$work/scale-1-masked.png" "$work/scale-2-masked.png" null: 2>&1)
            [ "$differing" = 0 ] && pass ||
                fail "scale 2 ($how): $differing pixels outside the text differ from the replicated scale-1 picture"
            convert "$work/scale-2-below.png" -crop 760x32+0+4 +repage "$work/title-2.png"
            convert "$work/scale-1-doubled.png" -crop 760x32+0+4 +repage "$work/title-1.png"
            sharp=$(compare -metric AE "$work/title-1.png" "$work/title-2.png" null: 2>&1)
            [ "${sharp:-0}" -gt 100 ] && pass ||
                fail "scale 2 ($how): the title is not drawn at device resolution ($sharp pixels differ)"
            shared=$(grep '/SYSV' /proc/"$app"/maps | while read -r range _; do
                echo $((0x${range#*-} - 0x${range%-*}))
            done | sort -n | xargs)
            image=$(((760 * 140 * 4 + 4095) / 4096 * 4096))
            backbuffer=$(((480 * 170 * 4 + 4095) / 4096 * 4096))
            case "$shared" in
            "$backbuffer $image" | "$backbuffer $image $image") pass ;;
            *) fail "scale 2 ($how): shared memory '$shared', expected images of $image bytes and $backbuffer" ;;
            esac
            stop
            [ "$(size_keys)" = "$sizes" ] && pass || fail "scale 2 ($how): stored sizes changed"
        fi
        unset QT_SCALE_FACTOR
        xrdb -remove 2>/dev/null
    done
fi

# Glass only where a compositor runs: the window is opaque (depth 24) without one, made again
# translucent (depth 32) when one starts, and opaque again when it stops, showing the view
# throughout.
depth() {
    # While the window is made again there is none for a moment (and xwininfo given no id
    # would wait for a click).
    local id
    id=$(window_id)
    [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | awk '/Depth:/ {print $2}'
}
wait_depth() { # depth
    for _ in $(seq 80); do
        [ "$(depth)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
printf '[MAIN]\nMODE=101\nWIN_X=100\nWIN_Y=100\n' >"$settings"
if start; then
    [ "$(depth)" = 24 ] && pass || fail "opaque window without a compositor: depth $(depth)"
    xcompmgr >"$work/xcompmgr.log" 2>&1 &
    compositor=$!
    wait_depth 32 && pass || fail "no translucent window under a compositor: depth $(depth)"
    # The translucent window's frames come from images shared with the X server too: beside
    # the BackBuffer's block (480 x 170), two of the window's size (380 x 70). A second tone
    # makes the frames change (a steady picture is not put again).
    window=$(window_id)
    "$signal_tool" --tone 20 3 "$work/beep.wav" && paplay --device=ondrel_test "$work/beep.wav" 2>/dev/null &
    SESSION_PIDS+=("$!")
    sleep 1.5
    shared=$(grep '/SYSV' /proc/"$app"/maps | while read -r range _; do
        echo $((0x${range#*-} - 0x${range%-*}))
    done | sort -n | xargs)
    image=$(((380 * 70 * 4 + 4095) / 4096 * 4096)) backbuffer=$(((480 * 170 * 4 + 4095) / 4096 * 4096))
    [ "$shared" = "$image $image $backbuffer" ] && pass ||
        fail "translucent: shared memory '$shared', expected two images of $image bytes and $backbuffer"
    # What the server holds: black is glass (the tint's alpha, not opaque), a lit lamp opaque.
    if xwd -silent -id "$window" -out "$work/translucent.xwd" 2>/dev/null; then
        xwd_field() { od -An -t u4 --endian=big -j $(($1 * 4)) -N 4 "$work/translucent.xwd" | tr -d ' '; }
        header=$(xwd_field 0) line=$(xwd_field 12) colours=$(xwd_field 19) order=$(xwd_field 7)
        alpha() { # x y: the pixel's alpha byte
            local at=$((header + colours * 12 + $2 * line + $1 * 4))
            [ "$order" = 0 ] && at=$((at + 3))
            od -An -t u1 -j "$at" -N 1 "$work/translucent.xwd" | tr -d ' '
        }
        [ "$(alpha 2 2)" = 153 ] && [ "$(alpha 23 16)" = 255 ] && pass ||
            fail "translucent: alpha of black $(alpha 2 2) (expected 153), of a lit lamp $(alpha 23 16) (expected 255)"
    else
        fail "translucent: no picture of the window from the server"
    fi
    kill "$compositor"
    wait_bounded "$compositor" 5
    wait_depth 24 && pass || fail "still translucent after the compositor stopped: $(depth)"
    window=$(window_id)
    sleep 1
    capture decibel-after-compositor 380x70
    [ "$(pixel 23 16)" = "24 240 24" ] && pass || fail "no picture after the compositor: $(pixel 23 16)"
    stop
fi

# Settings survive SIGTERM and come back: view, size and position.
printf '[MAIN]\nMODE=107\nWIN_X=240\nWIN_Y=160\n[SIZE]\nSCOPEX=300\nSCOPEY=100\n' >"$settings"
start && stop
saved_x=$(sed -n 's/^WIN_X=//p' "$settings")
saved_y=$(sed -n 's/^WIN_Y=//p' "$settings")
grep -q '^SCOPEX=300$' "$settings" && grep -q '^SCOPEY=100$' "$settings" && pass ||
    fail "scope size not saved: $(grep SCOPE "$settings" | tr '\n' ' ')"
start && {
    capture scope-again 300x100
    stop
}
[ "$(sed -n 's/^WIN_X=//p' "$settings")" = "$saved_x" ] &&
    [ "$(sed -n 's/^WIN_Y=//p' "$settings")" = "$saved_y" ] && pass ||
    fail "position moved: $saved_x,$saved_y then $(sed -n 's/^WIN_[XY]=//p' "$settings" | tr '\n' ,)"
[ "$saved_x" = 240 ] && [ "$saved_y" = 160 ] && pass || fail "position $saved_x,$saved_y, expected 240,160"

# A stored position no screen shows (a monitor unplugged since): the window comes up on the
# screen (1280 x 800 here), and a later close stores where it really was.
printf '[MAIN]\nMODE=101\nWIN_X=-5000\nWIN_Y=4000\n' >"$settings"
if start; then
    read -r ax ay <<<"$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')"
    [ "$ax" -ge 0 ] && [ "$ax" -lt 1280 ] && [ "$ay" -ge 0 ] && [ "$ay" -lt 800 ] && pass ||
        fail "placement: a window stored at -5000,4000 shows at $ax,$ay, off the screen"
    stop
    [ "$(sed -n 's/^WIN_X=//p' "$settings")" -ge 0 ] && [ "$(sed -n 's/^WIN_Y=//p' "$settings")" -lt 800 ] &&
        pass || fail "placement: stored $(grep WIN_ "$settings" | tr '\n' ' ')"
fi

# What is playing, from the menu. A second sink becomes the default source's home (its monitor
# records silence); a tone at bin 10 plays into the default sink. Item 11 of the menu records
# the recording device, item 12 what is playing; the choice switches live, is saved as
# [CAPTURE] Source=1 only when it is what is playing, and comes back at the next start. Then
# the other sink becomes the default, with the tone: the program follows it.
pactl load-module module-null-sink sink_name=ondrel_other rate=22050 channels=2 >/dev/null
pacat --playback --device=ondrel_other --latency-msec=20 /dev/zero 2>/dev/null &
SESSION_PIDS+=("$!")
pactl set-default-source ondrel_other.monitor
"$signal_tool" --tone 10 60 "$work/tone10.wav" || exit 1
paplay --device=ondrel_test "$work/tone10.wav" 2>/dev/null &
tone10=$!
SESSION_PIDS+=("$tone10")
bar10() { # the tallest bar at bins 9 to 11 of the detailed spectrum, after a fresh capture
    import -window "$window" "$work/source.png" 2>/dev/null || { echo 0; return; }
    shot="$work/source.png"
    largest lit_bar 9 10 11
}
wait_bar10() { # lit (> 20) or dark (< 5), within SECONDS; prints the seconds it took
    local started now
    started=$(date +%s.%N)
    for _ in $(seq $(($2 * 10))); do
        if [ "$1" = lit ]; then [ "$(bar10)" -gt 20 ] && break; else [ "$(bar10)" -lt 5 ] && break; fi
        sleep 0.1
    done
    now=$(date +%s.%N)
    awk -v a="$started" -v b="$now" 'BEGIN { printf "%.2f", b - a }'
    if [ "$1" = lit ]; then [ "$(bar10)" -gt 20 ]; else [ "$(bar10)" -lt 5 ]; fi
}
printf '[MAIN]\nMODE=103\nWIN_X=100\nWIN_Y=100\n' >"$settings"
if start; then
    wait_bar10 dark 3 >/dev/null && pass || fail "source: the recording device hears the playing tone"
    menu_choose 12 # 再生中の音
    took=$(wait_bar10 lit 3) && pass || fail "source: no tone after choosing what is playing"
    echo "what is playing: the tone drawn $took s after the menu choice"
    menu_choose 11 # 録音デバイス
    wait_bar10 dark 3 >/dev/null && pass || fail "source: the tone stays after choosing the recording device"
    menu_choose 12
    wait_bar10 lit 3 >/dev/null && pass || fail "source: no tone after choosing what is playing again"
    stop
    grep -q '^\[CAPTURE\]$' "$settings" && [ "$(tail -n 1 "$settings")" = Source=1 ] && pass ||
        fail "source: what is playing not saved: $(tr '\n' ' ' <"$settings")"
fi
if start; then
    wait_bar10 lit 3 >/dev/null && pass || fail "source: what is playing not restored at start"
    # Headphones plugged in: the sound goes to another sink (not heard yet), which then
    # becomes the default.
    kill "$tone10" 2>/dev/null
    paplay --device=ondrel_other "$work/tone10.wav" 2>/dev/null &
    tone10=$!
    SESSION_PIDS+=("$tone10")
    wait_bar10 dark 3 >/dev/null && pass || fail "source: a sink that is not the default is heard"
    pactl set-default-sink ondrel_other
    took=$(wait_bar10 lit 2) && pass || fail "source: the new default sink was not followed within 2 s"
    echo "what is playing: the new default sink followed, tone drawn after $took s"
    pactl set-default-source ondrel_test.monitor # silent now
    menu_choose 11
    wait_bar10 dark 3 >/dev/null && pass || fail "source: the tone stays after choosing the recording device"
    stop
    grep -q 'CAPTURE\|Source' "$settings" && fail "source: the recording device wrote a CAPTURE section" ||
        pass
fi
pactl set-default-sink ondrel_test
pactl set-default-source ondrel_test.monitor

# One program's sound, from the submenu after what is playing (item 13, opened with Right): the
# recording device hears silence (the other sink's monitor); a program that calls itself
# "TenPlayer" plays the tone into the default sink. Its name comes first in the list (the silent
# players are "pacat"), so Return picks it: the tone is drawn, and the choice is saved as
# Source=2 with its name. At the next start it is recorded again; when it ends the views fall
# silent, and when it plays again (a new stream) the tone comes back without a new choice.
kill "$tone10" 2>/dev/null
pactl set-default-source ondrel_other.monitor
ten_player() {
    paplay --client-name=TenPlayer --device=ondrel_test "$work/tone10.wav" 2>/dev/null &
    tone10=$!
    SESSION_PIDS+=("$tone10")
}
ten_player
printf '[MAIN]\nMODE=103\nWIN_X=100\nWIN_Y=100\n' >"$settings"
if start; then
    wait_bar10 dark 3 >/dev/null && pass || fail "program: the recording device hears the tone"
    read -r x y w h <<<"$(frame_geometry)"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 3
    sleep 0.7
    xdotool key --delay 60 $(printf 'Down %.0s' $(seq 13)) Right
    sleep 0.7
    xdotool key Return
    took=$(wait_bar10 lit 3) && pass || fail "program: no tone after choosing TenPlayer"
    echo "one program: the tone drawn $took s after the choice"
    stop
    grep -q '^Source=2$' "$settings" && grep -q '^Program=TenPlayer$' "$settings" && pass ||
        fail "program: not saved: $(tr '\n' ' ' <"$settings")"
fi
if start; then
    wait_bar10 lit 3 >/dev/null && pass || fail "program: TenPlayer not recorded again at start"
    kill "$tone10" 2>/dev/null
    wait_bar10 dark 3 >/dev/null && pass || fail "program: the tone stays after TenPlayer ended"
    ten_player
    took=$(wait_bar10 lit 3) && pass || fail "program: TenPlayer's new stream is not heard"
    echo "one program: a new stream of it drawn after $took s"
    stop
fi
kill "$tone10" 2>/dev/null
pactl set-default-source ondrel_test.monitor

# No sound server: the message box, answered by the test, then the program ends without
# saving.
printf '[MAIN]\nMODE=101\nPOWER=77\n' >"$settings"
PULSE_SERVER=unix:$work/no-such-server "$work/bin/ondrel" >>"$work/app.log" 2>&1 &
app=$!
box=""
for _ in $(seq 100); do
    # The box carries the platform's default caption (the program's name) and a real size;
    # Qt's own 1 × 1 helper windows have the same name.
    box=$(xwininfo -root -tree | grep '"Ondrel": (' | awk '{
        for (i = 2; i <= NF; ++i) {
            if ($i ~ /^[0-9]+x[0-9]+\+/) {
                split($i, size, /[x+]/)
                if (size[1] > 100 && size[2] > 50) { print $1; exit }
                break
            }
        }
    }')
    [ -n "$box" ] && break
    sleep 0.1
done
if [ -n "$box" ]; then
    pass
    shot="$work/message.png"
    sleep 0.5
    import -window "$box" "$shot" 2>/dev/null
    [ "$(convert "$shot" -format '%[fx:standard_deviation>0.05]' info: 2>/dev/null)" = 1 ] &&
        pass || fail "the message box shows no text"
    [ -n "${ONDREL_KEEP_SHOTS:-}" ] && cp "$shot" "$ONDREL_KEEP_SHOTS"/
    xdotool windowactivate --sync "$box" key Return 2>/dev/null || xdotool key Return
else
    fail "no message box without a sound server"
fi
for _ in $(seq 50); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
    fail "the program still runs after its message box"
    kill "$app"
fi
wait "$app"
app=""
[ "$(cat "$settings")" = "$(printf '[MAIN]\nMODE=101\nPOWER=77')" ] && pass ||
    fail "the settings were rewritten after a failed start"

echo "desktop: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
