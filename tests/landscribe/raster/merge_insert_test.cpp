// Merging and inserting rasters by their georeference, the band plan of the
// merge, the value search and the raster window's "All".
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>

#include "geokern/api/coords.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/mapstore/RasterPlace.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/edit/MergeInsert.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "file_limit.h"
#include "platform/sys/file.h"
#include "raster_window_fixture.h"

namespace {

class MergeInsert : public rtest::RasterWindowTest {
 protected:
  // A DEM of constant value v whose pixel (0, 0) lies at easting x0,
  // northing y0, cell metres a pixel.
  std::string Flat(const std::string& name, uint32_t w, uint32_t h, int16_t v, double x0, double y0, double cell = 1) {
    const std::string p = Path(name);
    EXPECT_TRUE(rtest::WriteRaster(p, 2, w, h, [v](uint32_t, uint32_t, uint8_t* px) { std::memcpy(px, &v, 2); }));
    EXPECT_TRUE(rtest::WriteCorners(p, w, h, x0, y0, cell));
    return p;
  }
  static int16_t At(IRaster* r, int32_t c, int32_t row) {
    int16_t v = -1;
    EXPECT_TRUE(r->GetPixel(c, row, &v)) << c << "," << row;
    return v;
  }
  void AnswerInit(const std::string& v) {
    answers_->AnswerModal(ui::mrOk, [v](ui::Form&) { GetParamForm->Edit1->SetText(v); });
  }
};

TEST_F(MergeInsert, TheBandPlan) {
  const int32_t r = MergeBandRows(20000, 20000, 2);
  EXPECT_EQ(r, 488);
  EXPECT_EQ(MergeBandCount(20000, r), 41);
  EXPECT_EQ(20000 - 40 * r, 480);
  EXPECT_EQ(MergeBandRows(1000, 1000, 2), 1000);
  EXPECT_EQ(MergeBandRows(10, 3, 4), 3);
  EXPECT_EQ(MergeBandRows(0, 3, 4), 0);
}

TEST_F(MergeInsert, AdjacentRastersAndGaps) {
  const std::string a = Flat("a.raster", 1000, 1000, 1, 1000, 2000), b = Flat("b.raster", 1000, 1000, 2, 2000, 2000);
  const std::string m = Path("m.raster");
  AnswerInit("0");
  ASSERT_TRUE(MergeRasters({a, b}, m));
  {
    TRef<ITransformedRaster> r(OpenTransformedRaster(m.c_str(), true, true));
    ASSERT_TRUE(r && r->IsReady());
    EXPECT_EQ(r->GetImageWidth(), 2000);
    EXPECT_EQ(r->GetImageHeight(), 1000);
    EXPECT_EQ(At(r.Get(), 0, 0), 1);
    EXPECT_EQ(At(r.Get(), 999, 999), 1);
    EXPECT_EQ(At(r.Get(), 1000, 0), 2);
    EXPECT_EQ(At(r.Get(), 1999, 999), 2);
    // Pixel (1500, 10) of the result is pixel (500, 10) of b.
    const base::VERTEX in{1500, 10};
    base::VERTEX out{};
    ASSERT_TRUE(r->ColRow2XY(&out, &in, 1));
    EXPECT_NEAR(out.y, 2500, 1e-6);  // easting
    EXPECT_NEAR(out.x, 1990, 1e-6);  // northing
  }
  // Apart, with 9999 asked for: the gap reads it; the later source lies
  // over the earlier one where they overlap.
  const std::string c = Flat("c.raster", 400, 300, 3, 2400, 2000);
  const std::string d = Flat("d.raster", 100, 100, 4, 2350, 1950);
  AnswerInit("9999");
  ASSERT_TRUE(MergeRasters({a, c, d}, m));
  TRef<IRaster> r(OpenRaster(m.c_str(), 10, 1));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetImageWidth(), 1800);
  EXPECT_EQ(r->GetImageHeight(), 1000);
  EXPECT_EQ(At(r.Get(), 999, 0), 1);
  EXPECT_EQ(At(r.Get(), 1000, 0), 9999);
  EXPECT_EQ(At(r.Get(), 1349, 60), 9999);
  EXPECT_EQ(At(r.Get(), 1350, 60), 4);
  EXPECT_EQ(At(r.Get(), 1420, 60), 4);   // d over c
  EXPECT_EQ(At(r.Get(), 1420, 149), 4);
  EXPECT_EQ(At(r.Get(), 1420, 150), 3);
  EXPECT_EQ(At(r.Get(), 1450, 60), 3);
  EXPECT_EQ(At(r.Get(), 1799, 299), 3);
  EXPECT_EQ(At(r.Get(), 1799, 300), 9999);
  // Without OK the cells keep their created zeros.
  answers_->AnswerModal(ui::mrCancel);
  ASSERT_TRUE(MergeRasters({a, c}, m));
  TRef<IRaster> z(OpenRaster(m.c_str(), 10, 1));
  EXPECT_EQ(At(z.Get(), 1200, 500), 0);
}

TEST_F(MergeInsert, ASourceOfTwoBandsLandsWhole) {
  // 3000 x 4000 cells of 2 bytes: 24,000,000 bytes, two bands of 2001 rows.
  const std::string p = Path("big.raster");
  ASSERT_TRUE(rtest::WriteRaster(p, 2, 3000, 4000, [](uint32_t c, uint32_t r, uint8_t* px) {
    const int16_t v = int16_t((c + 7 * r) % 5000);
    std::memcpy(px, &v, 2);
  }));
  ASSERT_TRUE(rtest::WriteCorners(p, 3000, 4000, 0, 10000, 1));
  ASSERT_EQ(MergeBandCount(4000, MergeBandRows(3000, 4000, 2)), 2);
  const std::string s = Flat("s.raster", 10, 10, -5, 3000, 10000);
  const std::string m = Path("bm.raster");
  AnswerInit("0");
  ASSERT_TRUE(MergeRasters({p, s}, m));
  TRef<IRaster> r(OpenRaster(m.c_str(), 10, 1));
  ASSERT_EQ(r->GetImageWidth(), 3010);
  ASSERT_EQ(r->GetImageHeight(), 4000);
  for (int32_t row : {0, 2000, 2001, 3999})
    for (int32_t c : {0, 1234, 2999}) EXPECT_EQ(At(r.Get(), c, row), (c + 7 * row) % 5000) << c << "," << row;
  EXPECT_EQ(At(r.Get(), 3005, 5), -5);
}

TEST_F(MergeInsert, MismatchedSourcesAreRefusedBeforeAnyRaster) {
  const std::string a = Flat("a.raster", 50, 50, 1, 1000, 2000);
  const std::string coarse = Flat("c.raster", 50, 50, 1, 1050, 2000, 2);
  const std::string bytes = Path("b.raster");
  ASSERT_TRUE(rtest::WriteRaster(bytes, 1, 50, 50, [](uint32_t, uint32_t, uint8_t* px) { px[0] = 1; }));
  ASSERT_TRUE(rtest::WriteCorners(bytes, 50, 50, 1050, 2000, 1));
  const std::string bare = Path("n.raster");
  ASSERT_TRUE(rtest::WriteRaster(bare, 2, 5, 5, [](uint32_t, uint32_t, uint8_t* px) { px[0] = px[1] = 0; }));
  const std::string m = Path("m.raster");
  for (const auto& names : std::vector<std::vector<std::string>>{{a}, {a, coarse}, {a, bytes}, {a, bare}}) {
    EXPECT_FALSE(MergeRasters(names, m)) << names.back();
    EXPECT_FALSE(sys::FileExists(m));
  }
  EXPECT_TRUE(answers_->Questions().empty());
}

TEST_F(MergeInsert, InsertWritesOnlyInsideAndChecksFirst) {
  const std::string main = Flat("main.raster", 100, 100, 7, 1000, 2000);
  const std::string part = Flat("p.raster", 50, 50, 8, 1080, 2010);  // cols 80..129, rows -10..39
  ASSERT_TRUE(InsertRasters(main, {part}));
  {
    TRef<IRaster> r(OpenRaster(main.c_str(), 10, 1));
    int64_t eights = 0;
    for (int32_t row = 0; row < 100; ++row)
      for (int32_t c = 0; c < 100; ++c) {
        const int16_t v = At(r.Get(), c, row);
        const bool in = c >= 80 && row <= 39;
        EXPECT_EQ(v, in ? 8 : 7) << c << "," << row;
        eights += v == 8;
      }
    EXPECT_EQ(eights, 20 * 40);
  }
  // A list with one mismatched raster writes nothing, nor does one larger
  // than the buffer that can be had.
  const std::string other = Flat("o.raster", 10, 10, 9, 1000, 2000);
  const std::string coarse = Flat("c.raster", 10, 10, 9, 1000, 2000, 2);
  EXPECT_FALSE(InsertRasters(main, {other, coarse}));
  EXPECT_FALSE(InsertRasters(main, {other, Path("none.raster")}));
  EXPECT_FALSE(InsertRasters(main, {other}, 199));
  EXPECT_FALSE(InsertRasters(main, {}));
  TRef<IRaster> r(OpenRaster(main.c_str(), 10, 1));
  EXPECT_EQ(At(r.Get(), 0, 0), 7);
  EXPECT_TRUE(InsertRasters(main, {other}, 200));
  r.Reset(OpenRaster(main.c_str(), 10, 1));
  EXPECT_EQ(At(r.Get(), 0, 0), 9);
}

TEST_F(MergeInsert, TheCommandsAskForTheirFiles) {
  const std::string a = Flat("a.raster", 20, 10, 1, 1000, 2000), b = Flat("b.raster", 20, 10, 2, 1020, 2000);
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_FALSE(MergeOpenRastersCommand());
  EXPECT_EQ(answers_->Questions().back().text, kMergeTwoRastersText);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{a, b}));
  answers_->AnswerSave(Path("joined.dat"));
  AnswerInit("0");
  ASSERT_TRUE(MergeOpenRastersCommand());
  TRef<IRaster> r(OpenRaster(Path("joined.raster").c_str(), 10, 1));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetImageWidth(), 40);
  // Insert: the main raster, then the ones to insert; the rasters close.
  const std::string part = Flat("p.raster", 5, 5, 8, 1002, 1998);
  answers_->AnswerOpen({a});
  answers_->AnswerOpen({part});
  ASSERT_TRUE(InsertRastersCommand());
  EXPECT_EQ(RastrProject.CountRastrs, 0);
  EXPECT_EQ(MyRastrForm->OpenDialog1.Title, "Open");
  r.Reset(OpenRaster(a.c_str(), 10, 1));
  EXPECT_EQ(At(r.Get(), 2, 2), 8);
  EXPECT_EQ(At(r.Get(), 7, 2), 1);
  MyRastrForm->OpenDialog1.Title = "Открыть растр";
}

// Every refusal of the commands reaches the person naming the file and the
// reason; no result is left and the main raster is as it was.
TEST_F(MergeInsert, RefusalsNameTheFileAndTheReason) {
  const std::string a = Flat("a.raster", 20, 10, 1, 1000, 2000);
  const std::string coarse = Flat("c.raster", 20, 10, 1, 1020, 2000, 2);
  const std::string bytes = Path("b.raster");
  ASSERT_TRUE(rtest::WriteRaster(bytes, 1, 20, 10, [](uint32_t, uint32_t, uint8_t* px) { px[0] = 1; }));
  ASSERT_TRUE(rtest::WriteCorners(bytes, 20, 10, 1020, 2000, 1));
  const std::string bare = Path("n.raster");
  ASSERT_TRUE(rtest::WriteRaster(bare, 2, 5, 5, [](uint32_t, uint32_t, uint8_t* px) { px[0] = px[1] = 0; }));
  const struct {
    std::string Other, Message;
  } cases[] = {{coarse, kOtherPixelGridText + coarse},
               {bytes, kOtherCellSizeText + bytes},
               {bare, kNoCornersFileText + ChangeFileExt(bare, ".corners")}};
  const std::string joined = Path("joined.raster");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Other);
    // The merge, from the open rasters (a raster without ".corners" does
    // not open beside a placed one: the routine is asked directly then).
    MyRastrForm->CloseRastersClick();
    ASSERT_TRUE(OpenRasterList(std::vector<std::string>{a, c.Other}));
    size_t before = answers_->Questions().size();
    if (RastrProject.CountRastrs == 2) {
      answers_->AnswerSave(joined);
      EXPECT_FALSE(MergeOpenRastersCommand());
      auto asked = std::vector<ui::ScriptedInteraction::Asked>(answers_->Questions().begin() + long(before),
                                                              answers_->Questions().end());
      ASSERT_EQ(asked.size(), 2u);  // the save dialog, then the refusal
      EXPECT_EQ(asked[1].text, c.Message);
      EXPECT_EQ(asked[1].kind, ui::MsgKind::Error);
    } else {
      std::string why;
      EXPECT_FALSE(MergeRasters({a, c.Other}, joined, &why));
      EXPECT_EQ(why, c.Message);
    }
    EXPECT_FALSE(sys::FileExists(joined));
    EXPECT_FALSE(sys::FileExists(ChangeFileExt(joined, ".corners")));
    // The insert of the same raster into a.
    before = answers_->Questions().size();
    answers_->AnswerOpen({a});
    answers_->AnswerOpen({c.Other});
    EXPECT_FALSE(InsertRastersCommand());
    ASSERT_EQ(answers_->Questions().size(), before + 3);
    EXPECT_EQ(answers_->Questions().back().text, c.Message);
    TRef<IRaster> r(OpenRaster(a.c_str(), 10, 1));
    for (int32_t row : {0, 9})
      for (int32_t col : {0, 19}) EXPECT_EQ(At(r.Get(), col, row), 1);
  }
  // Too large for the buffer, and a main raster without ".corners".
  std::string why;
  EXPECT_FALSE(InsertRasters(a, {coarse}, 10, &why));
  EXPECT_EQ(why, kOtherPixelGridText + coarse);
  const std::string same = Flat("s.raster", 20, 10, 5, 1000, 2000);
  EXPECT_FALSE(InsertRasters(a, {same}, 399, &why));
  EXPECT_EQ(why, kInsertTooLargeText + same);
  EXPECT_FALSE(InsertRasters(bare, {a}, 0, &why));
  EXPECT_EQ(why, kNoCornersFileText + ChangeFileExt(bare, ".corners"));
  // A result that cannot be made: a folder stands where it would be.
  ASSERT_TRUE(sys::CreateDir(Path("dir.raster")));
  ASSERT_TRUE(sys::WriteWholeFile(Path("dir.raster/keep"), "x"));
  EXPECT_FALSE(MergeRasters({a, same}, Path("dir.raster"), &why));
  EXPECT_EQ(why, kCantCreateRasterText + Path("dir.raster"));
  EXPECT_FALSE(sys::FileExists(Path("dir.corners")));
  EXPECT_TRUE(sys::FileExists(Path("dir.raster/keep")));
  // A disk that takes only the placement: the raster is refused, nothing of
  // the result stays.
  const std::string limited = Path("limited.raster");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{4000, 4000};
    setrlimit(RLIMIT_FSIZE, &lim);
    std::string failure;
    if (MergeRasters({a, same}, limited, &failure)) _exit(1);
    if (failure != kCantCreateRasterText + limited && failure != kCantWriteRasterText + limited) _exit(2);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(sys::FileExists(limited));
  EXPECT_FALSE(sys::FileExists(ChangeFileExt(limited, ".corners")));
}

// A merge whose writing is refused (a file-size limit, as on a full disk,
// or an earlier ".corners" that cannot be set aside) names the file, says
// nothing else, and leaves the earlier result of that name byte for byte
// as it was, with no temporary beside it.
TEST_F(MergeInsert, ARefusedMergeLeavesTheEarlierResult) {
  const std::string a = Flat("a.raster", 20, 10, 1, 1000, 2000), b = Flat("b.raster", 20, 10, 2, 1020, 2000);
  const std::string wide = Flat("w.raster", 60, 10, 3, 1040, 2000);
  const std::string joined = Path("joined.raster"), corners = ChangeFileExt(joined, ".corners");
  AnswerInit("0");
  ASSERT_TRUE(MergeRasters({a, b}, joined));
  auto folder = [this] {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_)) {
      std::string bytes;
      if (e.is_regular_file()) {
        EXPECT_TRUE(sys::ReadWholeFile(e.path().string(), bytes));
      }
      all[e.path().lexically_relative(dir_).string()] = bytes;
    }
    return all;
  };
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{a, wide}));
  const struct {
    const char* Name;
    rlim_t Limit;  // 0: no limit
    bool BlockAside;
    std::string Message;
  } cases[] = {
      {"the placement refused", 8, false, kCantWriteRasterText + corners},
      {"the raster refused", 4000, false, kCantCreateRasterText + joined},
      {"the earlier placement kept in place", 0, true, kCantWriteRasterText + joined},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.BlockAside) {
      ASSERT_TRUE(sys::CreateDir(corners + ".old"));
      ASSERT_TRUE(sys::WriteWholeFile(corners + ".old/keep", "x"));
    }
    const auto before = folder();
    const size_t asked = answers_->Questions().size();
    answers_->AnswerSave(joined);
    if (c.BlockAside) AnswerInit("0");  // the raster is made before the refusal
    answers_->AnswerMessage(ui::mrOk);
    bool merged = true;
    auto run = [&] { merged = MergeOpenRastersCommand(); };
    if (c.Limit == 0) {
      run();
    } else {
      ASSERT_TRUE(testlimit::WithFileLimit(c.Limit, run));
    }
    EXPECT_FALSE(merged);
    // The save dialog, the initial value when the raster was made, the
    // refusal, and nothing after it.
    ASSERT_EQ(answers_->Questions().size(), asked + (c.BlockAside ? 3 : 2));
    EXPECT_EQ(answers_->Pending(), 0u);
    EXPECT_EQ(answers_->Questions().back().text, c.Message);
    EXPECT_EQ(answers_->Questions().back().kind, ui::MsgKind::Error);
    EXPECT_EQ(folder(), before);
    if (c.BlockAside) std::filesystem::remove_all(sys::ToSystemPath(corners + ".old"));
  }
  // Written whole, the new result replaces the earlier one.
  answers_->AnswerSave(joined);
  AnswerInit("0");
  ASSERT_TRUE(MergeOpenRastersCommand());
  TRef<IRaster> r(OpenRaster(joined.c_str(), 10, 1));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetImageWidth(), 100);
  EXPECT_EQ(At(r.Get(), 99, 9), 3);
  EXPECT_FALSE(sys::PathExists(Path("joined.merging.raster")));
  EXPECT_FALSE(sys::PathExists(corners + ".old"));
}

TEST_F(MergeInsert, ValueSearch) {
  const std::string p = Dem("v.raster", 1100, 20, [](uint32_t c, uint32_t r) {
    return int16_t((c == 1050 && r == 3) || (c == 0 && r == 19) ? 9999 : 100);
  });
  TRef<ITransformedRaster> r(OpenRasterInMapOrder(p, true));
  T3DoubleCont list;
  FindValueCells(r.Get(), 9999, 9999, true, list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetVal(1).X, 1);
  EXPECT_EQ(list.GetVal(1).Y, 20);
  EXPECT_EQ(list.GetVal(2).X, 1051);
  EXPECT_EQ(list.GetVal(2).Y, 4);
  EXPECT_EQ(list.GetVal(2).Z, 9999);
  EXPECT_EQ(MyRastrForm->StatusBar1->PanelText(0), "Найдено 2 требуемых значений в 2 кластерах");
  // Map points: the cell's centre, pixel (1050, 3) from 0 (not the corner
  // half a pixel up and left), at easting 1000 + 1050 and northing 2000 - 3,
  // in the maps' own order: X the northing, Y the easting.
  FindValueCells(r.Get(), 9999, 9999, false, list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_NEAR(list.GetVal(2).X, 2000 - 3, 1e-6);
  EXPECT_NEAR(list.GetVal(2).Y, 1000 + 1050, 1e-6);
  FindValueCells(r.Get(), 1, 99, false, list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(MyRastrForm->StatusBar1->PanelText(0), "Найдено 0 требуемых значений в 0 кластерах");
}

TEST_F(MergeInsert, AllFitsTheMosaic) {
  EXPECT_EQ(WholeRasterStep(40000, 500, 1000, 1000, false), -41);
  EXPECT_EQ(WholeRasterStep(40000, 500, 1000, 1000, true), -64);
  EXPECT_EQ(WholeRasterStep(500, 400, 1000, 1000, false), 1);
  EXPECT_EQ(WholeRasterStep(1960, 100, 1000, 1000, false), -2);
  MyRastrForm->PaintBox1->SetAlign(ui::Align::None);
  MyRastrForm->PaintBox1->SetBounds(0, 30, 1000, 1000);
  const bool pow2 = RastrScalePow2;
  RastrScalePow2 = false;
  const std::string p = Dem("w.raster", 40, 5, [](uint32_t, uint32_t) { return int16_t(1); });
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  RastrProject.AllRastrsWidth = 40000;
  RastrProject.AllRastrsHeight = 500;
  RastrHasPreviews = false;
  RastrWinZoom = 3;
  answers_->AnswerMessage(ui::mrNo);
  MyRastrForm->SpeedButton10->Click();
  EXPECT_EQ(RastrWinZoom, 3);
  ASSERT_FALSE(answers_->Questions().empty());
  EXPECT_EQ(answers_->Questions().back().text, kLongDrawQuestion);
  answers_->AnswerMessage(ui::mrYes);
  ShowWholeRasters(*MyRastrForm);
  EXPECT_EQ(RastrWinZoom, -41);
  RastrScalePow2 = pow2;
  MyRastrForm->PaintBox1->SetAlign(ui::Align::Client);
  MyRastrForm->FormResize();
}

}  // namespace
