// The sample rasters: an RGB image, a palette raster and a DEM, written line
// by line with the program's raster writer, as the importers write theirs.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/raster/Rastr_API.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "samples/SampleData.h"

const char* const kSampleRasterNames[] = {"sample_rgb.raster", "sample_palette.raster", "sample_dem.raster"};

namespace {

// The rasters cover 37.4 .. 37.6 E, 55.4 .. 55.6 N.
constexpr double kLon0 = 37.4, kLat0 = 55.6, kSpan = 0.2;

bool WriteSampleRaster(const std::string& Path, int Bpp, uint32_t W, uint32_t H,
                       const std::function<void(uint32_t, uint32_t, uint8_t*)>& Pixel) {
  TRastrFile f;
  if (!f.NewRastr(Path, uint8_t(Bpp), false, nullptr, W, H, 256, 256)) return false;
  std::vector<uint8_t> line(size_t(f.FileWidth()) * Bpp, 0);
  for (uint32_t r = 0; r < H; ++r) {
    for (uint32_t c = 0; c < W; ++c) Pixel(c, r, &line[size_t(c) * Bpp]);
    if (!f.SetLine(r + 1, line.data())) return false;
  }
  f.CloseNewNoInitRegime();
  if (!f.Close()) return false;
  // Longitude first, latitude second, as ".raster" files keep them.
  std::string text;
  const double corners[4][2] = {{0, 0}, {double(W), 0}, {0, double(H)}, {double(W), double(H)}};
  for (const auto& p : corners)
    text += sys::FormatG16(kLon0 + p[0] / W * kSpan) + " " + sys::FormatG16(kLat0 - p[1] / H * kSpan) + " " +
            sys::FormatG16(p[0]) + " " + sys::FormatG16(p[1]) + "\r\n";
  return sys::WriteWholeFile(Path.substr(0, Path.rfind('.')) + ".corners", text);
}

// A hill in the middle of the area, a valley along its south side.
double Height(uint32_t c, uint32_t r, uint32_t W, uint32_t H) {
  const double x = double(c) / W - 0.5, y = double(r) / H - 0.5;
  return 300 * std::exp(-12 * (x * x + y * y)) + 40 * std::sin(6 * x) - 60 * std::exp(-40 * (y - 0.35) * (y - 0.35));
}

}  // namespace

bool MakeSampleRasters(const std::string& Dir) {
  const std::string d = Dir + "/";
  const uint32_t W = 600, H = 400;
  bool ok = WriteSampleRaster(d + kSampleRasterNames[0], 3, W, H, [&](uint32_t c, uint32_t r, uint8_t* px) {
    // Fields in a checker of soft colours crossed by a dark road.
    const bool field = ((c / 60) + (r / 50)) % 2 == 0;
    px[0] = uint8_t(field ? 200 : 120 + c % 60);
    px[1] = uint8_t(field ? 180 + r % 40 : 160);
    px[2] = uint8_t(field ? 90 : 60 + (c + r) % 50);
    if (std::abs(int(r) - int(c) * 2 / 3) < 4) px[0] = px[1] = px[2] = 40;
  });
  ok = WriteSampleRaster(d + kSampleRasterNames[1], 1, W, H, [&](uint32_t c, uint32_t r, uint8_t* px) {
    px[0] = uint8_t((c / 40 + r / 40 * 3) % 16 * 16 + (c + r) % 16);
  }) && ok;
  PALETTERGB pal[256];
  for (int i = 0; i < 256; ++i) pal[i] = {uint8_t(i / 16 * 16), uint8_t(255 - i), uint8_t((i % 16) * 16)};
  ok = SavePaletteRgb((d + "sample_palette.palette").c_str(), pal, 256) && ok;
  ok = WriteSampleRaster(d + kSampleRasterNames[2], 2, W, H, [&](uint32_t c, uint32_t r, uint8_t* px) {
    // A corner of undefined cells, as a DEM cut from a larger one has.
    const int16_t z = c < 40 && r < 30 ? int16_t(9999) : int16_t(std::lround(Height(c, r, W, H)));
    std::memcpy(px, &z, 2);
  }) && ok;
  return ok;
}
