// The page "Подписи": captions made from an attribute, the three recodings,
// captions of duplicated names, thinning and conversion of multi-part
// captions; one table of the page's cases, maps checked through ISFFile.
#include <gtest/gtest.h>

#include "landscribe/mapstore/SfFile.h"
#include "landscribe/selops/labels/LabelOps.h"
#include "window_fixture.h"
#include "command_guard.h"

namespace seltest {
namespace {

// Fixture for the caption tests. It adds two things to MapOpsTest: a stub view, from which the
// tests read the status text an operation leaves, and Only(), which swaps the whole project for a
// single map, so object numbers start from 1 in slot 1 for each scenario.
class LabelsTest : public MapOpsTest {
 protected:
  void SetUp() override {
    MapOpsTest::SetUp();
    SetSelectionView(&view_);
  }
  void TearDown() override {
    // The view is a member of the fixture, so its pointer is withdrawn before the base teardown
    // runs and before the member itself is destroyed. Otherwise a later status message could go to
    // a dead object.
    SetSelectionView(nullptr);
    MapOpsTest::TearDown();
  }
  // Opens a fresh map of these objects alone in slot 1 (extent 0..1000).
  ISFFile* Only(const std::string& name, const std::vector<TSfRawObject>& objs) {
    // Slots count from 1. Each open file is closed while Count still tells how many there are;
    // zeroing Count first would make this loop do nothing. The selection is emptied as well, so a
    // test must call AppendToSelection after Only(), not before it.
    for (int32_t k = 1; k <= Project.Count; ++k) Project.ElProject[k].SFFile->Close();
    Project.Count = 0;
    ClearSelection();
    MakeMap(name, objs);
    EXPECT_EQ(OpenInProject(name), 1);
    Project.ElProject[1].GabaritGauss = TGabarit{0, 0, 1000, 1000};
    return Project.ElProject[1].SFFile;
  }
  // The selection as (object number, map slot) pairs in selection order: {3, 1} is the third
  // object of the map in slot 1. GetVal is read from 1 up to and including Count().
  static std::vector<std::pair<int, int>> SelPairs() {
    std::vector<std::pair<int, int>> v;
    for (int32_t i = 1; i <= SelObjects->Count(); ++i) v.push_back({SelObjects->GetVal(i).X, SelObjects->GetVal(i).Y});
    return v;
  }
  TStubView view_;
};

// The height grows as the square of the index, so Line(5) gives (100,200), (110,201), (120,204),
// (130,209), (140,216). No two vertices share a coordinate, so an expected position tells exactly
// which vertex was taken.
std::vector<TXYZ> Line(int n) {
  std::vector<TXYZ> v;
  for (int i = 0; i < n; ++i) v.push_back({100.0 + 10 * i, 200.0 + i * i, 0});
  return v;
}

TEST(LabelCodes, ObjectAndSxfTables) {
  const std::pair<const char*, const char*> obj[] = {
      {"11000000", "88210000"}, {"21210000", "88210000"}, {"31220000", "88310000"}, {"31111000", "88310000"},
      {"31210000", "88320000"}, {"31112000", "88320000"}, {"31211000", "88330000"}, {"31114000", "88330000"},
      {"31300000", "88340000"}, {"41100000", "88410000"}, {"41200000", "88420000"}, {"41300000", "88430000"},
      {"41900000", "88430000"}, {"42000000", "88440000"}, {"41000000", "88440000"}, {"51000000", "88510000"},
      {"81000000", "88810000"}, {"91000000", ""},         {"", ""},                 {"  31111000", "88310000"},
  };
  // An empty expected code stands for "no rule matched", where the answer depends on the default
  // passed in: 88000000 when creating, 88910000 when recoding. Codes with a rule must give the
  // same result with both. The entry with leading spaces must match as if they were absent.
  for (auto [code, want] : obj) {
    EXPECT_EQ(LabelCodeForObjectCode(code, kCreateDefaultLabel), *want ? want : "88000000") << code;
    EXPECT_EQ(LabelCodeForObjectCode(code, kRecodeDefaultLabel), *want ? want : "88910000") << code;
  }
  struct Sxf {
    const char *a, *b, *c, *want;
  } sxf[] = {
      {"910200004", "4", "6", "88430000"},  {"910200004", "4", "5", "88910000"},
      {"920000004", "1", "80", "88430000"}, {"920000004", "2", "38", "88430000"},
      {"920000004", "4", "4", "88430000"},  {"920000004", "4", "64", "88420000"},
      {"920000004", "5", "25", "88430000"}, {"911900004", "17", "", "88410000"},
      {"911900004", "35", "99", "88410000"}, {"911700004", "15", "x", "88420000"},
      {"911500004", "25", "18", "88430000"}, {"910600004", "6", "", "88430000"},
      {"911900004", "", "", "88910000"},     {"123", "17", "", "88910000"},
  };
  // The third value matters only for some codes: 910200004 with "4" gives 88430000 for "6" but the
  // fallback 88910000 for "5", while 911900004 gives 88410000 with the third value empty or "99".
  // An empty second value or an unknown first one also ends in 88910000.
  for (const Sxf& s : sxf) EXPECT_EQ(LabelCodeForSxfCode(s.a, s.b, s.c), s.want) << s.a << " " << s.b << " " << s.c;
}

TEST_F(LabelsTest, CreatedCaptions) {
  // A closed ring whose first point is repeated at the end. The mean counts that repeat: X is
  // (100+100+300+320+100)/5 = 184 and Y is (100+400+450+120+100)/5 = 234. Over the four distinct
  // corners it would be 205 and 267.5.
  const std::vector<TXYZ> area = {{100, 100, 0}, {100, 400, 0}, {300, 450, 0}, {320, 120, 0}, {100, 100, 0}};
  struct Case {
    const char* Name;
    TSfRawObject Obj;
    int32_t Placement;
    const char* Want;  // label code; "" no caption
    TXYZ At;
    // Expected value of attribute 172 on the new caption: "2" when the source is a line, the
    // multi-part one included, and "1" for points and areas.
    const char* Kind;  // "172"
  } cases[] = {
      {"river", MakeObj("31111000", '2', Line(5), "180:Волга/"), 0, "88310000", {110, 201, 0}, "2"},
      {"area mean", MakeObj("41100000", '3', area, "180:Поле/"), 1, "88410000", {184, 234, 0}, "1"},
      {"area corner", MakeObj("41100000", '3', area, "180:Поле/"), 0, "88410000", {300, 450, 0}, "1"},
      {"413", MakeObj("41300000", '1', {{5, 6, 0}}, "180:Село/"), 0, "88430000", {5, 6, 0}, "1"},
      {"9xxx", MakeObj("91000000", '1', {{5, 6, 0}}, "180:Что-то/"), 0, "88000000", {5, 6, 0}, "1"},
      {"one-point line", MakeObj("31120000", '2', {{7, 8, 0}}, "180:Ручей/"), 0, "88340000", {7, 8, 0}, "2"},
      {"multi-part line", MakeObj("31120000", '8', Line(6), "180:Ока/", {3, 3}), 0, "88340000", {100, 200, 0}, "2"},
      {"UNK", MakeObj("31111000", '2', Line(3), "180:UNKNOWN/"), 0, "", {}, ""},
      {"N_P", MakeObj("31111000", '2', Line(3), "180:река N_P/"), 0, "", {}, ""},
      {"empty", MakeObj("31111000", '2', Line(3), "180:/"), 0, "", {}, ""},
      {"absent", MakeObj("31111000", '2', Line(3), "9:Волга/"), 0, "", {}, ""},
      {"caption", MakeObj("88310000", '4', Line(2), "180:Волга/"), 0, "", {}, ""},
  };
  int k = 0;
  for (const Case& c : cases) {
    ISFFile* sf = Only("c" + std::to_string(k++) + ".sf", {c.Obj});
    const int32_t made = testguard::AsCommand([&] { return CreateLabelsFromAttribute("180", false, c.Placement); });
    const std::vector<TReadObj> objs = ReadObjects(sf);
    // For a refused source the map must still hold the source alone. The loop moves on here
    // because there is no second object to look at.
    if (*c.Want == 0) {
      EXPECT_EQ(made, 0) << c.Name;
      EXPECT_EQ(objs.size(), 1u) << c.Name;
      continue;
    }
    EXPECT_EQ(made, 1) << c.Name;
    // Fatal on purpose, since the next line indexes the second object. The caption is expected
    // after its source.
    ASSERT_EQ(objs.size(), 2u) << c.Name;
    const TReadObj& l = objs[1];
    EXPECT_EQ(l.Code, c.Want) << c.Name;
    EXPECT_EQ(l.Loc, 4) << c.Name;
    ASSERT_EQ(l.Points.size(), 2u) << c.Name;
    EXPECT_DOUBLE_EQ(l.Points[0].X, c.At.X) << c.Name;
    EXPECT_DOUBLE_EQ(l.Points[0].Y, c.At.Y) << c.Name;
    EXPECT_DOUBLE_EQ(l.Points[1].X, c.At.X) << c.Name;
    // A caption is a two-point line: it starts at the chosen position and ends 100 units higher at
    // the same X.
    EXPECT_DOUBLE_EQ(l.Points[1].Y, c.At.Y + 100) << c.Name;
    std::string name;
    // Cuts the name out between the first colon and the first slash, "180:Волга/" giving "Волга".
    // This works because each source in the table carries a single attribute. The caption must
    // then read "9:Волга/192:31111000/172:2": the text, the code of its source and the kind.
    const size_t a = c.Obj.AttribLine.find(':'), b = c.Obj.AttribLine.find('/');
    name = c.Obj.AttribLine.substr(a + 1, b - a - 1);
    EXPECT_EQ(l.Attr, "9:" + name + "/192:" + c.Obj.Code + "/172:" + c.Kind) << c.Name;
  }
  // This is the status of the last table case, which makes no caption. Adding a case that does
  // make one at the end of the table would change the expected number.
  EXPECT_EQ(view_.Status, " Сформировано 0 подписей");
  // Degrees: 100 m at 30 m per arc second.
  MetricCoords = false;
  ISFFile* sf = Only("deg.sf", {MakeObj("31111000", '2', Line(5), "180:Волга/")});
  testguard::AsCommand([&] { CreateLabelsFromAttribute("180", false, 0); });
  // The caption starts at the line's second vertex, Y = 201, and its length is 100 / 30 / 3600,
  // about 0.000926 degrees.
  EXPECT_DOUBLE_EQ(ReadObjects(sf)[1].Points[1].Y, 201 + 100.0 / 30 / 3600);
  // Only the selected ones.
  MetricCoords = true;
  sf = Only("sel.sf", {MakeObj("31111000", '2', Line(5), "180:А/"), MakeObj("31111000", '2', Line(5), "180:Б/")});
  EXPECT_TRUE(AppendToSelection(2, 1));
  EXPECT_EQ(testguard::AsCommand([&] { return CreateLabelsFromAttribute("180", true, 0); }), 1);
  // The third object is the new caption, after the two sources. Its text must come from the
  // selected second line, not from the first.
  EXPECT_NE(ReadObjects(sf)[2].Attr.find("9:Б/"), std::string::npos);
  EXPECT_GT(Project.ElProject[1].RankOut->SpisCont[9].Count(), 0);  // captions are drawn
}

TEST_F(LabelsTest, Recodings) {
  ISFFile* sf = Only("r.sf", {MakeObj("11111111", '4', Line(2), "192:31211000/"),  // 1 -> 88330000
                              MakeObj("11111111", '4', Line(2), "192:река/"),      // 2 -> 88910000
                              MakeObj("11111111", '4', Line(2), "192:/"),          // 3 -> 88910000
                              MakeObj("11111111", '4', Line(2), "9:МОСКВА/"),      // 4 keeps by link
                              MakeObj("11111111", '7', Line(4), "192:91000000/", {2, 2}),  // 5 -> 88910000
                              MakeObj("31211000", '2', Line(2), "192:41300000/")});        // not a caption
  // The lambda holds sf by reference, so after each reassignment below it reads the map opened
  // last.
  auto codes = [&] {
    std::vector<std::string> v;
    for (const TReadObj& o : ReadObjects(sf)) v.push_back(o.Code);
    return v;
  };
  // Four codes change here but 2 is reported, so the result is not the number of captions whose
  // code changed. The line object keeps its code although it has attribute 192.
  EXPECT_EQ(testguard::AsCommand([&] { return RecodeLabelsByLink(false); }), 2);
  EXPECT_EQ(codes(), (std::vector<std::string>{"88330000", "88910000", "88910000", "11111111", "88910000", "31211000"}));
  EXPECT_EQ(view_.Status, "Подписей 5  Перекодировано 2");

  // By unique name: МОСКВА twice (any case) is not a name; Волга once is.
  sf = Only("n.sf", {MakeObj("41100000", '1', {{1, 1, 0}}, "180:Москва/"),
                     MakeObj("31111000", '2', Line(2), "180:МОСКВА/"),
                     MakeObj("31120000", '2', Line(2), "180:Волга/"),
                     MakeObj("11111111", '4', Line(2), "9:МОСКВА/"),
                     MakeObj("11111111", '4', Line(2), "9:волга/"),
                     MakeObj("11111111", '4', Line(2), "9:Ока/")});
  // Only Волга is left as a unique name. The caption "волга" matches it without regard to case and
  // gets 88340000 from the source code 31120000. МОСКВА is ambiguous and Ока has no source, so
  // both captions keep their codes.
  EXPECT_EQ(testguard::AsCommand([&] { return RecodeLabelsByName(false); }), 1);
  EXPECT_EQ(codes(), (std::vector<std::string>{"41100000", "31111000", "31120000", "11111111", "88340000", "11111111"}));
  EXPECT_EQ(view_.Status, "  Проиндексировано объектов (с 180 атр.) 1  Подписей 3  Прав.перекод. 1");

  // By the SXF attributes.
  sf = Only("s.sf", {MakeObj("11111111", '4', Line(2), "199:911900004/195:17/214:77/"),
                     MakeObj("11111111", '4', Line(2), "199:911900004/"),
                     MakeObj("11111111", '4', Line(2), "199:123456789/195:1/"),
                     MakeObj("11111111", '4', Line(2), "199:abc/195:17/"),
                     MakeObj("11111111", '4', Line(2), "195:17/")});
  EXPECT_TRUE(AppendToSelection(1, 1));
  EXPECT_TRUE(AppendToSelection(2, 1));
  // With the flag set only the two selected captions are touched; the other three keep 11111111.
  EXPECT_EQ(testguard::AsCommand([&] { return RecodeLabelsBySxfCode(true); }), 2);
  EXPECT_EQ(codes(), (std::vector<std::string>{"88410000", "88910000", "11111111", "11111111", "11111111"}));
  ClearSelection();
  // The whole map is processed now. The result is 3 although only the third and fourth codes
  // change, so at least one caption whose code stays the same is counted. The last caption has no
  // attribute 199 and is left alone.
  EXPECT_EQ(testguard::AsCommand([&] { return RecodeLabelsBySxfCode(false); }), 3);
  EXPECT_EQ(codes(), (std::vector<std::string>{"88410000", "88910000", "88910000", "88910000", "11111111"}));
}

TEST_F(LabelsTest, DuplicatedNamesSelectTheirCaptions) {
  Only("d.sf", {MakeObj("41100000", '1', {{1, 1, 0}}, "180:Москва/"),
                MakeObj("31111000", '2', Line(2), "180:МОСКВА/"),
                MakeObj("11111111", '4', Line(2), "9:МОСКВА/"),
                MakeObj("11111111", '7', Line(4), "9:москва/", {2, 2}),
                MakeObj("11111111", '4', Line(2), "9:Волга/"),
                MakeObj("31111000", '2', Line(2), "9:МОСКВА/")});
  // The result counts the repeated names, one here, while the status also gives the two captions
  // found. Both captions match in either letter case and as localisation 4 or 7; the last object
  // has the same text but is a line, so it is not selected.
  EXPECT_EQ(SelectLabelsOfDuplicateNames(false), 1);
  EXPECT_EQ(SelPairs(), (std::vector<std::pair<int, int>>{{3, 1}, {4, 1}}));
  EXPECT_EQ(view_.Status, "Объектов с одинаковыми атрибутами 1  Найдено подписей 2");
}

// A caption its map will not take back stops the conversion: the map's
// file is named, no count of work is shown and the caption stays as it was.
TEST_F(LabelsTest, ARefusedConversionIsToldWithoutACount) {
  Only("r.sf", {MakeObj("88310000", '7', {{0, 0, 0}, {0, 5, 0}, {0, 10, 0}, {0, 15, 0}, {0, 20, 0}, {0, 25, 0}},
                        "9:abc/", {2, 2, 2})});
  {
    TRefusingMetricSF refusing;
    TSlotStandIn in(1, refusing);
    ui::ScriptedInteraction si;
    EXPECT_EQ(testguard::AsCommand([&] { return ConvertPolyLabels(TPolyLabelOptions{}); }), 0);
    // The same text is expected in the single question and in the status, which rules out the
    // usual line with counts of processed and corrected objects.
    const std::string told = kCantWriteLabelsText + Project.ElProject[1].FileName;
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].text, told);
    EXPECT_EQ(view_.Status, told);
  }
  const TReadObj o = ReadObjects(Project.ElProject[1].SFFile)[0];
  EXPECT_EQ(o.Loc, 7);
  EXPECT_EQ(o.Parts, (std::vector<int32_t>{2, 2, 2}));
}

TEST_F(LabelsTest, ThinningAndConversion) {
  std::vector<TXYZ> two = {{0, 0, 0}, {0, 10, 0}, {0, 20, 0}, {0, 30, 0}, {5, 0, 0}, {5, 10, 0}, {5, 20, 0}, {5, 30, 0}};
  ISFFile* sf = Only("p.sf", {MakeObj("88310000", '7', two, "9:ab/", {4, 4}),
                              MakeObj("88310000", '4', {{0, 0, 0}, {0, 10, 0}, {0, 20, 0}, {1, 30, 0}}, "9:x/")});
  // A caption of three characters in three two-point parts, all options:
  // one part of localisation 4 holding points 1, 2, 4 and 6.
  sf = Only("abc.sf", {MakeObj("88310000", '7', {{0, 0, 0}, {0, 5, 0}, {0, 10, 0}, {0, 15, 0}, {0, 20, 0}, {0, 25, 0}},
                               "9:abc/", {2, 2, 2})});
  EXPECT_EQ(testguard::AsCommand([&] { return ConvertPolyLabels(TPolyLabelOptions{}); }), 1);
  {
    const TReadObj o = ReadObjects(sf)[0];
    EXPECT_EQ(o.Loc, 4);
    EXPECT_EQ(o.Parts, (std::vector<int32_t>{4}));
    ASSERT_EQ(o.Points.size(), 4u);
    // The kept points are the start of the first part and the end of each part: three parts give
    // four points.
    const double ys[] = {0, 5, 15, 25};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(o.Points[size_t(i)].Y, ys[i]);
  }
  EXPECT_EQ(view_.Status, " Обработано 1 объектов  Исправлено 1");
  struct Case {
    TPolyLabelOptions O;
    int32_t Loc;
    std::vector<TXYZ> Want;
  } cases[] = {
      // all options: one part of localisation 4 without points 3, 5, 7
      {{false, true, true, 1}, 4, {{0, 0, 0}, {0, 10, 0}, {0, 30, 0}, {5, 10, 0}, {5, 30, 0}}},
      {{false, false, true, 2}, 4, {{0, 0, 0}, {0, 10, 0}}},
      {{false, false, true, 0}, 4, two},
      {{false, false, false, 1}, 7, two},
  };
  for (const Case& c : cases) {
    // The conversion rewrites the map, so each case starts from a fresh one. The eight points are
    // split into four parts of two.
    sf = Only("p.sf", {MakeObj("88310000", '7', two, "9:ab/", {2, 2, 2, 2})});
    // "ab": two characters, four two-point parts: the parts fit the text.
    const int32_t n = testguard::AsCommand([&] { return ConvertPolyLabels(c.O); });
    const std::vector<TReadObj> o = ReadObjects(sf);
    EXPECT_EQ(o[0].Loc, c.Loc);
    if (c.O.Synchronize) continue;  // the fitting is the map store's, checked there
    EXPECT_EQ(n, c.O.ToSimple ? 1 : 0);
    ASSERT_EQ(o[0].Points.size(), c.Want.size());
    for (size_t i = 0; i < c.Want.size(); ++i) {
      EXPECT_DOUBLE_EQ(o[0].Points[i].X, c.Want[i].X) << i;
      EXPECT_DOUBLE_EQ(o[0].Points[i].Y, c.Want[i].Y) << i;
    }
  }
  // Thinning: the sharp turn goes, the wide one stays.
  sf = Only("t.sf", {MakeObj("88310000", '4', {{0, 0, 0}, {0, 10, 0}, {1, 2, 0}, {0, 30, 0}}, "9:x/"),
                     MakeObj("88310000", '4', {{0, 0, 0}, {0, 10, 0}}, "9:y/")});
  // Both inner vertices turn sharply, at about 7 and 5 degrees. Once either is removed the other
  // opens to about 151 or 180 degrees, above the limit of 120, so three points remain. The second
  // caption has no inner vertex and is not counted.
  EXPECT_EQ(testguard::AsCommand([&] { return ThinCaptionLines(120); }), 1);
  EXPECT_EQ(ReadObjects(sf)[0].Points.size(), 3u);
  EXPECT_EQ(view_.Status, " Исправлено 1 метрик текстовых объектов");
}

}  // namespace
}  // namespace seltest

namespace seltest {
namespace {

// The page's buttons run the operations with its controls' values.
TEST_F(WindowTest, LabelsPageButtons) {
  // The clicks build on each other within one window: the two captions created first, with the one
  // already in the map, make the three that the recoding reports. Reordering the steps changes the
  // expected statuses.
  TLabelsPage& p = w_->Labels;
  // Map 1 holds "9:Москва/" on a point and a caption "ПОДПИСЬ" (91000000).
  p.EditAttr->SetText("9");
  p.ButtonCreate->Click();
  EXPECT_EQ(Status(), " Сформировано 2 подписей");  // the point and the holed area
  p.RadioRecode->SetItemIndex(2);
  p.ButtonRecode->Click();
  EXPECT_EQ(Status(), "Подписей 3  Перекодировано 0");
  // The angle field drops characters that are not digits, so the letter is gone before the button
  // reads the value.
  p.EditAngle->SetText("12a");
  EXPECT_EQ(p.EditAngle->Text(), "12");
  p.ButtonThin->Click();
  EXPECT_EQ(Status(), " Исправлено 0 метрик текстовых объектов");
  p.ButtonSelectDup->Click();
  EXPECT_EQ(Status(), "Объектов с одинаковыми атрибутами 0  Найдено подписей 0");
  p.ButtonConvert->Click();
  EXPECT_EQ(Status(), " Обработано 0 объектов  Исправлено 0");
  // The operations above do not need their page to be in front, but the picture does, so the page
  // is activated just before rendering.
  w_->PageControl1->SetActivePageIndex(11);
  gdi::Bitmap bmp;
  ASSERT_TRUE(w_->RenderTo(bmp));
  SavePicture(bmp, "labels_page.png");
}

}  // namespace
}  // namespace seltest
