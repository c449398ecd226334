#!/usr/bin/env bash
# Times the orbitview program's whole batch run on synthesized NOAA passes
# (30 dB SNR): start-up, analysis, decoding, the NOAA products and saving,
# on every core the machine gives and on one. The passes:
#   15 minutes at 11025 Hz mono, main picture once as JPEG and once as PNG;
#   2 hours at 11025 Hz mono, and 2 hours at 48 kHz stereo, as JPEG.
# The channel pictures are JPEG every time. Reports wall time, the time per
# hour of recording, the real-time factor (pass seconds per second of run
# time) and the peak resident memory of the process, measured by GNU time.
# The synthesizer writes at most an hour, so a 2-hour pass is two hours of
# it joined end to end (a seam in the picture, as a paused recorder gives),
# and the 48 kHz stereo pass is that recording converted by sox.
# Usage: bench/batch-decode.sh [--short] [--runs N]
#   --short: the 15-minute pass only; --runs N: each case N times, giving the
#   best wall time and the highest peak memory of them (default 1).
#   Build folder: $ORBITVIEW_BUILD, default build.
set -euo pipefail
export LC_ALL=C  # a dot in $EPOCHREALTIME and in the figures
cd "$(dirname "$0")/.."
build=${ORBITVIEW_BUILD:-build}
short=false
runs=1
while [ $# -gt 0 ]; do
  case $1 in
    --short) short=true ;;
    --runs) runs=$2; shift ;;
    *) echo "usage: $0 [--short] [--runs N]" >&2; exit 2 ;;
  esac
  shift
done
[ -x /usr/bin/time ] || scripts/ensure-deps.sh time
command -v sox >/dev/null || scripts/ensure-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target orbitview orbitview-synth >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Settings and colour maps of the run's own, not the user's.
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
synth=("$build/tools/synth/orbitview-synth" --format noaa --snr 30)

"${synth[@]}" --seconds 900 "$work/15min.wav"
if ! $short; then
  "${synth[@]}" --seconds 3600 --seed 1 "$work/hour1.wav"
  "${synth[@]}" --seconds 3600 --seed 2 "$work/hour2.wav"
  sox "$work/hour1.wav" "$work/hour2.wav" "$work/2h.wav"
  rm "$work/hour1.wav" "$work/hour2.wav"
  sox "$work/2h.wav" -r 48000 -c 2 "$work/2h-48k-stereo.wav"
fi

# One case, timed runs times: case name, cores (all or 1), recording, pass
# seconds, extension.
run() {
  local name=$1 cores=$2 wav=$3 seconds=$4 extension=$5 pin=()
  [ "$cores" = 1 ] && pin=(taskset -c 0)
  local best="" highest=0 start end wall peakKiB files
  for ((i = 0; i < runs; ++i)); do
    rm -rf "$work/out"
    mkdir -p "$work/out"
    start=$EPOCHREALTIME
    if ! "${pin[@]}" /usr/bin/time -f '%M' -o "$work/time" "$build/src/orbitview" -platform offscreen \
        "$wav" "$work/out/pass.$extension" >"$work/stdout" 2>"$work/stderr"; then
      echo "batch run of $name to .$extension failed:" >&2
      cat "$work/stderr" >&2
      exit 1
    fi
    end=$EPOCHREALTIME
    read -r peakKiB <"$work/time"
    wall=$(awk -v start="$start" -v end="$end" 'BEGIN { print end - start }')
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$wall; fi
    [ "$peakKiB" -gt "$highest" ] && highest=$peakKiB
  done
  files=$(cd "$work/out" && ls | paste -sd ' ')
  awk -v name="$name" -v ext="$extension" -v cores="$cores" -v wall="$best" -v runs="$runs" \
      -v kib="$highest" -v s="$seconds" -v files="$files" 'BEGIN {
    printf "%s, .%s, %s core(s): %.3f s wall, %.1f s per hour, %.0f x real time, peak memory %.1f MiB (best of %d; %s)\n",
           name, ext, cores, wall, wall * 3600 / s, (wall > 0 ? s / wall : 0), kib / 1024, runs, files }'
}

# An untimed run first: it generates the colour maps and brings the
# recording into the file cache, as every later run finds them.
mkdir -p "$work/warm-up"
"$build/src/orbitview" -platform offscreen "$work/15min.wav" "$work/warm-up/pass." >/dev/null 2>&1

for cores in all 1; do
  for extension in jpg png; do run "15 min 11025 Hz mono" "$cores" "$work/15min.wav" 900 "$extension"; done
  $short && continue
  run "2 h 11025 Hz mono" "$cores" "$work/2h.wav" 7200 jpg
  run "2 h 48000 Hz stereo" "$cores" "$work/2h-48k-stereo.wav" 7200 jpg
done
