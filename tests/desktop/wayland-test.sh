#!/usr/bin/env bash
# The real program natively on Wayland: a headless Weston (its CPU renderer, so screenshots show
# what a screen would), a private PulseAudio server playing a tone at transform bin 40 on the
# left channel. The window is translucent there (a compositor always runs): black shows as
# glass over the desktop's plain background, every other colour as it is. Weston offers a
# client no way to send it input here, so each view is chosen by its settings file: the
# decibel meter must light its first lamp, the trace must keep presenting frames, and a
# SIGTERM must end the program with its settings saved.
#
#   wayland-test.sh ONDREL DEMO_SIGNAL
set -u
ondrel=$1
signal_tool=$2
here=$(cd "$(dirname "$0")" && pwd)
SESSION_PIDS=()
. "$here/../../scripts/test-session.sh"

work=$(mktemp -d)
failures=0
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null
    session_stop
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY # natively on Wayland, not through XWayland
export QT_QPA_PLATFORM=wayland
# In the sanitizer build, leaks are reported with whole stacks: Mesa's one-time EGL set-up (Qt's
# Wayland platform asks for it to decide on window decorations) allocates inside its driver, which
# is unloaded before the report, and only a whole stack reaches libEGL_mesa, the name by which
# tests/lsan.supp leaves it out. The quick unwinder stops at the unloaded driver's first frame.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS=$ASAN_OPTIONS:fast_unwind_on_malloc=0
fi
background=0x3060a0
SESSION_WAYLAND_BACKGROUND=0xff${background#0x}
session_start_sound "$work" || exit 1
session_start_wayland "$work" || exit 1

"$signal_tool" --tone 40 120 "$work/tone.wav" || exit 1
paplay --device=ondrel_test "$work/tone.wav" 2>/dev/null &
SESSION_PIDS+=("$!")

mkdir -p "$work/bin/Program Data"
cp "$ondrel" "$work/bin/ondrel"
settings="$work/bin/Program Data/Level.dat"

# Black as glass: the window's 60 % black tint over the background, as the compositor blends it.
glass=$(printf '%d %d %d' $((0x30 * 40 / 100)) $((0x60 * 40 / 100)) $((0xa0 * 40 / 100)))

screenshot() { # file
    local dir=$work/shots
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && timeout 10 weston-screenshooter >/dev/null 2>&1)
    local made
    made=$(ls "$dir"/*.png 2>/dev/null | head -n 1)
    [ -n "$made" ] || { fail "no screenshot"; return 1; }
    mv "$made" "$1"
}

# How many pixels of the colour "r g b" (each within 1) the screenshot has.
count_colour() { # file "r g b"
    local r g b
    read -r r g b <<<"$2"
    convert "$1" -fx "abs(255*r-$r)<1.5 && abs(255*g-$g)<1.5 && abs(255*b-$b)<1.5" \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}

start() { # view [protocol]: with "protocol", every Wayland request is logged (wayland.log)
    printf '[MAIN]\nMODE=%s\n' "$1" >"$settings"
    if [ "${2:-}" = protocol ]; then
        WAYLAND_DEBUG=1 "$work/bin/ondrel" >>"$work/app.log" 2>"$work/wayland.log" &
    else
        "$work/bin/ondrel" >>"$work/app.log" 2>&1 &
    fi
    app=$!
    sleep 3 # the window appears and the view settles on the tone
    kill -0 "$app" 2>/dev/null || { fail "view $1: the program ended: $(tail -n 5 "$work/app.log")"; app=""; return 1; }
}

stop() { # view
    kill -TERM "$app"
    local _
    for _ in $(seq 100); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app" 2>/dev/null; then
        fail "view $1: the program did not end within 10 s of SIGTERM"
        kill -KILL "$app"
    fi
    wait "$app"
    local status=$?
    app=""
    [ "$status" -eq 0 ] || fail "view $1: the program ended with status $status"
    grep -q "^MODE=$1\$" "$settings" && grep -q '^WIN_X=' "$settings" ||
        fail "view $1: settings not saved: $(tr '\n' ' ' <"$settings")"
}

# The decibel meter: its first lamp lit green, its glass over the background, and no plain
# black anywhere (black is glass).
if start 101; then
    screenshot "$work/decibel.png"
    lit=$(count_colour "$work/decibel.png" "24 240 24")
    seen=$(count_colour "$work/decibel.png" "$glass")
    black=$(count_colour "$work/decibel.png" "0 0 0")
    echo "decibel: $lit pixels of a lit green lamp, $seen of glass, $black black"
    [ "$lit" -ge 100 ] || fail "decibel: the first lamp is not lit ($lit pixels)"
    [ "$seen" -ge 1000 ] || fail "decibel: no glass over the background ($seen pixels)"
    [ "$black" -eq 0 ] || fail "decibel: $black pixels of plain black (black should be glass)"
    stop 101
fi

# The trace: while the tone scrolls in (15 s until its history is full) every frame differs,
# so two screenshots a moment apart differ, and each frame is committed to the window's
# surface once: a frame comes with each capture buffer, about 43 a second (were the window
# painted again when the compositor asks for the next frame, each would be committed twice).
if start 106 protocol; then
    commits() { grep -c 'wl_surface@[0-9]*\.commit()' "$work/wayland.log"; }
    before=$(commits)
    sleep 2
    rate=$((($(commits) - before) / 2))
    echo "trace: $rate commits a second"
    [ "$rate" -ge 20 ] || fail "trace: $rate commits a second, frames are not shown"
    [ "$rate" -le 50 ] || fail "trace: $rate commits a second, more than one a frame"
    screenshot "$work/trace-1.png"
    sleep 0.5
    screenshot "$work/trace-2.png"
    differing=$(compare -metric AE "$work/trace-1.png" "$work/trace-2.png" null: 2>&1)
    seen=$(count_colour "$work/trace-1.png" "$glass")
    echo "trace: $differing pixels changed in 0.5 s, $seen of glass"
    [ "${differing%% *}" -gt 50 ] 2>/dev/null || fail "trace: no new frames shown ($differing pixels changed)"
    [ "$seen" -ge 1000 ] || fail "trace: no glass over the background ($seen pixels)"
    stop 106
fi

[ -s "$work/app.log" ] && { echo "the program said:"; cat "$work/app.log"; }
if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all Wayland checks passed"
