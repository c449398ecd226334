#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under ASan/UBSan and runs each for a
# bounded time. Fails on the first crash.
# Usage: scripts/fuzz.sh [seconds per target]   (default: 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/ensure-deps.sh clang libclang-rt-14-dev
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORBITVIEW_FUZZ=ON -DORBITVIEW_BENCH=OFF -DORBITVIEW_GUI=OFF
cmake --build "$build" --target fuzz_targets
# Leaks inside the libraries read through are not ours to fix.
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
shopt -s nullglob
for target in "$build"/tests/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  mkdir -p "$corpus" "$artifacts"
  seeds="tests/fuzz/seeds/${name#fuzz_}"
  echo "== $name for ${seconds}s ==" >&2
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  # Crash and out-of-memory inputs land in the build folder, not the source tree.
  "$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$artifacts/" "${args[@]}"
done
