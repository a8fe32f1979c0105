// The water-course network (links, groups, networks, bank correspondences)
// and the simple link chains.
#include <gtest/gtest.h>

#include <vector>

#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/relief/chains/LinkChains.h"

namespace {

// The largest finite double, used here as "no limit": the extent of an unmeasured link, the height
// bound of a point that has none, and the track length before any track is found. The tests
// compare it exactly, which works because it is stored and read back, not calculated.
constexpr double kMax = 1.7976931348623157e308;

// Writes points 1..n, so a link that already has points gets them overwritten, not extended. X
// equals the point's number at the time of writing, which lets later checks tell where a point
// went after an insertion.
void AddPoints(TLinkExt& L, int n, double y = 0) {
  for (int i = 1; i <= n; ++i) L.SetXY(i, TPointDouble{double(i), y});
}

TEST(LinkExt, NewLinkHasThePlaneExtentAndNoPoints) {
  TLinkExt l;
  EXPECT_EQ(l.CountXY(), 0);
  EXPECT_FALSE(l.IsLocked());
  const TGabarit g = l.GetGabarit();
  // The unary plus makes a temporary value, so the macro's reference parameter does not bind to
  // the field itself. The same form recurs wherever a struct field is compared.
  EXPECT_EQ(+g.Xmin, -kMax);
  EXPECT_EQ(+g.Ymin, -kMax);
  EXPECT_EQ(+g.Xmax, kMax);
  EXPECT_EQ(+g.Ymax, kMax);
  l.CalcGabarit();  // nothing to measure: unchanged
  EXPECT_EQ(+l.GetGabarit().Xmax, kMax);
  AddPoints(l, 3, 5);
  l.CalcGabarit();
  EXPECT_EQ(+l.GetGabarit().Xmin, 1);
  EXPECT_EQ(+l.GetGabarit().Xmax, 3);
  EXPECT_EQ(+l.GetGabarit().Ymax, 5);
  TPointDouble* p = nullptr;
  int32_t n = 0;
  EXPECT_TRUE(l.GetPointerToMetric(p, n));
  EXPECT_EQ(n, 3);
  // The pointer gives plain zero-based storage, while GetXY counts from 1, so p[2] is point 3.
  EXPECT_EQ(+p[2].X, 3);
  TLinkExt empty;
  // p and n still hold the values of the filled link here, so the checks below show that a failed
  // call resets both outputs.
  EXPECT_FALSE(empty.GetPointerToMetric(p, n));
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(n, 0);
}

TEST(LinkExt, InsertPointAppendsAtTheEndAndRefusesBeyond) {
  TLinkExt l;
  AddPoints(l, 3);
  l.SetH(1, TDoubleInt{2, 150});
  const TDoubleInt h{3, 42};
  // A position names the point before which the new one goes, so the accepted range is 1..CountXY
  // + 1. With three points, 0 and 5 are refused and leave the link as it was.
  EXPECT_FALSE(l.InsertXYH(0, {9, 9}, h));
  EXPECT_FALSE(l.InsertXYH(5, {9, 9}, h));  // CountXY + 2
  EXPECT_EQ(l.CountXY(), 3);
  EXPECT_TRUE(l.InsertXYH(4, {9, 9}, h));  // CountXY + 1 appends
  EXPECT_EQ(l.CountXY(), 4);
  EXPECT_EQ(+l.GetXY(4).X, 9);
  EXPECT_EQ(+l.GetH(4).ValDouble, 42);
  // An inserted point brings a height but no bounds, so both sides read as unlimited.
  EXPECT_EQ(l.GetHmin(4), -kMax);
  EXPECT_EQ(l.GetHmax(4), kMax);
  EXPECT_TRUE(l.InsertXYH(1, {0, 0}, h));  // the old first point moves up with its height
  EXPECT_EQ(+l.GetXY(2).X, 1);
  EXPECT_EQ(+l.GetH(2).ValDouble, 150);
  EXPECT_EQ(+l.GetH(2).ValInt, 2);
  EXPECT_EQ(l.GetHmin(1), -kMax);
  EXPECT_EQ(+l.GetH(99).ValInt, 0);  // missing heights read as none
}

TEST(LinkExt, PointsBeyondTheBoundListsHaveNoBound) {
  TLinkExt l;
  AddPoints(l, 6);
  // Bounds are stored only once one is set. Until then the getters answer from the point count
  // alone: no bound up to CountXY, plain 0 past it.
  EXPECT_EQ(l.LinkData.SpisHmin.Count(), 0);  // no bound set: no memory for bounds
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(l.GetHmin(i), -kMax);
    EXPECT_EQ(l.GetHmax(i), kMax);
  }
  EXPECT_EQ(l.GetHmin(7), 0);  // beyond the points, as any list reads there
  // The two lists are separate and reach different lengths. Setting Hmin at point 4 must leave
  // points 1..3 unbounded instead of 0, and point 5, which is past both lists, must read the same
  // way.
  l.SetHmin(4, 100);
  l.SetHmax(2, 130);
  struct {
    int32_t Point;
    double Hmin, Hmax;
  } const cases[] = {{1, -kMax, kMax}, {2, -kMax, 130}, {3, -kMax, kMax}, {4, 100, kMax}, {5, -kMax, kMax}};
  for (const auto& c : cases) {
    EXPECT_EQ(l.GetHmin(c.Point), c.Hmin) << c.Point;
    EXPECT_EQ(l.GetHmax(c.Point), c.Hmax) << c.Point;
  }
  // A point put in moves the bounds after it, inside the lists and past them.
  ASSERT_TRUE(l.InsertXYH(2, {9, 9}, TDoubleInt{0, 0}));
  // The insertion at 2 moves the lower bound 100 from point 4 to 5 and the upper bound 130 from
  // point 2 to 3, while the new point 2 has none.
  EXPECT_EQ(l.GetHmin(5), 100);
  EXPECT_EQ(l.GetHmax(3), 130);
  EXPECT_EQ(l.GetHmax(2), kMax);
  // Point 7 read as 0 while the link had six points; now it exists, so it reads as unbounded.
  EXPECT_EQ(l.GetHmin(7), -kMax);
  // This position is past the last stored bound, at point 5, so no bound has to move and the
  // points around it stay unbounded.
  ASSERT_TRUE(l.InsertXYH(7, {8, 8}, TDoubleInt{0, 0}));
  for (int i : {6, 7, 8}) EXPECT_EQ(l.GetHmin(i), -kMax) << i;
  // A copy holds the same bounds.
  TLinkExt d;
  d.CopyFrom(l);
  for (int i = 1; i <= l.CountXY(); ++i) {
    EXPECT_EQ(d.GetHmin(i), l.GetHmin(i)) << i;
    EXPECT_EQ(d.GetHmax(i), l.GetHmax(i)) << i;
  }
}

TEST(LinkExt, DistanceBetweenPointsPassesTheClosingPointOnAnArea) {
  TLinkExt l;  // a 10 x 10 square, closed: 5 points
  for (TPointDouble p : {TPointDouble{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}) l.SetXY(l.CountXY() + 1, p);
  double d = -1;
  l.LinkData.Loc = 2;
  // A line has no way round, so 4 to 2 is measured as 2 to 4: 10 + 10 = 20.
  EXPECT_TRUE(l.CalcDistInd(4, 2, d));  // a line sums from the smaller index
  EXPECT_EQ(d, 20);
  l.LinkData.Loc = 3;
  EXPECT_TRUE(l.CalcDistInd(2, 4, d));
  EXPECT_EQ(d, 20);
  EXPECT_TRUE(l.CalcDistInd(4, 2, d));  // 4 -> 5, 5 -> 1 (zero), 1 -> 2
  EXPECT_EQ(d, 20);
  l.LinkData.Loc = 9;
  // This case tells the two rules apart. Going forward through the closing point gives 0 for 5 to
  // 1 plus 10 for 1 to 2, whereas summing from the smaller index would give 30.
  EXPECT_TRUE(l.CalcDistInd(5, 2, d));
  EXPECT_EQ(d, 10);
  // Index 0, an index past the fifth point and two equal indices are all refused, and the distance
  // is set to 0 instead of keeping its old value.
  for (auto [a, b] : {std::pair{0, 2}, {2, 6}, {3, 3}}) {
    EXPECT_FALSE(l.CalcDistInd(a, b, d));
    EXPECT_EQ(d, 0);
  }
  // The first and last points coincide, which is what makes the link closed.
  EXPECT_TRUE(l.IsLocked());
  EXPECT_TRUE(l.CalcDist());
  EXPECT_EQ(l.LinkData.Dist, 40);
}

TEST(LinkExt, CopyIsEqualEntryByEntry) {
  TLinkExt s;
  AddPoints(s, 4);
  s.LinkData.ID = 3;
  s.LinkData.Code = 31110000;
  s.LinkData.NumbZap = 17;
  s.LinkData.Name = "Река";
  s.LinkData.Loc = 9;
  s.LinkData.Direct = -1;
  s.LinkData.DistTreck = 12.5;
  s.SetH(2, {2, 120.5});
  s.SetHmin(3, 100);
  s.SetHmax(3, 130);
  s.AddLink(2, 1, 5);
  s.AddLink(4, 4, 1);
  // Only the second joint gets a lock, so a copy that mixed up the joints or dropped the lock
  // would differ from the source.
  s.SetLinkLock(2, 7);
  s.SetTreck(1, 2);
  s.SetTreck(2, 9);
  s.SetEqCoast(1, T3Int{1, 2, 3});
  s.SetIstUst(1, 4);
  s.SetOnSea(1, 2);
  s.SetOnFrame(1, 1);
  s.SetUst(1, 3);
  // The extent is a stored value, so it has to be measured before copying for the copy to show
  // Xmax = 4.
  s.CalcGabarit();
  TLinkExt d;
  // The target starts with more points than the source, so leftovers would show up as a count of 9
  // instead of 4.
  AddPoints(d, 9);  // anything held before goes
  d.CopyFrom(s);
  EXPECT_EQ(d.LinkData.ID, 3);
  EXPECT_EQ(d.LinkData.Code, 31110000);
  EXPECT_EQ(d.LinkData.NumbZap, 17);
  EXPECT_EQ(d.LinkData.Name, s.LinkData.Name);
  EXPECT_EQ(d.LinkData.Loc, 9);
  EXPECT_EQ(d.LinkData.Direct, -1);
  EXPECT_EQ(d.LinkData.DistTreck, 12.5);
  EXPECT_EQ(+d.GetGabarit().Xmax, 4);
  ASSERT_EQ(d.CountXY(), 4);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(+d.GetXY(i).X, +s.GetXY(i).X);
    EXPECT_EQ(+d.GetH(i).ValDouble, +s.GetH(i).ValDouble);
    EXPECT_EQ(+d.GetH(i).ValInt, +s.GetH(i).ValInt);
    // Reads the lists beneath GetHmin and GetHmax directly: the integer part of a bound entry is 0
    // both at point 3, where bounds were set, and at the points without one.
    EXPECT_EQ(+d.LinkData.SpisHmin.GetVal(i).ValInt, 0);
    EXPECT_EQ(+d.LinkData.SpisHmax.GetVal(i).ValInt, 0);
  }
  EXPECT_EQ(d.GetHmin(3), 100);
  EXPECT_EQ(d.GetHmax(3), 130);
  ASSERT_EQ(d.CountLinks(), 2);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(d.GetLink(i), s.GetLink(i));
    EXPECT_EQ(d.GetPointSelf(i), s.GetPointSelf(i));
    EXPECT_EQ(d.GetPointOut(i), s.GetPointOut(i));
    EXPECT_EQ(d.GetLinkLock(i), s.GetLinkLock(i));
  }
  EXPECT_EQ(d.CountTreck(), 2);
  EXPECT_EQ(d.GetTreck(2), 9);
  EXPECT_EQ(+d.GetEqCoast(1).Int3, 3);
  EXPECT_EQ(d.GetIstUst(1), 4);
  EXPECT_EQ(d.GetOnSea(1), 2);
  EXPECT_EQ(d.GetOnFrame(1), 1);
  EXPECT_EQ(d.GetUst(1), 3);
  d.Clear();
  EXPECT_EQ(d.CountXY() + d.CountLinks() + d.CountTreck() + d.CountEqCoast(), 0);
  EXPECT_EQ(d.LinkData.Name, "");
}

// The level of a water body taken by a point stays on that point when
// points are inserted before it, and goes with a copy; on a network link
// and on a simple chain link alike.
TEST(LinkExt, LevelsStayOnTheirPoints) {
  TLinkExt n;
  TLink c;
  for (int32_t i = 1; i <= 5; ++i) {
    n.SetXY(i, TPointDouble{0, 10.0 * i});
    c.SetXY(i, TPointDouble{0, 10.0 * i});
  }
  for (int32_t v : {2, 4}) {
    n.SetLevel(v, 31);
    c.SetLevel(v, 31);
  }
  // Five points become six: the level on point 4 moves to 5, the one on point 2 stays, and the new
  // point 3 has none.
  ASSERT_TRUE(n.InsertXYH(3, {0, 25}, {3, 140}));
  ASSERT_TRUE(c.InsertXYH(3, {0, 25}, {3, 140}));
  ASSERT_TRUE(n.InsertXYH(7, {0, 60}, {0, 0}));  // past the last level: nothing moves
  TLinkExt nc;
  nc.CopyFrom(n);
  TLink cc;
  cc.CopyFrom(c);
  const std::vector<int32_t> want{0, 31, 0, 0, 31, 0, 0};
  for (int32_t v = 1; v <= 7; ++v) {
    EXPECT_EQ(n.GetLevel(v), want[size_t(v) - 1]) << v;
    EXPECT_EQ(nc.GetLevel(v), want[size_t(v) - 1]) << v;
    EXPECT_EQ(c.GetLevel(v), want[size_t(v) - 1]) << v;
    EXPECT_EQ(cc.GetLevel(v), want[size_t(v) - 1]) << v;
  }
  // Clearing only the points of a network link has to take the levels with them, or new points
  // would inherit old levels.
  n.ClearXYH();
  c.Clear();
  EXPECT_EQ(n.GetLevel(2) + c.GetLevel(2), 0);
}

// Link 1 (points 1..5) joined at its point 4 to point 2 of link 2; link 2
// also has a point joined to two points of link 1 (2 and 5).
TEST(GroupLinkExt, InsertWithCorrectionKeepsBothEndsOfEveryJoint) {
  TGroupLinkExt g;
  TLinkExt* a = g.AddEmptyLink();
  TLinkExt* b = g.AddEmptyLink();
  AddPoints(*a, 5);
  AddPoints(*b, 3, 1);
  // The arguments are the other link, the own point and the other link's point. A joint is held
  // twice, once on each link with the two points swapped, so an insertion has to correct both
  // records.
  a->AddLink(2, 4, 2);
  b->AddLink(1, 2, 4);
  a->AddLink(2, 2, 3);
  b->AddLink(1, 3, 2);
  a->AddLink(2, 5, 3);
  b->AddLink(1, 3, 5);
  // Points 3 and up of link 1 move by one. Its own joints at 4, 2 and 5 become 5, 2 and 6, and the
  // records on link 2 that name those points must change equally.
  ASSERT_TRUE(g.InsertXYHWithKorr(1, 3, {2.5, 0}, {0, 0}));
  EXPECT_EQ(a->CountXY(), 6);
  // Every joint still names the same places on both sides.
  for (int j = 1; j <= a->CountLinks(); ++j) {
    const TPointDouble own = a->GetXY(a->GetPointSelf(j)), other = b->GetXY(a->GetPointOut(j));
    bool back = false;
    for (int k = 1; k <= b->CountLinks(); ++k)
      back |= b->GetPointSelf(k) == a->GetPointOut(j) && b->GetPointOut(k) == a->GetPointSelf(j);
    EXPECT_TRUE(back) << "joint " << j;
    // X still carries the number each point had before the insertion, so 4, 2 and 5 prove that the
    // joints followed their points.
    EXPECT_EQ(+own.X, j == 1 ? 4 : j == 2 ? 2 : 5) << j;
    EXPECT_EQ(+other.Y, 1);
  }
  EXPECT_EQ(b->GetPointOut(2), 2);  // the unmoved point 2 of link 1 stays
  EXPECT_EQ(b->GetPointOut(3), 6);
  // At the end: appended, joints untouched; beyond: refused.
  EXPECT_TRUE(g.InsertXYHWithKorr(1, 7, {9, 0}, {0, 0}));
  EXPECT_EQ(a->GetPointSelf(3), 6);
  // Link 1 has seven points now, so 8 is the last position accepted.
  EXPECT_FALSE(g.InsertXYHWithKorr(1, 9, {9, 0}, {0, 0}));
  EXPECT_FALSE(g.InsertXYHWithKorr(3, 1, {9, 0}, {0, 0}));
}

TEST(GroupLinkExt, JointsToALinkAreClearedEverywhere) {
  TGroupLinkExt g;
  for (int i = 0; i < 4; ++i) AddPoints(*g.AddEmptyLink(), 3);
  for (int other : {1, 3, 4}) {
    g.Link(2)->AddLink(other, 1, 1);
    g.Link(other)->AddLink(2, 1, 1);
  }
  // A joint between two other links, which must survive when link 2 is cleared.
  g.Link(1)->AddLink(3, 2, 2);
  EXPECT_TRUE(g.ClearForwBackLinks(2));
  EXPECT_EQ(g.Link(2)->CountLinks(), 0);
  for (int i : {1, 3, 4})
    for (int j = 1; j <= g.Link(i)->CountLinks(); ++j) EXPECT_NE(g.Link(i)->GetLink(j), 2);
  EXPECT_EQ(g.Link(1)->CountLinks(), 1);
  EXPECT_FALSE(g.ClearForwBackLinks(5));
  TGroupLinkExt empty;
  EXPECT_FALSE(empty.ClearForwBackLinks(1));
}

TEST(GroupLinkExt, DeletingTheMiddleOfThreeMovesTheLastDown) {
  TGroupLinkExt g;
  // Each link gets its own point count and record number, so the one that moves into slot 2 can be
  // recognised as the former third.
  for (int i = 1; i <= 3; ++i) {
    TLinkExt* l = g.AddEmptyLink();
    AddPoints(*l, i + 1);
    l->LinkData.NumbZap = 10 * i;
  }
  g.Link(3)->AddLink(1, 1, 1);
  g.Link(1)->AddLink(3, 1, 1);
  g.Link(3)->SetTreck(1, 3);
  EXPECT_FALSE(g.DelLink(4));
  EXPECT_TRUE(g.DelLink(2));
  EXPECT_EQ(g.Count, 2);
  EXPECT_EQ(g.Link(2)->LinkData.NumbZap, 30);
  EXPECT_EQ(g.Link(2)->CountXY(), 4);
  EXPECT_EQ(g.Link(2)->GetLink(1), 1);   // own lists as they were
  EXPECT_EQ(g.Link(1)->GetLink(1), 3);   // numbers held by others are not renumbered
  EXPECT_EQ(g.Link(2)->GetTreck(1), 3);
  // Number 3 no longer names a link, although the joint on link 1 and the track of the moved link
  // still hold it.
  EXPECT_EQ(g.Link(3), nullptr);
}

TEST(GroupLinkExt, GrowsByItsStepAndCopiesDeeply) {
  TGroupLinkExt g;
  g.AddEmptyLink();
  // Growth reserves 100 slots beyond what is needed: 1 + 100 here, and 151 + 100 = 251 after the
  // next 150 links.
  EXPECT_EQ(g.CountMem, 101);
  EXPECT_FALSE(g.AddEmptyGroupLink(0));
  EXPECT_TRUE(g.AddEmptyGroupLink(150));
  EXPECT_EQ(g.Count, 151);
  EXPECT_EQ(g.CountMem, 251);
  AddPoints(*g.Link(5), 2);
  g.SpisUst.AddVal(5);
  g.SpisPointUst.AddVal(2);
  g.NoUst = false;
  TIntCont arc;
  arc.AddVal(5);
  g.GroupArc.AddVal(arc);
  TGroupLinkExt c;
  c.CopyFrom(g);
  EXPECT_EQ(c.Count, 151);
  EXPECT_FALSE(c.NoUst);
  EXPECT_EQ(c.SpisPointUst.GetValue(1), 2);
  EXPECT_EQ(c.GroupArc.GetVal(1)->GetValue(1), 5);
  // The copy owns separate link objects, so the change to its point 1 below must not reach the
  // source.
  ASSERT_NE(c.Link(5), g.Link(5));
  EXPECT_EQ(c.Link(5)->CountXY(), 2);
  c.Link(5)->SetXY(1, {7, 7});
  EXPECT_EQ(+g.Link(5)->GetXY(1).X, 1);
  g.CalcAllDist();
  EXPECT_EQ(g.Link(5)->LinkData.Dist, 1);
  g.SetAllDistTreckMax();
  // Starting from the largest value lets the first track found count as shorter.
  EXPECT_EQ(g.Link(1)->LinkData.DistTreck, kMax);
}

TEST(ArrGroupLinkExt, GroupsAndRemovedLinksAreCopies) {
  TArrGroupLinkExt n;
  EXPECT_FALSE(n.AddEmptyArrGroup(0));
  EXPECT_TRUE(n.AddEmptyArrGroup(2));
  TGroupLinkExt g;
  AddPoints(*g.AddEmptyLink(), 3);
  TGroupLinkExt* copy = n.AddGroup(g);
  EXPECT_EQ(n.Count, 3);
  // The returned pointer addresses the stored copy, so later changes must go through it and not
  // through the argument.
  EXPECT_NE(copy, &g);
  EXPECT_EQ(n.Group(3)->Link(1)->CountXY(), 3);
  n.AddDelZven(*g.Link(1));
  EXPECT_EQ(n.CountDZ, 1);
  EXPECT_EQ(n.DelZven(1)->CountXY(), 3);
  EXPECT_FALSE(n.DelGroup(4));
  EXPECT_TRUE(n.DelGroup(1));
  EXPECT_EQ(n.Count, 2);
  // Deleting a group shifts the slots but not the group objects, so a pointer to a remaining group
  // stays valid while its number drops from 3 to 2.
  EXPECT_EQ(n.Group(2), copy);
  n.Clear();
  EXPECT_EQ(n.Count + n.CountDZ, 0);
  TInfEqCoast e;
  TIntCont a, b;
  a.AddVal(1);
  b.AddVal(7);
  e.Add(12, a, b);
  // Changing the list after Add shows that the entry keeps its own copy: its count stays 1.
  a.AddVal(2);
  EXPECT_EQ(e.Count(), 1);
  EXPECT_EQ(e.Get(1)->Nzap, 12);
  EXPECT_EQ(e.Get(1)->Spis1->Count(), 1);
  EXPECT_EQ(e.Get(1)->Spis2->GetValue(1), 7);
  EXPECT_EQ(e.Get(2), nullptr);
}

// The simple chains.

TEST(LinkChains, EndsOfShortLinks) {
  TLink l;
  EXPECT_EQ(+l.BegKoord().X, 0);
  l.SetXY(1, {3, 4});
  EXPECT_EQ(+l.BegKoord().X, 3);
  EXPECT_EQ(+l.EndKoord().X, 0);  // one point: no end
  EXPECT_EQ(+l.EndKoord().Y, 0);
  // With a single point there is no end to replace, so the call appends point 2. With three
  // points, as below, it overwrites the last one and the count stays.
  l.SetEndKoord({5, 6});
  EXPECT_EQ(l.CountXY(), 2);
  EXPECT_EQ(+l.EndKoord().Y, 6);
  l.SetXY(3, {7, 8});
  l.SetEndKoord({9, 9});  // the last of three
  EXPECT_EQ(+l.GetXY(3).X, 9);
  l.AddBegLink(4);
  // Links are numbered from 1, so 0 can stand for "no such entry" on either side of the list.
  EXPECT_EQ(l.GetBegLink(0), 0);
  EXPECT_EQ(l.GetBegLink(2), 0);
  EXPECT_EQ(l.GetBegLink(1), 4);
  EXPECT_FALSE(l.DelBegLink(2));
  EXPECT_TRUE(l.InsertXYH(1, {0, 0}, {2, 5}));
  EXPECT_EQ(+l.GetXY(2).X, 3);
  EXPECT_EQ(+l.GetH(1).ValDouble, 5);
  // The link has four points after the insertion, so 6 is one past the append position.
  EXPECT_FALSE(l.InsertXYH(6, {0, 0}, {2, 5}));
  TLink c;
  c.CopyFrom(l);
  EXPECT_EQ(c.CountXY(), 4);
  EXPECT_EQ(c.GetBegLink(1), 4);
  EXPECT_EQ(+c.GetH(1).ValInt, 2);
}

TEST(LinkChains, ReservedSlotsTakeTheLinksWithoutMoving) {
  TGroupLink g;
  g.AddMemoryForLinks(50);
  EXPECT_EQ(g.CountMem, 50);
  // The slot array's address is kept to show that filling reserved memory does not reallocate it.
  const auto* slots = g.Slots();
  for (int i = 0; i < 50; ++i) g.AddLink();
  EXPECT_EQ(g.Slots(), slots);
  EXPECT_EQ(g.Count, 50);
  g.AddLink();
  // The 51st link exceeds the reserve, and the array grows to 51 + 10 slots, a smaller step than
  // the network group's.
  EXPECT_EQ(g.CountMem, 61);
}

TEST(LinkChains, JointsToALinkAreClearedAndDeletionMovesDown) {
  TGroupLink g;
  for (int i = 0; i < 5; ++i) g.AddLink()->LinkData.LinkObj = i + 1;
  TLink* k = g.Link(1);
  for (int o : {2, 3, 4, 5}) {
    k->AddBegLink(o);
    g.Link(o)->AddEndLink(1);
  }
  // Links 2, 3 and 4 are now joined to link 1 at both ends and link 5 at one only, so clearing has
  // to search the begin and end lists of each neighbour.
  for (int o : {2, 3, 4}) {
    k->AddEndLink(o);
    g.Link(o)->AddBegLink(1);
  }
  EXPECT_TRUE(g.ClearForwBackLinks(1));
  EXPECT_EQ(k->CountBegLink() + k->CountEndLink(), 0);
  for (int o = 2; o <= 5; ++o) EXPECT_EQ(g.Link(o)->CountBegLink() + g.Link(o)->CountEndLink(), 0);
  g.Link(5)->AddBegLink(3);
  EXPECT_TRUE(g.DelLink(2));
  EXPECT_EQ(g.Count, 4);
  // The former link 5 now sits in slot 4. Its begin link still reads 3, because deletion moves
  // links without renumbering the joints they hold.
  EXPECT_EQ(g.Link(4)->LinkData.LinkObj, 5);
  EXPECT_EQ(g.Link(4)->GetBegLink(1), 3);
  EXPECT_FALSE(g.DelLink(5));
  TArrGroupLink a;
  a.AddGroup();
  a.AddGroup()->AddLink();
  EXPECT_EQ(a.Count, 2);
  EXPECT_EQ(a.Group(2)->Count, 1);
  a.Clear();
  EXPECT_EQ(a.Group(1), nullptr);
}

}  // namespace
