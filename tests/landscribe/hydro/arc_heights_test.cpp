// Heights along arcs: directions from the known heights of a link,
// interpolation by the length along an arc, bounds and heights across
// joints, water bodies of one level, the arcs of a group, and the whole
// interpolation on generated river networks.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "hydro_fixture.h"
#include "landscribe/hydro/ArcHeights.h"
#include "landscribe/hydro/HeightSources.h"
#include "landscribe/hydro/NetworkSelect.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "samples/HydroSample.h"

namespace {

constexpr TDoubleInt kNone{0, 0.0};

class ArcHeights : public HydroTest {
 protected:
  // A link of points Pts with heights H (missing entries: none).
  static TLinkExt& AddLink(TGroupLinkExt& G, const std::vector<TPointDouble>& Pts, const std::vector<TDoubleInt>& H,
                           int32_t Loc = 2, int32_t Rec = 0) {
    TLinkExt& l = *G.AddEmptyLink();
    EXPECT_TRUE(l.SetMetric(Pts.data(), int32_t(Pts.size())));
    PadLinkHeights(l);
    for (size_t i = 0; i < H.size(); ++i) l.SetH(int32_t(i) + 1, H[i]);
    l.LinkData.ID = G.Count;
    l.LinkData.NumbZap = Rec != 0 ? Rec : 100 + G.Count;
    l.LinkData.Loc = uint8_t(Loc);
    l.LinkData.LocBuf = uint8_t(Loc);
    return l;
  }
  static std::vector<TPointDouble> Line(int32_t N, double Step = 10, double X0 = 0, double Y0 = 0) {
    std::vector<TPointDouble> p;
    for (int32_t i = 0; i < N; ++i) p.push_back({X0, Y0 + Step * i});
    return p;
  }
  static void Join(TGroupLinkExt& G, int32_t A, int32_t PA, int32_t B, int32_t PB) {
    G.Link(A)->AddLink(B, PA, PB);
    G.Link(B)->AddLink(A, PB, PA);
  }
  static TDoubleInt K(double H, int32_t Kind = 3) { return TDoubleInt{Kind, H}; }
};

TEST_F(ArcHeights, DirectionsAndErrorsFromTheKnownHeightsOfALink) {
  struct Case {
    std::vector<double> Heights;
    int32_t Direct;
    std::vector<int32_t> Errors;  // vertices reported
  } cases[] = {
      {{120, 118, 115}, 1, {}},
      {{115, 118, 120}, -1, {}},
      {{120, 118, 119}, 0, {2}},
      {{120, 121, 119}, 0, {2}},
      {{120, 120, 119}, 0, {1, 2}},  // equal heights of one kind
      {{120, 119}, 0, {}},           // one fall is no direction
  };
  for (const Case& c : cases) {
    HydroGroups->Clear();
    TGroupLinkExt& g = *HydroGroups->AddEmptyGroup();
    std::vector<TDoubleInt> h;
    for (double v : c.Heights) h.push_back(K(v)), h.push_back(kNone);  // unknown points between
    AddLink(g, Line(int32_t(h.size())), h);
    TSpisok err;
    int32_t n = -1;
    CheckLinksMonotonic(*HydroGroups, err, n);
    EXPECT_EQ(g.Link(1)->LinkData.Direct, c.Direct) << c.Heights[1];
    EXPECT_EQ(n, c.Direct != 0 ? 1 : 0);
    std::vector<int32_t> got;
    for (int32_t i = 1; i <= err.Count(); ++i) {
      TElSpis e{};
      err.Get(i, e);
      got.push_back((e.NumbVertex + 1) / 2);
      EXPECT_EQ(e.NumbZap, 101);
      EXPECT_EQ(e.NumbMapInProject, 1);
    }
    EXPECT_EQ(got, c.Errors) << c.Heights[1];
  }
  // Directed links, areas and multi-part lines are not checked.
  HydroGroups->Clear();
  TGroupLinkExt& g = *HydroGroups->AddEmptyGroup();
  AddLink(g, Line(3), {K(120), K(118), K(119)}).LinkData.Direct = 1;
  AddLink(g, Line(3), {K(120), K(118), K(119)}, 8);
  TSpisok err;
  int32_t n = 0;
  CheckLinksMonotonic(*HydroGroups, err, n);
  EXPECT_EQ(err.Count(), 0);
}

// Pieces of one record, as the cut at the joints leaves them: each counts
// its vertices from 1. Each piece falls twice with two equal heights of one
// kind between, at its vertices 2 and 3, so that it is an error however its
// neighbour fares.
TEST_F(ArcHeights, APieceKeepsItsErrorsBesideAnotherPieceOfItsRecord) {
  const std::vector<TDoubleInt> first{K(120), K(119), K(119), K(118)};
  const std::vector<TDoubleInt> second{K(110), K(108), K(108), K(105)};
  struct Case {
    const char* what;
    std::vector<TPointDouble> secondAt;
    std::vector<TDoubleInt> secondH;
    int32_t listed;
  } cases[] = {
      {"a piece farther down", Line(4, 10, 0, 30), second, 4},
      // The same entries as the first piece's: listed once, still errors of
      // the second piece.
      {"a piece the same as the first", Line(4), first, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HydroGroups->Clear();
    TGroupLinkExt& g = *HydroGroups->AddEmptyGroup();
    AddLink(g, Line(4), first, 2, 500);
    AddLink(g, c.secondAt, c.secondH, 2, 500);
    TSpisok err;
    int32_t n = -1;
    CheckLinksMonotonic(*HydroGroups, err, n);
    EXPECT_EQ(g.Link(1)->LinkData.Direct, 0);
    EXPECT_EQ(g.Link(2)->LinkData.Direct, 0);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(err.Count(), c.listed);
    for (int32_t i = 1; i <= err.Count(); ++i) {
      TElSpis e{};
      err.Get(i, e);
      const TLinkExt& piece = *g.Link(i <= 2 ? 1 : 2);
      EXPECT_EQ(e.NumbZap, 500);
      EXPECT_EQ(e.NumbVertex, i % 2 == 1 ? 2 : 3);
      EXPECT_EQ(+e.Yloc, piece.GetXY(e.NumbVertex).Y);
    }
  }
}

TEST_F(ArcHeights, InterpolationGoesByLengthAlongTheArc) {
  TGroupLinkExt g;
  // Steps of 10, 40, 10 and 40 metres: the point 50 m along of 100 m lies
  // halfway.
  const std::vector<TPointDouble> pts{{0, 0}, {0, 10}, {0, 50}, {0, 60}, {0, 100}, {0, 130}};
  AddLink(g, pts, {K(110), kNone, kNone, kNone, K(100, 2), kNone});
  int32_t n = 0;
  ASSERT_TRUE(BuildLinkArc(g, 1));
  EXPECT_FALSE(InterpolateArc(g, n, false));
  EXPECT_EQ(n, 3);
  const TLinkExt& l = *g.Link(1);
  EXPECT_DOUBLE_EQ(+l.GetH(3).ValDouble, 105);
  EXPECT_EQ(l.GetH(3).ValInt, 4);
  EXPECT_DOUBLE_EQ(+l.GetH(2).ValDouble, 110 - 10.0 * 10 / 100);
  EXPECT_DOUBLE_EQ(+l.GetH(4).ValDouble, 104);
  EXPECT_EQ(l.GetH(6).ValInt, 0);  // outside the two known heights
  EXPECT_EQ(l.GetH(1).ValInt, 3);
  EXPECT_EQ(l.GetH(5).ValInt, 2);
  EXPECT_EQ(l.LinkData.Direct, 0);

  // With the direction flag an undirected link takes the arc's direction.
  TGroupLinkExt d;
  AddLink(d, Line(3), {K(10), kNone, K(8)});
  ASSERT_TRUE(BuildLinkArc(d, 1));
  EXPECT_FALSE(InterpolateArc(d, n, true));  // one arc, filled at once: no pass to start again
  EXPECT_EQ(d.Link(1)->LinkData.Direct, -1);

  // Nothing for fewer than two known heights or no length between them.
  TGroupLinkExt z;
  AddLink(z, {{0, 0}, {0, 0}, {0, 0}}, {K(5), kNone, K(7)});
  AddLink(z, Line(4), {K(5), kNone, kNone, kNone});
  for (int32_t i : {1, 2}) {
    ASSERT_TRUE(BuildLinkArc(z, i));
    EXPECT_FALSE(InterpolateArc(z, n, false));
    EXPECT_EQ(n, 0);
  }
  EXPECT_EQ(z.Link(1)->GetH(2).ValInt, 0);
}

TEST_F(ArcHeights, BankEquivalentsTakeTheHeightOnTheWalk) {
  TGroupLinkExt g;
  AddLink(g, Line(5), {K(20), kNone, kNone, kNone, K(10)});
  AddLink(g, Line(3, 10, 50), {});
  // Point 2 of link 1 faces point 2 of link 2, which is not on the arc.
  g.Link(1)->SetEqCoast(1, T3Int{2, 2, 2});
  int32_t n = 0;
  ASSERT_TRUE(BuildLinkArc(g, 1));
  EXPECT_FALSE(InterpolateArc(g, n, false));  // the other link is not on the arc
  EXPECT_EQ(n, 3);
  EXPECT_EQ(g.Link(2)->GetH(2).ValInt, 4);
  EXPECT_DOUBLE_EQ(+g.Link(2)->GetH(2).ValDouble, 17.5);

  // An equivalent ahead on the arc itself becomes a known point of the same
  // walk: between 18 at point 2 and 18 at point 5 the height stays 18, as a
  // walk of the rebuilt arc would give.
  TGroupLinkExt r;
  AddLink(r, Line(6), {K(20), kNone, kNone, kNone, kNone, K(10)}, 3);
  r.Link(1)->SetEqCoast(1, T3Int{2, 1, 5});
  ASSERT_TRUE(BuildLinkArc(r, 1));
  EXPECT_FALSE(InterpolateArc(r, n, false));
  EXPECT_EQ(n, 3);
  for (int32_t v = 2; v <= 5; ++v) {
    EXPECT_EQ(r.Link(1)->GetH(v).ValInt, 4) << v;
    EXPECT_DOUBLE_EQ(+r.Link(1)->GetH(v).ValDouble, 18) << v;
  }
  // One behind the walk restarts it; the rebuilt arc has nothing left.
  TGroupLinkExt b;
  AddLink(b, Line(5), {kNone, K(20), kNone, kNone, K(10)}, 3);
  b.Link(1)->SetEqCoast(1, T3Int{4, 1, 1});
  ASSERT_TRUE(BuildLinkArc(b, 1));
  EXPECT_TRUE(InterpolateArc(b, n, false));
  EXPECT_EQ(n, 2);
  EXPECT_DOUBLE_EQ(+b.Link(1)->GetH(1).ValDouble, 20 - 10.0 * 20 / 30);
  ASSERT_TRUE(BuildLinkArc(b, 1));
  EXPECT_EQ(InterpolateArcFully(b, false, [&] { return BuildLinkArc(b, 1); }), 0);
}

TEST_F(ArcHeights, AnOutlineWithEqualHeightsAcrossBecomesOneLevel) {
  HydroGroups->Clear();
  TGroupLinkExt& g = *HydroGroups->AddEmptyGroup();
  // A square lake of 12 points, marks at points 1 and 7 (across).
  std::vector<TPointDouble> sq;
  for (int i = 0; i < 3; ++i) sq.push_back({0, 100.0 * i});
  for (int i = 0; i < 3; ++i) sq.push_back({100.0 * i, 300});
  for (int i = 0; i < 3; ++i) sq.push_back({300, 300 - 100.0 * i});
  for (int i = 0; i < 3; ++i) sq.push_back({300 - 100.0 * i, 0});
  sq.push_back(sq.front());
  std::vector<TDoubleInt> h(13, kNone);
  h[0] = h[12] = h[6] = K(55, 2);
  AddLink(g, sq, h, 3, 500);
  // The same heights on neighbouring points do not make a level.
  std::vector<TDoubleInt> h2(13, kNone);
  h2[0] = h2[12] = h2[1] = K(55, 2);
  AddLink(g, sq, h2, 3, 501);
  // Different heights neither.
  std::vector<TDoubleInt> h3 = h;
  h3[6] = K(56, 2);
  AddLink(g, sq, h3, 3, 502);
  int32_t n = 0;
  DetectOneLevelAreas(*HydroGroups, n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(g.Link(1)->LinkData.AllHEq, 1);
  EXPECT_EQ(g.Link(2)->LinkData.AllHEq, 0);
  EXPECT_EQ(g.Link(3)->LinkData.AllHEq, 0);
  DetectOneLevelAreas(*HydroGroups, n);
  EXPECT_EQ(n, 0);  // counted once

  // A river reaching the lake: its point at the lake fills the whole lake.
  g.Link(1)->SetH(1, kNone);
  g.Link(1)->SetH(7, kNone);
  g.Link(1)->SetH(13, kNone);
  AddLink(g, {{-100, 100}, {-50, 100}, {0, 100}}, {K(60), kNone, kNone});
  Join(g, 4, 3, 1, 2);
  g.Link(4)->SetH(3, K(55, 2));
  CopyHeightsAtJoints(g, n);
  for (int32_t v = 1; v <= 13; ++v) {
    EXPECT_EQ(g.Link(1)->GetH(v).ValInt, v == 2 ? 2 : 4) << v;
    EXPECT_EQ(+g.Link(1)->GetH(v).ValDouble, 55) << v;
  }
  EXPECT_EQ(g.Link(2)->GetH(2).ValInt, 2);  // another record keeps its own
}

TEST_F(ArcHeights, BoundsCrossJointsAndCloseTheEndsOfFallingArcs) {
  TGroupLinkExt g;
  AddLink(g, Line(5), {kNone, K(30), kNone, K(20), kNone});
  AddLink(g, Line(3, 10, 40), {});
  Join(g, 1, 5, 2, 1);
  int32_t n = 0;
  ASSERT_TRUE(BuildLinkArc(g, 1));
  BoundHeightsOutsideKnown(g, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(g.Link(1)->GetHmin(1), 30);  // upstream of a falling stretch
  EXPECT_EQ(g.Link(1)->GetHmax(5), 20);  // downstream of it
  EXPECT_EQ(g.Link(1)->GetHmax(1), kNoHeightBound);
  ExchangeBoundsAtJoints(g, n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(g.Link(2)->GetHmax(1), 20);
  ExchangeBoundsAtJoints(g, n);
  EXPECT_EQ(n, 0);
  // An area takes no bounds.
  TGroupLinkExt a;
  AddLink(a, Line(5), {kNone, K(30), kNone, K(20), kNone}, 3);
  ASSERT_TRUE(BuildLinkArc(a, 1));
  BoundHeightsOutsideKnown(a, n);
  EXPECT_EQ(n, 0);
}

TEST_F(ArcHeights, GroupArcsWalkEachLinkAwayFromItsJoint) {
  TGroupLinkExt g;
  // Link 1 runs toward the joint (its point 3), link 2 away from it (point 1),
  // link 3 toward its joint with 2 (its point 3 at link 2's point 3).
  AddLink(g, Line(3, 10, 0, 0), {K(1), K(2), K(3)});
  AddLink(g, Line(3, 10, 0, 20), {K(3), K(4), K(5)});
  AddLink(g, Line(3, -10, 0, 60), {K(7), K(6), K(5)});
  Join(g, 1, 3, 2, 1);
  Join(g, 2, 3, 3, 3);
  TIntCont arc;
  for (int v : {1, 2, 3}) arc.AddVal(v);
  g.GroupArc.AddVal(arc);
  ASSERT_TRUE(BuildGroupArc(1, g, true));
  std::vector<double> hs;
  for (const TDoubleInt& h : HydroArc().H) hs.push_back(+h.ValDouble);
  EXPECT_EQ(hs, (std::vector<double>{1, 2, 3, 3, 4, 5, 5, 6, 7}));
  // Backwards when the first link's joint is at its point 1.
  TIntCont back;
  back.AddVal(2);
  back.AddVal(1);
  g.GroupArc.AddVal(back);
  ASSERT_TRUE(BuildGroupArc(2, g, true));
  hs.clear();
  for (const TDoubleInt& h : HydroArc().H) hs.push_back(+h.ValDouble);
  EXPECT_EQ(hs, (std::vector<double>{5, 4, 3, 3, 2, 1}));
  // A piece of an area is no line for the lines-only walk; an area none at all.
  g.Link(3)->LinkData.LocBuf = 3;
  EXPECT_FALSE(BuildGroupArc(1, g, true));
  EXPECT_EQ(HydroArc().Count(), 0);
  EXPECT_TRUE(BuildGroupArc(1, g, false));
  g.Link(3)->LinkData.Loc = 3;
  EXPECT_FALSE(BuildGroupArc(1, g, false));
  EXPECT_FALSE(BuildGroupArc(9, g, false));
  // Tracks: (link, entry), (link, exit) per link.
  TIntCont track;
  for (int v : {2, 3, 2, 1, 1, 3, 1, 2}) track.AddVal(v);
  ASSERT_TRUE(BuildTrackArc(track, g));
  hs.clear();
  for (const TDoubleInt& h : HydroArc().H) hs.push_back(+h.ValDouble);
  EXPECT_EQ(hs, (std::vector<double>{5, 4, 3, 3, 2}));
  track.AddVal(1);
  EXPECT_FALSE(BuildTrackArc(track, g));
}

TEST_F(ArcHeights, AnEmptyNetworkIsRefusedAndLeftAlone) {
  HydroGroups->Clear();
  TSpisok err;
  err.Add(TElSpis{1, 2, 3, 4, 5});
  int32_t n = 7;
  HydroStatus("before");
  EXPECT_FALSE(InterpolateAlongArcs(sf_, err, n, 1));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(err.Count(), 1);
  EXPECT_EQ(HydroStatusText(), "before");
}

// The whole interpolation on generated maps whose heights are consistent.
class ArcHeightsGenerated : public HydroTest {
 protected:
  void Run(uint32_t Seed, int32_t Rivers) {
    THydroSampleParams p;
    p.Rivers = Rivers;
    p.LinksPerRiver = 4;
    p.Tributaries = 2;
    p.Seed = Seed;
    THydroSample truth;
    ASSERT_TRUE(MakeHydroSampleMap(Path("gen.sf"), p, truth));
    Open("gen.sf");
    HydroGroups->Clear();
    AddHydroSampleNetwork(truth, *HydroGroups);
    ASSERT_TRUE(SetGroupJoints(*HydroGroups, 1));
    ASSERT_TRUE(AssignNetworkHeightsFromMarks(sf_, *HydroGroups, "141", "12", 1));
    // Heights a contour stage would bring: true heights at every third vertex.
    std::map<int32_t, const THydroSampleLink*> byRec;
    for (const THydroSampleLink& l : truth.Links) byRec[l.NumbZap] = &l;
    for (int32_t gi = 1; gi <= HydroGroups->Count; ++gi)
      for (int32_t i = 1; i <= HydroGroups->Group(gi)->Count; ++i) {
        TLinkExt& l = *HydroGroups->Group(gi)->Link(i);
        const THydroSampleLink& t = *byRec.at(l.LinkData.NumbZap);
        for (int32_t v = 2; v <= l.CountXY(); v += 3)
          if (l.GetH(v).ValInt == 0) l.SetH(v, TDoubleInt{3, t.Heights[size_t(v) - 1]});
      }
    TSpisok err;
    int32_t n = -1;
    ASSERT_TRUE(InterpolateAlongArcs(sf_, err, n, 1));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(err.Count(), 0);
    EXPECT_EQ(HydroStatusText(), " Немонотонных точек 0");
    int32_t directed = 0, pieces = 0;
    for (int32_t gi = 1; gi <= HydroGroups->Count; ++gi) {
      TGroupLinkExt& g = *HydroGroups->Group(gi);
      EXPECT_GT(g.GroupArc.Count(), 0);
      for (int32_t i = 1; i <= g.Count; ++i) {
        const TLinkExt& l = *g.Link(i);
        ++pieces;
        std::vector<int32_t> known;
        for (int32_t v = 1; v <= l.CountXY(); ++v)
          if (IsKnownHeightKind(l.GetH(v).ValInt)) known.push_back(v);
        for (int32_t v = known.empty() ? 1 : known.front(); !known.empty() && v <= known.back(); ++v) {
          EXPECT_TRUE(IsKnownHeightKind(l.GetH(v).ValInt)) << gi << " " << i << " " << v;
        }
        if (l.LinkData.Direct == 0) continue;
        ++directed;
        for (size_t k = 1; k < known.size(); ++k) {
          const double a = l.GetH(known[k - 1]).ValDouble, b = l.GetH(known[k]).ValDouble;
          if (l.LinkData.Direct > 0) {
            EXPECT_LE(b, a) << gi << " " << i;
          } else {
            EXPECT_GE(b, a) << gi << " " << i;
          }
        }
      }
    }
    EXPECT_GT(directed, pieces / 3);
  }
};

TEST_F(ArcHeightsGenerated, ConsistentHeightsFallAlongEveryDirectedPiece) {
  for (uint32_t seed : {1u, 7u, 23u}) Run(seed, 3);
}

}  // namespace
