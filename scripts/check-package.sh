#!/usr/bin/env bash
# Checks a built Debian package: its control data, that Debian 12 can
# satisfy its dependencies, and the installed programs, run from a scratch
# root: --version, the synthesizer's --help, and a headless decode of a
# synthesized pass with a report. Then the desktop entry, the metainfo and
# the manual pages as the desktop's and the manual's own tools read them, and
# Debian's policy as lintian checks it (no error, no warning).
# Usage: scripts/check-package.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
scripts/ensure-deps.sh desktop-file-utils appstream man-db lintian
fail() { echo "check-package: $*" >&2; exit 1; }

info=$(dpkg-deb --info "$deb")
for field in "Package: orbitview" "Section: hamradio" "Depends: .*libqt6widgets6" \
             "Depends: .*libsndfile1" "Depends: .*fonts-dejavu-core"; do
  grep -q "^ $field" <<<"$info" || fail "control field '$field' missing"
done
# The colour maps are made per user at the first start, never installed.
if dpkg-deb --contents "$deb" | grep -q TempToColour; then fail "colour maps in the package"; fi
apt-get install --simulate -q "$deb" >/dev/null || fail "dependencies cannot be satisfied"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin
"$bin/orbitview" --version | grep -q "^orbitview " || fail "orbitview --version"
"$bin/orbitview-synth" --help | grep -q "^Usage: orbitview-synth" || fail "orbitview-synth --help"

home=$root/home
mkdir -p "$home/out"
"$bin/orbitview-synth" --format noaa --seconds 120 "$home/pass.wav"
status=0
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data DISPLAY= WAYLAND_DISPLAY= \
  "$bin/orbitview" --quiet --report "$home/pass.json" "$home/pass.wav" "$home/out/pass." \
  >"$home/stdout" || status=$?
[ "$status" -eq 0 ] || fail "the installed orbitview exited $status"
for f in pass.jpg pass-a.jpg pass-b.jpg pass-c.jpg; do
  [ -s "$home/out/$f" ] || fail "the decode wrote no $f"
done
grep -q '"status": "written"' "$home/pass.json" || fail "the report does not say written"
[ -s "$home/data/Orbitview/TempToColourHSV.bmp" ] || fail "no colour map in the user's data folder"

share=$root/usr/share
# The map of the predicted overlay is installed beside the program, and the
# installed program finds it: a synthesized pass over the map, decoded with
# its elements and without tracker files, gets the predicted overlay.
[ -s "$share/orbitview/naturalearth-50m.map" ] || fail "no map file"
"$bin/orbitview-synth" --format noaa --seconds 120 --tle tests/data/noaa-2016-08-10.tle \
  --satellite "NOAA 19" --start 2016-08-11T03:54:00Z "$home/noaa19_20160811_035400.wav"
HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data DISPLAY= WAYLAND_DISPLAY= \
  "$bin/orbitview" --tle tests/data/noaa-2016-08-10.tle "$home/noaa19_20160811_035400.wav" \
  "$home/out/predicted." >"$home/predicted.out" 2>/dev/null || fail "the installed orbitview could not decode with --tle"
grep -q "^Overlay: predicted from NOAA 19 elements of 2016-08-10" "$home/predicted.out" ||
  fail "the installed orbitview predicted no overlay: $(grep Overlay "$home/predicted.out")"
[ -s "$home/out/predicted-ovl.jpg" ] || fail "no predicted overlay picture"
desktop-file-validate "$share"/applications/*.desktop
appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml
for size in 16x16 32x32 48x48 64x64 128x128 256x256 scalable; do
  ls "$share/icons/hicolor/$size/apps/orbitview."* >/dev/null || fail "no $size icon"
done
ls "$share"/man/man1/*.1.gz >/dev/null || fail "no compressed manual pages"
for page in "$share"/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man cannot render $page"
  [ -z "$warnings" ] || fail "$page: $warnings"
done
lintian_status=0
tags=$(lintian --fail-on error,warning "$deb" 2>&1) || lintian_status=$?
# CI runs as root, which lintian only remarks on.
tags=$(grep -v "running with root privileges" <<<"$tags" || true)
[ "$lintian_status" -eq 0 ] || fail "lintian: $tags"
echo "package checked: $(basename "$deb")" >&2
