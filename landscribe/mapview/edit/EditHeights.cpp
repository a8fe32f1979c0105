/*
 * Carries heights across an edit made in the plane by tying each height to a position.
 * TEditHeights::Start reads the stored heights when an object is picked and fills the shared
 * EditHeights; THeightRef::Moved records drags, and TEditHeights::For returns one height per
 * vertex of the edited line. If the pick does not match the object asked for, For builds a
 * temporary reference from the stored record. SetObjMetricZ then writes plane and heights
 * together.
 */
#include "landscribe/mapview/edit/EditHeights.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/pick/ObjectSearch.h"

TEditHeights EditHeights;

namespace {
// Points brought through the same transforms as the edit line agree with
// it to rounding; this share of the coordinates' size absorbs it.
constexpr double kRelMatchTol = 1e-10;
}  // namespace

std::pair<int64_t, int64_t> THeightRef::Key(const TPointDouble& P) const {
  // Exact mode compares bit patterns. Adding 0.0 turns -0.0 into +0.0, which are equal as numbers
  // but differ in their bits.
  if (fTol <= 0) return {std::bit_cast<int64_t>(P.X + 0.0), std::bit_cast<int64_t>(P.Y + 0.0)};
  // Tolerance mode numbers square cells of side fTol: with 0.5, X = 10.7 falls in cell 21.
  const double x = std::floor(P.X / fTol), y = std::floor(P.Y / fTol);
  // Converting a double outside the int64_t range is undefined, hence the clamp. The limit lies
  // below the maximum of about 9.22e18, so Find can add 1 to a key without overflow.
  constexpr double lim = 9e18;
  return {int64_t(std::clamp(x, -lim, lim)), int64_t(std::clamp(y, -lim, lim))};
}

void THeightRef::Clear() {
  fPts.clear();
  fZ.clear();
  fIndex.clear();
  fMoved.clear();
  fTol = 0;
}

void THeightRef::Assign(const TPolyMetric& Plane, const std::vector<double>& Z, double Tol) {
  Clear();
  fTol = Tol > 0 && std::isfinite(Tol) ? Tol : 0;
  // Surplus points or heights are ignored, which keeps fPts and fZ the same length.
  const int n = std::min<int>(Plane.CountPoints(), int(Z.size()));
  fPts.reserve(size_t(n));
  fZ.assign(Z.begin(), Z.begin() + n);
  for (int i = 1; i <= n; ++i) {
    fPts.push_back(Plane.GetMetricVal(i));
    // emplace keeps the first entry for a key, so the closing point of a closed part does not
    // replace its first point.
    fIndex.emplace(Key(fPts.back()), i - 1);
  }
}

void THeightRef::AssignRounded(const TPolyMetric& Plane, const std::vector<double>& Z) {
  // Starting from 1 keeps the tolerance at 1e-10 or more; coordinates around 6,000,000 give
  // 0.0006.
  double size = 1;
  for (int i = 1; i <= Plane.CountPoints(); ++i)
    size = std::max({size, std::fabs(Plane.GetMetricVal(i).X), std::fabs(Plane.GetMetricVal(i).Y)});
  Assign(Plane, Z, size * kRelMatchTol);
}

bool THeightRef::Find(const TPointDouble& P, double& Z) const {
  if (fTol <= 0) {
    const auto k = Key(P);
    // Moved points are looked up first, so a vertex dragged onto an old reference position keeps
    // its own height.
    if (auto m = fMoved.find(k); m != fMoved.end()) {
      Z = m->second;
      return true;
    }
    if (auto i = fIndex.find(k); i != fIndex.end()) {
      Z = fZ[size_t(i->second)];
      return true;
    }
    return false;
  }
  const auto k = Key(P);
  // The first pass looks for moved points, the second for reference points. Neighbouring cells are
  // searched because close points can straddle a border: with tolerance 1, 1.9 and 2.1 lie in
  // cells 1 and 2.
  for (int pass = 0; pass < 2; ++pass)
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        const std::pair<int64_t, int64_t> q{k.first + dx, k.second + dy};
        if (pass == 0) {
          if (auto m = fMoved.find(q); m != fMoved.end()) {
            Z = m->second;
            return true;
          }
        } else if (auto i = fIndex.find(q); i != fIndex.end()) {
          const TPointDouble r = fPts[size_t(i->second)];
          if (std::fabs(r.X - P.X) <= fTol && std::fabs(r.Y - P.Y) <= fTol) {
            Z = fZ[size_t(i->second)];
            return true;
          }
        }
      }
  return false;
}

// Find also sees earlier moves, so a vertex dragged from A to B and then to C keeps its height.
// The entry for From remains.
void THeightRef::Moved(const TPointDouble& From, const TPointDouble& To) {
  double z = 0;
  if (fPts.empty() || !Find(From, z)) return;
  fMoved[Key(To)] = z;
}

// Scans the reference points by squared distance, which is enough for comparing; on a tie the
// earlier point wins.
double THeightRef::Nearest(const TPointDouble& P) const {
  double best = std::numeric_limits<double>::infinity(), z = 0;
  for (size_t i = 0; i < fPts.size(); ++i) {
    const double d = (fPts[i].X - P.X) * (fPts[i].X - P.X) + (fPts[i].Y - P.Y) * (fPts[i].Y - P.Y);
    if (d < best) {
      best = d;
      z = fZ[i];
    }
  }
  return z;
}

// Marks the vertices whose height is known, then fills the gaps part by part, so heights never run
// from one part into another.
bool THeightRef::HeightsFor(const TPolyMetric& Line, std::vector<double>& Z) const {
  Z.clear();
  if (fPts.empty()) return false;
  const int n = Line.CountPoints();
  Z.assign(size_t(n), 0.0);
  std::vector<char> known(size_t(n), 0);
  for (int i = 1; i <= n; ++i) known[size_t(i - 1)] = Find(Line.GetMetricVal(i), Z[size_t(i - 1)]);
  int first = 1;
  for (int part = 1; part <= Line.CountPoly(); ++part) {
    const int cnt = std::min(Line.GetArrCountVal(part), n - first + 1);
    if (cnt <= 0) continue;
    // Positions 0..cnt-1 of the part; a closed part is walked around its
    // closing point, which is the same place as its first point.
    const auto pt = [&](int k) { return Line.GetMetricVal(first + k); };
    const TPointDouble a = pt(0), b = pt(cnt - 1);
    const bool closed = cnt >= 3 && a.X == b.X && a.Y == b.Y;
    // The closing point is left out here, or it would count as a second anchor at the first
    // point's place.
    const int ring = closed ? cnt - 1 : cnt;  // distinct positions
    std::vector<int> anchors;
    for (int k = 0; k < ring; ++k)
      if (known[size_t(first - 1 + k)]) anchors.push_back(k);
    const auto z = [&](int k) -> double& { return Z[size_t(first - 1 + k)]; };
    if (anchors.empty()) {
      for (int k = 0; k < cnt; ++k) z(k) = Nearest(pt(k));
    } else {
      const auto fill = [&](int from, int to, int steps) {
        // Unknown positions strictly between anchors from and to (to may
        // lie past the ring's end, counted modulo ring).
        std::vector<double> len(size_t(steps) + 1, 0.0);
        for (int s = 1; s <= steps; ++s) {
          const TPointDouble p = pt((from + s - 1) % ring), q = pt((from + s) % ring);
          len[size_t(s)] = len[size_t(s - 1)] + std::hypot(q.X - p.X, q.Y - p.Y);
        }
        // Both end heights are copied before the gap is written. Lengths 3 and 7 between heights
        // 100 and 110 give the middle vertex 103; a zero total length takes the first height and
        // avoids a division by zero.
        const double za = z(from % ring), zb = z(to % ring), total = len[size_t(steps)];
        for (int s = 1; s < steps; ++s)
          z((from + s) % ring) = total > 0 ? za + (zb - za) * len[size_t(s)] / total : za;
      };
      for (size_t j = 0; j + 1 < anchors.size(); ++j)
        if (anchors[j + 1] > anchors[j] + 1) fill(anchors[j], anchors[j + 1], anchors[j + 1] - anchors[j]);
      const int lo = anchors.front(), hi = anchors.back();
      if (closed) {
        // Fills the gap across the closing point. With ring 5, lo 1 and hi 3 the call is fill(3,
        // 6, 3), which sets positions 4 and 0. A single anchor meets itself and gives the whole
        // ring its height.
        if (lo + ring - hi > 1) fill(hi, lo + ring, lo + ring - hi);
        // Must follow the fill, which may have just set position 0.
        z(cnt - 1) = z(0);
      } else {
        for (int k = 0; k < lo; ++k) z(k) = z(lo);
        for (int k = hi + 1; k < cnt; ++k) z(k) = z(hi);
      }
    }
    first += cnt;
  }
  return true;
}

void TEditHeights::Clear() {
  Ref.Clear();
  On = false;
  Map = Rec = Hole = 0;
}

namespace {
// The heights of record Rec of map Map (all points, or part Hole), false
// for a plane object.
bool ObjectHeights(int32_t Map, int32_t Rec, int32_t Hole, TObjGeom& G, std::vector<double>& Z) {
  ISFFile* SF = SlotMap(Map);
  // G.Read is given no record number, so GetNumbObject has to select the record first.
  if (SF == nullptr || !SF->GetNumbObject(Rec) || !G.Read(SF) || !G.Is3D) return false;
  int from = 1, to = G.Metric3D.CountPoints();
  if (Hole > 0) {
    if (Hole > G.Metric3D.CountPoly()) return false;
    int32_t start = 0;
    if (!G.Metric3D.GetTransparentInd(Hole, 1, start)) return false;
    from = start;
    // Point numbers start at 1 and the end is inclusive: a hole of 5 points starting at 11 covers
    // 11 to 15.
    to = start + G.Metric3D.GetArrCountVal(Hole) - 1;
  }
  Z.clear();
  for (int i = from; i <= to; ++i) Z.push_back(G.Metric3D.GetMetricVal(i).Z);
  return true;
}
}  // namespace

void TEditHeights::Start(const TPolyMetric& Line, int32_t MapIn, int32_t RecIn, int32_t HoleIn) {
  // Cleared first, so an early return leaves no heights of the previous object behind.
  Clear();
  TObjGeom g;
  std::vector<double> z;
  // Heights are paired with vertices by index, so a differing point count makes the pairing
  // meaningless.
  if (!ObjectHeights(MapIn, RecIn, HoleIn, g, z) || int(z.size()) != Line.CountPoints()) return;
  Ref.Assign(Line, z, 0);
  Map = MapIn;
  Rec = RecIn;
  Hole = HoleIn;
  On = true;
}

bool TEditHeights::For(const TPolyMetric& Line, int32_t MapIn, int32_t RecIn, int32_t HoleIn, std::vector<double>& Z) {
  if (On && Map == MapIn && Rec == RecIn && Hole == HoleIn) return Ref.HeightsFor(Line, Z);
  // No reference from the pick: the stored object, brought into the common
  // plane as the edit line was, with a tolerance for the rounding.
  TObjGeom g;
  std::vector<double> z;
  if (!ObjectHeights(MapIn, RecIn, HoleIn, g, z)) return false;
  TPolyMetric plane;
  // Takes the same part that ObjectHeights read, so that points and heights correspond by index.
  if (HoleIn > 0 ? !plane.CopySubObjFrom(g.Metric, HoleIn) : !plane.CopyFrom(g.Metric)) return false;
  if (!plane.TransAfForw(Project.ElProject[MapIn].KoefLocScr) || !plane.TransAfBack(Project.KoefGaussScr)) return false;
  THeightRef ref;
  ref.AssignRounded(plane, z);
  return ref.HeightsFor(Line, Z);
}

bool SetObjMetricZ(ISFFile* SF, const TPolyMetric& Plane, const std::vector<double>& Z) {
  const int n = Plane.CountPoints();
  // Checked before anything is written: a mismatch returns false and leaves the stored object
  // untouched.
  if (SF == nullptr || n < 1 || int(Z.size()) != n) return false;
  std::vector<TXYZ> pts(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const TPointDouble p = Plane.GetMetricVal(i);
    pts[size_t(i - 1)] = TXYZ{p.X, p.Y, Z[size_t(i - 1)]};
  }
  std::vector<int32_t> counts;
  // The points go out as one flat array, so the counts must follow in part order to mark where
  // each part ends.
  for (int k = 1; k <= Plane.CountPoly(); ++k) counts.push_back(Plane.GetArrCountVal(k));
  return SF->SetMetric3D(pts.data(), counts.data(), int32_t(counts.size()));
}
