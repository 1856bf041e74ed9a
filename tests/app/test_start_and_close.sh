#!/usr/bin/env bash
# The app starts from a seeded settings file, shows its window where the
# settings put it, and when closed through its own close button saves the
# patch it was given. The seeded zoom keeps the window small enough for the
# host to leave it where the settings put it.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 5 --window-x 120 --window-y 90 --zoom 0.5 --patch-name "Seeded Drift"
rig_start_app
[ "$RIG_WIN_X,$RIG_WIN_Y" = "120,90" ] || rig_fail "window at $RIG_WIN_X,$RIG_WIN_Y, seeded at 120,90"

rig_close_app
rig_expect_seeded_patch
rig_expect_fact "windowX=120"
rig_expect_fact "windowY=90"
rig_expect_fact "property.patchName=Seeded Drift"
rig_pass
