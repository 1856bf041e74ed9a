#!/usr/bin/env bash
# RANDOM alone replaces the seeded patch, and closing saves the new one.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 20
rig_start_app
rig_click_editor 1118 19   # RANDOM
rig_close_app
rig_expect_other_patch
rig_pass
