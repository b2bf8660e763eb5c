#!/usr/bin/env bash
# The texts of the real program follow the user's language (a virtual display with a window
# manager, a private PulseAudio server):
# - LANG=en_US.UTF-8: the options window, opened from the menu's tenth item, is "Ondrel
#   Options", and the menu's access key W (Always on top) keeps the window on top;
# - LANG=ja_JP.UTF-8 and LANG=C (no language): "Ondrel オプションウィンドウ", and W chooses
#   nothing (the Japanese menu keeps the window on top with T, which the trace shares).
#
#   language-test.sh ONDREL
set -u
ondrel=$1
here=$(cd "$(dirname "$0")" && pwd)
SESSION_PIDS=()
. "$here/../../scripts/test-session.sh"

work=$(mktemp -d)
failures=0
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    session_stop
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
session_start_sound "$work" || exit 1
session_start_display "$work" || exit 1
mkdir -p "$work/bin/Program Data"
cp "$ondrel" "$work/bin/ondrel"
settings="$work/bin/Program Data/Level.dat"

find_window() { # title pattern
    xwininfo -root -tree 2>/dev/null | grep -F "$1" | grep -v 'has no name' | head -n 1 |
        awk '{print $1}'
}
wait_window() { # title pattern
    local id=""
    for _ in $(seq 50); do
        id=$(find_window "$1")
        [ -n "$id" ] && break
        sleep 0.1
    done
    echo "$id"
}
menu_keys() { # keys...: typed into the window's right-click menu
    xdotool mousemove --window "$window" 60 30 click 3
    sleep 0.8
    xdotool key --delay 60 "$@"
}
stop() {
    kill "$app" 2>/dev/null
    for _ in $(seq 100); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    app=""
}

# One run of the program in a language: the options window's title, and what an access key
# chooses (checked in the settings it saves).
check_language() { # LANG, options title, access key, key in the saved settings
    printf '[MAIN]\r\nMODE=101\r\n' >"$settings"
    unset LANGUAGE LC_ALL LC_MESSAGES
    LANG=$1 "$work/bin/ondrel" >>"$work/app.log" 2>&1 &
    app=$!
    window=$(wait_window 'Ver.1.41')
    [ -n "$window" ] || { fail "$1: no window appeared"; stop; return; }
    sleep 0.5
    menu_keys Down Down Down Down Down Down Down Down Down Down Return
    if [ -n "$(wait_window "\"$2\"")" ]; then
        echo "$1: the options window is \"$2\""
    else
        fail "$1: no options window \"$2\" ($(xwininfo -root -tree | grep -F '"Ondrel' | head -n 3))"
    fi
    xdotool windowactivate --sync "$window" 2>/dev/null
    menu_keys "$3" Escape
    sleep 0.5
    stop
    tr -d '\r' <"$settings" | grep -qx "$4" && echo "$1: access key $3 sets $4" ||
        fail "$1: access key $3 did not set $4: $(tr '\r\n' '  ' <"$settings")"
}

check_language en_US.UTF-8 "Ondrel Options" w "MostTop=1"
check_language ja_JP.UTF-8 "Ondrel オプションウィンドウ" w "MostTop=0"
check_language C "Ondrel オプションウィンドウ" w "MostTop=0"

[ "$failures" -eq 0 ] && echo "language: all checks passed" || exit 1
