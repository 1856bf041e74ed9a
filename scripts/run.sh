#!/usr/bin/env bash
# Builds the VELUNK stand-alone app and launches it. Installs what a fresh Debian machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup-debian.sh

jobs=$(nproc 2>/dev/null || echo 2)
build=${VELUNK_BUILD_DIR:-build}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$jobs" --target Velunk_Standalone
exec "$build/Velunk_artefacts/Release/Standalone/VELUNK" "$@"
