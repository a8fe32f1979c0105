// The raster window on files met in practice: a list of terrain tiles, a
// raster whose cells are wider than the read-out knows, rasters on storage
// that cannot be written, and the cut of the raster the caption names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../geokern/raster/taws_writer.h"
#include "as_reader.h"
#include "landscribe/raster/edit/RasterEdit.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/synthetic.h"
#include "raster_window_fixture.h"

namespace {

using rtest::RasterWindowTest;

constexpr int32_t kTileSide = 11;  // ten heights of each tile in the mosaic

int16_t TileHeight(int32_t West, int32_t Col, int32_t Row) { return int16_t(West * 100 + Row * 10 + Col); }

// Two tiles side by side, E037N56 and E038N56, and the list naming them.
std::string TwoTileList(const std::string& Dir) {
  for (int32_t west : {37, 38}) {
    const std::string bytes = tawstest::TileBytes(kTileSide, west, 56, [west](int32_t c, int32_t r) {
      return TileHeight(west, c, r);
    });
    EXPECT_TRUE(sys::WriteWholeFile(Dir + "/E0" + std::to_string(west) + "N56.taws", bytes));
  }
  const std::string list = Dir + "/two.tawses";
  EXPECT_TRUE(sys::WriteWholeFile(list, "tiles\r\n1, 38, 56, 37, 55,E037N56\r\n2, 39, 56, 38, 55,E038N56\r\n"));
  return list;
}

TEST_F(RasterWindowTest, ATileListOpensInTheWindowAndItsView) {
  const std::string list = TwoTileList(dir_);
  // Through the view the window draws with: the mosaic of both tiles.
  IRasterView* view = OpenRasterView(list.c_str());
  ASSERT_NE(view, nullptr);
  view->AddRef();
  EXPECT_EQ(view->Width(), 20);
  EXPECT_EQ(view->Height(), 10);
  EXPECT_EQ(view->CellSize(), 2);
  gdi::Bitmap bmp(40, 20, gdi::PixelFormat::pf24bit, 0);
  gdi::Canvas canvas(bmp);
  ASSERT_TRUE(view->Prepare(&canvas, 30, 12, 0, 0, 1));
  const int16_t* cells = static_cast<const int16_t*>(view->Buffer());
  EXPECT_EQ(cells[3 * 30 + 4], TileHeight(37, 4, 3));
  EXPECT_EQ(cells[3 * 30 + 12], TileHeight(38, 2, 3));
  EXPECT_EQ(cells[3 * 30 + 25], 9999);  // beyond the mosaic: no data
  EXPECT_EQ(cells[11 * 30 + 4], 9999);
  view->Release();

  // Through the window's open command, as the person chooses it.
  answers_->AnswerOpen({list});
  MyRastrForm->SpeedButtonOpen->Click();
  for (const auto& q : answers_->Questions()) EXPECT_NE(q.text, kCantOpenRaster);
  ASSERT_EQ(RastrProject.CountRastrs, 1);
  const TElRastrs& e = RastrProject.ElRastrs[1];
  EXPECT_EQ(e.FileName, list);
  EXPECT_EQ(e.Width, 20);
  EXPECT_EQ(e.Height, 10);
  EXPECT_TRUE(e.FlagPriv);  // placed by the tiles' own degrees
  EXPECT_EQ(MyRastrForm->Caption(), list + "...");
  // The read-out of a pixel of the second tile, with its place in degrees
  // (latitude first, as the map window lays rasters).
  const std::string t = MyRastrForm->ReadOutText(15, 2);
  EXPECT_NE(t.find("   Z = " + std::to_string(TileHeight(38, 5, 2))), std::string::npos) << t;
  EXPECT_NE(t.find("   Xmap = 55.750000   Ymap = 38.550000"), std::string::npos) << t;
  // Drawn: the mosaic is not the grey of an empty window.
  EXPECT_NE(MyRastrForm->RastrBackBuffer->Pixel(15, 2), gdi::Color(0xC0C0C0));
  EXPECT_EQ(MyRastrForm->RastrBackBuffer->Pixel(25, 2), gdi::Color(0xC0C0C0));
}

// A raster whose head claims 6 bytes a cell: hovering over it reads out the
// position and place but no value, and reads no cell into the read-out's
// four bytes.
TEST_F(RasterWindowTest, AWideCellRasterIsHovered) {
  const std::string p = Path("wide.raster");
  ASSERT_TRUE(CreateRaster(p.c_str(), 12, 10, 16, 16, 6, 0));
  {
    IRaster* r = OpenRaster(p.c_str(), 1, 0);
    ASSERT_NE(r, nullptr);
    r->AddRef();
    std::vector<uint8_t> cells(12 * 10 * 6, 0x7F);
    EXPECT_TRUE(r->SetPixelBlock(0, 0, 12, 10, cells.data()));
    r->Release();
  }
  ASSERT_TRUE(rtest::WriteCorners(p, 12, 10, 1000, 2000, 1));
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  ASSERT_EQ(CurrRaster->GetCellSize(), 6);
  ui::SendMouseMove(*MyRastrForm->PaintBox1, 5, 4);
  EXPECT_EQ(MyRastrForm->StatusBar1->PanelText(1),
            "Scale = 1   Xp = 5   Yp = 4   Xmap = 1996.000000   Ymap = 1005.000000");
  ui::SendMouseMove(*MyRastrForm->PaintBox1, 500, 400);  // beyond the image
  EXPECT_EQ(MyRastrForm->StatusBar1->PanelText(1).find("Z ="), std::string::npos);
}

using testuser::AsReader;

// A DEM and a tile list in a folder nothing can be written to: both open,
// are shown and read out; the edits of the map window's tools, the cell
// table and the fill inside map objects are refused with the raster's name,
// and no file changes.
TEST_F(RasterWindowTest, RastersOnReadOnlyStorageOpenForReading) {
  const std::string ro = Path("ro");
  ASSERT_TRUE(sys::CreateDir(ro));
  const std::string dem = ro + "/dem.raster";
  ASSERT_TRUE(rtest::WriteRaster(dem, 2, 12, 10, [](uint32_t c, uint32_t r, uint8_t* px) {
    const int16_t z = int16_t(c + 100 * r);
    std::memcpy(px, &z, 2);
  }));
  ASSERT_TRUE(rtest::WriteCorners(dem, 12, 10, 1000, 2000, 1));
  const std::string list = TwoTileList(ro);
  std::vector<std::string> files;
  for (const char* f : {"dem.raster", "dem.corners", "two.tawses", "E037N56.taws", "E038N56.taws"})
    files.push_back(ro + "/" + f);
  std::vector<std::string> before;
  for (const std::string& f : files) {
    std::string b;
    ASSERT_TRUE(sys::ReadWholeFile(f, b)) << f;
    before.push_back(b);
    ASSERT_EQ(chmod(f.c_str(), 0444), 0);
  }
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
  const int code = AsReader([&] {
    for (const std::string& name : {dem, list}) {
      answers_ = std::make_unique<ui::ScriptedInteraction>();
      if (!OpenRasterList(std::vector<std::string>{name})) return 1;
      if (!CurrRasterReadOnly || CurrRaster == nullptr) return 2;
      int16_t z = 0;
      if (!CurrRaster->GetPixel(3, 2, &z)) return 3;
      if (MyRastrForm->ReadOutText(3, 2).find("   Z = " + std::to_string(z)) == std::string::npos) return 4;
      const std::string refused = kRasterReadOnlyText + name;
      answers_->AnswerMessage(ui::mrOk);
      if (FloodFillCurrentRaster(3, 2, 77)) return 5;
      if (answers_->Questions().empty() || answers_->Questions().back().text != refused) return 6;
      answers_->AnswerMessage(ui::mrOk);
      if (EraseValuesInRect(TRect{0, 0, 40, 40})) return 7;
      if (answers_->Questions().back().text != refused) return 8;
      TableRastrCol = TableRastrRow = 4;
      TableRastrForm->FormActivate();
      answers_->AnswerMessage(ui::mrOk);
      TableRastrForm->Edit1->SetText("4321");
      TableRastrForm->SpeedButton1->Click();
      if (answers_->Questions().back().text != refused) return 9;
      if (!CurrRaster->GetPixel(3, 3, &z) || z == 4321) return 10;
    }
    return 0;
  });
  chmod(ro.c_str(), 0755);
  EXPECT_EQ(code, 0);
  for (size_t i = 0; i < files.size(); ++i) {
    std::string b;
    ASSERT_TRUE(sys::ReadWholeFile(files[i], b));
    EXPECT_EQ(b, before[i]) << files[i];
  }
}

// The cut dragged in the raster window cuts raster 1, the one the caption
// names, also when a later raster lies over it; with nothing open the
// caption names no raster.
TEST_F(RasterWindowTest, TheCutTakesTheRasterTheCaptionNames) {
  const std::string r1 = Rgb("first.raster", 60, 40, 255, 0, 0, true);
  const std::string r2 = Rgb("second.raster", 30, 20, 0, 0, 255, true, 1010, 1990);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{r1, r2}));
  ASSERT_EQ(RastrProject.CountRastrs, 2);
  EXPECT_EQ(MyRastrForm->Caption(), r1 + "...");
  MyRastrForm->SpeedButton4->Click();  // "Нарезка"
  ASSERT_TRUE(MyRastrForm->RastrCutMode);
  answers_->AnswerModal(ui::mrOk);  // the coordinates dialog as filled
  ui::SendMouseDown(*MyRastrForm->PaintBox1, ui::MouseButton::Left, 12, 12);
  ui::SendMouseMove(*MyRastrForm->PaintBox1, 20, 17);
  ui::SendMouseUp(*MyRastrForm->PaintBox1, ui::MouseButton::Left, 20, 17);
  EXPECT_FALSE(MyRastrForm->RastrCutMode);
  EXPECT_TRUE(sys::FileExists(Path("first_cut.raster")));
  EXPECT_FALSE(sys::FileExists(Path("second_cut.raster")));
  IRaster* cut = OpenRaster(Path("first_cut.raster").c_str(), 1, 1);
  ASSERT_NE(cut, nullptr);
  cut->AddRef();
  EXPECT_EQ(cut->GetImageWidth(), 9);
  EXPECT_EQ(cut->GetImageHeight(), 6);
  uint8_t px[3] = {0, 0, 0};
  ASSERT_TRUE(cut->GetPixel(0, 0, px));
  EXPECT_EQ(px[0], 255);  // raster 1's red, not the blue over it there
  cut->Release();
  MyRastrForm->CloseRastersClick();
  EXPECT_EQ(MyRastrForm->Caption(), kRastrWindowCaption);
}

}  // namespace
