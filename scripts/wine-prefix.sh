#!/usr/bin/env bash
# Makes a private, headless Wine prefix for the Windows tests: 64-bit, no Mono or Gecko
# installers, Wine's own fonts linked in with a Japanese fallback (IPAGothic) so Japanese text
# renders, and no crash debugger, so a crashing program ends with a status instead of a dialog.
#
# Usage: scripts/wine-prefix.sh PREFIX      (prints nothing; an existing prefix is reused)
set -euo pipefail

prefix=$1
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -f "$prefix/.ondrel-ready" ] && exit 0

mkdir -p "$prefix"
wine wineboot --init >/dev/null 2>&1
wineserver -w

fonts="$prefix/drive_c/windows/Fonts"
mkdir -p "$fonts"
for font in /usr/share/wine/fonts/* /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf \
            /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
    [ -e "$font" ] && ln -sf "$font" "$fonts/"
done

reg=$(mktemp --suffix=.reg)
cat > "$reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"MS UI Gothic"="IPAGothic"
"MS Gothic"="IPAGothic"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]
"Tahoma"=hex(7):69,00,70,00,61,00,67,00,2e,00,74,00,74,00,66,00,2c,00,49,00,50,00,41,00,47,00,\
  6f,00,74,00,68,00,69,00,63,00,00,00,00,00
"Tahoma Bold"=hex(7):69,00,70,00,61,00,67,00,2e,00,74,00,74,00,66,00,2c,00,49,00,50,00,41,00,\
  47,00,6f,00,74,00,68,00,69,00,63,00,00,00,00,00

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Debugger"=""
"Auto"="0"
REG
wine regedit /S "$reg" >/dev/null 2>&1
wineserver -w
rm -f "$reg"
touch "$prefix/.ondrel-ready"
