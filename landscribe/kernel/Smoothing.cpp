#include "landscribe/kernel/Smoothing.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/GeomUnit.h"

namespace {

inline TPointDouble Pt(double X, double Y) { return TPointDouble{X, Y}; }

// Runs Treat on every part's points and replaces the geometry by the
// treated parts, in the same order. Treat(points, count, out) fills out and
// returns false to keep the part as it was.
template <class TreatFn>
void ForEachPart(TPolyMetric& Metric, TreatFn Treat) {
  // Repeated points go first; a geometry whose counts do not describe its
  // points keeps them, and the parts the counts do not reach read as empty.
  (void)Metric.DelDbl(0);
  const int parts = Metric.CountPoly();
  if (parts == 0) return;
  TPolyMetric fresh;
  TDoubleDoubleCont out;
  for (int s = 1; s <= parts; ++s) {
    const int cnt = Metric.GetArrCountVal(s);
    const TPointDouble* p = Metric.GetPointerToSubObj(s);
    // An empty part stays an empty part; a refused growth (the user told)
    // leaves the geometry as it was, here and below.
    if (cnt <= 0 || p == nullptr) {
      if (!fresh.AddEmptySubObj()) return;
      continue;
    }
    const bool treated = Treat(p, cnt, out);
    if (parts == 1 && (!treated || out.Count() > 0)) {
      // A single part that is kept stays where it is; a treated one becomes
      // the geometry's storage, as the copy below would leave it.
      if (treated) Metric.TakeAsOnePart(out);
      return;
    }
    const TPointDouble* q = treated ? out.GetPointerToMetric() : p;
    const int n = treated ? out.Count() : cnt;
    const int had = fresh.CountPoints();
    if (!fresh.AddSubObj(q, n) || fresh.CountPoints() != had + n) return;
  }
  if (fresh.CountPoints() > 0) {
    TPolyMetric old;
    old.Exchange(Metric);
    if (!Metric.CopyFrom(fresh)) Metric.Exchange(old);
  } else {
    // Empty parts only: fresh is exactly the result.
    Metric.Exchange(fresh);
  }
}

// The B-spline of the n points s (closed when the first and the last are
// the same) appended to the empty Dst; false, Dst empty, when it cannot be
// formed. The control list is s extended at the ends, read in place.
[[nodiscard]] bool BSplinePoints(int32_t Steps, const TPointDouble* s, int n, TDoubleDoubleCont& Dst, double MinDist) {
  if (n < 4 || Steps < 0) return false;
  const bool closed = s[0].X == s[n - 1].X && s[0].Y == s[n - 1].Y;
  const int c = n + 2;
  // More samples than a point list can hold is refused rather than grown
  // without end.
  const int64_t most = (int64_t(Steps) + 1) * int64_t(c - 3);
  if (most > int64_t(INT32_MAX / 2)) return false;
  // Taken at once: a list of a million samples grown by appends is copied
  // over and over.
  if (!Dst.SetMem(most + 2)) return false;
  TPointDouble E{}, F{};
  if (!closed) {
    Dst.AddVal(s[0]);
    E = IsEqualPoints(s[0], s[1]) ? s[0] : Pt(2 * s[0].X - s[1].X, 2 * s[0].Y - s[1].Y);
    F = IsEqualPoints(s[n - 1], s[n - 2]) ? s[n - 1] : Pt(2 * s[n - 1].X - s[n - 2].X, 2 * s[n - 1].Y - s[n - 2].Y);
  }
  // Control point k: closed, the points and then the second and third
  // again; open, E, the points, F.
  auto control = [&](int k) -> const TPointDouble& {
    if (closed) return k < n ? s[k] : s[k - n + 1];
    return k == 0 ? E : (k <= n ? s[k - 1] : F);
  };
  const int m = Steps + 1;
  for (int q = 0; q + 3 < c; ++q) {
    const TPointDouble &V0 = control(q), &V1 = control(q + 1), &V2 = control(q + 2), &V3 = control(q + 3);
    for (int i = 1; i <= m; ++i) {
      TPointDouble B;
      CalcBSplinePoint(V0, V1, V2, V3, double(i - 1) / m, B);
      if (i == 1 || CalcDistPoints(V1, B) >= MinDist) Dst.AddVal(B);
    }
  }
  if (closed)
    Dst.LockMetric();
  else
    Dst.AddVal(s[n - 1]);
  return true;
}

}  // namespace

void CalcBezierPoint(const TPointDouble& P0, const TPointDouble& P1, const TPointDouble& P2,
                     const TPointDouble& P3, double t, TPointDouble& B) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
  B = Pt(a * P0.X + b * P1.X + c * P2.X + d * P3.X, a * P0.Y + b * P1.Y + c * P2.Y + d * P3.Y);
}

void CalcBSplinePoint(const TPointDouble& P0, const TPointDouble& P1, const TPointDouble& P2,
                      const TPointDouble& P3, double t, TPointDouble& B) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * t * t * t - 6 * t * t + 4, c = -3 * t * t * t + 3 * t * t + 3 * t + 1,
               d = t * t * t;
  B = Pt((a * P0.X + b * P1.X + c * P2.X + d * P3.X) / 6, (a * P0.Y + b * P1.Y + c * P2.Y + d * P3.Y) / 6);
}

void CalcBezierControlPoints(const TPointDouble& Pp, const TPointDouble& P, const TPointDouble& Pn,
                             double K, TPointDouble& C1, TPointDouble& C2) {
  const TPointDouble pp = Pp, p = P, pn = Pn;
  double A = 0;
  if (!CalcAngleAtVertex(pp, p, pn, A)) A = 0;
  const double k = A > 45 ? 2 * K : K;
  if (k == 0 || !std::isfinite(k)) {
    C1 = p;
    C2 = p;
    return;
  }
  const double a = CalcDistPoints(pp, p), b = CalcDistPoints(p, pn);
  const double tX = std::tan(0.5 * (std::atan2(p.X - pp.X, a) + std::atan2(pn.X - p.X, b)));
  const double tY = std::tan(0.5 * (std::atan2(p.Y - pp.Y, a) + std::atan2(pn.Y - p.Y, b)));
  C1 = Pt(p.X - tX * a / 3 / k, p.Y - tY * a / 3 / k);
  C2 = Pt(p.X + tX * b / 3 / k, p.Y + tY * b / 3 / k);
}

[[nodiscard]] bool SmoothBezierCont(const TDoubleDoubleCont& Src, TDoubleDoubleCont& Dst, double K, double AngleMax) {
  if (&Src == &Dst) {
    TDoubleDoubleCont copy;
    copy.CopyFrom(Src);
    return SmoothBezierCont(copy, Dst, K, AngleMax);
  }
  Dst.ClearAll();
  const int n = Src.Count();
  if (n == 0) return false;
  // K divides the control distances: zero (or not a number) has no curve.
  if (K == 0 || !std::isfinite(K)) return false;
  const TPointDouble* s = Src.GetPointerToMetric();
  if (n <= 2) return Dst.SetSimpleMetric(s, n);
  TPointDouble dummy;
  for (int i = 1; i <= n - 1; ++i) {
    const TPointDouble P = s[i - 1], Q = s[i];
    TPointDouble C1, C2;
    if (i == 1) {
      C1 = Pt(P.X + (Q.X - P.X) / 3, P.Y + (Q.Y - P.Y) / 3);
      CalcBezierControlPoints(P, Q, s[2], K, C2, dummy);
    } else if (i == n - 1) {
      CalcBezierControlPoints(s[n - 3], P, Q, K, dummy, C1);
      C2 = Pt(P.X + 2 * (Q.X - P.X) / 3, P.Y + 2 * (Q.Y - P.Y) / 3);
    } else {
      CalcBezierControlPoints(s[i - 2], P, Q, K, dummy, C1);
      CalcBezierControlPoints(P, Q, s[i + 1], K, C2, dummy);
    }
    Dst.AddVal(P);
    TPointDouble L = P;
    for (int j = 1; j <= 19; ++j) {
      TPointDouble B;
      CalcBezierPoint(P, C1, C2, Q, j / 20.0, B);
      double A = 0;
      if (CalcAngleAtVertex(L, B, Q, A) && A <= AngleMax) {
        Dst.AddVal(B);
        L = B;
      }
    }
    if (i == n - 1) Dst.AddVal(Q);
  }
  return true;
}

[[nodiscard]] bool SmoothBSplineCont(int32_t Steps, const TDoubleDoubleCont& Src, TDoubleDoubleCont& Dst,
                                     double MinDist) {
  if (&Src == &Dst) {
    TDoubleDoubleCont copy;
    copy.CopyFrom(Src);
    return SmoothBSplineCont(Steps, copy, Dst, MinDist);
  }
  Dst.ClearAll();
  if (BSplinePoints(Steps, Src.GetPointerToMetric(), Src.Count(), Dst, MinDist)) return true;
  Dst.ClearAll();
  return false;
}

[[nodiscard]] bool SmoothBSplineContAuto(int32_t Steps, const TDoubleDoubleCont& Src, TDoubleDoubleCont& Dst,
                                         double AngleLim) {
  if (Src.Count() < 4) return false;
  double dMin, dMax, dMean;
  if (!Src.CalcStatDist(dMin, dMax, dMean)) return false;
  double minDist = dMean / 5;
  if (dMin > minDist) minDist = dMin;
  if (!SmoothBSplineCont(Steps, Src, Dst, minDist)) return false;
  // False there says only that the thinning left very few points; the
  // curve left is still the result.
  if (AngleLim < 180) (void)Dst.FiltrMetrAngle(AngleLim);
  return true;
}

void FiltrPolyMetric(TPolyMetric& Metric, double Eps) {
  if (!(Eps > 0)) return;
  ForEachPart(Metric, [Eps](const TPointDouble* p, int cnt, TDoubleDoubleCont& out) {
    return out.SetSimpleMetric(p, cnt) && out.FiltrMetr(Eps);
  });
}

void FiltrMeanStrokePolyMetric(TPolyMetric& Metric) {
  ForEachPart(Metric, [](const TPointDouble* p, int cnt, TDoubleDoubleCont& out) {
    if (!out.SetSimpleMetric(p, cnt)) return false;
    out.FiltrMeanStroke(6);
    return true;
  });
}

void SmoothBSplinePolyMetric(int32_t Steps, TPolyMetric& Metric, double MinDist) {
  if (Steps < 0) return;
  ForEachPart(Metric, [Steps, MinDist](const TPointDouble* p, int cnt, TDoubleDoubleCont& out) {
    out.ClearAll();
    if (BSplinePoints(Steps, p, cnt, out, MinDist)) return true;
    out.ClearAll();
    return false;
  });
}

void SmoothBSplineAnglePolyMetric(int32_t Steps, TPolyMetric& Metric, double AngleLim) {
  if (!(AngleLim > 0)) return;
  TDoubleDoubleCont work;
  ForEachPart(Metric, [Steps, AngleLim, &work](const TPointDouble* p, int cnt, TDoubleDoubleCont& out) {
    return work.SetSimpleMetric(p, cnt) && SmoothBSplineContAuto(Steps, work, out, AngleLim);
  });
}

[[nodiscard]] bool DensifyPolyMetric(const TPolyMetric* Src, TPolyMetric* Dst, double Eps) {
  if (Dst == nullptr) return false;
  Dst->Clear();
  if (Src == nullptr || Src->CountPoints() == 0 || !(Eps > 0)) return false;
  return DensifyPolyMetricPart(1, Src->CountPoints(), Src, Dst, Eps);
}

[[nodiscard]] bool DensifyPolyMetricPart(int32_t First, int32_t Last, const TPolyMetric* Src, TPolyMetric* Dst,
                                         double Eps) {
  if (Dst == nullptr) return false;
  if (Src == Dst) {
    TPolyMetric copy;
    if (!copy.CopyFrom(*Src)) {
      Dst->Clear();
      return false;
    }
    return DensifyPolyMetricPart(First, Last, &copy, Dst, Eps);
  }
  Dst->Clear();
  if (Src == nullptr || Src->CountPoints() == 0 || !(Eps > 0)) return false;
  const int total = Src->CountPoints();
  if (total == 1) return Dst->CopyFrom(*Src);
  if (First == Last) return false;
  if (Last < First) std::swap(First, Last);
  if (First > total) return false;
  if (First < 1) First = 1;
  if (Last > total) Last = total;
  int s1, i1, s2, i2;
  if (!Src->GetNumbSubObj(First, s1, i1) || !Src->GetNumbSubObj(Last, s2, i2)) return false;
  TPolyMetric& src = const_cast<TPolyMetric&>(*Src);
  TDoubleDoubleCont work;
  for (int s = 1; s <= Src->CountPoly(); ++s) {
    const int cnt = Src->GetArrCountVal(s);
    const TPointDouble* p = src.GetPointerToSubObj(s);
    bool ok = true;
    if (cnt <= 0 || p == nullptr) {
      ok = Dst->AddEmptySubObj();
    } else {
      ok = work.SetSimpleMetric(p, cnt);
      const int from = (s == s1) ? i1 : 1;
      const int to = (s == s2) ? i2 : cnt;
      if (ok && s >= s1 && s <= s2 && from < to) ok = work.InsertPointsToLongStraightMod(from, to, Eps);
      ok = ok && Dst->AddSubObj(work.GetPointerToMetric(), work.Count());
    }
    if (!ok) {
      // Refused memory (the user told): no half-densified result.
      Dst->Clear();
      return false;
    }
  }
  return true;
}

[[nodiscard]] bool CutPolyMetricByLine(const TPolyMetric& Polygon, const TDoubleDoubleCont& Line,
                                       cArrPolyMetric& Parts) {
  Parts.Clear();
  if (Polygon.CountPoints() < 3 || Line.Count() < 2) return false;

  TDoubleDoubleCont line;
  line.CopyFrom(Line);
  line.UnLockMetric();
  (void)line.DelDbl(0);  // fewer than two points are refused just below
  if (line.Count() < 2) return false;
  if (line.IsLocked()) {
    if (line.Count() > 2) line.UnLockMetric();
    if (line.IsLocked()) return false;
  }

  TGabarit g;
  if (!Polygon.CalcGabarit(g)) return false;
  const double L = 10 * std::hypot(g.Xmax - g.Xmin, g.Ymax - g.Ymin);
  if (!(L > 0)) return false;

  // Prolonged by L beyond each end along the chord, so that each strip
  // covers the whole polygon on its side whatever the line's own length.
  const TPointDouble P1 = line.GetVal(1), Pn = line.GetVal(line.Count());
  TPointDouble F0, Fn;
  if (!CalcPointAtDist(P1, Pn, -L, F0) || !CalcPointAtDist(Pn, P1, -L, Fn)) return false;
  if (!line.InsertVal(1, F0)) return false;
  line.AddVal(Fn);

  // A line that does not meet the polygon leaves it whole.
  {
    TPolyMetric& poly = const_cast<TPolyMetric&>(Polygon);
    bool crosses = false;
    for (int s = 1; s <= Polygon.CountPoly() && !crosses; ++s) {
      const int cnt = Polygon.GetArrCountVal(s);
      const TPointDouble* p = poly.GetPointerToSubObj(s);
      if (cnt < 2 || p == nullptr) continue;
      std::vector<TPointDouble> ring(p, p + cnt);
      if (!(ring.front().X == ring.back().X && ring.front().Y == ring.back().Y)) ring.push_back(ring.front());
      crosses = IsCrossPolylines(line.GetPointerToMetric(), ring.data(), line.Count(), int32_t(ring.size()));
    }
    if (!crosses) {
      Parts.AddVal(Polygon);
      return true;
    }
  }

  TCrossPolyPolygonM overlay;
  for (int side = 0; side < 2; ++side) {
    TPointDouble A, B;
    if (!ShiftSegmentParallel(F0, Fn, side == 0 ? L : -L, A, B)) break;
    std::vector<TPointDouble> strip(line.GetPointerToMetric(), line.GetPointerToMetric() + line.Count());
    strip.push_back(B);
    strip.push_back(A);
    strip.push_back(F0);
    const int32_t count = static_cast<int32_t>(strip.size());
    overlay.ClearAll();
    if (!overlay.SetIsxMetric(Polygon) || !overlay.SetProMetricM(strip.data(), &count, 1)) continue;
    int code = 0;
    // Each side on its own: a polygon lying wholly on the right gives its
    // piece even when the left strip gives none.
    if (!overlay.InsidePolyPolygon(code) || code != 0) continue;
    cArrPolyMetric* res = nullptr;
    if (!overlay.GetNewPolyMetric(res) || res == nullptr) continue;
    for (int i = 1; i <= res->Count(); ++i) {
      const TPolyMetric* piece = res->GetVal(i);
      if (piece != nullptr && piece->CountPoints() > 0) Parts.AddVal(*piece);
    }
  }
  return Parts.Count() > 0;
}
