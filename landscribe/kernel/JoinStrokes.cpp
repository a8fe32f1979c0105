#include "landscribe/kernel/JoinStrokes.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/SpatIndMod.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

inline double Dist2(const TPointDouble& a, const TPointDouble& b) {
  const double dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

inline int32_t Partner(int32_t k, const int32_t* ind1) { return ind1[k - 1] == 1 ? k + 1 : k - 1; }

int32_t RoundPct(double v) {
  const double r = std::nearbyint(v);
  return r > 100 ? 100 : static_cast<int32_t>(r);
}

}  // namespace

bool IsNearStrokeEnd(const TIntCont& Cand, int32_t Own, const TPointDouble& P, double Eps,
                     const TDoubleDoubleCont& Ends, const TIntCont& Free) {
  const double e2 = Eps * Eps;
  const int32_t* c = Cand.GetPointerToData();
  const int32_t nEnds = Ends.Count();
  const TPointDouble* pts = Ends.GetPointerToMetric();
  for (int32_t i = 0; i < Cand.Count(); ++i) {
    const int32_t j = c[i];
    if (j == Own || j < 1 || j > nEnds) continue;
    // The distance first: most candidates fail it, and it needs one look-up.
    if (Dist2(pts[j - 1], P) <= e2 && Free.GetValue(j) > 0) return true;
  }
  return false;
}

bool FindNearStrokeEnds(const TIntCont& Cand, int32_t Own, const TPointDouble& P, double Eps,
                        const TDoubleDoubleCont& Ends, const TIntCont& Free, TIntCont& Found) {
  Found.Clear();
  const double e2 = Eps * Eps;
  const int32_t* c = Cand.GetPointerToData();
  const int32_t nEnds = Ends.Count();
  const TPointDouble* pts = Ends.GetPointerToMetric();
  for (int32_t i = 0; i < Cand.Count(); ++i) {
    const int32_t j = c[i];
    if (j == Own || j < 1 || j > nEnds) continue;
    if (Dist2(pts[j - 1], P) <= e2 && Free.GetValue(j) > 0) Found.AddVal(j);
  }
  return Found.Count() > 0;
}

void CloseLastSubObjByEps(TPolyMetric& Metric, double Eps) {
  const int parts = Metric.CountPoly();
  if (parts < 1) return;
  const int cnt = Metric.GetArrCountVal(parts);
  if (cnt < 4) return;
  int first = 0, last = 0;
  if (!Metric.GetTransparentInd(parts, 1, first) || !Metric.GetTransparentInd(parts, cnt, last)) return;
  if (CalcDistPoints(Metric.GetMetricVal(first), Metric.GetMetricVal(last)) > Eps) return;
  Metric.DelPoint(last);
  Metric.LockSubMetric(parts);
}

double RoundToSingle(double X) {
  // Beyond the single range the value overflows to an infinity, as the
  // conversion of the processor does, without relying on an undefined cast.
  if (std::isnan(X)) return X;
  if (std::fabs(X) > static_cast<double>(FLT_MAX)) {
    const double over = static_cast<double>(FLT_MAX) +
                        std::ldexp(1.0, 127 - 24);  // halfway to the next binade step
    if (std::fabs(X) >= over) return X > 0 ? HUGE_VAL : -HUGE_VAL;
    return X > 0 ? static_cast<double>(FLT_MAX) : -static_cast<double>(FLT_MAX);
  }
  return static_cast<double>(static_cast<float>(X));
}

bool JoinStrokesToLines(const TPolyMetric& Strokes, TPolyMetric& Lines, bool DelDbl, bool WithProgress,
                        double Eps) {
  Lines.ClearAll();
  const int nStrokes = Strokes.CountPoly();
  for (int s = 1; s <= nStrokes; ++s) {
    const int cnt = Strokes.GetArrCountVal(s);
    if (cnt != 2) {
      ui::ShowMessage("Некорректные штрихи " + std::to_string(s) + "  " + std::to_string(cnt));
      return false;
    }
  }
  if (nStrokes == 0) return true;
  // Part counts say 2 each; the points must be there too.
  if (Strokes.CountPoints() != 2 * nStrokes) {
    ui::ShowMessage("Некорректные штрихи " + std::to_string(nStrokes) + "  " + std::to_string(2));
    return false;
  }
  if (!(Eps > 0)) Eps = 0;
  const double e2 = Eps * Eps;

  if (WithProgress) {
    ShowProgress();
    ResetProgress();
    SetProgressBarText("Индексация данных...");
  }

  TSpatIndMod index;
  index.SetMemForPoints(static_cast<uint32_t>(2 * nStrokes));
  TPolyMetric& src = const_cast<TPolyMetric&>(Strokes);
  const TPointDouble* sp = src.GetPointerToPoints();
  for (int s = 1; s <= nStrokes; ++s) {
    index.AddPoint(sp[2 * (s - 1)], 1, s);
    index.AddPoint(sp[2 * (s - 1) + 1], 2, s);
  }
  const bool gridOk = index.FormFrames(100);

  TDoubleDoubleCont* endsCont = nullptr;
  TIntCont* ind1Cont = nullptr;
  TIntCont* freeCont = nullptr;
  index.GetPointerToPoints(endsCont);
  index.GetPointerToIndex1(ind1Cont);
  index.GetPointerToIndex2(freeCont);
  const int32_t N = endsCont->Count();
  const TPointDouble* ends = endsCont->GetPointerToMetric();
  const int32_t* ind1 = ind1Cont->GetPointerToData();
  int32_t* freeMark = freeCont->GetPointerToData();
  // Ends of dropped repeats: gone, not merely used, so that they do not stop
  // a line that runs through the stroke that was kept.
  std::vector<uint8_t> dropped(static_cast<size_t>(N) + 1, 0);

  TIntCont all;  // every end: the candidates when no grid could be formed (all ends coincide)
  if (!gridOk) {
    all.SetMem(N);
    for (int32_t k = 1; k <= N; ++k) all.AddVal(k);
  }
  auto boxCandidates = [&](const TPointDouble& P, TIntCont& Cand) -> const TIntCont& {
    if (!gridOk) return all;
    const TGabarit g{P.X - 2 * Eps, P.Y - 2 * Eps, P.X + 2 * Eps, P.Y + 2 * Eps};
    index.GetPointsIndInGabarit(g, 0, Cand);
    return Cand;
  };

  TIntCont cand, found;

  // Repeated strokes.
  if (DelDbl) {
    if (WithProgress) {
      ResetProgress();
      ShowProgress();
      SetProgressCaption("Удаление дубл. штрихов");
      SetProgressPos(0);
    }
    int32_t lastPct = -1;
    for (int32_t k = 1; k <= N; ++k) {
      ui::ProcessMessages();
      if (WithProgress) {
        const int32_t pct = RoundPct(double(k) * 100 / N);
        if (pct != lastPct) SetProgressPos(pct);
        lastPct = pct;
      }
      if (freeMark[k - 1] == 0) continue;
      const TPointDouble A = ends[k - 1];
      const TPointDouble B = ends[Partner(k, ind1) - 1];
      const TIntCont& c = boxCandidates(A, cand);
      if (!FindNearStrokeEnds(c, k, A, Eps, *endsCont, *freeCont, found)) continue;
      const int32_t* f = found.GetPointerToData();
      for (int32_t i = 0; i < found.Count(); ++i) {
        const int32_t j = f[i];
        const int32_t jp = Partner(j, ind1);
        if (freeMark[jp - 1] != 0 && Dist2(ends[jp - 1], B) <= e2) {
          freeMark[j - 1] = 0;
          freeMark[jp - 1] = 0;
          dropped[j] = dropped[jp] = 1;
        }
      }
    }
  }

  if (WithProgress) {
    ResetProgress();
    ShowProgress();
    SetProgressCaption("Формирование линий");
    SetProgressPos(0);
  }
  int32_t shownPct = 0;

  // Follows the line from end c until no free stroke continues it.
  auto extend = [&](int32_t c) {
    for (;;) {
      ui::ProcessMessages();
      if (WithProgress) {
        const int32_t pct = RoundPct(double(Lines.CountPoints()) * 100 / nStrokes);
        if (pct != shownPct) {
          SetProgressPos(pct);
          shownPct = pct;
        }
      }
      const TPointDouble pc = ends[c - 1];
      const TIntCont& cl = boxCandidates(pc, cand);
      const int32_t* cp = cl.GetPointerToData();
      int32_t next = 0;
      bool stop = true;
      for (int32_t i = 0; i < cl.Count(); ++i) {
        const int32_t j = cp[i];
        if (j == c || Dist2(ends[j - 1], pc) > e2 || dropped[j]) continue;
        if (freeMark[j - 1] != 0) {
          next = j;
          stop = false;
        }
        break;
      }
      if (stop) break;
      const int32_t jp = Partner(next, ind1);
      freeMark[next - 1] = 0;
      freeMark[jp - 1] = 0;
      Lines.AddPointToLastSubObj(ends[jp - 1]);
      c = jp;
    }
    CloseLastSubObjByEps(Lines, Eps);
  };

  auto startLine = [&](int32_t first, int32_t second) {
    TPointDouble two[2] = {ends[first - 1], ends[second - 1]};
    Lines.AddSubObj(two, 2);
    freeMark[first - 1] = 0;
    freeMark[second - 1] = 0;
    extend(second);
  };

  // Open lines: start at ends that nothing else meets.
  for (bool started = true; started;) {
    started = false;
    for (int32_t k = 1; k <= N; ++k) {
      if (freeMark[k - 1] == 0) continue;
      ui::ProcessMessages();
      const TIntCont& c = boxCandidates(ends[k - 1], cand);
      if (IsNearStrokeEnd(c, k, ends[k - 1], Eps, *endsCont, *freeCont)) continue;
      startLine(k, Partner(k, ind1));
      started = true;
    }
  }

  // Closed lines: what is left runs in loops.
  TIntCont block;
  index.ClearFlagsBuf();
  for (bool any = true; any;) {
    any = false;
    for (int32_t k = 1; k <= N; ++k) {
      if (freeMark[k - 1] == 0) continue;
      ui::ProcessMessages();
      any = true;
      const TPointDouble pk = ends[k - 1];
      const TIntCont* c = &all;
      if (gridOk) {
        index.GetPointsInd(pk.X, pk.Y, 1, block);
        c = &block;
      }
      const int32_t kp = Partner(k, ind1);
      if (IsNearStrokeEnd(*c, k, pk, Eps, *endsCont, *freeCont))
        startLine(kp, k);
      else
        startLine(k, kp);
    }
  }

  if (WithProgress) {
    ResetProgress();
    HideProgress();
  }
  return true;
}

bool FindEdgeCrossGabarit(const TPolyMetric& Metric, const TGabarit& Gabarit, int32_t& EdgeInd,
                          int32_t& NearInd) {
  EdgeInd = 0;
  NearInd = 0;
  const int parts = Metric.CountPoly();
  if (parts < 1) return false;
  const TGabarit g = Gabarit;
  const TPointDouble centre{(g.Xmin + g.Xmax) / 2, (g.Ymin + g.Ymax) / 2};
  int a = 0;  // global number of the part's first point, less one
  for (int s = 1; s <= parts; ++s) {
    const int cnt = Metric.GetArrCountVal(s);
    if (cnt < 0 || a + cnt > Metric.CountPoints()) return false;
    for (int i = 1; cnt >= 2 && i < cnt; ++i) {
      const TPointDouble p = Metric.GetMetricVal(a + i), q = Metric.GetMetricVal(a + i + 1);
      if (!IsCrossSegmentGabarit(g, p.X, p.Y, q.X, q.Y)) continue;
      EdgeInd = a + i;
      NearInd = CalcDist2Points(p, centre) < CalcDist2Points(q, centre) ? a + i : a + i + 1;
      return true;
    }
    a += cnt;
  }
  return false;
}
