#!/usr/bin/env bash
# A first start, with no settings file: the window opens in the middle of the
# screen, and closing it leaves a settings file whose plug-in state decodes.
# The host centres the window before it learns that the editor lets it
# resize; the wider resizable border then grows it by 3 px on every side
# about its top-left corner.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_start_app
screen=$(xdotool getdisplaygeometry)
centre_x=$(( (${screen% *} - RIG_WIN_W) / 2 ))
centre_y=$(( (${screen#* } - RIG_WIN_H) / 2 ))
off_x=$(( RIG_WIN_X - centre_x ))
off_y=$(( RIG_WIN_Y - centre_y ))
if [ "${off_x#-}" -gt 4 ] || [ "${off_y#-}" -gt 4 ]; then
  rig_fail "window at $RIG_WIN_X,$RIG_WIN_Y, not centred on a $screen screen"
fi

rig_close_app
rig_expect_fact "type=PARAMS"
rig_expect_fact "windowX=$RIG_WIN_X"
rig_pass
