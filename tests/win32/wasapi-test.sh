#!/usr/bin/env bash
# Runs ondrel_wasapi_tests.exe under Wine against a private PulseAudio server whose sink plays a
# tone at transform bin 10.
#
#   wasapi-test.sh WASAPI_TESTS_EXE DEMO_SIGNAL WINE_PREFIX
set -u
tests=$1
signal_tool=$2
export WINEPREFIX=$3 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
here=$(cd "$(dirname "$0")" && pwd)
SESSION_PIDS=()
. "$here/../../scripts/test-session.sh"

work=$(mktemp -d)
cleanup() {
    wineserver -k 2>/dev/null
    session_stop
    rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
session_start_sound "$work" || exit 1
"$signal_tool" --tone 10 60 "$work/tone.wav" || exit 1
paplay --device=ondrel_test "$work/tone.wav" 2>/dev/null &
SESSION_PIDS+=("$!")

log=$work/wasapi.log
(cd "$(dirname "$tests")" && timeout 120 wine "$(basename "$tests")" --gtest_brief=0) >"$log" 2>&1
status=$?
wineserver -w
grep -E '^(monitor|loopback)|^\[  (PASSED|FAILED) +\]|Failure|Expected|Which is|actual' "$log"
if [ "$status" -ne 0 ] || ! grep -qE '^\[  PASSED  \] 2 tests' "$log"; then
    echo "FAIL: the packet capture under Wine (status $status)"
    tail -n 30 "$log"
    exit 1
fi
