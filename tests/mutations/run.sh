#!/usr/bin/env bash
# Breaks the code in a scratch copy of the tree, once per mutation below,
# and checks that the test guarding it fails. A test that still passes
# against its mutation cannot see the fault it was written for.
# Usage: tests/mutations/run.sh [scratch folder]   (default: a new temporary one)
# Each mutation: the source file, the exact text it replaces, the text put in
# its place, the test binary and the gtest filter expected to fail.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
scratch=${1:-$(mktemp -d)}
mkdir -p "$scratch"
copy=$scratch/tree
build=$scratch/build
rm -rf "$copy" && mkdir -p "$copy"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) |
  tar -xf - -C "$copy"
cmake -S "$copy" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBITVIEW_BENCH=OFF \
  -DORBITVIEW_GUI=OFF >/dev/null

mutations=(
  # A silent stretch ends the rows: 100 rows of a 240-line recording.
  "src/decoder/LineTracker.cpp|void TLineTracker::CutRow(double templateStart) {|void TLineTracker::CutRow(double templateStart) { if (FRows >= 100) return;|test_decoder|LineTracking.SilenceKeepsTheRowsAndAGapIsFoundAgain"
  # An unclipped recording comes back empty.
  "src/signal/Declipping.cpp|  if (!clipping.Found()) return out;|  if (!clipping.Found()) return {};|test_signal|Declipping.UnclippedRecordingsAreLeftAlone"
  # The stereo mix takes the left channel twice and drops the right.
  "src/signal/SoundFiles.cpp|__builtin_shufflevector(a, b, 1, 3, 5, 7)|__builtin_shufflevector(a, b, 0, 2, 4, 6)|test_signal|SoundFileConversion.ChannelsAreAveraged"
  # The report's level gain three times what was applied.
  "@FResult.LevelGain = gain * FDeclipGain;|FResult.LevelGain = gain * FDeclipGain;|FResult.LevelGain = 3 * gain * FDeclipGain;|test_controller|Report.NoaaPassDescribesTheRunAndTheFilesItWrote"
  # A clock more than 2 % off given to the short interpolator, which refuses it.
  "@std::abs(rate / NominalRate - 1.0) <= MaxClockRatioDeviation;|std::abs(rate / NominalRate - 1.0) <= MaxClockRatioDeviation;|true;|test_controller|ClockCorrection.PassesOffNominalDecodeStraight"
  # The worker threads counted from the machine instead of the process's share.
  "src/signal/WorkerThreads.cpp|CPU_COUNT(&allowed) > 0)|CPU_COUNT(&allowed) > 10000)|test_signal|WorkerThreads.CountFollowsTheProcessorsTheProcessMayUse"
  # The false colour's column a few degrees off the temperature.
  "src/noaa/FalseColour.cpp|lookup->ScanLine(255 - l) + 3 * column|lookup->ScanLine(255 - l) + 3 * (column ^ 4)|test_noaa|TSynthPass.ChannelsIdentificationAndTemperaturesMatchTheScene"
  # Element sets read without their line 1 checksum.
  "src/orbit/TwoLineElements.cpp|  if (options.VerifyChecksums) line.VerifyChecksum();|  (void)options;|test_orbit|TwoLineElements.EveryDamagedLineIsNamed"
  # The deep-space terms: the 24-hour resonance's (2,2) amplitude 5 % strong,
  # the low-inclination (Lyddane) form of the lunar-solar terms never used.
  "src/orbit/DeepSpace.cpp|r.Del2 = 2.0 * base|r.Del2 = 2.1 * base|test_orbit|VerificationVectors.*"
  "src/orbit/DeepSpace.cpp|if (mean.Inclination >= 0.2) {|if (mean.Inclination >= 0.0) {|test_orbit|VerificationVectors.*"
  # The fourth-order drag term of the near-Earth model left out.
  "src/orbit/Sgp4.cpp|tempa = tempa - k.D2 * t2 - k.D3 * t3 - k.D4 * t4;|tempa = tempa - k.D2 * t2 - k.D3 * t3;|test_orbit|VerificationVectors.*"
  # Sidereal time a tenth of a second off.
  "src/orbit/EarthFrames.cpp|+ 67310.54841;|+ 67310.64841;|test_orbit|EarthFrames.SiderealAngleAtJ2000AndItsDailyTurn"
  # A pass that grazes the horizon between two samples is missed.
  "src/orbit/PassPrediction.cpp|previous > e && previous > GrazingPeakDeg) {|previous > e && previous > GrazingPeakDeg && false) {|test_orbit|PassPrediction.APassGrazingTheHorizonBetweenTwoSamples"
)

failed=0
for mutation in "${mutations[@]}"; do
  IFS='|' read -r file from to target filter <<<"$mutation"
  # A file given as @TEXT is the one source file holding TEXT, wherever the
  # code has moved it.
  if [[ $file == @* ]]; then
    file=$(cd "$copy" && grep -rlF -- "${file#@}" src | head -n 1)
  fi
  path=$copy/$file
  if [ -z "$file" ] || ! grep -qF -- "$from" "$path"; then
    echo "MUTATION NOT APPLIED: '$from' not found in ${file:-src}" >&2
    failed=1
    continue
  fi
  cp "$path" "$path.orig"
  FROM=$from TO=$to python3 -c '
import os, sys
p = sys.argv[1]
s = open(p).read()
open(p, "w").write(s.replace(os.environ["FROM"], os.environ["TO"], 1))' "$path"
  if cmake --build "$build" --target "$target" >"$scratch/build.log" 2>&1; then
    if (cd "$build" && HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/config XDG_DATA_HOME=$scratch/home/data \
          "tests/$target" --gtest_filter="$filter" >"$scratch/test.log" 2>&1); then
      echo "SURVIVED: $file: '$from' -> '$to' ($filter passes)" >&2
      failed=1
    else
      echo "caught: $file: '$from' -> '$to' ($filter fails)"
    fi
  else
    echo "MUTANT DOES NOT BUILD: $file (see $scratch/build.log)" >&2
    failed=1
  fi
  mv "$path.orig" "$path"
done
exit $failed
