#!/usr/bin/env bash
# Every C++ file of the tree is as .clang-format lays it out; names the files
# that are not. The formatter's version is pinned: another version lays out
# some constructs differently.
set -euo pipefail
root="$1"
format="${CLANG_FORMAT:-clang-format-14}"
command -v "$format" >/dev/null || { echo "$format not found (scripts/setup installs it)"; exit 1; }
cd "$root"
mapfile -d '' files < <(find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
# One formatter for all files; it names each misplaced line as FILE:LINE:COL.
if ! report=$("$format" --dry-run --Werror "${files[@]}" 2>&1); then
  printf 'not formatted (clang-format-14 -i FILE):\n'
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /'
  exit 1
fi
echo "${#files[@]} files formatted"
