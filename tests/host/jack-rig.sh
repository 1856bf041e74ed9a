# Shared by the LV2 host scripts (sourced, not run): a scratch folder, the
# processes started (stopped on exit, clients first, the server last), a
# failure that ends the script, and a JACK dummy server of the script's own.

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; --i)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# A server of its own, named NAME, so that parallel runs and a user's JACK
# stay apart; waited for.
start_jack() {
  export JACK_DEFAULT_SERVER=$1
  export JACK_NO_AUDIO_RESERVATION=1
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 -C 0 -P 2 >"$work/jackd.log" 2>&1 &
  pids+=($!)
  jack_wait -w -t 120 >/dev/null 2>&1 || { cat "$work/jackd.log"; fail "JACK's dummy server did not start"; }
}
