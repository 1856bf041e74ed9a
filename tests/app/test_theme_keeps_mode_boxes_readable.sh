#!/usr/bin/env bash
# A finish change from a light finish to a dark one and back leaves the
# selected choice of every mode box readable on screen: in the left part of
# each box, where its text starts, the text stands out from the box.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 3 --zoom 0.5
boxes=$("$VELUNK_APP_DRIVER" mode-boxes) || rig_fail "no mode boxes"
[ -n "$boxes" ] || rig_fail "the seeded patch shows no mode box"
rig_note "$(wc -l <<<"$boxes") mode boxes"
rig_start_app

# The THEME menu (its button at 964..1022, 8..30 on the case surface, here
# at half size), from the keyboard: down from no selection lands on the first
# finish, so finish N is N + 1 steps down.
pick_finish()
{
  rig_click_editor 496 9
  rig_wait_for_popup
  # shellcheck disable=SC2046
  rig_key $(for _ in $(seq 0 "$1"); do printf 'Down '; done) Return
  rig_wait_popup_gone
}

# Intensity spread (0 to 100) of the captured area X Y W H of the editor.
spread()
{
  local origin
  origin=$("$VELUNK_APP_DRIVER" editor-origin) || rig_fail "no editor origin"
  convert "$RIG_CAPTURE" -crop "$3x$4+$(( RIG_WIN_X + ${origin% *} + $1 ))+$(( RIG_WIN_Y + ${origin#* } + $2 ))" +repage \
    -colorspace Gray -format '%[fx:int(100*(maxima-minima))]' info:
}

every_box_readable()
{
  rig_capture screen
  local x y w h
  while read -r x y w h; do
    # The text's part of the box: inside its outline, well left of the arrow.
    [ "$(spread $(( x + 2 )) $(( y + 2 )) $(( w * 55 / 100 )) $(( h - 4 )))" -ge 25 ] || return 1
  done <<<"$boxes"
}

for finish in 0 1 0; do
  pick_finish "$finish"
  rig_wait_for "readable mode boxes in finish $finish" every_box_readable
done
rig_close_app
rig_expect_fact "property.theme=0"
rig_pass
