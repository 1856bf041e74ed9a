#!/usr/bin/env bash
# F11 works on a fresh window before any click: the editor takes the keyboard
# focus once its window is shown.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 3 --zoom 0.5
rig_start_app
rig_remember_windowed

# The editor holds the focus once the window system's focus is on its window
# (no window manager here gives it one) and the window is painted.
focus_on_the_window()
{
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$RIG_WID" ]
}
painted()
{
  rig_capture screen
  [ "$(rig_editor_brightness 197 9)" -ge 3 ]   # SYSTEM, at half size
}
rig_wait_for "the X focus on the app's window" focus_on_the_window
rig_wait_for "a painted window" painted

rig_key F11
rig_wait_for "full screen after F11 without a click" rig_is_full_screen
rig_key F11
rig_wait_for "the window back after F11" rig_is_windowed
rig_close_app
rig_pass
