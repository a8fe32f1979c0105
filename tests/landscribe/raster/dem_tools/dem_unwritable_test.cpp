// The DEM tools on rasters that cannot take their changes: a DEM and a tile
// list open for reading only, and a DEM cut short by another program while
// it is open. Each says so, naming the file, and tells no work as done.
#include <sys/stat.h>
#include <unistd.h>

#include "../../../geokern/raster/taws_writer.h"
#include "as_reader.h"
#include "dem_tools_fixture.h"
#include "folder_snapshot.h"
#include "landscribe/mapview/render/RasterLayer.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/edit/RasterEdit.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"

namespace {

using demtest::DemToolsTest;

constexpr int32_t kTileSide = 11;  // ten heights of each tile in the mosaic

// A height with holes (9999) at a few places, for the fill to find.
int16_t Holed(uint32_t c, uint32_t r) { return int16_t((c + 2 * r) % 7 == 0 ? 9999 : 100 + c + r); }

// The messages asked from Since on.
std::vector<std::string> Shown(const ui::ScriptedInteraction& A, size_t Since) {
  std::vector<std::string> out;
  for (size_t i = Since; i < A.Questions().size(); ++i)
    if (A.Questions()[i].what == "message") out.push_back(A.Questions()[i].text);
  return out;
}

// "Заштопать" and "Вписать отметки" on a DEM in a folder that cannot be
// written and on a tile list (writable itself) with a tile that cannot be:
// both raster open for reading, each command gives the read-only message
// with the raster's name, no count of work done, and no file changes.
TEST_F(DemToolsTest, ReadOnlyDemsRefuseTheFillAndTheSpotHeights) {
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  const std::string ro = Path("ro"), tiles = Path("tiles");
  ASSERT_TRUE(sys::CreateDir(ro));
  ASSERT_TRUE(sys::CreateDir(tiles));
  const std::string dem = ro + "/dem.raster";
  ASSERT_TRUE(rtest::WriteRaster(dem, 2, 20, 16, [](uint32_t c, uint32_t r, uint8_t* px) {
    const int16_t z = Holed(c, r);
    std::memcpy(px, &z, 2);
  }));
  ASSERT_TRUE(rtest::WriteCorners(dem, 20, 16, 1000, 2000, 1));
  for (int32_t west : {37, 38}) {
    const std::string t = tiles + "/E0" + std::to_string(west) + "N56.taws";
    ASSERT_TRUE(sys::WriteWholeFile(t, tawstest::TileBytes(kTileSide, west, 56, [](int32_t c, int32_t r) {
                                      return Holed(uint32_t(c), uint32_t(r));
                                    })));
    ASSERT_EQ(chmod(t.c_str(), west == 38 ? 0444 : 0666), 0);
  }
  const std::string list = tiles + "/two.tawses";
  ASSERT_TRUE(sys::WriteWholeFile(list, "tiles\r\n1, 38, 56, 37, 55,E037N56\r\n2, 39, 56, 38, 55,E038N56\r\n"));
  ASSERT_EQ(chmod(list.c_str(), 0666), 0);
  ASSERT_EQ(chmod(tiles.c_str(), 0777), 0);
  ASSERT_EQ(chmod(ro.c_str(), 0555), 0);
  PointMap(Path("p.sf"), {{1995, 1003, 11}, {55.5, 37.5, 12}});
  OpenMaps({Path("p.sf")});
  for (const std::string& name : {dem, list}) {
    SCOPED_TRACE(name);
    const std::string folder = name == dem ? ro : tiles;
    const std::string refused = kRasterReadOnlyText + name;
    testfolder::TFolder before;
    const int code = testuser::AsReader([&] {
      OpenRasters({name});
      if (!RastrProject.ElRastrs[1].ReadOnly) return 1;
      before = testfolder::Snapshot(folder);  // after the open's own side files
      const size_t asked = answers_->Questions().size();
      F().StatusBar1->SetSimpleText("");
      F().MendDemBtn->Click();
      if (Shown(*answers_, asked) != std::vector<std::string>{refused}) return 2;
      if (F().StatusBar1->SimpleText().find("Заштопано") != std::string::npos) return 3;
      F().StatusBar1->SetSimpleText("");
      F().SpotsIntoDemBtn->Click();
      if (Shown(*answers_, asked) != std::vector<std::string>{refused, refused}) return 4;
      if (F().StatusBar1->SimpleText().find("Вписано") != std::string::npos) return 5;
      int16_t z = 0;
      if (!RastrProject.ElRastrs[1].FRaster->GetPixel(0, 0, &z) || z != 9999) return 6;
      return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testfolder::Changes(before, testfolder::Snapshot(folder)), "");
  }
  ASSERT_EQ(chmod(ro.c_str(), 0755), 0);
}

// A DEM that another program cuts short while it is open: drawing it in the
// map window and in the raster window, reading it through the utilities
// and editing it with the tools neither faults nor writes: the drawing
// tells it once, after the pass, each command tells it and does nothing, and
// the file stays as short as it was made.
TEST_F(DemToolsTest, ADemCutShortWhileOpenIsToldAndNothingFaults) {
  // One tile of 1024 x 1024 cells: cutting the file in half takes the
  // rows from 512 on.
  const std::string dem = Dem("cut.raster", 600, 1000, Holed);
  OpenRasters({dem});
  int16_t z = 0;
  ASSERT_TRUE(CurrRaster->GetPixel(599, 999, &z));  // the views map the whole file
  MyRastrForm->Redraw();
  ASSERT_TRUE(ResizeViewBuffers(300, 300));
  RastrMode = true;
  DrawRasterLayer();
  ui::ProcessMessages();
  const size_t asked = answers_->Questions().size();
  const int64_t cut = sys::FileSize(dem) / 2;
  ASSERT_EQ(truncate(sys::ToSystemPath(dem).c_str(), off_t(cut)), 0);
  const std::string told = kRasterCutText + dem;

  DrawRasterLayer();
  MyRastrForm->Redraw();
  EXPECT_TRUE(Shown(*answers_, asked).empty());  // not in the middle of a pass
  ui::ProcessMessages();
  EXPECT_EQ(Shown(*answers_, asked), std::vector<std::string>{told});
  DrawRasterLayer();
  MyRastrForm->Redraw();
  ui::ProcessMessages();
  EXPECT_EQ(Shown(*answers_, asked).size(), 1u);  // once

  // Read straight: what lies past the end is no value.
  EXPECT_FALSE(CurrRaster->GetPixel(599, 999, &z));
  std::vector<int16_t> row(600);
  EXPECT_FALSE(CurrRaster->GetPixelBlock(0, 999, 600, 1, row.data()));

  // The utilities and the tools.
  struct Command {
    const char* Name;
    std::function<void()> Run;
  } commands[] = {
      {"find undefined", [this] { F().FindUnsetBtn->Click(); }},
      {"fill undefined", [this] { F().MendDemBtn->Click(); }},
      {"spot heights from the DEM", [this] { F().SpotsFromDemBtn->Click(); }},
      {"fill tool", [] { EXPECT_FALSE(FloodFillCurrentRaster(1, 1, 77)); }},
      {"eraser", [] { EXPECT_FALSE(EraseValuesInRect(TRect{0, 0, 40, 40})); }},
  };
  for (const Command& c : commands) {
    SCOPED_TRACE(c.Name);
    const size_t before = answers_->Questions().size();
    F().StatusBar1->SetSimpleText("");
    c.Run();
    EXPECT_EQ(Shown(*answers_, before), std::vector<std::string>{told});
    EXPECT_EQ(F().StatusBar1->SimpleText().find("Заштопано"), std::string::npos);
  }
  EXPECT_FALSE(sys::FileExists(Path("cut_noVal.sf")));
  EXPECT_FALSE(sys::FileExists(Path("cut.sf")));
  EXPECT_EQ(sys::FileSize(dem), cut);
  RastrMode = false;
}

}  // namespace
