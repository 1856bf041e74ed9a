#!/usr/bin/env bash
# The LV2 plug-in's editor inside jalv.gtk3, as a share of one core, with
# audio running, on a virtual 1920 x 1200 screen.
#
#   bench/editor_jalv_cpu.sh [--bundle DIR.lv2] [--driver DRIVER] [--display N]
#                            [--seconds S] [--settle S] [--no-ui] CASE...
#
# CASE is p0-off, p0-on, p50-off, p50-on (factory program 0 or 50, FLOW off
# or on), first-off, first-on (the random patch of a first start) or
# roll-off, roll-on (the same 24-slot roll every time). The
# patch reaches the plug-in as jalv's saved state (state.ttl holding the
# plug-in's state as the stand-alone app would keep it, written by
# velunk_app_driver seed, no zoom, so the editor fits the screen). Each case
# gets a fresh home, its own JACK server (`jackd -d dummy -r 48000 -p 512`,
# named after the display), its own Xvfb on :N, and jalv.gtk3 with LV2_PATH
# holding the bundle alone; jalv runs for the settle time (10 s by default),
# then the CPU time of the jalv process and of each of its threads
# (/proc/PID/task/TID/stat) is read over S seconds (60 by default).
# --no-ui runs the same patch with jalv's console host instead (no editor).
# Prints one line per case: the case, the process's share of one core in
# percent, then the busiest threads as name:share.

set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
bundle=$repo/build/Velunk_artefacts/Release/LV2/VELUNK.lv2
driver=$repo/build/tests/velunk_app_driver
display=99
seconds=60
settle=10
host=jalv.gtk3
cases=()
while [ $# -gt 0 ]; do
  case $1 in
    --bundle) bundle=$2; shift 2 ;;
    --driver) driver=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --settle) settle=$2; shift 2 ;;
    --no-ui) host=jalv; shift ;;
    *) cases+=("$1"); shift ;;
  esac
done

for tool in Xvfb jackd jack_wait "$host"; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup-debian.sh)" >&2; exit 1; }
done
[ -f "$bundle/manifest.ttl" ] || { echo "no LV2 bundle at $bundle" >&2; exit 1; }
bundle=$(cd "$bundle" && pwd)
# (Each read stops at its first match by itself: under pipefail a `| head`
# would fail the script whenever the reader was cut off early.)
uri=$(sed -n 's/^<\(https:[^>]*\)>.*/\1/p;T;q' "$bundle/manifest.ttl")
[ -n "$uri" ] || { echo "no plug-in URI in $bundle/manifest.ttl" >&2; exit 1; }
# The key the plug-in keeps its whole state under sits beside the key of its
# factory presets' program number.
stateKey=$(grep -m1 -o "<$uri.Program>" "$bundle/manifest.ttl" | sed 's/Program>$/StateString>/' || true)
[ -n "$stateKey" ] || { echo "no program presets in $bundle/manifest.ttl" >&2; exit 1; }

. "$repo/bench/cpu_rig.sh"

# "TID TICKS NAME" for every thread of a process; ticks are utime + stime.
# The process's first thread, where jalv runs GTK and the plug-in's editor,
# is named "main"; JACK's process thread keeps the program's name.
threads()
{
  local t name
  for t in /proc/"$1"/task/*; do
    name=$(tr ' ' '_' <"$t/comm" 2>/dev/null || true)
    [ "${t##*/}" = "$1" ] && name=main
    awk -v tid="${t##*/}" -v name="$name" \
      '{ sub(/^.*\) /, ""); print tid, $12 + $13, name }' "$t/stat" 2>/dev/null || true
  done
}

total()
{
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

for case in "${cases[@]}"; do
  rig_home "$case"
  rig_seed "$case" --fit
  settings=$("$driver" settings-path)
  state=$(sed -n 's/.*name="filterState" val="\([^"]*\)".*/\1/p' "$settings")
  [ -n "$state" ] || { echo "no plug-in state in $settings" >&2; exit 1; }
  mkdir -p "$HOME/state"
  cat >"$HOME/state/state.ttl" <<EOF
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .

<>
	a pset:Preset ;
	lv2:appliesTo <$uri> ;
	state:state [
		$stateKey "$state"
	] .
EOF

  rig_servers

  # jalv's console host reads commands until its input ends; a pipe that
  # stays open keeps it running.
  mkfifo "$HOME/commands"
  name=(--jack-name "velunk-$display")
  [ "$host" = jalv ] && name=(-n "velunk-$display")
  DISPLAY=":$display" LV2_PATH=$(dirname "$bundle") \
    "$host" -x "${name[@]}" -l "$HOME/state" <"$HOME/commands" >"$HOME/jalv.log" 2>&1 &
  hostPid=$!
  pids+=("$hostPid")
  exec 9>"$HOME/commands"
  sleep "$settle"
  [ -z "${VELUNK_JALV_SHOT:-}" ] || DISPLAY=":$display" import -window root "$VELUNK_JALV_SHOT-$case.png" || true
  kill -0 "$hostPid" 2>/dev/null || { cat "$HOME/jalv.log" >&2; echo "$host stopped" >&2; exit 1; }

  threads "$hostPid" >"$HOME/threads-start"
  start=$(total "$hostPid")
  sleep "$seconds"
  end=$(total "$hostPid")
  threads "$hostPid" >"$HOME/threads-end"
  hz=$(getconf CLK_TCK)
  busiest=$(awk -v s="$seconds" -v hz="$hz" '
      NR == FNR { before[$1] = $2; next }
      { d = $2 - before[$1]; if (d > 0) printf "%s:%.1f\n", $3, 100 * d / hz / s }' \
      "$HOME/threads-start" "$HOME/threads-end" | sort -t: -k2 -g -r | awk 'NR <= 4' | tr '\n' ' ')
  awk -v c="$case" -v a="$start" -v b="$end" -v s="$seconds" -v hz="$hz" -v t="$busiest" \
    'BEGIN { printf "%s %.1f %% %s\n", c, 100 * (b - a) / hz / s, t }'

  exec 9>&-
  for pid in "$hostPid" "$xvfb" "$jack"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  pids=()
done
