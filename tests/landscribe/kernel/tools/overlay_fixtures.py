#!/usr/bin/python3
"""Fixture pairs of the overlay test with the area, polygon count and hole
count of their intersection, difference and union as GEOS computes them
(through shapely). Each area is a list of rings, outer contour first.

Run: /usr/bin/python3 overlay_fixtures.py > ../overlay_geos_fixtures.inc
"""
from shapely.geometry import Polygon, MultiPolygon, GeometryCollection


def sq(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


FIXTURES = [
    ("nested", [sq(0, 0, 10, 10)], [sq(2, 2, 5, 5)]),
    ("nested_source_inside", [sq(2, 2, 5, 5)], [sq(0, 0, 10, 10)]),
    ("disjoint", [sq(0, 0, 1, 1)], [sq(3, 3, 4, 4)]),
    ("shared_edge", [sq(0, 0, 1, 1)], [sq(1, 0, 2, 1)]),
    ("shared_part_of_edge", [sq(0, 0, 2, 2)], [sq(2, 1, 3, 4)]),
    ("shared_vertex", [sq(0, 0, 1, 1)], [sq(1, 1, 2, 2)]),
    ("vertex_on_edge_outside", [sq(0, 0, 2, 2)], [[(1, 2), (2, 3), (0, 3)]]),
    ("inscribed_diamond", [sq(0, 0, 2, 2)], [[(1, 0), (2, 1), (1, 2), (0, 1)]]),
    ("crossing_squares", [sq(0, 0, 2, 2)], [sq(1, 1, 3, 3)]),
    ("cross_shape", [sq(0, 1, 3, 2)], [sq(1, 0, 2, 3)]),
    ("hole_crossed", [sq(0, 0, 10, 10), sq(3, 3, 7, 7)], [sq(5, 2, 15, 8)]),
    ("hole_touching_outer", [sq(0, 0, 10, 10), [(0, 5), (3, 4), (3, 6)]], [sq(2, 2, 12, 8)]),
    ("hole_covered", [sq(0, 0, 10, 10), sq(4, 4, 6, 6)], [sq(3, 3, 7, 7)]),
    ("island_in_hole", [sq(0, 0, 10, 10), sq(2, 2, 8, 8)], [sq(4, 4, 6, 6)]),
    ("operand_hole_holds_source", [sq(4, 4, 6, 6)], [sq(0, 0, 10, 10), sq(2, 2, 8, 8)]),
    ("twin_holes", [sq(0, 0, 10, 10), sq(2, 2, 4, 4)], [sq(0, 0, 10, 10), sq(6, 6, 8, 8)]),
    ("collinear_overlap", [sq(0, 0, 4, 2)], [sq(1, -2, 3, 0)]),
    ("identical", [sq(0, 0, 3, 3)], [sq(0, 0, 3, 3)]),
    ("identical_reversed", [sq(0, 0, 3, 3)], [list(reversed(sq(0, 0, 3, 3)))]),
    ("union_makes_hole", [[(0, 0), (6, 0), (6, 1), (1, 1), (1, 5), (0, 5)]],
     [[(6, 0), (6, 5), (0, 5), (0, 4), (5, 4), (5, 0)]]),
    ("comb", [sq(0, 0, 10, 2)], [[(1, -1), (4, -1), (4, 5), (3, 5), (3, -0.5), (2, -0.5), (2, 5), (1, 5)]]),
]


def stats(g):
    polys = []
    if isinstance(g, Polygon):
        polys = [g]
    elif isinstance(g, (MultiPolygon, GeometryCollection)):
        polys = [p for p in g.geoms if isinstance(p, Polygon)]
    polys = [p for p in polys if not p.is_empty and p.area > 0]
    return sum(p.area for p in polys), len(polys), sum(len(p.interiors) for p in polys)


def rings(rs):
    return "{" + ", ".join("{" + ", ".join("{%r, %r}" % (float(x), float(y)) for x, y in r) + "}" for r in rs) + "}"


print("// Made by tools/overlay_fixtures.py (GEOS through shapely); do not edit.")
for name, a, b in FIXTURES:
    pa = Polygon(a[0], a[1:])
    pb = Polygon(b[0], b[1:])
    assert pa.is_valid and pb.is_valid, name
    vals = []
    for g in (pa.intersection(pb), pa.difference(pb), pa.union(pb)):
        vals.append(stats(g))
    print('{"%s", %s, %s, {%s}, {%s}, {%s}},' % (
        name, rings(a), rings(b),
        ", ".join(repr(v[0]) for v in vals), ", ".join(str(v[1]) for v in vals),
        ", ".join(str(v[2]) for v in vals)))
