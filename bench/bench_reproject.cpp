// baseline: gdal
// targets: ls_raster
// Reprojection of a 10,000 x 10,000 RGB raster and of a 10,000 x 10,000
// DEM of 2-byte heights from SK-42 geodetic degrees (0.2" x 0.12" pixels
// from 55.8 N, 37.5 E) into Gauss-Krueger zone 7, and the levelling of a
// 10,000 x 10,000 grey raster turned by 30 degrees in its georeference,
// each beside GDAL's warper (GDALChunkAndWarpImage, bilinear, the exact
// transformer: error threshold 0, one thread) from and into in-memory
// datasets of the same pixels on the same output grid (pixel centres on our
// cells). Ours reads its input file and makes its output file in each pass.
// LS_BENCH_SIZE changes the side (default 10000).
//
// The digest of a pass is a sampled sum of the cells it wrote; after the
// timed passes the outputs are compared: "agree" is the share of inner cells
// (both sides nonzero) within 1 grey level or 1 m, at least 0.999 where ours
// ran in the same program (GDAL's side is in its error state otherwise).
#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <gdalwarper.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_digest.h"
#include "bench/bench_scratch.h"
#include "geokern/api/raster.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/raster/Rastr_API.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/reproject/LevelRaster.h"
#include "landscribe/raster/reproject/ReprojectCommon.h"
#include "landscribe/raster/reproject/ReprojectGK.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"

namespace {

using benchcheck::Must;

using benchscratch::Side;

const std::string& Dir() {
  static const std::string d = benchscratch::Folder("ls_bench_reproject");
  return d;
}

constexpr double kLat0 = 55.8, kLon0 = 37.5, kDLat = 0.12 / 3600, kDLon = 0.2 / 3600;

uint8_t Grey(int32_t c, int32_t r) {
  return uint8_t(std::lround(127.5 + 80 * std::sin(c / 53.0) * std::cos(r / 71.0) + 40 * std::sin((c + r) / 137.0)));
}
int16_t HeightAt(int32_t c, int32_t r) {
  return int16_t(std::lround(300 + 200 * std::sin(c / 301.0) + 150 * std::cos(r / 233.0) + 20 * std::sin(c / 17.0)));
}

// An input raster of cells and its pixels kept in memory for GDAL.
struct Input {
  std::string Name;
  int32_t W = 0, H = 0, Cell = 0;
  std::vector<uint8_t> Cells;  // row by row, interleaved
};

Input MakeInput(const std::string& Name, int32_t Cell, const std::string& Corners) {
  Input in;
  in.Name = Dir() + "/" + Name;
  in.W = in.H = Side();
  in.Cell = Cell;
  in.Cells.resize(size_t(in.W) * size_t(in.H) * size_t(Cell));
  for (int32_t r = 0; r < in.H; ++r)
    for (int32_t c = 0; c < in.W; ++c) {
      uint8_t* p = &in.Cells[(size_t(r) * size_t(in.W) + size_t(c)) * size_t(Cell)];
      if (Cell == 2) {
        const int16_t h = HeightAt(c, r);
        std::memcpy(p, &h, 2);
      } else {
        for (int k = 0; k < Cell; ++k) p[k] = uint8_t(Grey(c, r) + 40 * k);
      }
    }
  std::filesystem::remove(in.Name);
  Must(CreateRaster(in.Name.c_str(), in.W, in.H, RasterTileSize, RasterTileSize, Cell, 0), "creating the input");
  TRef<IRaster> r(OpenRaster(in.Name.c_str(), 64, 0));
  Must(r->SetPixelBlock(0, 0, in.W, in.H, in.Cells.data()), "writing the input");
  r.Reset();
  Must(sys::WriteWholeFile(in.Name.substr(0, in.Name.rfind('.')) + ".corners", Corners), "writing the corners");
  return in;
}

std::string GeoCorners(int32_t W, int32_t H) {
  std::string t;
  for (const auto& p : {std::pair{0, 0}, std::pair{W - 1, 0}, std::pair{0, H - 1}, std::pair{W - 1, H - 1}})
    t += sys::FormatC("%.12f %.12f %d %d\n", kLon0 + p.first * kDLon, kLat0 - p.second * kDLat, p.first, p.second);
  return t;
}

std::string Wkt(int Epsg) {
  OGRSpatialReferenceH s = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(s, Epsg);
  char* w = nullptr;
  OSRExportToWkt(s, &w);
  std::string out = w;
  CPLFree(w);
  OSRDestroySpatialReference(s);
  return out;
}

GDALDatasetH MemDataset(int32_t W, int32_t H, int32_t Cell, const double Gt[6], const std::string& Wkt,
                        const uint8_t* Cells) {
  GDALDriverH mem = GDALGetDriverByName("MEM");
  const int bands = Cell == 3 ? 3 : 1;
  GDALDatasetH ds = GDALCreate(mem, "", W, H, bands, Cell == 2 ? GDT_Int16 : GDT_Byte, nullptr);
  GDALSetGeoTransform(ds, const_cast<double*>(Gt));
  GDALSetProjection(ds, Wkt.c_str());
  if (Cells != nullptr) {
    const int per = Cell == 2 ? 2 : 1;
    for (int b = 0; b < bands; ++b)
      Must(GDALRasterIO(GDALGetRasterBand(ds, b + 1), GF_Write, 0, 0, W, H, const_cast<uint8_t*>(Cells) + b, W, H,
                        Cell == 2 ? GDT_Int16 : GDT_Byte, Cell == 3 ? 3 : per, W * Cell) == CE_None,
           "filling a GDAL band");
  }
  return ds;
}

// One warp of Src into Dst with GDAL's exact transformer and bilinear
// sampling on one thread.
void GdalWarp(GDALDatasetH Src, GDALDatasetH Dst) {
  GDALWarpOptions* wo = GDALCreateWarpOptions();
  wo->hSrcDS = Src;
  wo->hDstDS = Dst;
  wo->nBandCount = GDALGetRasterCount(Src);
  wo->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int) * wo->nBandCount));
  wo->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int) * wo->nBandCount));
  for (int b = 0; b < wo->nBandCount; ++b) wo->panSrcBands[b] = wo->panDstBands[b] = b + 1;
  wo->eResampleAlg = GRA_Bilinear;
  wo->dfWarpMemoryLimit = 256.0 * 1024 * 1024;
  wo->pTransformerArg = GDALCreateGenImgProjTransformer2(Src, Dst, nullptr);
  wo->pfnTransformer = GDALGenImgProjTransform;
  GDALWarpOperationH op = GDALCreateWarpOperation(wo);
  GDALChunkAndWarpImage(op, 0, 0, GDALGetRasterXSize(Dst), GDALGetRasterYSize(Dst));
  GDALDestroyWarpOperation(op);
  GDALDestroyGenImgProjTransformer(wo->pTransformerArg);
  GDALDestroyWarpOptions(wo);
}

std::vector<uint8_t> ReadDataset(GDALDatasetH Ds, int32_t Cell) {
  const int32_t W = GDALGetRasterXSize(Ds), H = GDALGetRasterYSize(Ds);
  std::vector<uint8_t> v(size_t(W) * size_t(H) * size_t(Cell));
  const int bands = GDALGetRasterCount(Ds);
  for (int b = 0; b < bands; ++b)
    Must(GDALRasterIO(GDALGetRasterBand(Ds, b + 1), GF_Read, 0, 0, W, H, v.data() + b * (Cell == 3 ? 1 : 0), W, H,
                      Cell == 2 ? GDT_Int16 : GDT_Byte, Cell == 3 ? 3 : Cell, W * Cell) == CE_None,
         "reading a GDAL band");
  return v;
}

std::vector<uint8_t> ReadOurs(const std::string& Name) {
  TRef<IRaster> r(OpenRaster(Name.c_str(), 64, 1));
  std::vector<uint8_t> v(size_t(r->GetImageWidth()) * size_t(r->GetImageHeight()) * size_t(r->GetCellSize()));
  Must(r->GetPixelBlock(0, 0, r->GetImageWidth(), r->GetImageHeight(), v.data()), "reading our output");
  return v;
}

// How many of the cells both sides wrote must agree within 1: the two
// bilinear resamplings part by more only where a cell's neighbours straddle
// an edge of the input.
constexpr double kAgreeShare = 0.999;

// GDAL's output against ours, where ours was made in this run: of another
// size, or agreeing on too few cells, it puts GDAL's side in its error state.
void CheckAgreement(benchmark::State& state, size_t OursSize, double Agree) {
  if (OursSize > 0 && Agree < kAgreeShare)
    benchcheck::Differs(state, "cells agreeing with ours " + std::to_string(Agree) + ", under " +
                                   std::to_string(kAgreeShare));
}

// The share of cells where both sides wrote something that agree within 1.
double Agreement(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B, int32_t Cell) {
  int64_t inner = 0, good = 0;
  const size_t n = A.size() / size_t(Cell);
  for (size_t i = 0; i < n; ++i) {
    double a = 0, b = 0;
    if (Cell == 2) {
      int16_t x, y;
      std::memcpy(&x, &A[2 * i], 2);
      std::memcpy(&y, &B[2 * i], 2);
      if (x == 0 || y == 0 || x == 9999) continue;
      a = x, b = y;
      ++inner;
      good += std::fabs(a - b) <= 1;
    } else {
      bool zero = true;
      for (int k = 0; k < Cell; ++k) zero = zero && A[i * size_t(Cell) + size_t(k)] == 0;
      bool zeroB = true;
      for (int k = 0; k < Cell; ++k) zeroB = zeroB && B[i * size_t(Cell) + size_t(k)] == 0;
      if (zero || zeroB) continue;
      ++inner;
      bool ok = true;
      for (int k = 0; k < Cell; ++k) ok = ok && std::abs(A[i * size_t(Cell) + k] - B[i * size_t(Cell) + k]) <= 1;
      good += ok;
    }
  }
  return inner > 0 ? double(good) / double(inner) : 0;
}

// The reprojection's grid as the command proposes it.
TReprojectGrid GKGrid(ITransformedRaster* In) {
  TReprojectGrid s;
  s.ToGK = true, s.Zone = 7;
  const double W = In->GetImageWidth() - 1, H = In->GetImageHeight() - 1;
  double minX = DBL_MAX, maxX = -DBL_MAX, minY = DBL_MAX, maxY = -DBL_MAX;
  const double pts[8][2] = {{0, 0}, {W, 0}, {W, H}, {0, H}, {0, H / 2}, {W, H / 2}, {W / 2, 0}, {W / 2, H}};
  for (const auto& p : pts) {
    const base::VERTEX px{p[0], p[1]};
    base::VERTEX m{0, 0};
    Must(In->ColRow2XY(&m, &px, 1), "a corner of the input on the map");
    double x = 0, y = 0;
    BLToGKZone(RasterDatumTrans(), m.x, m.y, 7, false, x, y);
    minX = std::min(minX, y), maxX = std::max(maxX, y), minY = std::min(minY, x), maxY = std::max(maxY, x);
  }
  double x0, y0, x1, y1, x2, y2;
  BLToGKZone(RasterDatumTrans(), kLat0, kLon0, 7, false, y0, x0);
  BLToGKZone(RasterDatumTrans(), kLat0, kLon0 + kDLon, 7, false, y1, x1);
  BLToGKZone(RasterDatumTrans(), kLat0 - kDLat, kLon0, 7, false, y2, x2);
  s.StepX = s.StepY = std::min(std::hypot(x1 - x0, y1 - y0), std::hypot(x2 - x0, y2 - y0));
  s.MinX = minX, s.MaxX = maxX, s.MinY = minY, s.MaxY = maxY;
  s.CountX = int32_t(std::nearbyint((maxX - minX) / s.StepX + 1));
  s.CountY = int32_t(std::nearbyint((maxY - minY) / s.StepY + 1));
  return s;
}

struct GKCase {
  Input In;
  TReprojectGrid Grid;
  GDALDatasetH Src = nullptr;
};

GKCase& Case(int32_t Cell) {
  static GKCase rgb, dem;
  GKCase& k = Cell == 3 ? rgb : dem;
  if (k.In.W == 0) {
    GDALAllRegister();
    if (CoordTrans == nullptr) CoordTrans = new TTransSK;
    k.In = MakeInput(Cell == 3 ? "rgb.raster" : "dem.raster", Cell, GeoCorners(Side(), Side()));
    TRef<ITransformedRaster> t(OpenTransformedRaster(k.In.Name.c_str(), true, true));
    k.Grid = GKGrid(t.Get());
    const double gt[6] = {kLon0 - kDLon / 2, kDLon, 0, kLat0 + kDLat / 2, 0, -kDLat};
    k.Src = MemDataset(k.In.W, k.In.H, Cell, gt, Wkt(4284), k.In.Cells.data());
  }
  return k;
}

std::string OurResult(const std::string& In) { return In.substr(0, In.rfind('.')) + "_GK.raster"; }

void BM_OursReprojectGK(benchmark::State& state) {
  GKCase& k = Case(int32_t(state.range(0)));
  const std::string out = OurResult(k.In.Name);
  benchdigest::Run(state, int64_t(k.In.Cells.size()), [&] {
    std::filesystem::remove(out);
    Must(CreateRaster(out.c_str(), k.Grid.CountX, k.Grid.CountY, RasterTileSize, RasterTileSize, k.In.Cell, 0),
         "creating the result");
    TRef<ITransformedRaster> in(OpenTransformedRaster(k.In.Name.c_str(), true, true));
    Must(ResampleReprojected(in.Get(), k.In.Name, out, k.Grid), "the reprojection");
    in.Reset();
    const std::vector<uint8_t> v = ReadOurs(out);
    return benchdigest::Sum(v.data(), v.size());
  });
}

void BM_GdalReprojectGK(benchmark::State& state) {
  GKCase& k = Case(int32_t(state.range(0)));
  const TReprojectGrid& s = k.Grid;
  const double gt[6] = {s.MaxX - (s.CountX - 1) * s.StepX - s.StepX / 2, s.StepX, 0,
                        s.MinY + (s.CountY - 1) * s.StepY + s.StepY / 2, 0, -s.StepY};
  std::vector<uint8_t> gdal;
  benchdigest::Run(state, int64_t(k.In.Cells.size()), [&] {
    GDALDatasetH dst = MemDataset(s.CountX, s.CountY, k.In.Cell, gt, Wkt(28407), nullptr);
    GdalWarp(k.Src, dst);
    gdal = ReadDataset(dst, k.In.Cell);
    GDALClose(dst);
    return benchdigest::Sum(gdal.data(), gdal.size());
  });
  const std::vector<uint8_t> ours = ReadOurs(OurResult(k.In.Name));
  state.counters["agree"] = ours.size() == gdal.size() ? Agreement(ours, gdal, k.In.Cell) : -1;
  CheckAgreement(state, ours.size(), state.counters["agree"]);
}

// The turned raster: pixel (c, r) at easting 7 400 000 + c cos a + r sin a,
// northing 6 180 000 + c sin a - r cos a, a = 30 degrees, 1 m pixels.
constexpr double kTurn = 30 * 3.14159265358979323846 / 180;
struct LevelCase {
  Input In;
  TLevelGrid Grid;
  GDALDatasetH Src = nullptr;
};
LevelCase& Level() {
  static LevelCase k;
  if (k.In.W == 0) {
    GDALAllRegister();
    const int32_t n = Side();
    const double ca = std::cos(kTurn), sa = std::sin(kTurn);
    auto at = [&](double c, double r, double& e, double& no) {
      e = 7400000 + c * ca + r * sa;
      no = 6180000 + c * sa - r * ca;
    };
    std::string corners;
    for (const auto& p : {std::pair{0, 0}, std::pair{n - 1, 0}, std::pair{0, n - 1}, std::pair{n - 1, n - 1}}) {
      double e = 0, no = 0;
      at(p.first, p.second, e, no);
      corners += sys::FormatC("%.6f %.6f %d %d\n", e, no, p.first, p.second);
    }
    k.In = MakeInput("turned.raster", 1, corners);
    double minX = DBL_MAX, maxY = -DBL_MAX, maxX = -DBL_MAX, minY = DBL_MAX;
    for (const auto& p : {std::pair{0, 0}, std::pair{n - 1, 0}, std::pair{0, n - 1}, std::pair{n - 1, n - 1}}) {
      double e = 0, no = 0;
      at(p.first, p.second, e, no);
      minX = std::min(minX, e), maxX = std::max(maxX, e), minY = std::min(minY, no), maxY = std::max(maxY, no);
    }
    k.Grid = TLevelGrid{minX, maxY, 1, 1, int32_t(std::nearbyint(maxX - minX + 1)),
                        int32_t(std::nearbyint(maxY - minY + 1))};
    double e0 = 0, n0 = 0;
    at(-0.5, -0.5, e0, n0);
    const double gt[6] = {e0, ca, sa, n0, sa, -ca};
    k.Src = MemDataset(n, n, 1, gt, Wkt(28407), k.In.Cells.data());
  }
  return k;
}

void BM_OursLevel(benchmark::State& state) {
  LevelCase& k = Level();
  const std::string out = Dir() + "/turned_trans.raster";
  benchdigest::Run(state, int64_t(k.In.Cells.size()), [&] {
    std::filesystem::remove(out);
    Must(CreateRaster(out.c_str(), k.Grid.CountX, k.Grid.CountY, RasterTileSize, RasterTileSize, 1, 0),
         "creating the result");
    TRef<ITransformedRaster> in(OpenTransformedRaster(k.In.Name.c_str(), true, true));
    TRef<IRaster> o(OpenRaster(out.c_str(), 10, 0));
    LevelIntoRaster(in.Get(), k.In.Name, o.Get(), k.Grid, true);
    o.Reset();
    const std::vector<uint8_t> v = ReadOurs(out);
    return benchdigest::Sum(v.data(), v.size());
  });
}

void BM_GdalLevel(benchmark::State& state) {
  LevelCase& k = Level();
  const TLevelGrid& g = k.Grid;
  const double gt[6] = {g.MinX - 0.5, 1, 0, g.MaxY + 0.5, 0, -1};
  std::vector<uint8_t> gdal;
  benchdigest::Run(state, int64_t(k.In.Cells.size()), [&] {
    GDALDatasetH dst = MemDataset(g.CountX, g.CountY, 1, gt, Wkt(28407), nullptr);
    GdalWarp(k.Src, dst);
    gdal = ReadDataset(dst, 1);
    GDALClose(dst);
    return benchdigest::Sum(gdal.data(), gdal.size());
  });
  const std::vector<uint8_t> ours = ReadOurs(Dir() + "/turned_trans.raster");
  state.counters["agree"] = ours.size() == gdal.size() ? Agreement(ours, gdal, 1) : -1;
  CheckAgreement(state, ours.size(), state.counters["agree"]);
}

}  // namespace

BENCHMARK(BM_OursReprojectGK)->Arg(3)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdalReprojectGK)->Arg(3)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursLevel)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdalLevel)->Iterations(1)->Unit(benchmark::kMillisecond);
LS_BENCHMARK_MAIN();
