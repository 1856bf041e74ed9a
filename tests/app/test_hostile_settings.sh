#!/usr/bin/env bash
# The stand-alone host reads its settings file through the framework's own
# reader, which never finishes on text after a processing instruction, blocks
# on a pipe and takes long over a huge file. The app checks the file first:
# each of these is moved aside as "<settings file>.refused", untouched, the
# window shows, and the app starts from the host's defaults and writes a
# fresh settings file on quit.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
settings=$("$VELUNK_APP_DRIVER" settings-path)
refused="$settings.refused"
mkdir -p "$(dirname "$settings")"

for shape in processing-instruction pipe huge; do
  rig_note "settings file: $shape"
  rm -f "$settings" "$refused"
  case $shape in
    processing-instruction)
      printf '<?xml version="1.0"?>\n<PROPERTIES><VALUE><?x?>x</VALUE></PROPERTIES>' >"$settings" ;;
    pipe)
      mkfifo "$settings" ;;
    huge)
      printf '<PROPERTIES>' >"$settings"
      truncate -s 200M "$settings" ;; # sparse: only its size counts
  esac
  before=$(stat -c '%i %s %F' "$settings")

  rig_start_app
  [ "$(stat -c '%i %s %F' "$refused" 2>/dev/null)" = "$before" ] \
    || rig_fail "$shape: the file was not moved aside whole"

  rig_close_app
  [ -f "$settings" ] || rig_fail "$shape: no fresh settings file after quit"
  rig_expect_fact "type=PARAMS"
done
rig_pass
