# Sourced by scripts/check-format.sh and scripts/format-tree.sh, so that the
# formatter they use and the files they cover are named once.

# Pinned: another release formats some constructs differently.
formatter=clang-format-14

# Exits with 2 and tells how to install it when the formatter is missing;
# $1 names the calling script in the message.
require_formatter()
{
  if ! command -v "$formatter" >/dev/null 2>&1; then
    echo "$1: $formatter is not installed (Debian package clang-format-14; scripts/setup-debian.sh installs it)." >&2
    exit 2
  fi
}

# Every C++ file the house style covers, NUL-separated: those git tracks and
# those it would add (untracked, not ignored), so that a new file is held to
# the style before it is committed. A tracked file deleted from the work tree
# is left out.
formatted_files()
{
  git ls-files -z --cached --others --exclude-standard --deduplicate -- \
    'source/*.cpp' 'source/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
    | while IFS= read -r -d '' f; do
        if [ -f "$f" ]; then printf '%s\0' "$f"; fi
      done
}
