#!/usr/bin/env bash
# The THEME menu opens under its button and takes a finish from the keyboard;
# QUICK SAVE writes the patch into the library's "My Patches" under a new
# name. Both travel with the state the app saves on quit.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 12
rig_start_app

rig_click_editor 993 19        # THEME
rig_wait_for_popup
rig_key Down Down Down Down Return   # the fourth finish, "Neon" (index 3)
rig_wait_popup_gone

my_patches="$XDG_DATA_HOME/VELUNK/Patches/My Patches"
rig_click_editor 810 19        # QUICK SAVE
saved_one() { compgen -G "$my_patches/*.qzp" >/dev/null; }
rig_wait_for "a patch file in My Patches" saved_one
saved=$(basename "$(compgen -G "$my_patches/*.qzp" | head -n 1)" .qzp)
rig_note "quick save wrote $saved"

rig_close_app
rig_expect_fact "property.theme=3"
rig_expect_fact "property.patchName=$saved"
grep -q "patchName=\"$saved\"" "$my_patches/$saved.qzp" || rig_fail "the file does not carry its own name"
rig_pass
