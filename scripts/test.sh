#!/usr/bin/env bash
# Builds VELUNK and runs every test. Installs what a fresh Debian machine lacks.
# Ends with each step's time: its wall time and the CPU time of everything it
# ran.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
build=${VELUNK_BUILD_DIR:-build}

# Each step's times and status, and the output of the steps that run beside
# others, which is printed whole when the step ends.
steps=$(mktemp -d)
run_start=$EPOCHREALTIME
declare -A step_pid=()
xvfb_pid=""

# Runs a step's commands in a shell of their own, stopping at the first that
# fails, and keeps its wall time, its CPU time (all it ran, as the shell's
# `times` counts its children) and its exit status.
step()
{
  local name=$1
  shift
  local start=$EPOCHREALTIME status=0
  set +e
  (
    trap 'times >"$steps/$name.times"' EXIT
    set -e
    "$@"
  )
  status=$?
  set -e
  echo "$start $EPOCHREALTIME $status" >"$steps/$name.wall"
  return "$status"
}

# A step in the foreground, its output as it comes.
run_step()
{
  local name=$1
  shift
  echo "== $name"
  echo "$name" >>"$steps/order"
  step "$name" "$@"
}

# A step beside what follows; finish_step waits for it and prints its output.
start_step()
{
  local name=$1
  shift
  echo "== $name: started beside the next steps"
  echo "$name" >>"$steps/order"
  step "$name" "$@" >"$steps/$name.log" 2>&1 &
  step_pid[$name]=$!
}

finish_step()
{
  local name=$1 status=0
  wait "${step_pid[$name]}" || status=$?
  unset "step_pid[$name]"
  echo "== $name: output"
  cat "$steps/$name.log"
  if [ "$status" != 0 ]; then
    echo "== $name: FAILED (exit status $status)"
    return "$status"
  fi
}

# Minutes and seconds of a number of seconds.
clock()
{
  awk -v s="$1" 'BEGIN { s = int(s + 0.5); printf "%d:%02d", s / 60, s % 60 }'
}

# The CPU seconds a step's `times` counted: the shell's own and its children's,
# user and system.
cpu_seconds()
{
  tr -s ' ms\n' '    ' <"$1" | awk '{ t = 0; for (i = 1; i < NF; i += 2) t += $i * 60 + $(i + 1); print t }'
}

# Every step's wall and CPU time, the whole run's at the end. Steps that ran
# beside others overlap, so their wall times add up to more than the run's.
report_times()
{
  [ -f "$steps/order" ] || return 0
  local name start end status cpu total_cpu=0
  echo
  echo "Step times (wall, CPU: all the step ran; $jobs jobs)"
  while read -r name; do
    [ -f "$steps/$name.wall" ] || { printf '  %-34s %s\n' "$name" "stopped"; continue; }
    read -r start end status <"$steps/$name.wall"
    cpu=$(cpu_seconds "$steps/$name.times" 2>/dev/null || echo 0)
    total_cpu=$(awk -v a="$total_cpu" -v b="$cpu" 'BEGIN { print a + b }')
    printf '  %-34s %7s %7s%s\n' "$name" "$(clock "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")" \
      "$(clock "$cpu")" "$([ "$status" = 0 ] || echo "  FAILED")"
  done <"$steps/order"
  printf '  %-34s %7s %7s\n' "whole run" "$(clock "$(awk -v a="$run_start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')")" \
    "$(clock "$total_cpu")"
}

# A step still running beside others when the run stops (a failure, an
# interrupt) is ended with all it started.
end_tree()
{
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    end_tree "$child"
  done
  kill "$1" 2>/dev/null || true
}

finish_run()
{
  local status=$?
  local name
  for name in "${!step_pid[@]}"; do
    end_tree "${step_pid[$name]}"
    wait "${step_pid[$name]}" 2>/dev/null || true
    echo "== $name: stopped; its output so far:"
    cat "$steps/$name.log"
  done
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  report_times
  rm -rf "$steps"
  exit "$status"
}
trap finish_run EXIT

run_step "setup" ./scripts/setup-debian.sh

# The tree is kept as the formatter writes it; a change that is not fails here,
# before the build, with the diff and the command that mends it.
run_step "format check" ./scripts/check-format.sh

# Every step that may open a window (the sanitizer runs included) needs a
# display; without one, a virtual X server serves, of the 1920 x 1200 screen
# the editor's tests fit it to (on a smaller one the fitted editor would show
# scroll bars those tests do not expect). The real-app tests start servers of
# their own.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  Xvfb :97 -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:97
  for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

# The steps run so that the cores are kept busy: the AddressSanitizer build
# first, so that its tests (one process, mostly one core) run beside the
# ThreadSanitizer step and the main build; CTest last, on its own, as the
# real-app tests' waits slow down beside a build. The trees are configured
# side by side. Each sanitizer tree builds only what its tests need.
tsan=${VELUNK_TSAN:-1}
asan=${VELUNK_ASAN:-1}

start_step "configure main tree" cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
if [ "$asan" != 0 ]; then
  start_step "configure AddressSanitizer tree" \
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DVELUNK_SANITIZE=address -DVELUNK_BUILD_BENCHMARKS=OFF
fi
if [ "$tsan" != 0 ]; then
  start_step "configure ThreadSanitizer tree" \
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Release -DVELUNK_SANITIZE=thread -DVELUNK_BUILD_BENCHMARKS=OFF
fi
finish_step "configure main tree"
[ "$asan" = 0 ] || finish_step "configure AddressSanitizer tree"
[ "$tsan" = 0 ] || finish_step "configure ThreadSanitizer tree"

# A sanitizer tree's LV2 bundle saved again and again by a lilv host while its
# audio thread sets parameters: a count of iterations, each a fresh instance
# saved six times, in an empty home so that no plug-in installed in ~/.lv2
# stands in. A report fails the step (the sanitizer's exit code).
lv2_save_loop()
{
  local tree=$1 loops=$2 home
  home=$(mktemp -d)
  HOME=$home XDG_DATA_HOME=$home/.local/share VELUNK_LV2_SAVE_LOOPS=$loops \
    "./$tree/tests/host/velunk_lv2_save_loop_tests"
  rm -rf "$home"
}

# Building, running and destroying processors (timers firing in between),
# loading hostile states, patch text and other outside text, and every
# in-process GUI test (windows, editors and panels built and torn down), under
# AddressSanitizer in a build of its own. Only the engine and those suites are
# compiled (velunk_state_tests, velunk_gui_tests), and the LV2 bundle with the
# sanitizer for its save loop. VELUNK_ASAN=0 skips it.
asan_tests()
{
  ./build-asan/tests/velunk_state_tests
  ./build-asan/tests/velunk_gui_tests
  lv2_save_loop build-asan 24
}
if [ "$asan" != 0 ]; then
  run_step "AddressSanitizer build" \
    cmake --build build-asan --parallel "$jobs" --target velunk_state_tests velunk_gui_tests velunk_lv2_save_loop_tests
  start_step "AddressSanitizer tests" asan_tests
fi

# The patch graph's hand-over between the message and audio threads, and the
# loop recorder's take cleared from its panel while it plays, run under
# ThreadSanitizer in a build of its own. Only what those suites use is
# compiled, once for both (velunk_graph_tests, velunk_take_tests); neither
# opens a window. VELUNK_TSAN=0 skips it. VELUNK_TSAN_LV2=1 adds the LV2
# plug-in saved by a lilv host while its audio thread sets parameters: it
# needs the whole engine and the bundle built with the sanitizer (nearly as
# long again as the AddressSanitizer build, on two cores with a cold cache,
# which the default run's budget has no room for; it runs under
# AddressSanitizer above in every run).
tsan_tests()
{
  ./build-tsan/tests/velunk_graph_tests
  ./build-tsan/tests/velunk_take_tests
}
tsan_lv2()
{
  cmake --build build-tsan --parallel "$jobs" --target velunk_lv2_save_loop_tests
  lv2_save_loop build-tsan 16
}
if [ "$tsan" != 0 ]; then
  run_step "ThreadSanitizer build" \
    cmake --build build-tsan --parallel "$jobs" --target velunk_graph_tests velunk_take_tests
  run_step "ThreadSanitizer tests" tsan_tests
  if [ "${VELUNK_TSAN_LV2:-0}" = "1" ]; then
    run_step "ThreadSanitizer LV2 save loop" tsan_lv2
  fi
fi

# Engine, app, plug-ins, tests and benchmarks.
run_step "main build" cmake --build "$build" --parallel "$jobs"

# The GUI tests of both runs take the keyboard focus on the one display, so
# CTest waits for the sanitizer's.
[ "$asan" = 0 ] || finish_step "AddressSanitizer tests"

run_step "CTest" ctest --test-dir "$build" --output-on-failure --parallel "$jobs"
