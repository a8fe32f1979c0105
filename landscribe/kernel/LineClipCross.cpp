// Line clipping by the source area and crossing of a metric set: further
// services of TCrossPolyPolygonM.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/OverlayDetail.h"

using overlay::Pt;

namespace {

// Value-initialised first, so tag, inner and see start at zero or false and the caller sets eq
// alone.
TPointAttr AttrPt(double X, double Y, int Eq) {
  TPointAttr p{};
  p.X = X;
  p.Y = Y;
  p.eq = Eq;
  return p;
}

// The meeting point of two segments: an end of one lying on the other (code
// 5, 6 or 7), else the proper crossing.
[[nodiscard]] bool MeetPoint(const TPointDouble& a1, const TPointDouble& a2, const TPointDouble& b1,
                             const TPointDouble& b2, TPointDouble& M) {
  // The ends are tried before the proper crossing so that M is a bit-exact copy of an existing
  // vertex; CrossAndInsertIsxProM compares M with the ends by == and relies on that. Example: a
  // from (0,0) to (4,0) and b from (2,0) to (2,3) give M = b1 = (2,0), a new point for a but not
  // for b.
  auto on = [](const TPointDouble& p, const TPointDouble& s, const TPointDouble& e) {
    const int c = ClassifyPointSegment(p.X, p.Y, s.X, s.Y, e.X, e.Y);
    return c == 5 || c == 6 || c == 7;
  };
  if (on(a1, b1, b2)) {
    M = a1;
    return true;
  }
  if (on(a2, b1, b2)) {
    M = a2;
    return true;
  }
  if (on(b1, a1, a2)) {
    M = b1;
    return true;
  }
  if (on(b2, a1, a2)) {
    M = b2;
    return true;
  }
  return CrossSegments(a1, a2, b1, b2, M);
}

// One part of a metric as a run in its flat point array: beg is the 0-based position of its first
// point, cnt its number of points.
struct PartRun {
  int beg, cnt;
};
// Turns the per-part counts into running offsets: parts of 3 and 4 points give {0, 3} and {3, 4}.
// Part numbers passed to GetArrCountVal start from 1, the offsets from 0.
std::vector<PartRun> PartsOf(const TAttrMetric& m) {
  std::vector<PartRun> out;
  int off = 0;
  for (int k = 1; k <= m.CountPoly(); ++k) {
    const int c = m.GetArrCountVal(k);
    out.push_back(PartRun{off, c});
    off += c;
  }
  return out;
}

// Rebuilds a geometry with points inserted after given 0-based positions,
// in the order given; false when memory was refused (the user told).
[[nodiscard]] bool InsertAfter(TAttrMetric& m, const std::vector<std::vector<TPointAttr>>& ins) {
  // ins must hold one list, possibly empty, for each point of m. The result is gathered in pts and
  // counts before SetAttrMetric replaces the contents, because p points into the storage of m.
  const TPointAttr* p = m.GetPointerToPoints();
  std::vector<TPointAttr> pts;
  std::vector<int32_t> counts;
  int off = 0;
  for (int k = 1; k <= m.CountPoly(); ++k) {
    const int c = m.GetArrCountVal(k);
    int added = 0;
    for (int i = 0; i < c; ++i) {
      pts.push_back(p[off + i]);
      for (const TPointAttr& q : ins[static_cast<size_t>(off + i)]) {
        pts.push_back(q);
        ++added;
      }
    }
    counts.push_back(c + added);
    off += c;
  }
  return m.SetAttrMetric(pts.data(), counts.data(), static_cast<int>(counts.size()));
}

}  // namespace

// Tests each segment of Metr1 against each of Metr2, collects the meeting points per segment and
// inserts them once the search is over. Until then the positions p and s and the pointers p1 and
// p2 must stay valid, so neither metric may change inside the loops. CountCross counts meeting
// pairs of segments, not distinct points: a vertex shared with two segments of the other metric
// counts for both. False when either metric is empty or a rebuild fails.
bool TCrossPolyPolygonM::CrossAndInsertIsxProM(TAttrMetric& Metr1, TAttrMetric& Metr2, int& CountCross) {
  CountCross = 0;
  if (Metr1.CountPoints() == 0 || Metr2.CountPoints() == 0) return false;
  for (TAttrMetric* m : {&Metr1, &Metr2}) {
    TPointAttr* p = m->GetPointerToPoints();
    for (int i = 0; i < m->CountPoints(); ++i) {
      // Old marks must go first: from here to CorrectSetting, eq == 1 means "inserted point", and
      // a leftover 1 on an original vertex would pull it into the sorting.
      p[i].eq = 0;
      p[i].inner = false;
      p[i].see = false;
    }
  }
  const std::vector<PartRun> r1 = PartsOf(Metr1), r2 = PartsOf(Metr2);
  const TPointAttr* p1 = Metr1.GetPointerToPoints();
  const TPointAttr* p2 = Metr2.GetPointerToPoints();
  std::vector<std::vector<TPointAttr>> ins1(static_cast<size_t>(Metr1.CountPoints()));
  std::vector<std::vector<TPointAttr>> ins2(static_cast<size_t>(Metr2.CountPoints()));
  for (const PartRun& a : r1) {
    for (int p = a.beg; p + 1 < a.beg + a.cnt; ++p) {
      const TPointDouble a1{p1[p].X, p1[p].Y}, a2{p1[p + 1].X, p1[p + 1].Y};
      TGabarit ga;
      CalcGabarit2Points(a1, a2, ga);
      for (const PartRun& b : r2) {
        for (int s = b.beg; s + 1 < b.beg + b.cnt; ++s) {
          const TPointDouble b1{p2[s].X, p2[s].Y}, b2{p2[s + 1].X, p2[s + 1].Y};
          TGabarit gb;
          CalcGabarit2Points(b1, b2, gb);
          // Strict comparisons, so segments whose boxes merely touch are still examined; a shared
          // end point would otherwise be missed.
          if (ga.Xmax < gb.Xmin || gb.Xmax < ga.Xmin || ga.Ymax < gb.Ymin || gb.Ymax < ga.Ymin) continue;
          TPointDouble M;
          if (!MeetPoint(a1, a2, b1, b2, M)) continue;
          ++CountCross;
          // A meeting at an existing vertex adds nothing to that metric, yet may still add a point
          // to the other one, hence two separate tests.
          if (!(M.X == a1.X && M.Y == a1.Y) && !(M.X == a2.X && M.Y == a2.Y))
            ins1[static_cast<size_t>(p)].push_back(AttrPt(M.X, M.Y, 1));
          if (!(M.X == b1.X && M.Y == b1.Y) && !(M.X == b2.X && M.Y == b2.Y))
            ins2[static_cast<size_t>(s)].push_back(AttrPt(M.X, M.Y, 1));
        }
      }
    }
  }
  // Points were collected in the order the other metric's segments were visited, not along the
  // edge, so the order is put right after both insertions.
  return InsertAfter(Metr1, ins1) && InsertAfter(Metr2, ins2) && CorrectSetting(Metr1) && CorrectSetting(Metr2);
}

// Sorts each run of inserted points (eq == 1) along its edge, measuring from the original vertex R
// that follows the run. On the edge (0,0) to (10,0) with points inserted at x = 7, 2, 5 the
// squared distances to R are 9, 64, 25, and descending order gives 2, 5, 7. Points at equal
// distance keep their order, as the sort is stable.
bool TCrossPolyPolygonM::CorrectSetting(TAttrMetric& Metr) {
  const int n = Metr.CountPoints();
  if (n == 0) return false;
  TPointAttr* p = Metr.GetPointerToPoints();
  int i = 0;
  while (i < n) {
    if (p[i].eq != 1) {
      ++i;
      continue;
    }
    int j = i;
    while (j < n && p[j].eq == 1) ++j;
    if (j < n && j - i >= 2) {
      // The run goes along its edge: farthest from R first, nearest last.
      const TPointAttr R = p[j];
      auto d2 = [&](const TPointAttr& q) { return (q.X - R.X) * (q.X - R.X) + (q.Y - R.Y) * (q.Y - R.Y); };
      std::stable_sort(p + i, p + j, [&](const TPointAttr& a, const TPointAttr& b) { return d2(a) > d2(b); });
    }
    i = j;
  }
  return true;
}

// Marks both geometries against each other: eq becomes the 1-based number of the coinciding point
// in the other one, 0 when there is none. For the line, inner also covers points that Locate does
// not place outside the source rings. The numbers are positions in the current lists, so adding or
// removing points afterwards makes them stale.
bool TCrossPolyPolygonM::SetAttrForLine() {
  TAttrMetric& S = fIsxPro[0];
  TAttrMetric& L = fIsxPro[1];
  if (S.CountPoints() == 0 || L.CountPoints() == 0) return false;
  std::unordered_map<Pt, int, overlay::PtHash, overlay::PtEq> inLine, inSrc;
  const TPointAttr* pl = L.GetPointerToPoints();
  TPointAttr* ps = S.GetPointerToPoints();
  // Filled from the last point to the first, so that among equal points the lowest number stays:
  // in a closed ring of 5 points the shared start and end are found as 1, not 5.
  for (int i = L.CountPoints(); i >= 1; --i) inLine[Pt{pl[i - 1].X, pl[i - 1].Y}] = i;
  for (int i = S.CountPoints(); i >= 1; --i) inSrc[Pt{ps[i - 1].X, ps[i - 1].Y}] = i;
  for (int i = 0; i < S.CountPoints(); ++i) {
    ps[i].eq = 0;
    ps[i].see = false;
    ps[i].inner = false;
    auto it = inLine.find(Pt{ps[i].X, ps[i].Y});
    if (it != inLine.end()) {
      ps[i].inner = true;
      ps[i].eq = it->second;
    }
  }
  TSpatInside loc;
  overlay::LoadRings(loc, overlay::RingsOf(S));
  TPointAttr* pm = L.GetPointerToPoints();
  for (int i = 0; i < L.CountPoints(); ++i) {
    pm[i].eq = 0;
    pm[i].see = false;
    auto it = inSrc.find(Pt{pm[i].X, pm[i].Y});
    if (it != inSrc.end()) {
      pm[i].inner = true;
      pm[i].eq = it->second;
    } else {
      pm[i].inner = loc.Locate(pm[i].X, pm[i].Y) >= 0;
    }
  }
  return true;
}

// Cuts the line fIsxPro[1] by the area fIsxPro[0] and leaves the pieces inside in
// fNewArrMetricsAttr. Crossings are inserted into both first, so a line segment need not be split
// later; the walk just decides which points and segments to keep. A line of one part yields a
// separate metric per piece, a line of several parts one common metric with the pieces as its
// parts. True with an empty result means that nothing lies inside.
bool TCrossPolyPolygonM::LineInsideIsxPolygon() {
  TAttrMetric& S = fIsxPro[0];
  TAttrMetric& L = fIsxPro[1];
  if (!S.LockMetric() || !S.DelDbl(0) || !L.DelDbl(0)) return false;
  int cnt = 0;
  // Insertion can produce repeats: a source vertex in the middle of a line segment is met by both
  // source edges at that vertex and goes into the line twice. DelDbl therefore runs again, and
  // before SetAttrForLine, whose numbers depend on the final positions.
  if (!CrossAndInsertIsxProM(S, L, cnt) || !S.DelDbl(0) || !L.DelDbl(0)) return false;
  if (!SetAttrForLine()) return false;

  fNewArrMetricsAttr.Clear();
  TSpatInside loc;
  overlay::LoadRings(loc, overlay::RingsOf(S));
  const TPointAttr* p = L.GetPointerToPoints();
  const bool several = L.CountPoly() > 1;
  TAttrMetric* common = nullptr;
  std::vector<TPointAttr> piece;
  // Stores the collected piece and starts a new one. A single point, where the line just touches
  // the area, is dropped.
  auto endPiece = [&]() {
    if (piece.size() >= 2) {
      if (!several) {
        TAttrMetric m;
        (void)m.AddSubObj(piece.data(), static_cast<int>(piece.size()));  // two points or more: always taken
        fNewArrMetricsAttr.AddVal(m);
      } else {
        if (common == nullptr) {
          fNewArrMetricsAttr.AddEmptyArr(1);
          common = fNewArrMetricsAttr.GetVal(fNewArrMetricsAttr.Count());
        }
        (void)common->AddSubObj(piece.data(), static_cast<int>(piece.size()));  // two points or more: always taken
      }
    }
    piece.clear();
  };
  for (const PartRun& r : PartsOf(L)) {
    for (int i = r.beg; i < r.beg + r.cnt; ++i) {
      if (!p[i].inner) {
        endPiece();
        continue;
      }
      piece.push_back(p[i]);
      if (i == r.beg + r.cnt - 1) {
        endPiece();
        break;
      }
      const TPointAttr& N = p[i + 1];
      // Two neighbouring points on the source outline can both be inner while the segment between
      // them runs outside, as across a notch. With outline points at (4,5) and (6,5) the midpoint
      // (5,5) decides: if it is outside, the piece ends at the first point and the next one begins
      // at the second.
      if (p[i].eq >= 1 && N.eq >= 1) {
        if (loc.Locate((p[i].X + N.X) / 2, (p[i].Y + N.Y) / 2) == -1) endPiece();
      }
    }
    endPiece();
  }
  return true;
}

// ---------------------------------------------------------------------------
// The metric set

bool TCrossPolyPolygonM::SetMemForMultiMetric(int CountObj) {
  // Both lists are emptied together because entry k of fNZapCont describes metric k.
  fNewPolyMetricsCl.Clear();
  fNZapCont.ClearAll();
  if (CountObj > 0) fNewPolyMetricsCl.SetMemForData(CountObj);
  return true;
}

bool TCrossPolyPolygonM::AddMultiMetric(const TPolyMetric& Metric, int NMap, int NZap) {
  fNewPolyMetricsCl.AddVal(Metric);
  // The pair is kept as X = NMap and Y = NZap; CrossMultiMetric and InsertCrossMultiMetric read it
  // back that way.
  return fNZapCont.AddVal(TPoint{NMap, NZap});
}

void TCrossPolyPolygonM::ClearIntersect() { fIntersect.Clear(); }

// Loads the metrics into fIntersect afresh and runs the crossing search. On success the found
// crossings stay there for InsertCrossMultiMetric, which must follow before ClearIntersect or
// another search; on failure they are cleared and CountCross stays 0.
bool TCrossPolyPolygonM::CrossMultiMetric(int FlagCross, int& CountCross, TSpisok* Spis) {
  CountCross = 0;
  const int cnt = fNewPolyMetricsCl.Count();
  if (cnt == 0) return false;
  fIntersect.Clear();
  for (int k = 1; k <= cnt; ++k) {
    TPolyMetric* m = fNewPolyMetricsCl.GetVal(k);
    const TPoint id = fNZapCont.GetVal(k);
    // Refused only for a geometry without parts, which meets nothing.
    (void)fIntersect.AddLine(m->GetPointerToPoints(), m->GetPointerToArrCount(), m->CountPoly(), 0, id.X, id.Y);
  }
  if (fIntersect.VerifyCrossMod(FlagCross, true, Spis)) {
    CountCross = fIntersect.GetSpisCross().Count();
    return true;
  }
  fIntersect.Clear();
  return false;
}

// Puts the crossings left by CrossMultiMetric into the metrics, rebuilding each affected one in a
// single pass. A metric for which no sorted crossings are delivered is left alone. If SetMetric
// fails, the metrics handled earlier keep their new points.
bool TCrossPolyPolygonM::InsertCrossMultiMetric() {
  const int cnt = fNewPolyMetricsCl.Count();
  if (cnt == 0) return false;
  // A metric added with record number 0 carries the number the finder gave
  // its line (one more than the line before), so its crossings are found
  // as well.
  int32_t line = 0;
  for (int k = 1; k <= cnt; ++k) {
    const TPoint id = fNZapCont.GetVal(k);
    line = id.Y != 0 ? id.Y : line + 1;
    if (!fIntersect.SortCrossForInsertWithDel(id.X, line)) continue;
    TDoubleDoubleCont& pts = fIntersect.GetSpisCrossSort();
    TIntCont& pos = fIntersect.GetSpisCrossIndSort();
    const int np = std::min(pts.Count(), pos.Count());
    if (np == 0) continue;
    TPolyMetric* m = fNewPolyMetricsCl.GetVal(k);
    const int n = m->CountPoints();
    // Inserting entry after entry, each before its position, in one pass:
    // before point i go the entries of position i, the later ones first.
    std::vector<std::vector<TPointDouble>> before(static_cast<size_t>(n) + 2);
    for (int e = 1; e <= np; ++e) {
      const int p = pos.GetValue(e);
      if (p < 1 || p > n + 1) continue;
      before[static_cast<size_t>(p)].push_back(pts.GetVal(e));
    }
    const TPointDouble* src = m->GetPointerToPoints();
    std::vector<TPointDouble> out;
    std::vector<int32_t> counts;
    out.reserve(static_cast<size_t>(n + np));
    int off = 0;
    for (int part = 1; part <= m->CountPoly(); ++part) {
      const int c = m->GetArrCountVal(part);
      int added = 0;
      for (int i = off + 1; i <= off + c && i <= n; ++i) {
        auto& b = before[static_cast<size_t>(i)];
        // Entries A and then B, both for position 3, would end up as B, A, point 3 if inserted
        // singly, hence the reverse walk. They count towards the part that holds the point they
        // precede.
        for (auto it = b.rbegin(); it != b.rend(); ++it) {
          out.push_back(*it);
          ++added;
        }
        out.push_back(src[i - 1]);
      }
      counts.push_back(c + added);
      off += c;
    }
    if (!m->SetMetric(out.data(), counts.data(), static_cast<int>(counts.size()))) return false;
  }
  return true;
}
