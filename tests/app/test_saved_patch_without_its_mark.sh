#!/usr/bin/env bash
# The state the app restores from its settings file is the user's patch, even
# when it lacks its "opened" mark (one letter of it changed by damage, or the
# mark gone, as a patch file written without it leaves the state): the app
# shows it, and saves it again at quit, rather than rolling a new patch over
# it as on a first start.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
for mark in --first-open "--opened-as opuned"; do
  rig_note "a seeded patch, $mark"
  # shellcheck disable=SC2086 # the option and its value are two words
  rig_seed --preset 5 --patch-name "Kept Patch" $mark
  rig_start_app
  rig_close_app
  rig_expect_seeded_patch
  rig_expect_fact "property.patchName=Kept Patch"
done
rig_pass
