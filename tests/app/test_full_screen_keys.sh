#!/usr/bin/env bash
# F11 takes the window to full screen and Ctrl+F (the command key on Linux)
# brings it back where it was; a plain F does nothing. Keys reach the editor
# once it holds the keyboard focus, which a click on the case gives it.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 3 --zoom 0.5
rig_start_app
windowed="$RIG_WIN_X $RIG_WIN_Y $RIG_WIN_W $RIG_WIN_H"
screen=$(xdotool getdisplaygeometry)

is_full_screen()
{
  rig_window_geometry
  [ "$RIG_WIN_X $RIG_WIN_Y $RIG_WIN_W $RIG_WIN_H" = "0 0 $screen" ]
}

is_windowed()
{
  rig_window_geometry
  [ "$RIG_WIN_X $RIG_WIN_Y $RIG_WIN_W $RIG_WIN_H" = "$windowed" ]
}

rig_click_editor 300 300
rig_key F11
rig_wait_for "full screen after F11" is_full_screen
rig_key ctrl+f
rig_wait_for "the window back after Ctrl+F" is_windowed

rig_key f
rig_key F11
rig_wait_for "full screen after F11" is_full_screen
rig_key F11
rig_wait_for "the window back after F11" is_windowed
rig_close_app
rig_pass
