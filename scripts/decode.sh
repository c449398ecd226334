#!/usr/bin/env bash
# Decodes a recording into picture files in out/. With no argument it first
# synthesizes a NOAA pass with orbitview-synth and decodes that.
# Usage: scripts/decode.sh [RECORDING]   (build folder: $ORBITVIEW_BUILD, default build)
# RECORDING: a wave (any sample format), FLAC, Ogg Vorbis/Opus or MP3 file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh
build=${ORBITVIEW_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

synth="$build/tools/synth/orbitview-synth"
program="$build/src/orbitview"
mkdir -p out

if [ $# -ge 1 ]; then
  # -m: a missing file is the program's to report (exit 3), not realpath's.
  recording=$(realpath -m "$1")
else
  if [ ! -f "$synth" ]; then
    echo "orbitview-synth is not built yet; give a recording: scripts/decode.sh RECORDING" >&2
    exit 2
  fi
  recording="$PWD/out/synth-noaa.wav"
  "$synth" --format noaa --seconds 120 "$recording"
  echo "Synthesized $recording" >&2
fi

if [ ! -x "$program" ]; then
  echo "The decoding program ($program) was not built: scripts/test.sh builds" \
       "everything and says what failed." >&2
  exit 2
fi

stem=$(basename "$recording")
stem=${stem%%.*}
# The program never overwrites a picture without asking, and headless it
# cannot ask: clear this recording's earlier pictures from out/ first.
for ext in jpg png bmp; do
  rm -f "out/$stem.$ext" "out/$stem-ovl.$ext" "out/$stem-a.$ext" "out/$stem-b.$ext" "out/$stem-c.$ext"
done
# Batch mode: source and output name (a final "." lets the program add the
# extensions).
status=0
"$program" -platform offscreen "$recording" "$PWD/out/$stem." || status=$?
echo "Pictures of $recording:" >&2
found=0
for picture in "out/$stem".{jpg,png,bmp} "out/$stem"-{ovl,a,b,c}.{jpg,png,bmp}; do
  [ -f "$picture" ] && { echo "  $picture" >&2; found=1; }
done
[ "$found" -eq 1 ] || echo "  (none written)" >&2
exit "$status"
