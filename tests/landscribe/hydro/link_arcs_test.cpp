// Links cut into pieces at their junctions, and the arcs of pieces.
#include <gtest/gtest.h>

#include <vector>

#include "hydro_fixture.h"
#include "landscribe/hydro/LinkArcs.h"

namespace {

class Arcs : public HydroTest {
 protected:
  // A link of N points along the easting, with heights i and the given
  // localisation and name.
  static TLinkExt* AddLine(TGroupLinkExt& G, int32_t N, double Y0, int32_t Loc, const std::string& Name = "") {
    TLinkExt* l = G.AddEmptyLink();
    for (int32_t i = 1; i <= N; ++i) {
      l->SetXY(i, TPointDouble{0, Y0 + 10.0 * (i - 1)});
      l->SetH(i, TDoubleInt{0, double(i)});
      l->SetHmin(i, -kNoHeightBound);
      l->SetHmax(i, kNoHeightBound);
    }
    l->LinkData.ID = G.Count;
    l->LinkData.NumbZap = 100 + G.Count;
    l->LinkData.Loc = uint8_t(Loc);
    l->LinkData.Code = 31110000;
    l->LinkData.Direct = 1;
    l->LinkData.Name = Name;
    return l;
  }
  // Point numbers of a piece, read back through its heights.
  static std::vector<int32_t> Points(const TLinkExt& l) {
    std::vector<int32_t> v;
    for (int32_t i = 1; i <= l.CountXY(); ++i) v.push_back(int32_t(l.GetH(i).ValDouble));
    return v;
  }
  static std::vector<int32_t> Arc(const TGroupLinkExt& G, int32_t a) {
    std::vector<int32_t> v;
    const TIntCont& c = *G.GroupArc.GetVal(a);
    for (int32_t i = 1; i <= c.Count(); ++i) v.push_back(c.GetValue(i));
    return v;
  }
  static void Join(TGroupLinkExt& G, int32_t A, int32_t PA, int32_t B, int32_t PB) {
    G.Link(A)->AddLink(B, PA, PB);
    G.Link(B)->AddLink(A, PB, PA);
  }
};

TEST_F(Arcs, LinesAreCutAtTheirJointsAndEnds) {
  TGroupLinkExt g;
  AddLine(g, 10, 0, 2);
  AddLine(g, 3, 500, 2, "Oka");
  AddLine(g, 6, 1000, 8);  // the first part of a multi-part river
  AddLine(g, 4, 2000, 2);  // no joints
  Join(g, 1, 4, 2, 3);
  Join(g, 3, 3, 2, 1);
  // Points 3 to 5 of the first link are at a lake's level.
  for (int32_t v : {3, 4, 5}) g.Link(1)->SetLevel(v, 77);
  ASSERT_TRUE(SplitLinksIntoArcs(&g));
  ASSERT_EQ(g.Count, 6);
  // Each piece keeps the level on the same points.
  for (int32_t i : {1, 2})
    for (int32_t k = 1; k <= g.Link(i)->CountXY(); ++k) {
      const int32_t v = Points(*g.Link(i))[size_t(k) - 1];
      EXPECT_EQ(g.Link(i)->GetLevel(k), v >= 3 && v <= 5 ? 77 : 0) << i << " " << k;
    }
  EXPECT_EQ(Points(*g.Link(1)), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(Points(*g.Link(2)), (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(Points(*g.Link(3)), (std::vector<int32_t>{1, 2, 3}));  // joined at its ends only
  // The river of localisation 8 stays in the network, cut as a line.
  EXPECT_EQ(Points(*g.Link(4)), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Points(*g.Link(5)), (std::vector<int32_t>{3, 4, 5, 6}));
  EXPECT_EQ(g.Link(4)->LinkData.LocBuf, 8);
  EXPECT_EQ(g.Link(4)->LinkData.NumbZap, 103);
  EXPECT_EQ(Points(*g.Link(6)), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(g.Link(6)->LinkData.Loc, 2);
  for (int32_t i = 1; i <= g.Count; ++i) {
    EXPECT_EQ(g.Link(i)->LinkData.ID, i);
    EXPECT_EQ(g.Link(i)->CountLinks(), 0);
    EXPECT_EQ(g.Link(i)->LinkData.Code, 31110000);
    EXPECT_EQ(g.Link(i)->LinkData.Direct, 1);
  }
  // Unnamed lines form one arc each; the named one forms none here.
  ASSERT_EQ(g.GroupArc.Count(), 2);
  EXPECT_EQ(Arc(g, 1), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Arc(g, 2), (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(HydroWorkGroup->Count, 6);
}

TEST_F(Arcs, AreasWrapRoundTheirClosingPoint) {
  TGroupLinkExt g;
  // A closed area of 9 points (9 repeats 1) joined at 3 and 6.
  TLinkExt* a = AddLine(g, 9, 0, 3);
  a->SetXY(9, a->GetXY(1));
  AddLine(g, 2, 500, 2);
  Join(g, 1, 3, 2, 1);
  Join(g, 1, 6, 2, 2);
  // An area with one split point stays whole.
  TLinkExt* b = AddLine(g, 5, 1000, 9);
  b->SetXY(5, b->GetXY(1));
  b->SetH(2, TDoubleInt{2, 2});
  b->AddLink(2, 2, 1);
  ASSERT_TRUE(SplitLinksIntoArcs(&g));
  ASSERT_EQ(g.Count, 4);
  EXPECT_EQ(Points(*g.Link(1)), (std::vector<int32_t>{3, 4, 5, 6}));
  EXPECT_EQ(Points(*g.Link(2)), (std::vector<int32_t>{6, 7, 8, 9, 2, 3}));
  EXPECT_EQ(g.Link(2)->LinkData.Loc, 2);
  EXPECT_EQ(g.Link(2)->LinkData.LocBuf, 3);
  EXPECT_EQ(g.Link(2)->LinkData.NumbZap, 101);
  EXPECT_EQ(g.Link(2)->LinkData.Code, 0);  // the wrap piece takes no code
  EXPECT_EQ(g.Link(2)->LinkData.Direct, 0);
  EXPECT_EQ(g.Link(4)->LinkData.Loc, 9);
  EXPECT_EQ(g.Link(4)->CountXY(), 5);
  ASSERT_GE(g.GroupArc.Count(), 1);
  EXPECT_EQ(Arc(g, 1), (std::vector<int32_t>{1, 2}));
  // Nothing to split.
  TGroupLinkExt empty;
  EXPECT_FALSE(SplitLinksIntoArcs(&empty));
  EXPECT_FALSE(SplitLinksIntoArcs(nullptr));
  EXPECT_FALSE(BuildNamedArcs(&empty));
}

TEST_F(Arcs, SameNamePiecesChainIntoOneArc) {
  TGroupLinkExt g;
  for (int32_t i = 0; i < 3; ++i) AddLine(g, 4, 30.0 * i, 2, i == 1 ? "OKA" : "Oka")->LinkData.LocBuf = 2;
  AddLine(g, 4, 500, 2, "oka")->LinkData.LocBuf = 2;        // joins inside the chain
  AddLine(g, 4, 900, 2, "Volga")->LinkData.LocBuf = 2;      // another name
  AddLine(g, 4, 1900, 2, "Oka")->LinkData.LocBuf = 3;       // cut from an area
  Join(g, 1, 4, 2, 1);
  Join(g, 2, 4, 3, 1);
  Join(g, 4, 4, 1, 4);  // at the junction of 1 and 2
  Join(g, 5, 1, 3, 4);
  Join(g, 6, 1, 3, 4);
  ASSERT_TRUE(BuildNamedArcs(&g));
  ASSERT_EQ(g.GroupArc.Count(), 1);
  EXPECT_EQ(Arc(g, 1), (std::vector<int32_t>{1, 2, 3}));
  for (int32_t i = 1; i <= g.Count; ++i) EXPECT_EQ(g.Link(i)->LinkData.Tag, 0);
}

}  // namespace
