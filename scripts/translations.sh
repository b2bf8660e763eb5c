#!/usr/bin/env bash
# The translation catalogs and the source texts (gettext's tools).
#
#   translations.sh template OUT.pot   extract every text marked SourceText(...) into a template
#   translations.sh update             bring every translations/*.po up to date with the sources
#                                      (new texts added untranslated, removed ones made obsolete)
#   translations.sh check              fail unless every catalog translates every source text
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

extract() { # out.pot
    (cd "$root" && git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' 2>/dev/null || find app options language -name '*.cpp' -o -name '*.h') |
        (cd "$root" && grep -v '^tests/' | xargs grep -l 'SourceText(' | grep -v '^language/UiText.h$' |
            xargs xgettext --language=C++ --from-code=UTF-8 --keyword=SourceText --no-wrap \
                --sort-by-file --package-name=Ondrel --output="$1")
}

case "${1:-}" in
template)
    extract "$2"
    ;;
update)
    template=$(mktemp --suffix=.pot)
    trap 'rm -f "$template"' EXIT
    extract "$template"
    for po in "$root"/translations/*.po; do
        msgmerge --quiet --update --backup=none --no-wrap "$po" "$template"
    done
    ;;
check)
    template=$(mktemp --suffix=.pot)
    trap 'rm -f "$template"' EXIT
    extract "$template"
    count=$(grep -c '^msgid "' "$template")
    status=0
    for po in "$root"/translations/*.po; do
        # Every source text must have a translation (msgcmp counts an empty or fuzzy one as
        # missing), and the catalog must compile cleanly.
        if ! msgcmp "$po" "$template"; then
            echo "FAIL: $(basename "$po") lacks translations of the source texts above"
            status=1
        fi
        if ! msgfmt --check --output-file=/dev/null "$po"; then
            echo "FAIL: $(basename "$po") does not compile"
            status=1
        fi
    done
    [ "$status" -eq 0 ] && echo "every catalog translates all $((count - 1)) source texts"
    exit "$status"
    ;;
*)
    sed -n '2,9p' "$0" >&2
    exit 2
    ;;
esac
