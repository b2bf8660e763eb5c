#!/usr/bin/env bash
# Every C++ source of the tree is formatted as .clang-format says; the files that are not are
# listed with the first lines clang-format would change. Fix them with: clang-format -i FILE...
#
#   format-check.sh SOURCE_DIR
set -u
cd "$1" || exit 1
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
bad=()
for file in "${files[@]}"; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || bad+=("$file")
done
if [ ${#bad[@]} -ne 0 ]; then
    echo "not formatted (clang-format -i ${bad[*]}):"
    for file in "${bad[@]}"; do
        clang-format --dry-run "$file" 2>&1 | grep -m 3 -A1 'warning:'
    done
    exit 1
fi
echo "${#files[@]} files formatted"
