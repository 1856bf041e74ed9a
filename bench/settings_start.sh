#!/usr/bin/env bash
# How long the stand-alone app takes to show its window on a settings file of
# many values, two starts in a row, for one build or two side by side: the
# host's settings file seeded with factory program 5 (as the app writes it),
# with N small values more ("0" for none), well-formed. Each case starts the
# app, times the wait until its window is on the screen, closes it through
# its title bar (it writes its settings on the way out) and starts it again
# on what the first start left; the builds take turns, the first of each pair
# alternating.
#
#   bench/settings_start.sh [--old APP] [--new APP] [--display N] [count ...]
#
# --old names an older build's app (built in a worktree of the older commit);
# counts default to 0 20000 32760. Prints, per case and build, the two waits
# in seconds and what the first start left (moved aside or not).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
new="$here/build/Velunk_artefacts/Release/Standalone/VELUNK"
old=""
display=""
counts=()
# shellcheck disable=SC2034 # new is read by name, as ${!build}
while [ $# -gt 0 ]; do
  case "$1" in
    --old) old=$2; shift 2 ;;
    --new) new=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    *) counts+=("$1"); shift ;;
  esac
done
[ ${#counts[@]} -gt 0 ] || counts=(0 20000 32760)
[ -n "$display" ] && export VELUNK_APP_DISPLAYS="$display-$display"

# The real-app tests' rig: a fresh home, a virtual screen, the driver.
# shellcheck source=tests/app/app_rig.sh
source "$here/tests/app/app_rig.sh"
rig_begin

# Seconds (in waited), to the hundredth, from the app's start until a window
# of it is on the screen (polled every 20 ms, sending the app nothing).
timed_start()
{
  "$VELUNK_APP" >>"$RIG_DIR/app.log" 2>&1 &
  RIG_APP_PID=$!
  local began now give_up=$((SECONDS + rig_hang_limit))
  began=$(date +%s.%N)
  until RIG_WID=$(xdotool search --onlyvisible --pid "$RIG_APP_PID" 2>/dev/null | head -n 1) && [ -n "$RIG_WID" ]; do
    [ "$SECONDS" -lt "$give_up" ] || rig_fail "no window within ${rig_hang_limit} s"
    kill -0 "$RIG_APP_PID" 2>/dev/null || rig_fail "the app ended before it showed a window"
    sleep 0.02
  done
  now=$(date +%s.%N)
  waited=$(awk -v a="$began" -v b="$now" 'BEGIN { printf "%.2f", b - a }')
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
builds=(new)
[ -n "$old" ] && builds=(old new)
turn=0
for count in "${counts[@]}"; do
  order=("${builds[@]}")
  if [ ${#builds[@]} -eq 2 ] && [ $((turn % 2)) -eq 1 ]; then
    order=(new old)
  fi
  turn=$((turn + 1))
  for build in "${order[@]}"; do
    VELUNK_APP=${!build}
    rm -rf "$HOME/.config" && mkdir -p "$HOME/.config"
    rig_seed --preset 5 >/dev/null
    settings=$RIG_SETTINGS
    awk -v n="$count" '/<\/PROPERTIES>/ { for (i = 0; i < n; i++) printf "  <VALUE name=\"v%d\" val=\"%d\"/>\n", i, i } { print }' \
      "$settings" >"$RIG_DIR/seeded" && cp "$RIG_DIR/seeded" "$settings"
    [ -n "$RIG_XVFB_PID" ] || rig_start_display >/dev/null

    timed_start
    first=$waited
    rig_wait_for "the window at rest" rig_window_at_rest
    rig_close_app >/dev/null
    left="kept"
    if [ -e "$settings.refused" ]; then
      cmp -s "$settings.refused" "$RIG_DIR/seeded" && left="moved aside as it was" || left="moved aside, changed"
    fi
    timed_start
    second=$waited
    rig_wait_for "the window at rest" rig_window_at_rest
    rig_close_app >/dev/null
    [ -e "$settings.refused-2" ] && left="$left; moved aside again"

    printf '%-6s values %-6s window after %s s, then %s s (%s)\n' "$build" "$count" "$first" "$second" "$left"
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
rig_pass >/dev/null
