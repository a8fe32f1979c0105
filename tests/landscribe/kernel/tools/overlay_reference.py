#!/usr/bin/python3
"""Reference values of the overlay test: random pairs of areas (some with a
hole) and the area, polygon count and hole count of their intersection,
difference and union as GEOS computes them (through shapely).

The pairs are made from a seed by the same generator as in
overlay_random_test.cpp (splitmix64, integer points sorted by direction).
Pairs that GEOS finds invalid are skipped; the seeds kept go into the table.

Run: /usr/bin/python3 overlay_reference.py > ../overlay_geos_reference.inc
     /usr/bin/python3 overlay_reference.py coarse > ../overlay_geos_coarse.inc
"""
import functools
import sys
from shapely.geometry import Polygon, MultiPolygon, GeometryCollection

MASK = (1 << 64) - 1


class Rng:
    def __init__(self, seed):
        self.s = seed & MASK

    def next(self):
        self.s = (self.s + 0x9E3779B97F4A7C15) & MASK
        z = self.s
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def int(self, lo, hi):
        return lo + self.next() % (hi - lo + 1)


def half(p):
    return 0 if (p[1] > 0 or (p[1] == 0 and p[0] > 0)) else 1


def cmp(a, b):
    ha, hb = half(a), half(b)
    if ha != hb:
        return -1 if ha < hb else 1
    c = a[0] * b[1] - a[1] * b[0]
    return -1 if c > 0 else (1 if c < 0 else 0)


def ring(rng, cx, cy, r):
    n = rng.int(5, 20)
    pts = []
    while len(pts) < n:
        dx = rng.int(-r, r)
        dy = rng.int(-r, r)
        d2 = dx * dx + dy * dy
        if d2 > r * r or 9 * d2 < r * r:
            continue
        if any(dx * q[1] - dy * q[0] == 0 and dx * q[0] + dy * q[1] > 0 for q in pts):
            continue
        pts.append((dx, dy))
    pts.sort(key=functools.cmp_to_key(cmp))
    return [((cx + p[0]) / 16.0, (cy + p[1]) / 16.0) for p in pts]


def area(rng, cx, cy, rmin, rmax):
    r = rng.int(rmin, rmax)
    outer = ring(rng, cx, cy, r)
    holes = []
    if rng.int(0, 2) == 0:
        holes.append(ring(rng, cx, cy, r // 4))
    return outer, holes


def pair(seed, coarse):
    # Coarse pairs: radii of a few units on the grid of 1/16, so that
    # vertices often fall on the other boundary and edges overlap.
    rmin, rmax, spread = (32, 64, 64) if coarse else (200, 1000, 1000)
    rng = Rng(seed)
    cx = rng.int(0, 2000)
    cy = rng.int(0, 2000)
    a = area(rng, cx, cy, rmin, rmax)
    b = area(rng, cx + rng.int(-spread, spread), cy + rng.int(-spread, spread), rmin, rmax)
    return a, b


def stats(g):
    polys = []
    if isinstance(g, Polygon):
        polys = [g]
    elif isinstance(g, (MultiPolygon, GeometryCollection)):
        polys = [p for p in g.geoms if isinstance(p, Polygon)]
    polys = [p for p in polys if not p.is_empty and p.area > 0]
    return sum(p.area for p in polys), len(polys), sum(len(p.interiors) for p in polys)


def main():
    coarse = len(sys.argv) > 1 and sys.argv[1] == "coarse"
    count = 300 if coarse else 1000
    kept = 0
    seed = 0
    print("// Made by tools/overlay_reference.py%s (GEOS through shapely); do not edit." % (" coarse" if coarse else ""))
    print("// seed, then area, polygons, holes of intersection, difference, union")
    while kept < count:
        seed += 1
        (ao, ah), (bo, bh) = pair(seed, coarse)
        pa = Polygon(ao, ah)
        pb = Polygon(bo, bh)
        if not pa.is_valid or not pb.is_valid:
            continue
        row = [seed]
        for g in (pa.intersection(pb), pa.difference(pb), pa.union(pb)):
            s = stats(g)
            row += [repr(s[0]), s[1], s[2]]
        print("{%s}," % ", ".join(str(v) for v in row))
        kept += 1


main()
