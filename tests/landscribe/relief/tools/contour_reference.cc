// Reference values of the isoline test on a regular grid: GDAL's contour
// generator on the same heights and levels gives, per level, the number of
// lines and their total length. Run once; the output is kept as literals
// in isolines_test.cpp (GridHillAgreesWithGdalContours).
//
//   g++ -O2 -I/usr/include/gdal contour_reference.cc -lgdal -o /tmp/contour_reference
//   /tmp/contour_reference
#include <gdal.h>
#include <gdal_alg.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

// The grid of the test: kN x kN nodes kStep apart, a hill on a gentle slope
// (no saddle at any level), every line of a level closed inside the grid
// (GDAL carries open lines on to the raster's edge, half a cell beyond the
// outer nodes).
constexpr int kN = 61;
constexpr double kStep = 10;
double Height(double x, double y) {
  const double dx = x - 300, dy = y - 280;
  return 300 * std::exp(-(dx * dx + dy * dy) / (2 * 100.0 * 100.0)) + 0.02 * x;
}

int main() {
  GDALAllRegister();
  GDALDriverH mem = GDALGetDriverByName("MEM");
  GDALDatasetH ds = GDALCreate(mem, "", kN, kN, 1, GDT_Float64, nullptr);
  // Row j of the raster is y = j * kStep, column i is x = i * kStep; node
  // values sit on pixel centres, which moves every line by half a cell and
  // changes no length.
  double gt[6] = {0, kStep, 0, 0, 0, kStep};
  GDALSetGeoTransform(ds, gt);
  std::vector<double> v(kN * kN);
  for (int j = 0; j < kN; ++j)
    for (int i = 0; i < kN; ++i) v[size_t(j * kN + i)] = Height(i * kStep, j * kStep);
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  if (GDALRasterIO(band, GF_Write, 0, 0, kN, kN, v.data(), kN, kN, GDT_Float64, 0, 0) != CE_None) return 1;
  GDALDriverH md = GDALGetDriverByName("Memory");
  GDALDatasetH out = GDALCreate(md, "c", 0, 0, 0, GDT_Unknown, nullptr);
  OGRLayerH layer = GDALDatasetCreateLayer(out, "c", nullptr, wkbLineString, nullptr);
  OGRFieldDefnH fd = OGR_Fld_Create("h", OFTReal);
  OGR_L_CreateField(layer, fd, 0);
  OGR_Fld_Destroy(fd);
  if (GDALContourGenerate(band, 25, 0, 0, nullptr, 0, 0, layer, -1, 0, nullptr, nullptr) != CE_None) return 1;
  std::map<double, std::pair<int, double>> per;
  OGR_L_ResetReading(layer);
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    const double h = OGR_F_GetFieldAsDouble(f, 0);
    OGRGeometryH g = OGR_F_GetGeometryRef(f);
    per[h].first += 1;
    per[h].second += OGR_G_Length(g);
    OGR_F_Destroy(f);
  }
  for (const auto& [h, cl] : per) std::printf("      {%g, %d, %.6f},\n", h, cl.first, cl.second);
  GDALClose(out);
  GDALClose(ds);
  return 0;
}
