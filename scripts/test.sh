#!/usr/bin/env bash
# Builds VELUNK and runs every test. Installs what a fresh Debian machine lacks.
#   VELUNK_SKIP_ASAN=1  skips the AddressSanitizer pass over the processor's lifetime tests.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-debian.sh

jobs=$(nproc 2>/dev/null || echo 2)
build=${VELUNK_BUILD_DIR:-build}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$jobs"

# GUI tests need a display; without one, a virtual X server serves.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  Xvfb :97 -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=:97
  sleep 1
fi

ctest --test-dir "$build" --output-on-failure --parallel "$jobs"

# Building, running and destroying processors under AddressSanitizer.
if [ "${VELUNK_SKIP_ASAN:-0}" != "1" ]; then
  asan=${VELUNK_ASAN_BUILD_DIR:-build-asan}
  cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=Release -DVELUNK_SANITIZE=address -DVELUNK_BUILD_BENCHMARKS=OFF
  cmake --build "$asan" --parallel "$jobs" --target velunk_tests
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} "$asan/tests/velunk_tests" --gtest_filter='ProcessorLifetime.*'
fi
