#include "landscribe/hydro/HydroHull.h"

#include "landscribe/kernel/GeomUnit.h"

#include <algorithm>
#include <cmath>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpatInd.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/utilities/UtilsStatus.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// A candidate for bending an edge lies in the frames the edge passes or in
// the ring of frames around them.
constexpr int32_t kHullFrameExpansion = 1;

double Cross(const TPointDouble& A, const TPointDouble& B, const TPointDouble& P) {
  return (B.X - A.X) * (P.Y - A.Y) - (B.Y - A.Y) * (P.X - A.X);
}
bool Same(const TPointDouble& A, const TPointDouble& B) { return A.X == B.X && A.Y == B.Y; }
// The angle at A between AB and AP, in radians.
double AngleAt(const TPointDouble& A, const TPointDouble& B, const TPointDouble& P) {
  const double ux = B.X - A.X, uy = B.Y - A.Y, vx = P.X - A.X, vy = P.Y - A.Y;
  return std::atan2(std::fabs(ux * vy - uy * vx), ux * vx + uy * vy);
}
double Dist(const TPointDouble& A, const TPointDouble& B) { return std::hypot(B.X - A.X, B.Y - A.Y); }
// Segments AB and CD cross at a point inside both (touching ends do not).
bool SegmentsCross(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C, const TPointDouble& D) {
  const double d1 = Cross(C, D, A), d2 = Cross(C, D, B), d3 = Cross(A, B, C), d4 = Cross(A, B, D);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

}  // namespace

bool CollectHeightPoints(ISFFile* SF, std::vector<TPointDouble>& Points, const std::string& Attr1,
                         const std::string& Attr2) {
  Points.clear();
  if (SF == nullptr || !SF->Reset()) return false;
  TPolyMetric m;
  std::string v;
  while (SF->GetNextObject()) {
    if (SF->GetLoc() != 1) continue;
    const bool has = (GetAttrValueByName(SF, Attr1.c_str(), v) && !v.empty()) ||
                     (GetAttrValueByName(SF, Attr2.c_str(), v) && !v.empty());
    if (has && GetObjMetric(SF, m) && m.CountPoints() > 0) Points.push_back(m.GetMetricVal(1));
    HydroPumpMessages();
  }
  return true;
}

bool ConvexHull(const std::vector<TPointDouble>& P, std::vector<int32_t>& Hull) {
  Hull.clear();
  const int32_t n = int32_t(P.size());
  if (n < 3) return false;
  int32_t ext[4] = {0, 0, 0, 0};  // smallest X, largest Y, largest X, smallest Y
  for (int32_t i = 1; i < n; ++i) {
    if (P[i].X < P[ext[0]].X) ext[0] = i;
    if (P[i].Y > P[ext[1]].Y) ext[1] = i;
    if (P[i].X > P[ext[2]].X) ext[2] = i;
    if (P[i].Y < P[ext[3]].Y) ext[3] = i;
  }
  std::vector<int32_t> start;
  for (int32_t e : ext)
    if (start.empty() || !Same(P[start.back()], P[e])) start.push_back(e);
  while (start.size() > 1 && Same(P[start.front()], P[start.back()])) start.pop_back();
  if (start.size() < 2) return false;
  // All on one line: no boundary.
  bool flat = true;
  for (int32_t i = 0; i < n && flat; ++i) flat = Cross(P[start[0]], P[start[1]], P[i]) == 0;
  if (flat) return false;
  // Open edges are refined depth first: the insertion point goes between
  // A and B and both new edges are looked at.
  std::vector<int32_t> done{start[0]};
  std::vector<int32_t> todo(start.rbegin(), start.rend() - 1);
  todo.insert(todo.begin(), start[0]);
  // todo holds the points still to reach, the next one at the back.
  while (!todo.empty()) {
    const TPointDouble& A = P[done.back()];
    const TPointDouble& B = P[todo.back()];
    int32_t best = -1;
    double bestAngle = -1, bestDist = 0;
    for (int32_t i = 0; i < n; ++i) {
      const TPointDouble& q = P[i];
      if (Same(q, A) || Same(q, B)) continue;
      const double c = Cross(A, B, q);
      if (c < 0) continue;
      if (c == 0) {
        // On the edge itself only.
        const double t = (q.X - A.X) * (B.X - A.X) + (q.Y - A.Y) * (B.Y - A.Y);
        if (t <= 0 || t >= (B.X - A.X) * (B.X - A.X) + (B.Y - A.Y) * (B.Y - A.Y)) continue;
      }
      const double ang = c == 0 ? 0 : AngleAt(A, B, q), d = Dist(A, q);
      if (ang > bestAngle || (ang == bestAngle && d < bestDist)) best = i, bestAngle = ang, bestDist = d;
    }
    if (best >= 0) {
      todo.push_back(best);
    } else {
      done.push_back(todo.back());
      todo.pop_back();
    }
  }
  if (done.size() < 4) return false;
  Hull = done;
  return true;
}

bool MakeHullIndex(const std::vector<TPointDouble>& P, int32_t PointsPerFrame, TSpatInd& Index) {
  Index.Clear();
  if (P.empty()) return false;
  TDoubleDoubleCont pts;
  for (const TPointDouble& p : P) pts.AddVal(p);
  return Index.LoadPointsFromCont(pts, nullptr) && Index.FormFrames(PointsPerFrame, true);
}

void RefineHullConcave(TSpatInd& Index, const std::vector<TPointDouble>& P, const std::vector<int32_t>& Hull,
                       std::vector<int32_t>& Out, double Distance) {
  Out = Hull;
  // A point at the place of a boundary point is on the boundary too:
  // inserting it would fold the boundary back onto itself.
  std::vector<int32_t> place(P.size());
  for (size_t i = 0; i < P.size(); ++i) place[i] = int32_t(i);
  std::sort(place.begin(), place.end(), [&](int32_t a, int32_t b) {
    return P[size_t(a)].X != P[size_t(b)].X ? P[size_t(a)].X < P[size_t(b)].X : P[size_t(a)].Y < P[size_t(b)].Y;
  });
  std::vector<int32_t> same(P.size());
  for (size_t k = 0; k < place.size(); ++k)
    same[size_t(place[k])] = k > 0 && Same(P[size_t(place[k])], P[size_t(place[k - 1])]) ? same[size_t(place[k - 1])]
                                                                                      : place[k];
  std::vector<char> onHull(P.size(), 0);
  for (int32_t i : Out) onHull[size_t(same[size_t(i)])] = 1;
  const double maxEnd = 130.0 * kPi / 180.0;
  TIntCont near1, near2;
  std::vector<int32_t> cand;
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t k = 0; k + 1 < Out.size(); ++k) {
      const TPointDouble A = P[size_t(Out[k])], B = P[size_t(Out[k + 1])];
      if (Dist(A, B) <= Distance) continue;
      // The candidates are the points of the frames along the edge and one
      // frame around them, taken in point order.
      cand.clear();
      Index.ClearFlagsBuf();
      if (Index.GetPointsOnVector(A.X, A.Y, B.X, B.Y, kHullFrameExpansion, near1, near2))
        for (int32_t e = 1; e <= near1.Count(); ++e) {
          const int32_t i = near1.GetValue(e) - 1;
          if (i >= 0 && size_t(i) < P.size() && !onHull[size_t(same[size_t(i)])]) cand.push_back(i);
        }
      std::sort(cand.begin(), cand.end());
      // Of the inner points whose new edges cross nothing, the one whose
      // circle through it and both edge ends has its centre farthest back
      // along the bisector of it and A; the edge is final when that point
      // makes an angle over 130 degrees at either end.
      int32_t best = -1;
      double bestValue = 0;
      for (const int32_t i : cand) {
        const TPointDouble& q = P[size_t(i)];
        if (Cross(A, B, q) >= 0) continue;
        bool crosses = false;
        for (size_t j = 0; j + 1 < Out.size() && !crosses; ++j)
          if (j != k)
            crosses = SegmentsCross(A, q, P[size_t(Out[j])], P[size_t(Out[j + 1])]) ||
                      SegmentsCross(q, B, P[size_t(Out[j])], P[size_t(Out[j + 1])]);
        if (crosses) continue;
        double t = 0;
        if (!CalcCircleParamByBisectors(q, A, B, t)) continue;
        if (best < 0 || -t > bestValue) best = i, bestValue = -t;
      }
      if (best >= 0 && (AngleAt(A, B, P[size_t(best)]) > maxEnd || AngleAt(B, A, P[size_t(best)]) > maxEnd)) best = -1;
      if (best < 0) continue;
      Out.insert(Out.begin() + std::ptrdiff_t(k + 1), best);
      onHull[size_t(same[size_t(best)])] = 1;
      changed = true;
    }
  }
}

void RefineHullConcave(const std::vector<TPointDouble>& P, const std::vector<int32_t>& Hull,
                       std::vector<int32_t>& Out, double Distance) {
  TSpatInd index;
  if (!MakeHullIndex(P, kConcaveHullPointsPerFrame, index)) {
    Out = Hull;
    return;
  }
  RefineHullConcave(index, P, Hull, Out, Distance);
}

bool WriteHullObject(const std::string& FileName, ISFFile* SF, const std::vector<TPointDouble>& Boundary) {
  if (SF == nullptr || Boundary.empty()) return false;
  TPolyMetric m;
  if (!m.AddSubObj(Boundary.data(), int(Boundary.size()))) return false;
  TStringCont names, values;
  const bool ok = SF->AddObjToMem("31111000", 3, &names, &values, &m, nullptr) && SF->FinishWriteFromMemToFile() &&
                  SF->SaveToFile(FileName.c_str());
  if (ok) HydroStatus("Граница сформирована");
  return ok;
}

namespace {

constexpr const char* kHullFile = "Capsule.sf";

bool BuildHull(ISFFile* SF, double Distance, bool Concave) {
  std::vector<TPointDouble> pts;
  if (!CollectHeightPoints(SF, pts, "141", "12")) return false;
  std::vector<int32_t> hull, out;
  if (!ConvexHull(pts, hull)) return false;
  if (Concave) {
    TSpatInd index;
    if (!MakeHullIndex(pts, kConcaveHullPointsPerFrame, index)) return false;
    RefineHullConcave(index, pts, hull, out, Distance);
    hull.swap(out);
  }
  std::vector<TPointDouble> boundary;
  for (int32_t i : hull) boundary.push_back(pts[size_t(i)]);
  if (WriteHullObject(kHullFile, SF, boundary)) return true;
  UtilsWriteError(kHullFile);
  return false;
}

}  // namespace

bool BuildHydroHull(ISFFile* SF, int32_t Distance) { return BuildHull(SF, Distance, true); }
bool BuildConvexHydroHull(ISFFile* SF) { return BuildHull(SF, 0, false); }
