// Mouths, sources and tracks of the river systems, the choice of the
// gentlest track, the locking of parallel channels, the track search on a
// braided network against shortest paths and against the plain walk, and
// the loops of the simple chains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "geokern/api/raster.h"
#include "hydro_fixture.h"
#include "landscribe/hydro/ArcHeights.h"
#include "landscribe/hydro/MouthsTracks.h"
#include "landscribe/hydro/PrelimDem.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/relief/chains/LinkChains.h"

namespace {

constexpr TDoubleInt kNone{0, 0.0};

class Tracks : public HydroTest {
 protected:
  // A line link through Pts with the heights H (missing: none).
  static TLinkExt& AddLink(TGroupLinkExt& G, const std::vector<TPointDouble>& Pts, std::vector<TDoubleInt> H = {},
                           int32_t Loc = 2) {
    TLinkExt& l = *G.AddEmptyLink();
    EXPECT_TRUE(l.SetMetric(Pts.data(), int32_t(Pts.size())));
    PadLinkHeights(l);
    for (size_t i = 0; i < H.size(); ++i) l.SetH(int32_t(i) + 1, H[i]);
    l.LinkData.ID = G.Count;
    l.LinkData.NumbZap = 100 + G.Count;
    l.LinkData.Loc = uint8_t(Loc);
    l.LinkData.LocBuf = uint8_t(Loc);
    EXPECT_TRUE(l.CalcDist());
    return l;
  }
  static void Join(TGroupLinkExt& G, int32_t A, int32_t PA, int32_t B, int32_t PB) {
    G.Link(A)->AddLink(B, PA, PB);
    G.Link(B)->AddLink(A, PB, PA);
  }
  static std::vector<TElSpis> Entries(const TSpisok& L) {
    std::vector<TElSpis> v;
    for (int32_t i = 1; i <= L.Count(); ++i) {
      TElSpis e{};
      L.Get(i, e);
      v.push_back(e);
    }
    return v;
  }
};

TEST_F(Tracks, TheMouthIsTheLowestHeightAndUnclearMouthsAreReported) {
  HydroGroups->Clear();
  // Group 1: a clear mouth. Group 2: the lowest height on two links.
  // Group 3: no height at all. Group 4: one link (not searched).
  TGroupLinkExt& g1 = *HydroGroups->AddEmptyGroup();
  AddLink(g1, {{0, 0}, {0, 10}, {0, 20}}, {TDoubleInt{2, 12}, kNone, TDoubleInt{3, 10}});
  AddLink(g1, {{0, 20}, {0, 30}}, {TDoubleInt{4, 10.5}});
  Join(g1, 1, 3, 2, 1);
  TGroupLinkExt& g2 = *HydroGroups->AddEmptyGroup();
  AddLink(g2, {{0, 0}, {0, 10}}, {TDoubleInt{2, 5}});
  AddLink(g2, {{0, 10}, {0, 20}}, {kNone, TDoubleInt{2, 5}});
  Join(g2, 1, 2, 2, 1);
  TGroupLinkExt& g3 = *HydroGroups->AddEmptyGroup();
  AddLink(g3, {{5, 0}, {5, 10}});
  AddLink(g3, {{5, 10}, {5, 20}});
  Join(g3, 1, 2, 2, 1);
  TGroupLinkExt& g4 = *HydroGroups->AddEmptyGroup();
  AddLink(g4, {{9, 0}, {9, 10}}, {TDoubleInt{2, 1}});
  TSpisok err;
  ASSERT_TRUE(FindMouthsAndSources(err));
  EXPECT_EQ(HydroStatusText(), "Не найдено устье в 2 группах из   4");
  EXPECT_FALSE(g1.NoUst);
  ASSERT_EQ(g1.SpisUst.Count(), 1);
  EXPECT_EQ(g1.SpisUst.GetValue(1), 1);
  EXPECT_EQ(g1.SpisPointUst.GetValue(1), 3);
  EXPECT_EQ(g1.Link(1)->CountUst(), 1);
  EXPECT_EQ(g1.Link(1)->GetUst(1), 3);
  EXPECT_EQ(g2.SpisUst.Count(), 2);
  EXPECT_TRUE(g3.NoUst);
  EXPECT_EQ(g3.SpisUst.Count(), 0);
  EXPECT_EQ(g4.SpisUst.Count(), 0);
  const std::vector<TElSpis> e = Entries(err);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].NumbZap, g2.Link(1)->LinkData.NumbZap);
  EXPECT_EQ(e[0].NumbVertex, 2);
  EXPECT_EQ(e[1].NumbZap, g2.Link(2)->LinkData.NumbZap);
  EXPECT_EQ(e[2].NumbZap, g3.Link(1)->LinkData.NumbZap);
  // Sources: links hanging by one point.
  EXPECT_EQ(g1.Link(1)->LinkData.Istok, 1);
  EXPECT_EQ(g1.Link(2)->LinkData.Istok, 1);
  // A group without height gets no tracks.
  TSpisok err2;
  ASSERT_TRUE(FormTracks(sf_, err2, "141", 3));
  EXPECT_EQ(g3.Link(1)->CountTreck(), 0);
  HydroGroups->Clear();
  EXPECT_FALSE(FindMouthsAndSources(err));
  EXPECT_FALSE(FormTracks(sf_, err, "141", 3));
}

TEST_F(Tracks, SourceHeightsComeFromTheDemOnlyWhenAsked) {
  // A DEM of a plane rising to the north: 100 + 0.01 x.
  std::vector<TSfRawObject> objs;
  for (const TPointDouble& p : std::vector<TPointDouble>{{0, 0}, {0, 1000}, {1000, 0}, {1000, 1000}})
    objs.push_back(Obj("12500000", '1', {p}, "141:" + std::to_string(100 + 0.01 * p.X) + "/"));
  MakeMap(objs);
  ASSERT_TRUE(TriangulateFromRlf(sf_, Path("m.sf")));
  ASSERT_NE(HydroDem, nullptr);
  auto make = [&] {
    HydroGroups->Clear();
    TGroupLinkExt& g = *HydroGroups->AddEmptyGroup();
    AddLink(g, {{100, 500}, {300, 500}}, {TDoubleInt{2, 100}});
    AddLink(g, {{300, 500}, {600, 500}});   // its free end at x = 600
    AddLink(g, {{300, 500}, {5000, 500}});  // its free end outside the DEM
    Join(g, 1, 2, 2, 1);
    Join(g, 1, 2, 3, 1);
    return &g;
  };
  TSpisok err;
  TGroupLinkExt* g = make();
  ASSERT_TRUE(FindMouthsAndSources(err));
  EXPECT_EQ(g->Link(2)->GetH(2).ValInt, 0);
  GidroForm->CheckBox9->SetChecked(true);
  g = make();
  ASSERT_TRUE(FindMouthsAndSources(err));
  EXPECT_EQ(g->Link(2)->GetH(2).ValInt, 4);
  EXPECT_EQ(+g->Link(2)->GetH(2).ValDouble, 106);
  EXPECT_EQ(g->Link(3)->GetH(2).ValInt, 0);  // no DEM there
}

TEST_F(Tracks, TheGentlestTrackIsTakenFirst) {
  using C = std::vector<TTrackCandidate>;
  struct Case {
    C Cands;
    std::vector<int32_t> Order;  // links taken, in turn
  } cases[] = {
      {{{1, {0.5}}}, {1}},
      {{{1, {0.9}}, {2, {0.5}}, {3, {0.7}}}, {2, 3, 1}},
      // First slopes within 1e-5 degree: the second ones decide.
      {{{1, {1.0, 2.0}}, {2, {1.000001, 1.5}}}, {2, 1}},
      {{{1, {1.0, 2.0}}, {2, {1.1, 1.5}}}, {1, 2}},
      // Equally gentle: the shorter (earlier) wins.
      {{{1, {1.0, 2.0}}, {2, {1.0, 2.0}}}, {1, 2}},
      // A negative slope drops a track at that position.
      {{{1, {-0.5, 1.0}}, {2, {2.0}}}, {2, 1}},
      {{{1, {1.0, -1.0, 0.1}}, {2, {1.0, 3.0, 0.1}}}, {2, 1}},
      // Every one negative at the first position: none is taken.
      {{{1, {-1.0}}, {2, {-2.0}}}, {}},
  };
  for (Case& c : cases) {
    std::vector<int32_t> got;
    for (int32_t l = PickGentlestTrack(c.Cands); l != 0; l = PickGentlestTrack(c.Cands)) got.push_back(l);
    EXPECT_EQ(got, c.Order);
  }
}

// Two channels between the same two points: the longer is locked and no
// track runs through it.
TEST_F(Tracks, OfTwoChannelsMeetingAtBothEndsTheLongerIsLocked) {
  HydroGroups->Clear();
  TGroupLinkExt& g = *HydroGroups->AddEmptyGroup();
  AddLink(g, {{0, 0}, {0, 100}}, {TDoubleInt{2, 10}});                          // 1 outlet, mouth at its start
  AddLink(g, {{0, 100}, {0, 200}});                                              // 2 short channel
  AddLink(g, {{0, 100}, {50, 150}, {0, 200}});                                   // 3 long channel
  AddLink(g, {{0, 200}, {0, 300}}, {kNone, TDoubleInt{2, 20}});                  // 4 upper river, a source
  Join(g, 1, 2, 2, 1);
  Join(g, 1, 2, 3, 1);
  Join(g, 2, 1, 3, 1);
  Join(g, 2, 2, 4, 1);
  Join(g, 3, 3, 4, 1);
  Join(g, 2, 2, 3, 3);
  TSpisok err;
  ASSERT_TRUE(FindMouthsAndSources(err));
  ASSERT_EQ(g.SpisUst.Count(), 1);
  ASSERT_TRUE(FormTracks(sf_, err, "141", 3));
  for (int32_t j = 1; j <= 4; ++j) {
    EXPECT_EQ(g.Link(3)->GetLinkLock(j), 1) << j;
    EXPECT_EQ(g.Link(2)->GetLinkLock(j), g.Link(2)->GetLink(j) == 3 ? 1 : 0) << j;
  }
  const TLinkExt& src = *g.Link(4);
  ASSERT_EQ(src.CountTreck(), 12);
  std::vector<int32_t> links;
  for (int32_t k = 1; k <= src.CountTreck(); k += 4) links.push_back(src.GetTreck(k));
  EXPECT_EQ(links, (std::vector<int32_t>{1, 2, 4}));
  EXPECT_DOUBLE_EQ(src.LinkData.DistTreck, 300);
  // The heights fall along the track: 20 at the source down to 10.
  EXPECT_NEAR(+g.Link(2)->GetH(1).ValDouble, 13.3333333, 1e-6);
  EXPECT_NEAR(+g.Link(2)->GetH(2).ValDouble, 16.6666667, 1e-6);
  EXPECT_EQ(err.Count(), 0);
  EXPECT_EQ(HydroStatusText(), "Треки сформированы.  Найдено 0 немонотонных случаев");
}

// A braided river: K reaches, each of two channels of different lengths
// between two nodes, an outlet below node 0 and a source above node K.
struct TBraid {
  std::vector<double> Left, Right;
  double Expected = 0;
};

TBraid MakeBraid(TGroupLinkExt& G, int32_t K, uint32_t Seed, std::function<TLinkExt&(std::vector<TPointDouble>)> Add) {
  std::mt19937 rnd(Seed);
  std::uniform_real_distribution<double> bend(5, 400);
  TBraid b;
  Add({{0, -100}, {0, 0}}).SetH(1, TDoubleInt{2, 0});  // link 1: the outlet, mouth at its start
  b.Expected = 100;
  for (int32_t k = 0; k < K; ++k) {
    const double y0 = 100.0 * k, y1 = y0 + 100, l = bend(rnd), r = bend(rnd);
    TLinkExt& a = Add({{0, y0}, {-l, y0 + 50}, {0, y1}});
    TLinkExt& c = Add({{0, y0}, {r, y0 + 50}, {0, y1}});
    b.Left.push_back(a.LinkData.Dist);
    b.Right.push_back(c.LinkData.Dist);
    b.Expected += std::min(a.LinkData.Dist, c.LinkData.Dist);
  }
  Add({{0, 100.0 * K}, {0, 100.0 * K + 100}});  // the source
  b.Expected += 100;
  // Joints: everything meeting at a node.
  auto at = [&](int32_t i, const TPointDouble& p) {
    const TLinkExt& l = *G.Link(i);
    for (int32_t v = 1; v <= l.CountXY(); ++v)
      if (l.GetXY(v).X == p.X && l.GetXY(v).Y == p.Y) return v;
    return 0;
  };
  for (int32_t k = 0; k <= K; ++k) {
    const TPointDouble node{0, 100.0 * k};
    std::vector<int32_t> here;
    for (int32_t i = 1; i <= G.Count; ++i)
      if (at(i, node) != 0) here.push_back(i);
    for (size_t a = 0; a < here.size(); ++a)
      for (size_t c = a + 1; c < here.size(); ++c) {
        G.Link(here[a])->AddLink(here[c], at(here[a], node), at(here[c], node));
        G.Link(here[c])->AddLink(here[a], at(here[c], node), at(here[a], node));
      }
  }
  return b;
}

// The walk as written: depth first, every simple path, a track stored when
// shorter (for small networks only).
void PlainSearch(TGroupLinkExt& G, int32_t Link, int32_t Entry, double D, std::vector<int32_t>& Walk,
                 std::vector<uint8_t>& On) {
  TLinkExt& L = *G.Link(Link);
  if (L.LinkData.Istok != 0 && D > 0) {
    if (Entry != 1 && Entry != L.CountXY()) return;
    const double d = D + L.LinkData.Dist;
    if (!(d < L.LinkData.DistTreck)) return;
    L.LinkData.DistTreck = d;
    L.ClearTreck();
    int32_t k = 0;
    for (int32_t v : Walk) L.SetTreck(++k, v);
    L.SetTreck(++k, Link);
    L.SetTreck(++k, Entry == 1 ? L.CountXY() : 1);
    return;
  }
  for (int32_t j = 1; j <= L.CountLinks(); ++j) {
    const int32_t own = L.GetPointSelf(j), next = L.GetLink(j), at = L.GetPointOut(j);
    if (own == Entry || L.GetLinkLock(j) != 0 || On[size_t(next)] || G.Link(next)->CountUst() != 0) continue;
    Walk.insert(Walk.end(), {Link, own, next, at});
    On[size_t(next)] = 1;
    PlainSearch(G, next, at, D + L.LinkData.Dist, Walk, On);
    On[size_t(next)] = 0;
    Walk.resize(Walk.size() - 4);
  }
}

TEST_F(Tracks, BraidedTracksAreShortestAndAgreeWithThePlainWalk) {
  for (int32_t K : {3, 6, 9}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      TGroupLinkExt g, p;
      auto addG = [&](std::vector<TPointDouble> pts) -> TLinkExt& { return AddLink(g, pts); };
      auto addP = [&](std::vector<TPointDouble> pts) -> TLinkExt& { return AddLink(p, pts); };
      const TBraid b = MakeBraid(g, K, seed, addG);
      MakeBraid(p, K, seed, addP);
      for (TGroupLinkExt* x : {&g, &p}) {
        MarkSources(*x);
        x->Link(1)->SetUst(1, 1);
        x->SetAllDistTreckMax();
        x->ClearAllTrecks();
      }
      SearchTracks(g, 1, 1);
      std::vector<int32_t> walk{1, 1};
      std::vector<uint8_t> on(size_t(p.Count) + 1, 0);
      on[1] = 1;
      PlainSearch(p, 1, 1, 0, walk, on);
      const int32_t src = g.Count;
      EXPECT_EQ(g.Link(src)->LinkData.Istok, 1);
      EXPECT_NEAR(g.Link(src)->LinkData.DistTreck, b.Expected, 1e-6) << K << " " << seed;
      EXPECT_EQ(g.Link(src)->LinkData.DistTreck, p.Link(src)->LinkData.DistTreck);
      std::vector<int32_t> t1, t2;
      for (int32_t k = 1; k <= g.Link(src)->CountTreck(); ++k) t1.push_back(g.Link(src)->GetTreck(k));
      for (int32_t k = 1; k <= p.Link(src)->CountTreck(); ++k) t2.push_back(p.Link(src)->GetTreck(k));
      EXPECT_EQ(t1, t2) << K << " " << seed;
    }
  }
}

TEST_F(Tracks, ALargeBraidFinishesWithShortestTracks) {
  TGroupLinkExt g;
  auto add = [&](std::vector<TPointDouble> pts) -> TLinkExt& { return AddLink(g, pts); };
  const TBraid b = MakeBraid(g, 500, 11, add);
  ASSERT_GT(g.Count, 1000);
  MarkSources(g);
  g.Link(1)->SetUst(1, 1);
  g.SetAllDistTreckMax();
  g.ClearAllTrecks();
  SearchTracks(g, 1, 1);
  EXPECT_NEAR(g.Link(g.Count)->LinkData.DistTreck, b.Expected, 1e-6);
}

// Loops of the simple chains: a chain of three links and a chain whose
// links make a ring.
TEST_F(Tracks, ChainLoopsAreReportedOncePerChain) {
  HydroChains->Clear();
  auto link = [](TGroupLink& G, std::vector<TPointDouble> pts, int32_t obj) {
    TLink& l = *G.AddLink();
    EXPECT_TRUE(l.SetMetric(pts.data(), int32_t(pts.size())));
    l.LinkData.LinkObj = obj;
    return &l;
  };
  TGroupLink& a = *HydroChains->AddGroup();
  TLink* a1 = link(a, {{0, 0}, {0, 10}}, 1);
  TLink* a2 = link(a, {{0, 10}, {0, 20}}, 2);
  TLink* a3 = link(a, {{0, 20}, {0, 30}}, 3);
  a1->AddEndLink(2), a2->AddBegLink(1), a2->AddEndLink(3), a3->AddBegLink(2);
  TGroupLink& b = *HydroChains->AddGroup();
  TLink* b1 = link(b, {{0, 0}, {0, 10}}, 11);
  TLink* b2 = link(b, {{0, 10}, {5, 15}}, 12);
  TLink* b3 = link(b, {{5, 15}, {0, 0}}, 13);
  b1->AddEndLink(2), b2->AddBegLink(1), b2->AddEndLink(3), b3->AddBegLink(2), b3->AddEndLink(1),
      b1->AddBegLink(3);
  TSpisok err;
  ASSERT_TRUE(AnalyseChainLoops(err));
  EXPECT_EQ(HydroStatusText(), "Найдено 1 групп с петлями. Всего групп 2");
  EXPECT_EQ(a.CountLoop, 0);
  EXPECT_GE(b.CountLoop, 1);
  const std::vector<TElSpis> e = Entries(err);
  // The walk goes out by the begin links first: 1, 3, 2 and 1 again
  // closing the loop.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].NumbZap, 11);
  EXPECT_EQ(e[1].NumbZap, 13);
  EXPECT_EQ(e[2].NumbZap, 12);
  EXPECT_EQ(e[3].NumbZap, 11);
  EXPECT_EQ(e[0].NumbVertex, 2);
  HydroChains->Clear();
  EXPECT_FALSE(AnalyseChainLoops(err));
}

TEST_F(Tracks, ALongChainIsWalkedWithoutDeepRecursion) {
  HydroChains->Clear();
  TGroupLink& g = *HydroChains->AddGroup();
  const int32_t n = 60000;
  g.AddMemoryForLinks(n);
  for (int32_t i = 1; i <= n; ++i) {
    TLink& l = *g.AddLink();
    const TPointDouble pts[2] = {{0, double(i)}, {0, double(i + 1)}};
    ASSERT_TRUE(l.SetMetric(pts, 2));
    l.LinkData.LinkObj = i;
    if (i > 1) l.AddBegLink(i - 1);
    if (i < n) l.AddEndLink(i + 1);
  }
  TSpisok err;
  ASSERT_TRUE(AnalyseChainLoops(err));
  EXPECT_EQ(g.CountLoop, 0);
  EXPECT_EQ(err.Count(), 0);
}

}  // namespace

namespace {

// The window's buttons on a small map of rivers digitised link by link: a
// river apart comes first, then a river that splits into two channels
// around an island and joins again (one channel's end digitised half a
// metre short), a tributary that ends on a link's middle and a road.
// "Формирование НЕсвязанных цепочек" makes the simple chains, "Анализ
// петель в цепочках рек" gives them the joints of their ends and finds
// the loop around the island, wherever the walk from link 1 begins.
class ChainLoopButton : public HydroInDirTest {};

TEST_F(ChainLoopButton, FindsTheLoopAroundAnIsland) {
  const auto r = MakeMap({
      Obj("31110000", '2', {{500, 0}, {500, 100}}),              // apart
      Obj("31110000", '2', {{500, 100}, {500, 200}}),            // apart, downstream
      Obj("31110000", '2', {{0, 0}, {100, 0}}),                  // above the island
      Obj("31110000", '2', {{100, 0}, {150, 20}, {200, 0}}),     // left channel
      Obj("31110000", '2', {{100, 0}, {150, -20}, {199.5, 0}}),  // right channel
      Obj("31110000", '2', {{200, 0}, {300, 0}}),                // below the island
      Obj("31110000", '2', {{250, 80}, {250, 0}}),               // tributary
      Obj("61110000", '2', {{150, -100}, {150, 100}}),           // road
      Obj("31500000", '1', {{150, 20}}, "12:5/"),                // a mark
  });
  ISFFile* saved = WorkMap;
  WorkMap = sf_;
  GidroForm->Button25->Click();
  ASSERT_EQ(HydroChains->Count, 1);
  ASSERT_EQ(HydroChains->Group(1)->Count, 7);
  GidroForm->Button13->Click();
  WorkMap = saved;
  EXPECT_EQ(HydroStatusText(), "Найдено 1 групп с петлями. Всего групп 1");
  // The walk from the link above the island: down the left channel, up
  // the right one, back at the start.
  std::vector<int32_t> loop;
  for (int32_t i = 1; i <= HydroDebugList->Count(); ++i) {
    TElSpis e{};
    HydroDebugList->Get(i, e);
    loop.push_back(e.NumbZap);
  }
  EXPECT_EQ(loop, (std::vector<int32_t>{r[2], r[3], r[4], r[2]}));
  TSpisok file;
  ASSERT_TRUE(file.LoadFromFile(Path("otl.spi")));
  EXPECT_EQ(file.Count(), 4);
  // The joints are the ends that meet, both ends of each channel included.
  const TGroupLink& g = *HydroChains->Group(1);
  // The left channel: the link above and the other channel at its start,
  // the other channel and the link below at its end; the tributary, which
  // ends on a link's middle, none.
  EXPECT_EQ(g.Link(4)->CountBegLink(), 2);
  EXPECT_EQ(g.Link(4)->CountEndLink(), 2);
  EXPECT_EQ(g.Link(7)->CountBegLink() + g.Link(7)->CountEndLink(), 0);

  // Without the island the same buttons find no loop.
  MakeMap({Obj("31110000", '2', {{0, 0}, {100, 0}}), Obj("31110000", '2', {{100, 0}, {200, 0}})}, "plain.sf");
  WorkMap = sf_;
  GidroForm->Button25->Click();
  GidroForm->Button13->Click();
  WorkMap = saved;
  EXPECT_EQ(HydroStatusText(), "Найдено 0 групп с петлями. Всего групп 1");
  EXPECT_EQ(HydroDebugList->Count(), 0);
}

}  // namespace
