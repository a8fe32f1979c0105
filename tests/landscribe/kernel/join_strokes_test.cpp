#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "landscribe/kernel/JoinStrokes.h"
#include "landscribe/kernel/WorkBlocks.h"
#include "metric_util.h"
#include "platform/ui/interaction.h"
#include "stroke_fixtures.h"

using namespace metricutil;

namespace {

void LoadStrokes(TPolyMetric& m, const std::vector<Pts>& strokes) { Load(m, strokes); }

bool Closed(const Pts& p) { return p.size() >= 2 && p.front().X == p.back().X && p.front().Y == p.back().Y; }

}  // namespace

TEST(JoinStrokes, ChainsSquaresAndRepeats) {
  TPolyMetric s, lines;
  // A chain of three strokes.
  LoadStrokes(s, {{P(0, 0), P(1, 0)}, {P(1, 0), P(2, 0)}, {P(2, 0), P(2, 1)}});
  ASSERT_TRUE(JoinStrokesToLines(s, lines, false, false, 0.01));
  auto out = Parts(lines);
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), 4u);
  // Either direction, the chain's ends are the free ends.
  const bool fwd = out[0].front().X == 0;
  EXPECT_EQ(+out[0][fwd ? 3 : 0].Y, 1);

  // Four strokes of a square, given out of order and one reversed: one
  // closed line, last point exactly the first.
  LoadStrokes(s, {{P(1, 1), P(0, 1)}, {P(0, 0), P(1, 0)}, {P(0, 0), P(0, 1)}, {P(1, 0), P(1, 1)}});
  ASSERT_TRUE(JoinStrokesToLines(s, lines, false, false, 0.01));
  out = Parts(lines);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].size(), 5u);
  EXPECT_TRUE(Closed(out[0]));

  // The same with the progress window (nothing to show without an
  // application) and repeats dropped.
  ASSERT_TRUE(JoinStrokesToLines(s, lines, true, true, 0.01));
  EXPECT_EQ(lines.CountPoly(), 1);
  EXPECT_EQ(lines.CountPoints(), 5);

  // Ends that meet only within the tolerance still join.
  LoadStrokes(s, {{P(0, 0), P(1, 0)}, {P(1.005, 0), P(2, 0)}});
  ASSERT_TRUE(JoinStrokesToLines(s, lines, false, false, 0.01));
  EXPECT_EQ(lines.CountPoly(), 1);
  EXPECT_EQ(lines.CountPoints(), 3);

  // The same stroke twice, once reversed.
  LoadStrokes(s, {{P(0, 0), P(5, 0)}, {P(5, 0), P(0, 0)}});
  ASSERT_TRUE(JoinStrokesToLines(s, lines, true, false, 0.01));
  EXPECT_EQ(lines.CountPoly(), 1);
  EXPECT_EQ(lines.CountPoints(), 2);
  ASSERT_TRUE(JoinStrokesToLines(s, lines, false, false, 0.01));
  out = Parts(lines);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].size(), 3u);  // runs back to its start: too short to close
  EXPECT_FALSE(Closed(out[0]) && out[0].size() > 3);
}

TEST(JoinStrokes, DroppedRepeatDoesNotBreakTheLineThroughIt) {
  // A line of three strokes whose middle stroke is given twice: with the
  // repeat dropped the line runs through in one piece, whatever the order
  // of the ends in the index.
  for (int order = 0; order < 2; ++order) {
    TPolyMetric s, lines;
    std::vector<Pts> st = {{P(0, 0), P(1, 0)}, {P(1, 0), P(2, 0)}, {P(2, 0), P(3, 0)}};
    st.insert(st.begin() + (order == 0 ? 0 : 3), Pts{P(2, 0), P(1, 0)});
    LoadStrokes(s, st);
    ASSERT_TRUE(JoinStrokesToLines(s, lines, true, false, 0.01));
    EXPECT_EQ(lines.CountPoly(), 1) << order;
    EXPECT_EQ(lines.CountPoints(), 4) << order;
  }
}

TEST(JoinStrokes, JunctionOfThreeAndMalformedStrokes) {
  TPolyMetric s, lines;
  // Three strokes meeting at (1, 0): two lines, all strokes used once.
  LoadStrokes(s, {{P(0, 0), P(1, 0)}, {P(1, 0), P(2, 0)}, {P(1, 0), P(1, 1)}});
  ASSERT_TRUE(JoinStrokesToLines(s, lines, false, false, 0.01));
  EXPECT_EQ(lines.CountPoly(), 2);
  EXPECT_EQ(lines.CountPoints(), 5);

  // A stroke of three points: the message names the part and the count.
  ui::ClearRecordedQuestions();
  LoadStrokes(s, {{P(0, 0), P(1, 0)}, {P(1, 0), P(2, 0), P(3, 0)}});
  EXPECT_FALSE(JoinStrokesToLines(s, lines, false, false, 0.01));
  EXPECT_EQ(lines.CountPoints(), 0);
  ASSERT_EQ(ui::RecordedQuestions().size(), 1u);
  EXPECT_EQ(ui::RecordedQuestions().back().text, std::string("Некорректные штрихи 2  3"));

  // No strokes, and all strokes at one point (no grid can be formed).
  s.Clear();
  EXPECT_TRUE(JoinStrokesToLines(s, lines, false, false, 0.01));
  EXPECT_EQ(lines.CountPoly(), 0);
  LoadStrokes(s, {{P(3, 3), P(3, 3)}, {P(3, 3), P(3, 3)}});
  EXPECT_TRUE(JoinStrokesToLines(s, lines, true, false, 0.01));
  EXPECT_EQ(lines.CountPoly(), 0);
  EXPECT_TRUE(JoinStrokesToLines(s, lines, false, false, 0.01));
  EXPECT_EQ(lines.CountPoints(), 4);
}

// Contours of a height grid cut cell by cell join into the grid's closed
// and open contour lines, as GEOS linemerge finds them
// (tools/geos_reference.cc), whatever the order of the strokes.
TEST(JoinStrokes, ContourStrokesAgreeWithGeosLineMerge) {
  const struct {
    double level;
    size_t strokes;
    int lines, closed;
    std::vector<double> lengths;
  } ref[] = {
      {2.5, 231, 3, 2, {27.15892997, 73.59930364, 80.7990585}},
      {5.5, 136, 3, 2, {15.66463658, 46.11159571, 46.58881687}},
  };
  std::mt19937 rng(7);
  for (const auto& r : ref) {
    auto segs = strokefix::ContourStrokes(60, r.level);
    ASSERT_EQ(segs.size(), r.strokes);
    for (int shuffled = 0; shuffled < 2; ++shuffled) {
      if (shuffled) {
        std::shuffle(segs.begin(), segs.end(), rng);
        for (size_t i = 0; i < segs.size(); i += 3) {
          std::swap(segs[i].x1, segs[i].x2);
          std::swap(segs[i].y1, segs[i].y2);
        }
      }
      std::vector<Pts> st;
      for (const auto& g : segs) st.push_back({P(g.x1, g.y1), P(g.x2, g.y2)});
      TPolyMetric s, lines;
      LoadStrokes(s, st);
      ASSERT_TRUE(JoinStrokesToLines(s, lines, true, false, 1e-9));
      const auto out = Parts(lines);
      ASSERT_EQ(static_cast<int>(out.size()), r.lines) << r.level;
      int closed = 0;
      std::vector<double> len;
      for (const Pts& p : out) {
        closed += Closed(p) ? 1 : 0;
        len.push_back(Length(p));
      }
      std::sort(len.begin(), len.end());
      EXPECT_EQ(closed, r.closed) << r.level;
      for (size_t i = 0; i < len.size(); ++i) EXPECT_NEAR(len[i], r.lengths[i], 1e-7) << r.level;
      // Every stroke is used once: points = strokes + lines (+1 for a
      // closing point of each closed line, which repeats its start).
      EXPECT_EQ(lines.CountPoints(), static_cast<int>(r.strokes) + r.lines) << r.level;
    }
  }
}

TEST(JoinStrokes, SmallHelpers) {
  TPolyMetric m;
  Load(m, {{P(0, 0), P(1, 0), P(1, 1), P(0.001, 0)}});
  CloseLastSubObjByEps(m, 0.01);
  auto out = Parts(m);
  ASSERT_EQ(out[0].size(), 4u);
  EXPECT_TRUE(Closed(out[0]));
  // Too few points, or the ends too far apart: unchanged.
  Load(m, {{P(0, 0), P(1, 0), P(0.001, 0)}});
  CloseLastSubObjByEps(m, 0.01);
  EXPECT_EQ(m.CountPoints(), 3);
  Load(m, {{P(0, 0), P(1, 0), P(1, 1), P(0.5, 0)}});
  CloseLastSubObjByEps(m, 0.01);
  EXPECT_EQ(+m.GetMetricVal(4).X, 0.5);

  EXPECT_EQ(RoundToSingle(0.1), static_cast<double>(0.1f));
  EXPECT_EQ(RoundToSingle(1e300), HUGE_VAL);
  EXPECT_EQ(RoundToSingle(-1e300), -HUGE_VAL);
  EXPECT_EQ(RoundToSingle(3.4028235e38), static_cast<double>(3.4028235e38f));
}

TEST(JoinStrokes, FirstEdgeMeetingABox) {
  TPolyMetric m;
  Load(m, {{P(5, 5)}, {P(0, 0), P(10, 0), P(10, 10), P(0, 10)}});
  int32_t e = -1, n = -1;
  // A box about the middle of the part's second edge, nearer its end.
  ASSERT_TRUE(FindEdgeCrossGabarit(m, TGabarit{9, 6, 11, 8}, e, n));
  EXPECT_EQ(e, 3);
  EXPECT_EQ(n, 4);
  ASSERT_TRUE(FindEdgeCrossGabarit(m, TGabarit{9, 2, 11, 4}, e, n));
  EXPECT_EQ(e, 3);
  EXPECT_EQ(n, 3);
  EXPECT_FALSE(FindEdgeCrossGabarit(m, TGabarit{20, 20, 21, 21}, e, n));
  EXPECT_EQ(e, 0);
  EXPECT_EQ(n, 0);
  TPolyMetric empty;
  EXPECT_FALSE(FindEdgeCrossGabarit(empty, TGabarit{0, 0, 1, 1}, e, n));
}

TEST(JoinStrokes, ManyRingsOnLargeWorkArrays) {
  // Enough strokes that the work arrays are taken from the system's large
  // pages: 1000 rings of 100 strokes each, shuffled and partly reversed,
  // come back as 1000 closed lines of 101 points.
  const int rings = 1000, per = 100;
  std::vector<Pts> st;
  for (int r = 0; r < rings; ++r) {
    const double cx = (r % 32) * 30.0, cy = (r / 32) * 30.0;
    auto at = [&](int i) {
      const double a = 2 * M_PI * (i % per) / per;
      return P(cx + 10 * std::cos(a), cy + 10 * std::sin(a));
    };
    for (int i = 0; i < per; ++i) st.push_back({at(i), at(i + 1)});
  }
  std::mt19937 rng(4);
  std::shuffle(st.begin(), st.end(), rng);
  for (size_t i = 0; i < st.size(); i += 3) std::swap(st[i][0], st[i][1]);
  // Filled at once: stroke by stroke the lists would grow step by step.
  std::vector<TPointDouble> pts;
  for (const Pts& p : st) pts.insert(pts.end(), p.begin(), p.end());
  const std::vector<int32_t> counts(st.size(), 2);
  TPolyMetric s, lines;
  ASSERT_TRUE(s.SetMetric(pts.data(), counts.data(), int(counts.size())));
  ASSERT_TRUE(JoinStrokesToLines(s, lines, true, false, 1e-6));
  ASSERT_EQ(lines.CountPoly(), rings);
  ASSERT_EQ(lines.CountPoints(), rings * (per + 1));
  for (const Pts& p : Parts(lines)) EXPECT_TRUE(Closed(p));
}

TEST(JoinStrokes, EndListGrowsOverWorkBlocksKeepingItsPoints) {
  // From nothing, and from a reserve too small, past the size at which the
  // list moves onto the large blocks: every point is where it was put, and
  // the joining of the ends as they lie gives the lines of the geometry.
  for (size_t reserve : {size_t(0), size_t(1000)}) {
    workblocks::TWorkList<TPointDouble> ends;
    ASSERT_TRUE(ends.Reserve(reserve));
    const int32_t strokes = 60000;
    for (int32_t s = 0; s < strokes; ++s) {
      ASSERT_TRUE(ends.Push(P(s, s % 7)));
      ASSERT_TRUE(ends.Push(P(s + 1, (s + 1) % 7)));
    }
    ASSERT_EQ(ends.size(), size_t(2 * strokes));
    for (int32_t s = 0; s < strokes; ++s) {
      ASSERT_EQ(ends.data()[2 * s].X, double(s));
      ASSERT_EQ(ends.data()[2 * s + 1].Y, double((s + 1) % 7));
    }
    TPolyMetric lines;
    ASSERT_TRUE(JoinStrokeEndsToLines(ends.data(), strokes, lines, true, false, 0.01));
    ASSERT_EQ(lines.CountPoly(), 1);
    ASSERT_EQ(lines.CountPoints(), strokes + 1);
    EXPECT_EQ(lines.GetMetricVal(strokes + 1).X, double(strokes));
  }
}

// The pool keeps a few blocks and not more than a gigabyte in all: a
// block past that frees the smallest kept ones, and one larger than that is
// not kept at all. (The blocks are mapped, never touched.)
TEST(JoinStrokes, WorkBlockPoolKeepsABoundedTotal) {
  constexpr size_t kMB = size_t(1) << 20;
  workblocks::TBlockPool pool;
  size_t got = 0;
  void* a = pool.Take(600 * kMB, got);
  void* b = pool.Take(700 * kMB, got);
  void* c = pool.Take(1100 * kMB, got);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  pool.Give(a, 600 * kMB);
  pool.Give(b, 700 * kMB);   // 1.3 GB together: the 600 MB block goes
  pool.Give(c, 1100 * kMB);  // more than the whole bound: not kept
  void* d = pool.Take(500 * kMB, got);
  EXPECT_EQ(got, 700 * kMB);  // the one kept
  void* e = pool.Take(500 * kMB, got);
  EXPECT_EQ(got, 500 * kMB);  // a new block: nothing else was kept
  pool.Give(d, 700 * kMB);
  pool.Give(e, 500 * kMB);
}

TEST(JoinStrokes, StrokeCountBeyondTheEndNumbersFails) {
  // Twice the count of strokes numbers their ends: counts beyond half the
  // int32_t range are refused before any end is read, and the lines given
  // are emptied, never left from an earlier call.
  const std::vector<TPointDouble> ends = {P(0, 0), P(1, 0), P(1, 0), P(2, 0)};
  for (const int32_t n : {INT32_MAX / 2 + 1, INT32_MAX - 1, INT32_MAX}) {
    TPolyMetric lines;
    ASSERT_TRUE(JoinStrokeEndsToLines(ends.data(), 2, lines, false, false, 0.01));
    ASSERT_EQ(lines.CountPoints(), 3);
    EXPECT_FALSE(JoinStrokeEndsToLines(ends.data(), n, lines, false, false, 0.01)) << n;
    EXPECT_EQ(lines.CountPoly(), 0) << n;
  }
}
