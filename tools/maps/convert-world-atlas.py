#!/usr/bin/env python3
"""Converts Natural Earth's coastlines and borders, as the npm package
world-atlas holds them (TopoJSON), into the compact map file the program
draws its predicted overlay from.

Usage: convert-world-atlas.py countries-50m.json OUTPUT

The output (all integers little-endian):
  8 bytes  "OVMAP001"
  uint32   number of lines
  per line: uint8 kind (1 coastline ring, closed: last point = first;
            2 border between two countries), uint32 point count,
            then per point int32 longitude and int32 latitude in 1e-5 degrees.
Coastline rings are the outer and inner rings of the land polygons, so the
map also tells land from sea (even-odd rule over all rings).
"""
import json
import struct
import sys


def decoded_arcs(topology):
    sx, sy = topology["transform"]["scale"]
    tx, ty = topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * sx + tx, y * sy + ty))
        arcs.append(points)
    return arcs


def arc_points(arcs, index):
    return arcs[index] if index >= 0 else list(reversed(arcs[~index]))


def ring_points(arcs, ring):
    points = []
    for index in ring:
        part = arc_points(arcs, index)
        points.extend(part if not points else part[1:])
    return points


def polygons_of(geometry):
    if geometry["type"] == "Polygon":
        return [geometry["arcs"]]
    if geometry["type"] == "MultiPolygon":
        return geometry["arcs"]
    return []


def land_rings(topology, arcs):
    rings = []
    for geometry in topology["objects"]["land"]["geometries"]:
        for polygon in polygons_of(geometry):
            rings.extend(ring_points(arcs, ring) for ring in polygon)
    return rings


def border_lines(topology, arcs):
    """Arcs shared by two different countries."""
    users = {}
    for number, geometry in enumerate(topology["objects"]["countries"]["geometries"]):
        for polygon in polygons_of(geometry):
            for ring in polygon:
                for index in ring:
                    users.setdefault(index if index >= 0 else ~index, set()).add(number)
    return [arcs[i] for i, who in sorted(users.items()) if len(who) > 1]


def write_map(path, lines):
    with open(path, "wb") as out:
        out.write(b"OVMAP001")
        out.write(struct.pack("<I", len(lines)))
        for kind, points in lines:
            out.write(struct.pack("<BI", kind, len(points)))
            for lon, lat in points:
                out.write(struct.pack("<ii", round(lon * 1e5), round(lat * 1e5)))


def main():
    topology = json.load(open(sys.argv[1]))
    arcs = decoded_arcs(topology)
    lines = [(1, ring) for ring in land_rings(topology, arcs)]
    lines += [(2, line) for line in border_lines(topology, arcs)]
    write_map(sys.argv[2], lines)
    print(f"{sum(1 for k, _ in lines if k == 1)} coastline rings, "
          f"{sum(1 for k, _ in lines if k == 2)} border lines, "
          f"{sum(len(p) for _, p in lines)} points")


if __name__ == "__main__":
    main()
