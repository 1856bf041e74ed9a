#!/usr/bin/env bash
# A case drawn at zoom 0.4 (a first start on a laptop screen) opens its THEME
# menu at a size a user can read, not at the case's zoom, and on the light
# Classic Silver finish its "PANEL FINISH" header stands out from the menu's
# ground. Once the menu is closed, the full-screen key works without a click.
# THEME lies at 960..1026, 8..30 on the case surface at zoom 1.
# shellcheck source=tests/app/app_rig.sh
source "$(dirname "$0")/app_rig.sh"

rig_begin
rig_seed --preset 12 --zoom 0.4
rig_start_app

rig_click_editor 397 8         # THEME, at zoom 0.4
rig_wait_for_popup
eval "$(xdotool getwindowgeometry --shell "$RIG_POPUP_WID" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
rig_note "THEME menu ${WIDTH} x ${HEIGHT} at ${X},${Y}"
[ "$WIDTH" -ge 150 ] || rig_fail "the THEME menu is ${WIDTH} px wide, too small to read"

# The header row: the darkest and the lightest pixel of its band, as relative
# luminance, once the menu has painted its light ground there.
header_band()
{
  rig_capture menu
  band=$(convert "$RIG_CAPTURE" -crop "$(( WIDTH - 8 ))x16+$(( X + 4 ))+$(( Y + 4 ))" +repage \
    -colorspace RGB -grayscale Rec709Luminance -format '%[fx:minima] %[fx:maxima]' info:) || return 1
  awk -v m="${band#* }" 'BEGIN { exit !(m >= 0.5) }'
}
rig_wait_for "the THEME menu painted" header_band
contrast=$(echo "$band" | awk '{ printf "%.2f", ($2 + 0.05) / ($1 + 0.05) }')
rig_note "header band luminance $band, contrast $contrast"
awk -v c="$contrast" 'BEGIN { exit !(c >= 4.5) }' || rig_fail "the menu's header does not read: contrast $contrast"

rig_key Escape
rig_wait_popup_gone
rig_window_geometry
rig_remember_windowed
rig_key F11
rig_wait_for "full screen after the menu closed, without a click" rig_is_full_screen

rig_close_app
rig_pass
