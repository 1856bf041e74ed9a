#!/usr/bin/env bash
# Formats every C++ file under source/, tests/ and bench/ (tracked, or new and
# not ignored) in place with clang-format-14 and the project's .clang-format:
# what scripts/check-format.sh (run by scripts/test.sh) expects to find.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/formatting.sh
require_formatter format-tree

# Many files to a run: starting the formatter costs more than formatting a file.
formatted_files \
  | xargs -0 -r -P "$(nproc 2>/dev/null || echo 2)" -n 16 "$formatter" --style=file -i
