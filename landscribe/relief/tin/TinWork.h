// The work state of one run of the advancing front, kept apart from the
// lists a caller sees and freed when the run ends:
// - a grid finer than the frames, each cell with its live points side by
//   side (the search for the third vertex reads short runs of memory) and
//   the open edges that pass it (for the crossing test);
// - the edges around every point, so that looking up a pair walks a few
//   edges instead of the int64 index, which gets the new edges when a pair
//   is next looked up after the run.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/tin/TinDetail.h"

namespace tin_detail {

// A live point as kept in a work cell.
struct TCellPoint {
  double X, Y;
  int32_t N;
};

// An edge as filed in a work cell: its ends (one pair, one edge). Kept
// small: at its widest the front holds about three open edges a point.
struct TCellEdge {
  int32_t N1, N2;
};

struct TWorkGrid {
  // Cells of Cw x Ch from (X0, Y0), Gx columns and Gy rows, numbered from 0.
  int32_t Gx = 0, Gy = 0;
  double X0 = 0, Y0 = 0, Cw = 1, Ch = 1;
  std::vector<int64_t, TNoInitAlloc<int64_t>> PtStart;  // cell c: Pts[PtStart[c] .. PtStart[c + 1])
  std::vector<TCellPoint, TNoInitAlloc<TCellPoint>> Pts;
  std::vector<std::vector<TCellEdge>> Edges;
  // Edges around each point: Head[p] the last one added (0 none); the next
  // one around N1 of edge e is Next[2e], around N2 Next[2e + 1].
  std::vector<int32_t, TNoInitAlloc<int32_t>> Head, Next;
  int32_t FirstNew = 1;  // the first edge not yet in the int64 index

  int32_t Col(double X) const { return ClampInt(std::trunc((X - X0) / Cw), 0, Gx - 1); }
  int32_t Row(double Y) const { return ClampInt(std::trunc((Y - Y0) / Ch), 0, Gy - 1); }
  double CellX(int32_t i) const { return X0 + i * Cw; }
  double CellY(int32_t j) const { return Y0 + j * Ch; }
};

// Files the edge N1 -> N2 from a to b into every work cell it meets
// (cells widened by a hair, so that a position the grid puts into a cell
// and that lies on the edge always finds it there).
inline void FileWorkEdge(TWorkGrid& W, const TElPoint& a, const TElPoint& b, int32_t N1, int32_t N2) {
  const TCellEdge rec{N1, N2};
  const int32_t ia = W.Col(a.X), ja = W.Row(a.Y), ib = W.Col(b.X), jb = W.Row(b.Y);
  const int32_t i1 = std::min(ia, ib), i2 = std::max(ia, ib), j1 = std::min(ja, jb), j2 = std::max(ja, jb);
  if (i1 == i2 && j1 == j2) {
    W.Edges[static_cast<size_t>(i1 + j1 * W.Gx)].push_back(rec);
    return;
  }
  const double mx = W.Cw * 1e-9, my = W.Ch * 1e-9;
  for (int32_t j = j1; j <= j2; ++j)
    for (int32_t i = i1; i <= i2; ++i) {
      bool hit = (i == ia && j == ja) || (i == ib && j == jb);
      if (!hit) {
        const double x0 = W.CellX(i) - mx, x1 = W.CellX(i + 1) + mx;
        const double y0 = W.CellY(j) - my, y1 = W.CellY(j + 1) + my;
        const double c1 = Cross(a.X, a.Y, b.X, b.Y, x0, y0);
        const double c2 = Cross(a.X, a.Y, b.X, b.Y, x1, y0);
        const double c3 = Cross(a.X, a.Y, b.X, b.Y, x1, y1);
        const double c4 = Cross(a.X, a.Y, b.X, b.Y, x0, y1);
        hit = !((c1 > 0 && c2 > 0 && c3 > 0 && c4 > 0) || (c1 < 0 && c2 < 0 && c3 < 0 && c4 < 0));
      }
      if (hit) W.Edges[static_cast<size_t>(i + j * W.Gx)].push_back(rec);
    }
}

// Takes the edge N1 -> N2 from a to b out of the work cells again.
inline void UnfileWorkEdge(TWorkGrid& W, const TElPoint& a, const TElPoint& b, int32_t N1, int32_t N2) {
  const int32_t ia = W.Col(a.X), ja = W.Row(a.Y), ib = W.Col(b.X), jb = W.Row(b.Y);
  for (int32_t j = std::min(ja, jb); j <= std::max(ja, jb); ++j)
    for (int32_t i = std::min(ia, ib); i <= std::max(ia, ib); ++i) {
      std::vector<TCellEdge>& L = W.Edges[static_cast<size_t>(i + j * W.Gx)];
      for (size_t k = 0; k < L.size(); ++k)
        if (L[k].N1 == N1 && L[k].N2 == N2) {
          L[k] = L.back();
          L.pop_back();
          // A cell the front has passed gives its room back.
          if (L.empty()) std::vector<TCellEdge>().swap(L);
          break;
        }
    }
}

}  // namespace tin_detail
