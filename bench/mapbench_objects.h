// The objects of the map reading and writing benchmarks, written and read
// back both as a map (through the map object) and as a FlatGeobuf file
// (through GDAL's C API), and the checks that every code, localisation,
// point and attribute read back is the one written.
//
// Object i: kind i % 3: 0 a point (code 12500000, localisation 1), 1 a line
// of 20 points (31110000, 2), 2 an area of a 20-point contour with two
// 10-point holes (71100000, 9); attributes 141 (a height) and 9 (a name).
#pragma once
#include <benchmark/benchmark.h>

#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "landscribe/mapstore/SfFile.h"

namespace mapbench {

// The map sizes run by default; --objects=N runs one size.
inline const std::vector<int> kSizes = {1000, 10000, 100000, 1000000};

struct TObj {
  const char* Code;
  int Loc;
  size_t First;  // first point in TObjects::Pts
  int Parts[3];
  int CountParts;
  int Points;
  std::string Height, Name;
};

struct TObjects {
  std::vector<TPointDouble> Pts;
  std::vector<TObj> Objs;
  int64_t Points = 0;

  explicit TObjects(int n) {
    Objs.resize(size_t(n));
    Pts.reserve(size_t(n) / 3 * 61 + 64);
    for (int i = 0; i < n; ++i) {
      TObj& o = Objs[size_t(i)];
      const double x0 = 5000000.0 + (i % 1000) * 100.0, y0 = 7000000.0 + (i / 1000) * 100.0;
      o.First = Pts.size();
      o.Height = std::to_string(100 + i % 900) + ".5";
      o.Name = "obj" + std::to_string(i);
      o.CountParts = 1;
      switch (i % 3) {
        case 0:
          o.Code = "12500000";
          o.Loc = 1;
          Pts.push_back(TPointDouble{x0, y0});
          o.Parts[0] = 1;
          break;
        case 1:
          o.Code = "31110000";
          o.Loc = 2;
          for (int k = 0; k < 20; ++k) Pts.push_back(TPointDouble{x0 + k * 4.0, y0 + std::sin(k * 0.3) * 10.0});
          o.Parts[0] = 20;
          break;
        default: {
          o.Code = "71100000";
          o.Loc = 9;
          o.CountParts = 0;
          auto ring = [&](double cx, double cy, double r, int m, double dir) {
            size_t first = Pts.size();
            for (int k = 0; k < m - 1; ++k) {
              double a = dir * 2 * M_PI * k / (m - 1);
              Pts.push_back(TPointDouble{cx + r * std::cos(a), cy + r * std::sin(a)});
            }
            Pts.push_back(Pts[first]);
            o.Parts[o.CountParts++] = m;
          };
          ring(x0 + 50, y0 + 50, 45, 20, -1);
          ring(x0 + 30, y0 + 50, 8, 10, 1);
          ring(x0 + 70, y0 + 50, 8, 10, 1);
        }
      }
      o.Points = int(Pts.size() - o.First);
      Points += o.Points;
    }
  }
  std::string Line(const TObj& o) const { return "141:" + o.Height + "/9:" + o.Name + "/"; }
};

// A folder of this process for the files of one size, removed at the end.
struct TDir {
  std::string Path;
  explicit TDir(const char* what, int n) {
    Path = "/tmp/ls_bench_" + std::string(what) + "_" + std::to_string(::getpid()) + "_" + std::to_string(n);
    std::filesystem::create_directories(Path);
  }
  ~TDir() { std::filesystem::remove_all(Path); }
};

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "check failed: %s\n", what.c_str());
  std::abort();
}

// The data of one size (D made from n), kept while that size runs; the data
// of the previous size, and its files, go when the next size is made.
template <class D>
D& DataOfSize(int n) {
  static std::unique_ptr<D> d;
  static int size = 0;
  if (!d || size != n) {
    d.reset();
    d = std::make_unique<D>(n);
    size = n;
  }
  return *d;
}

// A new map object with the map opened (no work copies).
inline ISFFile* OpenMap(const std::string& map) {
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  if (!sf->Open(map.c_str(), false, err)) Fail("Open " + map);
  return sf;
}

// The map, built as the program builds maps: NewMap, AddObjToMem per object,
// FinishWriteFromMemToFile, RecalcMapFrame, SaveToFile, Close.
inline void WriteMap(const std::string& map, const TObjects& d) {
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  if (!sf->NewMap(map.c_str())) Fail("NewMap");
  TPolyMetric m;
  TStringCont names, values;
  names.AddVal("141");
  names.AddVal("9");
  values.AddVal("");
  values.AddVal("");
  for (const TObj& o : d.Objs) {
    if (!m.SetMetric(&d.Pts[o.First], o.Parts, o.CountParts)) Fail("SetMetric");
    values.SetVal(1, o.Height);
    values.SetVal(2, o.Name);
    if (!sf->AddObjToMem(o.Code, o.Loc, &names, &values, &m, nullptr)) Fail("AddObjToMem");
  }
  if (!sf->FinishWriteFromMemToFile() || !RecalcMapFrame(sf) || !sf->SaveToFile(map.c_str())) Fail("saving");
  FreeSFFile(sf);
}

// The same objects as a layer of an OGR driver ("FlatGeobuf", "GPKG"),
// written in one transaction where the driver has them: fields code, loc,
// h141, a9. LayerOptions: "NAME=VALUE" strings, null-terminated.
inline void WriteOgr(const char* driver, const std::string& file, const TObjects& d, const char* const* LayerOptions) {
  std::filesystem::remove(file);
  GDALAllRegister();
  GDALDriverH drv = GDALGetDriverByName(driver);
  GDALDatasetH ds = drv ? GDALCreate(drv, file.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
  if (!ds) Fail("GDALCreate");
  OGRLayerH lyr = GDALDatasetCreateLayer(ds, "objects", nullptr, wkbUnknown, const_cast<char**>(LayerOptions));
  const bool transaction = GDALDatasetStartTransaction(ds, 0) == OGRERR_NONE;
  for (auto [name, type] : {std::pair{"code", OFTString}, std::pair{"loc", OFTInteger}, std::pair{"h141", OFTString},
                            std::pair{"a9", OFTString}}) {
    OGRFieldDefnH fd = OGR_Fld_Create(name, type);
    OGR_L_CreateField(lyr, fd, 1);
    OGR_Fld_Destroy(fd);
  }
  OGRFeatureDefnH defn = OGR_L_GetLayerDefn(lyr);
  for (const TObj& o : d.Objs) {
    OGRFeatureH f = OGR_F_Create(defn);
    OGR_F_SetFieldString(f, 0, o.Code);
    OGR_F_SetFieldInteger(f, 1, o.Loc);
    OGR_F_SetFieldString(f, 2, o.Height.c_str());
    OGR_F_SetFieldString(f, 3, o.Name.c_str());
    const TPointDouble* p = &d.Pts[o.First];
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
    if (OGR_L_CreateFeature(lyr, f) != OGRERR_NONE) Fail("OGR_L_CreateFeature");
    OGR_F_Destroy(f);
  }
  if (transaction && GDALDatasetCommitTransaction(ds) != OGRERR_NONE) Fail("CommitTransaction");
  GDALClose(ds);
}

// The FlatGeobuf file of the reading benchmarks: no spatial index.
inline void WriteFgb(const std::string& fgb, const TObjects& d) {
  const char* lopts[] = {"SPATIAL_INDEX=NO", nullptr};
  WriteOgr("FlatGeobuf", fgb, d, lopts);
}

inline void SamePoints(const TObjects& d, const TObj& o, const TPointDouble* p, int n, int from, size_t i) {
  if (from + n > o.Points) Fail("object " + std::to_string(i) + ": too many points");
  if (std::memcmp(p, &d.Pts[o.First + size_t(from)], size_t(n) * sizeof(TPointDouble)) != 0)
    Fail("object " + std::to_string(i) + ": points differ");
}

// Reads the map back through the map object: every object in order, its code,
// localisation, parts, points and attribute line.
inline void CheckMap(const std::string& map, const TObjects& d) {
  ISFFile* sf = OpenMap(map);
  TPolyMetric m;
  std::string line;
  size_t i = 0;
  if (!sf->Reset()) Fail("rewinding the map");
  while (sf->GetNextObject()) {
    if (i >= d.Objs.size()) Fail("more objects than written");
    const TObj& o = d.Objs[i];
    const std::string at = "object " + std::to_string(i) + ": ";
    if (std::string(sf->GetCharCode()) != o.Code) Fail(at + "code");
    if (sf->GetLoc() != o.Loc) Fail(at + "localisation");
    if (!GetObjMetric(sf, m) || m.CountPoints() != o.Points || m.CountPoly() != o.CountParts) Fail(at + "metric");
    for (int k = 0; k < o.CountParts; ++k)
      if (m.GetArrCountVal(k + 1) != o.Parts[k]) Fail(at + "part sizes");
    SamePoints(d, o, m.GetPointerToPoints(), o.Points, 0, i);
    if (!GetAttribLineStr(sf, line) || line != d.Line(o)) Fail(at + "attributes");
    ++i;
  }
  if (i != d.Objs.size()) Fail("map: " + std::to_string(i) + " objects read back");
  FreeSFFile(sf);
}

// Reads the FlatGeobuf file back through GDAL, with the same checks.
inline void CheckFgb(const std::string& fgb, const TObjects& d) {
  GDALAllRegister();
  GDALDatasetH ds = GDALOpenEx(fgb.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) Fail("GDALOpenEx");
  OGRLayerH lyr = GDALDatasetGetLayer(ds, 0);
  OGR_L_ResetReading(lyr);
  std::vector<TPointDouble> buf;
  size_t i = 0;
  OGRFeatureH f;
  while ((f = OGR_L_GetNextFeature(lyr)) != nullptr) {
    if (i >= d.Objs.size()) Fail("more features than written");
    const TObj& o = d.Objs[i];
    const std::string at = "feature " + std::to_string(i) + ": ";
    if (std::string(OGR_F_GetFieldAsString(f, 0)) != o.Code) Fail(at + "code");
    if (OGR_F_GetFieldAsInteger(f, 1) != o.Loc) Fail(at + "loc");
    if (OGR_F_GetFieldAsString(f, 2) != o.Height || OGR_F_GetFieldAsString(f, 3) != o.Name) Fail(at + "attributes");
    OGRGeometryH g = OGR_F_GetGeometryRef(f);
    int from = 0, part = 0;
    auto take = [&](OGRGeometryH h) {
      int n = OGR_G_GetPointCount(h);
      if (part >= o.CountParts || n != o.Parts[part]) Fail(at + "part sizes");
      buf.resize(size_t(n));
      OGR_G_GetPoints(h, &buf[0].X, sizeof(TPointDouble), &buf[0].Y, sizeof(TPointDouble), nullptr, 0);
      SamePoints(d, o, buf.data(), n, from, i);
      from += n;
      ++part;
    };
    if (wkbFlatten(OGR_G_GetGeometryType(g)) == wkbPolygon) {
      for (int r = 0; r < OGR_G_GetGeometryCount(g); ++r) take(OGR_G_GetGeometryRef(g, r));
    } else {
      take(g);
    }
    if (part != o.CountParts) Fail(at + "parts");
    OGR_F_Destroy(f);
    ++i;
  }
  if (i != d.Objs.size()) Fail("fgb: " + std::to_string(i) + " features read back");
  GDALClose(ds);
}

// Small maps take many quick passes, large ones a few long ones.
inline void Pace(benchmark::internal::Benchmark* b, int n) {
  b->Unit(n >= 100000 ? benchmark::kMillisecond : benchmark::kMicrosecond);
  if (n >= 1000000)
    b->Iterations(3);
  else
    b->MinTime(n >= 100000 ? 2.0 : 1.0);
}

// "Base/n" (built by appends: g++ 12 warns falsely on "/" + to_string).
inline std::string CaseName(const char* base, int n) {
  std::string r(base);
  r += '/';
  r += std::to_string(n);
  return r;
}

// The sizes asked for: --objects=N (several allowed) or all of kSizes. The
// flag is taken out of the arguments before Google Benchmark sees them.
inline std::vector<int> SizesFromArgs(int& argc, char** argv) {
  std::vector<int> sizes;
  int out = 1;
  for (int k = 1; k < argc; ++k) {
    if (std::strncmp(argv[k], "--objects=", 10) == 0) {
      int n = std::atoi(argv[k] + 10);
      if (n < 1) Fail(std::string("bad size: ") + argv[k]);
      sizes.push_back(n);
    } else {
      argv[out++] = argv[k];
    }
  }
  argc = out;
  return sizes.empty() ? kSizes : sizes;
}

}  // namespace mapbench
