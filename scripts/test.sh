#!/usr/bin/env bash
# Builds VELUNK and runs every test. Installs what a fresh Debian machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-debian.sh

# The tree is kept as the formatter writes it; a change that is not fails here,
# before the build, with the diff and the command that mends it.
./scripts/check-format.sh

# Every step that may open a window (the sanitizer runs included) needs a
# display; without one, a virtual X server serves, of the 1920 x 1200 screen
# the editor's tests fit it to (on a smaller one the fitted editor would show
# scroll bars those tests do not expect). The real-app tests start servers of
# their own.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  Xvfb :97 -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=:97
  for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
  done
fi

jobs=$(nproc 2>/dev/null || echo 2)
build=${VELUNK_BUILD_DIR:-build}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$jobs"


# The patch graph's hand-over between the message and audio threads, and the
# loop recorder's take cleared from its panel while it plays, run under
# ThreadSanitizer in a build of its own. Only what those suites use is
# compiled (velunk_graph_tests, velunk_take_tests). VELUNK_TSAN=0 skips it.
# VELUNK_TSAN_LV2=1 adds the LV2 plug-in saved by a lilv host while its audio
# thread sets parameters: it needs the whole engine and the bundle built with
# the sanitizer (about 12 minutes more on two cores with a cold cache, which
# the default run's budget has no room for; it runs under AddressSanitizer
# below in every run).
if [ "${VELUNK_TSAN:-1}" != "0" ]; then
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Release -DVELUNK_SANITIZE=thread -DVELUNK_BUILD_BENCHMARKS=OFF
  cmake --build build-tsan --parallel "$jobs" --target velunk_graph_tests velunk_take_tests
  ./build-tsan/tests/velunk_graph_tests
  ./build-tsan/tests/velunk_take_tests
  if [ "${VELUNK_TSAN_LV2:-0}" = "1" ]; then
    cmake --build build-tsan --parallel "$jobs" --target velunk_lv2_save_loop_tests
    # A count of iterations, each a fresh instance saved six times; an empty
    # home, so that no plug-in installed in ~/.lv2 stands in. A report fails
    # the step (the sanitizer's exit code).
    tsan_home=$(mktemp -d)
    HOME=$tsan_home XDG_DATA_HOME=$tsan_home/.local/share VELUNK_LV2_SAVE_LOOPS=16 \
      ./build-tsan/tests/host/velunk_lv2_save_loop_tests
    rm -rf "$tsan_home"
  fi
fi

# Building, running and destroying processors (timers firing in between),
# loading hostile states, patch text and other outside text, and every
# in-process GUI test (windows, editors and panels built and torn down), under
# AddressSanitizer in a build of its own. Only the engine and those suites are compiled (velunk_state_tests,
# velunk_gui_tests). VELUNK_ASAN=0 skips it.
if [ "${VELUNK_ASAN:-1}" != "0" ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DVELUNK_SANITIZE=address -DVELUNK_BUILD_BENCHMARKS=OFF
  cmake --build build-asan --parallel "$jobs" --target velunk_state_tests velunk_gui_tests velunk_lv2_save_loop_tests
  ./build-asan/tests/velunk_state_tests
  ./build-asan/tests/velunk_gui_tests
  # The LV2 bundle, built with the sanitizer too, saved again and again by a
  # lilv host while its audio thread sets parameters (a count of iterations).
  # An empty home, so that no plug-in installed in ~/.lv2 stands in.
  asan_home=$(mktemp -d)
  HOME=$asan_home XDG_DATA_HOME=$asan_home/.local/share VELUNK_LV2_SAVE_LOOPS=24 \
    ./build-asan/tests/host/velunk_lv2_save_loop_tests
  rm -rf "$asan_home"
fi

ctest --test-dir "$build" --output-on-failure --parallel "$jobs"
