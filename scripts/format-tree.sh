#!/usr/bin/env bash
# Formats every tracked C++ file under source/, tests/ and bench/ in place with
# clang-format-14 and the project's .clang-format: what scripts/check-format.sh
# (run by scripts/test.sh) expects to find.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=clang-format-14
if ! command -v "$formatter" >/dev/null 2>&1; then
  echo "format-tree: $formatter is not installed (Debian package clang-format-14; scripts/setup-debian.sh installs it)." >&2
  exit 2
fi

# Many files to a run: starting the formatter costs more than formatting a file.
git ls-files -z -- 'source/*.cpp' 'source/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
  | xargs -0 -r -P "$(nproc 2>/dev/null || echo 2)" -n 16 "$formatter" --style=file -i
