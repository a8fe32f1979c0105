/*
 * Edits a line of one or more parts by global, 1-based point numbers and draws it, its vertex
 * marks and a rubber band. The active vertex numbers set by one call steer later ones: deleting,
 * copying a range, the direction mark and the targets of the band. Points go from map to screen as
 * rounded doubles, then pass a test or a clip against a fixed box, and only then become integers.
 * ShowAngle keeps the mouse position and the band ends it drew, because its next call draws the
 * same lines again in XOR mode to erase them.
 */
#include "landscribe/kernel/EditPolyline.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "landscribe/kernel/TransformFit.h"
#include "platform/gdi/canvas.h"

namespace {

// Screen coordinates are kept within this box before they become integers:
// a vertex far outside the view must neither overflow nor turn a line.
constexpr double kFar = 1.0e6;

// Holds whole pixel values as doubles, so that a point far off the screen can still be tested and
// clipped before the cast to integers.
struct ScrPt {
  double x, y;
};

// Rounds before any clipping, so two segments that share a vertex inside the box meet in the same
// pixel.
ScrPt ToScreen(const KoefAfType& K, const TPointDouble& P) {
  double x = 0, y = 0;
  TransPointAf(K, P.X, P.Y, x, y);
  return ScrPt{std::nearbyint(x), std::nearbyint(y)};
}

// A NaN coordinate fails both comparisons and so counts as outside.
[[nodiscard]] bool InBox(const ScrPt& p) { return std::fabs(p.x) <= kFar && std::fabs(p.y) <= kFar; }

// The point must have passed InBox or ClipToBox first: casting a double that does not fit int32_t
// is undefined behaviour.
gdi::Point ToPoint(const ScrPt& p) { return gdi::Point{static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)}; }

// Cuts the segment to the box (Liang-Barsky); false when nothing of it is
// inside or a coordinate is not a number.
[[nodiscard]] bool ClipToBox(ScrPt& a, ScrPt& b) {
  // Ends already inside stay exactly as they are, with no second rounding.
  if (InBox(a) && InBox(b)) return true;
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  // The point a + t * (dx, dy) is inside side i of the box while p[i] * t <= q[i]; the sides are
  // left, right, top, bottom in y-down screen terms.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x + kFar, kFar - a.x, a.y + kFar, kFar - a.y};
  for (int i = 0; i < 4; ++i) {
    if (std::isnan(p[i]) || std::isnan(q[i])) return false;
    // The segment runs parallel to this side: it is wholly outside when q is negative, otherwise
    // this side sets no limit. This also keeps the division below away from zero.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    // A negative p means the segment enters across this side, a positive one that it leaves. From
    // x = -3e6 to x = 1e6, p[0] = -4e6 and q[0] = -2e6 give r = 0.5, so t0 becomes 0.5 and the new
    // start is x = -1e6.
    if (p[i] < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
    if (t0 > t1) return false;
  }
  // Both new ends are computed from the old start, which the next line overwrites.
  const ScrPt a0 = a;
  a = ScrPt{std::nearbyint(a0.x + t0 * dx), std::nearbyint(a0.y + t0 * dy)};
  b = ScrPt{std::nearbyint(a0.x + t1 * dx), std::nearbyint(a0.y + t1 * dy)};
  // An infinite end can get through the loop and turn into 0 * infinity = NaN above; this last
  // test refuses it.
  return InBox(a) && InBox(b);
}

// The ends are taken by value because clipping moves them, while DrawLine goes on to use its
// unclipped point as the start of the next segment.
void ScreenLine(gdi::Canvas& c, ScrPt a, ScrPt b) {
  if (!ClipToBox(a, b)) return;
  const gdi::Point pa = ToPoint(a), pb = ToPoint(b);
  c.MoveTo(pa.x, pa.y);
  c.LineTo(pb.x, pb.y);
}

void Frame(gdi::Canvas& c, gdi::Color color, int l, int t, int r, int b) {
  c.pen.color = color;
  c.Rectangle(l, t, r, b);
}

}  // namespace

// ---------------------------------------------------------------------------
// State

void TPolyPolyLineM::Clear() {
  // The qualification is needed: this method hides the base one, and the bare name would call
  // itself without end.
  TPolyMetric::Clear();
  fNumbActiveVertex1 = fNumbActiveVertex2 = 0;
  fXbuf = fYbuf = 0;
  fFirstDraw = true;
  fBandCount = 0;
  fFlagDrawVector = true;
}

void TPolyPolyLineM::ClearAll() {
  TPolyMetric::ClearAll();
  fNumbActiveVertex1 = fNumbActiveVertex2 = 0;
  fXbuf = fYbuf = 0;
  fFirstDraw = true;
  fBandCount = 0;
  fFlagDrawVector = true;
}

// The kept active numbers may exceed the new point count, so methods test them with ValidVertex
// when they use them.
bool TPolyPolyLineM::SetPolyMetric(const TPolyMetric& Metric) { return CopyFrom(Metric); }

void TPolyPolyLineM::ClearAllActiveVertexes() { fNumbActiveVertex1 = fNumbActiveVertex2 = 0; }

bool TPolyPolyLineM::SetActiveVertex(int32_t NumbVertex) {
  if (CountPoints() == 0 || NumbVertex > CountPoints()) return false;
  // Only the first vertex changes. With a second vertex of 3 already set, a call with 7 leaves the
  // pair 7, 3, so code that needs an ascending range has to order it itself.
  fNumbActiveVertex1 = NumbVertex > 0 ? NumbVertex : 0;
  return true;
}

bool TPolyPolyLineM::SetArrActiveVertexes(int32_t NumbVertex1, int32_t NumbVertex2) {
  if (!ValidVertex(NumbVertex1) || !ValidVertex(NumbVertex2)) return false;
  fNumbActiveVertex1 = std::min(NumbVertex1, NumbVertex2);
  fNumbActiveVertex2 = std::max(NumbVertex1, NumbVertex2);
  return true;
}

bool TPolyPolyLineM::GetActiveVertex(int32_t& NumbVertex) const {
  NumbVertex = 0;
  if (!ValidVertex(fNumbActiveVertex1)) return false;
  NumbVertex = fNumbActiveVertex1;
  return true;
}

bool TPolyPolyLineM::GetActiveVertexes(bool FlagOrder, int32_t& NumbBeg, int32_t& NumbEnd) const {
  NumbBeg = NumbEnd = 0;
  if (!ValidVertex(fNumbActiveVertex1)) return false;
  NumbBeg = fNumbActiveVertex1;
  NumbEnd = HasRange() ? fNumbActiveVertex2 : fNumbActiveVertex1;
  if (FlagOrder && NumbBeg > NumbEnd) std::swap(NumbBeg, NumbEnd);
  return true;
}

bool TPolyPolyLineM::FindNearestVertex(double Xin, double Yin, int32_t& NumbVertex) const {
  NumbVertex = 0;
  const int n = CountPoints();
  if (n == 0) return false;
  NumbVertex = 1;
  double best = 0;
  for (int i = 1; i <= n; ++i) {
    const TPointDouble p = GetMetricVal(i);
    const double dx = p.X - Xin, dy = p.Y - Yin;
    const double d = dx * dx + dy * dy;
    // The first point seeds best, whose initial 0 would otherwise beat every distance. Squared
    // distances order the points as true ones do, without a root.
    if (i == 1 || d < best) {
      best = d;
      NumbVertex = i;
    }
  }
  return true;
}

bool TPolyPolyLineM::GetPointerToPolyMetric(pPointsDouble& pMetr, pArrCount& pArrCnt, int32_t& CntPoly,
                                            int32_t& AllNumb) {
  pMetr = nullptr;
  pArrCnt = nullptr;
  CntPoly = 0;
  AllNumb = 0;
  if (CountPoints() == 0) return false;
  pMetr = GetPointerToPoints();
  pArrCnt = GetPointerToArrCount();
  CntPoly = CountPoly();
  AllNumb = CountPoints();
  return true;
}

// ---------------------------------------------------------------------------
// Deleting

bool TPolyPolyLineM::DelVertex(int32_t ind) {
  const bool ok = DelPoint(ind);
  // Done even when DelPoint refuses. A deletion shifts the numbers behind it, so a kept number
  // could name a different point.
  ClearAllActiveVertexes();
  return ok;
}

bool TPolyPolyLineM::DelEndVertex() { return DelVertex(CountPoints()); }

bool TPolyPolyLineM::DelActiveVertex() { return DelVertex(fNumbActiveVertex1); }

bool TPolyPolyLineM::DelAllActiveVertexes() {
  if (!ValidVertex(fNumbActiveVertex1) || fNumbActiveVertex2 > CountPoints()) return false;
  // Without a second vertex there is no range, and the single active vertex goes.
  if (fNumbActiveVertex2 <= 0) return DelActiveVertex();
  const bool ok = DelPoints(fNumbActiveVertex1, fNumbActiveVertex2);
  ClearAllActiveVertexes();
  return ok;
}

bool TPolyPolyLineM::DelInsideActiveVertexes() {
  if (!ValidVertex(fNumbActiveVertex1) || !ValidVertex(fNumbActiveVertex2)) return false;
  const int lo = std::min(fNumbActiveVertex1, fNumbActiveVertex2);
  const int hi = std::max(fNumbActiveVertex1, fNumbActiveVertex2);
  // Equal or adjacent vertices have nothing between them.
  if (hi - lo <= 1) return false;
  if (!DelPoints(lo + 1, hi - 1)) return false;
  // With 3 and 8 active, points 4 to 7 go and the old 8 becomes 4, which is lo + 1.
  fNumbActiveVertex1 = fFlagInsBeg ? lo + 1 : lo;
  return true;
}

// ---------------------------------------------------------------------------
// Copying and joining

bool TPolyPolyLineM::CopyActiveMetricTo(TPolyPolyLineM& PolyLine1) const {
  // Copying onto itself goes through a temporary, since clearing the target first would destroy
  // the source points and the active range. A failure still leaves the target empty, as in the
  // normal path.
  if (&PolyLine1 == this) {
    TPolyPolyLineM tmp;
    if (!CopyActiveMetricTo(tmp)) {
      PolyLine1.Clear();
      return false;
    }
    PolyLine1.Clear();
    return PolyLine1.CopyFrom(tmp);
  }
  PolyLine1.Clear();
  const int n = CountPoints();
  if (n == 0) return false;
  int B = 1, E = n;
  if (ValidVertex(fNumbActiveVertex1) && ValidVertex(fNumbActiveVertex2)) {
    B = std::min(fNumbActiveVertex1, fNumbActiveVertex2);
    E = std::max(fNumbActiveVertex1, fNumbActiveVertex2);
  }
  const int N = E - B + 1;
  // The const_cast only gives access for reading; B is 1-based, hence B - 1.
  const TPointDouble* pts = const_cast<TPolyPolyLineM*>(this)->GetPointerToPoints() + (B - 1);

  std::vector<int32_t> counts;
  if (CountPoly() > 1) {
    int S = 1;
    for (int k = 1; k <= CountPoly(); ++k) {
      const int cnt = GetArrCountVal(k);
      if (cnt <= 0) continue;
      const int T = S + cnt - 1;
      // Three cases: the part holding B gives its tail, a part strictly inside gives its whole
      // count, the part holding E gives its head. For parts of 5, 4 and 6 points and the range
      // 3..11 this makes 3, 4 and 2, together N = 9.
      if (B >= S && B <= T) {
        const int c = T - B + 1;
        // The range ends within the part it starts in, so one count is enough.
        if (c >= N) {
          counts.assign(1, N);
          break;
        }
        counts.push_back(c);
      } else if (S > B && T < E) {
        counts.push_back(cnt);
      } else if (B < S && E >= S && E <= T) {
        counts.push_back(E - S + 1);
        break;
      }
      S = T + 1;
    }
    int64_t sum = 0;
    for (int32_t c : counts) sum += c;
    if (sum != N) counts.clear();  // part counts that do not cover the points
  }
  // Also the normal route for a geometry of a single part, where the block above is skipped.
  if (counts.empty()) counts.assign(1, N);
  return PolyLine1.SetMetric(pts, counts.data(), static_cast<int>(counts.size()));
}

bool TPolyPolyLineM::UnionPolyMetric(const TPolyMetric& Metr) {
  const int m = Metr.CountPoints();
  if (Metr.CountPoly() != 1 || m < 1 || Metr.GetArrCountVal(1) != m || CountPoly() > 1) return false;
  // The other line's points are read in place; only a join with itself
  // needs a copy, since the deletion below would move them.
  std::vector<TPointDouble> own;
  const TPointDouble* add = const_cast<TPolyMetric&>(Metr).GetPointerToPoints();  // only read
  if (&Metr == this) {
    own.assign(add, add + m);
    add = own.data();
  }

  const int n = CountPoints();
  if (n == 0) {
    const int32_t cnt = m;
    ClearAllActiveVertexes();
    if (!SetMetric(add, &cnt, 1)) return false;
    SetMetricVal(1, GetMetricVal(1));  // an edit, not a fresh load
    return true;
  }
  const TPointDouble F = GetMetricVal(1), L = GetMetricVal(n);
  const TPointDouble f = add[0], l = add[m - 1];
  auto dist = [](const TPointDouble& a, const TPointDouble& b) { return std::hypot(a.X - b.X, a.Y - b.Y); };
  // The index is the kind of join, so the order must match the branches below; on a tie the lower
  // index wins. Joining (10,0)-(20,0) to (0,0)-(10,0) gives 10, 20, 0, 10: win is 2, the old end
  // point goes and both new points are appended, leaving three points.
  const double d[4] = {dist(F, f), dist(F, l), dist(L, f), dist(L, l)};
  int win = 0;
  for (int i = 1; i < 4; ++i) {
    if (d[i] < d[win]) win = i;
  }

  // Metr reversed (first-first) or in its own order (first-last) ahead of
  // this line, in its own order (last-first) or reversed (last-last) behind
  // it; its points are written straight into place, with no copy between.
  if (win <= 1) {
    // A coincident end point goes; a line of one point keeps it.
    if (d[win] == 0) (void)DelVertex(1);
    // The active vertices move with their points.
    const bool ok = win == 0 ? InsertPartMetricWithDirect(1, add, m, 1) : InsertPartMetricWithDirect(1, add, 1, m);
    // When the ends coincided, DelVertex has already cleared both numbers and they stay 0; the
    // shift by m matters only for a join across a gap.
    if (ok) {
      if (fNumbActiveVertex1 > 0) fNumbActiveVertex1 += m;
      if (fNumbActiveVertex2 > 0) fNumbActiveVertex2 += m;
    }
    return ok;
  }
  if (d[win] == 0) (void)DelEndVertex();  // as above
  if (win == 2) return AddPointsToLastSubObj(add, m);
  // CountPoints() is read after the possible deletion above, so the position is right behind the
  // present last point.
  return InsertPartMetricWithDirect(CountPoints() + 1, add, m, 1);
}

// ---------------------------------------------------------------------------
// Drawing

bool TPolyPolyLineM::DrawLine(gdi::Canvas& Canvas, gdi::Color Color, int32_t Width,
                              const KoefAfType& KoefGaussScr) const {
  if (CountPoly() == 0 || CountPoints() < 2) return false;
  Canvas.brush.style = gdi::BrushStyle::Clear;
  Canvas.pen.style = gdi::PenStyle::Solid;
  Canvas.pen.width = Width;
  Canvas.pen.color = Color;
  int g = 1;
  for (int k = 1; k <= CountPoly(); ++k) {
    const int cnt = GetArrCountVal(k);
    // A part with fewer than two points, or one whose count runs past the stored points, is
    // skipped, but g still moves on by its count.
    if (cnt >= 2 && g + cnt - 1 <= CountPoints()) {
      ScrPt prev = ToScreen(KoefGaussScr, GetMetricVal(g));
      for (int i = 1; i < cnt; ++i) {
        const ScrPt cur = ToScreen(KoefGaussScr, GetMetricVal(g + i));
        ScreenLine(Canvas, prev, cur);
        prev = cur;
      }
    }
    g += std::max(cnt, 0);
  }
  return true;
}

bool TPolyPolyLineM::DrawAllVertexes(gdi::Canvas& Canvas, const KoefAfType& KoefGaussScr) const {
  const int n = CountPoints();
  if (n == 0) return false;
  Canvas.pen.width = 1;
  Canvas.pen.style = gdi::PenStyle::Solid;
  Canvas.brush.style = gdi::BrushStyle::Clear;
  for (int i = 1; i <= n; ++i) {
    const ScrPt s = ToScreen(KoefGaussScr, GetMetricVal(i));
    // Needed before the casts below; such a mark would lie far off the screen anyway.
    if (!InBox(s)) continue;
    const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
    Frame(Canvas, kVertexOutline, x - 1, y - 2, x + 3, y + 2);
    Frame(Canvas, kVertexInner, x, y - 1, x + 2, y + 1);
  }
  return true;
}

bool TPolyPolyLineM::DrawActiveVertex(int32_t NumbVertex, gdi::Canvas& Canvas,
                                      const KoefAfType& KoefGaussScr) const {
  if (!ValidVertex(NumbVertex)) return false;
  const int v = NumbVertex;
  const ScrPt s = ToScreen(KoefGaussScr, GetMetricVal(v));
  Canvas.pen.style = gdi::PenStyle::Solid;
  Canvas.brush.style = gdi::BrushStyle::Clear;

  // The direction mark: the edge into which a new point would go.
  const bool atEnd = fFlagInsBeg ? v == 1 : v == CountPoints();
  // At the end of the line on the insertion side there is no neighbour to point to.
  if (!atEnd && fFlagDrawVector) {
    int nb = fFlagInsBeg ? v - 1 : v + 1;
    if (HasRange() && ValidVertex(fNumbActiveVertex1)) {
      const int lo = std::min(fNumbActiveVertex1, fNumbActiveVertex2);
      const int hi = std::max(fNumbActiveVertex1, fNumbActiveVertex2);
      // Keeps the mark inside the active range: for 3..6 with insertion after, vertex 6 gets nb =
      // 7, clamped to 6, and so no mark.
      if (v >= lo && v <= hi) nb = std::clamp(nb, lo, hi);
    }
    int pv = 0, iv = 0, pn = 0, in = 0;
    // Consecutive global numbers can belong to different parts, and no edge joins those.
    if (nb != v && GetNumbSubObj(v, pv, iv) && GetNumbSubObj(nb, pn, in) && pv == pn) {
      Canvas.pen.width = 2;
      Canvas.pen.color = kDirectionMark;
      ScreenLine(Canvas, s, ToScreen(KoefGaussScr, GetMetricVal(nb)));
    }
  }

  // Tested only here, so a direction mark can still show its visible piece when the vertex itself
  // is far outside.
  if (InBox(s)) {
    const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
    Canvas.pen.width = 1;
    Frame(Canvas, kActiveOutline, x - 2, y - 3, x + 4, y + 3);
    Frame(Canvas, kActiveInner, x - 1, y - 2, x + 3, y + 2);
  }
  return true;
}

bool TPolyPolyLineM::DrawAllActiveVertexes(gdi::Canvas& Canvas, const KoefAfType& KoefGaussScr) const {
  if (!ValidVertex(fNumbActiveVertex1)) return false;
  if (!HasRange()) return DrawActiveVertex(fNumbActiveVertex1, Canvas, KoefGaussScr);
  // Every vertex of the range once: a mark drawn twice in XOR mode would
  // vanish.
  const int lo = std::min(fNumbActiveVertex1, fNumbActiveVertex2);
  const int hi = std::max(fNumbActiveVertex1, fNumbActiveVertex2);
  // Refused only for a vertex outside the line, and lo..hi are the line's.
  for (int v = lo; v <= hi; ++v) (void)DrawActiveVertex(v, Canvas, KoefGaussScr);
  return true;
}

// Returns how many entries of Targets were filled, 0 to 2. An active range gives its two ends;
// otherwise the result depends on the mode, the insertion side and whether the part is closed.
int TPolyPolyLineM::BandTargets(int32_t (&Targets)[2]) const {
  const int n = CountPoints();
  const int v = fNumbActiveVertex1;
  int cnt = 0;
  auto add = [&](int t) {
    if (t < 1 || t > n) return;
    // Drops a repeated target, as when a one-point part is its own neighbour on both sides.
    if (cnt == 1 && Targets[0] == t) return;
    Targets[cnt++] = t;
  };
  if (HasRange()) {
    add(std::min(v, fNumbActiveVertex2));
    add(std::max(v, fNumbActiveVertex2));
    return cnt;
  }
  int part = 0, sub = 0;
  if (!GetNumbSubObj(v, part, sub)) return 0;
  const int pc = GetArrCountVal(part);
  // For vertex 7 behind a first part of 5 points, sub is 2 and beg is 6.
  const int beg = v - sub + 1;  // global number of the part's first point
  const TPointDouble first = GetMetricVal(beg), last = GetMetricVal(beg + pc - 1);
  const bool closed = pc >= 2 && first.X == last.X && first.Y == last.Y;
  const bool insert = fFlagDrawVector;

  // The ends of a single open line need one band line only: to the end itself when a point is
  // added beyond it, to its one neighbour when it is moved. Other cases fall through to the
  // neighbour search.
  if (CountPoly() == 1 && !closed) {
    if (v == 1 && insert && fFlagInsBeg) {
      add(1);
      return cnt;
    }
    if (v == 1 && !insert) {
      add(2);
      return cnt;
    }
    if (v == n && insert && !fFlagInsBeg) {
      add(v);
      return cnt;
    }
    if (v == n && !insert) {
      add(v - 1);
      return cnt;
    }
  }
  // Neighbours within the part, wrapping around its ends; a closed part's
  // repeated closing point is skipped.
  int prev = 0, next = 0;
  if (closed) {
    // In a closed part of 5 points, 1 and 5 coincide: the neighbour before 1 is 4 and the one
    // after 5 is 2.
    prev = sub == 1 ? pc - 1 : sub - 1;
    next = sub == pc ? 2 : sub + 1;
  } else {
    prev = sub == 1 ? pc : sub - 1;
    next = sub == pc ? 1 : sub + 1;
  }
  prev += beg - 1;
  next += beg - 1;
  // A new point will lie between v and its neighbour on the insertion side; a moved point keeps
  // both neighbours of v.
  if (insert) {
    add(v);
    add(fFlagInsBeg ? prev : next);
  } else {
    add(prev);
    add(next);
  }
  return cnt;
}

void TPolyPolyLineM::DrawBand(gdi::Canvas& Canvas) const {
  // Starts from the stored mouse position, so erasing must happen before ShowAngle overwrites it.
  const ScrPt from{static_cast<double>(fXbuf), static_cast<double>(fYbuf)};
  for (int i = 0; i < fBandCount; ++i) {
    ScreenLine(Canvas, from, ScrPt{static_cast<double>(fBandEnds[i].x), static_cast<double>(fBandEnds[i].y)});
  }
}

bool TPolyPolyLineM::ShowAngle(int32_t Xscr, int32_t Yscr, gdi::Canvas& Canvas, const KoefAfType& KoefGaussScr) {
  if (CountPoints() == 0 || (Xscr == fXbuf && Yscr == fYbuf) || !ValidVertex(fNumbActiveVertex1)) return false;
  const gdi::PenMode oldMode = Canvas.pen.mode;
  const gdi::BrushStyle oldStyle = Canvas.brush.style;
  Canvas.pen.width = 2;
  Canvas.pen.style = gdi::PenStyle::Solid;
  Canvas.pen.mode = gdi::PenMode::Xor;
  Canvas.pen.color = kRubberBand;
  Canvas.brush.style = gdi::BrushStyle::Clear;

  if (!fFirstDraw) DrawBand(Canvas);  // erases the band on the screen

  // From here on the stored state describes the new band; the old one had to be erased with the
  // old values.
  fXbuf = Xscr;
  fYbuf = Yscr;
  fFirstDraw = false;
  int32_t targets[2] = {0, 0};
  const int count = BandTargets(targets);
  fBandCount = 0;
  for (int i = 0; i < count; ++i) {
    ScrPt end = ToScreen(KoefGaussScr, GetMetricVal(targets[i]));
    ScrPt start{static_cast<double>(Xscr), static_cast<double>(Yscr)};
    // Stores the clipped end, so that drawing and erasing pass the same integer points to
    // DrawBand; a target with nothing inside the box gets no line.
    if (!ClipToBox(start, end)) continue;
    const gdi::Point pe = ToPoint(end);
    // Two lines to one pixel would cancel each other in XOR mode.
    if (fBandCount == 1 && fBandEnds[0] == pe) continue;
    fBandEnds[fBandCount++] = pe;
  }
  DrawBand(Canvas);

  // Pen mode and brush style are put back, but the pen keeps the width, style and colour set here.
  Canvas.pen.mode = oldMode;
  Canvas.brush.style = oldStyle;
  return true;
}
