#!/usr/bin/env bash
# The module preset dialog takes a name typed the moment it shows, with no
# click into its field: "Save these settings..." from a right-click on a
# panel header, a name typed at once and Return store the preset file. When
# Return comes with no name the dialog opens again saying why, and a name
# typed at once into that one is stored too. The case is drawn at 0.4, as a
# first start on a laptop screen draws it.
# The menu is worked from the keyboard: up from no selection lands on its
# last item, "Reset this module", then "Copy settings" ("Paste settings" is
# disabled with nothing on the fresh server's clipboard, and skipped), then
# "Save these settings..."; once the module's knobs match a preset of the
# user's, "Delete" comes between.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 5 --zoom 0.4 # a Waveform Reactor, osc1, in the case
rig_start_app

presets=$XDG_DATA_HOME/VELUNK/Module\ Presets/osc
header=$("$VELUNK_APP_DRIVER" header osc1) || rig_fail "no header of osc1"

# The dialog: a window of the app besides the main one and the menu it
# came from.
dialog_shown()
{
  RIG_DIALOG_WID=$(xdotool search --onlyvisible --pid "$RIG_APP_PID" 2>/dev/null \
    | grep -vxF -e "$RIG_WID" -e "$menu_wid" | head -n 1)
  [ -n "$RIG_DIALOG_WID" ]
}

# Opens the dialog from the header's menu, its item reached by the keys
# given; sets RIG_DIALOG_WID.
open_save_dialog()
{
  # shellcheck disable=SC2086
  rig_click_editor $header 3
  rig_wait_for_popup
  menu_wid=$RIG_POPUP_WID
  rig_key "$@" Return
  rig_wait_for "the preset dialog" dialog_shown
}

preset_saved()
{
  [ -s "$presets/$1.txt" ]
}

open_save_dialog Up Up Up
xdotool type "Night Drive"
rig_key Return
rig_wait_for "the preset typed at once, saved" preset_saved "Night Drive"
rig_wait_popup_gone

# Return with nothing typed: the dialog comes back saying why.
open_save_dialog Up Up Up Up
first_dialog=$RIG_DIALOG_WID
rig_key Return
reopened()
{
  dialog_shown && [ "$RIG_DIALOG_WID" != "$first_dialog" ]
}
rig_wait_for "the dialog opened again after a blank name" reopened
xdotool type "Second Try"
rig_key Return
rig_wait_for "the preset typed into the reopened dialog, saved" preset_saved "Second Try"
rig_wait_popup_gone

rig_close_app
rig_pass
