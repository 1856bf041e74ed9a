#!/usr/bin/env bash
# Late blocks beside each message-thread action, for one build or two side by
# side: velunk_realtime_actions (bench/RealTimeActions.cpp) is run once per
# action and block size, the older build's and this one's in turn, the first
# of each pair alternating.
#
#   bench/realtime_actions.sh [--old BIN] [--new BIN] [--blocks "128 512"]
#                             [--seconds S] [--load N] [--display N] [action ...]
#
# --old names an older build's velunk_realtime_actions (built from this file
# in a worktree of the older commit); --load N runs N busy shell loops for the
# whole run, as a loaded machine. Actions as the program takes them; all when
# none is named. The editor action opens windows: on the display DISPLAY
# names, or with --display N on a virtual X server :N started for the run.
# The programs run with a home folder of their own, so the editor's settings
# and library folders are made there, not in the user's.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
new="$here/build/bench/velunk_realtime_actions"
old=""
blocks="128 512"
seconds=6
load=0
display=
actions=()
while [ $# -gt 0 ]; do
  case "$1" in
    --old) old=$2; shift 2 ;;
    --new) new=$2; shift 2 ;;
    --blocks) blocks=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --load) load=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    *) actions+=("$1"); shift ;;
  esac
done
if [ ${#actions[@]} -eq 0 ]; then
  actions=(restore restore-ab restore-host load history random repatch reknob morph case-size place preset
           program-app program-host clear editor)
fi

out=$(mktemp)
home=$(mktemp -d)
loops=()
xvfb=
stop_loops() {
  for pid in "${loops[@]}" $xvfb; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$out" "$home"
}
trap stop_loops EXIT
if [ -n "$display" ]; then
  Xvfb ":$display" -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=":$display"
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
  done
fi
for _ in $(seq 1 "$load"); do
  sh -c 'while :; do :; done' &
  loops+=($!)
done

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($load busy loops of our own)"
builds=(new)
[ -n "$old" ] && builds=(old new)
turn=0
for block in $blocks; do
  for action in "${actions[@]}"; do
    order=("${builds[@]}")
    if [ ${#builds[@]} -eq 2 ] && [ $((turn % 2)) -eq 1 ]; then
      order=(new old)
    fi
    turn=$((turn + 1))
    for build in "${order[@]}"; do
      binary=$new
      [ "$build" = old ] && binary=$old
      HOME=$home "$binary" --block "$block" --seconds "$seconds" "$action" >"$out"
      # The roll and the audio thread's priority once per build, then the figures.
      if [ "$turn" -eq 1 ]; then
        sed -n -e "s/^roll from/$build: roll from/p" -e "s/^audio thread at/$build: audio thread at/p" "$out"
      fi
      sed -n "s/^$action /$build $action /p" "$out"
    done
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
