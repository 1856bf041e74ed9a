#!/usr/bin/env bash
# A cable dragged with the X pointer from the first oscillator's output to
# the first low-pass gate's first input is in the state saved on quit.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --default-case --zoom 0.5
rig_start_app

from=$("$VELUNK_APP_DRIVER" plug osc1 0 out) || rig_fail "no output jack of osc1"
to=$("$VELUNK_APP_DRIVER" plug lpgA 0 in) || rig_fail "no input jack of lpgA"
# shellcheck disable=SC2086
rig_drag_editor $from $to

rig_close_app
rig_expect_fact "cables=1"
rig_expect_fact "cable=osc1:0>lpgA:0"
rig_pass
