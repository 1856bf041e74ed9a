#!/usr/bin/env bash
# Fails when any C++ file under source/, tests/ or bench/ (tracked, or new and
# not ignored) is not as clang-format-14 writes it with the project's
# .clang-format, and shows how each such file would change. The whole tree is
# kept formatted, so checking every file is the same as checking a change's
# own lines, and needs no other branch to compare with. Only hand-laid tables
# stand between `clang-format off` and `clang-format on` markers; everything
# else is checked.
# shellcheck disable=SC2016 # the workers' scripts expand their own variables
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/formatting.sh
require_formatter check-format

# A broken .clang-format would make every file look unformatted.
if ! "$formatter" --style=file --dump-config >/dev/null; then
  echo "check-format: $formatter cannot read .clang-format." >&2
  exit 2
fi

jobs=$(nproc 2>/dev/null || echo 2)
export formatter

# Many files to a run, as starting the formatter costs more than formatting a
# file. Each run prints the names of its unformatted files (a few short lines,
# so parallel runs never interleave); a run that fails for any other reason
# prints its error and fails the check.
if ! unformatted=$(formatted_files \
  | xargs -0 -r -P "$jobs" -n 16 sh -c '
      errors=$("$formatter" --style=file --dry-run --Werror "$@" 2>&1 >/dev/null) && exit 0
      files=$(printf "%s\n" "$errors" \
        | sed -n "s/^\(.*\):[0-9][0-9]*:[0-9][0-9]*: error: code should be clang-formatted.*/\1/p" | sort -u)
      if [ -z "$files" ]; then printf "%s\n" "$errors" >&2; exit 1; fi
      printf "%s\n" "$files"' sh \
  | LC_ALL=C sort); then
  echo "check-format: $formatter or git failed (see above)." >&2
  exit 2
fi

if [ -z "$unformatted" ]; then
  exit 0
fi

# Each file's diff into a file of its own, printed in order.
diffs=$(mktemp -d)
trap 'rm -rf "$diffs"' EXIT
n=0
while IFS= read -r f; do
  n=$((n + 1))
  printf '%s\0%06d\0' "$f" "$n"
done <<< "$unformatted" \
  | xargs -0 -r -P "$jobs" -n 2 sh -c '
      "$formatter" --style=file "$1" | diff -u --label "a/$1" --label "b/$1" "$1" - > "$0/$2" || true' "$diffs"
cat "$diffs"/*

count=$(printf '%s\n' "$unformatted" | wc -l)
echo "check-format: $count file(s) differ from $formatter's output (diff above)." >&2
echo "check-format: to fix, run scripts/format-tree.sh and commit the result." >&2
exit 1
