#!/usr/bin/env bash
# The host's "Reset to default state" builds the editor and the processor anew
# without a state: the app keeps running with its window, and closing it then
# saves a patch other than the seeded one.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 20
rig_start_app
rig_host_reset_to_default
kill -0 "$RIG_APP_PID" 2>/dev/null || rig_fail "the app ended on a reset"
xdotool search --onlyvisible --pid "$RIG_APP_PID" | grep -qxF "$RIG_WID" || rig_fail "the window went on a reset"

rig_close_app
rig_expect_other_patch
rig_pass
