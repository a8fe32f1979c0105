// The finder after its speed work must give exactly what it gave before, in
// the same order: crossing lists, the list of places, the insertion orders
// and the points of MeetEdges, on random lines full of shared vertices,
// overlaps and touching ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <random>
#include <vector>

#include "landscribe/kernel/Intersect.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "intersect_old_finder.h"

namespace {

struct Line {
  std::vector<TPointDouble> pts;
  std::vector<int32_t> counts;
  int32_t group;
  int32_t id;
};

// Lines on a coarse lattice (exact touches, overlaps, repeated points) or
// with random coordinates (proper crossings computed to the last bit), some
// closed, some of several parts.
std::vector<Line> RandomLines(std::mt19937& rng, bool lattice) {
  std::uniform_int_distribution<int> nLines(1, 6), nParts(1, 3), nPts(1, 25), cell(0, 12), coin(0, 3);
  std::uniform_real_distribution<double> coord(-50.0, 50.0);
  std::vector<Line> out;
  const int lines = nLines(rng);
  for (int l = 0; l < lines; ++l) {
    Line L;
    L.group = 1 + coin(rng) % 2;
    L.id = coin(rng) == 0 ? 0 : l + 1;
    const int parts = nParts(rng);
    for (int p = 0; p < parts; ++p) {
      const int n = nPts(rng);
      const size_t start = L.pts.size();
      for (int i = 0; i < n; ++i) {
        TPointDouble q = lattice ? TPointDouble{cell(rng) * 0.5, cell(rng) * 0.5} : TPointDouble{coord(rng), coord(rng)};
        if (i > 0 && coin(rng) == 0) q = L.pts.back();  // a repeated vertex
        L.pts.push_back(q);
      }
      if (n > 2 && coin(rng) == 0) L.pts.push_back(L.pts[start]);  // closed
      L.counts.push_back(int32_t(L.pts.size() - start));
    }
    out.push_back(std::move(L));
  }
  return out;
}

template <class F>
void Fill(F& f, const std::vector<Line>& lines) {
  f.Clear();
  for (const Line& L : lines)
    ASSERT_TRUE(f.AddLine(L.pts.data(), L.counts.data(), int32_t(L.counts.size()), 0, L.group, L.id));
}

bool SamePoint(const TPointDouble& a, const TPointDouble& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSamePts(TDoubleDoubleCont& a, TDoubleDoubleCont& b, const char* what) {
  ASSERT_EQ(a.Count(), b.Count()) << what;
  for (int i = 1; i <= a.Count(); ++i) ASSERT_TRUE(SamePoint(a.GetVal(i), b.GetVal(i))) << what << " " << i;
}

void ExpectSameInts(TIntCont& a, TIntCont& b, const char* what) {
  ASSERT_EQ(a.Count(), b.Count()) << what;
  for (int i = 1; i <= a.Count(); ++i) ASSERT_EQ(a.GetValue(i), b.GetValue(i)) << what << " " << i;
}

template <class A, class B>
void ExpectSameResults(A& n, B& o) {
  ExpectSamePts(n.GetSpisCross(), o.GetSpisCross(), "cross");
  ExpectSamePts(n.GetSpisCrossID1(), o.GetSpisCrossID1(), "id1");
  ExpectSamePts(n.GetSpisCrossID2(), o.GetSpisCrossID2(), "id2");
  ExpectSameInts(n.GetSpisCrossInd1(), o.GetSpisCrossInd1(), "ind1");
  ExpectSameInts(n.GetSpisCrossInd2(), o.GetSpisCrossInd2(), "ind2");
  ExpectSameInts(n.GetSpisCrossLoc1(), o.GetSpisCrossLoc1(), "loc1");
  ExpectSameInts(n.GetSpisCrossLoc2(), o.GetSpisCrossLoc2(), "loc2");
}

void ExpectSameSpis(TSpisok& n, TSpisok& o) {
  ASSERT_EQ(n.Count(), o.Count());
  for (int i = 1; i <= n.Count(); ++i) {
    TElSpis a{}, b{};
    n.Get(i, a);
    o.Get(i, b);
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
  }
}

TEST(IntersectSameAsBefore, RandomLinesGiveIdenticalResults) {
  std::mt19937 rng(20261212);
  TIntersect fresh;
  old_finder::TOldIntersect old;
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    const std::vector<Line> lines = RandomLines(rng, round % 2 == 0);
    for (int32_t flag : {0, 1, 2}) {
      Fill(fresh, lines);
      Fill(old, lines);
      TSpisok sn, so;
      const bool withSpis = round % 3 != 0;
      ASSERT_EQ(fresh.VerifyCrossMod(flag, true, withSpis ? &sn : nullptr),
                old.VerifyCrossMod(flag, true, withSpis ? &so : nullptr));
      ExpectSameResults(fresh, old);
      ExpectSameSpis(sn, so);
      // Insertion orders of every line, then the consuming ones.
      for (bool del : {false, true})
        for (const Line& L : lines) {
          const int32_t id = L.id;  // lines numbered 0 got their number from the order
          const bool rn = del ? fresh.SortCrossForInsertWithDel(L.group, id) : fresh.SortCrossForInsert(L.group, id);
          const bool ro = del ? old.SortCrossForInsertWithDel(L.group, id) : old.SortCrossForInsert(L.group, id);
          ASSERT_EQ(rn, ro);
          ExpectSamePts(fresh.GetSpisCrossSort(), old.GetSpisCrossSort(), "sort");
          ExpectSameInts(fresh.GetSpisCrossIndSort(), old.GetSpisCrossIndSort(), "indsort");
        }
    }
    for (int32_t pairs : {1, 2, 4, 7}) {
      Fill(fresh, lines);
      Fill(old, lines);
      std::vector<TEdgeMeet> mn, mo;
      ASSERT_EQ(fresh.MeetEdges(pairs, mn), old.MeetEdges(pairs, mo));
      ASSERT_EQ(mn.size(), mo.size());
      for (size_t i = 0; i < mn.size(); ++i) {
        ASSERT_TRUE(SamePoint(mn[i].P, mo[i].P));
        ASSERT_EQ(mn[i].Group, mo[i].Group);
        ASSERT_EQ(mn[i].LineID, mo[i].LineID);
        ASSERT_EQ(mn[i].Vertex, mo[i].Vertex);
      }
    }
  }
}

// Long thin strips of many lines: the grid is capped along the strip, so
// frames hold dozens of edges and their pairs come from the sweep, points
// wait for their pair's turn and the point table grows past its filter.
// Lattice strips touch and overlap exactly; some lines carry a vertex that
// is not a number. The strips along X keep their columns when the frames
// are made finer; those along Y, wider and fuller, are cut into more
// columns then, and their points are filed anew in the finer frames.
TEST(IntersectSameAsBefore, CrowdedStripsGiveIdenticalResults) {
  std::mt19937 rng(77);
  TIntersect fresh;
  old_finder::TOldIntersect old;
  struct Strip {
    bool lattice, withNaN, alongY;
    double across;
    int lines;
  } strips[] = {{true, false, false, 10, 6000},  {false, false, false, 10, 6000}, {true, true, false, 10, 6000},
                {false, true, false, 10, 6000},  {true, true, true, 400, 18000},  {false, false, true, 400, 18000}};
  for (const Strip& st : strips) {
    SCOPED_TRACE(&st - strips);
    std::uniform_real_distribution<double> px(0, 200000), py(0, st.across), step(-30, 30), sy(-4, 4);
    std::uniform_int_distribution<int> len(2, 14), coin(0, 9), half(0, 400000), halfAcross(0, int(2 * st.across));
    std::vector<Line> lines;
    for (int l = 0; l < st.lines; ++l) {
      Line L;
      L.group = 1 + l % 2;
      L.id = l + 1;
      TPointDouble q = st.lattice ? TPointDouble{half(rng) * 0.5, halfAcross(rng) * 0.5} : TPointDouble{px(rng), py(rng)};
      const int n = len(rng);
      for (int i = 0; i < n; ++i) {
        L.pts.push_back(q);
        q = st.lattice ? TPointDouble{q.X + std::round(step(rng)) * 0.5,
                                      std::clamp(q.Y + std::round(sy(rng)) * 0.5, 0.0, st.across)}
                       : TPointDouble{q.X + step(rng), q.Y + sy(rng)};
      }
      if (st.withNaN && coin(rng) == 0) L.pts[L.pts.size() / 2].Y = std::numeric_limits<double>::quiet_NaN();
      if (coin(rng) == 1 && n > 2) L.pts.push_back(L.pts.front());
      if (st.alongY)
        for (TPointDouble& p : L.pts) std::swap(p.X, p.Y);
      L.counts.push_back(int32_t(L.pts.size()));
      lines.push_back(std::move(L));
    }
    for (int32_t flag : {0, 2}) {
      Fill(fresh, lines);
      Fill(old, lines);
      TSpisok sn, so;
      ASSERT_EQ(fresh.VerifyCrossMod(flag, true, &sn), old.VerifyCrossMod(flag, true, &so));
      ASSERT_EQ(st.alongY ? fresh.FramesY() : fresh.FramesX(), 1000);
      if (st.alongY) {
        // More columns than the first frames had: about 20 points a frame
        // over the extent, before the frames were made finer.
        const TGabarit& g = fresh.Gabarit();
        const double cell = std::sqrt((g.Xmax - g.Xmin) * (g.Ymax - g.Ymin) / (fresh.CountPoints() / 20));
        ASSERT_GT(fresh.FramesX(), int32_t((g.Xmax - g.Xmin) / cell) + 1);
      }
      ExpectSameResults(fresh, old);
      ASSERT_GT(fresh.GetSpisCross().Count(), 1000);
      ExpectSameSpis(sn, so);
      for (size_t l = 0; l < lines.size(); l += 500) {
        ASSERT_EQ(fresh.SortCrossForInsert(lines[l].group, lines[l].id), old.SortCrossForInsert(lines[l].group, lines[l].id));
        ExpectSamePts(fresh.GetSpisCrossSort(), old.GetSpisCrossSort(), "sort");
        ExpectSameInts(fresh.GetSpisCrossIndSort(), old.GetSpisCrossIndSort(), "indsort");
      }
    }
  }
}

}  // namespace
