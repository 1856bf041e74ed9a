#!/usr/bin/env bash
# The LV2 plug-in started and stopped in jalv again and again while busy
# processes compete for the processors: every run must bring the plug-in up,
# play, and end cleanly when its input ends (no signal, no error).
#
# Usage: lv2-start-stop.sh <bundle> <plug-in URI> [runs] [busy processes]
set -euo pipefail

bundle=$1
uri=$2
runs=${3:-20}
busy=${4:-2}
folder=$(dirname "$bundle")
[ -d "$bundle" ] || { echo "FAIL: the built bundle $bundle is missing"; exit 1; }
export LV2_PATH=$folder

for tool in jalv jackd jack_wait jack_lsp; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup-debian.sh installs jalv and jackd2)"; exit 1; }
done

. "$(dirname "$0")/jack-rig.sh"

start_jack "velunk-startstop-$$"

for ((b = 0; b < busy; ++b)); do
  nice -n 19 bash -c 'while :; do :; done' &
  pids+=($!)
done

client="velunk$$"
for ((run = 1; run <= runs; ++run)); do
  rm -f "$work/commands"
  mkfifo "$work/commands"
  jalv -x -n "$client" "$uri" <"$work/commands" >"$work/jalv.out" 2>"$work/jalv.err" &
  jalv_pid=$!
  exec 3>"$work/commands"

  up=0
  for _ in $(seq 1200); do
    if jack_lsp 2>/dev/null | grep -q "^$client:audio_out_2$"; then up=1; break; fi
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.1
  done

  # Closing its input ends jalv the way a user's end of input does.
  exec 3>&-
  for _ in $(seq 1200); do
    kill -0 "$jalv_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$jalv_pid" 2>/dev/null; then
    kill -9 "$jalv_pid" 2>/dev/null || true
    fail "run $run: jalv did not end when its input ended"
  fi
  status=0
  wait "$jalv_pid" || status=$?
  if [ "$up" != 1 ] || [ "$status" != 0 ] || grep -qi 'error\|sanitizer' "$work/jalv.err"; then
    cat "$work/jalv.err"
    fail "run $run: jalv ended with status $status$([ "$up" = 1 ] || echo ", before the plug-in came up")"
  fi
done
echo "PASS: $runs runs"
