// Fixtures of the reprojection tests: rasters with georeference in either
// family and head codes, and gdalwarp run on the same pixels through a VRT
// over raw cells (GDAL reads the rasters no other way).
#pragma once
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/raster/georef/ElemOrientForm.h"
#include "landscribe/raster/reproject/ReprojectCommon.h"
#include "raster_window_fixture.h"

namespace rtest {

// A pixel's map point for a georeference: (first, second) of the
// ".corners" line in the family's order is filled by the fixture.
using PixelPlace = std::function<void(double Col, double Row, double& North, double& East)>;

class ReprojectTest : public RasterWindowTest {
 protected:
  static void SetUpTestSuite() {
    RasterWindowTest::SetUpTestSuite();
    if (ElemOrientForm == nullptr) ElemOrientForm = new TElemOrientForm;
  }

  // A raster of Bpp bytes with Value(col, row) and a ".corners" of its four
  // corner pixels placed by Place, in the family's order; the head's codes
  // set when given (0 leaves them).
  std::string Make(const std::string& Name, int Bpp, uint32_t W, uint32_t H,
                   const std::function<void(uint32_t, uint32_t, uint8_t*)>& Value, const PixelPlace& Place,
                   int32_t Sist = 0, int32_t Proj = 0) {
    const std::string p = Path(Name);
    EXPECT_TRUE(WriteRaster(p, Bpp, W, H, Value));
    if (Place) WriteCornersOf(p, W, H, Place);
    if (Sist != 0 || Proj != 0) SetHead(p, Sist, Proj);
    return p;
  }
  static void WriteCornersOf(const std::string& P, uint32_t W, uint32_t H, const PixelPlace& Place) {
    const bool frame = IsFrameFamily(P);
    std::string text;
    const double pix[4][2] = {{0, 0}, {double(W - 1), 0}, {0, double(H - 1)}, {double(W - 1), double(H - 1)}};
    for (const auto& q : pix) {
      double n = 0, e = 0;
      Place(q[0], q[1], n, e);
      const double first = frame ? n : e, second = frame ? e : n;
      text += sys::FormatC("%.12f %.12f %.1f %.1f\r\n", first, second, q[0], q[1]);
    }
    ASSERT_TRUE(sys::WriteWholeFile(ChangeFileExt(P, ".corners"), text));
  }
  static void SetHead(const std::string& P, int32_t Sist, int32_t Proj) {
    THeadRastr h{};
    ASSERT_NE(ReadRasterHead(P.c_str(), &h, int32_t(sizeof h)), 0);
    h.SistCoord = Sist;
    h.Projection = Proj;
    ASSERT_NE(WriteRasterHead(P.c_str(), &h, int32_t(sizeof h)), 0);
  }
  static THeadRastr Head(const std::string& P) {
    THeadRastr h{};
    EXPECT_NE(ReadRasterHead(P.c_str(), &h, int32_t(sizeof h)), 0);
    return h;
  }
  void Open(const std::string& P) { ASSERT_TRUE(OpenRasterList(std::vector<std::string>{P})); }

  // The texts of the message boxes asked so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& q : answers_->Questions())
      if (q.what == "message") out.push_back(q.text);
    return out;
  }
};

// All cells of a raster, row by row.
inline std::vector<uint8_t> ReadAll(const std::string& P, int32_t& W, int32_t& H, int32_t& Cell) {
  IRaster* r = OpenRaster(P.c_str(), 10, 1);
  std::vector<uint8_t> out;
  W = H = Cell = 0;
  if (r == nullptr) return out;
  r->AddRef();
  W = r->GetImageWidth(), H = r->GetImageHeight(), Cell = r->GetCellSize();
  out.resize(size_t(W) * size_t(H) * size_t(Cell));
  EXPECT_TRUE(r->GetPixelBlock(0, 0, W, H, out.data()));
  r->Release();
  return out;
}

// Saves a 1-byte or 3-byte raster as a PNG under LS_PNG_DIR, to look at.
inline void SavePng(const std::string& P, const std::string& Png) {
  const char* dir = std::getenv("LS_PNG_DIR");
  if (dir == nullptr) return;
  int32_t W = 0, H = 0, cell = 0;
  const std::vector<uint8_t> v = ReadAll(P, W, H, cell);
  if (W < 1 || H < 1 || (cell != 1 && cell != 3)) return;
  gdi::Bitmap b(W, H);
  for (int32_t r = 0; r < H; ++r)
    for (int32_t c = 0; c < W; ++c) {
      const uint8_t* px = &v[(size_t(r) * size_t(W) + size_t(c)) * size_t(cell)];
      const uint8_t g0 = px[0], g1 = cell == 3 ? px[1] : px[0], g2 = cell == 3 ? px[2] : px[0];
      b.SetPixel(c, r, gdi::Color(g0) | gdi::Color(g1) << 8 | gdi::Color(g2) << 16);
    }
  EXPECT_TRUE(b.SaveToPngFile(std::string(dir) + "/" + Png));
}

// A VRT over the raw cells (1 byte, or signed 16-bit) with a geotransform
// (GDAL's, pixel corners) and an SRS.
inline bool WriteVrt(const std::string& Vrt, const std::string& Raw, int32_t W, int32_t H, int32_t Cell,
                     const double Gt[6], const std::string& Srs) {
  std::string x = sys::FormatC("<VRTDataset rasterXSize=\"%d\" rasterYSize=\"%d\">\n", W, H);
  x += "<SRS>" + Srs + "</SRS>\n";
  x += sys::FormatC("<GeoTransform>%.17g,%.17g,%.17g,%.17g,%.17g,%.17g</GeoTransform>\n", Gt[0], Gt[1], Gt[2],
                    Gt[3], Gt[4], Gt[5]);
  x += sys::FormatC("<VRTRasterBand dataType=\"%s\" band=\"1\" subClass=\"VRTRawRasterBand\">\n",
                    Cell == 2 ? "Int16" : "Byte");
  x += "<SourceFilename relativeToVRT=\"0\">" + Raw + "</SourceFilename>\n";
  x += sys::FormatC("<ImageOffset>0</ImageOffset><PixelOffset>%d</PixelOffset><LineOffset>%d</LineOffset>\n", Cell,
                    W * Cell);
  x += "<ByteOrder>LSB</ByteOrder></VRTRasterBand>\n</VRTDataset>\n";
  return sys::WriteWholeFile(Vrt, x);
}

// gdalwarp -r bilinear -et 0 of a VRT into Cols x Rows cells whose centres
// run from (X0, Y0) by (Dx, -Dy); the cells as floats, empty on failure.
inline std::vector<float> GdalWarp(const std::string& Vrt, const std::string& Out, const std::string& Srs,
                                   double X0, double Y0, double Dx, double Dy, int32_t Cols, int32_t Rows) {
  const double xmin = X0 - Dx / 2, xmax = X0 + (Cols - 0.5) * Dx;
  const double ymax = Y0 + Dy / 2, ymin = Y0 - (Rows - 0.5) * Dy;
  const std::string cmd =
      sys::FormatC("gdalwarp -q -overwrite -r bilinear -et 0 -t_srs %s -te %.12f %.12f %.12f %.12f -ts %d %d "
                   "-ot Float32 -of ENVI '%s' '%s' >/dev/null 2>&1",
                   Srs.c_str(), xmin, ymin, xmax, ymax, Cols, Rows, Vrt.c_str(), Out.c_str());
  std::vector<float> v;
  if (std::system(cmd.c_str()) != 0) return v;
  std::string data;
  if (!sys::ReadWholeFile(Out, data) || data.size() != size_t(Cols) * size_t(Rows) * 4) return v;
  v.resize(size_t(Cols) * size_t(Rows));
  std::memcpy(v.data(), data.data(), data.size());
  return v;
}

}  // namespace rtest
