#!/usr/bin/python3
"""Checks where the synthesizer says the words of a predicted NOAA pass look
against a computation of its own: Debian's sgp4 for the orbit, pyproj for
WGS-84, and the scan model written out here (words 0 .. 908 spread evenly
over +-55.37 degrees about the geocentric nadir, word 0 on the right of the
track, the scan plane across the inertial velocity, two lines a second).

Usage: check_pass_geometry.py SYNTH TLE_FILE SATELLITE START [START ...]
Each START (ISO 8601, UTC) is synthesized for 600 s; every place
`--explain` prints must agree within 2 km. Prints the largest difference.
"""
import math
import re
import subprocess
import sys
from datetime import datetime, timezone

import pyproj
from sgp4.api import Satrec

TOLERANCE_KM = 2.0
HALF_ANGLE = math.radians(55.37)
NADIR_WORD = 454.0
SECONDS = 600

geodetic = pyproj.Transformer.from_crs("EPSG:4978", "EPSG:4979", always_xy=True)
geod = pyproj.Geod(ellps="WGS84")


def elements(path, satellite):
    lines = [l.rstrip() for l in open(path) if l.strip()]
    for i, line in enumerate(lines):
        if line.strip().upper() == satellite.upper():
            return Satrec.twoline2rv(lines[i + 1], lines[i + 2])
    raise SystemExit(f"{satellite} not in {path}")


def sidereal(jd):
    """Greenwich mean sidereal angle (IAU 1982), radians."""
    t = (jd - 2451545.0) / 36525.0
    seconds = 67310.54841 + (876600.0 * 3600 + 8640184.812866) * t + 0.093104 * t * t - 6.2e-6 * t ** 3
    return math.radians((seconds / 240.0) % 360.0)


def sub(a, b): return [a[i] - b[i] for i in range(3)]
def add(a, b): return [a[i] + b[i] for i in range(3)]
def scale(k, a): return [k * x for x in a]
def dot(a, b): return sum(a[i] * b[i] for i in range(3))
def cross(a, b): return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
def unit(a): return scale(1 / math.sqrt(dot(a, a)), a)


def height_km(teme, theta):
    """Height above WGS-84 of a TEME point (km), turned with the Earth."""
    c, s = math.cos(theta), math.sin(theta)
    x, y, z = c * teme[0] + s * teme[1], -s * teme[0] + c * teme[1], teme[2]
    lon, lat, h = geodetic.transform(x * 1000, y * 1000, z * 1000)
    return lat, lon, h / 1000


def place(sat, jd, word):
    error, r, v = sat.sgp4(jd, 0.0)
    if error:
        raise SystemExit(f"sgp4 error {error}")
    nadir = unit(scale(-1, r))
    right = unit(cross(v, r))
    angle = (1 - word / NADIR_WORD) * HALF_ANGLE
    look = add(scale(math.cos(angle), nadir), scale(math.sin(angle), right))
    theta = sidereal(jd)
    # The ground along the look: bisection on the height, from the
    # satellite (above) to 5000 km on (below the surface at these angles).
    near, far = 0.0, 5000.0
    while far - near > 1e-6:
        middle = (near + far) / 2
        if height_km(add(r, scale(middle, look)), theta)[2] > 0:
            near = middle
        else:
            far = middle
    lat, lon, _ = height_km(add(r, scale(near, look)), theta)
    return lat, lon


def julian(unix_seconds):
    return unix_seconds / 86400.0 + 2440587.5


def check(synth, tle, satellite, start):
    explained = subprocess.run([synth, "--format", "noaa", "--seconds", str(SECONDS), "--tle", tle,
                                "--satellite", satellite, "--start", start, "--explain"],
                               check=True, capture_output=True, text=True).stdout
    unix = datetime.fromisoformat(start.replace("Z", "+00:00")).astimezone(timezone.utc).timestamp()
    sat = elements(tle, satellite)
    direction = re.search(r"^pass: .*, (northbound|southbound),", explained, re.M).group(1)
    worst = 0.0
    found = re.findall(r"geo line (\d+) word (\d+): latitude (\S+) longitude (\S+)", explained)
    if len(found) != 9:
        raise SystemExit(f"expected 9 places from the synthesizer, got {len(found)}")
    for line, word, lat, lon in found:
        # Line k starts k / 2 s after the recording's first sample.
        truth_lat, truth_lon = place(sat, julian(unix + int(line) / 2.0), float(word))
        _, _, metres = geod.inv(float(lon), float(lat), truth_lon, truth_lat)
        worst = max(worst, metres / 1000)
        print(f"{start} {direction} line {line} word {word}: {metres / 1000:.3f} km")
        if metres / 1000 > TOLERANCE_KM:
            raise SystemExit(f"line {line} word {word} of the {direction} pass at {start} is "
                             f"{metres / 1000:.3f} km from the independent position")
    return worst


def main():
    synth, tle, satellite, *starts = sys.argv[1:]
    worst = max(check(synth, tle, satellite, start) for start in starts)
    print(f"largest difference: {worst:.3f} km")


if __name__ == "__main__":
    main()
