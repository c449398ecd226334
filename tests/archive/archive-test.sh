#!/usr/bin/env bash
# An archive decoded in one command: 40 synthesized passes (every format, in
# WAV, FLAC, Ogg and AIFF at several rates, in nested folders with spaces and
# non-ASCII letters in their names), two bad files and a named pipe, beside
# files that are no recordings. Its index must list every recording with the
# right status; a run stopped by Ctrl-C and one killed outright, each then
# resumed, must decode only what was left and end byte-identical to an
# uninterrupted run; --archive-index must rebuild the same index from the
# reports alone; the gallery must render in a headless browser.
#
# Usage: archive-test.sh PROGRAM SYNTH RECODE
set -euo pipefail
program=$(realpath "$1") synth=$(realpath "$2") recode=$(realpath "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/orbitview-archive-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
export DISPLAY= WAYLAND_DISPLAY=
python=/usr/bin/python3
src=$work/archive
fail() { echo "FAIL: $*" >&2; exit 1; }

# ---- the archive ------------------------------------------------------------
formats=(noaa meteor resurs okean sich okeano meteosat wefax)
declare -A expected  # relative path -> status
hour=0
add() {  # add FORMAT RELATIVE-PATH [SYNTH OPTION...]: one pass, its time an hour after the last
  local format=$1 path=$2; shift 2
  local seconds=32
  [ "$format" = noaa ] && seconds=100  # enough lines for the channel pictures
  mkdir -p "$(dirname "$src/$path")"
  case $path in
    *.flac|*.ogg|*.aiff)
      "$synth" --format "$format" --seconds $seconds "$@" "$work/tmp.wav" >/dev/null
      "$recode" "$work/tmp.wav" "$src/$path" ;;
    *) "$synth" --format "$format" --seconds $seconds "$@" "$src/$path" >/dev/null ;;
  esac
  touch -d "@$((1714560000 + 3600 * hour))" "$src/$path"
  hour=$((hour + 1))
  expected[$path]=written
}
for i in "${!formats[@]}"; do
  f=${formats[$i]}
  add "$f" "2024/$f.wav" --seed $((i + 1))
  add "$f" "2024/05 May/$f 48k stereo.wav" --rate 48000 --stereo --snr 25 --seed $((i + 11))
  add "$f" "flac/$f.flac" --rate 44100 --seed $((i + 21))
  add "$f" "ogg/Ünïcødé passes/$f 22 kHz.ogg" --rate 22050 --seed $((i + 31))
  # A receiving program's stamp in the name: the time comes from it.
  add "$f" "deep/er/still/$f 8-bit 2023-01-15_08-1$i-00.aiff" --bits 8 --seed $((i + 41))
done
# A recording found by its content alone.
mv "$src/2024/meteor.wav" "$src/2024/meteor recording"
unset 'expected[2024/meteor.wav]'
expected["2024/meteor recording"]=written
# Two bad files and a named pipe (a reader that opened it would wait forever).
echo "not a recording at all" > "$src/2024/broken.wav"
expected[2024/broken.wav]=unreadable-source
"$synth" --format noaa --seconds 10 "$src/flac/short.wav" >/dev/null
expected[flac/short.wav]=not-accepted
mkfifo "$src/2024/stuck.wav"
expected[2024/stuck.wav]=unreadable-source
# Files no recording: left out of the index.
echo "station log" > "$src/2024/notes.txt"
cp "$src/2024/broken.wav" "$src/2024/notes"
rm -f "$work/tmp.wav"
[ ${#expected[@]} -eq 43 ] || fail "the archive holds ${#expected[@]} recordings, not 43"
( cd "$src" && find . -type f -print0 | sort -z | xargs -0 sha256sum; ls -lR --time-style=full-iso . ) \
  > "$work/source-before"

# ---- one uninterrupted run ---------------------------------------------------
set +e
"$program" --archive "$src" --output-dir "$work/full" 2> "$work/full.log"
code=$?
set -e
[ $code -eq 1 ] || { cat "$work/full.log" >&2; fail "the run exited with $code, not 1 (failures listed)"; }
for path in "${!expected[@]}"; do printf '%s\t%s\n' "$path" "${expected[$path]}"; done > "$work/expected"
"$python" - "$work/full/index.json" "$work/expected" <<'EOF'
import json, os, sys
index = json.load(open(sys.argv[1]))
expected = dict(line.rstrip("\n").split("\t") for line in open(sys.argv[2]))
listed = {r["path"]: r for r in index["recordings"]}
assert set(listed) == set(expected), (sorted(set(listed) ^ set(expected)))
out = os.path.dirname(sys.argv[1])
for path, status in expected.items():
    r = listed[path]
    assert r["status"] == status, (path, r["status"], r["reason"])
    if status == "written":
        assert r["recognised"] not in (None, "not recognised"), path
        assert r["format"]["sample_rate"] in (11025, 48000, 44100, 22050), path
        if path.startswith("deep/"):
            minute = path.split("_08-")[1][:2]
            assert r["time_from"] == "file-name", path
            assert r["time"] == "2023-01-15T08:%s:00Z" % minute, (path, r["time"])
        else:  # the file's time (set an hour apart) less the recording's length
            assert r["time_from"] == "file-time" and r["time"].startswith("2024-05-0"), (path, r["time"])
        assert r["files"] and r["thumbnail"], path
        for f in r["files"] + [{"path": r["thumbnail"]}, {"path": r["page"]}]:
            assert os.path.getsize(os.path.join(out, f["path"])) > 0, f
    else:
        assert r["reason"], path
    if path.startswith("2024/noaa") and status == "written":
        kinds = [f["kind"] for f in r["files"]]
        assert "false-colour" in kinds, (path, kinds)
        assert r["thumbnail"].endswith("-c.thumb.jpg"), r["thumbnail"]
        assert r["snr_db"]["median"] > 0 and r["channel_a"], path
assert index["recordings_failed"] == 3, index["recordings_failed"]
EOF
grep -q "43 recordings, 43 decoded, 0 already done, 3 failed" "$work/full.log" ||
  { cat "$work/full.log" >&2; fail "unexpected summary"; }
( cd "$src" && find . -type f -print0 | sort -z | xargs -0 sha256sum; ls -lR --time-style=full-iso . ) \
  > "$work/source-after"
cmp -s "$work/source-before" "$work/source-after" || fail "the archive's folder was written to"

# ---- stopped twice, resumed, byte-identical --------------------------------
records() { find "$work/resumed" -name '*.json' ! -name index.json ! -path '*/.orbitview-work/*' 2>/dev/null | wc -l; }
stop_after() {  # stop_after SIGNAL COUNT: two decodes at a time, stopped once COUNT records are there
  "$program" --archive "$src" --output-dir "$work/resumed" --jobs 2 2>> "$work/resumed.log" &
  local runner=$!
  while [ "$(records)" -lt "$2" ] && kill -0 $runner 2>/dev/null; do sleep 0.01; done
  kill -s "$1" $runner 2>/dev/null || true
  { wait $runner; } 2>/dev/null || true
}
stop_after INT 8
after_int=$(records)
stop_after KILL $((after_int + 12))
done_before=$(records)
[ "$after_int" -lt 43 ] && [ "$done_before" -lt 43 ] || fail "the runs ended before they were stopped"
[ "$done_before" -gt "$after_int" ] || fail "the second run decoded nothing"
# What a stopped run left: no temporary file outside its work folder.
leftovers=$(find "$work/resumed" -path "$work/resumed/.orbitview-work" -prune -o -name '.*' -print)
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"
"$program" --archive "$src" --output-dir "$work/resumed" 2> "$work/resume.log" || true
grep -q "43 recordings, $((43 - done_before)) decoded, $done_before already done" "$work/resume.log" ||
  { cat "$work/resume.log" >&2; fail "the resumed run did not decode only what was left ($done_before done)"; }
diff -r "$work/full" "$work/resumed" > "$work/diff" ||
  { head -20 "$work/diff" >&2; fail "the resumed outputs differ from the uninterrupted run's"; }
echo "stopped after $after_int (Ctrl-C) and $done_before (kill) of 43, resumed: identical"

# ---- the index from the reports alone -------------------------------------
cp "$work/full/index.json" "$work/full/index.html" "$work/"
rm "$work/full/index.json" "$work/full/index.html"
"$program" --archive-index "$work/full"
cmp "$work/index.json" "$work/full/index.json" || fail "--archive-index wrote another index.json"
cmp "$work/index.html" "$work/full/index.html" || fail "--archive-index wrote another index.html"

# ---- a job runner's reports, indexed alone ----------------------------------
# (the Okean pass as PNG: its picture is its own thumbnail)
( cd "$src" && for f in "2024/noaa.wav" "flac/okean.flac" "2024/broken.wav"; do
    mkdir -p "$work/jobs/$(dirname "$f")"
    format=jpeg
    [ "$f" = flac/okean.flac ] && format=png
    "$program" --quiet --format $format --report "$work/jobs/$f.json" -- "$f" "$work/jobs/$f." >/dev/null 2>&1 || true
  done )
# The index is the same from any folder: made where the jobs ran (where
# their relative source names would resolve) and from the root.
( cd "$src" && "$program" --archive-index "$work/jobs" )
cp "$work/jobs/index.json" "$work/jobs-index.json"
( cd / && "$program" --archive-index "$work/jobs" )
cmp "$work/jobs-index.json" "$work/jobs/index.json" || fail "--archive-index gave another index from another folder"
"$python" - "$work/jobs" <<'EOF'
import json, os, sys
index = json.load(open(os.path.join(sys.argv[1], "index.json")))
got = {r["path"]: (r["status"], r["thumbnail"]) for r in index["recordings"]}
assert got == {"2024/noaa.wav": ("written", "2024/noaa.wav-c.thumb.jpg"),
               "flac/okean.flac": ("written", "flac/okean.flac.png"),
               "2024/broken.wav": ("unreadable-source", None)}, got
for r in index["recordings"]:
    for f in r["files"] + ([{"path": r["thumbnail"]}] if r["thumbnail"] else []) + [{"path": r["page"]}]:
        assert os.path.isfile(os.path.join(sys.argv[1], f["path"])), f
EOF

# ---- the gallery in a browser -----------------------------------------------
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  [ -n "${CI:-}" ] && fail "chromium is not installed (scripts/ensure-deps.sh installs it)"
  echo "chromium is not installed: the gallery's browser check is left out"
  exit 0
fi
# A copy of a page with a check appended; the browser's DOM after the check
# has run holds the results.
check_page() {  # check_page PAGE CHECK-SCRIPT -> the results' text
  local page=$1 copy="${1%.html}.check.html"
  sed 's|</body></html>||' "$page" > "$copy"
  printf '<script>%s</script></body></html>\n' "$2" >> "$copy"
  timeout 60 "$browser" --headless --no-sandbox --disable-gpu --allow-file-access-from-files \
    --virtual-time-budget=10000 --dump-dom "file://$copy" 2>/dev/null |
    sed -n 's|.*<pre id="check">\(.*\)</pre>.*|\1|p'
  rm -f "$copy"
}
gallery_check='
function done(text){var p=document.createElement("pre");p.id="check";p.textContent=text;document.body.appendChild(p);}
var imgs=Array.prototype.slice.call(document.querySelectorAll("#passes img"));
imgs.forEach(function(i){i.loading="eager";});
function order(by){var s=document.getElementById("sort");s.value=by;s.dispatchEvent(new Event("change"));
 return Array.prototype.map.call(document.querySelectorAll("#passes > a:not([hidden])"),function(a){return a.dataset;});}
function check(){
 var bad=imgs.filter(function(i){return !(i.complete&&i.naturalWidth>0);}).length;
 var asc=order("time-asc").map(function(d){return Number(d.time);}),ok=true;
 for(var i=1;i<asc.length;i++)if(asc[i]<asc[i-1])ok=false;
 var desc=order("time-desc").map(function(d){return Number(d.time);});
 for(i=1;i<desc.length;i++)if(desc[i]>desc[i-1])ok=false;
 var f=document.getElementById("format");f.value="NOAA APT";f.dispatchEvent(new Event("change"));
 var noaa=order("snr-desc"),snrs=noaa.map(function(d){return Number(d.snr);});
 for(i=1;i<snrs.length;i++)if(snrs[i]>snrs[i-1])ok=false;
 var onlyNoaa=noaa.every(function(d){return d.format==="NOAA APT";});
 done("images="+imgs.length+" broken="+bad+" sorted="+ok+" noaa="+noaa.length+" only="+onlyNoaa+
  " failures="+document.querySelectorAll("#failure-rows tr").length);}
var wait=setInterval(function(){if(imgs.every(function(i){return i.complete;})){clearInterval(wait);check();}},50);'
result=$(check_page "$work/full/index.html" "$gallery_check")
echo "gallery: $result"
[ "$result" = "images=40 broken=0 sorted=true noaa=5 only=true failures=3" ] || fail "the gallery: '$result'"
page_check='
function done(text){var p=document.createElement("pre");p.id="check";p.textContent=text;document.body.appendChild(p);}
var imgs=Array.prototype.slice.call(document.querySelectorAll(".pictures img"));
var wait=setInterval(function(){if(imgs.every(function(i){return i.complete;})){clearInterval(wait);
 var bad=imgs.filter(function(i){return !(i.naturalWidth>0);}).length;
 var wide=imgs.filter(function(i){return i.naturalWidth>=2080;}).length;
 done("pictures="+imgs.length+" broken="+bad+" full-size="+wide+" plot="+document.querySelectorAll("#snr-plot polyline").length+
  " back="+(document.querySelector("header a").getAttribute("href")));}},50);'
result=$(check_page "$work/full/2024/noaa.wav.html" "$page_check")
echo "pass page: $result"
[ "$result" = "pictures=4 broken=0 full-size=1 plot=1 back=../index.html" ] || fail "the pass page: '$result'"
echo "archive: passed"
