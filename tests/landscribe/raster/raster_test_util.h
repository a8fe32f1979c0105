// Shared fixtures of the raster tests: a scratch folder and rasters written
// by the program's own writer, with or without a ".corners" file.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/raster/Rastr_API.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"

namespace rtest {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ls_raster_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (std::getenv("LS_KEEP_TMP") == nullptr) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// Writes a Width x Height raster of Bpp bytes line by line; Value gives the
// bytes of pixel (col, row), 0-based.
inline bool WriteRaster(const std::string& path, int bpp, uint32_t w, uint32_t h,
                        const std::function<void(uint32_t, uint32_t, uint8_t*)>& value, uint32_t frame = 1024) {
  TRastrFile f;
  if (!f.NewRastr(path, uint8_t(bpp), false, nullptr, w, h, frame, frame)) return false;
  std::vector<uint8_t> line(size_t(f.FileWidth()) * bpp);
  for (uint32_t r = 0; r < h; ++r) {
    for (uint32_t c = 0; c < w; ++c) value(c, r, &line[size_t(c) * bpp]);
    if (!f.SetLine(r + 1, line.data())) return false;
  }
  f.CloseNewNoInitRegime();
  return f.Close();
}

// A ".corners" table beside the raster: map X = x0 + col * cell, map Y =
// y0 - row * cell (easting, northing, as ".raster" files keep them).
inline bool WriteCorners(const std::string& rasterPath, uint32_t w, uint32_t h, double x0, double y0, double cell) {
  std::string name = rasterPath.substr(0, rasterPath.rfind('.')) + ".corners";
  std::string text;
  double pts[4][2] = {{0, 0}, {double(w), 0}, {0, double(h)}, {double(w), double(h)}};
  for (auto& p : pts)
    text += sys::FormatG16(x0 + p[0] * cell) + " " + sys::FormatG16(y0 - p[1] * cell) + " " + sys::FormatG16(p[0]) +
            " " + sys::FormatG16(p[1]) + "\r\n";
  return sys::WriteWholeFile(name, text);
}

}  // namespace rtest
