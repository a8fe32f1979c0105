// scenario_data: the end-to-end scenarios' data maker and file checker. It
// writes the maps a scenario opens and reads back the maps the program left
// on disk, so that the scenarios check files without reaching into the
// running program.
//
//   scenario_data summary MAP.sf ...   what each map holds: a line
//       "map NAME objects N", then one line per undeleted object,
//       tab-separated: record, code, localisation, parts, points, the first
//       point's X and Y (the map's own units), the attribute line as stored
//       (Windows-1251); exit status 1 when a map cannot be opened
//   scenario_data big N OUT.sf          a map of N objects (points, lines and
//       areas with holes in the sample legend's codes) tiled over 100 km
//   scenario_data hydro OUT.sf [N]      the hydrography sample: valleys of
//       rivers with tributaries, lakes, contours, spot heights and the sea;
//       N vertices a river link (25 when not given, at least 5)
//   scenario_data riverdem DEM          the DEM's size and georeference
//       ("size W H", "pixel COL ROW X Y" for three corner pixels, X the
//       northing), "value COL ROW H" of 25 cells over it, and the heights
//       it gives along the hydrography sample's rivers in the direction of
//       flow, every half cell ("x" outside it): a line per main river (its
//       links joined from source to mouth) and per tributary,
//       "river K main|tributary RECORDS : H H ...", each followed by its
//       vertices from source to mouth, "path K KIND RECORDS : X,Y X,Y ..."
//   scenario_data sheet OUT.sf RIVERSTEP CONTOURSTEP  the sample sheet with
//       a vertex every RIVERSTEP metres along its water courses and every
//       CONTOURSTEP along its contours (0: as the sample draws them)
//   scenario_data sheethydro A.sf A_hydro.sf A.txt B.sf B_hydro.sf B.txt
//       two conditionings of the sample sheet (the maps before and after,
//       and the reports) held against
//       each other and the relief: "courses=N1,N2 matched=M fewest=F
//       compared=C rising=R against=G differ=D relief=W between=V
//       lowest=H1,H2 mouths=M1,M2 groups=G1,G2 apart=A" (heights written
//       on the water courses;
//       R, G, D count the courses whose heights rise towards the mouth,
//       whose sections run against their digitising, whose directions differ;
//       W, V the worst differences in metres from the relief and between
//       the two; the lowest heights, the mouths and groups of the reports,
//       and the distance between the lowest places); exit status 1 when one
//       cannot be read
//   scenario_data sxf OUT.sxf           a binary SXF sheet of lines, areas and
//       points in the sample legend's codes, written by the import tests'
//       SXF writer
//   scenario_data txf MAP.sf OUT.txf    the map written as TXF by the map store
//   scenario_data spatial MAP.sf OUT.spatial  the map written as a text
//       Spatial data set by the map store
//   scenario_data hydrodem DEM.rlf      a DEM of the hydrography sample's
//       sheet (2-byte heights, georeferenced by its ".corners") held against
//       the sample's analytic relief:
//       "dem COLUMNS ROWS nodes N defined D median M p95 P max X" (absolute
//       differences in metres over the defined nodes on the land)
//   scenario_data hydroiso MAP.sf CODE  the lines of CODE in a map of the
//       hydrography sample's sheet held against the analytic relief at their
//       level (attribute "141"): "isolines N levels H,H,... points P median
//       M p95 Q" (absolute differences in metres at the vertices on the land)
//   scenario_data hydroprofile FILE     a height profile of the hydrography
//       sample saved as text (X Y H a line) held against the analytic
//       relief: "profile points N worst W median M heights H,H,..." (absolute
//       differences in metres, -1 and "-" without points); exit status 1
//       when the file cannot be read
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/process/RasterSampling.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "samples/HydroSample.h"
#include "landscribe/mapstore/Txf.h"
#include "landscribe/mapstore/SpatialComponents.h"
#include "landscribe/mapstore/SpatialSet.h"
#include "samples/SampleData.h"
#include "samples/SampleSheet.h"
#include "tests/landscribe/hydro/sheet_hydro_check.h"
#include "tests/landscribe/mapstore/sxf_writer.h"

namespace {

// The checker reads a copy of a map's three files in a folder of its own:
// a map that a running program has open is that program's (it holds the
// map's lock), and the checker must neither be refused nor take part in it.
std::string CopyToRead(const std::string& Name, const std::string& Folder) {
  const TMapFileNames from = MapFileNames(Name), to = MapFileNames(Folder + "/map.sf");
  (void)sys::CopyFile(from.SF, to.SF, false);  // a copy that fails makes the open below fail
  (void)sys::CopyFile(from.MF, to.MF, false);
  (void)sys::CopyFile(from.HF, to.HF, false);
  return to.SF;
}

int Summary(int argc, char** argv) {
  int status = 0;
  std::string folderTemplate = sys::ToSystemPath(sys::TempDir()) + "/ls_summary_XXXXXX";
  const char* made = ::mkdtemp(folderTemplate.data());
  const std::string folder = made != nullptr ? sys::FromSystemPath(made) : sys::TempDir();
  struct TRemove {
    std::string Dir;
    ~TRemove() {
      std::error_code ec;
      std::filesystem::remove_all(Dir, ec);
    }
  } remove{made != nullptr ? std::string(made) : std::string()};
  for (int i = 0; i < argc; ++i) {
    const std::string name = CopyToRead(sys::FromSystemPath(argv[i]), folder);
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    if (sf == nullptr || !sf->Open(name.c_str(), false, err)) {
      std::printf("map %s error %d\n", argv[i], int(err));
      FreeSFFile(sf);
      status = 1;
      continue;
    }
    std::vector<std::string> lines;
    if (!sf->Reset()) {
      std::printf("map %s cannot be read\n", argv[i]);
      FreeSFFile(sf);
      status = 1;
      continue;
    }
    TPolyMetric m;
    while (sf->GetNextObject()) {
      std::string attrs;
      const int32_t size = sf->GetSizeAttribLine();
      if (size > 0) {
        std::vector<char> buf(size_t(size) + 1, 0);
        if (sf->GetAttribLine(buf.data())) attrs = buf.data();
      }
      for (char& c : attrs)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
      if (!GetObjMetric(sf, m)) m.Clear();  // an object without a metric is listed with none
      double x = 0, y = 0;
      if (m.CountPoints() > 0) {
        const TPointDouble p = m.GetMetricVal(1);
        x = p.X;
        y = p.Y;
      }
      char head[256];
      std::snprintf(head, sizeof head, "%d\t%s\t%d\t%d\t%d\t%.9f\t%.9f\t", int(sf->GetNumbZap()), sf->GetCharCode(),
                    int(sf->GetLoc()), m.CountPoly(), m.CountPoints(), x, y);
      lines.push_back(head + attrs);
    }
    std::printf("map %s objects %zu\n", argv[i], lines.size());
    for (const std::string& l : lines) std::printf("%s\n", l.c_str());
    FreeSFFile(sf);
  }
  return status;
}

// The raw writer leaves a map's frames to the map store: its own frame and
// the plane frame (the sheet lies in the common plane as in its own metres)
// from its objects, which the map window needs to place the map.
// Every height attribute "141" of the map raised by Rise metres: the same
// rivers and contours over a relief of its own.
bool RaiseHeights(const std::string& File, double Rise) {
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  bool ok = sf != nullptr && sf->Open(File.c_str(), false, err);
  std::vector<int32_t> records;
  if (ok) {
    ok = sf->Reset();
    while (ok && sf->GetNextObject()) records.push_back(sf->GetNumbZap());
  }
  for (int32_t rec : records) {
    std::string text;
    double h = 0;
    if (!ok || !sf->GetNumbObject(rec) || !GetAttrValueByName(sf, "141", text) || !sys::ParseDoubleText(text, h))
      continue;
    ok = sf->SetHaracterByName(sys::FormatG16(h + Rise).c_str(), "141");
  }
  ok = ok && sf->SaveToFile("");
  FreeSFFile(sf);
  return ok;
}

bool GiveFrames(const std::string& File) {
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  const bool ok = sf != nullptr && sf->Open(File.c_str(), false, err) && RecalcMapFrame(sf) && sf->SaveToFile("");
  FreeSFFile(sf);
  return ok;
}

// N objects in cells of 100 m over a square: a point, a line or an area
// with a hole in turn, each in a legend code of its kind.
bool BigMap(int64_t N, const std::string& File) {
  TSfRawWriter w;
  if (!w.Create(File, true)) return false;
  std::strncpy(w.Header().Name, "Big", sizeof w.Header().Name);
  w.Header().Scale = kSampleScale;
  std::vector<std::string> points, lines, areas;
  for (const TSampleCell& c : SampleLegendCells()) {
    if (c.GraphId.empty()) continue;
    if (c.Loc == 1 && c.Shape == TCellShape::Point) points.push_back(c.Code);
    if (c.Loc == 2) lines.push_back(c.Code);
    if (c.Loc == 3) areas.push_back(c.Code);
  }
  if (points.empty() || lines.empty() || areas.empty()) return false;
  int64_t side = 1;
  while (side * side < N) ++side;
  const double cell = 100, x0 = kLegendX0 - side * cell, y0 = kLegendY0 + 20000;
  TSfRawObject o;
  for (int64_t i = 0; i < N; ++i) {
    const double x = x0 + double(i / side) * cell, y = y0 + double(i % side) * cell;
    o.Points.clear();
    o.Parts.clear();
    switch (i % 3) {
      case 0:
        o.Code = points[size_t(i / 3) % points.size()];
        o.Loc = '1';
        o.Points = {{x + 50, y + 50, 0}};
        break;
      case 1:
        o.Code = lines[size_t(i / 3) % lines.size()];
        o.Loc = '2';
        o.Points = {{x + 10, y + 10, 0}, {x + 80, y + 30, 0}, {x + 20, y + 60, 0}, {x + 90, y + 90, 0}};
        break;
      default:
        o.Code = areas[size_t(i / 3) % areas.size()];
        o.Loc = '3';
        o.Points = {{x + 10, y + 10, 0}, {x + 90, y + 10, 0}, {x + 90, y + 90, 0}, {x + 10, y + 90, 0},
                    {x + 10, y + 10, 0}, {x + 40, y + 40, 0}, {x + 40, y + 60, 0}, {x + 60, y + 60, 0},
                    {x + 60, y + 40, 0}, {x + 40, y + 40, 0}};
        o.Parts = {5, 5};
        break;
    }
    w.Add(o);
  }
  return w.Finish() && GiveFrames(File);
}

// A 1 km sheet of a line, an area with a hole and two points in the legend's
// codes (metres, the sheet's plane frame as the import tests make it).
bool SxfSheet(const std::string& File) {
  sxftest::File f;
  const double x0 = 6000000, y0 = 7400000;
  auto at = [&](double dx, double dy) { return TPointDouble{x0 + dx, y0 + dy}; };
  f.Objs.push_back(sxftest::MakeSxfObj(10000009, 0, {{at(100, 100), at(500, 300), at(900, 200)}}));
  f.Objs.push_back(sxftest::MakeSxfObj(
      10000015, 1, {{at(200, 500), at(200, 900), at(600, 900), at(600, 500), at(200, 500)},
                    {at(300, 600), at(300, 800), at(500, 800), at(500, 600), at(300, 600)}}));
  f.Objs.push_back(sxftest::MakeSxfObj(10000044, 2, {{at(800, 800)}}));
  f.Objs.push_back(sxftest::MakeSxfObj(10000044, 2, {{at(850, 600)}}));
  const sxftest::Bytes b = sxftest::Build(f);
  std::FILE* out = std::fopen(sys::ToSystemPath(File).c_str(), "wb");
  if (out == nullptr) return false;
  const bool ok = std::fwrite(b.data(), 1, b.size(), out) == b.size();
  return std::fclose(out) == 0 && ok;
}

// The hydrography sample the scenarios open.
THydroSampleParams HydroParams(int32_t pointsPerLink = 25) {
  THydroSampleParams p;
  p.Rivers = 4;
  p.LinksPerRiver = 4;
  p.Tributaries = 2;
  p.LakesPerRiver = 2;
  // Vertices about 100 m apart along the rivers, finer than the contours'
  // spacing across the valleys: the DEM's triangles then follow the rivers.
  p.PointsPerLink = pointsPerLink;
  return p;
}

// The points of a link in the direction of flow.
std::vector<TPointDouble> Downstream(const THydroSampleLink& L) {
  std::vector<TPointDouble> pts = L.Points;
  if (L.Direct < 0) std::reverse(pts.begin(), pts.end());
  return pts;
}

int RiverDem(const std::string& Dem) {
  // The generator's truth of the sample: a map written beside the DEM and
  // removed.
  const std::string truthMap = ChangeFileExt(Dem, "") + "_truth.sf";
  THydroSample truth;
  const bool made = MakeHydroSampleMap(truthMap, HydroParams(), truth);
  for (const char* ext : {".sf", ".mf", ".hf"})
    std::filesystem::remove(sys::ToSystemPath(ChangeFileExt(truthMap, ext)));
  if (!made) return 1;
  TRef<ITransformedRaster> dem(OpenTransformedRaster(Dem.c_str(), true, false));
  if (!dem || !dem->IsReady()) {
    std::printf("error the DEM cannot be opened\n");
    return 1;
  }
  const int32_t w = dem->GetImageWidth(), h = dem->GetImageHeight();
  std::printf("size %d %d\n", int(w), int(h));
  base::VERTEX px[3] = {{0, 0}, {double(w - 1), 0}, {0, double(h - 1)}}, at[3];
  if (!dem->ColRow2XY(at, px, 3)) return 1;
  for (int k = 0; k < 3; ++k) std::printf("pixel %.0f %.0f %.6f %.6f\n", px[k].x, px[k].y, at[k].x, at[k].y);
  // Cells of a 5 x 5 lattice, for comparing an exported copy.
  for (int32_t a = 0; a < 5; ++a)
    for (int32_t b = 0; b < 5; ++b) {
      const int32_t c = (w - 1) * a / 4, r = (h - 1) * b / 4;
      int16_t v = 0;
      if (dem->GetPixelBlock(c, r, 1, 1, &v)) std::printf("value %d %d %d\n", int(c), int(r), int(v));
    }
  const double cell = std::hypot(at[1].x - at[0].x, at[1].y - at[0].y) / double(std::max(w - 1, 1));
  auto line = [&](const char* kind, int32_t river, const std::vector<const THydroSampleLink*>& links) {
    std::string records, heights;
    std::vector<TPointDouble> path;
    for (const THydroSampleLink* l : links) {
      if (!records.empty()) records += ',';
      records += std::to_string(l->NumbZap);
      for (const TPointDouble& p : Downstream(*l))
        if (path.empty() || std::hypot(p.X - path.back().X, p.Y - path.back().Y) > 1e-9) path.push_back(p);
    }
    for (size_t i = 0; i + 1 < path.size(); ++i) {
      const TPointDouble a = path[i], b = path[i + 1];
      const int32_t steps = std::max(1, int32_t(std::ceil(std::hypot(b.X - a.X, b.Y - a.Y) / (cell / 2))));
      for (int32_t s = 0; s < steps + (i + 2 == path.size() ? 1 : 0); ++s) {
        const double t = double(s) / steps;
        base::VERTEX q{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t}, cr{};
        int16_t v = 0;
        if (!dem->XY2ColRow(&cr, &q, 1) ||
            !GetRasterValInterp16(dem.Get(), cr.x, cr.y, int16_t(DemOceanValue), int16_t(DemUndefValue), v))
          heights += " x";
        else
          (heights += ' ') += std::to_string(v);
      }
    }
    std::printf("river %d %s %s :%s\n", int(river), kind, records.c_str(), heights.c_str());
    std::string vertices;
    for (const TPointDouble& p : path) vertices += sys::FormatC(" %.6f,%.6f", p.X, p.Y);
    std::printf("path %d %s %s :%s\n", int(river), kind, records.c_str(), vertices.c_str());
  };
  int32_t rivers = 0;
  for (const THydroSampleLink& l : truth.Links) rivers = std::max(rivers, l.River + 1);
  for (int32_t r = 0; r < rivers; ++r) {
    // The main river's links from its source down: their upstream ends lie
    // further from the coast (greater X).
    std::vector<const THydroSampleLink*> main;
    for (const THydroSampleLink& l : truth.Links)
      if (l.River == r && !l.Tributary) main.push_back(&l);
    std::sort(main.begin(), main.end(), [](const THydroSampleLink* a, const THydroSampleLink* b) {
      return Downstream(*a).front().X > Downstream(*b).front().X;
    });
    line("main", r, main);
    for (const THydroSampleLink& l : truth.Links)
      if (l.River == r && l.Tributary) line("tributary", r, {&l});
  }
  return 0;
}

bool TxfOfMap(const std::string& Map, const std::string& File) {
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  const bool ok = sf != nullptr && sf->Open(Map.c_str(), false, err) && ExportTxf(sf, File);
  FreeSFFile(sf);
  return ok;
}

// The q-quantile (0 .. 1) of values sorted in ascending order; -1 when there
// are none.
double Quantile(const std::vector<double>& Sorted, double q) {
  return Sorted.empty() ? -1.0 : Sorted[size_t(q * double(Sorted.size() - 1))];
}

int HydroDemCheck(const std::string& Dem) {
  TRef<ITransformedRaster> dem(OpenTransformedRaster(Dem.c_str(), true, false));
  if (!dem || !dem->IsReady()) {
    std::printf("error the DEM cannot be opened\n");
    return 1;
  }
  const int32_t cols = dem->GetImageWidth(), rows = dem->GetImageHeight();
  std::vector<double> diff;
  int64_t nodes = 0;
  std::vector<base::VERTEX> px(size_t(std::max(cols, 0))), at(px.size());
  std::vector<int16_t> heights(px.size());
  for (int32_t i = 0; i < rows && cols > 0; ++i) {
    for (int32_t j = 0; j < cols; ++j) px[size_t(j)] = {double(j), double(i)};
    if (!dem->ColRow2XY(at.data(), px.data(), cols)) return 1;
    const bool read = dem->GetPixelBlock(0, i, cols, 1, heights.data());
    for (int32_t j = 0; j < cols; ++j) {
      const double x = at[size_t(j)].x - kHydroX0, y = at[size_t(j)].y - kHydroY0;
      if (x < 0 || x > kHydroTop) continue;  // the sea and the frame's margin carry no relief
      ++nodes;
      const int16_t h = heights[size_t(j)];
      if (!read || h == DemUndefValue) continue;
      diff.push_back(std::fabs(h - HydroSampleHeight(x, y)));
    }
  }
  std::sort(diff.begin(), diff.end());
  std::printf("dem %d %d nodes %lld defined %zu median %.3f p95 %.3f max %.3f\n", int(cols), int(rows),
              static_cast<long long>(nodes), diff.size(), Quantile(diff, 0.5), Quantile(diff, 0.95),
              Quantile(diff, 1.0));
  return 0;
}

int HydroIsolineCheck(const std::string& Map, const std::string& Code) {
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  if (sf == nullptr || !sf->Open(Map.c_str(), false, err)) {
    FreeSFFile(sf);
    return 1;
  }
  std::vector<double> diff, levels;
  int32_t count = 0;
  TPolyMetric m;
  if (!sf->Reset()) {
    FreeSFFile(sf);
    return 1;
  }
  while (sf->GetNextObject()) {
    if (Code != sf->GetCharCode() || sf->GetLoc() != 2) continue;
    std::string text;
    double level = 0;
    if (!GetAttrValueByName(sf, "141", text) || !sys::ParseDoubleText(text, level)) continue;
    ++count;
    if (std::find(levels.begin(), levels.end(), level) == levels.end()) levels.push_back(level);
    if (!GetObjMetric(sf, m)) continue;
    for (int32_t k = 1; k <= m.CountPoints(); ++k) {
      const TPointDouble p = m.GetMetricVal(k);
      const double x = p.X - kHydroX0, y = p.Y - kHydroY0;
      if (x >= 0 && x <= kHydroTop) diff.push_back(std::fabs(HydroSampleHeight(x, y) - level));
    }
  }
  FreeSFFile(sf);
  std::sort(diff.begin(), diff.end());
  std::sort(levels.begin(), levels.end());
  std::string list;
  for (double l : levels) {
    if (!list.empty()) list += ',';
    list += sys::FormatG16(l);
  }
  std::printf("isolines %d levels %s points %zu median %.3f p95 %.3f\n", int(count), list.empty() ? "-" : list.c_str(),
              diff.size(), Quantile(diff, 0.5), Quantile(diff, 0.95));
  return 0;
}

// The points of a height profile saved as text (X Y H a line, other lines
// skipped) held against the analytic relief at their X and Y.
int HydroProfileCheck(const std::string& File, double Rise) {
  std::string text;
  const bool read = sys::ReadWholeFile(File, text);
  std::vector<double> diff;
  std::string heights;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<double> v;
    std::string word;
    double d = 0;
    bool numbers = true;
    while (words >> word && v.size() < 4) {
      numbers = numbers && sys::ParseDoubleText(word, d);
      v.push_back(d);
    }
    if (!numbers || v.size() != 3) continue;
    diff.push_back(std::fabs(v[2] - Rise - HydroSampleHeight(v[0] - kHydroX0, v[1] - kHydroY0)));
    if (!heights.empty()) heights += ',';
    heights += sys::FormatC("%.1f", v[2]);
  }
  std::sort(diff.begin(), diff.end());
  std::printf("profile points %zu worst %.3f median %.3f heights %s\n", diff.size(), Quantile(diff, 1.0),
              Quantile(diff, 0.5), heights.empty() ? "-" : heights.c_str());
  return read ? 0 : 1;
}

bool SpatialOfMap(const std::string& Map, const std::string& File) {
  CreateGlobalObjects();
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  TAttributeWriter attributes;
  TSpatialWriter spatial;
  const bool ok = sf != nullptr && sf->Open(Map.c_str(), false, err) && ExportSpatialSet(sf, File, attributes, spatial);
  FreeSFFile(sf);
  return ok;
}

// The agreement of two conditionings of the sample sheet (see the usage).
int SheetHydroCheck(char** Files) {
  sheethydro::TConditioned a, b;
  if (!sheethydro::ReadConditioned(sys::FromSystemPath(Files[0]), sys::FromSystemPath(Files[1]),
                                   sys::FromSystemPath(Files[2]), a) ||
      !sheethydro::ReadConditioned(sys::FromSystemPath(Files[3]), sys::FromSystemPath(Files[4]),
                                   sys::FromSystemPath(Files[5]), b))
    return 1;
  const sheethydro::TAgreement r = sheethydro::Compare(a, b);
  std::printf("courses=%zu,%zu matched=%d fewest=%d compared=%d rising=%zu against=%zu differ=%zu relief=%.3f "
              "between=%.3f lowest=%.2f,%.2f mouths=%d,%d groups=%d,%d apart=%.1f\n",
              a.Courses.size(), b.Courses.size(), r.Matched, r.FewestSpots, r.Compared, r.Rising.size(),
              r.Against.size(), r.DirectionsDiffer.size(), r.WorstRelief, r.WorstBetween, r.Lowest[0], r.Lowest[1],
              a.Mouths, b.Mouths, a.Groups, b.Groups, r.MouthDistance());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "summary") return Summary(argc - 2, argv + 2);
  if (what == "big" && argc == 4) {
    const int64_t n = std::atoll(argv[2]);
    return n > 0 && BigMap(n, sys::FromSystemPath(argv[3])) ? 0 : 1;
  }
  if (what == "hydro" && (argc >= 3 && argc <= 5)) {
    THydroSample truth;
    const std::string file = sys::FromSystemPath(argv[2]);
    const int32_t points = argc >= 4 ? int32_t(std::atoi(argv[3])) : 25;
    const double rise = argc == 5 ? std::atof(argv[4]) : 0;
    if (points < 5) return 2;
    return MakeHydroSampleMap(file, HydroParams(points), truth) && (rise == 0 || RaiseHeights(file, rise)) &&
                   GiveFrames(file)
               ? 0
               : 1;
  }
  if (what == "riverdem" && argc == 3) return RiverDem(sys::FromSystemPath(argv[2]));
  if (what == "hydrodem" && argc == 3) return HydroDemCheck(sys::FromSystemPath(argv[2]));
  if (what == "hydroprofile" && (argc == 3 || argc == 4))
    return HydroProfileCheck(sys::FromSystemPath(argv[2]), argc == 4 ? std::atof(argv[3]) : 0);
  if (what == "hydroiso" && argc == 4) return HydroIsolineCheck(sys::FromSystemPath(argv[2]), argv[3]);
  if (what == "sheet" && argc == 5)
    return MakeSampleSheet(sys::FromSystemPath(argv[2]), TSheetDigitising{std::atof(argv[3]), std::atof(argv[4])})
               ? 0
               : 1;
  if (what == "sheethydro" && argc == 8) return SheetHydroCheck(argv + 2);
  if (what == "sxf" && argc == 3) return SxfSheet(sys::FromSystemPath(argv[2])) ? 0 : 1;
  if (what == "txf" && argc == 4)
    return TxfOfMap(sys::FromSystemPath(argv[2]), sys::FromSystemPath(argv[3])) ? 0 : 1;
  if (what == "spatial" && argc == 4)
    return SpatialOfMap(sys::FromSystemPath(argv[2]), sys::FromSystemPath(argv[3])) ? 0 : 1;
  std::fprintf(stderr,
               "usage: scenario_data summary MAP.sf ... | big N OUT.sf | hydro OUT.sf [N [RISE]] | riverdem DEM | sxf OUT.sxf | "
               "sheet OUT.sf RIVERSTEP CONTOURSTEP | sheethydro A.sf A_hydro.sf A.txt B.sf B_hydro.sf B.txt | "
               "txf MAP.sf OUT.txf | spatial MAP.sf OUT.spatial | hydrodem DEM.rlf | hydroiso MAP.sf CODE | hydroprofile PROFILE.txt [RISE]\n");
  return 2;
}
