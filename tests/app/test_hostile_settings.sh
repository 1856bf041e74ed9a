#!/usr/bin/env bash
# The stand-alone host reads its settings file through the framework's own
# reader, which never finishes on text after a processing instruction, blocks
# on a pipe and takes long over a huge file. The app checks the file first:
# each of these is moved aside as "<settings file>.refused", untouched, the
# window shows, and the app starts from the host's defaults and writes a
# fresh settings file on quit. When only a value was hostile (the host's
# audio set-up, which it parses as XML), the patch the file holds is kept.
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

rig_note "settings file: a seeded patch beside a hostile audio set-up"
rm -f "$refused"
rig_seed --preset 5 --patch-name "Kept Patch"
sed -i 's#</PROPERTIES>#<VALUE name="audioSetup" val="\&lt;DEVICESETUP\&gt;\&lt;?x?\&gt;x\&lt;/DEVICESETUP\&gt;"/></PROPERTIES>#' "$settings"
grep -q 'DEVICESETUP' "$settings" || rig_fail "the hostile value was not written"
rig_start_app
grep -q 'DEVICESETUP' "$refused" || rig_fail "the file with the hostile value was not moved aside"
rig_close_app
rig_expect_seeded_patch
rig_expect_fact "property.patchName=Kept Patch"
rig_pass
