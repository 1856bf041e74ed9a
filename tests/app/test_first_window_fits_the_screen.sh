#!/usr/bin/env bash
# The first window of a first start, title bar and border included, comes to
# rest inside the screen: the host places it before it knows its final
# border, and the editor moves it back where it passes an edge.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_start_app
screen=$(xdotool getdisplaygeometry)

inside_the_screen()
{
  rig_window_geometry
  [ "$RIG_WIN_X" -ge 0 ] && [ "$RIG_WIN_Y" -ge 0 ] \
    && [ $(( RIG_WIN_X + RIG_WIN_W )) -le "${screen% *}" ] && [ $(( RIG_WIN_Y + RIG_WIN_H )) -le "${screen#* }" ]
}

rig_wait_for "the whole first window inside the $screen screen" inside_the_screen
rig_note "window at $RIG_WIN_X,$RIG_WIN_Y size ${RIG_WIN_W}x$RIG_WIN_H"
rig_close_app
rig_pass
