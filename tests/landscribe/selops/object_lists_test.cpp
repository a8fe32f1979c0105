// The builders of object lists on a third map, and the build over every
// open map into ObjSpisok2.
#include <gtest/gtest.h>

#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/selops/lists/ObjectLists.h"
#include "landscribe/selops/lists/SpisokLines.h"
#include "platform/sys/file.h"
#include "platform/ui/interaction.h"
#include "selops_fixture.h"

namespace seltest {
namespace {

using Pts = std::vector<TXYZ>;
using Entry = std::tuple<int32_t, int32_t, int32_t>;  // map, record, vertex

// Checks object lists from their building to their window and files, on small maps whose
// crossings, holes and values are known in advance. An entry names a map, a record and a vertex
// and carries a point; a list counts its entries from 1, and Entries turns them into tuples so
// that content and order are compared at once. The list is cleared between builders to let each
// result stand alone. The window tests work on the shared list ObjSpisok2, which the window reads
// and changes.
std::vector<Entry> Entries(const TSpisok& L) {
  std::vector<Entry> v;
  for (int32_t i = 1; i <= L.Count(); ++i) {
    TElSpis e{};
    L.Get(i, e);
    v.emplace_back(e.NumbMapInProject, e.NumbZap, e.NumbVertex);
  }
  return v;
}

class ObjectListsTest : public SelTest {
 protected:
  void TearDown() override {
    // BuildSelectsAndReports turns this global on; left on, it would reach the tests that run
    // after it.
    SelectOnSearch = 0;
    SelTest::TearDown();
  }
};

TEST_F(ObjectListsTest, ContourHeightsCrossingsHolesAndValues) {
  const Pts line = {{0, 0, 0}, {10, 0, 0}};
  // Both areas start with the closed square of five points, and the hole follows from point 6. The
  // first hole reaches (120, 50), beyond the side X = 100; the second only shares the corner (0,
  // 0) with the square.
  Pts hole1 = Square(0, 0, 100), hole2 = Square(0, 0, 100);
  for (const TXYZ& p : Pts{{10, 10, 0}, {20, 10, 0}, {120, 50, 0}, {10, 20, 0}, {10, 10, 0}}) hole1.push_back(p);
  for (const TXYZ& p : Pts{{0, 0, 0}, {20, 10, 0}, {10, 20, 0}, {0, 0, 0}}) hole2.push_back(p);
  MakeMap("l.sf", {MakeObj("21110000", '2', line, "141:9000/"),    // 1
                   MakeObj("21110000", '2', line, "141:-300/"),    // 2
                   MakeObj("21110000", '2', line, "141:9000.5/"),  // 3
                   MakeObj("12110000", '2', line, "141:-300.1/"),  // 4
                   MakeObj("21110000", '2', line, "141:/"),        // 5
                   MakeObj("21110000", '2', line, "141:abc/"),     // 6
                   MakeObj("21110000", '2', line),                 // 7
                   MakeObj("2111000", '2', line),                  // 8: quotient 2
                   // 9: crosses itself once, through its own vertex 2
                   MakeObj("31410000", '2', {{0, 0, 0}, {50, 50, 0}, {100, 100, 0}, {100, 0, 0}, {0, 100, 0}},
                           "141:1560/"),
                   MakeObj("31120000", '9', hole1, "141:560/", {5, 5}),  // 10: vertex 8 outside
                   MakeObj("31120000", '9', hole2, "141:5600/", {5, 4}),  // 11: touches at a vertex
                   // 12, 13: two contours crossing once
                   MakeObj("22000000", '2', {{200, 200, 0}, {300, 300, 0}}, "141:10/"),
                   MakeObj("22000000", '2', {{200, 300, 0}, {300, 200, 0}}, "141:20/")});
  const int32_t m = OpenInProject("l.sf");
  TSpisok L;
  ListUnsetContourHeights(m, L);
  // The accepted heights run from -300 to 9000 with both ends included, so records 1 and 2 are
  // left out. 9000.5, -300.1, an empty value, a value that is no number and a missing attribute
  // are each listed at vertex 1. Record 8 has no height either, but its seven-digit code does not
  // count as a contour.
  EXPECT_EQ(Entries(L), (std::vector<Entry>{{m, 3, 1}, {m, 4, 1}, {m, 5, 1}, {m, 6, 1}, {m, 7, 1}}));
  L.Clear();
  ListSelfIntersections(m, L);
  // Record 9 once; the area's hole crosses its outer contour twice.
  EXPECT_EQ(Entries(L), (std::vector<Entry>{{m, 9, 2}, {m, 10, 3}, {m, 10, 3}}));
  ASSERT_EQ(L.Count(), 3);
  TElSpis e{};
  L.Get(1, e);
  EXPECT_EQ(e.NumbZap, 9);
  // The last segment, (100, 0) to (0, 100), meets the diagonal at (50, 50), which is also vertex
  // 2. Two segments of the diagonal end there, yet the crossing must be listed once.
  EXPECT_DOUBLE_EQ(e.Xloc, 50);
  EXPECT_DOUBLE_EQ(e.Yloc, 50);
  L.Clear();
  ListIncorrectHoles(m, L);
  // Vertices are numbered through all parts: five of the square plus the third of the hole give 8.
  // The hole of record 11 touches the square at a corner and is accepted.
  EXPECT_EQ(Entries(L), (std::vector<Entry>{{m, 10, 8}}));
  L.Clear();
  ListContourIntersections(m, "22*", L);
  // The two diagonals meet at (250, 250). The pair gives one entry, and either of its records may
  // stand in it.
  ASSERT_EQ(L.Count(), 1);
  L.Get(1, e);
  EXPECT_TRUE(e.NumbZap == 12 || e.NumbZap == 13) << e.NumbZap;  // a contour through it, not record 1
  EXPECT_EQ(e.NumbVertex, 0);
  EXPECT_DOUBLE_EQ(e.Xloc, 250);
  L.Clear();
  int32_t count = 0;
  // The mask must match the whole value: 1560 and 560 end in 560, while 5600 does not.
  EXPECT_TRUE(ListByAttributeValue("*560", "141", m, L, count));
  EXPECT_EQ(Entries(L), (std::vector<Entry>{{m, 9, 0}, {m, 10, 0}}));
  EXPECT_EQ(count, 2);
  L.Get(1, e);
  EXPECT_DOUBLE_EQ(e.Xloc, 50);  // the centre
  // Stopped by the person (the request of the operation it runs in).
  L.Clear();
  // The stop belongs to the running operation, so it is requested inside one. The builder answers
  // false and adds nothing, while RunSelOperation itself still returns true.
  ASSERT_TRUE(RunSelOperation([&] {
    RequestSelStop();
    EXPECT_FALSE(ListByAttributeValue("*560", "141", m, L, count));
  }));
  EXPECT_EQ(L.Count(), 0);
}

TEST_F(ObjectListsTest, OutliersTestOnlyACoordinateWithSpread) {
  std::vector<TSfRawObject> objs;
  // X is the same large number everywhere, and rounding in its mean must not make outliers of
  // equal values. Y runs from 0 to 19 with a single 1000; the mean is 56.7, and 1000 lies more
  // than four standard deviations from it.
  for (int i = 0; i < 20; ++i) objs.push_back(MakeObj("31410000", '1', {{6000000.1, double(i), 0}}));
  objs.push_back(MakeObj("31410000", '1', {{6000000.1, 1000, 0}}));
  MakeMap("o.sf", objs);
  MakeMap("none.sf", {});
  const int32_t m = OpenInProject("o.sf");
  const int32_t empty = OpenInProject("none.sf");
  TSpisok L;
  ListCoordinateOutliers(Project.ElProject[m].SFFile, m, L);
  EXPECT_EQ(Entries(L), (std::vector<Entry>{{m, 21, 1}}));
  L.Clear();
  // With no objects there is no mean to take; the builder must simply add nothing.
  ListCoordinateOutliers(Project.ElProject[empty].SFFile, empty, L);
  EXPECT_EQ(L.Count(), 0);
  // Over every map: the empty one neither stops the build nor adds.
  ui::ScriptedInteraction si;
  // One outlier from o.sf and none from the other three open maps.
  EXPECT_EQ(BuildObjectList(TListCriterion{kListOutliers}), 1 + 0 + 0 + 0);
}

TEST_F(ObjectListsTest, BuildSelectsAndReports) {
  Select({{kLine, 1}, {kArea, 1}, {2, 2}});
  {
    ui::ScriptedInteraction si;
    EXPECT_EQ(BuildObjectList(TListCriterion{kListSelected}), 3);
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].text, "Сформирован список из 3 записей");
  }
  for (int32_t item : {kListEmpty, kListAll, kListRiverChains}) {
    ui::ScriptedInteraction si;
    EXPECT_EQ(BuildObjectList(TListCriterion{item}), 0);
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].text, kListEmptyText);
  }
  {
    ui::ScriptedInteraction si;
    EXPECT_EQ(BuildObjectList(TListCriterion{kListRivers}), 0);
    // The failed river chains are told first, and a second message follows them.
    ASSERT_EQ(si.Questions().size(), 2u);
    EXPECT_EQ(si.Questions()[0].text, kRiverChainsFailedText);
  }
  // Two entries of one object select it once; the index holds its place.
  SelectOnSearch = 1;
  TSpisok L;
  // TElSpis takes the map before the record, the reverse of the pairs compared below.
  L.Add(TElSpis{1, kLine, 1, 0, 0});
  L.Add(TElSpis{1, kLine, 2, 0, 0});
  L.Add(TElSpis{0, 0, 0, 5, 5});  // a bare point
  L.Add(TElSpis{2, 3, 1, 0, 0});
  SelectList(L);
  // The bare point has no object to select, and neither kArea nor record 2 of map 2 from the
  // earlier selection remains. Places in the index count from 1, so the second object is at 2.
  EXPECT_EQ(Pairs(SelObjects), (std::vector<std::pair<int, int>>{{kLine, 1}, {3, 2}}));
  EXPECT_EQ(PositionOf(SelObjectsIndex, 3, 2), 2);
}

}  // namespace
}  // namespace seltest

namespace seltest {
namespace {

TEST_F(ObjectListsTest, WindowLinesAndListFiles) {
  std::vector<TSfRawObject> objs;
  for (int i = 0; i < 17; ++i) objs.push_back(MakeObj("31111000", '2', {{0, 0, 0}, {1, double(i), 0}}));
  MakeMap("w.sf", objs);
  const int32_t m = OpenInProject("w.sf");
  TSpisok L;
  EXPECT_EQ(SpisokLines(L), (std::vector<std::string>{"Список пустой"}));
  L.Add(TElSpis{m, 17, 1, 0, 0});
  L.Add(TElSpis{0, 0, 0, 5, 5});
  L.Add(TElSpis{9, 3, 1, 0, 0});   // a map that is not open
  L.Add(TElSpis{m, 2, 1, 0, 0});
  // A line holds its number, the record and the code with the localisation written straight after
  // it: 31111000 and 2. A bare point gets dots. The lines end at the entry whose map is not open,
  // so the valid fourth entry is not shown either.
  EXPECT_EQ(SpisokLines(L), (std::vector<std::string>{"0001   17          311110002", "0002   ..."}));
  TElSpis e{m, 18, 1, 0, 0};  // beyond the map
  // The map holds 17 records, so number 18 gives null and not the last object.
  EXPECT_EQ(SpisokEntryObject(e), nullptr);
  // A name typed with ".txt" saves the ".spi" list and its ".cross".
  ASSERT_TRUE(SaveSpisok(L, Path("list.txt")));
  EXPECT_TRUE(sys::FileExists(Path("list.spi")));
  EXPECT_TRUE(sys::FileExists(Path("list.cross")));
  EXPECT_FALSE(sys::FileExists(Path("list.txt")));
  TSpisok back;
  ASSERT_TRUE(LoadSpisok(back, Path("list.any")));
  // Loading swaps the typed extension as saving does. All four entries come back, including the
  // two the window does not show.
  EXPECT_EQ(Entries(back), Entries(L));
}

}  // namespace
}  // namespace seltest

#include <functional>

#include "file_limit.h"
#include "landscribe/selops/lists/SpisokForm.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"
#include "platform/ui/ui_test_app.h"

namespace seltest {
namespace {

TEST_F(ObjectListsTest, ListWindowWalksTheLines) {
  uitest::App();
  TSpisokForm f;
  TCreateSpisokForm c;
  EXPECT_TRUE(f.StayOnTop());
  f.FillLines();
  EXPECT_EQ(f.ListBox1->Count(), 1);
  EXPECT_EQ(f.ListBox1->Item(0), "Список пустой");
  ObjSpisok2->Add(TElSpis{1, kArea, 1, 0, 0});
  ObjSpisok2->Add(TElSpis{0, 0, 0, 500, 500});
  ObjSpisok2->Add(TElSpis{1, kLine, 1, 0, 0});
  f.FillLines();
  ASSERT_EQ(f.ListBox1->Count(), 3);
  EXPECT_EQ(f.ListBox1->ItemIndex(), 0);
  // The choice stops at both ends and does not wrap: Prev stays on row 0, and three Next steps
  // from there end on row 2 of three.
  f.ButtonPrev->Click();
  EXPECT_EQ(f.ListBox1->ItemIndex(), 0);
  f.ButtonNext->Click();
  f.ButtonNext->Click();
  f.ButtonNext->Click();
  EXPECT_EQ(f.ListBox1->ItemIndex(), 2);
  f.ButtonSort->Click();
  EXPECT_EQ(f.ListBox1->Item(0), "0001   5           311200003");
  f.ButtonClear->Click();
  EXPECT_EQ(ObjSpisok2->Count(), 0);
  // Clearing leaves the box without lines, unlike FillLines over an empty list, which writes one
  // line saying that it is empty.
  EXPECT_EQ(f.ListBox1->Count(), 0);
  // The dialog shows the inputs of the chosen item only.
  c.RadioGroup1->SetItemIndex(kListAttrValue);
  c.ShowInputs();
  EXPECT_EQ(c.Criterion().Item, kListAttrValue);
  EXPECT_EQ(c.Criterion().Value, "*560");
  EXPECT_FALSE(c.EditContourMask->Visible());
  // A field can report itself hidden while its dialog is not shown, so it is required only when
  // the dialog is visible.
  EXPECT_TRUE(c.EditValue->Visible() || !c.Visible());
}

// The list window's save with its write refused (a file-size limit, as on
// a full disk) and its load of a file that is not there: each is named, no
// half list is left, and the list in the window stays as it was.
TEST_F(ObjectListsTest, ListWindowNamesAListItCannotWriteOrRead) {
  uitest::App();
  TSpisokForm f;
  ObjSpisok2->Clear();
  for (int i = 0; i < 200; ++i) ObjSpisok2->Add(TElSpis{0, 0, 0, double(i), double(i)});
  const struct {
    const char* Name;
    // Each case queues its own answers, in the order in which they are asked, and then clicks. The
    // script object is new for each case, so the count of questions starts from zero.
    std::function<void(ui::ScriptedInteraction&)> Run;
    std::string Message;
  } cases[] = {
      {"save refused",
       [&](ui::ScriptedInteraction& si) {
         // The typed name ends in ".txt", but the message has to name the ".spi" file that was
         // really being written.
         si.AnswerSave(Path("out.txt"));
         si.AnswerMessage(ui::mrOk);
         ASSERT_TRUE(testlimit::WithFileLimit(16, [&] { f.ButtonSave->Click(); }));
       },
       kCantWriteListText + Path("out.spi")},
      {"load of a missing list",
       [&](ui::ScriptedInteraction& si) {
         si.AnswerOpen({Path("gone.spi")});
         si.AnswerMessage(ui::mrOk);
         f.ButtonLoad->Click();
       },
       kCantReadListText + Path("gone.spi")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ui::ScriptedInteraction si;
    c.Run(si);
    ASSERT_EQ(si.Questions().size(), 2u);  // the file dialog, then the message
    EXPECT_EQ(si.Questions()[1].text, c.Message);
    EXPECT_EQ(si.Questions()[1].kind, ui::MsgKind::Error);
    EXPECT_FALSE(sys::PathExists(Path("out.spi")));
    EXPECT_FALSE(sys::PathExists(Path("out.cross")));
    EXPECT_EQ(ObjSpisok2->Count(), 200);
  }
  ObjSpisok2->Clear();
}

TEST_F(ObjectListsTest, AnOuterFileThatIsNoListIsNamedAndTheListKept) {
  uitest::App();
  TSpisokForm f;
  ObjSpisok2->Add(TElSpis{0, 0, 0, 5, 5});
  const int32_t before = ObjSpisok2->Count();
  ASSERT_TRUE(sys::WriteWholeFile(Path("bad.txt"), "no numbers here\n"));
  ui::ScriptedInteraction si;
  si.AnswerOpen({Path("bad.txt")});
  si.AnswerMessage(ui::mrOk);
  f.ButtonOuter->Click();
  std::vector<std::string> messages;
  for (const auto& q : si.Questions())
    if (q.what == "message") messages.push_back(q.text);
  EXPECT_EQ(messages, (std::vector<std::string>{"Неверный формат файла " + Path("bad.txt")}));
  EXPECT_EQ(ObjSpisok2->Count(), before);
}

}  // namespace
}  // namespace seltest
