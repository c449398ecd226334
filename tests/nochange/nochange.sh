#!/usr/bin/env bash
# Decodes a fixed table of synthesized recordings with a built orbitview and
# prints a manifest of what each run gave: its exit status, the SHA-256 of
# every file it wrote, every statistics line (standard output) and its run
# report, with the run's temporary folder written as "$W" and the program's
# version left out. A change meant to keep the behaviour (a move of code, a
# new shape of a class) gives the same manifest before and after it.
#
# Usage: tests/nochange/nochange.sh BUILD_DIR [BASELINE]
#   Prints the manifest. With BASELINE (a manifest printed before) it prints
#   the differences instead and exits 1 when there are any.
# Builds nothing; needs the build's orbitview and orbitview-synth, jq and
# /usr/bin/python3 (the FLAC case converts through libsndfile).
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
build=$(cd "$1" && pwd)
baseline=${2:-}
synth="$build/tools/synth/orbitview-synth"
program="$build/src/orbitview"
for tool in "$synth" "$program"; do
  [ -x "$tool" ] || { echo "nochange: $tool is not built" >&2; exit 2; }
done
command -v jq >/dev/null || { echo "nochange: jq is needed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run of the program in the case's own home: decode SOURCE [ARGS...]
# with the case's settings, appending its part to the case's manifest.
decode() {
  local case=$1 run=$2
  shift 2
  local dir="$work/$case" status=0
  mkdir -p "$dir/out-$run"
  HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/config" XDG_DATA_HOME="$dir/home/data" \
    XDG_CACHE_HOME="$dir/home/cache" XDG_RUNTIME_DIR="$dir/home/runtime" \
    "$program" -platform offscreen --report "$dir/report-$run.json" "$@" \
    >"$dir/stdout-$run" 2>"$dir/stderr-$run" || status=$?
  {
    echo "== $case $run: exit $status"
    (cd "$dir/out-$run" && find . -type f | sort | while read -r file; do
       sha256sum "$file"
     done)
    # Times measured by the run itself vary from run to run.
    sed -E '/time/s/[0-9]+/N/g; s/[0-9]+ (ms|msec|millisecs)\b/N \1/g; s/^/| /' "$dir/stdout-$run"
    jq -S 'del(.program.version)' "$dir/report-$run.json" 2>/dev/null || echo "(no report)"
  } | sed "s|$work|\$W|g" >>"$dir/manifest"
}

# A synthesized recording decoded in batch mode: CASE "SYNTH OPTIONS"
# [--LONG-OPTION... and batch LETTERS...]; the main picture is PNG.
recording() {
  local case=$1 synthOptions=$2
  shift 2
  local dir="$work/$case"
  mkdir -p "$dir/home/config" "$dir/home/data" "$dir/home/runtime"
  chmod 700 "$dir/home/runtime"
  # shellcheck disable=SC2086  # the synthesizer's options are words
  "$synth" $synthOptions "$dir/$case.wav" >/dev/null
  local source="$dir/$case.wav"
  if [ "${FLAC:-}" = 1 ]; then
    /usr/bin/python3 "$here/soundfile-convert.py" "$dir/$case.wav" "$dir/$case.flac"
    rm "$dir/$case.wav"
    source="$dir/$case.flac"
  fi
  local options=() letters=() word
  for word in "$@"; do
    if [[ $word == --* ]]; then options+=("$word"); else letters+=("$word"); fi
  done
  decode "$case" decode ${options[@]+"${options[@]}"} "$source" "$dir/out-decode/$case.png" \
    ${letters[@]+"${letters[@]}"}
}

# A NOAA pass with the tracker's overlay, decoded, and its main picture then
# reprocessed: the overlay is drawn on both runs' products.
reprocessed() {
  local case=$1 dir="$work/$1"
  mkdir -p "$dir/home/config/Quillmoor" "$dir/home/data" "$dir/home/runtime" "$dir/tracker"
  chmod 700 "$dir/home/runtime"
  jq -n --arg folder "$dir/tracker/" \
    '{"\\Software\\Quillmoor\\Passmap": {"ResultsPath": {"type": "string", "data": $folder}}}' \
    >"$dir/home/config/Quillmoor/settings.json"
  "$synth" --format noaa --seconds 110 --marker-line 20 --overlay "$dir/tracker" "$dir/pass.wav" >/dev/null
  decode "$case" decode "$dir/pass.wav" "$dir/out-decode/pass.png"
  # The picture keeps the recording's name, by which the overlay is found.
  mkdir -p "$dir/picture"
  cp "$dir/out-decode/pass.png" "$dir/picture/pass.png"
  decode "$case" reprocess "$dir/picture/pass.png" "$dir/out-reprocess/again."
}

cases() {
  local format
  for format in noaa meteor resurs okean sich okeano meteosat wefax; do
    echo "recording format-$format '--format $format --seconds 110 --seed 3'"
  done
  echo "recording noaa-switch '--format noaa --seconds 200 --channel-a visible-infrared --switch-line 200'"
  echo "recording noaa-10db '--format noaa --seconds 110 --snr 10 --seed 5'"
  echo "recording noaa-pass '--format noaa --seconds 150 --pass --snr 25 --seed 7'"
  echo "recording noaa-cnr7 '--format noaa --seconds 110 --fm-cnr 7 --seed 9'"
  echo "FLAC=1 recording flac-48k-clipped-slow '--format noaa --seconds 110 --rate 48000 --true-rate 47980 --stereo --level 1.5'"
  echo "reprocessed reprocessed-overlay"
  echo "recording noaa-specified '--format noaa --seconds 110 --seed 11' --specified-decoding"
  echo "recording meteor-specified '--format meteor --seconds 60 --seed 11' --specified-decoding"
  echo "recording noaa-letters '--format noaa --seconds 110 --seed 13' H 2F"
}

pids=()
while read -r line; do
  eval "$line" &
  pids+=($!)
done < <(cases)
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
[ "$failed" = 0 ] || { echo "nochange: a case could not be run" >&2; exit 2; }

manifest="$work/manifest"
while read -r line; do
  set -- $line
  [ "$1" = FLAC=1 ] && shift
  name=$2
  cat "$work/$name/manifest" >>"$manifest"
done < <(cases)

if [ -z "$baseline" ]; then
  cat "$manifest"
elif diff -u "$baseline" "$manifest"; then
  echo "nochange: the same as $baseline" >&2
else
  exit 1
fi
