#!/usr/bin/env bash
# Builds Orbitview and runs the whole test suite.
# Usage: scripts/test.sh [build folder]   (default: build)
# ORBITVIEW_WERROR=ON makes every compiler warning an error (as CI builds).
set -euo pipefail
cd "$(dirname "$0")/.."
# chromium: the archive gallery's test renders it headless.
scripts/ensure-deps.sh chromium
build=${1:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBITVIEW_WERROR="${ORBITVIEW_WERROR:-OFF}"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
