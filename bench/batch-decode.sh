#!/usr/bin/env bash
# Times the orbitview program's whole batch run on a synthesized 15-minute
# NOAA pass (30 dB SNR): start-up, analysis, decoding, the NOAA products and
# saving, once with the main picture as JPEG and once as PNG (channel
# pictures as JPEG both times), on every core the machine gives and on one.
# Reports wall time, the real-time factor (pass seconds per second of run
# time) and the peak resident memory of the process, measured by GNU time.
# Usage: bench/batch-decode.sh   (build folder: $ORBITVIEW_BUILD, default build)
set -euo pipefail
export LC_ALL=C  # a dot in $EPOCHREALTIME and in the figures
cd "$(dirname "$0")/.."
build=${ORBITVIEW_BUILD:-build}
[ -x /usr/bin/time ] || scripts/ensure-deps.sh time
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target orbitview orbitview-synth >/dev/null

seconds=900
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Settings and colour maps of the run's own, not the user's.
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

"$build/tools/synth/orbitview-synth" --format noaa --seconds "$seconds" --snr 30 "$work/pass.wav"
# An untimed run first: it generates the colour maps and brings the
# recording into the file cache, as every later run finds them.
mkdir -p "$work/warm-up"
"$build/src/orbitview" -platform offscreen "$work/pass.wav" "$work/warm-up/pass." >/dev/null 2>&1

for cores in all 1; do
  pin=()
  [ "$cores" = 1 ] && pin=(taskset -c 0)
  for extension in jpg png; do
    rm -rf "$work/$extension"
    mkdir -p "$work/$extension"
    start=$EPOCHREALTIME
    if ! "${pin[@]}" /usr/bin/time -f '%M' -o "$work/time" "$build/src/orbitview" -platform offscreen \
        "$work/pass.wav" "$work/$extension/pass.$extension" >"$work/stdout" 2>"$work/stderr"; then
      echo "batch run to .$extension failed:" >&2
      cat "$work/stderr" >&2
      exit 1
    fi
    end=$EPOCHREALTIME
    read -r peakKiB <"$work/time"
    files=$(cd "$work/$extension" && ls | paste -sd ' ')
    awk -v ext="$extension" -v cores="$cores" -v start="$start" -v end="$end" -v kib="$peakKiB" \
        -v s="$seconds" -v files="$files" 'BEGIN { wall = end - start
      printf "%s, %s core(s): %.3f s wall, %.0f x real time, peak memory %.1f MiB (%s)\n",
             ext, cores, wall, (wall > 0 ? s / wall : 0), kib / 1024, files }'
  done
done
