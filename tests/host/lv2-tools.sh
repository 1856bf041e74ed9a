#!/usr/bin/env bash
# The LV2 bundle through the system's own LV2 tools: lilv's lv2info must list
# the plug-in and its ports without complaint, and jalv must run it as a JACK
# client on JACK's dummy backend (no sound card) and play the notes sent to it.
#
# Usage: lv2-tools.sh <bundle> <plug-in URI>
set -euo pipefail

bundle=$1
uri=$2
folder=$(dirname "$bundle")
[ -d "$bundle" ] || { echo "FAIL: the built bundle $bundle is missing"; exit 1; }
export LV2_PATH=$folder

for tool in lv2info jalv jackd jack_wait jack_lsp jack_connect jack_midiseq jack_rec; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is missing (scripts/setup-debian.sh installs lilv-utils, jalv and jackd2)"
    exit 1
  fi
done

. "$(dirname "$0")/jack-rig.sh"

# ---- lv2info ---------------------------------------------------------------
if ! lv2info "$uri" >"$work/info" 2>"$work/info.err"; then
  cat "$work/info.err"
  fail "lv2info does not know $uri in $folder"
fi
if [ -s "$work/info.err" ]; then
  cat "$work/info.err"
  fail "lilv complains about the bundle"
fi
grep -Eq '^\s*Name:\s+QORV Z-90$' "$work/info" || fail "lv2info shows no name \"QORV Z-90\""

# One line per port: its types, then its symbol.
awk '/^\tPort [0-9]+:/ { if (port != "") print port; port = ""; next }
     /^\t\t[A-Za-z][A-Za-z ]*:/ { intype = ($0 ~ /^\t\tType:/) }
     intype { port = port " " $NF }
     /^\t\tSymbol:/ { port = port " symbol=" $2 }
     END { if (port != "") print port }' "$work/info" >"$work/ports"
count() { grep -c "$1" "$work/ports" || true; }
[ "$(count 'AudioPort.*OutputPort\|OutputPort.*AudioPort')" = 2 ] || fail "not two audio outputs: $(cat "$work/ports")"
[ "$(count 'AudioPort.*InputPort\|InputPort.*AudioPort')" = 0 ] || fail "audio inputs listed"
grep -q 'InputPort.*AtomPort.*symbol=in\|AtomPort.*InputPort.*symbol=in' "$work/ports" || fail "no atom input for MIDI"
echo "lv2info: $(grep -c . "$work/ports") ports, two audio outputs, an atom input"

# ---- jalv on JACK's dummy backend -----------------------------------------
start_jack "velunk-lv2-$$"

# jalv reads commands from its input until it ends; the fifo keeps it open
# until the notes are recorded.
mkfifo "$work/commands"
client="velunk$$"
jalv -x -n "$client" "$uri" <"$work/commands" >"$work/jalv.out" 2>"$work/jalv.err" &
jalv_pid=$!
pids+=($jalv_pid)
exec 3>"$work/commands"

for _ in $(seq 600); do
  jack_lsp 2>/dev/null | grep -q "^$client:audio_out_2$" && break
  kill -0 "$jalv_pid" 2>/dev/null || break
  sleep 0.2
done
jack_lsp 2>/dev/null | grep -q "^$client:audio_out_2$" || { cat "$work/jalv.err"; fail "jalv did not bring up the plug-in"; }

# A2 (MIDI note 57) held for three quarters of every second.
jack_midiseq "notes$$" 48000 0 57 36000 3>&- >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 600); do
  jack_connect "notes$$:out" "$client:in" 2>/dev/null && break
  sleep 0.2
done
jack_lsp -c "$client:in" | grep -q "notes$$:out" || fail "could not connect the notes to jalv"

# Two seconds of the plug-in's output, counted in frames by jack_rec.
jack_rec -f "$work/out.wav" -d 2 -b 16 "$client:audio_out_1" "$client:audio_out_2" 3>&- >/dev/null 2>&1 \
  || fail "jack_rec could not record jalv's outputs"

# Closing its input ends jalv the way a user's end of input does.
exec 3>&-
status=0
for _ in $(seq 600); do
  kill -0 "$jalv_pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$jalv_pid" 2>/dev/null && fail "jalv did not end when its input ended"
wait "$jalv_pid" || status=$?
[ "$status" = 0 ] || { cat "$work/jalv.err"; fail "jalv ended with status $status"; }
if grep -qi 'error' "$work/jalv.err"; then
  cat "$work/jalv.err"
  fail "jalv reported an error"
fi

# 16-bit stereo WAV with a 44-byte header; the loudest sample must be audible.
[ "$(dd if="$work/out.wav" bs=1 skip=36 count=4 2>/dev/null)" = data ] || fail "unexpected WAV layout from jack_rec"
read -r frames peak < <(od -An -v -t d2 -j 44 "$work/out.wav" \
  | awk '{ for (i = 1; i <= NF; ++i) { n++; v = $i < 0 ? -$i : $i; if (v > p) p = v } } END { print n / 2, p + 0 }')
echo "jalv: $frames frames recorded, peak $peak of 32767"
[ "$frames" -ge 96000 ] || fail "only $frames frames recorded"
[ "$peak" -ge 1000 ] || fail "jalv's output is silent (peak $peak)"
echo "PASS"
