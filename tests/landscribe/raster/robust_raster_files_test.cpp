// Seeded damage of the program's raster files and ".div" tables: opening
// and reading either never crashes, hangs or asks for absurd memory.
#define ROBUST_DEFINE_ALLOC_HOOK
#include "robust_mutate.h"

#include "landscribe/raster/Rastr_API.h"
#include "landscribe/raster/colorsep/CDivUnit.h"
#include "raster_test_util.h"

namespace {

class RobustRasterFilesTest : public rtest::TempDirTest {};

TEST_F(RobustRasterFilesTest, DamagedRasterFilesOpenOrFailCleanly) {
  const std::string good = Path("good.raster");
  TRastrFile w;
  ASSERT_TRUE(w.NewRastr(good, 1, true, nullptr, 40, 30, 16, 16));
  for (uint32_t r = 1; r <= 30; ++r) {
    uint8_t line[48];
    for (int c = 0; c < 48; ++c) line[c] = uint8_t(c * r);
    ASSERT_TRUE(w.SetLine(r, line));
  }
  TOpoznPriv pr{};
  pr.Numb = 3;
  pr.ArrPriv[0] = {0, 0, 10, 20, 0};
  pr.ArrPriv[1] = {40, 0, 50, 20, 0};
  pr.ArrPriv[2] = {0, 30, 10, -10, 0};
  ASSERT_TRUE(w.WriteRastrPriv(pr));
  ASSERT_TRUE(w.Close());
  std::string valid;
  ASSERT_TRUE(sys::ReadWholeFile(good, valid));
  // The sizes, the cell size, the table and data offsets, the point count.
  const std::vector<size_t> fields = {8, 32, 40, 48, 56, 64, 72, 80, 264};
  const auto cases = robust::Mutations(valid, 0x4A5712, 300, fields, 60);
  const std::string p = Path("case.raster");
  robust::RunAll(cases, [&](const robust::Case& c) {
    ASSERT_TRUE(sys::WriteWholeFile(p, c.bytes));
    TRastrFile f;
    if (!f.Open(p)) return;
    THeadRastr* h = nullptr;
    ASSERT_TRUE(f.GetRastrHdr(h));
    const uint32_t rows = uint32_t(std::min<int64_t>(h->ImageHeight, 64));
    uint8_t* buf = nullptr;
    // Either answer is right for a damaged file: only a crash or a
    // sanitizer report is a fault.
    for (uint32_t r = 1; r <= rows; ++r) (void)f.GetLine(r, buf);
    uint8_t v = 0;
    (void)f.GetPixelInterp1(1.5, 1.5, v);
    double x = 0, y = 0;
    (void)f.GetCoord(1, 1, x, y);
    (void)f.GetElem(x, y, x, y);
    (void)f.Close();
  });
}

TEST_F(RobustRasterFilesTest, DamagedDivTablesLoadOrFailCleanly) {
  TCDiv d;
  for (int i = 0; i < 5; ++i) d.AddMainColor(i * 40 | (i * 20) << 8);
  d.AddExpColor(0x102030);
  d.AddErosColor(0x112131);
  d.AddPalColor(7);
  TIntCont codes;
  codes.AddVal(3);
  ASSERT_TRUE(d.SaveToFile(Path("t.div"), codes));
  std::string valid;
  ASSERT_TRUE(sys::ReadWholeFile(Path("t.div"), valid));
  const auto cases = robust::Mutations(valid, 0xD1F, 300, {0, 28, 52, 60, 72, 80});
  const std::string p = Path("case.div");
  robust::RunAll(cases, [&](const robust::Case& c) {
    ASSERT_TRUE(sys::WriteWholeFile(p, c.bytes));
    TCDiv e;
    TIntCont out;
    if (!e.ReadFromFile(p, out)) {
      EXPECT_EQ(e.MainColorsCount() + e.ExpColorsCount() + e.ErosColorsCount() + e.PalColorsCount() + out.Count(), 0);
      return;
    }
    (void)!e.IsColorIn(0x102030);  // either answer is right: only a crash or a sanitizer report is a fault
  });
}

}  // namespace

// The georeference side files under damage: the readers give true or false,
// never a crash, a hang or a huge allocation.
#include "image_test_util.h"
#include "landscribe/raster/georef/RefPoints.h"
#include "landscribe/raster/georef/SideFiles.h"

namespace {

class RobustSideFiles : public rtest::TempDirTest {};

TEST_F(RobustSideFiles, DamagedSideFilesAreRefused) {
  const std::string img = Path("d.png");
  const struct {
    const char* name;
    std::string valid;
  } files[] = {
      {"d.pgw", " 2.50000000000000E-0001\r\n 0.00000000000000E+0000\r\n 0.00000000000000E+0000\r\n"
                "-2.50000000000000E-0001\r\n 4.12000000000000E+0005\r\n 6.12300000000000E+0006\r\n"},
      {"d.txt", "Pixel corners: 10, 20, 410, 320\r\nCorners (D M S):  55 30 0 | 37 0 0 | 56 0 0 | 38 15 36\r\n"},
      {"d.map", "OziExplorer Map Data File\r\nMMPXY,1,0,0\r\nMMPXY,2,100,0\r\nMMPXY,3,100,80\r\nMMPXY,4,0,80\r\n"
                "MMPLL,1,30.0,60.0\r\nMMPLL,2,30.5,60.0\r\nMMPLL,3,30.5,59.6\r\nMMPLL,4,30.0,59.6\r\n"},
  };
  for (const auto& f : files) {
    const auto cases = robust::Mutations(f.valid, 0x5EDF11E5, 60);
    robust::RunAll(cases, [&](const robust::Case& c) {
      ASSERT_TRUE(sys::WriteWholeFile(Path(f.name), c.bytes));
      TPointsPriv p;
      KoefAfType k{};
      // Damaged bytes may read or be refused; only a crash or a read past
      // the end is a fault here.
      (void)ReadWorldFile(Path("d.pgw"), k);  // either answer is right: see above
      (void)WorldFileToPoints(Path("d.pgw"), p);  // either answer is right: see above
      (void)ReadTxtGeoref(img, p);  // either answer is right: see above
      (void)ReadMapCalibration(img, p);  // either answer is right: see above
    });
  }
  // A GeoTIFF's head, directory and tag values.
  const std::string tif = Path("d.tif");
  const std::string valid = itest::GeoTiffBytes(8, 6, {2.5, 4, 0}, {0, 0, 0, 500000, 6000000, 0});
  std::vector<size_t> fields = {0, 2, 4, 8};
  for (size_t e = 0; e < 11; ++e)
    for (size_t k : {2, 4, 6, 10}) fields.push_back(10 + e * 12 + k);
  const auto cases = robust::Mutations(valid, 0x6E0, 100, fields, 80);
  robust::RunAll(cases, [&](const robust::Case& c) {
    ASSERT_TRUE(sys::WriteWholeFile(tif, c.bytes));
    TPointsPriv p;
    (void)ReadImageGeoTags(tif, p);  // damaged bytes may read or be refused; only a crash is a fault
  });
}

}  // namespace
