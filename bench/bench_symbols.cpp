// baseline: mapnik gdal
// targets: ls_app
// Line styles and area fills drawn into a 3840 x 2160 bitmap, side by side
// with Mapnik 3.1 rendering the same geometries from shapefiles written
// through GDAL: 200,000 twenty-point lines with dashes offset by 3 pixels
// and signs every 30 pixels along them (Mapnik: a dash array with an offset
// and line-placed markers), and 100,000 areas with a pattern fill and a
// dashed line-style border (Mapnik: a polygon pattern and a dashed outline).
// Each side draws every case once untimed first. The digest is the number of
// pixels each side changed, so that speed work cannot change the picture
// unnoticed.
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <mapnik/agg_renderer.hpp>
#include <mapnik/datasource_cache.hpp>
#include <mapnik/feature_type_style.hpp>
#include <mapnik/image.hpp>
#include <mapnik/image_util.hpp>
#include <mapnik/layer.hpp>
#include <mapnik/map.hpp>
#include <mapnik/parse_path.hpp>
#include <mapnik/rule.hpp>
#include <mapnik/symbolizer.hpp>

#include "bench/bench_check.h"
#include "landscribe/mapview/symbols/AreaFills.h"
#include "landscribe/mapview/symbols/LineStyles.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/path.h"

namespace {

// The bitmap size is also the extent of the Mapnik maps, so one map unit is one pixel on that
// side; a change here carries through to the geometry, both targets and the shapefiles.
constexpr int kW = 3840, kH = 2160;
constexpr int kLines = 200000, kLinePoints = 20, kAreas = 100000;
constexpr int kDash = 8, kGap = 4, kOffset = 3, kSpacing = 30;

struct TGeometry {
  std::vector<gdi::Point> lines;  // kLines x kLinePoints
  std::vector<gdi::Point> areas;  // rings, without their closing point
  std::vector<int32_t> areaCounts;
};

// Built on the first call and shared by both sides. The seed is fixed and the draws come in a
// fixed order, so an added or moved draw changes the geometry after it, and the pixel counts with
// it.
const TGeometry& Geometry() {
  static const TGeometry g = [] {
    TGeometry g;
    std::mt19937 rng(26);
    std::uniform_real_distribution<double> ux(20, kW - 20), uy(20, kH - 20), turn(-0.6, 0.6), r(8, 24);
    std::uniform_real_distribution<double> ang(0, 2 * M_PI);
    for (int i = 0; i < kLines; ++i) {
      double x = ux(rng), y = uy(rng), a = ang(rng);
      for (int k = 0; k < kLinePoints; ++k) {
        g.lines.push_back({int32_t(std::lround(x)), int32_t(std::lround(y))});
        // The heading drifts by at most 0.6 radian per step of 12 pixels, so a line is a smooth
        // curve of about 19 * 12 = 228 pixels at most. The clamp keeps points inside the bitmap; a
        // line that meets the edge runs along it with shorter steps.
        a += turn(rng);
        x = std::clamp(x + 12 * std::cos(a), 0.0, double(kW - 1));
        y = std::clamp(y + 12 * std::sin(a), 0.0, double(kH - 1));
      }
    }
    for (int i = 0; i < kAreas; ++i) {
      const double cx = ux(rng), cy = uy(rng);
      const int n = 8;
      for (int k = 0; k < n; ++k) {
        // A new radius is drawn per vertex while the angle grows by 45 degrees, so the ring goes
        // round its centre once without crossing itself, rounding aside. Vertices may lie outside
        // the bitmap: a centre at x = 20 with a radius near 24 reaches about -4, and clipping is
        // left to the drawing side.
        const double rad = r(rng), t = k * 2 * M_PI / n;
        g.areas.push_back({int32_t(std::lround(cx + rad * std::cos(t))), int32_t(std::lround(cy + rad * std::sin(t)))});
      }
      g.areaCounts.push_back(n);
    }
    return g;
  }();
  return g;
}

std::string WorkDir() {
  static const std::string dir = [] {
    std::string d = sys::TempDir() + "/ls_bench_symbols";
    // Creation also fails when the directory is left from an earlier run, so only a directory that
    // is still absent afterwards stops the program.
    if (!sys::CreateDir(d) && !sys::DirectoryExists(d)) std::abort();
    return d;
  }();
  return dir;
}

// --- Our side --------------------------------------------------------------

TLineStyle LineStyle() {
  TLineStyle s;
  s.Rec.NDash = 1;
  // Offset, dash and gap come from the constants that the Mapnik style uses too, which keeps the
  // two pictures comparable: a period of 8 + 4 = 12 pixels, shifted by 3.
  s.Rec.Dash[0] = {0x000000, 1, kOffset, 0, kDash, kGap, 0, {0, 0}};
  s.Rec.NSign = 1;
  TSignLineEl& e = s.Rec.Sign[0];
  e.Spacing = kSpacing;
  e.Orient = 1;
  e.Order = 1;
  // The sign is split in two: Rec.Sign[0] holds its placing, Signs[0] the objects that make up its
  // shape.
  TDrawObj dot;
  dot.Head = {10, 2, 0x0000FF, 1, 1, 0x0000FF, 0, 0, 0};
  dot.Points = {{0, 0}, {2, 0}};
  s.Signs[0].push_back(dot);
  return s;
}

TAreaFill Fill() {
  TAreaFill f;
  f.Border.Kind = 2;
  f.Style.Rec.NDash = 1;
  // Colour numbers have red in the low byte, so 0x800000 is the dark blue that Mapnik gets as (0,
  // 0, 128).
  f.Style.Rec.Dash[0] = {0x800000, 1, 0, 0, kDash, kGap, 0, {0, 0}};
  f.Inside.Kind = 2;
  // The step equals the pattern's size, so the 8 x 8 tiles meet without gaps. White is both the
  // pattern's ground and its transparent colour.
  f.Inside.StepX = 8;
  f.Inside.StepY = 8;
  f.Inside.TranspColor = 0xFFFFFF;
  f.Pattern = gdi::Bitmap(8, 8);
  f.Pattern.Fill(gdi::clWhite);
  // A small cross: four pixels in row 3 and four in column 3, sharing (3, 3), so 7 of the 64
  // pixels are coloured. The Mapnik pattern repeats the same loop and must be changed together
  // with this one.
  for (int k = 2; k < 6; ++k) {
    f.Pattern.SetPixel(k, 3, 0x008000);
    f.Pattern.SetPixel(3, k, 0x008000);
  }
  return f;
}

// Writes two symbol libraries of one symbol each and opens them again, so drawing goes through
// symbols read from files. The 1 passed to DrawLine and DrawPoly picks that symbol. Both cases
// share one target, so Changed() tells only of the case drawn last.
struct TOurs {
  TZCL lines;
  TZCP fills;
  gdi::Bitmap target{kW, kH};
  TOurs() {
    std::vector<std::string> s(1);
    WriteLineStyle(s[0], LineStyle());
    SaveSymbolLibrary(WorkDir() + "/bench.lin", 'L', s);
    // The same string carries both symbols, so the line style is emptied out before the fill is
    // written.
    s[0].clear();
    WriteAreaFill(s[0], Fill());
    SaveSymbolLibrary(WorkDir() + "/bench.plg", 'P', s);
    if (!lines.OpenLFile(WorkDir() + "/bench.lin") || !fills.OpenPFile(WorkDir() + "/bench.plg")) std::abort();
  }
  void DrawLines() {
    // Clearing to white is part of the timed work, as it is in TMapnik::Render, and it keeps
    // pixels of an earlier pass out of the count.
    target.Fill(gdi::clWhite);
    gdi::Canvas& c = target.canvas();
    const TGeometry& g = Geometry();
    for (int i = 0; i < kLines; ++i) lines.DrawLine(c.Handle(), 1, &g.lines[size_t(i) * kLinePoints], kLinePoints, false);
    c.Flush();
  }
  void DrawAreas() {
    target.Fill(gdi::clWhite);
    gdi::Canvas& c = target.canvas();
    c.brush.style = gdi::BrushStyle::Clear;
    const TGeometry& g = Geometry();
    const gdi::Point* p = g.areas.data();
    for (int32_t n : g.areaCounts) {
      // Each ring goes in as a polygon of one part, with &n serving as a count array of length 1.
      // p must then move on by n, or the next ring would start at the wrong vertex.
      fills.DrawPoly(c.Handle(), 1, p, &n, 1, false);
      p += n;
    }
    c.Flush();
  }
  // Counts pixels with at least one channel off white, at three bytes per pixel. A pixel drawn
  // over several times counts once, and the order of the channels does not matter.
  int64_t Changed() const {
    int64_t n = 0;
    for (int y = 0; y < kH; ++y) {
      const uint8_t* row = target.ScanLine(y);
      for (int x = 0; x < kW * 3; x += 3) n += !(row[x] == 255 && row[x + 1] == 255 && row[x + 2] == 255);
    }
    return n;
  }
};

TOurs& Ours() {
  static TOurs o;
  return o;
}

// --- Mapnik ----------------------------------------------------------------

// Shapefiles in map units with Y up; the map's extent is the bitmap's.
void WriteShapefiles() {
  GDALAllRegister();
  GDALDriverH drv = GDALGetDriverByName("ESRI Shapefile");
  const TGeometry& g = Geometry();
  for (int kind = 0; kind < 2; ++kind) {
    const std::string path = WorkDir() + (kind == 0 ? "/lines.shp" : "/areas.shp");
    // The work directory outlives the run, so a shapefile of an earlier run is deleted before the
    // new one is created.
    if (sys::FileExists(path)) GDALDeleteDataset(drv, path.c_str());
    GDALDatasetH ds = GDALCreate(drv, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH lyr = GDALDatasetCreateLayer(ds, kind == 0 ? "lines" : "areas", nullptr,
                                           kind == 0 ? wkbLineString : wkbPolygon, nullptr);
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(lyr);
    if (kind == 0) {
      for (int i = 0; i < kLines; ++i) {
        OGRGeometryH l = OGR_G_CreateGeometry(wkbLineString);
        for (int k = 0; k < kLinePoints; ++k) {
          const gdi::Point& p = g.lines[size_t(i) * kLinePoints + size_t(k)];
          // Moves a pixel to its centre and turns Y upwards: pixel (0, 0) becomes (0.5, 2159.5),
          // and row 2159 becomes y = 0.5.
          OGR_G_AddPoint_2D(l, p.x + 0.5, kH - p.y - 0.5);
        }
        OGRFeatureH f = OGR_F_Create(defn);
        // The feature takes ownership of the geometry, so destroying the feature frees both; the
        // line must not be freed separately.
        OGR_F_SetGeometryDirectly(f, l);
        if (OGR_L_CreateFeature(lyr, f) != OGRERR_NONE) std::abort();
        OGR_F_Destroy(f);
      }
    } else {
      const gdi::Point* p = g.areas.data();
      for (int32_t n : g.areaCounts) {
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        // Runs one step past the last vertex to close the ring: with n = 8, k = 8 gives p[0]
        // again.
        for (int k = 0; k <= n; ++k) OGR_G_AddPoint_2D(ring, p[k % n].x + 0.5, kH - p[k % n].y - 0.5);
        OGRGeometryH poly = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(poly, ring);
        OGRFeatureH f = OGR_F_Create(defn);
        OGR_F_SetGeometryDirectly(f, poly);
        if (OGR_L_CreateFeature(lyr, f) != OGRERR_NONE) std::abort();
        OGR_F_Destroy(f);
        p += n;
      }
    }
    // Closing writes out what GDAL still holds in memory, so it must come before shapeindex reads
    // the file.
    GDALClose(ds);
    const std::string index = "shapeindex " + path + " >/dev/null 2>&1";
    // A failed index is only reported, since Mapnik can read a shapefile without one; its times
    // then include searching the unindexed file.
    if (std::system(index.c_str()) != 0) std::fprintf(stderr, "shapeindex failed for %s\n", path.c_str());
  }
}

struct TMapnik {
  mapnik::Map lines{kW, kH, "epsg:3857"}, areas{kW, kH, "epsg:3857"};
  mapnik::image_rgba8 target{kW, kH};

  // The layer and its style share one name, so the name given here must match the one passed to
  // insert_style.
  static mapnik::layer Layer(const std::string& name, const std::string& file) {
    mapnik::parameters p;
    p["type"] = "shape";
    p["file"] = file;
    mapnik::layer l(name, "epsg:3857");
    l.set_datasource(mapnik::datasource_cache::instance().create(p));
    l.add_style(name);
    return l;
  }

  TMapnik() {
    // The order matters: the shape plugin must be registered and the shapefiles written before
    // Layer() creates a datasource from them.
    mapnik::datasource_cache::instance().register_datasources(LS_MAPNIK_PLUGINS);
    WriteShapefiles();
    mapnik::dash_array dashes;
    dashes.emplace_back(kDash, kGap);
    {
      mapnik::rule r;
      mapnik::line_symbolizer ls;
      mapnik::put(ls, mapnik::keys::stroke, mapnik::color(0, 0, 0));
      mapnik::put(ls, mapnik::keys::stroke_width, 1.0);
      mapnik::put(ls, mapnik::keys::stroke_dasharray, dashes);
      mapnik::put(ls, mapnik::keys::offset, double(kOffset));
      r.append(std::move(ls));
      mapnik::markers_symbolizer ms;
      mapnik::put(ms, mapnik::keys::markers_placement_type, mapnik::MARKER_LINE_PLACEMENT);
      mapnik::put(ms, mapnik::keys::spacing, double(kSpacing));
      mapnik::put(ms, mapnik::keys::width, mapnik::value_double(5.0));
      mapnik::put(ms, mapnik::keys::height, mapnik::value_double(5.0));
      mapnik::put(ms, mapnik::keys::fill, mapnik::color(255, 0, 0));
      // Without these two settings Mapnik would leave out markers that collide with ones already
      // placed, and so would draw less than the other side.
      mapnik::put(ms, mapnik::keys::allow_overlap, true);
      mapnik::put(ms, mapnik::keys::ignore_placement, true);
      r.append(std::move(ms));
      mapnik::feature_type_style st;
      st.add_rule(std::move(r));
      lines.insert_style("lines", std::move(st));
      lines.add_layer(Layer("lines", WorkDir() + "/lines.shp"));
      // The box has the bitmap's size and proportions, so the scale is exactly one unit per pixel.
      lines.zoom_to_box(mapnik::box2d<double>(0, 0, kW, kH));
    }
    {
      mapnik::image_rgba8 pattern(8, 8);
      // The ground is fully transparent, matching the transparent white of the other side's
      // pattern. The image goes through a PNG because the symbolizer takes a file path.
      mapnik::fill(pattern, mapnik::color(0, 0, 0, 0));
      for (int k = 2; k < 6; ++k) {
        pattern(k, 3) = mapnik::color(0, 128, 0).rgba();
        pattern(3, k) = mapnik::color(0, 128, 0).rgba();
      }
      const std::string file = WorkDir() + "/pattern.png";
      mapnik::save_to_file(pattern, file, "png");
      mapnik::rule r;
      mapnik::polygon_pattern_symbolizer pp;
      mapnik::put(pp, mapnik::keys::file, mapnik::parse_path(file));
      r.append(std::move(pp));
      mapnik::line_symbolizer ls;
      mapnik::put(ls, mapnik::keys::stroke, mapnik::color(0, 0, 128));
      mapnik::put(ls, mapnik::keys::stroke_width, 1.0);
      mapnik::put(ls, mapnik::keys::stroke_dasharray, dashes);
      r.append(std::move(ls));
      mapnik::feature_type_style st;
      st.add_rule(std::move(r));
      areas.insert_style("areas", std::move(st));
      areas.add_layer(Layer("areas", WorkDir() + "/areas.shp"));
      areas.zoom_to_box(mapnik::box2d<double>(0, 0, kW, kH));
    }
  }
  void Render(mapnik::Map& m) {
    mapnik::fill(target, mapnik::color(255, 255, 255));
    mapnik::agg_renderer<mapnik::image_rgba8> ren(m, target);
    ren.apply();
  }
  // The mask drops the alpha byte, so only colour is compared. Mapnik smooths edges, and faintly
  // tinted edge pixels count too, so this number is to be compared with earlier Mapnik runs rather
  // than with the other side's count.
  int64_t Changed() const {
    int64_t n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += (target(size_t(x), size_t(y)) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  }
};

TMapnik& Mapnik() {
  static TMapnik m;
  return m;
}

void BM_Lines_Landscribe(benchmark::State& st) {
  // Fetching the object before the loop keeps building the geometry and the libraries out of the
  // timing; the pixels are counted after the loop for the same reason.
  TOurs& o = Ours();
  o.DrawLines();
  for (auto _ : st) o.DrawLines();
  st.counters["changed_px"] = double(o.Changed());
}
void BM_Lines_Mapnik(benchmark::State& st) {
  // The first call writes and indexes the shapefiles, which takes place outside the timed loop.
  TMapnik& m = Mapnik();
  m.Render(m.lines);
  for (auto _ : st) m.Render(m.lines);
  st.counters["changed_px"] = double(m.Changed());
}
void BM_Areas_Landscribe(benchmark::State& st) {
  TOurs& o = Ours();
  o.DrawAreas();
  for (auto _ : st) o.DrawAreas();
  st.counters["changed_px"] = double(o.Changed());
}
void BM_Areas_Mapnik(benchmark::State& st) {
  TMapnik& m = Mapnik();
  m.Render(m.areas);
  for (auto _ : st) m.Render(m.areas);
  st.counters["changed_px"] = double(m.Changed());
}

// The library picks the number of iterations so that a case runs for about three seconds or more.
BENCHMARK(BM_Lines_Landscribe)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Lines_Mapnik)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Areas_Landscribe)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Areas_Mapnik)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

LS_BENCHMARK_MAIN();
