// Range replacement in place, the comparison of two DEMs into
// "_comp_repl.frm", and renaming between ".frm" and ".raster".
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "geokern/api/coords.h"
#include "landscribe/raster/edit/RasterEdit.h"
#include "landscribe/raster/edit/ValueReplace.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "mem_raster.h"
#include "platform/sys/file.h"
#include "raster_window_fixture.h"

namespace {

// Runs raster edits on generated cells and checks what they leave behind, both in the cells and in
// the files beside the raster. DEM tests write a file, let the operation change or derive one,
// then reopen it through Read and compare cell by cell with a formula; byte and three-byte cells
// use an in-memory raster instead. Handles that a test opens itself sit in inner scopes where the
// same file is read or renamed next, so they are released first. Operations that show a dialog
// take their reply from answers_, which has to be queued before the call or click.
class ValueReplace : public rtest::RasterWindowTest {
 protected:
  // Returns the cells row by row, so cell (c, r) is at r * width + c. A file that does not open
  // gives an empty vector, which is why callers check the size before indexing or compare whole
  // vectors.
  static std::vector<int16_t> Read(const std::string& p) {
    TRef<IRaster> r(OpenRaster(p.c_str(), 10, 1));
    std::vector<int16_t> z;
    if (!r) return z;
    z.resize(size_t(r->GetImageWidth()) * r->GetImageHeight());
    EXPECT_TRUE(r->GetPixelBlock(0, 0, r->GetImageWidth(), r->GetImageHeight(), z.data()));
    return z;
  }
};

TEST_F(ValueReplace, RangesOfDemsAndBytes) {
  // A DEM of 1100 x 1030 cells: tiles at the right and bottom edges are cut.
  const std::string p = Dem("d.raster", 1100, 1030, [](uint32_t c, uint32_t r) { return int16_t((c + r) % 7 == 0 ? 0 : 5); });
  int64_t zeros = 0;
  for (uint32_t r = 0; r < 1030; ++r)
    for (uint32_t c = 0; c < 1100; ++c) zeros += (c + r) % 7 == 0;
  {
    TRef<IRaster> R(OpenRaster(p.c_str(), 10, 0));
    ASSERT_TRUE(R);
    // Starts at a value no count can have, so the check below proves the call wrote it.
    int64_t count = -1;
    ASSERT_TRUE(ReplaceValueRange(R.Get(), 0, 0, count, 9999));
    EXPECT_EQ(count, zeros);
  }
  const std::vector<int16_t> z = Read(p);
  // Columns advance by 7, so a sampled row is uniform: row 0 is all 9999, row 13 all 5. Rows
  // advance by 13, which leaves 6 modulo 7, so every residue comes up and row 91 is the next one
  // of replaced cells.
  for (uint32_t r = 0; r < 1030; r += 13)
    for (uint32_t c = 0; c < 1100; c += 7) ASSERT_EQ(z[size_t(r) * 1100 + c], (c + r) % 7 == 0 ? 9999 : 5);
  // Bytes: -5 .. 300 covers every value; the new value's low byte is written.
  rtest::MemRaster b(300, 20, 1);
  for (size_t i = 0; i < b.bytes_.size(); ++i) b.bytes_[i] = uint8_t(i);
  int64_t count = 0;
  ASSERT_TRUE(ReplaceValueRange(&b, -5, 300, count, 0x1FF));
  EXPECT_EQ(count, 6000);
  EXPECT_TRUE(std::all_of(b.bytes_.begin(), b.bytes_.end(), [](uint8_t v) { return v == 0xFF; }));
  // 200 .. 255 in bytes is the upper part, not nothing.
  for (size_t i = 0; i < b.bytes_.size(); ++i) b.bytes_[i] = uint8_t(i);
  ASSERT_TRUE(ReplaceValueRange(&b, 200, 255, count, 7));
  // 6000 bytes hold 23 full cycles of 0 .. 255 with 56 matches each, and the remaining 112 bytes
  // stop at 111, below 200: 1288 in all.
  EXPECT_EQ(count, 6000 / 256 * 56 + std::max(0, 6000 % 256 - 200));
  // Three bytes a cell are left alone.
  rtest::MemRaster rgb(4, 4, 3);
  // The call reports success yet leaves the caller's count as it was, so 5 must survive.
  count = 5;
  ASSERT_TRUE(ReplaceValueRange(&rgb, 0, 255, count, 1));
  EXPECT_EQ(count, 5);
  EXPECT_TRUE(rgb.writes_.empty());
}

TEST_F(ValueReplace, ComparisonMarksLandOverZeros) {
  const std::string a = Dem("a.raster", 1030, 40, [](uint32_t c, uint32_t r) { return int16_t(c % 3 == 0 ? 0 : 200 + r); });
  const std::string b = Dem("b.raster", 1030, 40, [](uint32_t c, uint32_t) { return int16_t(c % 2 == 0 ? 50 : 150); });
  // Only the first raster gets a palette; the result's palette checked below has to come from it.
  ASSERT_TRUE(sys::WriteWholeFile(ChangeFileExt(a, ".palette"), "x"));
  // Earlier results of the same name go, other files stay.
  const std::string result = CompareResultName(a);
  EXPECT_EQ(result, Path("a_comp_repl.frm"));
  ASSERT_TRUE(sys::WriteWholeFile(Path("a_comp_repl.raster0004"), "old"));
  ASSERT_TRUE(sys::WriteWholeFile(Path("a_comp_repl.frm"), "old"));
  ASSERT_TRUE(sys::WriteWholeFile(Path("a_comp_repl_x.frm"), "keep"));
  ASSERT_TRUE(CompareRastersReplace(a, b));
  EXPECT_FALSE(sys::FileExists(Path("a_comp_repl.raster0004")));
  EXPECT_TRUE(sys::FileExists(Path("a_comp_repl_x.frm")));
  EXPECT_TRUE(sys::FileExists(Path("a_comp_repl.corners")));
  EXPECT_TRUE(sys::FileExists(Path("a_comp_repl.palette")));
  const std::vector<int16_t> z = Read(result);
  ASSERT_EQ(z.size(), 1030u * 40);
  for (uint32_t r = 0; r < 40; ++r)
    for (uint32_t c = 0; c < 1030; ++c) {
      // A nonzero cell of the first raster is kept. Over its zeros, 50 in the second gives 1 and
      // 150 gives 0: column 0 becomes 1, column 3 stays 0, column 1 keeps 200 + r.
      const int16_t want = c % 3 != 0 ? int16_t(200 + r) : c % 2 == 0 ? 1 : 0;
      ASSERT_EQ(z[size_t(r) * 1030 + c], want) << c << "," << r;
    }
  // With itself: an unchanged copy.
  ASSERT_TRUE(CompareRastersReplace(a, a));
  // Zeros facing zeros stay 0 rather than becoming 1, and the marks of the previous result are
  // gone.
  EXPECT_EQ(Read(result), Read(a));
  // An input that does not open makes nothing.
  ASSERT_TRUE(sys::DeleteFile(result));
  EXPECT_FALSE(CompareRastersReplace(a, Path("none.raster")));
  EXPECT_FALSE(CompareRastersReplace(Path("none.raster"), a));
  EXPECT_FALSE(sys::FileExists(result));
}

// The comparison started twice from the raster utilities window beside a
// map named like its result, with its work copies, journal and lock file:
// the map's files stay byte for byte; the earlier result's preview and
// the side file the first raster has not go.
TEST_F(ValueReplace, AMapNamedLikeTheComparisonsResultStays) {
  const std::string a = Dem("a.raster", 300, 40, [](uint32_t c, uint32_t) { return int16_t(c % 3 == 0 ? 0 : 200); });
  const std::string b = Dem("b.raster", 300, 40, [](uint32_t, uint32_t) { return int16_t(50); });
  std::map<std::string, std::string> map;
  for (const char* name : {"a_comp_repl.sf", "a_comp_repl.mf", "a_comp_repl.hf", "a_comp_repl$$$.sf",
                           "a_comp_repl.sf.keep~", "a_comp_repl.sf.lock~", "a_comp_repl.txt"}) {
    // Each file holds its own name, so a swap between them would show as well as an overwrite.
    map[Path(name)] = std::string("the map's ") + name;
    ASSERT_TRUE(sys::WriteWholeFile(Path(name), map[Path(name)]));
  }
  // The window is a global that is created only when absent and is not deleted here, so it
  // outlives this test.
  if (RastrUtilsForm == nullptr) RastrUtilsForm = new TRastrUtilsForm;
  for (int run = 0; run < 2; ++run) {
    // The button asks for two files in this order; no pending answers afterwards means both
    // dialogs were opened.
    answers_->AnswerOpen({a});
    answers_->AnswerOpen({b});
    RastrUtilsForm->CompareOldBtn->Click();
    ASSERT_EQ(answers_->Pending(), 0u);
    ASSERT_EQ(Read(CompareResultName(a)).size(), 300u * 40);
    // The stale files are planted after the first run only, so it is the second run that must
    // remove them.
    if (run > 0) continue;
    ASSERT_TRUE(sys::WriteWholeFile(Path("a_comp_repl.histogramm"), "stale"));
    ASSERT_TRUE(sys::WriteWholeFile(Path("a_comp_repl.raster0004"), "stale"));
  }
  EXPECT_FALSE(sys::FileExists(Path("a_comp_repl.histogramm")));
  EXPECT_FALSE(sys::FileExists(Path("a_comp_repl.raster0004")));
  for (const auto& [name, bytes] : map) {
    std::string now;
    EXPECT_TRUE(sys::ReadWholeFile(name, now) && now == bytes) << name;
  }
}

TEST_F(ValueReplace, RenamingSwapsTheCornersAndBack) {
  const std::string frm = Path("a.frm");
  ASSERT_TRUE(rtest::WriteRaster(frm, 2, 5, 5, [](uint32_t, uint32_t, uint8_t* px) { px[0] = 1, px[1] = 0; }));
  // Each line begins with the larger coordinate; renaming to ".raster" must exchange the first two
  // values and leave the last two alone.
  ASSERT_TRUE(sys::WriteWholeFile(Path("a.corners"), "6000000 400000 0 0\r\n6000000 400005 5 0\r\n5999995 400000 0 5\r\n"));
  std::string original;
  ASSERT_TRUE(sys::ReadWholeFile(frm, original));
  ASSERT_TRUE(RenameRasterFrm(frm));
  EXPECT_FALSE(sys::FileExists(frm));
  ASSERT_TRUE(sys::FileExists(Path("a.raster")));
  {
    TRef<ICoords> t(CreateCoords(Path("a.corners").c_str(), 4));
    ASSERT_TRUE(t);
    // Rows and columns count from 0: the second line, 6000000 400005 5 0, now reads 400005 6000000
    // 5.
    EXPECT_EQ(t->GetValue(1, 0), 400005);
    EXPECT_EQ(t->GetValue(1, 1), 6000000);
    EXPECT_EQ(t->GetValue(1, 2), 5);
  }
  ASSERT_TRUE(RenameRasterFrm(Path("a.raster")));
  std::string back;
  ASSERT_TRUE(sys::ReadWholeFile(frm, back));
  // The round trip must restore the raster byte for byte, not just its cell values.
  EXPECT_EQ(back, original);
  TRef<ICoords> t(CreateCoords(Path("a.corners").c_str(), 4));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetValue(2, 0), 5999995);
  EXPECT_EQ(t->GetValue(2, 1), 400000);
  // ".rlf" is left alone; an existing raster of the new name is not
  // deleted (it would share the ".corners").
  ASSERT_TRUE(sys::WriteWholeFile(Path("c.rlf"), "r"));
  EXPECT_FALSE(RenameRasterFrm(Path("c.rlf")));
  EXPECT_TRUE(sys::FileExists(Path("c.rlf")));
  ASSERT_TRUE(sys::WriteWholeFile(Path("a.raster"), "other"));
  // The refusal shows a message, so its reply is queued before the call.
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_FALSE(RenameRasterFrm(frm));
  EXPECT_TRUE(sys::FileExists(frm));
  std::string other;
  ASSERT_TRUE(sys::ReadWholeFile(Path("a.raster"), other));
  EXPECT_EQ(other, "other");
  ASSERT_FALSE(answers_->Questions().empty());
  EXPECT_EQ(answers_->Questions().back().text, kRenameTargetExists + Path("a.raster"));
}

TEST_F(ValueReplace, TheRasterWindowRenamesTheChosenFiles) {
  const std::string frm = Path("w.frm");
  ASSERT_TRUE(rtest::WriteRaster(frm, 1, 5, 5, [](uint32_t, uint32_t, uint8_t* px) { px[0] = 1; }));
  answers_->AnswerOpen({frm});
  ui::MenuItem* item = MyRastrForm->MainMenu1->Items().Find("Raster <==> FRM");
  // The menu entry may not be wired yet, depending on what ran before; it is added only when
  // missing and then looked up again.
  if (item == nullptr) {
    WireRasterEditCommands(*MyRastrForm);
    item = MyRastrForm->MainMenu1->Items().Find("Raster <==> FRM");
  }
  ASSERT_NE(item, nullptr);
  item->Click();
  EXPECT_TRUE(sys::FileExists(Path("w.raster")));
}

}  // namespace
