#!/usr/bin/env bash
# F11 takes the window to full screen and Ctrl+F (the command key on Linux)
# brings it back where it was; a plain F does nothing. Keys reach the editor
# once it holds the keyboard focus, which a click on the case gives it.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 3 --zoom 0.5
rig_start_app
rig_remember_windowed

rig_click_editor 300 300
rig_key F11
rig_wait_for "full screen after F11" rig_is_full_screen
rig_key ctrl+f
rig_wait_for "the window back after Ctrl+F" rig_is_windowed

rig_key f
rig_key F11
rig_wait_for "full screen after F11" rig_is_full_screen
rig_key F11
rig_wait_for "the window back after F11" rig_is_windowed
rig_close_app
rig_pass
