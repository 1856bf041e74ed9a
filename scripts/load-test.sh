#!/usr/bin/env bash
# Runs the real-app tests (CTest label app) and the in-process GUI tests
# (velunk_gui_tests) over and over while busy processes load the CPU, and reports how often each
# test failed. A test that fails only on a busy machine is a fault of the test
# or of the app; this is how to find one.
#
#   scripts/load-test.sh [--runs M] [--burners N] [--cores LIST] [--parallel J] [--only app|gui]
#
#   --runs M      rounds in a row, each the whole real-app layer and then every
#                 in-process GUI test (default 10)
#   --burners N   busy processes (shell loops) beside the tests (default: one
#                 per core the tests may use)
#   --cores LIST  pins the tests, their X servers and the burners to these
#                 cores (a taskset list such as 0,1); default every core
#   --parallel J  real-app tests at once (default: the cores the tests may use)
#   --only app|gui  one layer only
#
# Needs a build (build/, or VELUNK_BUILD_DIR). The GUI tests run on a virtual
# X server of their own (display VELUNK_GUI_DISPLAY, 98 unless set); each
# real-app test starts its own (VELUNK_APP_DISPLAYS). Logs, and the folders
# of failed real-app tests, go to a folder under TMPDIR, named at the end.
# Exits 1 when any test failed.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=10 burners="" cores="" parallel="" only=""
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --burners) burners=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --parallel) parallel=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "usage: $0 [--runs M] [--burners N] [--cores LIST] [--parallel J] [--only app|gui]" >&2; exit 2 ;;
  esac
done

build=${VELUNK_BUILD_DIR:-build}
[ -d "$build" ] || { echo "no build in $build: build first" >&2; exit 2; }

pin=()
[ -z "$cores" ] || pin=(taskset -c "$cores")
usable=$("${pin[@]}" nproc)
burners=${burners:-$usable}
parallel=${parallel:-$usable}
logs=$(mktemp -d "${TMPDIR:-/tmp}/velunk-load.XXXXXX")
# The tests' own folders (a failed one is kept) go beside the logs.
export TMPDIR=$logs

pids=()
# shellcheck disable=SC2317 # run by the trap
stop()
{
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
trap stop EXIT

for _ in $(seq "$burners"); do
  "${pin[@]}" bash -c 'while :; do :; done' &
  pids+=($!)
done

if [ "$only" != "app" ]; then
  gui_display=${VELUNK_GUI_DISPLAY:-98}
  "${pin[@]}" Xvfb ":$gui_display" -screen 0 1920x1200x24 -nolisten tcp >"$logs/xvfb.log" 2>&1 &
  pids+=($!)
  until DISPLAY=":$gui_display" xdotool getdisplaygeometry >/dev/null 2>&1; do
    kill -0 "${pids[-1]}" 2>/dev/null || { echo "no X server on :$gui_display (taken?)" >&2; exit 2; }
    sleep 0.1
  done
fi

echo "$runs runs, $burners busy processes, cores ${cores:-all} ($usable), $parallel real-app tests at once"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

declare -A failures=()

# One ctest run of a label; every failed test is counted. The failed tests
# are read from this run's own output (ctest's list after "The following
# tests FAILED:"), so runs in other build folders or beside this one do not
# mix in.
run_label()
{
  local label=$1 run=$2 status=0
  shift 2
  local log=$logs/run$run-$label.log
  "${pin[@]}" env "$@" ctest --test-dir "$build" -L "^$label\$" --output-on-failure >"$log" 2>&1 || status=$?
  local name count=0
  while IFS= read -r name; do
    failures[$name]=$(( ${failures[$name]:-0} + 1 ))
    count=$((count + 1))
  done < <(sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' "$log")
  if [ "$count" -eq 0 ] && [ "$status" -ne 0 ]; then
    failures["ctest -L $label"]=$(( ${failures["ctest -L $label"]:-0} + 1 ))
    count=1
  fi
  echo "run $run $label: $( [ "$count" -eq 0 ] && echo passed || echo "$count failed" ) (load $(cut -d' ' -f1 /proc/loadavg))"
}

# One run of the in-process GUI tests: their binary once, every test in one
# process as the sanitizer step runs it (CTest would start a process per test,
# many times slower on a busy machine). Failed tests are read from its output.
run_gui()
{
  local run=$1 status=0
  local log=$logs/run$run-gui.log
  "${pin[@]}" env DISPLAY=":$gui_display" "$build/tests/velunk_gui_tests" >"$log" 2>&1 || status=$?
  local name count=0
  while IFS= read -r name; do
    failures[$name]=$(( ${failures[$name]:-0} + 1 ))
    count=$((count + 1))
  done < <(sed -n 's/^\[  FAILED  \] \([^ ]*\) (.*$/\1/p' "$log" | sort -u)
  if [ "$count" -eq 0 ] && [ "$status" -ne 0 ]; then
    failures[velunk_gui_tests]=$(( ${failures[velunk_gui_tests]:-0} + 1 ))
    count=1
  fi
  echo "run $run gui: $( [ "$count" -eq 0 ] && echo passed || echo "$count failed" ) (load $(cut -d' ' -f1 /proc/loadavg))"
}

for run in $(seq "$runs"); do
  [ "$only" = "gui" ] || run_label app "$run" CTEST_PARALLEL_LEVEL="$parallel"
  [ "$only" = "app" ] || run_gui "$run"
done

echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "logs in $logs"
if [ ${#failures[@]} -eq 0 ]; then
  echo "no failures in $runs runs"
  exit 0
fi
echo "failures, of $runs runs:"
for name in "${!failures[@]}"; do
  echo "  $name: ${failures[$name]}"
done | sort
exit 1
