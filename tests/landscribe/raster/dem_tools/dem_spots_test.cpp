// The page " DEM и отм. высот " and the pixel rectangle of the raster
// utilities: undefined cells found and filled, spot heights from a DEM and
// into it, thinning, the dialog "Обработка DEM" and the value rectangle.
// The DEMs' corners put cell (c, r) at easting 1000 + c, northing 2000 - r.
#include <cmath>
#include <cstdlib>

#include "dem_tools_fixture.h"
#include "landscribe/raster/utils/dem/DemSpots.h"
#include "platform/gdi/bitmap.h"
#include "file_steps.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

using demtest::DemToolsTest;
using demtest::Obj;

TEST_F(DemToolsTest, DemDialogCountsTheOutputPoints) {
  TOsrForm& d = *OsrForm;
  EXPECT_EQ(d.Caption(), "Обработка DEM");
  d.Edit2->SetText("4");
  d.SetSourceCount(int64_t(1000) * 800);
  EXPECT_EQ(d.Edit1->Text(), "800000");
  EXPECT_EQ(d.Edit3->Text(), "50000");
  // A window of 0 or text that is no whole number leaves the count empty:
  // nothing divides by zero, nothing is thrown from the edit's handler.
  struct Case {
    const char* window;
    const char* points;
  } cases[] = {{"1", "800000"}, {"3", "88888"}, {"0", ""}, {"abc", ""}, {"-2", ""}, {"", ""}, {"1000", "0"}};
  for (const Case& c : cases) {
    d.Edit2->SetText(c.window);
    d.Edit2Change();
    EXPECT_EQ(d.Edit3->Text(), c.points) << c.window;
  }
  d.Edit2->SetText("4");
  EXPECT_EQ(d.RadioGroup1->Count(), 4);
  EXPECT_EQ(d.RadioGroup1->Item(3), "Max по Z");
  gdi::Bitmap bmp;
  d.Show();
  ASSERT_TRUE(d.RenderTo(bmp));
  d.Hide();
  if (std::getenv("LS_SAVE_PNG") != nullptr) {
    EXPECT_TRUE(bmp.SaveToPngFile("/tmp/osr_form.png"));
  }
  // Something is drawn in the dialog's face colour and something darker.
  int dark = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) dark += (bmp.Pixel(x, y) & 0xFF) < 80;
  EXPECT_GT(dark, 100);
}

TEST_F(DemToolsTest, UndefinedCellsAreFoundAndMappedAtTheirCentres) {
  OpenRasters({Dem("full.raster", 12, 9, [](uint32_t, uint32_t) { return int16_t(5); })});
  answers_->AnswerMessage(ui::mrOk);
  F().FindUnsetBtn->Click();
  EXPECT_EQ(LastMessage(), "Незаданные значения не найдены");

  const std::string p = Dem("holes.raster", 12, 9, [](uint32_t c, uint32_t r) {
    return int16_t((c == 3 && r == 2) || (c == 11 && r == 8) || (c == 0 && r == 5) ? 9999 : 5);
  });
  OpenRasters({p});
  for (bool map : {false, true}) {
    F().UnsetMapCheck->SetChecked(map);
    answers_->AnswerMessage(ui::mrOk);
    F().FindUnsetBtn->Click();
    EXPECT_EQ(LastMessage(), map ? "Найдено 3 значений(9999). Сформирована вект. карта отметок"
                                 : "Найдено 3 значений(9999)");
    EXPECT_EQ(sys::FileExists(Path("holes_noVal.sf")), map);
  }
  F().UnsetMapCheck->SetChecked(false);
  const std::vector<Obj> o = MapObjects(Path("holes_noVal.sf"));
  ASSERT_EQ(o.size(), 3u);
  const double want[3][2] = {{2000 - 2, 1000 + 3}, {2000 - 5, 1000 + 0}, {2000 - 8, 1000 + 11}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(o[size_t(i)].Code, "12500000");
    ASSERT_EQ(o[size_t(i)].Points.size(), 1u);
    EXPECT_NEAR(o[size_t(i)].Points[0].X, want[i][0], 1e-6) << i;
    EXPECT_NEAR(o[size_t(i)].Points[0].Y, want[i][1], 1e-6) << i;
    EXPECT_EQ(o[size_t(i)].H, "9999");
  }
}

// The spot heights of filled cells stand at the cells' centres with the
// filled heights, not one pixel down and right of them.
TEST_F(DemToolsTest, FilledCellsBecomeSpotHeightsAtTheirCentres) {
  const std::string p = Dem("m.raster", 20, 16, [](uint32_t c, uint32_t r) {
    if ((c == 7 && r == 5) || (c == 8 && r == 5) || (c == 12 && r == 10)) return int16_t(9999);
    return int16_t(100 + 10 * int(c));
  });
  OpenRasters({p});
  F().MendDemBtn->Click();
  EXPECT_EQ(F().StatusBar1->SimpleText(), " \"Заштопано\" 3 пикселей");
  ITransformedRaster* r = RastrProject.ElRastrs[1].FRaster;
  const int16_t filled[3] = {Cell(r, 7, 5), Cell(r, 8, 5), Cell(r, 12, 10)};
  for (int16_t z : filled) EXPECT_NE(z, 9999);
  EXPECT_NEAR(filled[2], 220, 1);
  const std::vector<Obj> o = MapObjects(Path("m_noVal.sf"));
  ASSERT_EQ(o.size(), 3u);
  const int cells[3][2] = {{7, 5}, {8, 5}, {12, 10}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(o[size_t(i)].Points.size(), 1u);
    EXPECT_NEAR(o[size_t(i)].Points[0].X, 2000 - cells[i][1], 1e-6) << i;
    EXPECT_NEAR(o[size_t(i)].Points[0].Y, 1000 + cells[i][0], 1e-6) << i;
    EXPECT_EQ(o[size_t(i)].H, std::to_string(filled[i])) << i;
  }
  // Nothing left to fill.
  F().MendDemBtn->Click();
  EXPECT_EQ(F().StatusBar1->SimpleText(), " Незаданных пикселей не найдено");
}

TEST_F(DemToolsTest, SpotHeightsFromAWholeDemThroughTheDialog) {
  const std::string p = Dem("w.raster", 10, 6, [](uint32_t c, uint32_t r) { return int16_t(c + 100 * r); });
  OpenRasters({p});
  answers_->AnswerModal(ui::mrOk, [](ui::Form&) {
    OsrForm->Edit2->SetText("2");
    OsrForm->RadioGroup1->SetItemIndex(3);
  });
  F().SpotsFromDemBtn->Click();
  EXPECT_EQ(OsrForm->Edit1->Text(), "60");
  EXPECT_EQ(F().StatusBar1->SimpleText(), " Сформирована карта высотных отметок " + Path("w.sf"));
  std::vector<Obj> o = MapObjects(Path("w.sf"));
  ASSERT_EQ(o.size(), 15u);
  // The highest cell of the first block is (1, 1).
  EXPECT_EQ(o[0].H, "101");
  EXPECT_NEAR(o[0].Points[0].X, 2000 - 1, 1e-6);
  EXPECT_NEAR(o[0].Points[0].Y, 1000 + 1, 1e-6);
  OsrForm->RadioGroup1->SetItemIndex(0);

  // A window of 0 or of text: a message, and the map of the same name is
  // left as it was; so it is when the dialog is cancelled.
  for (const char* bad : {"0", "x2"}) {
    answers_->AnswerModal(ui::mrOk, [bad](ui::Form&) { OsrForm->Edit2->SetText(bad); });
    answers_->AnswerMessage(ui::mrOk);
    F().SpotsFromDemBtn->Click();
    EXPECT_EQ(LastMessage(), kBadWindowText) << bad;
    EXPECT_EQ(MapObjects(Path("w.sf")).size(), 15u) << bad;
  }
  answers_->CancelNext("modal");
  F().SpotsFromDemBtn->Click();
  EXPECT_EQ(MapObjects(Path("w.sf")).size(), 15u);
  OsrForm->Edit2->SetText("1");
  // A raster of other than 2 bytes is refused silently.
  OpenRasters({Rgb("c.raster", 4, 4, 1, 2, 3, true)});
  const size_t asked = answers_->Questions().size();
  F().SpotsFromDemBtn->Click();
  EXPECT_EQ(answers_->Questions().size(), asked);
  EXPECT_FALSE(sys::FileExists(Path("c.sf")));
}

TEST_F(DemToolsTest, SpotHeightsOfAHeightRange) {
  const std::string p = Dem("v.raster", 30, 20, [](uint32_t c, uint32_t r) { return int16_t(c + r); });
  OpenRasters({p});
  F().SpotsMin->SetText("45");
  F().SpotsMax->SetText("47");
  answers_->AnswerMessage(ui::mrOk);
  F().SpotsRangeBtn->Click();
  // c + r = 45: (26..29, 19..16), 46: 3 cells, 47: 2 cells.
  EXPECT_EQ(F().StatusBar1->SimpleText(), " Выполнено.  Найдено 9 пикселов");
  EXPECT_EQ(LastMessage(), "Сформирована карта " + Path("v_Val.sf"));
  EXPECT_EQ(MapObjects(Path("v_Val.sf")).size(), 9u);
  F().SpotsMin->SetText("4x");
  F().SpotsRangeBtn->Click();  // ends quietly
  EXPECT_EQ(F().StatusBar1->SimpleText(), " Выполнено.  Найдено 9 пикселов");
  F().SpotsMin->SetText("9999");
  F().SpotsMax->SetText("9999");
}

// A spot map whose name is taken by a folder cannot be written: the map is
// named, and neither the map nor the work is told as done.
TEST_F(DemToolsTest, SpotMapsThatCannotBeWrittenAreNamed) {
  OpenRasters({Dem("w.raster", 12, 9, [](uint32_t c, uint32_t r) {
    return int16_t(c == 3 && r == 2 ? 9999 : int32_t(c + r));
  })});
  ASSERT_TRUE(sys::CreateDir(Path("w_noVal.sf")));
  ASSERT_TRUE(sys::CreateDir(Path("w_Val.sf")));
  F().UnsetMapCheck->SetChecked(true);
  answers_->AnswerMessage(ui::mrOk);
  F().FindUnsetBtn->Click();
  EXPECT_EQ(LastMessage(), "Не могу записать файл " + Path("w_noVal.sf"));
  F().SpotsMapCheck->SetChecked(true);
  F().SpotsMin->SetText("5");
  F().SpotsMax->SetText("6");
  answers_->AnswerMessage(ui::mrOk);
  F().SpotsRangeBtn->Click();
  EXPECT_EQ(LastMessage(), "Не могу записать файл " + Path("w_Val.sf"));
  EXPECT_EQ(F().StatusBar1->SimpleText(), "");
  F().SpotsMin->SetText("9999");
  F().SpotsMax->SetText("9999");
}

TEST_F(DemToolsTest, SpotHeightsOfTwoMapsAreWrittenIntoTheDem) {
  const std::string p = Dem("i.raster", 20, 20, [](uint32_t, uint32_t) { return int16_t(0); });
  // Map points (northing, easting) over cells (c, r) = (easting - 1000,
  // 2000 - northing).
  PointMap(Path("a.sf"), {{1995, 1003, 11.4}, {1990, 1010, 12.6}, {1985, 1001, -3}});
  PointMap(Path("b.sf"), {{1999, 1000, 21}, {1981, 1019, 22}, {1991, 1005, 23}, {1982, 1002, 24}});
  OpenMaps({Path("a.sf"), Path("b.sf")});
  OpenRasters({p});
  F().SpotsIntoDemBtn->Click();
  EXPECT_EQ(F().StatusBar1->SimpleText(), " Вписано 7 отметок");
  ITransformedRaster* r = RastrProject.ElRastrs[1].FRaster;
  const int cells[7][3] = {{3, 5, 11}, {10, 10, 13}, {1, 15, -3}, {0, 1, 21}, {19, 19, 22}, {5, 9, 23}, {2, 18, 24}};
  for (const auto& c : cells) EXPECT_EQ(Cell(r, c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

// The DEM takes the heights of every map or none: its blocks made sure of
// before the first cell and its cells forced out to the disk before the
// count is told, each step refused in turn leaves the file as it was, the
// heights of the first map put back too, and names it.
TEST_F(DemToolsTest, SpotHeightsOfTwoMapsGoIntoTheDemWholeOrNotAtAll) {
  const std::string p = Dem("i.raster", 20, 20, [](uint32_t c, uint32_t r) { return int16_t(c * r); });
  PointMap(Path("a.sf"), {{1995, 1003, 11.4}, {1990, 1010, 12.6}});
  PointMap(Path("b.sf"), {{1999, 1000, 21}, {1981, 1019, 22}});
  OpenMaps({Path("a.sf"), Path("b.sf")});
  OpenRasters({p});
  std::string before, after;
  ASSERT_TRUE(sys::ReadWholeFile(p, before));
  int64_t steps = 0;
  {
    teststeps::TRefusedStep count(sys::ToSystemPath(dir_), 0);
    F().SpotsIntoDemBtn->Click();
    steps = count.Count();
    EXPECT_EQ(F().StatusBar1->SimpleText(), " Вписано 4 отметок");
    ASSERT_EQ(steps, 2);
    EXPECT_EQ(teststeps::KindName(count.Steps()[0].Kind), std::string("size"));
    EXPECT_EQ(teststeps::KindName(count.Steps()[1].Kind), std::string("flush"));
  }
  ASSERT_TRUE(sys::ReadWholeFile(p, after));
  ASSERT_NE(after, before);
  ASSERT_TRUE(sys::WriteWholeFile(p, before));
  for (int64_t k = 1; k <= steps; ++k) {
    F().StatusBar1->SetSimpleText("");
    teststeps::TRefusedStep refuse(sys::ToSystemPath(dir_), k);
    answers_->AnswerMessage(ui::mrOk);
    F().SpotsIntoDemBtn->Click();
    EXPECT_EQ(LastMessage(), "Не могу записать файл " + p) << refuse.RefusedText();
    EXPECT_EQ(F().StatusBar1->SimpleText(), "") << refuse.RefusedText();
    ASSERT_TRUE(sys::ReadWholeFile(p, after));
    EXPECT_TRUE(after == before) << refuse.RefusedText();
  }
}

TEST_F(DemToolsTest, SpotHeightsOnLevelsAreThinned) {
  PointMap(Path("t.sf"), {{0, 0, 10}, {0, 50, 30.5}, {0, 100, 15}, {0, 150, 51.5}});
  OpenMaps({Path("t.sf")});
  F().ThinSpotsBtn->Click();
  EXPECT_EQ(F().StatusBar1->SimpleText(), " Удалено 2 объектов");
  std::vector<Obj> o = Objects(Project.ElProject[1].SFFile);
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(o[0].H, "15");
  EXPECT_EQ(o[1].H, "51.5");
}

TEST_F(DemToolsTest, ValueRectangle) {
  OpenRasters({Dem("a.raster", 10, 10, [](uint32_t, uint32_t) { return int16_t(0); }),
               Dem("b.raster", 10, 10, [](uint32_t, uint32_t) { return int16_t(0); })});
  answers_->AnswerMessage(ui::mrOk);
  F().RectValuesBtn->Click();
  EXPECT_EQ(LastMessage(), "Откройте один растр!");
  struct Case {
    const char *x1, *y1, *x2, *y2;
    int c0, r0, c1, r1;  // the cells written, inclusive
  } cases[] = {
      {"5000", "1000", "1000", "5000", 1, 1, 0, 0},  // swapped, wholly outside a 10 x 10 image: nothing
      {"7", "8", "2", "3", 2, 3, 7, 8},              // swapped
      {"-3", "6", "2.5", "40", 0, 6, 2, 9},          // partly outside; 2.5 rounds to 2
      {"9", "9", "9", "9", 9, 9, 9, 9},
  };
  for (const Case& c : cases) {
    const std::string p = Dem("r.raster", 10, 10, [](uint32_t, uint32_t) { return int16_t(0); });
    OpenRasters({p});
    F().RectXmin->SetText(c.x1);
    F().RectYmin->SetText(c.y1);
    F().RectXmax->SetText(c.x2);
    F().RectYmax->SetText(c.y2);
    F().RectValue->SetText("-7");
    F().RectValuesBtn->Click();
    EXPECT_EQ(F().StatusBar1->SimpleText(), " Выполнено ");
    ITransformedRaster* r = RastrProject.ElRastrs[1].FRaster;
    for (int row = 0; row < 10; ++row)
      for (int col = 0; col < 10; ++col) {
        const bool in = col >= c.c0 && col <= c.c1 && row >= c.r0 && row <= c.r1;
        EXPECT_EQ(Cell(r, col, row), in ? -7 : 0) << c.x1 << " " << col << "," << row;
      }
    MyRastrForm->CloseRastersClick();
  }
  for (ui::Edit* e : {F().RectXmin, F().RectYmin}) e->SetText("1000");
  for (ui::Edit* e : {F().RectXmax, F().RectYmax}) e->SetText("5000");
  F().RectValue->SetText("9999");
}

}  // namespace
