#!/usr/bin/env bash
# Builds the Debian package of Orbitview: build/orbitview_VERSION_ARCH.deb.
# Usage: scripts/package.sh [build folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
# dpkg-shlibdeps (dpkg-dev) computes the package's dependencies from the
# linked libraries; CPack finds the programs among the files with `file`.
scripts/ensure-deps.sh dpkg-dev file
build=${1:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
(cd "$build" && cpack -G DEB)
ls "$build"/orbitview_*.deb
