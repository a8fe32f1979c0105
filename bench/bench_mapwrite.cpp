// baseline: gdal
// targets: ls_mapstore
// Bulk writing of a whole map of 1,000,000 objects (points, 20-point lines,
// areas of a 20-point contour with two 10-point holes; about 20,300,000
// points), as the program builds maps: NewMap, AddObjToMem per object (code,
// localisation, geometry in a TPolyMetric, two attributes),
// FinishWriteFromMemToFile, RecalcMapFrame, SaveToFile, Close. Side by side,
// the same geometries and fields written to a FlatGeobuf file through GDAL's
// C API. The objects are made once, before the runs; each run writes them.
#include <benchmark/benchmark.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/path.h"

namespace {

constexpr int kObjects = 1000000;

struct TObj {
  const char* Code;
  int Loc;
  size_t First;  // first point in Data::pts
  int Parts[3];
  int CountParts;
  int Points;
  std::string Height, Name;
};

// The objects of the map-reading benchmark: kind i % 3 (0 point, 1 line,
// 2 area with two holes).
struct Data {
  std::string dir;
  std::vector<TPointDouble> pts;
  std::vector<TObj> objs;
  int64_t points = 0;
  Data() {
    dir = "/tmp/ls_bench_mapwrite_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    objs.resize(kObjects);
    pts.reserve(20400000);
    for (int i = 0; i < kObjects; ++i) {
      TObj& o = objs[size_t(i)];
      const double x0 = 5000000.0 + (i % 1000) * 100.0, y0 = 7000000.0 + (i / 1000) * 100.0;
      o.First = pts.size();
      o.Height = std::to_string(100 + i % 900) + ".5";
      o.Name = "obj" + std::to_string(i);
      o.CountParts = 1;
      switch (i % 3) {
        case 0:
          o.Code = "12500000";
          o.Loc = 1;
          pts.push_back(TPointDouble{x0, y0});
          o.Parts[0] = 1;
          break;
        case 1:
          o.Code = "31110000";
          o.Loc = 2;
          for (int k = 0; k < 20; ++k) pts.push_back(TPointDouble{x0 + k * 4.0, y0 + std::sin(k * 0.3) * 10.0});
          o.Parts[0] = 20;
          break;
        default: {
          o.Code = "71100000";
          o.Loc = 9;
          o.CountParts = 0;
          auto ring = [&](double cx, double cy, double r, int n, double dir) {
            size_t first = pts.size();
            for (int k = 0; k < n - 1; ++k) {
              double a = dir * 2 * M_PI * k / (n - 1);
              pts.push_back(TPointDouble{cx + r * std::cos(a), cy + r * std::sin(a)});
            }
            pts.push_back(pts[first]);
            o.Parts[o.CountParts++] = n;
          };
          ring(x0 + 50, y0 + 50, 45, 20, -1);
          ring(x0 + 30, y0 + 50, 8, 10, 1);
          ring(x0 + 70, y0 + 50, 8, 10, 1);
        }
      }
      o.Points = int(pts.size() - o.First);
      points += o.Points;
    }
  }
  ~Data() { std::filesystem::remove_all(dir); }
};

Data& TheData() {
  static Data d;
  return d;
}

void BM_MapBulkWrite(benchmark::State& state) {
  Data& d = TheData();
  const std::string map = d.dir + "/big.sf";
  int64_t bytes = 0;
  for (auto _ : state) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    if (!sf->NewMap(map.c_str())) std::abort();
    TPolyMetric m;
    TStringCont names, values;
    names.AddVal("141");
    names.AddVal("9");
    values.AddVal("");
    values.AddVal("");
    for (const TObj& o : d.objs) {
      if (!m.SetMetric(&d.pts[o.First], o.Parts, o.CountParts)) std::abort();
      values.SetVal(1, o.Height);
      values.SetVal(2, o.Name);
      if (!sf->AddObjToMem(o.Code, o.Loc, &names, &values, &m, nullptr)) std::abort();
    }
    if (!sf->FinishWriteFromMemToFile() || !RecalcMapFrame(sf) || !sf->SaveToFile(map.c_str())) std::abort();
    FreeSFFile(sf);
    bytes = sys::FileSize(map) + sys::FileSize(d.dir + "/big.mf") + sys::FileSize(d.dir + "/big.hf");
  }
  state.counters["objects"] = double(d.objs.size());
  state.counters["points"] = double(d.points);
  state.counters["file_MB"] = double(bytes) / 1048576.0;
}

void BM_GdalFlatGeobufWrite(benchmark::State& state) {
  Data& d = TheData();
  const std::string fgb = d.dir + "/big.fgb";
  GDALAllRegister();
  int64_t bytes = 0;
  for (auto _ : state) {
    std::filesystem::remove(fgb);
    GDALDriverH drv = GDALGetDriverByName("FlatGeobuf");
    GDALDatasetH ds = drv ? GDALCreate(drv, fgb.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
    if (!ds) std::abort();
    const char* lopts[] = {"SPATIAL_INDEX=NO", nullptr};
    OGRLayerH lyr = GDALDatasetCreateLayer(ds, "objects", nullptr, wkbUnknown, const_cast<char**>(lopts));
    for (auto [name, type] : {std::pair{"code", OFTString}, std::pair{"loc", OFTInteger},
                              std::pair{"h141", OFTString}, std::pair{"a9", OFTString}}) {
      OGRFieldDefnH fd = OGR_Fld_Create(name, type);
      OGR_L_CreateField(lyr, fd, 1);
      OGR_Fld_Destroy(fd);
    }
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(lyr);
    for (const TObj& o : d.objs) {
      OGRFeatureH f = OGR_F_Create(defn);
      OGR_F_SetFieldString(f, 0, o.Code);
      OGR_F_SetFieldInteger(f, 1, o.Loc);
      OGR_F_SetFieldString(f, 2, o.Height.c_str());
      OGR_F_SetFieldString(f, 3, o.Name.c_str());
      const TPointDouble* p = &d.pts[o.First];
      auto set = [&](OGRGeometryH h, const TPointDouble* from, int n) {
        OGR_G_SetPoints(h, n, &from->X, sizeof(TPointDouble), &from->Y, sizeof(TPointDouble), nullptr, 0);
      };
      OGRGeometryH g;
      if (o.Loc == 1) {
        g = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(g, 0, p->X, p->Y);
      } else if (o.Loc == 2) {
        g = OGR_G_CreateGeometry(wkbLineString);
        set(g, p, o.Points);
      } else {
        g = OGR_G_CreateGeometry(wkbPolygon);
        for (int k = 0; k < o.CountParts; ++k) {
          OGRGeometryH r = OGR_G_CreateGeometry(wkbLinearRing);
          set(r, p, o.Parts[k]);
          OGR_G_AddGeometryDirectly(g, r);
          p += o.Parts[k];
        }
      }
      OGR_F_SetGeometryDirectly(f, g);
      if (OGR_L_CreateFeature(lyr, f) != OGRERR_NONE) std::abort();
      OGR_F_Destroy(f);
    }
    GDALClose(ds);
    bytes = sys::FileSize(fgb);
  }
  state.counters["objects"] = double(d.objs.size());
  state.counters["points"] = double(d.points);
  state.counters["file_MB"] = double(bytes) / 1048576.0;
}

BENCHMARK(BM_MapBulkWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GdalFlatGeobufWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
