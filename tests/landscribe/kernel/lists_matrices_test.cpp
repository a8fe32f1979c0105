/*
 * Exercises containers whose positions count from 1: lists that hold lists, matrices kept row by
 * row in a flat list, and lists of box and point records. The tests fill a container through its
 * own calls and read it back, in places by a second path such as the base class's linear position
 * or the raw pointer, which counts from 0. Much of the checking is at the edges: position 0,
 * positions past the end, refused sizes and empty loads. Steps within a test reuse one container,
 * so later expectations depend on the state earlier calls left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "landscribe/kernel/ListsMatrices.h"

namespace {

TPointAttr PA(double x, double y, int eq = 0, int tag = 0) {
  TPointAttr a{};
  a.X = x;
  a.Y = y;
  a.eq = eq;
  a.tag = tag;
  return a;
}

}  // namespace

TEST(ListsOfLists, IntGroupsCopyValuesNotTags) {
  TIntCont src;
  for (int v : {1, 2, 3, 4}) src.AddVal(v);
  src.SetTags(1, 2, 3, 4);
  TArrIntCont groups;
  groups.AddVal(src);
  groups.AddEmptyGroup(2);
  groups.AddEmptyGroup(0);
  ASSERT_EQ(groups.Count(), 3);
  TIntCont* g = groups.GetVal(1);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->Count(), 4);
  EXPECT_EQ(g->GetValue(4), 4);
  int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
  g->GetTags(x1, y1, x2, y2);
  // The -1 starting values would sum to -4 and copied tags to 10, so zero shows that GetTags wrote
  // its outputs and that the group has tags of its own.
  EXPECT_EQ(x1 + y1 + x2 + y2, 0);
  src.SetValue(1, 99);  // the group is a copy
  EXPECT_EQ(g->GetValue(1), 1);
  EXPECT_EQ(groups.GetVal(3)->Count(), 0);
  EXPECT_EQ(groups.GetVal(0), nullptr);
  EXPECT_EQ(groups.GetVal(4), nullptr);
  groups.Clear();
  EXPECT_EQ(groups.Count(), 0);

  TArr3IntCont triples;
  triples.AddEmptyGroups(3);
  triples.GetVal(2)->AddVal(T3Int{1, 2, 3});
  EXPECT_EQ(+triples.GetVal(2)->GetVal(1).Int3, 3);
  EXPECT_EQ(triples.GetVal(4), nullptr);
}

TEST(ListsOfLists, PolylineSetsDeleteAndShift) {
  TArrDoubleDoubleCont lines;
  // Line k has k points with X equal to k, so a line's count and X tell which one it is after a
  // deletion shifts the positions.
  for (int k = 1; k <= 3; ++k) {
    TDoubleDoubleCont l;
    for (int i = 0; i < k; ++i) l.AddVal({double(k), double(i)});
    lines.AddVal(l);
  }
  ASSERT_TRUE(lines.DelVal(1));
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines.GetVal(1)->Count(), 2);
  EXPECT_EQ(+lines.GetVal(2)->GetVal(3).X, 3);
  EXPECT_FALSE(lines.DelVal(3));
  EXPECT_FALSE(lines.DelVal(0));
}

TEST(Matrices, ByteMatrixCells) {
  TMatrByteCont m;
  ASSERT_TRUE(m.SetMatrSize(3, 2));
  EXPECT_EQ(m.Count(), 6);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(m.TByteCont::GetVal(i), 0);
  // The column comes first: in a matrix 3 wide, cell (2, 2) is linear position (2 - 1) * 3 + 2 =
  // 5, raw index 4.
  m.SetVal(2, 2, 7);
  EXPECT_EQ(m.TByteCont::GetVal(5), 7);
  EXPECT_EQ(m.GetPointerToData()[4], 7);
  EXPECT_EQ(m.GetVal(4, 1), 0);
  // Writes outside the matrix are dropped. Unchecked, (0, 1) and (1, 3) would map to linear
  // positions 0 and 7, just off either end of the six cells.
  m.SetVal(0, 1, 9);
  m.SetVal(1, 3, 9);
  for (int i = 1; i <= 6; ++i) EXPECT_NE(m.TByteCont::GetVal(i), 9);
  m.FillAllData(3);
  EXPECT_EQ(m.GetVal(3, 2), 3);
  int w = 0, h = 0;
  m.GetMatrSize(w, h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);

  ASSERT_TRUE(m.SetMatrSize(0, 5));
  m.GetMatrSize(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(m.Count(), 0);
  m.FillAllData(1);
  EXPECT_EQ(m.Count(), 0);

  // Sizes that no list can hold are refused instead of overflowing.
  EXPECT_FALSE(m.SetMatrSize(-1, 4));
  // The product, 10^10 cells, does not fit in a 32-bit int. A refused size leaves the matrix 0 by
  // 0, so the write and read below find no cell.
  EXPECT_FALSE(m.SetMatrSize(100000, 100000));
  m.GetMatrSize(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  m.SetVal(1, 1, 5);
  EXPECT_EQ(m.GetVal(1, 1), 0);
  m.ClearAll();
  EXPECT_EQ(m.Count(), 0);
}

TEST(Matrices, AttrMatrixCells) {
  TMatrAttrCont m;
  ASSERT_TRUE(m.SetMatrSize(2, 3));
  EXPECT_EQ(m.Count(), 6);
  // The last cell of a matrix 2 wide: (3 - 1) * 2 + 2 = 6, the linear position read back below.
  m.SetVal(2, 3, PA(1, 2, 3, 4));
  TPointAttr r = PA(9, 9, 9, 9);
  m.TAttrContMod::GetVal(6, r);
  EXPECT_EQ(+r.tag, 4);
  EXPECT_EQ(+m.GetVal(2, 3).eq, 3);
  EXPECT_EQ(+m.GetVal(3, 1).tag, 0);
  EXPECT_EQ(+m.GetVal(1, 1).X, 0);
  m.ClearAll();
  EXPECT_EQ(+m.GetVal(2, 3).tag, 0);
}

TEST(RecordLists, OutOfRangeReadsKeepTheCallersRecord) {
  TGabCont gabs;
  gabs.AddVal(TObjGab{7, {1, 2, 3, 4}});
  TObjGab g{-1, {9, 9, 9, 9}};
  gabs.GetVal(2, g);
  EXPECT_EQ(+g.NZap, -1);
  EXPECT_EQ(+g.Gab.Xmax, 9);
  gabs.GetVal(0, g);
  EXPECT_EQ(+g.NZap, -1);
  gabs.GetVal(1, g);
  EXPECT_EQ(+g.NZap, 7);
  EXPECT_EQ(+g.Gab.Ymax, 4);

  TAttrContMod pts;
  TPointAttr a = PA(5, 5, 5, 5);
  pts.GetVal(1, a);
  EXPECT_EQ(+a.tag, 5);
  ASSERT_TRUE(pts.SetVal(3, PA(1, 1, 1, 1)));  // past the end: zero records in between
  EXPECT_EQ(pts.Count(), 3);
  pts.GetVal(2, a);
  EXPECT_EQ(+a.tag, 0);
  EXPECT_EQ(+a.X, 0);
}

TEST(RecordLists, AttrPointLoads) {
  const std::vector<TPointDouble> plain = {{1, 2}, {3, 4}, {5, 6}};
  TAttrContMod pts;
  // A record already in the list shows that SetSimpleMetric replaces the contents: the count
  // becomes 3, not 4.
  ASSERT_TRUE(pts.AddVal(PA(0, 0, 3, 3)));
  ASSERT_TRUE(pts.SetSimpleMetric(plain.data(), 3));
  ASSERT_EQ(pts.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const TPointAttr& r = pts.GetPointerToMetric()[i];
    EXPECT_EQ(+r.X, +plain[i].X);
    EXPECT_EQ(+r.Y, +plain[i].Y);
    EXPECT_EQ(+r.eq, 0);
    EXPECT_EQ(+r.tag, 0);
    EXPECT_FALSE(r.inner);
    EXPECT_FALSE(r.see);
  }
  EXPECT_FALSE(pts.SetSimpleMetric(plain.data(), 0));
  EXPECT_EQ(pts.Count(), 0);

  const std::vector<TPointAttr> attr = {PA(0, 0, 1), PA(0.5, 0, 2), PA(0.9, 0, 3), PA(3, 0, 4), PA(3, 0, 5)};
  EXPECT_FALSE(pts.AddMetric(nullptr, 2));
  ASSERT_TRUE(pts.AddMetric(attr.data(), 5));
  ASSERT_TRUE(pts.InsertVal(1, PA(-7, 0, 9)));
  EXPECT_EQ(+pts.GetPointerToMetric()[0].eq, 9);
  // The list holds six records here; unlike SetVal, InsertVal does not fill a gap with zero
  // records.
  EXPECT_FALSE(pts.InsertVal(8, PA(0, 0)));
  TGabarit g{};
  ASSERT_TRUE(pts.CalcGabarit(g));
  EXPECT_EQ(+g.Xmin, -7);
  EXPECT_EQ(+g.Xmax, 3);

  ASSERT_TRUE(pts.SetAttrMetric(attr.data(), 5));
  int del = -1;
  ASSERT_TRUE(pts.DelDblExt(1.0, 1, 5, del));
  EXPECT_EQ(del, 3);  // 0.5 and 0.9 within 1.0 of 0; the second 3 within 1.0 of the first
  ASSERT_EQ(pts.Count(), 2);
  // The first record of a close run survives: eq 4 belongs to the earlier of the two points at X =
  // 3.
  EXPECT_EQ(+pts.GetPointerToMetric()[1].eq, 4);

  ASSERT_TRUE(pts.SetAttrMetric(attr.data(), 5));
  ASSERT_TRUE(pts.DelDblExt(0, 5, 2, del));  // reversed bounds; exact repeats only
  EXPECT_EQ(del, 1);
  EXPECT_EQ(pts.Count(), 4);
  EXPECT_FALSE(pts.DelDblExt(1.0, 4, 4, del));
  EXPECT_FALSE(pts.DelDblExt(-1, 1, 4, del));
  EXPECT_FALSE(pts.SetAttrMetric(nullptr, 3));
  EXPECT_EQ(pts.Count(), 0);
  EXPECT_FALSE(pts.CalcGabarit(g));
}
