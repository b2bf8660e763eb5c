#!/usr/bin/env bash
# The Debian package: it builds, lintian finds no error and no warning, it holds what an
# installed desktop program needs at the right places, and nothing of the build machine.
#
# With ONDREL_INSTALL_PACKAGE=1, as root (CI sets it: the machine is thrown away afterwards),
# it is also installed for real with apt-get, used (ondrel-render renders a recording; ondrel
# starts on a virtual display with a private sound server, shows a frame and saves its
# settings on SIGTERM under $XDG_CONFIG_HOME/ondrel), and removed again, leaving nothing.
#
#   package-test.sh BUILD_DIR DEMO_SIGNAL
set -u
build=$(cd "$1" && pwd)
signal_tool=$2
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
SESSION_PIDS=()
. "$source_dir/scripts/test-session.sh"

work=$(mktemp -d)
failures=0
installed=0
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null
    session_stop
    if [ "$installed" = 1 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq ondrel >/dev/null 2>&1
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

started=$(date +%s.%N)
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$build/ondrel_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "FAIL: no package at $deb"; cat "$work/cpack.log"; exit 1; }
echo "package: $deb, $(stat -c %s "$deb") bytes, built in $(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}') s"

# Lintian: errors and warnings fail; informational tags are shown.
lintian --tag-display-limit 0 --display-info "$deb" >"$work/lintian.log" 2>&1
sed 's/^/lintian: /' "$work/lintian.log"
if grep -qE '^(E|W): ' "$work/lintian.log"; then
    fail "lintian reports errors or warnings"
fi

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Section)" = sound ] || fail "section is '$(field Section)', expected sound"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
echo "Depends: $(field Depends)"
for library in libqt6widgets6 libpulse0 libxcb-shm0 libc6; do
    field Depends | grep -q "$library" || fail "Depends lacks $library"
done
field Recommends | grep -q qt6-wayland || fail "Recommends lacks qt6-wayland"
field Recommends | grep -q pulseaudio || fail "Recommends lacks a PulseAudio server"
field Description | head -n 1 | grep -q 'audio monitor' || fail "summary: $(field Description | head -n 1)"

# The files, their modes and owners.
dpkg-deb -c "$deb" >"$work/contents"
expect_file() { # mode path
    local line
    line=$(awk -v p="./$2" '$6 == p' "$work/contents")
    [ -n "$line" ] || { fail "missing /$2"; return; }
    [ "${line%% *}" = "$1" ] || fail "/$2 has mode ${line%% *}, expected $1"
    [ "$(echo "$line" | awk '{print $2}')" = root/root ] || fail "/$2 is not owned by root"
}
expect_file -rwxr-xr-x usr/bin/ondrel
expect_file -rwxr-xr-x usr/bin/ondrel-render
expect_file -rw-r--r-- usr/share/applications/ondrel.desktop
expect_file -rw-r--r-- usr/share/icons/hicolor/scalable/apps/ondrel.svg
expect_file -rw-r--r-- usr/share/icons/hicolor/128x128/apps/ondrel.png
expect_file -rw-r--r-- usr/share/metainfo/org.ondrel.ondrel.metainfo.xml
expect_file -rw-r--r-- usr/share/man/man1/ondrel.1.gz
expect_file -rw-r--r-- usr/share/man/man1/ondrel-render.1.gz
expect_file -rw-r--r-- usr/share/doc/ondrel/copyright
expect_file -rw-r--r-- usr/share/doc/ondrel/changelog.gz
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print "FAIL: directory " $6 " has mode " $1}' "$work/contents" |
    tee "$work/bad-dirs"
[ -s "$work/bad-dirs" ] && failures=$((failures + 1))
grep -vE '\./usr/' "$work/contents" | grep -vE ' \./$' | grep . &&
    fail "files outside /usr"

# Inside: stripped programs, valid metadata, readable manual pages, no path of this machine.
dpkg-deb -x "$deb" "$work/root"
for program in ondrel ondrel-render; do
    readelf -S "$work/root/usr/bin/$program" | grep -q '\.symtab' && fail "$program is not stripped"
done
grep -r -l -a -F -e "$source_dir" -e "$build" "$work/root" && fail "build paths inside the package"
desktop-file-validate "$work/root/usr/share/applications/ondrel.desktop" | grep -v ': hint: ' | grep . &&
    fail "the desktop entry does not validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.ondrel.ondrel.metainfo.xml" \
    >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log"; fail "AppStream metadata is not valid"; }
grep -qE '^(E|W):' "$work/appstream.log" && { cat "$work/appstream.log"; fail "AppStream warnings"; }
for page in ondrel ondrel-render; do
    zcat "$work/root/usr/share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1 | grep . &&
        fail "the manual page of $page has formatting problems"
done
zcat "$work/root/usr/share/man/man1/ondrel-render.1.gz" | grep -q -- 'EXIT STATUS' ||
    fail "ondrel-render's manual page gives no exit status"

if [ "${ONDREL_INSTALL_PACKAGE:-0}" != 1 ] || [ "$(id -u)" != 0 ]; then
    echo "SKIP: installing the package for real (needs root and ONDREL_INSTALL_PACKAGE=1, as CI sets)"
    [ "$failures" -eq 0 ] && echo "package: all checks passed" && exit 0
    echo "$failures check(s) failed"
    exit 1
fi

# Installed for real.
if dpkg -s ondrel >/dev/null 2>&1; then
    echo "FAIL: ondrel is installed already; not touching it"
    exit 1
fi
cp "$deb" "$work/"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$work/$(basename "$deb")" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install failed"; exit 1; }
dpkg -L ondrel | sort >"$work/installed-files"

"$signal_tool" "$work/demo.wav" || exit 1
/usr/bin/ondrel-render --view trace --out "$work/trace.png" "$work/demo.wav" ||
    fail "the installed ondrel-render failed"
[ "$(identify -format '%wx%h' "$work/trace.png" 2>/dev/null)" = 360x256 ] ||
    fail "the installed ondrel-render wrote no trace picture"

export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
session_start_sound "$work" || exit 1
session_start_display "$work" || exit 1
"$signal_tool" --tone 40 60 "$work/tone.wav" || exit 1
paplay --device=ondrel_test "$work/tone.wav" 2>/dev/null &
SESSION_PIDS+=("$!")

export XDG_CONFIG_HOME=$work/config
(cd "$work" && exec /usr/bin/ondrel) >"$work/app.log" 2>&1 &
app=$!
window=""
for _ in $(seq 100); do
    window=$(xwininfo -root -tree 2>/dev/null | grep 'Ver.1.41' | grep -v 'has no name' | head -n 1 |
        awk '{print $1}')
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    fail "the installed ondrel showed no window"
else
    sleep 2
    import -window "$window" "$work/shot.png" 2>/dev/null
    # The decibel meter with the tone: its first lamp is lit green.
    lamp=$(convert "$work/shot.png" -format '%[fx:int(255*p{23,16}.g+0.5)]' info: 2>/dev/null)
    [ "${lamp:-0}" -gt 200 ] || fail "the installed ondrel shows no frame of the tone (lamp green $lamp)"
fi
kill -TERM "$app"
for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app" 2>/dev/null && { kill -KILL "$app"; fail "ondrel did not end on SIGTERM"; }
wait "$app"
app=""
[ -s "$XDG_CONFIG_HOME/ondrel/Level.dat" ] || fail "no settings saved under \$XDG_CONFIG_HOME/ondrel"
[ -e "/usr/bin/Program Data" ] && fail "the installed program wrote into /usr/bin"
if [ -s "$work/app.log" ]; then
    fail "the installed program said something on its first start:"
    cat "$work/app.log"
fi

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq ondrel >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get purge failed"; }
installed=0
while read -r path; do
    [ -d "$path" ] && continue
    [ -e "$path" ] && fail "$path is left after removal"
done <"$work/installed-files"
[ -e /usr/share/doc/ondrel ] && fail "/usr/share/doc/ondrel is left after removal"

[ "$failures" -eq 0 ] && echo "package: all checks passed, installed and removed" && exit 0
echo "$failures check(s) failed"
exit 1
