#!/usr/bin/env bash
# The stand-alone host reads its settings file through the framework's own
# reader, which never finishes on text after a processing instruction, blocks
# on a pipe and takes long over a huge file. The app checks the file first:
# each of these is moved aside as "<settings file>.refused", untouched, the
# window shows, and the app starts from the host's defaults and writes a
# fresh settings file on quit. When only a value was hostile (the host's
# audio set-up, which it parses as XML), or the damage lies outside the
# patch's value, the patch the file holds is kept; a patch the app cannot
# read is kept in the file moved aside.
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

# Damage outside the patch's value: a byte-order mark the safe reader refuses,
# padding that hides the settings from the framework's reader, which looks
# for them in the first 8192 bytes only, and damage it would read past
# without a word: a stray end tag (it closes the settings before the patch),
# the patch's value after the root's end, and more values than one settings
# file can hold, or than the framework's reader takes at once (it looks each
# one up among those it read before). Each file is moved aside as it was,
# the app starts on the seeded patch read from it, and what it left, and
# then wrote at quit, passes at the next start: nothing more is moved aside.
# Last, a saved patch the state reader refuses (one base-64 character
# changed in its block's magic): the host would pass it over, the editor
# would roll a new patch as on a first start, and the host would write that
# over the only copy at quit. The file is moved aside as it was first, the
# roll is saved in its place, and the copy stays as it was.
for shape in byte-order-mark blanks-before-the-root long-declaration stray-end-tag value-after-the-root \
  many-values 20000-values 32760-values changed-patch; do
  rig_note "settings file: a seeded patch behind a $shape"
  rm -f "$refused" "$refused-2"
  rig_seed --preset 5 --patch-name "Kept Patch"
  case $shape in
    byte-order-mark)
      { printf '\357\273\277'; cat "$settings"; } >"$RIG_DIR/damaged" ;;
    blanks-before-the-root)
      sed "s#<PROPERTIES>#$(printf '%9000s' '')<PROPERTIES>#" "$settings" >"$RIG_DIR/damaged" ;;
    long-declaration)
      sed "s#encoding=\"UTF-8\"?>#encoding=\"UTF-8\"$(printf '%12288s' '')?>#" "$settings" >"$RIG_DIR/damaged" ;;
    stray-end-tag)
      sed 's#<VALUE name="filterState"#</VALUE><VALUE name="filterState"#' "$settings" >"$RIG_DIR/damaged" ;;
    value-after-the-root)
      { grep -v 'name="filterState"' "$settings"; grep 'name="filterState"' "$settings"; } >"$RIG_DIR/damaged" ;;
    many-values)
      { printf '\357\273\277'
        awk '/<\/PROPERTIES>/ { for (i = 0; i < 40000; i++) printf "<VALUE name=\"v%d\" val=\"%d\"/>\n", i, i } { print }' \
          "$settings"; } >"$RIG_DIR/damaged" ;;
    20000-values | 32760-values)
      awk -v n="${shape%-values}" \
        '/<\/PROPERTIES>/ { for (i = 0; i < n; i++) printf "<VALUE name=\"v%d\" val=\"%d\"/>\n", i, i } { print }' \
        "$settings" >"$RIG_DIR/damaged" ;;
    changed-patch)
      sed -E 's#(name="filterState" val="[0-9]+\.[^"]{2})A#\1B#; t; s#(name="filterState" val="[0-9]+\.[^"]{2})[^"]#\1A#' \
        "$settings" >"$RIG_DIR/damaged" ;;
  esac
  cmp -s "$settings" "$RIG_DIR/damaged" && rig_fail "$shape: the damage was not made"
  cp "$RIG_DIR/damaged" "$settings"

  rig_start_app
  cmp -s "$refused" "$RIG_DIR/damaged" || rig_fail "$shape: the file was not moved aside as it was"
  rig_close_app
  if [ "$shape" = changed-patch ]; then
    rig_expect_other_patch
    cmp -s "$refused" "$RIG_DIR/damaged" || rig_fail "$shape: the copy of the file changed at quit"
  else
    rig_expect_seeded_patch
    rig_expect_fact "property.patchName=Kept Patch"
  fi

  rig_start_app
  rig_close_app
  [ ! -e "$refused-2" ] || rig_fail "$shape: what the app left was moved aside at the next start"
  [ "$shape" = changed-patch ] || rig_expect_seeded_patch
done

# A start killed after it moved a damaged file aside but before what could be
# read from it took its place: the next start finds only the copy, and the
# temporary file of the write that never finished. It starts (telling the
# user where the copy is), leaves the copy as it was, clears the stale
# temporary file (a fresh one may be another write's, under way), and what it
# writes at quit is clean at the start after.
rig_note "settings file: only the copy an interrupted start moved aside"
rm -f "$refused" "$refused-2"
rig_seed --preset 5 --patch-name "Kept Patch"
{ printf '\357\273\277'; cat "$settings"; } >"$RIG_DIR/damaged"
cp "$RIG_DIR/damaged" "$refused"
rm "$settings"
folder=$(dirname "$settings")
printf 'part of a write' >"$folder/.velunk-write-5c0ffee.tmp"
touch -d '1 hour ago' "$folder/.velunk-write-5c0ffee.tmp"
printf 'part of a write' >"$folder/.velunk-write-f00d.tmp"
rig_start_app
[ ! -e "$folder/.velunk-write-5c0ffee.tmp" ] || rig_fail "the stale temporary file was left"
[ -e "$folder/.velunk-write-f00d.tmp" ] || rig_fail "a fresh temporary file was removed"
rig_close_app
cmp -s "$refused" "$RIG_DIR/damaged" || rig_fail "the copy changed"
[ -f "$settings" ] || rig_fail "no settings file after quit"
rig_start_app
rig_close_app
[ ! -e "$refused-2" ] || rig_fail "what the app left was moved aside at the next start"
cmp -s "$refused" "$RIG_DIR/damaged" || rig_fail "the copy changed at the next start"
rig_pass
