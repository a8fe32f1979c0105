// The sample rasters: pictures and a DEM of the sample sheet, in the sheet's
// own coordinates, written line by line with the program's raster writer,
// as the importers write theirs. Everything comes from the height function
// the sheet's contours were drawn from, so that the contours lie along the
// pictures' slopes and at the DEM's heights.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/raster/Rastr_API.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "samples/SampleData.h"
#include "samples/SampleSheet.h"

const char* const kSampleRasterNames[] = {"sample_rgb.raster", "sample_palette.raster", "sample_dem.raster"};

TSampleRasterPlace SampleRasterPlace() {
  const TSheetCorners c = SampleSheetCorners();
  const double xmin = *std::min_element(c.X, c.X + 4), xmax = *std::max_element(c.X, c.X + 4);
  const double ymin = *std::min_element(c.Y, c.Y + 4), ymax = *std::max_element(c.Y, c.Y + 4);
  TSampleRasterPlace p;
  // The edges on whole cells of the zone's grid.
  p.North = std::ceil((xmax + kSampleRasterMargin) / kSampleRasterCell) * kSampleRasterCell;
  p.West = std::floor((ymin - kSampleRasterMargin) / kSampleRasterCell) * kSampleRasterCell;
  const double south = std::floor((xmin - kSampleRasterMargin) / kSampleRasterCell) * kSampleRasterCell;
  const double east = std::ceil((ymax + kSampleRasterMargin) / kSampleRasterCell) * kSampleRasterCell;
  p.Width = uint32_t(std::lround((east - p.West) / kSampleRasterCell));
  p.Height = uint32_t(std::lround((p.North - south) / kSampleRasterCell));
  return p;
}

double TSampleRasterPlace::X(double Row) const { return North - (Row + 0.5) * kSampleRasterCell; }
double TSampleRasterPlace::Y(double Col) const { return West + (Col + 0.5) * kSampleRasterCell; }

namespace {

// The relief's picture: a hypsometric tint lit from the north-west, the
// lakes' water in blue.
struct TRelief {
  TSampleRasterPlace Place;
  std::vector<double> Z;  // heights at the cells' centres, row by row
  double Low = 0, High = 0;

  double At(int64_t Col, int64_t Row) const {
    Col = std::clamp<int64_t>(Col, 0, Place.Width - 1);
    Row = std::clamp<int64_t>(Row, 0, Place.Height - 1);
    return Z[size_t(Row) * Place.Width + size_t(Col)];
  }
  // A lake is flat at its level; the ground never is.
  bool Water(uint32_t Col, uint32_t Row) const {
    const double z = At(Col, Row);
    return z == At(Col - 1, Row) && z == At(Col + 1, Row) && z == At(Col, Row - 1) && z == At(Col, Row + 1);
  }
  // Lambert light from the north-west, 45 degrees up, the relief raised
  // three times so that the low hills of the sheet show: 0 .. 1.
  double Light(uint32_t Col, uint32_t Row) const {
    constexpr double kRaise = 3;
    const double dzdx = (At(Col + 1, Row) - At(Col - 1, Row)) / (2 * kSampleRasterCell) * kRaise;
    const double dzdy = (At(Col, Row - 1) - At(Col, Row + 1)) / (2 * kSampleRasterCell) * kRaise;  // northward
    const double n = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1);
    const double lx = -0.5, ly = 0.5, lz = std::sqrt(0.5);
    return std::clamp((-dzdx * lx - dzdy * ly + lz) / n, 0.0, 1.0);
  }
  // Green lowland through yellow to brown heights, t from 0 to 1.
  static void Tint(double T, double Rgb[3]) {
    static const double kStops[4][3] = {{96, 160, 80}, {184, 196, 104}, {204, 160, 96}, {150, 104, 72}};
    T = std::clamp(T, 0.0, 1.0) * 3;
    const int k = std::min(int(T), 2);
    const double f = T - k;
    for (int i = 0; i < 3; ++i) Rgb[i] = kStops[k][i] + (kStops[k + 1][i] - kStops[k][i]) * f;
  }
  double Band(double Z) const { return High > Low ? (Z - Low) / (High - Low) : 0; }
};

TRelief MakeRelief() {
  TRelief r;
  r.Place = SampleRasterPlace();
  r.Z.resize(size_t(r.Place.Width) * r.Place.Height);
  r.Low = 1e9, r.High = -1e9;
  for (uint32_t row = 0; row < r.Place.Height; ++row)
    for (uint32_t col = 0; col < r.Place.Width; ++col) {
      const double z = SampleSheetHeight(r.Place.X(row), r.Place.Y(col));
      r.Z[size_t(row) * r.Place.Width + col] = z;
      r.Low = std::min(r.Low, z);
      r.High = std::max(r.High, z);
    }
  return r;
}

constexpr PALETTERGB kWater{70, 130, 200};

bool WriteSampleRaster(const std::string& Path, int Bpp, const TSampleRasterPlace& P,
                       const std::function<void(uint32_t, uint32_t, uint8_t*)>& Pixel) {
  TRastrFile f;
  if (!f.NewRastr(Path, uint8_t(Bpp), false, nullptr, P.Width, P.Height, 256, 256)) return false;
  std::vector<uint8_t> line(size_t(f.FileWidth()) * Bpp, 0);
  for (uint32_t r = 0; r < P.Height; ++r) {
    for (uint32_t c = 0; c < P.Width; ++c) Pixel(c, r, &line[size_t(c) * Bpp]);
    if (!f.SetLine(r + 1, line.data())) return false;
  }
  f.CloseNewNoInitRegime();
  if (!f.Close()) return false;
  // The corner cells' centres, the easting first, as ".raster" files keep
  // them.
  std::string text;
  const double corners[4][2] = {{0, 0}, {P.Width - 1.0, 0}, {0, P.Height - 1.0}, {P.Width - 1.0, P.Height - 1.0}};
  for (const auto& c : corners)
    text += sys::FormatG16(P.Y(c[0])) + " " + sys::FormatG16(P.X(c[1])) + " " + sys::FormatG16(c[0]) + " " +
            sys::FormatG16(c[1]) + "\r\n";
  return sys::WriteWholeFile(Path.substr(0, Path.rfind('.')) + ".corners", text);
}

}  // namespace

bool MakeSampleRasters(const std::string& Dir) {
  const std::string d = Dir + "/";
  const TRelief relief = MakeRelief();
  const TSampleRasterPlace& p = relief.Place;
  // The picture: beyond the sheet's frame it fades, as a scan beyond the
  // sheet a map was drawn from.
  const auto picture = [&](uint32_t c, uint32_t r, uint8_t* px) {
    double rgb[3];
    if (relief.Water(c, r)) {
      rgb[0] = kWater.r, rgb[1] = kWater.g, rgb[2] = kWater.b;
    } else {
      TRelief::Tint(relief.Band(relief.At(c, r)), rgb);
      const double light = 0.45 + 0.75 * relief.Light(c, r);
      for (double& v : rgb) v *= light;
    }
    const bool inside = InsideSampleSheet(p.X(r), p.Y(c));
    for (int i = 0; i < 3; ++i)
      px[i] = uint8_t(std::clamp(std::lround(inside ? rgb[i] : 0.45 * rgb[i] + 130), 0L, 255L));
  };
  bool ok = WriteSampleRaster(d + kSampleRasterNames[0], 3, p, picture);
  // The same picture in 256 colours: fifteen height bands of sixteen
  // shades, the sixteenth band the water's shades.
  const auto indexed = [&](uint32_t c, uint32_t r, uint8_t* px) {
    const int shade = std::min(15, int(relief.Light(c, r) * 16));
    const int band = relief.Water(c, r) ? 15 : std::min(14, int(relief.Band(relief.At(c, r)) * 15));
    px[0] = uint8_t(band * 16 + shade);
  };
  ok = WriteSampleRaster(d + kSampleRasterNames[1], 1, p, indexed) && ok;
  PALETTERGB pal[256];
  for (int i = 0; i < 256; ++i) {
    const int band = i / 16, shade = i % 16;
    double rgb[3] = {double(kWater.r), double(kWater.g), double(kWater.b)};
    if (band < 15) TRelief::Tint((band + 0.5) / 15, rgb);
    const double light = band < 15 ? 0.45 + 0.75 * (shade + 0.5) / 16 : 1;
    pal[i] = {uint8_t(std::min(255.0, rgb[0] * light)), uint8_t(std::min(255.0, rgb[1] * light)),
              uint8_t(std::min(255.0, rgb[2] * light))};
  }
  ok = SavePaletteRgb((d + "sample_palette.palette").c_str(), pal, 256) && ok;
  // The DEM in whole metres over the sheet, undefined beyond its frame
  // (its contours tell nothing there).
  const auto heights = [&](uint32_t c, uint32_t r, uint8_t* px) {
    const bool inside = InsideSampleSheet(p.X(r), p.Y(c));
    const int16_t z = inside ? int16_t(std::lround(relief.At(c, r))) : kSampleDemUndefined;
    std::memcpy(px, &z, 2);
  };
  ok = WriteSampleRaster(d + kSampleRasterNames[2], 2, p, heights) && ok;
  return ok;
}
