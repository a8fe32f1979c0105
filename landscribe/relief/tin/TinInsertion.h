// A compact constrained Delaunay triangulation by incremental insertion,
// used by TTriangle to find the triangles of large inputs quickly: points
// in Hilbert order, Bowyer-Watson cavities found by a walk from the last
// triangle, exact orientation and in-circle tests (floating point with an
// error bound, exact expansions when that is not enough); then every
// constraint segment by flipping the edges it crosses and restoring the
// empty circles around the new edges. The convex hull is closed by ghost
// triangles through vertex 0, the point at infinity.
//
// Triangles are counter-clockwise vertex triples; half-edge 4t + k (k below
// 3) runs from vertex k of triangle t to vertex k + 1, its twin is the same
// edge in the neighbouring triangle. A triangle's record is 32 bytes, its
// three half-edges and a fourth place for its cavity stamp and constraint
// marks, so that a step through the mesh reads one aligned half line.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "landscribe/relief/TriangleUnit.h"

namespace tin_detail {

// Live points from this count on are triangulated by insertion (see
// TTriangle::TriangleFrame); below it the advancing front builds alone.
extern int32_t gInsertionFromPoints;
// From this count of points on, a network built by insertion lists its
// edges in the mesh's order rather than in the front's (see
// TTriangle::BuildByInsertion).
extern int32_t gMeshOrderFromPoints;
// Networks built by insertion so far (the front is used where it cannot).
extern int64_t gInsertionBuilds;

// Position of cell (x, y), both below 65536, along a Hilbert curve over
// the 65536 x 65536 grid.
uint32_t HilbertIndex(uint32_t x, uint32_t y);

int OrientExact(double ax, double ay, double bx, double by, double cx, double cy);
int InCircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);
// The in-circle sign by exact sums alone.
int InCircleExpansion(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

// Bounds of the rounding error of the plain formulas, relative to their
// permanents (orientation, in-circle).
constexpr double kOrientBound = 3.3306690738754716e-16;
constexpr double kCircleBound = 1.1102230246251577e-15;

// Sign of (B - A) x (C - A), exact: the plain formula when its error
// bound allows, else exact sums.
inline int OrientSign(double ax, double ay, double bx, double by, double cx, double cy) {
  const double l = (ax - cx) * (by - cy), r = (ay - cy) * (bx - cx);
  const double det = l - r;
  const double bound = kOrientBound * (std::fabs(l) + std::fabs(r));
  if (det > bound) return 1;
  if (-det > bound) return -1;
  return OrientExact(ax, ay, bx, by, cx, cy);
}

// Sign of the in-circle determinant, exact: positive when D lies strictly
// inside the circle through A, B, C (counter-clockwise).
inline int InCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
  const double adx = ax - dx, ady = ay - dy, bdx = bx - dx, bdy = by - dy, cdx = cx - dx, cdy = cy - dy;
  const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy, alift = adx * adx + ady * ady;
  const double cdxady = cdx * ady, adxcdy = adx * cdy, blift = bdx * bdx + bdy * bdy;
  const double adxbdy = adx * bdy, bdxady = bdx * ady, clift = cdx * cdx + cdy * cdy;
  const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  const double perm = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                      (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                      (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
  const double bound = kCircleBound * perm;
  if (det > bound) return 1;
  if (-det > bound) return -1;
  return InCircleExact(ax, ay, bx, by, cx, cy, dx, dy);
}

class TInsertion {
 public:
  // Points[1..N], those with Tag > 0. False when they are fewer than
  // three, more than the half-edge numbers can count (some 268 million),
  // all on one line, not all finite, or two coincide, or when Tick
  // (called every 65536 points) returns false; Stopped tells the last.
  [[nodiscard]] bool Build(const TElPoint* Points, int32_t N, const std::function<bool()>& Tick = {});
  bool Stopped = false;
  // Makes U - V an edge that no later flip removes and gives its half-edge
  // U -> V (which a later constraint's flips may renumber); -1 when the
  // segment runs through a vertex or crosses another fixed edge.
  int32_t Constrain(int32_t U, int32_t V);
  // The half-edge U -> V (-1 none).
  int32_t FindHalfEdge(int32_t U, int32_t V) const;
  // Asks for the triangle of a half-edge leaving U (any number) to be
  // fetched, as it will be read soon.
  void FetchAround(int32_t U) const {
    if (U <= 0 || static_cast<size_t>(U) >= fOut.size()) return;
    const int32_t h = fOut[static_cast<size_t>(U)];
    if (h >= 0) __builtin_prefetch(H.data() + 8 * static_cast<size_t>(Tri(h)));
  }

  static int32_t Next(int32_t h) { return (h & 3) == 2 ? h - 2 : h + 1; }
  static int32_t Prev(int32_t h) { return (h & 3) == 0 ? h + 2 : h - 1; }
  // Half-edge k of triangle t, and the triangle of half-edge h.
  static int32_t Half(int32_t t, int32_t k) { return 4 * t + k; }
  static int32_t Tri(int32_t h) { return h >> 2; }

  // Triangles 0 .. Triangles() - 1, half-edges Half(t, 0 .. 2).
  int32_t Triangles() const { return fTris; }
  template <class T>
  using TStore = std::vector<T, TNoInitAlloc<T>>;
  // Per half-edge h: H[2h] its start vertex (0 the point at infinity),
  // H[2h + 1] its twin. Of triangle t, H[8t + 6] is the cavity stamp while
  // the points go in and bit k of H[8t + 7] marks half-edge 4t + k a
  // constraint.
  TStore<int32_t> H;
  [[nodiscard]] bool Fixed(int32_t h) const { return (H[8 * static_cast<size_t>(Tri(h)) + 7] >> (h & 3)) & 1; }

 private:
  int Orient(int32_t a, int32_t b, int32_t c) const;
  int InCircle(int32_t a, int32_t b, int32_t c, int32_t d) const;
  [[nodiscard]] bool Ghost(int32_t t) const {
    const int32_t* v = H.data() + 8 * static_cast<size_t>(t);
    return v[0] == 0 || v[2] == 0 || v[4] == 0;
  }
  int32_t& Mark(int32_t t) { return H[8 * static_cast<size_t>(t) + 6]; }
  void SetFixed(int32_t h, bool On) {
    int32_t& f = H[8 * static_cast<size_t>(Tri(h)) + 7];
    f = On ? f | (1 << (h & 3)) : f & ~(1 << (h & 3));
  }
  double CircleDet(int32_t a, int32_t b, int32_t c, double dx, double dy) const;
  [[nodiscard]] bool Conflict(int32_t t, int32_t p, double Det) const;
  void FetchNeighbours(int32_t t) const;
  // The triangle holding p, or a ghost whose hull edge p lies beyond; -1
  // when p coincides with a vertex, -2 when the walk does not end.
  int32_t Locate(int32_t p);
  [[nodiscard]] bool Insert(int32_t p);
  int32_t NewTriangle();
  void Flip(int32_t h);

  struct TSide {
    int32_t a, b, out;
    uint8_t fixed;
  };
  // Coordinates side by side, 1-based: while the points go in, numbered
  // in the curve's order (so that neighbours in the mesh lie close in
  // memory and each new point follows the last); afterwards by the
  // caller's numbers.
  TStore<double> fXY;
  // Error bounds that hold for any points of the box of the live ones:
  // a determinant beyond them needs no bound of its own.
  double fOrientStatic = 0, fCircleStatic = 0;
  double PX(int32_t p) const { return fXY[2 * static_cast<size_t>(p)]; }
  double PY(int32_t p) const { return fXY[2 * static_cast<size_t>(p) + 1]; }
  TStore<int32_t> fOut;     // per vertex: a half-edge leaving it
  TStore<int32_t> fLink;    // per vertex: the new triangle starting there
  std::vector<int32_t> fCavity, fBorder, fStack, fMade;
  std::vector<TSide> fSides;
  int32_t fTris = 0;
  int32_t fStamp = 0;
  int32_t fLast = 0;
};

}  // namespace tin_detail
