#!/usr/bin/env bash
# The running program under load: CPU use of the real window with live capture of a tone, per
# sound server (PulseAudio, and PipeWire, which the program records from natively) and per view
# at its default size, as a share of one core from the scheduler's accounting of each thread
# (/proc/PID/task/*/schedstat): the GUI thread, the capture thread of builds that had one, and
# the rest (PipeWire's data thread when recording from PipeWire natively, Qt's X11 event reader
# and the like). Each figure is the median of ROUNDS runs (default 3),
# the views taking turns within each round. Then the latency from a tone's onset to the first
# frame that shows it, for each source, under PulseAudio and then natively on PipeWire.
#
# Each view runs with each source of the menu (BENCH_SOURCES, default "0 1"): 0 the recording
# device (the server's default source, the sink's monitor here), 1 what is playing (the monitor
# of the default sink, found through the server): the same kind of stream, so the same figures
# are expected. The rows "composited" run under a compositor (xcompmgr: the window translucent,
# black as glass) and the rows "wayland" natively on a headless Weston (QT_QPA_PLATFORM=wayland),
# both with the recording device; the rows "silence" are the views at rest: nothing plays (no
# tone, no player of silence), measured once settled, no compositor; the rows "scale2" at a
# display scale of 2 (QT_SCALE_FACTOR=2: the window twice the view's size each way), with the
# recording device, no compositor. A steady tone leaves most views still (the same picture frame
# after frame, so nothing is put on the screen); the rows "music" play the demo recording
# instead (a sweep, noise, a moment of silence, steady tones: the same part of it for every
# run, from its start), which changes every view from frame to frame as music does, so every
# frame is shown: "music" on X11 without a compositor, "music-composited" with one,
# "music-wayland" natively on Weston; "music-program" records the same music as one program's
# sound (Source=2, the player "paplay"), where "music" records the sink's monitor.
# With BENCH_BASELINE naming another build of the program, every run is made with both, one
# after the other, and the table shows both and their ratio: a comparison within one run.
# BENCH_VIEWS, BENCH_SERVERS and BENCH_CASES narrow the table (for example "101 106",
# "pipewire" and "scale2 silence"; the cases are sources composited scale2 wayland music
# music-program music-composited music-wayland silence).
#
# The column "server+" is the sound server's share: its processes' CPU (pulseaudio; or
# pipewire, pipewire-pulse and wireplumber) while Ondrel records, less the same without Ondrel
# with the same sound playing (a run of its own in each round). The sink runs at 48 kHz, as a
# desktop's output does, so the server converts for Ondrel's 22050 Hz stream as it would there.
#
# By default a short table, about ten minutes: music (the monitor, and the player as one
# program) and silence, one round of 10 s, for three views that draw in the three ways the
# views do (102 needles over a background, 104 bars, 106 a scrolling history). BENCH_FULL=1
# runs every view, every case, both sources and three rounds of 30 s (an hour or more).
# SECONDS and the variables above override either.
#
#   desktop-bench.sh ONDREL DEMO_SIGNAL LATENCY_BENCH [SECONDS]
set -u
ondrel=$1
signal_tool=$2
latency_bench=$3
if [ "${BENCH_FULL:-0}" = 1 ]; then
    seconds=${4:-30}
    rounds=${BENCH_ROUNDS:-3}
    sources=${BENCH_SOURCES:-0 1}
    cases=${BENCH_CASES:-sources composited scale2 wayland music music-program music-composited music-wayland silence}
    views=${BENCH_VIEWS:-101 102 103 104 105 106 107}
else
    seconds=${4:-10}
    rounds=${BENCH_ROUNDS:-1}
    sources=${BENCH_SOURCES:-0}
    cases=${BENCH_CASES:-music music-program silence}
    views=${BENCH_VIEWS:-102 104 106}
fi
baseline=${BENCH_BASELINE:-}
servers=${BENCH_SERVERS:-pulseaudio pipewire}
export SESSION_SINK_RATE=48000
wanted() { [[ " $cases " == *" $1 "* ]]; }
here=$(cd "$(dirname "$0")" && pwd)
SESSION_PIDS=()
. "$here/../scripts/test-session.sh"

work=$(mktemp -d)
# Only this shell cleans up: a player killed right after it was started may still be a copy of
# this shell, with this trap, when the signal comes.
trap '[ "$BASHPID" = "$$" ] && { session_stop; rm -rf "$work"; }' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
session_start_display "$work" || exit 1

"$signal_tool" --tone 40 3600 "$work/tone.wav" || exit 1
"$signal_tool" --tone 40 3 "$work/short.wav" || exit 1
# Long enough for the longest settling and a run.
"$signal_tool" --repeat $(((seconds + 30) / 10)) "$work/music.wav" || exit 1
# CPU time is read from the scheduler's own accounting (/proc/.../schedstat, nanoseconds), not
# from the clock-tick counts of /proc/.../stat: ticks come 100 times a second, too coarse for a
# program that spends a few milliseconds a second.
ticks_per_second=1000000000
launch_env=() # what the program is started with besides the session's environment
run_player="" # a recording played from its start for each run, or none

# Each build runs from a folder of its own, where it keeps its settings.
builds=(new)
mkdir -p "$work/new/Program Data" && cp "$ondrel" "$work/new/ondrel"
if [ -n "$baseline" ]; then
    builds+=(baseline)
    mkdir -p "$work/baseline/Program Data" && cp "$baseline" "$work/baseline/ondrel"
fi

# "total gui capture other" CPU nanoseconds of a process so far.
thread_ticks() { # pid
    local task tid name
    for task in /proc/"$1"/task/*; do
        tid=${task##*/}
        name=$(cat "$task/comm" 2>/dev/null) || continue
        echo "$tid $name $(cut -d' ' -f1 "$task/schedstat" 2>/dev/null || echo 0)"
    done | awk -v pid="$1" '{
        if ($1 == pid) gui += $NF; else if ($2 == "ondrel-capture") capture += $NF; else other += $NF
    } END { printf "%.0f %.0f %.0f %.0f\n", gui + capture + other, gui, capture, other }'
}

# CPU nanoseconds of the sound server's processes (all their threads) so far.
server_ticks() {
    local pid pids=("${SESSION_PULSE_PID:-}")
    [ "${#SESSION_PIPEWIRE_PIDS[@]}" -gt 0 ] && pids=("${SESSION_PIPEWIRE_PIDS[@]}")
    for pid in "${pids[@]}"; do
        [ -n "$pid" ] && cat /proc/"$pid"/task/*/schedstat 2>/dev/null
    done | awk '{ ns += $1 } END { printf "%.0f\n", ns }'
}

percent() { # ticks-before ticks-after: as % of one core over the run
    awk -v b="$1" -v a="$2" -v hz="$ticks_per_second" -v s="$seconds" \
        'BEGIN { printf "%.2f", 100 * (a - b) / (hz * s) }'
}

# The sound server alone, with the run's sound playing and no Ondrel: prints its % of one core.
measure_alone() { # [settle]
    local settle=${1:-3} player="" before after
    if [ -n "$run_player" ]; then
        paplay --device=ondrel_test "$run_player" 2>/dev/null &
        player=$!
    fi
    sleep "$settle"
    before=$(server_ticks)
    sleep "$seconds"
    after=$(server_ticks)
    if [ -n "$player" ]; then
        kill "$player" 2>/dev/null
        wait "$player" 2>/dev/null
    fi
    percent "$before" "$after"
    echo
}

measure() { # build view source [settle]: "total gui capture other server" as % of one core
    local build=$1 mode=$2 source=$3 settle=${4:-3} app before after player="" sb sa
    # The player's name, for the runs of one program's sound (Source=2); ignored otherwise.
    printf '[MAIN]\nMODE=%s\n[CAPTURE]\nSource=%s\nProgram=paplay\n' "$mode" "$source" \
        >"$work/$build/Program Data/Level.dat"
    if [ -n "$run_player" ]; then
        paplay --device=ondrel_test "$run_player" 2>/dev/null &
        player=$!
    fi
    env "${launch_env[@]}" "$work/$build/ondrel" >>"$work/app.log" 2>&1 &
    app=$!
    sleep "$settle" # start-up and the first frames are not the steady state
    before=$(thread_ticks "$app")
    sb=$(server_ticks)
    sleep "$seconds"
    after=$(thread_ticks "$app")
    sa=$(server_ticks)
    kill -TERM "$app"
    wait "$app"
    if [ -n "$player" ]; then
        kill "$player" 2>/dev/null
        wait "$player" 2>/dev/null
    fi
    awk -v b="$before" -v a="$after" -v hz="$ticks_per_second" -v s="$seconds" 'BEGIN {
        split(b, x, " "); split(a, y, " ")
        for (i = 1; i <= 4; ++i) printf "%s%.2f", (i > 1 ? " " : ""), 100 * (y[i] - x[i]) / (hz * s)
    }'
    echo " $(percent "$sb" "$sa")"
}

# Every view with every build and each of SOURCES, ROUNDS times, the views taking turns within
# a round; each figure goes to the rows of CASE (default: the source itself).
measure_rounds() { # server sources settle [case]
    local round mode source build
    for round in $(seq "$rounds"); do
        measure_alone "$3" >>"$work/$1-alone-${4:-sources}"
        for mode in $views; do
            for source in $2; do
                for build in "${builds[@]}"; do
                    echo "$(measure "$build" "$mode" "$source" "$3")" \
                        >>"$work/$1-$build-$mode-${4:-$source}"
                done
            done
        done
    done
}

# The recording device under a compositor (xcompmgr): the window is translucent, black shows
# as glass.
measure_composited() { # server case
    xcompmgr >/dev/null 2>&1 &
    local compositor=$!
    sleep 1
    measure_rounds "$1" 0 3 "$2"
    kill "$compositor" 2>/dev/null
    wait "$compositor" 2>/dev/null
}

# The recording device natively on Wayland: a headless Weston drawing with its CPU renderer.
measure_wayland() { # server case
    session_start_wayland "$work" || return 1
    launch_env=(QT_QPA_PLATFORM=wayland)
    measure_rounds "$1" 0 3 "$2"
    launch_env=()
    session_stop_wayland
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

bench_server() { # server
    local server=$1 player round mode source build column key alone with
    if [ "$server" = pipewire ]; then
        session_start_pipewire "$work" || return 1
    else
        session_start_sound "$work" || return 1
    fi
    # The tone, for the cases that play one.
    player=""
    if wanted sources || wanted composited || wanted scale2 || wanted wayland; then
        paplay --device=ondrel_test "$work/tone.wav" 2>/dev/null &
        player=$!
    fi
    wanted sources && measure_rounds "$server" "$sources" 3
    wanted composited && measure_composited "$server" composited
    # At a display scale of 2.
    launch_env=(QT_SCALE_FACTOR=2)
    wanted scale2 && measure_rounds "$server" 0 3 scale2
    launch_env=()
    wanted wayland && measure_wayland "$server" wayland
    if [ -n "$player" ]; then
        kill "$player" 2>/dev/null
        wait "$player" 2>/dev/null
    fi
    # With music, each run from the recording's start.
    run_player=$work/music.wav
    wanted music && measure_rounds "$server" 0 3 music
    wanted music-program && measure_rounds "$server" 2 3 music-program
    wanted music-composited && measure_composited "$server" music-composited
    wanted music-wayland && measure_wayland "$server" music-wayland
    run_player=""
    # At rest: nothing plays at all (the player of silence is stopped too, so the sink renders
    # at the pace the recording asks for), measured once every view has settled (the trace's
    # history takes 640 frames, 15 s, to scroll the last sound out).
    session_stop_silent_player
    wanted silence && measure_rounds "$server" 0 17 silence
    for mode in $views; do
        for source in $sources composited wayland scale2 music music-program music-composited \
            music-wayland silence; do
            [ -f "$work/$server-new-$mode-$source" ] || continue
            printf '%-11s %-5s %-16s' "$server" "$mode" "$source"
            key=$source
            [[ $source =~ ^[0-9]+$ ]] && key=sources # the runs of each source share theirs
            alone=$(median <"$work/$server-alone-$key" 2>/dev/null)
            for build in "${builds[@]}"; do
                for column in 1 2 3 4; do
                    printf ' %7.2f%%' "$(awk -v c="$column" '{ print $c }' \
                        "$work/$server-$build-$mode-$source" | median)"
                done
                with=$(awk '{ print $5 }' "$work/$server-$build-$mode-$source" | median)
                printf ' %7.2f%%' "$(awk -v w="$with" -v a="${alone:-0}" 'BEGIN { print w - a }')"
            done
            if [ -n "$baseline" ]; then
                new=$(awk '{ print $1 }' "$work/$server-new-$mode-$source" | median)
                old=$(awk '{ print $1 }' "$work/$server-baseline-$mode-$source" | median)
                awk -v n="$new" -v o="$old" 'BEGIN { printf "   %.2f", (o > 0 ? n / o : 0) }'
            fi
            echo
        done
    done
    session_stop # the display goes too: start it again for the next server
    session_start_display "$work" || return 1
}

echo "CPU of one core over ${seconds} s per view, median of $rounds runs; the sink renders" \
    "behind a player of ${SESSION_SILENCE_LATENCY_MS:-20} ms latency (SESSION_SILENCE_LATENCY_MS)"
header='  total      GUI  capture    other  server+'
printf '\n%-11s %-5s %-16s %s' server view case "$header"
[ -n "$baseline" ] && printf '   | baseline:%s   new/baseline' "$header"
echo
for server in $servers; do
    bench_server "$server" || echo "$server: could not be started"
done
echo "(goal: under 1% of one core for every view, the server's share included; aim for 0.5%)"

echo
session_start_sound "$work" || exit 1
"$latency_bench" "$work/short.wav" 10 0
"$latency_bench" "$work/short.wav" 10 1
session_stop
if session_start_pipewire "$work"; then
    "$latency_bench" "$work/short.wav" 10 0
    "$latency_bench" "$work/short.wav" 10 1
fi
