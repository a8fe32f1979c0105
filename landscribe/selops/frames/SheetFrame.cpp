#include "landscribe/selops/frames/SheetFrame.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geokern/api/indices.h"
#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/CodeMask.h"
#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/mapstore/AppendObjects.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/selops/Capture.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/objects/ObjectWalk.h"
#include "platform/ui/interaction.h"

namespace {

std::string N(int32_t V) { return std::to_string(V); }

bool IsFrameCoded(ISFFile* SF, const std::string& Mask) {
  const char* c = SF->GetCharCode();
  return c != nullptr && MatchesMask(c, Mask);
}

// The frame of a map: its record extent and its metric without repeated
// points, closed. False when the map has no frame object, its metric does
// not read or holds fewer than MinPoints points.
bool ReadFrame(ISFFile* SF, const std::string& Mask, int32_t MinPoints, TGabarit& Extent, TPolyMetric& Frame) {
  if (!SF->Reset()) return false;
  while (SF->GetNextObject()) {
    if (!IsFrameCoded(SF, Mask)) continue;
    Extent = RecordExtent(SF);
    if (!GetObjMetric(SF, Frame)) return false;
    (void)Frame.DelDbl(0);  // false only for fewer than two points: no doubles to drop
    if (Frame.CountPoints() < MinPoints) return false;
    return Frame.LockMetric();
  }
  return false;
}

bool OutsidePolygon(const TPolyMetric& Frame, const TPointDouble& P) { return PointInPolyMetric(Frame, P.X, P.Y) < 0; }

// Boxes of segments, widened by a hair so that rounding in the crossing
// test can never find a crossing the box test ruled out.
struct TBox {
  double X1, Y1, X2, Y2;
  TBox(const TPointDouble& A, const TPointDouble& B)
      : X1(std::min(A.X, B.X)), Y1(std::min(A.Y, B.Y)), X2(std::max(A.X, B.X)), Y2(std::max(A.Y, B.Y)) {}
  void Widen() {
    const double e = kBoxMargin * std::max({1.0, std::fabs(X1), std::fabs(Y1), std::fabs(X2), std::fabs(Y2)});
    X1 -= e, Y1 -= e, X2 += e, Y2 += e;
  }
  void Add(const TPointDouble& P) {
    X1 = std::min(X1, P.X), Y1 = std::min(Y1, P.Y), X2 = std::max(X2, P.X), Y2 = std::max(Y2, P.Y);
  }
  bool Meets(const TBox& B) const { return X1 <= B.X2 && B.X1 <= X2 && Y1 <= B.Y2 && B.Y1 <= Y2; }
  static constexpr double kBoxMargin = 1e-9;
};

// Some segment of the first part of M crosses a frame edge strictly inside
// both; Accept decides whether that crossing counts (the scan goes on when
// it does not). Only the frame edges whose box meets the part's box are
// tried, so an object away from the frame's outline costs one box test per
// frame edge.
template <class A>
bool FirstPartCrossesFrame(TPolyMetric& M, const TPolyMetric& Frame, A&& Accept) {
  if (M.CountPoly() < 1) return false;
  const int32_t cnt = M.GetArrCountVal(1);
  const TPointDouble* p = M.GetPointerToSubObj(1);
  const TPointDouble* f = const_cast<TPolyMetric&>(Frame).GetPointerToSubObj(1);
  const int32_t fc = Frame.GetArrCountVal(1);
  if (p == nullptr || f == nullptr || cnt < 2) return false;
  TBox part(p[0], p[1]);
  for (int32_t i = 2; i < cnt; ++i) part.Add(p[i]);
  part.Widen();
  static std::vector<int32_t> near;
  near.clear();
  for (int32_t j = 0; j + 1 < fc; ++j)
    if (part.Meets(TBox(f[j], f[j + 1]))) near.push_back(j);
  TPointDouble r;
  for (int32_t i = 0; !near.empty() && i + 1 < cnt; ++i) {
    TBox seg(p[i], p[i + 1]);
    seg.Widen();
    for (const int32_t j : near)
      if (seg.Meets(TBox(f[j], f[j + 1])) && CrossSegmentsInner(p[i], p[i + 1], f[j], f[j + 1], r)) {
        if (Accept()) return true;
        break;
      }
  }
  return false;
}

TPolyMetric& FrameMetric() {
  static TPolyMetric m;
  return m;
}

}  // namespace

bool MaxDistanceOutsideFrame(const TPolyMetric& Obj, const TPolyMetric& Frame, double& Dist) {
  Dist = 0;
  if (Obj.CountPoints() < 1 || Frame.CountPoints() < 3) return false;
  for (int32_t i = 1; i <= Obj.CountPoints(); ++i) {
    const TPointDouble p = Obj.GetMetricVal(i);
    if (!OutsidePolygon(Frame, p)) continue;
    double d = 0;
    if (Frame.CalcMinDistFromPointToContour(p, d) && d > Dist) Dist = d;
  }
  return true;
}

void SelectObjectsBeyondFrame(const std::string& Mask, bool OnlySelected, double Eps) {
  SelStatus(kProcessStartedText);
  ClearCandidates();
  TPolyMetric& frame = FrameMetric();
  TPolyMetric& m = *WorkMetric;
  for (int32_t n = 1; n <= Project.Count && !SelStopRequested(); ++n) {
    ISFFile* sf = SelMap(n);
    TGabarit fg{};
    if (sf == nullptr || !ReadFrame(sf, Mask, 4, fg, frame) || !sf->Reset()) continue;
    while (sf->GetNextObject()) {
      if (!SelKeepGoing()) break;
      if (IsFrameCoded(sf, Mask) || !WalkTakes(OnlySelected, sf, n)) continue;
      const int32_t rec = sf->GetNumbZap();
      if (!IsOverlapGabarits(RecordExtent(sf), fg)) {
        AddCandidate(rec, n);
        continue;
      }
      if (!GetObjMetric(sf, m)) continue;
      (void)m.DelDbl(0);  // false only for fewer than two points: no doubles to drop
      if (m.CountPoints() < 1) continue;
      double d = 0;
      auto farOut = [&] { return MaxDistanceOutsideFrame(m, frame, d) && d > Eps; };
      const bool firstOut = OutsidePolygon(frame, m.GetMetricVal(1));
      if (sf->GetLoc() == 1 && firstOut) {
        const TPointDouble p = m.GetMetricVal(1);
        m.Clear();
        if (m.AddSubObj(&p, 1) && farOut()) AddCandidate(rec, n);
        continue;
      }
      if (FirstPartCrossesFrame(m, frame, farOut) || (firstOut && farOut())) AddCandidate(rec, n);
    }
  }
  frame.Clear();
  ReplaceSelectionByCandidates();
  SelSearchStatus("Отобрано " + N(SelObjects != nullptr ? SelObjects->Count() : 0) + " объектов");
  RequestMainWindow();
}

void CutObjectsByFrame(const std::string& Mask, bool OnlySelected, bool Cut, bool DeleteWhollyOutside,
                       bool DeleteCentreOutside) {
  SelStatus(kProcessStartedText);
  TPolyMetric& frame = FrameMetric();
  TPolyMetric& m = *WorkMetric;
  TCrossPolyPolygonM localEngine;
  TCrossPolyPolygonM& engine = CrossPolygons != nullptr ? *CrossPolygons : localEngine;
  std::vector<TPolyMetric*> pieces;
  std::vector<std::unique_ptr<TPolyMetric>> store;  // one-part line pieces
  std::vector<int32_t> written;
  int32_t deleted = 0, cut = 0;
  std::string failedMap;  // the first map a change could not be written into
  for (int32_t n = 1; n <= Project.Count && !SelStopRequested(); ++n) {
    ISFFile* sf = SelMap(n);
    TGabarit fg{};
    if (sf == nullptr || !ReadFrame(sf, Mask, 4, fg, frame)) continue;
    // Pieces appended during the run lie beyond the last record noted here
    // (a deleted last record leaves the position at the end, its number).
    if (!sf->ResetEndObject()) continue;
    (void)!sf->GetNextObject();  // false for a deleted last record: the position then still gives its number
    const int32_t last = sf->GetNumbZap();
    if (!sf->Reset()) continue;
    bool changed = false;
    auto remove = [&](bool Option) {
      if (!Option) return;
      if (sf->DelCurrObject()) {
        ++deleted;
        changed = true;
      } else if (failedMap.empty()) {
        failedMap = Project.ElProject[n].FileName;
      }
    };
    while (sf->GetNextObject()) {
      const int32_t rec = sf->GetNumbZap();
      if (rec > last || !SelKeepGoing()) break;
      if (IsFrameCoded(sf, Mask) || !WalkTakes(OnlySelected, sf, n)) continue;
      const TGabarit g = RecordExtent(sf);
      if (DeleteCentreOutside && !IsPointInGabarit(fg, (g.Xmin + g.Xmax) / 2, (g.Ymin + g.Ymax) / 2)) {
        remove(true);
        continue;
      }
      if (!IsOverlapGabarits(g, fg)) {
        remove(DeleteWhollyOutside);
        continue;
      }
      if (!GetObjMetric(sf, m)) continue;
      (void)m.DelDbl(0);  // false only for fewer than two points: no doubles to drop
      if (m.CountPoints() < 1) continue;
      const int32_t loc = sf->GetLoc();
      const bool firstOut = OutsidePolygon(frame, m.GetMetricVal(1));
      if (loc == 1 && firstOut) {
        remove(DeleteWhollyOutside);
        continue;
      }
      if (!FirstPartCrossesFrame(m, frame, [] { return true; })) {
        if (firstOut) remove(DeleteWhollyOutside);
        continue;
      }
      const bool line = loc == 2 || loc == 8 || loc == 4 || loc == 7;
      const bool area = loc == 3 || loc == 9;
      if (!Cut || !(line || area)) continue;
      cArrPolyMetric* parts = nullptr;
      const bool ok = line ? CutLineByPolygon(frame, m, engine, parts) : CutAreaByPolygon(frame, m, engine, parts);
      pieces.clear();
      for (int32_t i = 1; ok && parts != nullptr && i <= parts->Count(); ++i) {
        TPolyMetric* piece = parts->GetVal(i);
        if (piece == nullptr) continue;
        if (area) {
          if (piece->CountPoints() >= 4) pieces.push_back(piece);
          continue;
        }
        for (int32_t k = 1; k <= piece->CountPoly(); ++k) {
          if (piece->GetArrCountVal(k) < 2) continue;
          if (pieces.size() == store.size()) store.push_back(std::make_unique<TPolyMetric>());
          TPolyMetric* one = store[pieces.size()].get();
          one->Clear();
          if (!one->AddSubObj(piece->GetPointerToSubObj(k), piece->GetArrCountVal(k))) {
            // A piece that cannot be taken: the object is left whole.
            pieces.clear();
            break;
          }
          pieces.push_back(one);
        }
      }
      if (pieces.empty()) continue;
      const std::string code = sf->GetCharCode();
      std::string attr;
      (void)GetAttribLineStr(sf, attr);  // false, empty, for an object without attributes
      const int32_t newLoc = !line ? 0 : (loc == 2 || loc == 8) ? 2 : 4;
      // The cut object goes only when all its pieces were written, and the
      // pieces go again when it cannot be deleted.
      const bool done = AppendObjectsAllOrNone(sf, code, newLoc, attr, pieces, written) && sf->GetNumbObject(rec) &&
                        sf->DelCurrObject();
      if (done) {
        ++cut;
        changed = true;
      } else {
        // The pieces go again; the object stays whole and the failure is told at the end.
        for (int32_t r : written) (void)!sf->DelNumbObject(r);
        if (failedMap.empty()) failedMap = Project.ElProject[n].FileName;
      }
      // Only the position matters: the walk goes on after the cut object,
      // which reads as absent (false) once it is deleted.
      (void)!sf->GetNumbObject(rec);
    }
    if (changed) RebuildDrawingOrder(n);
  }
  engine.ClearAll();
  frame.Clear();
  m.Clear();
  if (!failedMap.empty())
    TellSelWriteFailure("Не могу записать файл " + failedMap);
  else
    SelEditStatus("Удалено " + N(deleted) + " объектов " + "   Обрезано " + N(cut), deleted + cut);
  RequestMainWindow();
}

void ExtendObjectsToFrame(bool OnlySelected, const std::string& Mask, bool PlaneCoords, int32_t& CountObjects,
                          int32_t& CountPoints, double Eps) {
  SelStatus(kProcessStartedText);
  CountObjects = CountPoints = 0;
  TPolyMetric& frame = FrameMetric();
  TPolyMetric& m = *WorkMetric;
  const double eps2 = Eps * Eps;
  constexpr double kRad = M_PI / 180.0;
  std::vector<TPointDouble> plane;  // the frame's vertices in metres
  for (int32_t n = 1; n <= Project.Count && !SelStopRequested(); ++n) {
    ISFFile* sf = SelMap(n);
    TGabarit fg{};
    if (sf == nullptr || !ReadFrame(sf, Mask, 4, fg, frame) || !sf->Reset()) continue;
    const int32_t fc = frame.GetArrCountVal(1);
    const TPointDouble* f = frame.GetPointerToSubObj(1);
    int zone = 0;
    auto project = [&](const TPointDouble& P) {
      if (PlaneCoords) return P;
      TPointDouble q{};
      TransBL_XY_TMZone(zone, ParEllKrasovsky, true, P.X * kRad, P.Y * kRad, q.X, q.Y);
      return q;
    };
    if (!PlaneCoords) {
      TGabarit e{};
      if (!frame.CalcGabarit(e)) continue;
      zone = int(std::nearbyint(((e.Ymin + e.Ymax) / 2) / 6 + 1));
    }
    plane.clear();
    for (int32_t i = 0; i < fc; ++i) plane.push_back(project(f[i]));
    while (sf->GetNextObject()) {
      if (!SelKeepGoing()) break;
      if (sf->GetLoc() == 1 || IsFrameCoded(sf, Mask) || !WalkTakes(OnlySelected, sf, n)) continue;
      if (!GetObjMetric(sf, m)) continue;
      (void)m.DelDbl(0);  // false only for fewer than two points: no doubles to drop
      if (m.CountPoints() <= 1 || m.CountPoly() < 1) continue;
      TPointDouble* p = m.GetPointerToSubObj(1);
      const int32_t cnt = m.GetArrCountVal(1);
      int32_t moved = 0;
      for (int32_t j = 0; j < cnt; ++j) {
        const TPointDouble q = project(p[j]);
        auto d2 = [&](const TPointDouble& A) { return (q.X - A.X) * (q.X - A.X) + (q.Y - A.Y) * (q.Y - A.Y); };
        for (int32_t i = 0; i + 1 < fc; ++i) {
          double dist2 = 0;
          TPointDouble foot{};
          if (d2(plane[size_t(i)]) < eps2) {
            p[j] = f[i];
          } else if (d2(plane[size_t(i + 1)]) < eps2) {
            p[j] = f[i + 1];
          } else if (CalcPerpendicularToSegment(q, plane[size_t(i)], plane[size_t(i + 1)], dist2, foot) &&
                     dist2 < eps2) {
            // On the segment in plane coordinates, so off it here only by
            // rounding: then the nearer end, not the origin the miss leaves.
            if (!PlaneCoords && !CalcPerpendicularToSegment(p[j], f[i], f[i + 1], dist2, foot))
              foot = CalcDist2Points(p[j], f[i]) <= CalcDist2Points(p[j], f[i + 1]) ? f[i] : f[i + 1];
            p[j] = foot;
          } else {
            continue;
          }
          ++moved;
          break;
        }
      }
      if (moved == 0) continue;
      (void)m.DelDbl(0);  // false only for fewer than two points: no doubles to drop
      // Only written objects count: a failed write changed nothing.
      if (SetObjMetric(sf, m)) {
        ++CountObjects;
        CountPoints += moved;
      }
    }
  }
  frame.Clear();
  SelEditStatus("Дотянуто " + N(CountPoints) + " точек у " + N(CountObjects) + " объектов", CountObjects);
  SelRedrawMap();
}
