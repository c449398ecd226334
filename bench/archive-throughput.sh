#!/usr/bin/env bash
# Archive throughput: an archive of synthesized 15-minute passes (every
# format in turn, through an FM receiver on a rising and sinking pass)
# decoded by `orbitview --archive` with one decode at a time and with one per
# processor; prints the files per second of each and their ratio.
#
# Usage: bench/archive-throughput.sh [BUILD [COUNT [SECONDS [JOBS]]]]
#   BUILD    build folder (default build)
#   COUNT    passes in the archive (default 200)
#   SECONDS  length of each pass (default 900)
#   JOBS     decodes side by side for the second run (default: the
#            processors this process may use)
# The archive is kept in BUILD/bench-archive/COUNTxSECONDS for the next run;
# the results go to a temporary folder, removed at the end.
#
# Measured (200 passes of 900 s, 15 processors, the machine otherwise idle,
# load average 5.9 before and 3.5 after): one decode at a time 149.8 s
# (1.33 files/s), 15 at a time 11.3 s (17.64 files/s): 13.21 times one
# worker, 0.88 x the processors; CPU per file 0.745 s alone, 0.773 s with
# 15 side by side. On the same machine loaded by other work (load average
# 33-47) 15 workers gave only 3.50 times one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-200}
seconds=${3:-900}
cores=$(nproc)
jobs=${4:-$cores}
program=$build/src/orbitview
synth=$build/tools/synth/orbitview-synth
archive=$build/bench-archive/${count}x${seconds}
work=$(mktemp -d "${TMPDIR:-/tmp}/orbitview-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
export DISPLAY= WAYLAND_DISPLAY=

if [ ! -f "$archive/.complete" ]; then
  echo "synthesizing $count passes of $seconds s into $archive ..." >&2
  mkdir -p "$archive"
  formats=(noaa meteor resurs okean sich okeano meteosat wefax)
  for ((i = 0; i < count; ++i)); do
    f=${formats[$((i % 8))]}
    printf '%s\0%s\0' "$f" "$archive/$(printf '%03d' $((i / 10)))/$f-$(printf '%04d' "$i").wav"
  done | xargs -0 -n 2 -P "$cores" sh -c \
    'mkdir -p "$(dirname "$2")" && exec "$0" --format "$1" --seconds '"$seconds"' --fm-cnr 15 --pass --seed 7 "$2" >/dev/null' "$synth"
  touch "$archive/.complete"
fi

run() {  # run JOBS: prints the elapsed seconds and the CPU seconds (user + system) of the decodes
  local out=$work/out-$1
  rm -rf "$out"
  local TIMEFORMAT='%R %U %S'
  { time "$program" --quiet --archive "$archive" --output-dir "$out" --jobs "$1" 2>/dev/null || [ $? -eq 1 ]; } 2>&1 |
    awk '{ print $1, $2 + $3 }'
}
load=$(cut -d' ' -f1-3 /proc/loadavg)
read -r one one_cpu < <(run 1)
read -r many many_cpu < <(run "$jobs")
echo "load average before the runs: $load, after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v n="$count" -v one="$one" -v many="$many" -v jobs="$jobs" -v cores="$cores" \
    -v one_cpu="$one_cpu" -v many_cpu="$many_cpu" 'BEGIN {
  printf "archive of %d passes: 1 decode at a time %.1f s (%.2f files/s); %d at a time %.1f s (%.2f files/s)\n",
         n, one, n / one, jobs, many, n / many
  printf "ratio %.2f with %d processors (%.2f x the processors)\n", one / many, cores, one / many / cores
  # The CPU time per file tells what the machine would give with its
  # processors to itself: a ratio below the processors on a busy machine is
  # the other work, when the CPU per file stays the same.
  printf "CPU per file: %.3f s with 1 decode, %.3f s with %d; all %d processors free would give %.1f files/s\n",
         one_cpu / n, many_cpu / n, jobs, cores, cores * n / many_cpu
}'
