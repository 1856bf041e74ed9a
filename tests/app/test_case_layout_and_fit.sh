#!/usr/bin/env bash
# The default case at half zoom is drawn where the layout places it: plates
# light from the grid's edges inward, the case dark around them and in the
# seams between rows. FIT then grows the window as far as the screen allows,
# its title bar counted, and moves it back where it would pass the screen's
# edge.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --default-case --zoom 0.5 --window-x 400 --window-y 300
rig_start_app
rig_capture case

# In editor pixels at half zoom: the grid spans x 99 to 999 (case 198 to
# 1998), its four rows y 20 to 236, 242 to 458, 464 to 680 and 686 to 902.
plate_at()
{
  local b
  b=$(rig_editor_brightness "$1" "$2")
  [ "$b" -ge 45 ] || rig_fail "no plate at $1,$2 (brightness $b)"
}
case_at()
{
  local b
  b=$(rig_editor_brightness "$1" "$2")
  [ "$b" -le 30 ] || rig_fail "a plate at $1,$2 where the case should show (brightness $b)"
}

plate_at 101 100; case_at 96 100       # left edge of the grid
plate_at 997 100; case_at 1002 100     # right edge
plate_at 500 22;  case_at 500 18       # top of the first row
plate_at 500 233; case_at 500 239      # the seam between rows 1 and 2
plate_at 500 245
plate_at 500 899; case_at 500 906      # bottom of the last row
plate_at 930 600                       # slot 17: a blank plate

rig_click_editor 759 9                 # FIT
read -r screen_w screen_h <<<"$(xdotool getdisplaygeometry)"
# The fit grows the window, then moves it back onto the screen: what counts
# is where it ends, so the wait is for a fitted window inside the screen.
fitted_on_screen()
{
  rig_window_geometry
  [ "$RIG_WIN_H" -gt 1000 ] && [ "$RIG_WIN_X" -ge 0 ] && [ "$RIG_WIN_Y" -ge 0 ] \
    && [ $(( RIG_WIN_X + RIG_WIN_W )) -le "$screen_w" ] && [ $(( RIG_WIN_Y + RIG_WIN_H )) -le "$screen_h" ]
}
rig_wait_for "a fitted window on the screen" fitted_on_screen
rig_wait_for "the fitted window at rest" rig_window_at_rest
rig_note "fitted window at $RIG_WIN_X,$RIG_WIN_Y size ${RIG_WIN_W}x$RIG_WIN_H on ${screen_w}x$screen_h"
# The height decides on this screen: the window fills it, to the pixel.
[ $(( screen_h - RIG_WIN_H )) -le 1 ] || rig_fail "the fitted window leaves $(( screen_h - RIG_WIN_H )) px of the screen"

rig_close_app
zoom=$(rig_facts | sed -n 's/^property\.zoom=//p')
awk -v z="$zoom" 'BEGIN { exit !(z > 0.6 && z < 0.65) }' || rig_fail "saved zoom $zoom is not the fit"
rig_pass
