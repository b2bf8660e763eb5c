#!/usr/bin/env bash
# The Windows build's tests under Wine, as `make test` runs them:
#   1. the unit tests (the same GoogleTest suite as on Linux, cross-built), in a private prefix;
#   2. the programs import only DLLs that ship with Windows;
#   3. the same pixels from ondrel-render.exe and the Linux ondrel-render, every view;
#   4. the packet capture ("what is playing") on Wine's audio engine with a private sound server;
#   5. the real program under Wine with a window manager and a private sound server.
#
#   run-tests.sh WINDOWS_BUILD LINUX_BUILD
set -u
windows=$1
linux=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
prefix=$(cd "$windows" && pwd)/wine-prefix
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
failures=0
section() { echo; echo "== $* ($(date +%T))"; }

section "Wine prefix"
bash "$root/scripts/wine-prefix.sh" "$prefix" || { echo "FAIL: no Wine prefix"; exit 1; }

section "unit tests under Wine"
log=$windows/unit-tests.log
(cd "$windows/tests" && wine ondrel_unit_tests.exe --gtest_brief=1) >"$log" 2>&1
status=$?
wineserver -w
grep -E '^\[  (PASSED|FAILED|SKIPPED) +\]|^\[==========\]' "$log"
# Both the status and the summary line: a crash under Wine can end with status 0.
if [ "$status" -ne 0 ] || ! grep -qE '^\[  PASSED  \] [0-9]+ test' "$log" ||
    grep -qE '^\[  FAILED  \]' "$log"; then
    echo "FAIL: unit tests under Wine (status $status; log: $log)"
    grep -E 'Failure|FAILED' "$log" | head -n 20
    failures=$((failures + 1))
fi

section "imported DLLs"
# Statically linked: the C and C++ runtimes and winpthreads are inside; only system DLLs remain.
allowed='^(KERNEL32|USER32|GDI32|gdiplus|COMCTL32|dwmapi|WINMM|msvcrt|ADVAPI32|SHELL32|ole32)\.dll$'
for exe in "$windows/app/win32/ondrel.exe" "$windows/tools/ondrel-render.exe"; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}')
    echo "$(basename "$exe"): $(echo $dlls)"
    for dll in $dlls; do
        [[ $dll =~ $allowed ]] || { echo "FAIL: $(basename "$exe") imports $dll"; failures=$((failures + 1)); }
    done
done

section "manifest"
# ondrel.exe carries its manifest: common controls version 6 and the supported Windows versions.
exe=$windows/app/win32/ondrel.exe
if grep -qa 'Microsoft.Windows.Common-Controls' "$exe" && grep -qa 'version="6.0.0.0"' "$exe" &&
    grep -qa '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' "$exe" &&
    grep -qa '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' "$exe"; then
    echo "ondrel.exe: manifest with common controls 6 and Windows 7 to 11"
else
    echo "FAIL: ondrel.exe has no manifest with common controls 6 and the supported versions"
    failures=$((failures + 1))
fi

section "same pixels on both platforms"
bash "$here/same-pixels-test.sh" "$linux/tools/ondrel-render" "$windows/tools/ondrel-render.exe" \
    "$linux/tools/ondrel-demo-signal" "$prefix" || failures=$((failures + 1))

section "packet capture on the audio engine under Wine"
bash "$here/wasapi-test.sh" "$windows/tests/ondrel_wasapi_tests.exe" \
    "$linux/tools/ondrel-demo-signal" "$prefix" || failures=$((failures + 1))

section "the program under Wine"
bash "$here/wine-desktop-test.sh" "$windows/app/win32/ondrel.exe" \
    "$linux/tools/ondrel-demo-signal" "$prefix" "$windows/tests/ondrel_window_texts.exe" \
    "$windows/tests/ondrel_options_dpi_tests.exe" || failures=$((failures + 1))

wineserver -k 2>/dev/null
echo
if [ "$failures" -ne 0 ]; then
    echo "Windows tests: $failures failed"
    exit 1
fi
echo "Windows tests: all passed"
