#!/usr/bin/env bash
# Formats the C and C++ sources with clang-format (.clang-format), or, with
# --check, lists the files that are not formatted and fails.
#   scripts/format.sh [--check]
# The generated character tables are left as their generator writes them.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' |
                     grep -v '^zenkode/tables/tables\.h$')
if [ "${1:-}" = --check ]; then
  bad=()
  for f in "${files[@]}"; do
    "$format" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
  done
  if ((${#bad[@]})); then
    printf 'not formatted (run scripts/format.sh): %s\n' "${bad[@]}" >&2
    exit 1
  fi
  echo "formatting: ${#files[@]} files as .clang-format says"
else
  "$format" -i "${files[@]}"
fi
