#!/usr/bin/env bash
# RANDOM rolls a patch as one history step: the back arrow then brings the
# seeded patch back, and closing saves it.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 20
rig_start_app
rig_click_editor 1118 19   # RANDOM
rig_click_editor 1040 19   # back
rig_close_app
rig_expect_seeded_patch
rig_pass
