// Checks of maps against a classification (counters, lists, found objects,
// the selection made from them, deletion), and the selections of codes and
// records by localisation and attribute.
#include <cstdlib>
#include <vector>

#include "geokern/api/classify.h"
#include "geokern/api/indices.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/ClassifierChecks.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/Redraw.h"
#include "mapops_fixture.h"
#include "platform/ui/application.h"

namespace {

// Runs maps with planted defects through the checks against a classification and compares the
// record numbers that come back. SetUp fills the classification and opens a map of six objects in
// the project; the check, the search and the deletion are all measured on that map, and the faults
// listed in mode 3 are also what the search finds and the deletion removes. The tests of
// localisation and of codes by attribute make maps of their own. Settings for selecting and
// redrawing are globals, so TearDown puts them back.
class ClassifierChecksTest : public MapOpsTest {
 protected:
  void SetUp() override {
    MapOpsTest::SetUp();
    void* cs = z_.Api();
    // A feature is keyed by its eight-digit code followed by the localisation digit: 31100000 as a
    // line gives 311000002. Localisation 9 is matched under 3, so record 2 counts as known and
    // lacks only a graph.
    ASSERT_TRUE(AddFeatureCS(cs, "311000002"));
    ASSERT_TRUE(AddFeatureCS(cs, "711000003"));
    ASSERT_TRUE(AddAttributeCS(cs, "9"));
    ASSERT_TRUE(AddAttributeCS(cs, "300"));
    ASSERT_TRUE(AddGraphCS(cs, "G1"));
    SetGraphIdFT(GetFeatureCS(cs, "311000002"), "g1");  // graphs are found upper-cased
    SetGraphIdFT(GetFeatureCS(cs, "711000003"), "NOPE");
    // The additions went in through the raw handle, so the lists are refreshed before use: the
    // result of Find("300") below is dereferenced at once.
    z_.Features().UpdateFeatures();
    z_.Attributes().UpdateAttributes();
    z_.Graphs().UpdateGraphs();
    // Attribute 300 gets a list of allowed values and 9 gets none, so 9:x passes while 300:6 is a
    // fault; 300:07 passes as 7.
    z_.Attributes().Find("300")->AddValue("5", "");
    z_.Attributes().Find("300")->AddValue("7", "");
    MakeMap("m", {
                     MakeObj("31100000", '2', Line(3), "9:x/"),              // 1 fine
                     MakeObj("71100000", '9', Square(0, 0, 10), "", {}),     // 2 graphless
                     MakeObj("99900000", '1', {{5, 5, 0}}),                  // 3 unknown
                     MakeObj("31100000", '2', Line(3, 20), "300:6/555:q/"),  // 4 two bad attrs
                     MakeObj("31100000", '2', Line(3, 40), "300:07/"),       // 5 allowed 7
                     MakeObj("88800000", '1', {{7, 7, 0}}, "555:z/"),        // 6 unknown, bad attr
                 });
    map_ = OpenInProject("m");
    // The map window draws the selection highlighted.
    ShowSelection = true;
  }
  void TearDown() override {
    ShowSelection = true;
    RedrawState = 1;
    SelectOnSearch = savedSelectOnSearch_;
    MapOpsTest::TearDown();
  }
  // Record numbers in listing order with duplicates kept, so that an object with two faults shows
  // twice. Entries are numbered from 1.
  static std::vector<int32_t> Records(const TSpisok& s) {
    std::vector<int32_t> r;
    TElSpis el{};
    for (int32_t i = 1; i <= s.Count(); ++i) {
      s.Get(i, el);
      r.push_back(el.NumbZap);
    }
    return r;
  }
  TZClassification z_;
  int32_t map_ = 0;
  int32_t savedSelectOnSearch_ = SelectOnSearch;
};

TEST_F(ClassifierChecksTest, CountersAndListsByMode) {
  struct Case {
    // Mode 0 lists unknown objects, 1 attribute faults, 2 objects without a graph, 3 the first two
    // together. The two unknown objects are counted in each mode, listed or not. In mode 3 the
    // second counter is 5: records 3 and 6 unknown, two bad attributes in record 4 and one in
    // record 6.
    int32_t mode;
    std::vector<int32_t> counts;  // the eight counters in argument order
    std::vector<int32_t> listed;
  } cases[] = {
      {0, {6, 2, 2, 2, 0, 0, 0, 0}, {3, 6}},
      {1, {6, 5, 2, 2, 3, 2, 0, 0}, {4, 4, 6}},
      {2, {6, 2, 2, 2, 0, 0, 1, 1}, {2}},
      {3, {6, 5, 2, 2, 3, 2, 0, 0}, {3, 4, 4, 6, 6}},
  };
  for (const Case& c : cases) {
    TSpisok s;
    std::vector<int32_t> n(8, -1);
    ASSERT_TRUE(CheckMapByClassifier(c.mode, map_, z_, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], s));
    EXPECT_EQ(n, c.counts) << c.mode;
    EXPECT_EQ(Records(s), c.listed) << c.mode;
    TElSpis el{};
    s.Get(1, el);
    EXPECT_EQ(el.NumbMapInProject, map_);
    EXPECT_EQ(el.NumbVertex, 1);
    // At the metric centre, the middle vertex: the point (5, 5); the line
    // (20, 20), (21, 22), (22, 24): its first; the square: its second.
    const double want[][2] = {{5, 5}, {20, 20}, {10, 0}, {5, 5}};
    EXPECT_DOUBLE_EQ(el.Xloc, want[c.mode][0]) << c.mode;
    EXPECT_DOUBLE_EQ(el.Yloc, want[c.mode][1]) << c.mode;
  }
  TSpisok s;
  TClassifierCounts c;
  EXPECT_FALSE(CheckMapByClassifier(0, 7, z_, c, s));
}

// Localisation 6 is looked up under its own digit, never under the point's.
TEST_F(ClassifierChecksTest, LocalisationSixUnderItsOwnCode) {
  void* cs = z_.Api();
  // If 6 were looked up under the point's digit, 55500000 would be missing and 44400000 found, and
  // the list would hold record 1 instead of 2.
  ASSERT_TRUE(AddFeatureCS(cs, "555000006"));
  ASSERT_TRUE(AddFeatureCS(cs, "444000001"));
  z_.Features().UpdateFeatures();
  MakeMap("six", {
                     MakeObj("55500000", '6', {{1, 1, 0}}),  // 1 known as 6
                     MakeObj("44400000", '6', {{2, 2, 0}}),  // 2 known only as a point
                     MakeObj("44400000", '1', {{3, 3, 0}}),  // 3 the point itself
                 });
  const int32_t six = OpenInProject("six");
  TSpisok s;
  TClassifierCounts c;
  ASSERT_TRUE(CheckMapByClassifier(0, six, z_, c, s));
  EXPECT_EQ(Records(s), std::vector<int32_t>{2});
  // Map m from SetUp is still open in the project; 3 rather than 9 shows that only the given map
  // is counted.
  EXPECT_EQ(c.Total, 3);
  EXPECT_EQ(c.Unknown, 1);
}

TEST_F(ClassifierChecksTest, FoundObjectsAndSelection) {
  // Setting 0 leaves the earlier selection alone, 1 replaces it and 2 adds to it. The search finds
  // 3, 4, 4, 6, 6, yet each record is selected once.
  for (int32_t sel : {0, 1, 2}) {
    SelObjects->Clear();
    ClearII64(SelObjectsIndex);
    // Selection entries hold the record in X and the map in Y; found objects hold them the other
    // way round. The list and its index describe one selection and are seeded together.
    ASSERT_TRUE(SelObjects->AddVal(TPoint{1, map_}));  // an earlier selection: record 1
    ASSERT_TRUE(InsertII64(SelObjectsIndex, SelKey(map_, 1), 1));
    SelectOnSearch = sel;
    RedrawState = 1;  // the picture current
    TSpisok s;
    FindInfoOutsideClassifier(3, false, z_, s);
    EXPECT_EQ(Records(s), (std::vector<int32_t>{3, 4, 4, 6, 6}));
    ASSERT_EQ(FoundObjects->Count(), 5);
    EXPECT_EQ(FoundObjects->GetVal(2).X, map_);
    EXPECT_EQ(FoundObjects->GetVal(2).Y, 4);
    std::vector<int32_t> selected;
    for (int32_t i = 1; i <= SelObjects->Count(); ++i) selected.push_back(SelObjects->GetVal(i).X);
    const std::vector<int32_t> want = sel == 0   ? std::vector<int32_t>{1}
                                      : sel == 1 ? std::vector<int32_t>{3, 4, 6}
                                                 : std::vector<int32_t>{1, 3, 4, 6};
    EXPECT_EQ(selected, want) << sel;
    // A changed selection that is drawn highlighted makes the picture due
    // for a full redraw.
    EXPECT_EQ(RedrawState, sel == 0 ? 1 : 0) << sel;
  }
  // Not drawn highlighted: the picture stays as it is.
  ShowSelection = false;
  SelObjects->Clear();
  ClearII64(SelObjectsIndex);
  SelectOnSearch = 1;
  RedrawState = 1;
  {
    TSpisok s;
    FindInfoOutsideClassifier(3, false, z_, s);
  }
  EXPECT_EQ(SelObjects->Count(), 3);
  EXPECT_EQ(RedrawState, 1);
  TSpisok s;
  // Emptied while SelectOnSearch is still 1, so that anything selected by the quiet search would
  // show. With true the call fills s and leaves FoundObjects empty.
  SelObjects->Clear();
  FindInfoOutsideClassifier(3, true, z_, s);
  EXPECT_EQ(s.Count(), 5);
  EXPECT_EQ(FoundObjects->Count(), 0);
  EXPECT_EQ(SelObjects->Count(), 0);
}

// The search shows its caption in the progress window and hides it after;
// in a child process with an Application (the window exists only under
// one).
void SearchCaption(TZClassification& Z) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char arg0[] = "tests_mapstore";
  static char* argv[] = {arg0, nullptr};
  ui::Application app(argc, argv);
  TSpisok s;
  FindInfoOutsideClassifier(3, true, Z, s);
  EXPECT_EQ(s.Count(), 5);
  EXPECT_EQ(ProgressForm()->Caption(), "Поиск информации вне классификатора");
  EXPECT_FALSE(ProgressForm()->Visible());
  FreeProgressForm();
  // A failed expectation in the child does not reach the parent by itself; the exit code carries
  // it.
  std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST_F(ClassifierChecksTest, SearchCaption) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SearchCaption(z_), ::testing::ExitedWithCode(0), "");
}

TEST_F(ClassifierChecksTest, DeletesEachListedObjectOnce) {
  // The five faults lie on records 3, 4 and 6, so three objects go although 4 and 6 are listed
  // twice. Records 1, 2 and 5 remain; a missing graph, as in record 2, is not listed in mode 3.
  DeleteInfoOutsideClassifier(3, z_);
  ASSERT_FALSE(ui::RecordedQuestions().empty());
  EXPECT_EQ(ui::RecordedQuestions().back().text, "Удалено 3 объектов");
  TSpisok s;
  TClassifierCounts c;
  ASSERT_TRUE(CheckMapByClassifier(3, map_, z_, c, s));
  EXPECT_EQ(c.Total, 3);
  EXPECT_EQ(c.Errors, 0);
}

TEST_F(ClassifierChecksTest, CodesAndRecordsByLocAndAttr) {
  MakeMap("s", {
                   MakeObj("31240000", '3', Square(0, 0, 5)),          // 1 never an area result
                   MakeObj("71100000", '3', Square(0, 0, 5), "7:a/"),  // 2
                   MakeObj("71200000", '9', Square(0, 0, 5)),          // 3
                   MakeObj("31100000", '2', Line(3), "7:b/"),          // 4
                   MakeObj("31100000", '8', Line(3)),                  // 5
                   MakeObj("71100000", '3', Square(9, 9, 5)),          // 6
                   MakeObj("50000000", '1', {{1, 1, 0}}),              // 7
               });
  ASSERT_TRUE(OpenMap("s"));
  TIntCont l;
  auto vals = [&] {
    std::vector<int32_t> v;
    for (int32_t i = 1; i <= l.Count(); ++i) v.push_back(l.GetValue(i));
    return v;
  };
  // Each code comes once, though 71100000 stands in records 2 and 6. Record 3 is left out:
  // localisation 9 is not taken as 3 here, unlike in the check.
  ASSERT_TRUE(CollectCodesByLoc(3, 1, sf_, l));
  EXPECT_EQ(vals(), (std::vector<int32_t>{31240000, 71100000, 50000000}));
  ASSERT_TRUE(CollectCodesByLoc(0, 8, sf_, l));
  EXPECT_EQ(vals(), (std::vector<int32_t>{31100000}));
  struct Case {
    bool areas;
    int32_t mode;
    const char* mask;
    std::vector<int32_t> recs;
  } cases[] = {
      {true, 0, "*", {2, 3, 6}}, {true, 1, "*", {2}},     {true, -1, "*", {3, 6}},
      {true, 0, "3124*", {}},    {false, 0, "*", {4, 5}}, {false, -1, "311*", {5}},
  };
  for (const Case& c : cases) {
    l.AddVal(99);  // emptied first
    ASSERT_TRUE(c.areas ? SelectAreasByAttr(sf_, c.mode, c.mask, "7", l)
                        : SelectLinesByAttr(sf_, c.mode, c.mask, "7", l));
    EXPECT_EQ(vals(), c.recs) << c.areas << c.mode << c.mask;
  }
  sf_->Close();
  EXPECT_FALSE(SelectAreasByAttr(nullptr, 0, "*", "7", l));
  EXPECT_FALSE(CollectCodesByLoc(3, 0, sf_, l));
}

}  // namespace
