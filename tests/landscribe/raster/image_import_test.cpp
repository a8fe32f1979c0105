// Image import through FreeImage: pixels in red-green-blue order for every
// depth and format, palettes, refusals, georeference sources, the merge of
// georeferenced images and the offer of separate import when it fails.
#include <gtest/gtest.h>

#include <cstring>

#include "geokern/api/raster.h"
#include "platform/gdi/bitmap.h"
#include "image_test_util.h"
#include "landscribe/raster/georef/SideFiles.h"
#include "landscribe/raster/import/FreeRead.h"
#include "landscribe/raster/import/ImportRasters.h"
#include "landscribe/raster/import/JpegRows.h"
#include "platform/sys/file.h"
#include "raster_window_fixture.h"

namespace {

// Draws small pattern images with FreeImage, imports them, and compares the raster, palette and
// corner files on disk with what the pattern and the world files predict. Some tests call
// ImportImageFile or MergeImportRasters directly; others run the ImportRasters command, whose
// dialogs take their answers from answers_. Those answers have to be queued before the call, and a
// Pending() of zero afterwards shows they were used up. The dialog forms and WorkHead are globals
// that outlive a single test, so values left in them can reach the next one.
class ImageImportTest : public rtest::RasterWindowTest {
 protected:
  static void SetUpTestSuite() {
    RasterWindowTest::SetUpTestSuite();
    // Created once and kept for later suites. The modal callbacks below dereference this pointer
    // without checking it, so it has to exist before the first test runs.
    if (QueryRastrsImportForm == nullptr) QueryRastrsImportForm = new TQueryRastrsImportForm;
  }
  // Every pixel of the raster file equals the decoded image's, with 3-byte
  // pixels turned to red-green-blue.
  void ExpectSamePixels(const std::string& raster, const std::string& image) {
    // The itest:: qualifier is needed: a bare call would find this method again and recurse
    // without end. A failed ASSERT in there returns only from that helper, so the head check below
    // still runs.
    itest::ExpectSamePixels(raster, image);
    THeadRastr h{};
    ASSERT_EQ(ReadRasterHead(raster.c_str(), &h, int32_t(sizeof(h))), int32_t(sizeof(h)));
    EXPECT_EQ(h.XResolution, 0);
  }
};

TEST_F(ImageImportTest, PixelsOfEveryDepthAndFormat) {
  const struct {
    const char* name;
    int bits;
    bool palette;
    FREE_IMAGE_FORMAT fif;
  } cases[] = {
      {"pal.tif", 8, true, FIF_TIFF},    {"grey.tif", 8, false, FIF_TIFF}, {"w16.tif", 16, false, FIF_TIFF},
      {"rgb.tif", 24, false, FIF_TIFF},  {"pal.png", 8, true, FIF_PNG},    {"grey.png", 8, false, FIF_PNG},
      {"rgb.png", 24, false, FIF_PNG},   {"w16.png", 16, false, FIF_PNG},  {"pal.bmp", 8, true, FIF_BMP},
      {"rgb.bmp", 24, false, FIF_BMP},   {"rgb.jpg", 24, false, FIF_JPEG}, {"grey.jpg", 8, false, FIF_JPEG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string img = Path(c.name);
    // A width of 37 makes a 24-bit row 111 bytes, which FreeImage pads to 112, so an importer that
    // ignored the padding would shift the rows. Save unloads the bitmap whether or not it
    // succeeds, so nothing is left to free here.
    ASSERT_TRUE(itest::Save(itest::MakeBitmap(37, 1100, c.bits, c.palette), img, c.fif));
    ASSERT_TRUE(ImportImageFile(img, ".jgw", false, gkDefault));
    // The output name drops the image's extension, so pal.tif, pal.png and pal.bmp all write
    // pal.raster. The later cases therefore also test importing over an existing raster.
    const std::string out = img.substr(0, img.rfind('.')) + ".raster";
    ExpectSamePixels(out, img);
    EXPECT_FALSE(sys::FileExists(img.substr(0, img.rfind('.')) + ".importing.raster"));
    const std::string palName = img.substr(0, img.rfind('.')) + ".palette";
    // The stem "pal" is used only by cases with a palette, so a palette file left by an earlier
    // case cannot upset the check for the others.
    EXPECT_EQ(sys::FileExists(palName), c.palette);
    if (c.palette) {
      IPalette* pal = LoadPalette(palName.c_str());
      ASSERT_NE(pal, nullptr);
      EXPECT_EQ(pal->Size(), 256);
      PALETTERGB e{};
      ASSERT_TRUE(pal->GetValue(&e, 10));
      // MakeBitmap gives palette entry i the colours 255 - i, i / 2 and i ^ 0x5A. Entry 10 is thus
      // 245, 5 and 80, three different values, so swapped channels would show.
      EXPECT_EQ(e.r, 245);  // red = 255 - 10
      EXPECT_EQ(e.g, 5);
      EXPECT_EQ(e.b, 10 ^ 0x5A);
      pal->Release();
    }
  }
  // Checked after the loop, so it covers all twelve imports: a successful import asks and reports
  // nothing.
  EXPECT_TRUE(answers_->Questions().empty());
}

TEST_F(ImageImportTest, RefusalsAndAKeptOutput) {
  // 32 bits: skipped without a word; 1 bit: the writer refuses.
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(20, 10, 32), Path("a32.png"), FIF_PNG));
  EXPECT_FALSE(ImportImageFile(Path("a32.png"), ".jgw", false, gkDefault));
  EXPECT_TRUE(answers_->Questions().empty());
  EXPECT_FALSE(sys::FileExists(Path("a32.raster")));

  // Seeds the output name with known text, so that the refused import can be shown to leave an
  // existing raster untouched.
  ASSERT_TRUE(sys::WriteWholeFile(Path("b1.raster"), "an earlier raster"));
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(20, 10, 1), Path("b1.bmp"), FIF_BMP));
  EXPECT_FALSE(ImportImageFile(Path("b1.bmp"), ".jgw", false, gkDefault));
  // The log runs on through the test. The 32-bit refusal added nothing to it, so this one entry
  // belongs to the 1-bit image.
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, kCantCreateFile);
  std::string kept;
  ASSERT_TRUE(sys::ReadWholeFile(Path("b1.raster"), kept));
  EXPECT_EQ(kept, "an earlier raster");
  EXPECT_FALSE(sys::FileExists(Path("b1.importing.raster")));

  EXPECT_FALSE(ImportImageFile(Path("none.png"), ".jgw", false, gkDefault));
  EXPECT_EQ(answers_->Questions().back().text, kCantOpenRaster);
}

TEST_F(ImageImportTest, GeoreferenceSourcesAndTheFrameSwap) {
  const std::string img = Path("g.jpg");
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(30, 20, 24), img, FIF_JPEG));
  // The two world files hold different origins, so the first row of the corners file tells which
  // of them was read.
  ASSERT_TRUE(sys::WriteWholeFile(Path("g.jgw"), "10\n0\n0\n-10\n500000\n6000000\n"));
  ASSERT_TRUE(sys::WriteWholeFile(Path("g.wld"), "2\n0\n0\n-2\n100\n200\n"));
  auto FirstRow = [&] {
    std::string t;
    EXPECT_TRUE(sys::ReadWholeFile(Path("g.corners"), t));
    return t.substr(0, t.find('\r'));
  };
  // The extension passed is ".wld", yet gkDefault still takes g.jgw: the expected row holds
  // 6000000 and 500000, not 200 and 100.
  ASSERT_TRUE(ImportImageFile(img, ".wld", true, gkDefault));  // ".frm": northing first
  EXPECT_TRUE(sys::FileExists(Path("g.frm")));
  EXPECT_EQ(FirstRow(), "  6000000.0000000000    500000.0000000000         0.0000000000         0.0000000000 ");
  ASSERT_TRUE(ImportImageFile(img, ".wld", false, gkWorldFile));  // the dialog's extension
  EXPECT_EQ(FirstRow(), "      100.0000000000       200.0000000000         0.0000000000         0.0000000000 ");
  // Deleted first, so that a corners file found after the next import could only come from that
  // import. The import itself still succeeds without a georeference.
  ASSERT_TRUE(sys::DeleteFile(Path("g.corners")));
  ASSERT_TRUE(ImportImageFile(img, ".wld", false, gkOziMap));  // no ".map": no ".corners"
  EXPECT_FALSE(sys::FileExists(Path("g.corners")));
}

// A scan re-imported through the command after its world file changed, and
// again after the world file was deleted: placed by the new file, then by
// none, never by the ".corners" the earlier import left.
TEST_F(ImageImportTest, ReimportDropsTheEarlierGeoreference) {
  const std::string img = Path("scan.png");
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(30, 20, 24), img, FIF_PNG));
  auto Import = [&] {
    answers_->AnswerOpen({img});
    // Item 0 imports the files separately, so no name for a merged raster is asked and none is
    // queued.
    answers_->AnswerModal(ui::mrOk, [](ui::Form&) { QueryRastrsImportForm->RadioGroupUnion->SetItemIndex(0); });
    EXPECT_TRUE(ImportRasters());
  };
  const std::string corners = Path("scan.corners");
  auto FirstRow = [&] {
    std::string t;
    EXPECT_TRUE(sys::ReadWholeFile(corners, t));
    return t.substr(0, t.find('\r'));
  };
  // The six numbers are two rows of three: x = 2 * col + 0 * row + 1001 and y = 0 * col - 2 * row
  // + 4999. This is not the line order of a world file, where both offsets come last.
  ASSERT_TRUE(WriteWorldFile(WorldFileName(img), {2, 0, 1001, 0, -2, 4999}));
  Import();
  ASSERT_TRUE(sys::FileExists(corners));
  const std::string first = FirstRow();
  ASSERT_TRUE(WriteWorldFile(WorldFileName(img), {2, 0, 7001, 0, -2, 8999}));
  Import();
  ASSERT_TRUE(sys::FileExists(corners));
  EXPECT_NE(FirstRow(), first);
  EXPECT_NE(FirstRow().find("7001"), std::string::npos) << FirstRow();
  ASSERT_TRUE(sys::DeleteFile(WorldFileName(img)));
  Import();
  EXPECT_TRUE(sys::FileExists(Path("scan.raster")));
  EXPECT_FALSE(sys::FileExists(corners));
  // Only entries of the kind "message" count here, so the file and import dialogs answered above
  // do not fail the check.
  for (const auto& q : answers_->Questions()) EXPECT_NE(q.what, "message") << q.text;
}

// Two images side by side: the second's first column follows the first's
// last.
void TwoGreyImages(const std::string& a, const std::string& b, int bitsB) {
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(30, 20, 8), a, FIF_PNG));
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(25, 20, bitsB), b, FIF_PNG));
  // The first image is 30 columns of 2 units, so it ends at 1001 + 60 = 1061, where the second
  // begins. Both share the top 4999, so the union is 55 by 20 pixels.
  ASSERT_TRUE(WriteWorldFile(WorldFileName(a), {2, 0, 1001, 0, -2, 4999}));
  ASSERT_TRUE(WriteWorldFile(WorldFileName(b), {2, 0, 1061, 0, -2, 4999}));
}

TEST_F(ImageImportTest, MergeSideBySide) {
  const std::string a = Path("m1.png"), b = Path("m2.png");
  TwoGreyImages(a, b, 8);
  ASSERT_TRUE(sys::WriteWholeFile(Path("out.raster"), "old"));
  // A head left by an earlier dialog must not reach the merged raster.
  WorkHead.ResolutionUnit = 3;
  WorkHead.SistCoord = 2;
  WorkHead.XResolution = 72;
  answers_->AnswerModal(ui::mrOk, [](ui::Form& f) {
    // The form is compared by address, which proves that the creation dialog was opened and not
    // another one. The captions must already show the union's size, 30 + 25 = 55 by 20.
    EXPECT_EQ(&f, RastrCreateForm);
    EXPECT_EQ(RastrCreateForm->StaticText2->Caption(), "55");
    EXPECT_EQ(RastrCreateForm->StaticText4->Caption(), "20");
    RastrCreateForm->CheckBox1->SetChecked(true);
    RastrCreateForm->LabeledEdit1->SetText("7");
  });
  ASSERT_TRUE(MergeImportRasters({a, b}, Path("out"), ".jgw", gkDefault, false));
  // The shared dialog as the other tests find it.
  RastrCreateForm->LabeledEdit1->SetText("0");
  RastrCreateForm->CheckBox1->SetChecked(false);
  IRaster* r = OpenRaster(Path("out.raster").c_str(), 10, true);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetImageWidth(), 55);
  EXPECT_EQ(r->GetImageHeight(), 20);
  for (int row = 0; row < 20; ++row)
    for (int col = 0; col < 55; ++col) {
      uint8_t v = 0;
      ASSERT_TRUE(r->GetPixel(col, row, &v));
      // Columns from 30 on restart the pattern. Pixel (31, 2) comes from column 1 of the second
      // image: 1 * 7 + 2 * 13 = 33, where an unbroken pattern would give 243.
      ASSERT_EQ(v, itest::Pattern(col < 30 ? col : col - 30, row, 0)) << col << " " << row;
    }
  r->Release();
  THeadRastr h{};
  ASSERT_EQ(ReadRasterHead(Path("out.raster").c_str(), &h, 264), 264);
  EXPECT_EQ(h.ResolutionUnit, 0);
  EXPECT_EQ(h.SistCoord, 0);
  EXPECT_EQ(h.XResolution, 0);
  // Clears the global head, so that the values planted above do not reach later tests.
  WorkHead = THeadRastr{};
  std::string t;
  ASSERT_TRUE(sys::ReadWholeFile(Path("out.corners"), t));
  EXPECT_EQ(t.substr(0, t.find('\r')),
            "     1001.0000000000      4999.0000000000         0.0000000000         0.0000000000 ");
  EXPECT_FALSE(sys::FileExists(Path("out.importing.raster")));
  EXPECT_FALSE(sys::FileExists(Path("out.importing.corners")));
}

TEST_F(ImageImportTest, FailedMergeLeavesNothingAndOffersSeparateImport) {
  const std::string a = Path("n1.png"), b = Path("n2.png");
  // The second image gets 24 bits against the first one's 8, so their pixel sizes differ and the
  // two cannot share one raster.
  TwoGreyImages(a, b, 24);
  ASSERT_TRUE(sys::WriteWholeFile(Path("out.raster"), "old"));
  EXPECT_FALSE(MergeImportRasters({a, b}, Path("out"), ".jgw", gkDefault, false));
  std::string kept;
  ASSERT_TRUE(sys::ReadWholeFile(Path("out.raster"), kept));
  EXPECT_EQ(kept, "old");
  // An image whose head reads but whose pixels do not: the merge fails
  // after the output was made, and leaves nothing behind.
  const std::string c = Path("n3.png");
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(25, 20, 8), c, FIF_PNG));
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(c, bytes));
  // A PNG's signature and header chunk fill its first 33 bytes, so 120 bytes keep the size and
  // depth but cut the pixel data short.
  ASSERT_TRUE(sys::WriteWholeFile(c, bytes.substr(0, 120)));
  ASSERT_TRUE(WriteWorldFile(WorldFileName(c), {2, 0, 1061, 0, -2, 4999}));
  answers_->AnswerModal(ui::mrOk);
  EXPECT_FALSE(MergeImportRasters({a, c}, Path("out"), ".jgw", gkDefault, false));
  EXPECT_EQ(answers_->Pending(), 0u);  // the creation dialog was reached
  ASSERT_TRUE(sys::ReadWholeFile(Path("out.raster"), kept));
  EXPECT_EQ(kept, "old");
  EXPECT_FALSE(sys::FileExists(Path("out.importing.raster")));
  EXPECT_FALSE(sys::FileExists(Path("out.importing.corners")));
  EXPECT_FALSE(sys::FileExists(Path("out.corners")));
  // A fit that fails (three points in a line) ends the merge.
  ASSERT_TRUE(sys::WriteWholeFile(Path("n1.map"), "OziExplorer\nMMPXY,1,0,0\nMMPXY,2,1,1\nMMPXY,3,2,2\nMMPXY,4,3,3\n"
                                                  "MMPLL,1,0,0\nMMPLL,2,1,1\nMMPLL,3,2,2\nMMPLL,4,3,3\n"));
  // The points all have column equal to row, so no fit can separate the effect of a column from
  // that of a row.
  EXPECT_FALSE(MergeImportRasters({a}, Path("out"), ".jgw", gkOziMap, false));

  // Through the command: the merge fails, separate import is offered; Yes.
  answers_->AnswerOpen({a, b});
  answers_->AnswerModal(ui::mrOk, [](ui::Form& f) {
    EXPECT_EQ(&f, QueryRastrsImportForm);
    EXPECT_EQ(QueryRastrsImportForm->EditCount->Text(), "2");
    EXPECT_EQ(QueryRastrsImportForm->RadioGroupUnion->ItemIndex(), 1);
    EXPECT_FALSE(QueryRastrsImportForm->EditWorldExt->Enabled());
    // World files are chosen here, so the unusable n1.map written above does not serve as the
    // source for n1.png.
    QueryRastrsImportForm->RadioGroup1->SetItemIndex(gkWorldFile);
    QueryRastrsImportForm->RadioGroup1Click();
    EXPECT_TRUE(QueryRastrsImportForm->EditWorldExt->Enabled());
    QueryRastrsImportForm->EditWorldExt->SetText("pgw");  // the point is added
    // Saves a picture of the dialog only when the variable is set. If the form cannot be rendered,
    // the picture is skipped and the test goes on.
    if (const char* d = std::getenv("LS_SHOT_DIR")) {
      gdi::Bitmap form(1, 1);
      if (f.RenderTo(form)) {
        EXPECT_TRUE(form.SaveToPngFile(std::string(d) + "/import_dialog.png"));
      }
    }
  });
  answers_->AnswerSave(Path("merged.raster"));
  answers_->AnswerMessage(ui::mrYes);
  // True although the merge failed: after the Yes, both images are imported separately.
  EXPECT_TRUE(ImportRasters());
  bool offered = false;
  for (const auto& q : answers_->Questions()) offered |= q.text == kMergeImpossible;
  EXPECT_TRUE(offered);
  EXPECT_FALSE(sys::FileExists(Path("merged.raster")));
  EXPECT_TRUE(sys::FileExists(Path("n1.raster")));
  EXPECT_TRUE(sys::FileExists(Path("n2.raster")));
  EXPECT_TRUE(sys::FileExists(Path("n2.corners")));
  EXPECT_EQ(answers_->Pending(), 0u);
}

TEST_F(ImageImportTest, TheCommandNamesEveryFileItSkipsInOneMessage) {
  // Alpha channel, float samples, and one that imports.
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(20, 10, 32), Path("alpha.png"), FIF_PNG));
  FreeImage_Initialise(FALSE);
  FIBITMAP* f = FreeImage_AllocateT(FIT_FLOAT, 20, 10, 32);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(itest::Save(f, Path("float.tif"), FIF_TIFF));
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(20, 10, 24), Path("plain.bmp"), FIF_BMP));
  // The good file stands between the two refused ones, so the command has to carry on after a
  // refusal to reach it.
  const std::vector<std::string> files{Path("alpha.png"), Path("plain.bmp"), Path("float.tif")};
  answers_->AnswerOpen(files);
  answers_->AnswerModal(ui::mrOk, [](ui::Form&) { QueryRastrsImportForm->RadioGroupUnion->SetItemIndex(0); });
  answers_->AnswerMessage(ui::mrOk);
  // One skipped file is enough for a false result, even though plain.bmp was imported.
  EXPECT_FALSE(ImportRasters());
  std::vector<std::string> messages;
  for (const auto& q : answers_->Questions())
    if (q.what == "message") messages.push_back(q.text);
  ASSERT_EQ(messages.size(), 1u);
  // The refused files follow the text in the order they were picked, one to a line.
  EXPECT_EQ(messages[0], std::string(kUnsupportedPixelsText) + "\n" + files[0] + "\n" + files[2]);
  EXPECT_TRUE(sys::FileExists(Path("plain.raster")));
  EXPECT_FALSE(sys::FileExists(Path("alpha.raster")));
  EXPECT_FALSE(sys::FileExists(Path("float.raster")));
  ui::StatusBar& bar = *MyRastrForm->StatusBar1;
  EXPECT_EQ(bar.PanelText(bar.PanelCount() - 1), kImportIncompleteText);
  EXPECT_EQ(answers_->Pending(), 0u);
}

TEST_F(ImageImportTest, JpegRowsAreFreeImagesPixels) {
  for (int bits : {24, 8}) {
    SCOPED_TRACE(bits);
    const std::string img = Path("j" + std::to_string(bits) + ".jpg");
    // Neither 301 nor 77 is a multiple of 8, so the last JPEG blocks are only partly used in both
    // directions.
    ASSERT_TRUE(itest::Save(itest::MakeBitmap(301, 77, bits), img, FIF_JPEG));
    const itest::Decoded d = itest::Decode(img);
    TJpegRows j;
    ASSERT_TRUE(j.Open(img));
    ASSERT_EQ(j.Width(), d.w);
    ASSERT_EQ(j.Height(), d.h);
    ASSERT_EQ(j.BytesPP(), d.bytes);
    std::vector<uint8_t> row(size_t(d.w) * size_t(d.bytes));
    for (int r = 0; r < d.h; ++r) {
      ASSERT_TRUE(j.ReadRows(row.data(), 1));
      std::vector<uint8_t> want = d.rows[size_t(r)];
      // Decode keeps FreeImage's blue-green-red order while TJpegRows delivers red-green-blue, so
      // colour rows are swapped before comparing. Grey rows need no swap.
      if (d.bytes == 3) SwapRgbLine(want.data(), d.w);
      ASSERT_EQ(row, want) << r;
    }
    EXPECT_FALSE(j.ReadRows(row.data(), 1));  // past the last row
  }
  // A JPEG cut short: refused on the way, no output left half written.
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(Path("j24.jpg"), bytes));
  for (size_t cut : {size_t(0), size_t(20), bytes.size() / 2}) {
    ASSERT_TRUE(sys::WriteWholeFile(Path("cut.jpg"), bytes.substr(0, cut)));
    TJpegRows j;
    if (j.Open(Path("cut.jpg"))) {
      // Three bytes per pixel is the larger of the two row sizes, so the buffer also holds a grey
      // row.
      std::vector<uint8_t> row(size_t(j.Width()) * 3);
      // Reads until ReadRows returns false, at the damage or past the last row. The point is that
      // it ends; the rows are not checked.
      while (j.ReadRows(row.data(), 1)) {
      }
    }
    // Whether a cut is still read whole depends on where it falls; either
    // way nothing half written stays.
    // the case before may have made none
    (void)sys::DeleteFile(Path("cut.raster"));
    const bool imported = ImportImageFile(Path("cut.jpg"), ".jgw", false, gkDefault);
    // The result and the file must agree: true with a raster, false with none. Deleting cut.raster
    // beforehand keeps an earlier cut from deciding this.
    EXPECT_EQ(imported, sys::FileExists(Path("cut.raster"))) << cut;
    EXPECT_FALSE(sys::FileExists(Path("cut.importing.raster")));
  }
}

TEST(ImageFilter, FirstItemAndFormats) {
  const std::string f = BuildImageFilter();
  EXPECT_EQ(f.rfind("Все форматы|;*.", 0), 0u) << f.substr(0, 40);
  // The offset is a length in bytes, taken from the string itself, so it skips the label and the
  // leading semicolon in whatever encoding the source uses.
  EXPECT_EQ(f.substr(std::string("Все форматы|;").size(), FormatMasks(0).size()), FormatMasks(0));
  EXPECT_EQ(FormatMasks(FIF_JPEG).find("*.jpg;*.j"), 0u);
  // The bars on both sides make sure the PNG entry is a whole item of the filter and not part of a
  // longer one.
  EXPECT_NE(f.find("|" + FormatFilterItem(FIF_PNG) + "|"), std::string::npos);
  EXPECT_EQ(f.substr(f.size() - 14), "|все файлы|*.*");
}

}  // namespace
