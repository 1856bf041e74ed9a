#!/usr/bin/env bash
# The stand-alone app's CPU with audio running through a device, on a virtual
# 1920 x 1200 screen: its message thread (the editor), the whole process, and
# the app's own threads with their wake-ups.
#
#   bench/editor_app_cpu.sh [--app APP] [--driver DRIVER] [--display N] [--seconds S] [--perf DIR] [--roll-from R]
#                           [--refresh HZ] [--pointer-away] CASE...
#
# CASE is p0-off, p0-on, p50-off, p50-on (factory program 0 or 50, FLOW off
# or on), first-off, first-on (the random patch of a first start, a new roll
# each run) or roll-off, roll-on (a random patch of 24 slots that is the same
# on every run, for two builds side by side: seed the old build's app with
# this build's driver; --roll-from R takes the first such roll from seed
# R on, for another one); a case with -anim after it (roll-off-anim) opens
# with ANIMATE on, every knob of the placed modules swinging; any case with
# -min after it (p50-on-min, p50-off-anim-min) has its
# window minimised as a window manager does it (WM_STATE iconic, then
# unmapped) before the measurement. Each case
# gets a fresh home whose .asoundrc makes the ALSA default device the JACK
# plug-in (libasound2-plugins) in front of `jackd -d dummy -r 48000 -p 512`;
# the app opens at the fitted zoom, runs for 10 s, then every thread's CPU
# time and context switches (/proc/PID/task/TID) are read over S seconds (60
# by default). Prints one line per case: the main thread's share of one core,
# the whole process's, that of the app's own threads (all but the audio
# device's thread "JUCE ALSA" and the threads the audio library starts, which
# keep the process's name), the framework timer thread's wake-ups (voluntary
# context switches) per second and those of the app's own threads. With
# --perf, the main thread is also sampled with call graphs over those seconds
# into DIR/CASE.data (read it with `perf report -i DIR/CASE.data --no-children`).
# The virtual screen tells no refresh rate, so the framework runs its frame
# timer (which repaints windows, and which the display tick rides) at its
# fallback of 100 Hz; --refresh HZ gives the screen a mode of that rate, as a
# real screen has (usually 60), and the case is printed as CASE@HZ. The
# pointer rests in the middle of the screen, over the window; --pointer-away
# puts it in the screen's far corner, off the window, before the app starts
# (the case is printed as CASE-away).

set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
app=$repo/build/Velunk_artefacts/Release/Standalone/VELUNK
driver=$repo/build/tests/velunk_app_driver
display=99
seconds=60
perfDir=
rollFrom=()
refresh=
away=
cases=()
while [ $# -gt 0 ]; do
  case $1 in
    --app) app=$2; shift 2 ;;
    --driver) driver=$2; shift 2 ;;
    --display) display=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --perf) perfDir=$2; shift 2 ;;
    --roll-from) rollFrom=(--roll-from "$2"); shift 2 ;;
    --refresh) refresh=$2; shift 2 ;;
    --pointer-away) away=-away; shift ;;
    *) cases+=("$1"); shift ;;
  esac
done

for tool in Xvfb jackd jack_wait; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
[ -e /usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_jack.so ] \
  || { echo "the ALSA JACK plug-in is missing: apt-get install libasound2-plugins" >&2; exit 1; }

. "$repo/bench/cpu_rig.sh"

for case in "${cases[@]}"; do
  rig_home "$case"
  cat >"$HOME/.asoundrc" <<'EOF'
pcm.!default {
  type plug
  slave { pcm "jackout" }
}
pcm.jackout {
  type jack
  playback_ports { 0 system:playback_1 1 system:playback_2 }
}
ctl.!default { type hw card 0 }
EOF

  rig_servers
  [ -z "$refresh" ] || rig_refresh "$refresh"
  [ -z "$away" ] || DISPLAY=":$display" xdotool mousemove 1919 1199
  rig_seed "${case%-min}" --fit "${rollFrom[@]}"

  DISPLAY=":$display" "$app" >"$HOME/app.log" 2>&1 &
  appPid=$!
  pids+=("$appPid")
  sleep 10
  if [ "${case%-min}" != "$case" ]; then
    rig_minimise "$(DISPLAY=":$display" xdotool search --onlyvisible --pid "$appPid" | head -n 1)"
  fi
  rig_threads "$appPid" >"$work/threads.start"
  if [ -n "$perfDir" ]; then
    mkdir -p "$perfDir"
    perf record -q --call-graph dwarf,32768 -F 300 -t "$appPid" -o "$perfDir/$case.data" -- sleep "$seconds" >/dev/null 2>&1
  else
    sleep "$seconds"
  fi
  rig_threads "$appPid" >"$work/threads.end"
  rig_thread_report "$case$away${refresh:+@$refresh}" "$appPid" "$seconds" "$work/threads.start" "$work/threads.end"

  for pid in "$appPid" "$xvfb" "$jack"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  pids=()
done
