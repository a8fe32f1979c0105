// The large benchmark map written twice in a scratch folder: as a map file
// set through the bulk writer, as the program builds maps, and as a
// FlatGeobuf of the same geometries and fields through GDAL's C API (code,
// localisation and attribute line). Shared by the benchmarks that compare
// reading and whole-map operations with GDAL.
#pragma once
#include <gdal.h>
#include <ogr_api.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>

#include "bench/big_map_objects.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"

// The OGR geometry of one object: a point, a line string or a polygon with
// its holes.
inline OGRGeometryH BigMapObjectToOgr(const TSfRawObject& o) {
  auto set = [&](OGRGeometryH h, size_t from, int n) {
    OGR_G_SetPoints(h, n, const_cast<double*>(&o.Points[from].X), sizeof(TXYZ),
                    const_cast<double*>(&o.Points[from].Y), sizeof(TXYZ), nullptr, 0);
  };
  OGRGeometryH g;
  if (o.Loc == '1') {
    g = OGR_G_CreateGeometry(wkbPoint);
    OGR_G_SetPoint_2D(g, 0, o.Points[0].X, o.Points[0].Y);
  } else if (o.Loc == '2') {
    g = OGR_G_CreateGeometry(wkbLineString);
    set(g, 0, int(o.Points.size()));
  } else {
    g = OGR_G_CreateGeometry(wkbPolygon);
    size_t from = 0;
    for (int32_t n : o.Parts) {
      OGRGeometryH r = OGR_G_CreateGeometry(wkbLinearRing);
      set(r, from, n);
      OGR_G_AddGeometryDirectly(g, r);
      from += size_t(n);
    }
  }
  return g;
}

// A FlatGeobuf layer "objects" with the fields code, loc and attr.
inline OGRLayerH CreateBigMapLayer(GDALDatasetH& ds, const std::string& file) {
  GDALAllRegister();
  GDALDriverH drv = GDALGetDriverByName("FlatGeobuf");
  ds = drv ? GDALCreate(drv, file.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
  if (!ds) std::abort();
  const char* lopts[] = {"SPATIAL_INDEX=NO", nullptr};
  OGRLayerH lyr = GDALDatasetCreateLayer(ds, "objects", nullptr, wkbUnknown, const_cast<char**>(lopts));
  for (auto [name, type] : {std::pair{"code", OFTString}, std::pair{"loc", OFTInteger}, std::pair{"attr", OFTString}}) {
    OGRFieldDefnH fd = OGR_Fld_Create(name, type);
    OGR_L_CreateField(lyr, fd, 1);
    OGR_Fld_Destroy(fd);
  }
  return lyr;
}

struct TBigMapFiles {
  std::string dir, map, fgb;
  int64_t points = 0;
  explicit TBigMapFiles(const std::string& tag) {
    dir = "/tmp/ls_bench_" + tag + "_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    map = dir + "/big.sf";
    fgb = dir + "/big.fgb";
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    if (!sf->NewMap(map.c_str())) std::abort();
    TPolyMetric m;
    TPolyMetric3D m3;
    TStringCont names, values;
    GDALDatasetH ds = nullptr;
    OGRLayerH lyr = CreateBigMapLayer(ds, fgb);
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(lyr);
    TSfRawObject o;
    for (int i = 0; i < kBigMapObjects; ++i) {
      MakeBigMapObject(i, o);
      if (!AddRawObjectToMem(sf, o, m, m3, names, values)) std::abort();
      points += int64_t(o.Points.size());
      OGRFeatureH f = OGR_F_Create(defn);
      OGR_F_SetFieldString(f, 0, o.Code.c_str());
      OGR_F_SetFieldInteger(f, 1, o.Loc - '0');
      OGR_F_SetFieldString(f, 2, o.AttribLine.c_str());
      OGR_F_SetGeometryDirectly(f, BigMapObjectToOgr(o));
      if (OGR_L_CreateFeature(lyr, f) != OGRERR_NONE) std::abort();
      OGR_F_Destroy(f);
    }
    GDALClose(ds);
    if (!sf->FinishWriteFromMemToFile() || !RecalcMapFrame(sf) || !sf->SaveToFile(map.c_str())) std::abort();
    FreeSFFile(sf);
  }
  ~TBigMapFiles() { std::filesystem::remove_all(dir); }
};
