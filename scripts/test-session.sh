# Shell functions for tests that need a desktop: a private PulseAudio (or PipeWire) server with
# a null sink (at SESSION_SINK_RATE, default 22050 Hz) whose monitor is the default source, and
# a virtual X display with a small window manager.
# Everything runs under one temporary folder and is stopped by process id. Source this file.

session_start_sound() { # folder
    local dir=$1/pulse
    mkdir -p "$dir/runtime" "$dir/state" "$dir/home"
    chmod 700 "$dir/runtime" "$dir/state" "$dir/home"
    cat > "$dir/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=ondrel_test rate=${SESSION_SINK_RATE:-22050} channels=2
set-default-sink ondrel_test
set-default-source ondrel_test.monitor
PA
    XDG_RUNTIME_DIR=$dir/runtime PULSE_STATE_PATH=$dir/state HOME=$dir/home \
        pulseaudio -n -F "$dir/server.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit \
        --use-pid-file=no --enable-memfd=no --disable-shm=yes --log-target=stderr >"$dir/server.log" 2>&1 &
    SESSION_PIDS+=("$!")
    SESSION_PULSE_PID=$!
    SESSION_PIPEWIRE_PIDS=()
    export PULSE_SERVER=unix:$dir/native
    # PipeWire's clients look for its socket here: none, so no PipeWire of the machine answers.
    export PIPEWIRE_RUNTIME_DIR=$dir/runtime
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.05
    done
    pactl info >/dev/null 2>&1 || { echo "the private sound server did not start"; return 1; }
    # A silent player keeps the null sink rendering in small blocks.
    session_start_silent_player
}

# PipeWire with its PulseAudio service, the server of current desktops: a private session bus
# (WirePlumber needs one), pipewire, wireplumber and pipewire-pulse with folders of their own,
# and the same null sink as above. session_kill_pipewire ends the servers as a crash would;
# session_start_pipewire_servers starts them again on the same bus.
session_start_pipewire() { # folder
    local dir=$1/pipewire
    mkdir -p "$dir/runtime" "$dir/home" "$dir/config" "$dir/state" "$dir/data"
    chmod 700 "$dir/runtime" "$dir/home" "$dir/config" "$dir/state" "$dir/data"
    SESSION_PIPEWIRE=$dir
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/runtime/bus" \
        >"$dir/bus.log" 2>&1 &
    SESSION_PIDS+=("$!")
    for _ in $(seq 100); do
        [ -S "$dir/runtime/bus" ] && break
        sleep 0.05
    done
    session_start_pipewire_servers
}

session_pipewire_run() { # command...: runs it with the servers' own folders and bus
    local dir=$SESSION_PIPEWIRE
    XDG_RUNTIME_DIR=$dir/runtime PIPEWIRE_RUNTIME_DIR=$dir/runtime HOME=$dir/home \
        XDG_CONFIG_HOME=$dir/config \
        XDG_STATE_HOME=$dir/state XDG_DATA_HOME=$dir/data PIPEWIRE_LOG_SYSTEMD=false \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/runtime/bus" "$@" >>"$dir/server.log" 2>&1 &
    SESSION_PIDS+=("$!")
    SESSION_PIPEWIRE_PIDS+=("$!")
}

session_start_pipewire_servers() {
    local dir=$SESSION_PIPEWIRE
    SESSION_PIPEWIRE_PIDS=()
    session_pipewire_run pipewire
    for _ in $(seq 100); do
        [ -S "$dir/runtime/pipewire-0" ] && break
        sleep 0.05
    done
    session_pipewire_run wireplumber
    session_pipewire_run pipewire-pulse
    export PULSE_SERVER=unix:$dir/runtime/pulse/native
    export PIPEWIRE_RUNTIME_DIR=$dir/runtime
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.05
    done
    pactl info >/dev/null 2>&1 || { echo "the private PipeWire server did not start"; return 1; }
    pactl load-module module-null-sink sink_name=ondrel_test rate=${SESSION_SINK_RATE:-22050} channels=2 \
        sink_properties=device.description=ondrel_test >/dev/null
    for _ in $(seq 100); do # WirePlumber takes a moment to see the new sink
        pactl set-default-sink ondrel_test 2>/dev/null &&
            pactl set-default-source ondrel_test.monitor 2>/dev/null && break
        sleep 0.05
    done
    session_start_silent_player
}

session_kill_pipewire() {
    local pid
    for pid in "${SESSION_PIPEWIRE_PIDS[@]}"; do
        kill -KILL "$pid" 2>/dev/null
    done
    for pid in "${SESSION_PIPEWIRE_PIDS[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -f "$SESSION_PIPEWIRE/runtime/pipewire-0" "$SESSION_PIPEWIRE/runtime/pipewire-0.lock"
}

session_start_display() { # folder
    # Xvfb picks a display number that is free (lock files and sockets both) and reports it.
    rm -f "$1/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
    SESSION_PIDS+=("$!")
    for _ in $(seq 100); do
        [ -s "$1/display" ] && break
        sleep 0.05
    done
    export DISPLAY=:$(tr -d '[:space:]' <"$1/display")
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.05
    done
    xdpyinfo >/dev/null 2>&1 || { echo "the virtual display did not start"; return 1; }
    openbox >"$1/openbox.log" 2>&1 &
    SESSION_PIDS+=("$!")
    sleep 0.5
}

# A headless Wayland desktop: Weston with its desktop shell, drawing with its CPU renderer (so
# a screenshot shows what a screen would), a plain background, and the screenshot protocol
# enabled (--debug). Exports WAYLAND_DISPLAY; XDG_RUNTIME_DIR must be set, and the socket goes
# there. The caller chooses Wayland for Qt (QT_QPA_PLATFORM=wayland) where it wants it.
session_start_wayland() { # folder
    local dir=$1/weston
    mkdir -p "$dir"
    cat >"$dir/weston.ini" <<INI
[core]
idle-time=0
[shell]
background-color=${SESSION_WAYLAND_BACKGROUND:-0xff3060a0}
panel-position=none
animation=none
close-animation=none
startup-animation=none
focus-animation=none
INI
    local socket=ondrel-wayland-$$
    weston --backend=headless-backend.so --use-pixman --debug --width=1280 --height=800 \
        --config="$dir/weston.ini" --socket="$socket" >"$dir/weston.log" 2>&1 &
    SESSION_WAYLAND_PID=$!
    SESSION_PIDS+=("$!")
    for _ in $(seq 200); do
        [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
        sleep 0.05
    done
    [ -S "$XDG_RUNTIME_DIR/$socket" ] || { echo "the headless Wayland desktop did not start"; return 1; }
    export WAYLAND_DISPLAY=$socket
    sleep 0.5 # the shell's background and the output's first frame
}

session_stop_wayland() {
    kill "$SESSION_WAYLAND_PID" 2>/dev/null && wait "$SESSION_WAYLAND_PID" 2>/dev/null
    unset WAYLAND_DISPLAY
}

# A player of silence at a low latency, as a game or a call would be: it keeps the sink
# rendering in small blocks. session_stop_silent_player ends it (a desktop where nothing plays).
session_start_silent_player() {
    pacat --playback --device=ondrel_test --latency-msec=${SESSION_SILENCE_LATENCY_MS:-20} /dev/zero 2>/dev/null &
    SESSION_SILENT_PLAYER_PID=$!
    SESSION_PIDS+=("$!")
}

session_stop_silent_player() {
    kill "$SESSION_SILENT_PLAYER_PID" 2>/dev/null && wait "$SESSION_SILENT_PLAYER_PID" 2>/dev/null
}

session_stop() {
    local pid
    for pid in "${SESSION_PIDS[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    SESSION_PIDS=()
}
