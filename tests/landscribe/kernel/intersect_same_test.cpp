// The finder after its speed work must give exactly what it gave before, in
// the same order: crossing lists, the list of places, the insertion orders
// and the points of MeetEdges, on random lines full of shared vertices,
// overlaps and touching ends.
#include <gtest/gtest.h>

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
  for (const Line& L : lines) f.AddLine(L.pts.data(), L.counts.data(), int32_t(L.counts.size()), 0, L.group, L.id);
}

bool Same(const TPointDouble& a, const TPointDouble& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSamePts(TDoubleDoubleCont& a, TDoubleDoubleCont& b, const char* what) {
  ASSERT_EQ(a.Count(), b.Count()) << what;
  for (int i = 1; i <= a.Count(); ++i) ASSERT_TRUE(Same(a.GetVal(i), b.GetVal(i))) << what << " " << i;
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
      ASSERT_EQ(sn.Count(), so.Count());
      for (int i = 1; i <= sn.Count(); ++i) {
        TElSpis a{}, b{};
        sn.Get(i, a);
        so.Get(i, b);
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << i;
      }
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
        ASSERT_TRUE(Same(mn[i].P, mo[i].P));
        ASSERT_EQ(mn[i].Group, mo[i].Group);
        ASSERT_EQ(mn[i].LineID, mo[i].LineID);
        ASSERT_EQ(mn[i].Vertex, mo[i].Vertex);
      }
    }
  }
}

}  // namespace
