// A compact constrained Delaunay triangulation by incremental insertion,
// used by TTriangle to find the triangles of large inputs quickly: points
// in Hilbert order, Bowyer-Watson cavities found by a walk from the last
// triangle, exact orientation and in-circle tests (floating point with an
// error bound, exact expansions when that is not enough); then every
// constraint segment by flipping the edges it crosses and restoring the
// empty circles around the new edges. The convex hull is closed by ghost
// triangles through vertex 0, the point at infinity.
//
// Triangles are counter-clockwise vertex triples; half-edge 3t + k runs from
// vertex k of triangle t to vertex k + 1, Twin[h] is the same edge in the
// neighbouring triangle.
#pragma once
#include <cstdint>
#include <vector>

#include "landscribe/relief/TriangleUnit.h"

namespace tin_detail {

// Live points from this count on are triangulated by insertion (see
// TTriangle::TriangleFrame); below it the advancing front builds alone.
extern int32_t gInsertionFromPoints;
// Networks built by insertion so far (the front is used where it cannot).
extern int64_t gInsertionBuilds;

// Sign of (B - A) x (C - A), exact.
int OrientSign(double ax, double ay, double bx, double by, double cx, double cy);
// Sign of the in-circle determinant: positive when D lies strictly inside
// the circle through A, B, C (counter-clockwise), exact.
int InCircleSign(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy);

class TInsertion {
 public:
  // Points[1..N], those with Tag > 0. False when they are fewer than
  // three, all on one line, not all finite, or two coincide.
  bool Build(const TElPoint* Points, int32_t N);
  // Makes U - V an edge that no later flip removes. False when the segment
  // runs through a vertex or crosses another fixed edge.
  bool Constrain(int32_t U, int32_t V);
  // The half-edge U -> V (-1 none).
  int32_t FindHalfEdge(int32_t U, int32_t V) const;

  static int32_t Next(int32_t h) { return h % 3 == 2 ? h - 2 : h + 1; }
  static int32_t Prev(int32_t h) { return h % 3 == 0 ? h + 2 : h - 1; }

  std::vector<int32_t> Vtx;   // per half-edge: its start vertex (0 the point at infinity)
  std::vector<int32_t> Twin;  // per half-edge
  std::vector<uint8_t> Fixed;  // per half-edge: a constraint

 private:
  int Orient(int32_t a, int32_t b, int32_t c) const;
  int InCircle(int32_t a, int32_t b, int32_t c, int32_t d) const;
  bool Ghost(int32_t t) const { return Vtx[3 * t] == 0 || Vtx[3 * t + 1] == 0 || Vtx[3 * t + 2] == 0; }
  bool Conflict(int32_t t, int32_t p) const;
  // The triangle holding p, or a ghost whose hull edge p lies beyond; -1
  // when p coincides with a vertex, -2 when the walk does not end.
  int32_t Locate(int32_t p);
  bool Insert(int32_t p);
  int32_t NewTriangle();
  void Flip(int32_t h);

  std::vector<double> fXY;       // 2 per point
  std::vector<int32_t> fOut;     // per vertex: a half-edge leaving it
  std::vector<int32_t> fMark;    // per triangle: the cavity stamp
  std::vector<int32_t> fLink;    // per vertex: the new triangle starting there
  std::vector<int32_t> fCavity, fBorder, fStack;
  int32_t fStamp = 0;
  int32_t fLast = 0;
  uint32_t fRand = 2463534242u;
};

}  // namespace tin_detail
