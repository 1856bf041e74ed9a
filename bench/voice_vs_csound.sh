#!/usr/bin/env bash
# One voice side by side with Csound: VELUNK's program 0 and the Csound peer
# (bench/voice.csd, the same chain sample by sample) each render 60 s of
# audio at 48 kHz from the same score, as whole processes, alternately,
# several pairs in a row on the same machine. Prints
# each process's CPU time (user + system), both real-time factors (seconds of
# audio per second of CPU) and their ratio, per pair and over all pairs.
#
#     bench/voice_vs_csound.sh [pairs]        (default 5)
#
# VELUNK_BUILD_DIR names the build folder (default build); VELUNK_PEER the
# Csound file. Csound is installed with apt when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

pairs=${1:-5}
build=${VELUNK_BUILD_DIR:-build}
peer=${VELUNK_PEER:-bench/voice.csd}
render="$build/bench/velunk_voice_render"
seconds=60

if [ ! -f "$peer" ]; then
  echo "no Csound peer at $peer" >&2
  exit 1
fi

if ! command -v csound >/dev/null 2>&1; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends csound
fi

if [ ! -x "$render" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target velunk_voice_render >/dev/null

# CPU seconds (user + system) of one run of a command, its output discarded.
cpu_seconds() {
  local TIMEFORMAT='%3U %3S'
  local times
  times=$( { time "$@" >/dev/null 2>&1 </dev/null; } 2>&1 )
  awk '{ printf "%.3f", $1 + $2 }' <<<"$times"
}

# Seconds of audio per CPU second.
factor() { awk -v s="$seconds" -v t="$1" 'BEGIN { printf "%.1f", (t > 0 ? s / t : 0) }'; }

printf '%-5s %12s %12s %14s %14s %8s\n' pair "VELUNK cpu s" "Csound cpu s" "VELUNK x real" "Csound x real" ratio
total_v=0
total_c=0
ratios=()
for pair in $(seq "$pairs"); do
  # Alternate which goes first, so neither always meets the machine warmer.
  if [ $((pair % 2)) -eq 1 ]; then
    v=$(cpu_seconds "$render" --program 0 --seconds "$seconds")
    c=$(cpu_seconds csound "$peer")
  else
    c=$(cpu_seconds csound "$peer")
    v=$(cpu_seconds "$render" --program 0 --seconds "$seconds")
  fi
  ratio=$(awk -v v="$v" -v c="$c" 'BEGIN { printf "%.2f", (v > 0 ? c / v : 0) }')
  ratios+=("$ratio")
  total_v=$(awk -v a="$total_v" -v b="$v" 'BEGIN { print a + b }')
  total_c=$(awk -v a="$total_c" -v b="$c" 'BEGIN { print a + b }')
  printf '%-5s %12s %12s %14s %14s %8s\n' "$pair" "$v" "$c" "$(factor "$v")" "$(factor "$c")" "$ratio"
done

median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }')
all_v=$(awk -v t="$total_v" -v n="$pairs" 'BEGIN { printf "%.3f", t / n }')
all_c=$(awk -v t="$total_c" -v n="$pairs" 'BEGIN { printf "%.3f", t / n }')
echo
printf 'over %d pairs: VELUNK %sx real time, Csound %sx real time; ratio %.2f (median of pairs %s)\n' \
  "$pairs" "$(factor "$all_v")" "$(factor "$all_c")" "$(awk -v v="$total_v" -v c="$total_c" 'BEGIN { print c / v }')" "$median"
