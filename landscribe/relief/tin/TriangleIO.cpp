// TTriangle and the rest of the system: heights and height lines from a map,
// the height of a position, and the edges file (".edg") that keeps a
// finished network so that a map need not be triangulated again.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "geokern/api/indices.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/tin/TinDetail.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

namespace {

constexpr int32_t kEdgesMagic = 123456789;
constexpr int64_t kHeadSize = 68;
// The grid of a file is no larger than a build makes it.
constexpr int32_t kMaxFileGridSide = tin_detail::kMaxGridSide;
// A position on a side shared by two triangles may come out a hair outside
// both through rounding; barycentric weights down to this count as inside.
constexpr double kInsideTol = 1e-12;
// Steps of the walk from the triangle of the last position, when that
// lies within kNearCells frames, before the frames are searched instead.
constexpr int32_t kNearSteps = 24;
constexpr double kNearCells = 2;

#pragma pack(push, 1)
struct TEdgesHead {
  int32_t Magic;
  int32_t NumbPoints;
  int32_t NumbEdges;
  int32_t NfrX;
  int32_t NfrY;
  double LfrX;
  double LfrY;
  TGabarit Gab;
};
#pragma pack(pop)
static_assert(sizeof(TEdgesHead) == kHeadSize, "edges file head");

using tin_detail::EdgeKey;

inline double Cross(const TElPoint& a, const TElPoint& b, double px, double py) {
  return tin_detail::Cross(a.X, a.Y, b.X, b.Y, px, py);
}

// The height text of the current object: "141" first; "12" only when "141"
// is absent. An empty value carries no height.
bool HeightText(ISFFile* SF, std::string& Text) {
  if (GetAttrValueByName(SF, "141", Text)) return !Text.empty();
  return GetAttrValueByName(SF, "12", Text) && !Text.empty();
}

}  // namespace

// ---------------------------------------------------------------- loading

bool TTriangle::LoadFromSF(ISFFile* SF, bool PointsOnly) {
  if (fBusy || !SF) return false;
  ClearEdgesImpl();
  ClearPointsImpl();
  if (!SF->Reset()) return false;
  std::string text;
  int32_t count = 0;
  while (SF->GetNextObject()) {
    if (PointsOnly && SF->GetLoc() != 1) continue;
    if (HeightText(SF, text)) ++count;
  }
  if (!SetMemForIsxLine(count) || !SF->Reset()) return false;
  TPolyMetric m;
  while (SF->GetNextObject()) {
    if (PointsOnly && SF->GetLoc() != 1) continue;
    if (!HeightText(SF, text)) continue;
    double h = 0;
    if (!sys::ParseDoubleText(text, h)) throw EConvertError("'" + text + "' is not a valid floating point value");
    if (!GetObjMetric(SF, m)) continue;
    const int32_t n = m.CountPoints();
    if (n == 1) {
      const TPointDouble p = m.GetMetricVal(1);
      AppendPoint(p.X, p.Y, h, 0);
    } else if (n >= 2) {
      // A line the metric of which was read but cannot be kept would leave
      // a hole in the relief: the load fails.
      if (!AddLine(m.GetPointerToPoints(), m.GetPointerToArrCount(), m.CountPoly(), h)) return false;
    }
  }
  return true;
}

bool TTriangle::LoadDataFromSF(ISFFile* SFFile) { return LoadFromSF(SFFile, false); }
bool TTriangle::LoadPointDataFromSF(ISFFile* SFFile) { return LoadFromSF(SFFile, true); }

bool LoadHeightsShowingErrors(TTriangle& T, ISFFile* SF, bool PointsOnly) {
  try {
    return PointsOnly ? T.LoadPointDataFromSF(SF) : T.LoadDataFromSF(SF);
  } catch (const EConvertError& e) {
    ui::MessageBox(e.what(), std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
}

// ---------------------------------------------------------------- heights

// The triangle A, B, E holds (X, Y): H is the plane through its vertices.
bool TTriangle::TriangleOfSide(int32_t A, int32_t B, int32_t E, double X, double Y, double& H) const {
  if (E < 1 || E > SpisPoints.NumbPoints || E == A || E == B) return false;
  if (FlagWasDelEdges) {
    // A triangle that lost a side to the contour is gone.
    for (const int32_t u : {A, B}) {
      int32_t f = 0;
      if (!FindII64(IndexEdge64, EdgeKey(u, E), &f) || f < 1 || f > SpisEdges.NumbEdges) return false;
      if (fEdges[static_cast<size_t>(f)].N1 <= 0) return false;
    }
  }
  // The vertices in number order, so that a triangle reached from any of
  // its sides gives the same height to the last bit.
  int32_t v0 = A, v1 = B, v2 = E;
  if (v0 > v1) std::swap(v0, v1);
  if (v1 > v2) std::swap(v1, v2);
  if (v0 > v1) std::swap(v0, v1);
  const TElPoint& a = fPoints[static_cast<size_t>(v0)];
  const TElPoint& b = fPoints[static_cast<size_t>(v1)];
  const TElPoint& e = fPoints[static_cast<size_t>(v2)];
  const double d = Cross(a, b, e.X, e.Y);
  if (d == 0 || !std::isfinite(d)) return false;
  const TElPoint p{0, X, Y, 0, 0};
  const double wa = Cross(p, b, e.X, e.Y) / d;
  const double wb = Cross(a, p, e.X, e.Y) / d;
  const double we = Cross(a, b, X, Y) / d;
  if (wa < -kInsideTol || wb < -kInsideTol || we < -kInsideTol) return false;
  H = wa * a.H + wb * b.H + we * e.H;
  return true;
}

// The cell of the position, then the 3 x 3 block around it, then ring by
// ring until the rings are wider than the longest edge: a triangle larger
// than the cells (a lake, a wide gap between contours) still holds the
// position when none of its sides passes the nearby cells.
bool TTriangle::GetH(double X, double Y, double& H) {
  if (fBusy || SpisEdges.NumbEdges == 0 || fEdgeFrames.empty()) return false;
  if (!std::isfinite(X) || !std::isfinite(Y)) return false;
  if (X < Gabarit.Xmin || X > Gabarit.Xmax || Y < Gabarit.Ymin || Y > Gabarit.Ymax) return false;
  if (fSideOff.empty()) BuildSides();
  if (FlagWasDelEdges) SyncIndex();
  // Positions asked one after the other mostly lie in the triangle of the
  // last one or a few triangles on.
  if (fLastTri[0] > 0 && fLastTri[0] <= SpisPoints.NumbPoints) {
    const TElPoint& a = fPoints[static_cast<size_t>(fLastTri[0])];
    const double dx = std::fabs(X - a.X), dy = std::fabs(Y - a.Y);
    if (dx <= kNearCells * LfrX && dy <= kNearCells * LfrY &&
        WalkFrom(fLastTri[0], fLastTri[1], fLastTri[2], X, Y, H, kNearSteps) == 1)
      return true;
  }
  const int32_t gx = SpisFramesEdges.NumbFrX, gy = SpisFramesEdges.NumbFrY;
  int32_t nx, ny;
  GetNumbFrameXY(X, Y, nx, ny);
  auto tryCell = [&](int32_t i, int32_t j) {
    if (i < 1 || j < 1 || i > gx || j > gy) return false;
    const TElFrameEdges& F = fEdgeFrames[static_cast<size_t>(i + (j - 1) * gx)];
    for (int32_t k = 0; k < F.Count; ++k) {
      const int32_t e = F.Items[k];
      if (e < 1 || e > SpisEdges.NumbEdges) continue;
      const TElEdge& E = fEdges[static_cast<size_t>(e)];
      if (E.N1 <= 0 || E.N2 <= 0 || E.N1 > SpisPoints.NumbPoints || E.N2 > SpisPoints.NumbPoints) continue;
      // Only the triangle on the position's side of the edge can hold it.
      const double side = Cross(fPoints[static_cast<size_t>(E.N1)], fPoints[static_cast<size_t>(E.N2)], X, Y);
      int32_t left = E.NLeft, right = E.NRight;
      if (left <= 0) left = E.NLeftOut;
      if (right <= 0) right = E.NLeftOut;
      if (side >= 0 && left > 0 && TriangleOfSide(E.N1, E.N2, left, X, Y, H)) {
        fLastTri[0] = E.N1;
        fLastTri[1] = E.N2;
        fLastTri[2] = left;
        return true;
      }
      if (side <= 0 && right > 0 && TriangleOfSide(E.N1, E.N2, right, X, Y, H)) {
        fLastTri[0] = E.N2;
        fLastTri[1] = E.N1;
        fLastTri[2] = right;
        return true;
      }
    }
    return false;
  };
  if (tryCell(nx, ny)) return true;
  for (int32_t j = ny - 1; j <= ny + 1; ++j)
    for (int32_t i = nx - 1; i <= nx + 1; ++i)
      if (tryCell(i, j)) return true;
  // Walk from a triangle near the position towards it.
  const int walked = WalkToPosition(X, Y, H);
  if (walked == 1) return true;
  if (walked == 0 && fConvexNet) return false;
  // Ring by ring until the rings are wider than the longest edge.
  const double cell = std::min(LfrX, LfrY);
  int32_t rmax = std::max(gx, gy);
  const double longest = std::sqrt(fMaxEdgeLen2);
  if (cell > 0 && std::isfinite(longest / cell))
    rmax = std::min<int32_t>(rmax, static_cast<int32_t>(std::ceil(longest / cell)) + 1);
  for (int32_t r = 2; r <= rmax; ++r) {
    for (int32_t j = ny - r; j <= ny + r; ++j)
      for (int32_t i = nx - r; i <= nx + r; ++i) {
        if (j != ny - r && j != ny + r && i != nx - r && i != nx + r) continue;
        if (tryCell(i, j)) return true;
      }
  }
  return false;
}

// The neighbours of every point with the triangle right of each side.
void TTriangle::BuildSides() {
  const int32_t np = SpisPoints.NumbPoints, ne = SpisEdges.NumbEdges;
  fSideOff.assign(static_cast<size_t>(np) + 2, 0);
  auto live = [&](const TElEdge& E) { return E.N1 > 0 && E.N2 > 0 && E.N1 <= np && E.N2 <= np; };
  for (int32_t e = 1; e <= ne; ++e) {
    const TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (!live(E)) continue;
    ++fSideOff[static_cast<size_t>(E.N1) + 1];
    ++fSideOff[static_cast<size_t>(E.N2) + 1];
  }
  for (size_t p = 1; p < fSideOff.size(); ++p) fSideOff[p] += fSideOff[p - 1];
  fSideNbr.assign(static_cast<size_t>(fSideOff.back()), 0);
  fSideThird.assign(fSideNbr.size(), 0);
  std::vector<int32_t> at(fSideOff.begin(), fSideOff.end() - 1);
  for (int32_t e = 1; e <= ne; ++e) {
    const TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (!live(E)) continue;
    const int32_t left = E.NLeft > 0 ? E.NLeft : (E.NLeft == -3 ? E.NLeftOut : 0);
    const size_t i1 = static_cast<size_t>(at[static_cast<size_t>(E.N1)]++);
    fSideNbr[i1] = E.N2;
    fSideThird[i1] = E.NRight;  // right of N1 -> N2
    const size_t i2 = static_cast<size_t>(at[static_cast<size_t>(E.N2)]++);
    fSideNbr[i2] = E.N1;
    fSideThird[i2] = left;  // right of N2 -> N1
  }
}

void TTriangle::ForgetSides() {
  fSideOff.clear();
  fSideNbr.clear();
  fSideThird.clear();
  fLastTri[0] = fLastTri[1] = fLastTri[2] = 0;
}

// The triangle on the other side of the side U -> V of a counter-clockwise
// triangle: its third vertex, or 0 at the border of the network.
int32_t TTriangle::OtherSide(int32_t U, int32_t V) {
  if (fSideOff.empty()) BuildSides();
  const int32_t np = SpisPoints.NumbPoints;
  if (U < 1 || U > np || static_cast<size_t>(U) + 1 >= fSideOff.size()) return 0;
  for (int32_t k = fSideOff[static_cast<size_t>(U)]; k < fSideOff[static_cast<size_t>(U) + 1]; ++k) {
    if (fSideNbr[static_cast<size_t>(k)] != V) continue;
    const int32_t w = fSideThird[static_cast<size_t>(k)];
    return w > 0 && w <= np && w != U && w != V ? w : 0;
  }
  return 0;
}

// 1: the position lies in a triangle, H set; 0: the walk left the network
// through its border; -1: no start or no arrival (the caller searches on).
int TTriangle::WalkToPosition(double X, double Y, double& H) {
  const int32_t gx = SpisFramesEdges.NumbFrX, gy = SpisFramesEdges.NumbFrY;
  int32_t nx, ny;
  GetNumbFrameXY(X, Y, nx, ny);
  int32_t a = 0, b = 0, c = 0;
  for (int32_t r = 0; r <= std::max(gx, gy) && a == 0; ++r)
    for (int32_t j = ny - r; j <= ny + r && a == 0; ++j)
      for (int32_t i = nx - r; i <= nx + r && a == 0; ++i) {
        if (i < 1 || j < 1 || i > gx || j > gy) continue;
        if (r > 0 && j != ny - r && j != ny + r && i != nx - r && i != nx + r) continue;
        const TElFrameEdges& F = fEdgeFrames[static_cast<size_t>(i + (j - 1) * gx)];
        for (int32_t k = 0; k < F.Count && a == 0; ++k) {
          const int32_t e = F.Items[k];
          if (e < 1 || e > SpisEdges.NumbEdges) continue;
          const TElEdge& E = fEdges[static_cast<size_t>(e)];
          if (E.N1 <= 0 || E.N2 <= 0 || E.N1 > SpisPoints.NumbPoints || E.N2 > SpisPoints.NumbPoints) continue;
          const int32_t w = OtherSide(E.N2, E.N1);  // the triangle on the left
          if (w > 0) {
            a = E.N1;
            b = E.N2;
            c = w;
          }
        }
      }
  if (a == 0) return -1;
  return WalkFrom(a, b, c, X, Y, H, SpisEdges.NumbEdges + 10);
}

// From the counter-clockwise triangle A, B, C across the sides that have
// the position outside, at most Limit steps: 1 found (H set, the triangle
// kept for the next position), 0 the walk left the network through its
// border, -1 no arrival.
int TTriangle::WalkFrom(int32_t A, int32_t B, int32_t C, double X, double Y, double& H, int32_t Limit) {
  const int32_t np = SpisPoints.NumbPoints;
  if (A < 1 || B < 1 || C < 1 || A > np || B > np || C > np) return -1;
  int32_t a = A, b = B, c = C;
  for (int32_t step = 0; step < Limit; ++step) {
    const int32_t v[3] = {a, b, c};
    int32_t out = -1;
    // After the first step the position lies left of a -> b, the side the
    // walk came in by; the other two are taken in turns so that the walk
    // does not circle.
    static constexpr int kOrder[2][3] = {{1, 2, 0}, {2, 1, 0}};
    const int sides = step == 0 ? 3 : 2;
    for (int k = 0; k < sides && out < 0; ++k) {
      const int m = kOrder[step & 1][k];
      const TElPoint& u = fPoints[static_cast<size_t>(v[m])];
      const TElPoint& w = fPoints[static_cast<size_t>(v[m == 2 ? 0 : m + 1])];
      if (Cross(u, w, X, Y) < 0) out = m;
    }
    if (out < 0) {
      if (!TriangleOfSide(a, b, c, X, Y, H)) return -1;
      fLastTri[0] = a;
      fLastTri[1] = b;
      fLastTri[2] = c;
      return 1;
    }
    const int32_t u = v[out], w = v[out == 2 ? 0 : out + 1];
    const int32_t o = OtherSide(u, w);
    if (o == 0) return 0;
    a = w;
    b = u;
    c = o;
  }
  return -1;
}

// ---------------------------------------------------------------- edges file

bool TTriangle::SaveEdgesToFile(const std::string& FileName) {
  if (fBusy || SpisPoints.NumbPoints <= 2 || SpisEdges.NumbEdges <= 2 || FileName.empty()) return false;
  sys::File f;
  if (!f.Open(FileName, sys::File::kCreate)) return false;
  const TEdgesHead head{kEdgesMagic, SpisPoints.NumbPoints, SpisEdges.NumbEdges, NfrX, NfrY, LfrX, LfrY, Gabarit};
  bool ok = f.Write(&head, sizeof head) &&
            f.Write(fPoints.data() + 1, sizeof(TElPoint) * static_cast<size_t>(SpisPoints.NumbPoints)) &&
            f.Write(fEdges.data() + 1, sizeof(TElEdge) * static_cast<size_t>(SpisEdges.NumbEdges));
  ok = f.Flush() && ok;
  f.Close();
  if (!ok) {
    (void)sys::DeleteFile(FileName);  // the write has failed either way
    return false;
  }
  return true;
}

bool TTriangle::LoadEdgesFromFile(const std::string& FileName) {
  if (fBusy || FileName.empty() || !sys::FileExists(FileName)) return false;
  sys::File f;
  if (!f.Open(FileName, sys::File::kRead)) return false;
  ClearPointsImpl();
  ClearEdgesImpl();
  const int64_t size = f.Size();
  TEdgesHead head{};
  if (f.ReadAt(0, &head, sizeof head) != static_cast<int64_t>(sizeof head) || head.Magic != kEdgesMagic)
    return false;
  // Everything the lists will be sized from is checked against the file
  // before a byte is allocated.
  const int32_t np = head.NumbPoints, ne = head.NumbEdges;
  if (np < 0 || ne < 0) return false;
  const int64_t need = kHeadSize + int64_t{32} * np + int64_t{34} * ne;
  if (size < need) return false;
  if (head.NfrX < 1 || head.NfrY < 1 || head.NfrX > kMaxFileGridSide || head.NfrY > kMaxFileGridSide) return false;
  if (!(head.LfrX > 0) || !(head.LfrY > 0) || !std::isfinite(head.LfrX) || !std::isfinite(head.LfrY)) return false;
  const TGabarit& g = head.Gab;
  if (!std::isfinite(g.Xmin) || !std::isfinite(g.Ymin) || !std::isfinite(g.Xmax) || !std::isfinite(g.Ymax) ||
      g.Xmax < g.Xmin || g.Ymax < g.Ymin)
    return false;
  TPointStore pts(static_cast<size_t>(np) + 1);
  TEdgeStore eds(static_cast<size_t>(ne) + 1);
  const int64_t pb = int64_t{32} * np, eb = int64_t{34} * ne;
  if (pb > 0 && f.ReadAt(kHeadSize, pts.data() + 1, static_cast<size_t>(pb)) != pb) return false;
  std::vector<uint8_t> raw(static_cast<size_t>(eb));
  if (eb > 0 && f.ReadAt(kHeadSize + pb, raw.data(), static_cast<size_t>(eb)) != eb) return false;
  for (int32_t e = 0; e < ne; ++e) {
    // The two flags are Booleans: any byte but 0 is True.
    uint8_t* r = raw.data() + static_cast<size_t>(e) * sizeof(TElEdge);
    r[20] = r[20] != 0;
    r[21] = r[21] != 0;
  }
  if (eb > 0) std::memcpy(static_cast<void*>(eds.data() + 1), raw.data(), raw.size());
  f.Close();
  bool removed = false;
  for (int32_t e = 1; e <= ne; ++e) {
    const TElEdge& E = eds[static_cast<size_t>(e)];
    if (E.N1 == 0 && E.N2 == 0) {
      removed = true;
      continue;
    }
    if (E.N1 < 1 || E.N1 > np || E.N2 < 1 || E.N2 > np) return false;
    if (E.NLeft > np || E.NRight > np || E.NLeftOut > np) return false;
  }
  fPoints = std::move(pts);
  fEdges = std::move(eds);
  SpisPoints = {np, np, fPoints.data() + 1};
  SpisEdges = {ne, ne, 1, fEdges.data() + 1};
  NfrX = head.NfrX;
  NfrY = head.NfrY;
  LfrX = head.LfrX;
  LfrY = head.LfrY;
  Gabarit = g;
  for (int32_t e = 1; e <= ne; ++e) {
    const TElEdge& E = fEdges[static_cast<size_t>(e)];
    if (E.N1 > 0 && E.N2 > 0) (void)InsertII64(IndexEdge64, EdgeKey(E.N1, E.N2), e);  // a twin keeps the first
  }
  FlagWasDelEdges = removed;
  // The file does not tell where triangles were built: list them all.
  fRightBuilt = true;
  return true;
}
