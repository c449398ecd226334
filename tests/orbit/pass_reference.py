#!/usr/bin/python3
"""Passes of the satellites in an element set file over a station, computed
independently of the program: Debian's python3-sgp4 propagates, and this
script turns TEME into the station's horizon (IAU 1982 sidereal angle,
WGS-84) and finds the rises and sets by its own stepping.

Usage: pass_reference.py FILE LAT LON HEIGHT_M FROM_UNIX_SECONDS HOURS
Prints one line per pass rising in the span, in AOS order:
NAME|AOS|LOS|MAX_TIME|MAX_ELEVATION_DEG|N or S   (times in Unix seconds)
then one line per satellite in view at the start, in the file's order:
IN VIEW|NAME|ELEVATION_DEG|LOS   (LOS "-" when it does not set within a day after the span)
"""
import math
import sys

from sgp4.api import Satrec

STEP_S = 10.0
RESOLUTION_S = 0.05


def read_sets(path):
    lines = [l.rstrip() for l in open(path) if l.strip()]
    sets = []
    for i, line in enumerate(lines):
        if line.startswith('1 ') and i + 1 < len(lines) and lines[i + 1].startswith('2 '):
            name = lines[i - 1].strip() if i > 0 and not lines[i - 1].startswith('2 ') else ''
            sets.append((name, Satrec.twoline2rv(line, lines[i + 1])))
    return sets


def station_vector(lat_deg, lon_deg, height_km):
    a = 6378.137
    f = 1 / 298.257223563
    e2 = f * (2 - f)
    lat, lon = math.radians(lat_deg), math.radians(lon_deg)
    n = a / math.sqrt(1 - e2 * math.sin(lat) ** 2)
    return ((n + height_km) * math.cos(lat) * math.cos(lon),
            (n + height_km) * math.cos(lat) * math.sin(lon),
            (n * (1 - e2) + height_km) * math.sin(lat))


def sidereal_angle(jd):
    t = (jd - 2451545.0) / 36525.0
    seconds = 67310.54841 + (876600.0 * 3600 + 8640184.812866) * t + 0.093104 * t * t - 6.2e-6 * t ** 3
    return math.radians(seconds / 240.0) % (2 * math.pi)


class Observer:
    def __init__(self, sat, lat, lon, height_km):
        self.sat = sat
        self.lat, self.lon = math.radians(lat), math.radians(lon)
        self.origin = station_vector(lat, lon, height_km)

    def state(self, unix):
        jd = 2440587.5 + unix / 86400.0
        whole = math.floor(jd)
        error, r, v = self.sat.sgp4(whole, jd - whole)
        if error:
            raise ValueError(error)
        return jd, r, v

    def elevation(self, unix):
        jd, r, _ = self.state(unix)
        g = sidereal_angle(jd)
        x = math.cos(g) * r[0] + math.sin(g) * r[1]
        y = -math.sin(g) * r[0] + math.cos(g) * r[1]
        d = (x - self.origin[0], y - self.origin[1], r[2] - self.origin[2])
        sl, cl, so, co = math.sin(self.lat), math.cos(self.lat), math.sin(self.lon), math.cos(self.lon)
        east = -so * d[0] + co * d[1]
        north = -sl * co * d[0] - sl * so * d[1] + cl * d[2]
        up = cl * co * d[0] + cl * so * d[1] + sl * d[2]
        return math.degrees(math.atan2(up, math.hypot(east, north)))


def crossing(f, below, above):
    while abs(above - below) > RESOLUTION_S:
        middle = 0.5 * (below + above)
        if f(middle) > 0:
            above = middle
        else:
            below = middle
    return 0.5 * (below + above)


def highest(f, a, b):
    while b - a > RESOLUTION_S:
        m1, m2 = a + (b - a) / 3, b - (b - a) / 3
        if f(m1) < f(m2):
            a = m1
        else:
            b = m2
    return 0.5 * (a + b)


def passes(name, observer, start, end):
    f = observer.elevation
    found = []
    times = []
    t = start
    while t <= end + 2 * 86400:
        times.append(t)
        t += STEP_S
    samples = []
    for t in times:
        try:
            samples.append(f(t))
        except ValueError:
            break
    i = 1
    while i < len(samples):
        t0, t1 = times[i - 1], times[i]
        if samples[i - 1] <= 0 < samples[i]:
            aos = crossing(f, t0, t1)
            j = i
            while j < len(samples) and samples[j] > 0:
                j += 1
            if j == len(samples):
                break
            los = crossing(f, times[j], times[j - 1])
            best = max(range(i, j), key=lambda k: samples[k])
            peak = highest(f, max(aos, times[best] - STEP_S), min(los, times[best] + STEP_S))
            if start <= aos < end:
                found.append((aos, los, peak))
            i = j + 1
            continue
        if 1 < i and samples[i - 2] < samples[i - 1] > samples[i] and -2 < samples[i - 1] <= 0 and samples[i] <= 0:
            peak = highest(f, times[i - 2], t1)
            if f(peak) > 0:
                aos, los = crossing(f, times[i - 2], peak), crossing(f, t1, peak)
                if start <= aos < end:
                    found.append((aos, los, peak))
        i += 1
    lines = []
    for aos, los, peak in found:
        _, _, v = observer.state(peak)
        lines.append((aos, '%s|%.2f|%.2f|%.2f|%.3f|%s' % (name, aos, los, peak, f(peak), 'N' if v[2] > 0 else 'S')))
    return lines


def in_view_at_start(name, observer, start, end):
    f = observer.elevation
    try:
        elevation = f(start)
    except ValueError:
        return None
    if elevation <= 0:
        return None
    t = start
    while t <= end + 86400:
        t += STEP_S
        if f(t) <= 0:
            return 'IN VIEW|%s|%.3f|%.2f' % (name, elevation, crossing(f, t, t - STEP_S))
    return 'IN VIEW|%s|%.3f|-' % (name, elevation)


def main():
    path, lat, lon, height_m, start, hours = sys.argv[1:7]
    start = float(start)
    end = start + float(hours) * 3600
    rows = []
    for name, sat in read_sets(path):
        rows += passes(name, Observer(sat, float(lat), float(lon), float(height_m) / 1000), start, end)
    for _, line in sorted(rows):
        print(line)
    for name, sat in read_sets(path):
        line = in_view_at_start(name, Observer(sat, float(lat), float(lon), float(height_m) / 1000), start, end)
        if line:
            print(line)


main()
