#!/usr/bin/env bash
# A right-click on a dice button opens its options in a call-out under the
# button; a tick there is in the state at once, a click outside closes the
# call-out, and the options are saved on quit. Nothing is rolled.
# The call-outs' contents sit below their buttons, inside the framework's
# call-out frame: RANDOM's at 924,46 of the case surface, REKNOB's at 1068,46.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 20
rig_start_app

rig_click_editor 1118 19 3   # right-click RANDOM
rig_click_editor 960 358     # "Include delay" off
rig_click_editor 960 286     # "Roll cable colours too" on
rig_click_editor 250 19      # outside: the empty top bar
rig_click_editor 1264 19 3   # right-click REKNOB
rig_click_editor 1100 144    # "Keep oscillators and sequencers musical" off
rig_click_editor 250 19
rig_close_app

rig_expect_fact "property.randDelay=0"
rig_expect_fact "property.randCableWay=1"
rig_expect_fact "property.rkMelodic=0"
rig_expect_seeded_patch
rig_pass
