// The benchmark map on Mapnik's side, shared by the redraw and the start
// benchmarks: its objects as three shapefiles (points, lines, areas; x the
// easting, y the northing) with the spatial index Mapnik's shape reader uses
// when it is there, and the style file with the plain styles both sides draw
// with.
#pragma once
#include <gdal.h>
#include <ogr_api.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/big_map_objects.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/sys/path.h"

namespace bigmapnik {

// The plain styles: lines, area outlines and fills, point crosses.
constexpr gdi::Color kLineColor = 0x800000, kPenColor = 0x004000, kBrushColor = 0x80C080;
constexpr gdi::Color kCross = 0x800080;

inline std::string Hex(gdi::Color c) {
  char b[8];
  std::snprintf(b, sizeof b, "#%02x%02x%02x", unsigned(c & 0xFF), unsigned((c >> 8) & 0xFF),
                unsigned((c >> 16) & 0xFF));
  return b;
}

// Writes points.shp, lines.shp and areas.shp into Dir; false, with what
// failed on standard error, when one cannot be written.
[[nodiscard]] inline bool WriteShapefiles(const std::string& Dir) {
  GDALAllRegister();
  GDALDriverH drv = GDALGetDriverByName("ESRI Shapefile");
  if (drv == nullptr) {
    std::fprintf(stderr, "GDAL has no shapefile driver\n");
    return false;
  }
  const char* names[3] = {"points", "lines", "areas"};
  const OGRwkbGeometryType types[3] = {wkbPoint, wkbLineString, wkbPolygon};
  GDALDatasetH ds[3] = {};
  OGRLayerH lyr[3] = {};
  bool ok = true;
  for (int k = 0; k < 3 && ok; ++k) {
    const std::string path = Dir + "/" + names[k] + ".shp";
    if (sys::FileExists(path)) GDALDeleteDataset(drv, path.c_str());
    ds[k] = GDALCreate(drv, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    lyr[k] = ds[k] == nullptr ? nullptr : GDALDatasetCreateLayer(ds[k], names[k], nullptr, types[k], nullptr);
    if (lyr[k] == nullptr) {
      std::fprintf(stderr, "cannot create %s\n", path.c_str());
      ok = false;
    }
  }
  TSfRawObject o;
  for (int i = 0; i < kBigMapObjects && ok; ++i) {
    MakeBigMapObject(i, o);
    const int kind = i % 3;
    OGRGeometryH g;
    if (kind == 0) {
      g = OGR_G_CreateGeometry(wkbPoint);
      OGR_G_SetPoint_2D(g, 0, o.Points[0].Y, o.Points[0].X);
    } else if (kind == 1) {
      g = OGR_G_CreateGeometry(wkbLineString);
      for (const TXYZ& p : o.Points) OGR_G_AddPoint_2D(g, p.Y, p.X);
    } else {
      g = OGR_G_CreateGeometry(wkbPolygon);
      size_t at = 0;
      for (int32_t n : o.Parts) {
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        for (int32_t k = 0; k < n; ++k) OGR_G_AddPoint_2D(ring, o.Points[at + size_t(k)].Y, o.Points[at + size_t(k)].X);
        OGR_G_AddGeometryDirectly(g, ring);
        at += size_t(n);
      }
    }
    OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(lyr[kind]));
    OGR_F_SetGeometryDirectly(f, g);
    if (OGR_L_CreateFeature(lyr[kind], f) != OGRERR_NONE) {
      std::fprintf(stderr, "cannot write a shape of %s\n", names[kind]);
      ok = false;
    }
    OGR_F_Destroy(f);
  }
  for (int k = 0; k < 3; ++k) {
    if (ds[k] != nullptr) GDALClose(ds[k]);
    if (!ok) continue;
    const std::string index = "shapeindex " + Dir + "/" + names[k] + ".shp >/dev/null 2>&1";
    if (std::system(index.c_str()) != 0) std::fprintf(stderr, "shapeindex failed for %s\n", names[k]);
  }
  return ok;
}

// Writes the style file Dir/plain.xml over the shapefiles of Dir; its name,
// or an empty one when it cannot be written.
[[nodiscard]] inline std::string WriteStyleXml(const std::string& Dir) {
  const std::string file = Dir + "/plain.xml";
  std::ofstream x(file);
  x << "<Map srs=\"epsg:3857\" background-color=\"" << Hex(kMapBackground) << "\">\n"
    << "<Style name=\"areas\"><Rule><PolygonSymbolizer fill=\"" << Hex(kBrushColor)
    << "\"/><LineSymbolizer stroke=\"" << Hex(kPenColor) << "\" stroke-width=\"1\"/></Rule></Style>\n"
    << "<Style name=\"lines\"><Rule><LineSymbolizer stroke=\"" << Hex(kLineColor)
    << "\" stroke-width=\"1\"/></Rule></Style>\n"
    << "<Style name=\"points\"><Rule><MarkersSymbolizer width=\"5\" height=\"5\" fill=\"" << Hex(kCross)
    << "\" allow-overlap=\"true\" ignore-placement=\"true\"/></Rule></Style>\n";
  for (const char* name : {"areas", "lines", "points"})
    x << "<Layer name=\"" << name << "\" srs=\"epsg:3857\"><StyleName>" << name
      << "</StyleName><Datasource><Parameter name=\"type\">shape</Parameter><Parameter name=\"file\">" << Dir
      << "/" << name << ".shp</Parameter></Datasource></Layer>\n";
  x << "</Map>\n";
  return x ? file : std::string();
}

}  // namespace bigmapnik
