#!/usr/bin/env bash
# The Windows program under Wine on a virtual display with a window manager, recording from a
# private PulseAudio server through Wine's own PulseAudio driver:
# - with MODE=103 stored and a tone at transform bin 10 playing, the bar stands at bin 10;
# - a right click opens the window menu with the program's items first (Down, Enter chooses
#   the decibel meter: client 380 x 70), and its access key O chooses the oscilloscope
#   (client 362 x 128), and its tenth item opens the options window, whose check box "sin 窓を
#   適用する" then clears OnFilter;
# - closing the window writes "Program Data\Level.dat" beside ondrel.exe: 23 keys in their
#   order, MODE=107;
# - in Wine's own desktop, dragging the analog meter's right edge and then its bottom edge
#   keeps the client area at 4:1 (WM_SIZING with the real edge);
# - a logoff (Wine's end of session) closes the program the normal way, and it saves;
# - with what is playing stored, which this Wine cannot record (no loopback), a message says
#   so and the program records the recording device; chosen from the menu, the same;
# - at 192 dpi (Wine's LogPixels, a 200 % display) the program, aware of each monitor's DPI by
#   its manifest, draws the decibel meter at twice its stored size with each pixel a 2 x 2
#   block but its text drawn at 192 dpi, scales its options window with the DPI, and stores
#   the sizes unchanged;
# - with no sound server, Wine has no input device: the MMSYSERR_BADDEVICEID message box
#   appears, OK ends the program, and nothing is saved;
# - the texts follow the user's language: all of the above runs in Japanese (ja_JP.UTF-8), and
#   with en_US.UTF-8 the message box without a sound server is English (its text read back
#   with GetWindowTextW) and the menu's items have their English access keys.
#
# - the options window, sent WM_DPICHANGED for 192 dpi in its own process
#   (ondrel_options_dpi_tests.exe), takes the suggested rectangle and lays out its controls and
#   font at the new DPI, and back at 96.
#
#   [ONDREL_KEEP_PICTURES=folder] wine-desktop-test.sh ONDREL_EXE DEMO_SIGNAL WINE_PREFIX TEXTS_EXE \
#       OPTIONS_DPI_TESTS_EXE
set -u
ondrel=$1
signal_tool=$2
export WINEPREFIX=$3 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
texts_tool=$4
options_dpi_tests=$5
here=$(cd "$(dirname "$0")" && pwd)
SESSION_PIDS=()
. "$here/../../scripts/test-session.sh"

work=$(mktemp -d)
failures=0
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    wineserver -k 2>/dev/null
    session_stop
    # ONDREL_KEEP_PICTURES=folder keeps the screenshots for a look.
    [ -n "${ONDREL_KEEP_PICTURES:-}" ] && cp "$work"/*.png "$ONDREL_KEEP_PICTURES"/ 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Wine takes the user's language from the Unix locale; the two locales are made for this test
# alone (the machine may have neither).
export LOCPATH=$work/locale
mkdir -p "$LOCPATH"
for locale in ja_JP en_US; do
    localedef -i "$locale" -f UTF-8 "$LOCPATH/$locale.UTF-8" 2>/dev/null ||
        { echo "FAIL: localedef cannot make $locale.UTF-8"; exit 1; }
done
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=ja_JP.UTF-8
# The texts of our windows, read from outside the program (see WindowTexts.cpp).
window_texts() { # message
    wine "$texts_tool" "$1" 2>/dev/null | tr -d '\r'
}

export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
session_start_sound "$work" || exit 1
session_start_display "$work" || exit 1
"$signal_tool" --tone 10 120 "$work/tone.wav" || exit 1
paplay --device=ondrel_test "$work/tone.wav" 2>/dev/null &
SESSION_PIDS+=("$!")

mkdir -p "$work/bin/Program Data"
cp "$ondrel" "$work/bin/ondrel.exe"
settings="$work/bin/Program Data/Level.dat"
printf '[MAIN]\r\nMODE=103\r\n' >"$settings"

# Waits up to SECONDS for a process of ours to end; false (and the process killed) if not.
wait_bounded() { # pid seconds
    for _ in $(seq $(($2 * 10))); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null
    return 1
}
find_window() { # title pattern
    xwininfo -root -tree 2>/dev/null | grep -F "$1" | head -n 1 | awk '{print $1}'
}
wait_window() { # title pattern, seconds
    local id=""
    for _ in $(seq $(($2 * 10))); do
        id=$(find_window "$1")
        [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && break
        id=""
        sleep 0.1
    done
    echo "$id"
}
client_size() {
    xwininfo -id "$window" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}
wait_size() { # expected, seconds
    for _ in $(seq $(($2 * 10))); do
        [ "$(client_size)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
lit_count() { # x y0 y1 of the last screenshot
    convert "$shot" -crop "1x$(($3 - $2 + 1))+$1+$2" -threshold 0 -format '%[fx:int(mean*h+0.5)]' info:
}
right_click_menu() {
    xdotool mousemove --window "$window" 100 40 click 3
    sleep 1.5 # the pop-up is drawn and takes the keyboard
}

# 1. The stored view with a tone at bin 10.
(cd "$work/bin" && exec wine ondrel.exe) >"$work/app.log" 2>&1 &
app=$!
window=$(wait_window 'Ver.1.41' 30)
[ -n "$window" ] || { fail "no window appeared"; tail -n 20 "$work/app.log"; exit 1; }
wait_size 360x128 5 || fail "spectrum-detail: client area $(client_size), expected 360x128"
sleep 2.5 # the bars settle on the tone
shot=$work/spectrum-detail.png
import -window "$window" "$shot" 2>/dev/null || fail "no screenshot"
tone=0
for x in 9 10 11; do
    n=$(lit_count $x 20 127)
    [ "$n" -gt "$tone" ] && tone=$n
done
far=$(lit_count 150 20 127)
echo "spectrum-detail: bar at bin 10 has $tone lit pixels, at bin 150 $far"
[ "$tone" -gt 20 ] && [ "$tone" -gt $((3 * far)) ] || fail "no bar at bin 10 ($tone against $far)"

# 2. The right-click menu: the program's items come first.
xdotool windowactivate --sync "$window" 2>/dev/null
right_click_menu
xdotool key Down Return
wait_size 380x70 5 && echo "menu: the first item is the decibel meter" ||
    fail "the first menu item did not choose the decibel meter: client $(client_size)"
right_click_menu
xdotool key o
wait_size 362x128 5 && echo "menu: O chooses the oscilloscope" ||
    fail "O in the menu did not choose the oscilloscope: client $(client_size)"

# The options window: the tenth of the program's items; a click on "sin 窓を適用する" clears
# OnFilter, which the save below must show.
right_click_menu
xdotool key Down Down Down Down Down Down Down Down Down Down Return
options=$(wait_window '"Ondrel オプションウィンドウ"' 5)
if [ -z "$options" ]; then
    fail "the options window did not show"
else
    sleep 1
    timeout 10 import -window "$options" "$work/options.png" 2>/dev/null
    options_size=$(identify -format '%w %h' "$work/options.png" 2>/dev/null)
    echo "options window: client ${options_size/ /x}"
    xdotool mousemove --window "$options" 12 73 click 1
    sleep 0.5
fi

# 3. Closing (the window menu's Close, access key C) saves the settings. Not Alt+F4 sent to
# the window: the window is gone before the Alt release arrives, Wine keeps Alt down, and the
# next program's message box was closed by it.
right_click_menu
xdotool key c
if ! wait_bounded "$app" 20; then
    fail "the program did not end within 20 s of closing its window"
fi
app=""
keys=$(tr -d '\r' <"$settings" | grep '=' | cut -d= -f1 | tr '\n' ' ')
expected="MODE POWER REDRAWLOW WIN_X WIN_Y MostTop NoFrame LevelSmooth DecreaseQuantity OnFilter \
ANALOGX ANALOGY DECIBELX DECIBELY SCOPEX SCOPEY TRACEX TRACEY DIGITALX DIGITALY LeftReversal \
RightReversal ColorStyle "
[ "$keys" = "$expected" ] && echo "saved: 23 keys in order" || fail "saved keys: $keys"
tr -d '\r' <"$settings" | grep -qx 'MODE=107' && echo "saved: MODE=107" || fail "MODE=107 not saved"
tr -d '\r' <"$settings" | grep -qx 'OnFilter=0' && echo "saved: OnFilter=0 from the options window" ||
    fail "the options window's check box did not clear OnFilter"
tr -d '\r' <"$settings" | grep -qx 'POWER=100' || fail "POWER changed: $(grep POWER "$settings")"

# 4. A logoff ends the program the normal way (WM_QUERYENDSESSION, WM_ENDSESSION): saved.
printf '[MAIN]\r\nMODE=106\r\n' >"$settings"
(cd "$work/bin" && exec wine ondrel.exe) >>"$work/app.log" 2>&1 &
app=$!
window=$(wait_window 'Ver.1.41' 30)
[ -n "$window" ] || fail "no window appeared for the logoff"
wine wineboot --end-session >/dev/null 2>&1
wait_bounded "$app" 20 || fail "the program did not end at the logoff"
app=""
[ "$(tr -d '\r' <"$settings" | grep -c '=')" -eq 23 ] && echo "logoff: the settings were saved" ||
    fail "the settings were not saved at the logoff: $(tr '\r\n' '  ' <"$settings")"

# 5. The analog meter keeps 4:1 whichever edge is dragged. A window manager sizes windows
# itself, so this runs in Wine's own desktop, where Wine runs the sizing loop and sends
# WM_SIZING with the edge: the right edge +64 gives client 544 x 136, then the bottom edge
# +40 gives 704 x 176, which the close stores.
printf '[MAIN]\r\nMODE=102\r\nWIN_X=100\r\nWIN_Y=100\r\n' >"$settings"
(cd "$work/bin" && exec wine explorer /desktop=ondrel,800x600 ondrel.exe) >>"$work/app.log" 2>&1 &
app=$!
window=$(wait_window 'Ver.1.41' 30)
outer() { # "x y width height" of the window within Wine's desktop
    xwininfo -id "$window" 2>/dev/null |
        awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
             /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
drag() { # from x y, by dx dy
    xdotool mousemove "$1" "$2" sleep 0.3 mousedown 1 sleep 0.3 \
        mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2)) sleep 0.3 \
        mousemove $(($1 + $3)) $(($2 + $4)) sleep 0.3 mouseup 1
    sleep 1
}
if [ -z "$window" ]; then
    fail "no window appeared in Wine's desktop"
else
    # The window appears before it takes the view's size (480 x 120): drag only from there.
    for _ in $(seq 50); do
        read -r x y w h <<<"$(outer)"
        [ "${w:-0}" -ge 480 ] && break
        sleep 0.1
    done
    drag $((x + w - 1)) $((y + h / 2)) 64 0
    read -r x y w2 h2 <<<"$(outer)"
    echo "analog, right edge +64: outer ${w}x${h} -> ${w2}x${h2}"
    drag $((x + w2 / 2)) $((y + h2 - 1)) 0 40
    read -r x y w3 h3 <<<"$(outer)"
    echo "analog, bottom edge +40: outer ${w2}x${h2} -> ${w3}x${h3}"
    right_click_menu
    xdotool key c
    wait_bounded "$app" 20 || fail "the program in Wine's desktop did not end"
    stored=$(tr -d '\r' <"$settings" | grep -E '^ANALOG[XY]=' | tr '\n' ' ')
    [ "$stored" = "ANALOGX=704 ANALOGY=176 " ] && echo "analog: stored 704 x 176" ||
        fail "analog: stored $stored, expected 704 x 176"
fi
app=""

# 6. What is playing stored: this Wine cannot record a loopback, so the message says so, and
# after OK the program records the recording device (the tone at bin 10 shows). Chosen again
# from the menu (its twelfth item), the same; the close stores no CAPTURE section.
find_box() {
    # Titled by Wine, in the user's language.
    xwininfo -root -tree 2>/dev/null | grep -E '"(Error|エラー)": \("ondrel.exe"' | awk '{print $1}'
}
# Waits up to 30 s for the program's message box, while the program runs; prints its id.
wait_box() {
    local box=""
    for _ in $(seq 300); do
        box=$(find_box)
        [ -n "$box" ] && break
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    echo "$box"
}
answer_box() { # what for
    local box bw bh
    box=$(wait_box)
    [ -n "$box" ] || { fail "no message box $1"; return 1; }
    sleep 1 # drawn
    timeout 10 import -window "$box" "$work/playing-message.png" 2>/dev/null
    read -r bw bh <<<"$(identify -format '%w %h' "$work/playing-message.png" 2>/dev/null)"
    echo "message box $1: ${bw}x${bh}"
    xdotool mousemove --window "$box" $((bw / 2)) $((bh - 20)) click 1
    sleep 1
}
printf '[MAIN]\r\nMODE=103\r\n[CAPTURE]\r\nSource=1\r\n' >"$settings"
(cd "$work/bin" && exec wine ondrel.exe) >>"$work/app.log" 2>&1 &
app=$!
answer_box "for what is playing at start"
window=$(wait_window 'Ver.1.41' 30)
if [ -z "$window" ]; then
    fail "no window after the fallback to the recording device"
else
    wait_size 360x128 5
    sleep 2.5
    shot=$work/fallback.png
    import -window "$window" "$shot" 2>/dev/null
    tone=0
    for x in 9 10 11; do
        n=$(lit_count $x 20 127)
        [ "$n" -gt "$tone" ] && tone=$n
    done
    [ "$tone" -gt 20 ] && echo "fallback: the recording device records (bar at bin 10: $tone)" ||
        fail "fallback: no bar at bin 10 from the recording device ($tone)"
    xdotool windowactivate --sync "$window" 2>/dev/null
    right_click_menu
    xdotool key Down Down Down Down Down Down Down Down Down Down Down Down Return
    answer_box "for what is playing from the menu"
    kill -0 "$app" 2>/dev/null && echo "fallback: still running after the menu's choice" ||
        fail "the program ended after what is playing failed from the menu"
    right_click_menu
    xdotool key c
    wait_bounded "$app" 20 || fail "the program did not end after the fallback"
    [ "$(tr -d '\r' <"$settings" | grep -c '=')" -eq 23 ] && ! grep -q CAPTURE "$settings" &&
        echo "fallback: saved as the recording device, 23 keys" ||
        fail "fallback: saved $(tr '\r\n' '  ' <"$settings")"
fi
app=""

# 6b. One program's sound stored: this Wine records no process tree (it reports a Windows older
# than build 20348, or refuses the process loopback), so its message comes first, then the one
# for what is playing (no loopback either), and the recording device records.
printf '[MAIN]\r\nMODE=103\r\n[CAPTURE]\r\nSource=2\r\nProgram=player.exe\r\n' >"$settings"
(cd "$work/bin" && exec wine ondrel.exe) >>"$work/app.log" 2>&1 &
app=$!
box=$(wait_box)
if [ -z "$box" ]; then
    fail "one program: no message at start"
else
    sleep 1
    window_texts message | grep -qF "プログラムの音を録音できません" &&
        echo "one program: the message says it cannot be recorded here" ||
        fail "one program: the first message reads: $(window_texts message | tr '\n' '|')"
    answer_box "for one program at start"
    answer_box "for what is playing after one program"
    window=$(wait_window 'Ver.1.41' 30)
    if [ -z "$window" ]; then
        fail "one program: no window after the fallbacks"
    else
        xdotool windowactivate --sync "$window" 2>/dev/null
        right_click_menu
        xdotool key c
        wait_bounded "$app" 20 || fail "one program: the program did not end"
        ! grep -q CAPTURE "$settings" && echo "one program: saved as the recording device" ||
            fail "one program: saved $(tr '\r\n' '  ' <"$settings")"
    fi
fi
app=""

# 7. A window stored where a minimized one sits (-32000, as a close from the task bar stored it
# before) comes up on the screen.
printf '[MAIN]\r\nMODE=101\r\nWIN_X=-32000\r\nWIN_Y=-32000\r\n' >"$settings"
(cd "$work/bin" && exec wine ondrel.exe) >>"$work/app.log" 2>&1 &
app=$!
window=$(wait_window 'Ver.1.41' 30)
if [ -z "$window" ]; then
    fail "placement: no viewable window for a position stored at -32000"
else
    read -r ax ay <<<"$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print x, y}')"
    [ "$ax" -ge 0 ] && [ "$ax" -lt 1280 ] && [ "$ay" -ge 0 ] && [ "$ay" -lt 800 ] &&
        echo "placement: a window stored at -32000 shows at $ax,$ay" ||
        fail "placement: a window stored at -32000 shows at $ax,$ay, off the screen"
    right_click_menu
    xdotool key c
    wait_bounded "$app" 20 || fail "the program did not end after the placement check"
fi
app=""

# 8. At 192 dpi. The manifest asks for per-monitor awareness (and the common controls' current
# look); Wine takes the DPI from the registry when a program starts.
for declared in PerMonitorV2 Microsoft.Windows.Common-Controls; do
    grep -qa "$declared" "$work/bin/ondrel.exe" || fail "the manifest does not declare $declared"
done
# The file the last close saved, with the decibel meter chosen.
sed -i 's/^MODE=[0-9]*\r$/MODE=101\r/' "$settings"
sizes_before=$(tr -d '\r' <"$settings" | sed -n '/^\[SIZE\]/,/^\[DIGITAL\]/p')
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
(cd "$work/bin" && exec wine ondrel.exe) >>"$work/app.log" 2>&1 &
app=$!
window=$(wait_window 'Ver.1.41' 30)
if [ -z "$window" ]; then
    fail "192 dpi: no window appeared"
else
    wait_size 760x140 5 && echo "192 dpi: the decibel meter's client is 760x140" ||
        fail "192 dpi: client $(client_size), expected 760x140 (380 x 70 at scale 2)"
    sleep 2
    shot=$work/decibel-192dpi.png
    timeout 10 import -window "$window" "$shot" 2>/dev/null
    # Each 2 x 2 block one colour (the picture equals its top-left pixels enlarged again) but
    # the text, drawn at 192 dpi: the masks are the title's band (logical rows 26 to 41) and
    # the L and R labels' columns (0 to 20). The title has many pixels of its own.
    masks=(-fill black -draw 'rectangle 0,52 759,83' -draw 'rectangle 0,0 41,139')
    convert "$shot" "${masks[@]}" "$work/masked.png"
    convert "$work/masked.png" -sample 50% -sample 200% "$work/blocks.png"
    blocks=$(compare -metric AE "$work/masked.png" "$work/blocks.png" null: 2>&1)
    [ "$blocks" = 0 ] && echo "192 dpi: every pixel a 2 x 2 block outside the text" ||
        fail "192 dpi: $blocks pixels outside the text differ from their 2 x 2 block"
    convert "$shot" -crop 760x32+0+52 +repage "$work/title.png"
    convert "$work/title.png" -sample 50% -sample 200% "$work/title-blocks.png"
    sharp=$(compare -metric AE "$work/title.png" "$work/title-blocks.png" null: 2>&1)
    [ "${sharp:-0}" -gt 100 ] && echo "192 dpi: the title drawn at 192 dpi ($sharp pixels finer than a block)" ||
        fail "192 dpi: the title is not drawn at 192 dpi: $sharp pixels finer than a block"
    lamp=$(convert "$shot" -format '%[fx:int(255*p{46,32}.r+0.5)] %[fx:int(255*p{46,32}.g+0.5)] %[fx:int(255*p{46,32}.b+0.5)]' info: 2>/dev/null)
    [ "$lamp" = "24 240 24" ] || fail "192 dpi: the first lamp is not lit: $lamp"
    right_click_menu
    xdotool key Down Down Down Down Down Down Down Down Down Down Return
    options=$(wait_window '"Ondrel オプションウィンドウ"' 5)
    read -r ow oh <<<"$(xwininfo -id "$options" 2>/dev/null | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')"
    read -r w96 h96 <<<"${options_size:-0 0}"
    echo "192 dpi: options window ${ow}x${oh} (${w96}x${h96} at 96 dpi)"
    [ "${ow:-0}" -ge $((w96 * 9 / 5)) ] && [ "${oh:-0}" -ge $((h96 * 9 / 5)) ] ||
        fail "192 dpi: the options window is not scaled: ${ow}x${oh} against ${w96}x${h96}"
    # The options window may cover the main window now: the close goes to the main window.
    xdotool windowactivate --sync "$window" 2>/dev/null
    right_click_menu
    xdotool key c
    wait_bounded "$app" 20 || fail "the program did not end at 192 dpi"
    sizes_after=$(tr -d '\r' <"$settings" | sed -n '/^\[SIZE\]/,/^\[DIGITAL\]/p')
    [ "$sizes_after" = "$sizes_before" ] && echo "192 dpi: the stored sizes are unchanged" ||
        fail "192 dpi: stored sizes changed: $sizes_after"
fi
app=""
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1

# 9. No sound server: the message box, then the end, and nothing saved.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
before=$(md5sum <"$settings")
(cd "$work/bin" && PULSE_SERVER=unix:$work/no-such-server exec wine ondrel.exe) \
    >"$work/app-nosound.log" 2>&1 &
app=$!
box=$(wait_box)
if [ -z "$box" ]; then
    fail "no message box without a sound server"
    kill -0 "$app" 2>/dev/null && echo "(the program runs)" ||
        { wait "$app"; echo "(the program has ended with status $?)"; }
else
    sleep 1 # drawn
    shot=$work/message.png
    timeout 10 import -window "$box" "$shot" 2>/dev/null
    read -r bw bh <<<"$(identify -format '%w %h' "$shot" 2>/dev/null)"
    echo "message box: ${bw}x${bh}"
    window_texts message | grep -qF "エラー内容：MMSYSERR_BADDEVICEID" &&
        echo "ja_JP: the message box in Japanese" ||
        fail "ja_JP: the message box reads: $(window_texts message | tr '\n' '|')"
    kill -0 "$app" 2>/dev/null || fail "the program ended before the message was answered"
    # OK is the box's one button, centred at its foot.
    xdotool mousemove --window "$box" $((bw / 2)) $((bh - 20)) click 1
fi
wait_bounded "$app" 20 || fail "the program did not end after the message"
app=""
[ "$(md5sum <"$settings")" = "$before" ] && echo "no sound server: nothing saved" ||
    fail "the settings changed although the program could not record"

# 10. The options window at a new DPI, in a process of its own.
if (cd "$(dirname "$options_dpi_tests")" &&
    timeout 60 wine "$(basename "$options_dpi_tests")" --gtest_brief=1) >"$work/options-dpi.log" 2>&1 &&
    grep -qE '^\[  PASSED  \] 1 test' "$work/options-dpi.log"; then
    echo "options window: follows WM_DPICHANGED to 192 dpi and back"
else
    fail "options window at a new DPI: $(grep -E 'Failure|Expected|Which is|actual' "$work/options-dpi.log" | head -n 6 | tr '\n' ' ')"
fi

# 11. In English: the message box without a sound server, and the menu's access keys.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
export LANG=en_US.UTF-8
(cd "$work/bin" && PULSE_SERVER=unix:$work/no-such-server exec wine ondrel.exe) \
    >"$work/app-english.log" 2>&1 &
app=$!
box=$(wait_box)
if [ -z "$box" ]; then
    fail "en_US: no message box without a sound server"
else
    sleep 1
    message=$(window_texts message)
    echo "$message" | grep -qF "Error: MMSYSERR_BADDEVICEID" &&
        echo "$message" | grep -qF "The specified device identifier is out of range." &&
        echo "en_US: the message box in English" ||
        fail "en_US: the message box reads: $(echo "$message" | tr '\n' '|')"
    read -r bw bh <<<"$(xwininfo -id "$box" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')"
    xdotool mousemove --window "$box" $((bw / 2)) $((bh - 20)) click 1
fi
wait_bounded "$app" 20 || fail "en_US: the program did not end after the message"
printf '[MAIN]\r\nMODE=101\r\n' >"$settings"
(cd "$work/bin" && exec wine ondrel.exe) >>"$work/app-english.log" 2>&1 &
app=$!
window=$(wait_window 'Ver.1.41' 30)
if [ -z "$window" ]; then
    fail "en_US: no window appeared"
else
    # W is the English menu's key for Always on top (the Japanese menu has no W).
    xdotool windowactivate --sync "$window" 2>/dev/null
    right_click_menu
    xdotool key w
    sleep 1
    xdotool windowactivate --sync "$window" 2>/dev/null
    right_click_menu
    xdotool key c
    wait_bounded "$app" 20 || fail "en_US: the program did not end from its menu's Close"
    tr -d '\r' <"$settings" | grep -qx 'MostTop=1' &&
        echo "en_US: the menu's key W (Always on top) keeps the window on top" ||
        fail "en_US: W in the menu did not choose Always on top: $(tr '\r\n' '  ' <"$settings")"
fi
app=""

[ "$failures" -eq 0 ] && echo "wine desktop: all checks passed" || exit 1
