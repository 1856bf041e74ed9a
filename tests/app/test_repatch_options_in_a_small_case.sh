#!/usr/bin/env bash
# In a one-row case the REPATCH options are taller than the case: they scroll
# in a call-out that fits under the button, so RESET TO DEFAULTS at their
# bottom is reached with the wheel and a click.
# The box hangs under REPATCH (1154..1226, 8..30 on the case surface); its
# scrolling frame is 402 x 426 px at 989,46 (its scroll bar the right 10 px),
# and scrolled to its end it shows RESET TO DEFAULTS centred at 1298,450.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 20
rig_start_app

# SYSTEM, "Case size", "4 WLS case", from the keyboard.
rig_click_editor 395 19
rig_wait_for_popup
rig_key Down Right Return
rig_wait_popup_gone
rig_wait_for "window at rest in a 4-slot case" rig_window_at_rest

# "Use every module" on, near the top of the options.
rig_click_editor 1190 19 3
rig_click_editor 1049 348
rig_click_editor 250 19
rig_close_app
rig_expect_fact "property.rpAllModules=1"

rig_start_app
rig_click_editor 1190 19 3
for _ in $(seq 20); do
  rig_click_editor 1386 250 5   # the wheel, down, over the frame's scroll bar
done
rig_click_editor 1298 450       # RESET TO DEFAULTS
rig_click_editor 250 19
rig_close_app
if rig_facts | grep -q '^property\.rpAllModules='; then
  rig_fail "RESET TO DEFAULTS did not reach the options"
fi
rig_facts | grep -q '^cabinet=.*size="4"' || rig_fail "the case is not the 4-slot one"
rig_pass
