#!/usr/bin/env bash
# Every key and click is answered without a second event: the rig sends the
# app nothing while it waits, so input the app read but left unanswered would
# hang a wait here. Rounds of a menu opened by a click and closed by Escape,
# and full screen taken and left by F11, many times over, so that an input
# arriving while the app paints (where its X loop once lost it) is likely.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 3 --zoom 0.5
rig_start_app
rig_remember_windowed

for round in 1 2 3 4; do
  rig_click_editor 496 9               # THEME, at half zoom
  rig_wait_for "the THEME menu after a click (round $round)" rig_find_popup
  rig_key Escape
  rig_wait_for "the THEME menu closed by Escape (round $round)" rig_no_popup

  rig_click_editor 300 300             # the case takes the keyboard focus
  rig_key F11
  rig_wait_for "full screen after F11 (round $round)" rig_is_full_screen
  rig_key F11
  rig_wait_for "the window back after F11 (round $round)" rig_is_windowed
done

rig_close_app
rig_expect_seeded_patch
rig_pass
