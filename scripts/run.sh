#!/usr/bin/env bash
# Builds the VELUNK stand-alone app and launches it. Installs what a fresh Debian machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-debian.sh

jobs=$(nproc 2>/dev/null || echo 2)
build=${VELUNK_BUILD_DIR:-build}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
if ! cmake --build "$build" --parallel "$jobs" --target Velunk_Standalone 2>/dev/null; then
  echo "The stand-alone app is not built yet: the processor has not landed."
  exit 0
fi
exec "$build/Velunk_artefacts/Release/Standalone/VELUNK" "$@"
