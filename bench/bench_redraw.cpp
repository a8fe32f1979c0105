// baseline: mapnik gdal
// targets: ls_app
// A full redraw of the map window: the 1,000,000-object map of the reading
// benchmark (points, 20-point lines, areas with two holes) with plain
// styles (a solid pen for lines, pen and solid brush for areas, the small
// cross of objects without a style for points) into a 3840 x 2160 back
// buffer, at full extent and zoomed 10 times about the middle. Side by side:
// Mapnik 3.1 rendering the same geometries from shapefiles written through
// GDAL, and as the floor the same geometries, already in pixels, drawn
// straight onto the canvas. Each side draws every case once untimed first.
// The digest is the number of pixels each side changed.
//
// Start to the first complete picture, each run a fresh process: ours is
// this program started again in its start-up mode, which goes the
// program's own way (application, windows, the heartbeat's start-up step
// opening the map named on the command line, the first pass) with the
// window sized so that the back buffer is 3840 x 2160, and ends when that
// pass has completed; its full extent is the program's own fit, the map
// within the visible window of the buffer. Mapnik's is `mapnik-render` on the same shapefiles
// with the same plain styles in a style file; that utility always renders
// 600 x 400, so the same steps at 3840 x 2160 run as well, as this program
// started again in its Mapnik mode. Both ends include loading the
// libraries; Mapnik's also writing the PNG and tearing down.
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <mapnik/agg_renderer.hpp>
#include <mapnik/datasource_cache.hpp>
#include <mapnik/feature_type_style.hpp>
#include <mapnik/image.hpp>
#include <mapnik/image_util.hpp>
#include <mapnik/layer.hpp>
#include <mapnik/load_map.hpp>
#include <mapnik/map.hpp>
#include <mapnik/rule.hpp>
#include <mapnik/symbolizer.hpp>

#include "bench/bench_check.h"
#include "bench/big_map_mapnik.h"
#include "bench/big_map_objects.h"
#include "geokern/api/classify.h"
#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/GraphData.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/app/MapList.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/path.h"
#include "landscribe/raster/RasterWorkObjects.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"

namespace {

using benchcheck::Must;

constexpr int kViewW = 1920, kViewH = 1080;  // the paint box; the back buffer is twice as large
constexpr int kW = 2 * kViewW, kH = 2 * kViewH;
using bigmapnik::kBrushColor;
using bigmapnik::kCross;
using bigmapnik::kLineColor;
using bigmapnik::kPenColor;
// Plane extent of the big map: X northing, Y easting.
const TGabarit kExtent{5000000, 7000000, 5000000 + 1000 * 100.0, 7000000 + 1000 * 100.0};

std::string WorkDir() {
  static const std::string dir = [] {
    std::string d = sys::TempDir() + "/ls_bench_redraw";
    Must(sys::CreateDir(d) || sys::DirectoryExists(d), "creating the work folder");
    return d;
  }();
  return dir;
}

// The frame shown: the whole map, or a tenth of it about the middle.
TGabarit ViewFrame(bool Zoomed) {
  if (!Zoomed) return kExtent;
  const double cx = (kExtent.Xmin + kExtent.Xmax) / 2, cy = (kExtent.Ymin + kExtent.Ymax) / 2;
  const double hx = (kExtent.Xmax - kExtent.Xmin) / 20, hy = (kExtent.Ymax - kExtent.Ymin) / 20;
  return TGabarit{cx - hx, cy - hy, cx + hx, cy + hy};
}

// --- Our side --------------------------------------------------------------

// The big map as our map file, written once.
std::string BigMapFile() {
  const std::string file = WorkDir() + "/big.sf";
  if (!WriteBigMapFile(file, kExtent)) std::abort();
  return file;
}

void AddStyle(TZClassification& Classif, const char* Graph, const char* Feature, const std::string& Text) {
  Must(AddGraphCS(Classif.Api(), Graph), "adding a graph to the classifier");
  SetStdSymbolRT(GetGraphCS(Classif.Api(), Graph), Text.c_str());
  Must(AddFeatureCS(Classif.Api(), Feature), "adding a feature to the classifier");
  SetGraphIdFT(GetFeatureCS(Classif.Api(), Feature), Graph);
}

// The plain styles: a solid pen for lines, pen and solid brush for areas;
// points have none.
void AddPlainStyles(TZClassification& Classif) {
  AddStyle(Classif, "l", "311100002", "x 0 2 2 " + std::to_string(kLineColor) + " Solid 1 0");
  AddStyle(Classif, "a", "711000003",
           "x 0 3 2 " + std::to_string(kPenColor) + " Solid 1 " + std::to_string(kBrushColor) + " Solid");
  Classif.Features().UpdateFeatures();
  Classif.Graphs().UpdateGraphs();
}

struct TOurs {
  TZClassification classif;
  TOurs() {
    CreateGlobalObjects();
    const std::string file = BigMapFile();
    AddPlainStyles(classif);
    Must(GraphStyles->LoadFromClassif(&classif), "loading the styles");
    MainClassifier = &classif;
    Must(ResizeViewBuffers(kViewW, kViewH), "sizing the view");
    std::vector<std::string> files{file};
    Must(OpenMapList(files) == 1, "opening the map");
    if (Project.Count != 1) std::abort();
  }
  // The view that shows Frame over the whole back buffer.
  static void SetView(bool Zoomed) {
    const TGabarit f = ViewFrame(Zoomed);
    double k = std::min(kW / (f.Ymax - f.Ymin), kH / (f.Xmax - f.Xmin)), k2 = k;
    if (!CalcWindowCoefs(k, k2, TRect{-BufOffsetX, -BufOffsetY, kViewW + BufOffsetX, kViewH + BufOffsetY}, f))
      std::abort();
    KtekB = k;
    ZoomFactor = KtekB / KisxB;
  }
  void Draw(bool Zoomed) {
    SetView(Zoomed);
    RedrawMap();
  }
  static int64_t Changed() {
    int64_t n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += BackBuffer->Pixel(x, y) != kMapBackground;
    return n;
  }
};

TOurs& Ours() {
  static TOurs o;
  return o;
}

// --- The floor: the geometries already in pixels, drawn straight ----------

struct TFloor {
  gdi::Bitmap target{kW, kH};
  std::vector<gdi::Point> pts[2];  // per view: every object's points in order
  void Prepare(bool Zoomed) {
    Ours();
    TOurs::SetView(Zoomed);
    KoefAfType k = Project.KoefGaussScr;
    k.c += BufOffsetX;
    k.f += BufOffsetY;
    std::vector<gdi::Point>& v = pts[Zoomed];
    v.clear();
    TSfRawObject o;
    for (int i = 0; i < kBigMapObjects; ++i) {
      MakeBigMapObject(i, o);
      for (const TXYZ& p : o.Points) {
        double x, y;
        TransPointAf(k, p.X, p.Y, x, y);
        v.push_back({int32_t(std::lround(x)), int32_t(std::lround(y))});
      }
    }
  }
  void Draw(bool Zoomed) {
    if (pts[Zoomed].empty()) Prepare(Zoomed);
    target.Fill(kMapBackground);
    gdi::Canvas& c = target.canvas();
    const gdi::Point* p = pts[Zoomed].data();
    const int32_t parts[3] = {20, 10, 10};
    for (int i = 0; i < kBigMapObjects; ++i) {
      switch (i % 3) {
        case 0:
          c.pen = gdi::Pen{kCross, 1};
          c.MoveTo(p->x - 2, p->y - 2);
          c.LineTo(p->x + 3, p->y + 3);
          c.MoveTo(p->x - 2, p->y + 2);
          c.LineTo(p->x + 3, p->y - 3);
          p += 1;
          break;
        case 1:
          c.pen = gdi::Pen{kLineColor, 1};
          c.Polyline(p, 20);
          p += 20;
          break;
        default:
          c.pen = gdi::Pen{kPenColor, 1};
          c.brush = gdi::Brush{kBrushColor, gdi::BrushStyle::Solid, nullptr};
          c.PolyPolygon(p, parts, 3);
          p += 40;
      }
    }
    c.Flush();
  }
  int64_t Changed() const {
    int64_t n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += target.Pixel(x, y) != kMapBackground;
    return n;
  }
};

TFloor& Floor() {
  static TFloor f;
  return f;
}

// --- Mapnik ----------------------------------------------------------------

void WriteShapefiles() {
  if (!bigmapnik::WriteShapefiles(WorkDir())) std::abort();
}

struct TMapnik {
  mapnik::Map map{kW, kH, "epsg:3857"};
  mapnik::image_rgba8 target{kW, kH};
  static mapnik::color Color(gdi::Color c) {
    return mapnik::color(uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF));
  }
  void Add(const std::string& name, mapnik::rule r) {
    mapnik::feature_type_style st;
    st.add_rule(std::move(r));
    map.insert_style(name, std::move(st));
    mapnik::parameters p;
    p["type"] = "shape";
    p["file"] = WorkDir() + "/" + name + ".shp";
    mapnik::layer l(name, "epsg:3857");
    l.set_datasource(mapnik::datasource_cache::instance().create(p));
    l.add_style(name);
    map.add_layer(l);
  }
  TMapnik() {
    mapnik::datasource_cache::instance().register_datasources(LS_MAPNIK_PLUGINS);
    if (!sys::FileExists(WorkDir() + "/areas.shp")) WriteShapefiles();
    {
      mapnik::rule r;
      mapnik::polygon_symbolizer ps;
      mapnik::put(ps, mapnik::keys::fill, Color(kBrushColor));
      r.append(std::move(ps));
      mapnik::line_symbolizer ls;
      mapnik::put(ls, mapnik::keys::stroke, Color(kPenColor));
      mapnik::put(ls, mapnik::keys::stroke_width, 1.0);
      r.append(std::move(ls));
      Add("areas", std::move(r));
    }
    {
      mapnik::rule r;
      mapnik::line_symbolizer ls;
      mapnik::put(ls, mapnik::keys::stroke, Color(kLineColor));
      mapnik::put(ls, mapnik::keys::stroke_width, 1.0);
      r.append(std::move(ls));
      Add("lines", std::move(r));
    }
    {
      mapnik::rule r;
      mapnik::markers_symbolizer ms;
      mapnik::put(ms, mapnik::keys::width, mapnik::value_double(5.0));
      mapnik::put(ms, mapnik::keys::height, mapnik::value_double(5.0));
      mapnik::put(ms, mapnik::keys::fill, Color(kCross));
      mapnik::put(ms, mapnik::keys::allow_overlap, true);
      mapnik::put(ms, mapnik::keys::ignore_placement, true);
      r.append(std::move(ms));
      Add("points", std::move(r));
    }
  }
  void Draw(bool Zoomed) {
    const TGabarit f = ViewFrame(Zoomed);
    map.zoom_to_box(mapnik::box2d<double>(f.Ymin, f.Xmin, f.Ymax, f.Xmax));
    mapnik::fill(target, Color(kMapBackground));
    mapnik::agg_renderer<mapnik::image_rgba8> ren(map, target);
    ren.apply();
  }
  int64_t Changed() const {
    const uint32_t bg = Color(kMapBackground).rgba() & 0xFFFFFF;
    int64_t n = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) n += (target(size_t(x), size_t(y)) & 0xFFFFFF) != bg;
    return n;
  }
};

TMapnik& Mapnik() {
  static TMapnik m;
  return m;
}

// --- Start to the first complete picture ---------------------------------

// The style file of the Mapnik side: the styles TMapnik builds in code.
std::string StyleXml() {
  const std::string file = bigmapnik::WriteStyleXml(WorkDir());
  if (file.empty()) std::abort();
  return file;
}

// Runs a program to its end; the seconds it took. Its output goes nowhere;
// a failure stops the benchmark.
double RunProcess(const std::vector<std::string>& Args, const std::string& Dir = std::string()) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    if (!Dir.empty() && chdir(Dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 1);
    std::vector<char*> av;
    for (const std::string& a : Args) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    execvp(av[0], av.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) std::abort();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", Args[0].c_str(), status);
    std::abort();
  }
  return s;
}

constexpr const char* kStartMode = "--first-picture";
constexpr const char* kMapnikMode = "--mapnik-render";
std::string FirstPictureDigest() { return WorkDir() + "/first_picture.txt"; }

// Sizes the main window so that its paint box is W x H: the frame around it
// (tool bar, scroll bars, status bar, menu) is measured, not assumed.
bool SizeForPaintBox(int W, int H) {
  int fw = W + 40, fh = H + 120;
  for (int i = 0; i < 5; ++i) {
    SF_Form->SetBounds(0, 0, fw, fh);
    SF_Form->FormResize();
    const int dw = W - SF_Form->PaintBox->Width(), dh = H - SF_Form->PaintBox->Height();
    if (dw == 0 && dh == 0) return true;
    fw += dw;
    fh += dh;
  }
  return false;
}

// Whether the pass under way was asked to stop (its picture is then not
// complete); the pass's end is watched from its message points.
bool PassAborted = false, WatchingPass = false;

void FirstPassEnded() {
  WatchingPass = false;
  if (PassAborted || Project.Count < 1) {
    PassAborted = false;
    return;
  }
  const bool sized = SF_Form->PaintBox->Width() == kViewW && SF_Form->PaintBox->Height() == kViewH &&
                     BackBuffer->Width() == kW && BackBuffer->Height() == kH;
  std::ofstream(FirstPictureDigest()) << TOurs::Changed() << "\n";
  std::fflush(nullptr);
  std::_Exit(sized ? 0 : 3);
}

// The program's start-up with the map named, until its first pass has
// drawn the whole map; the window is sized rather than maximised (nothing
// maximises off screen) and the plain styles join the main classification
// before the heartbeat's start-up step loads them.
int FirstPictureMain(int argc, char** argv) {
  ui::Application app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  CommandLineParams.push_back(sys::FromSystemPath(argv[2]));
  RegisterRasterWorkObjects();
  RegisterHydroWorkObjects();
  // The symbol libraries are not beside this program: their messages are
  // answered rather than waited on.
  static ui::ScriptedInteraction quiet;
  SF_Form = new TSF_Form;
  AddPlainStyles(SF_Form->ZClassification1);
  MyGlobalObjForm = new TMyGlobalObjForm;
  MyGlobalObjForm->Create();
  SfDrawForm = new TSfDrawForm;
  app.SetMainForm(SF_Form);
  SF_Form->Show();
  if (!SizeForPaintBox(kViewW, kViewH)) return 2;
  OnPassMessages = [] {
    if (AbortRequested) PassAborted = true;
    if (!WatchingPass) {
      WatchingPass = true;
      AfterPass(FirstPassEnded);
    }
  };
  app.Run();
  return 1;  // closed before a pass completed
}

// What `mapnik-render` does, at our size: the style file, the whole extent,
// the PNG.
int MapnikRenderMain(char** argv) {
  mapnik::datasource_cache::instance().register_datasources(LS_MAPNIK_PLUGINS);
  mapnik::Map map(kW, kH);
  mapnik::load_map(map, argv[2], true);
  map.zoom_all();
  mapnik::image_rgba8 im(kW, kH);
  mapnik::agg_renderer<mapnik::image_rgba8> ren(map, im);
  ren.apply();
  mapnik::save_to_file(im, argv[3], "png");
  return 0;
}

// The inputs of both sides, made before any start is timed.
struct TStartInputs {
  std::string map, xml, plugins;
  TStartInputs() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    map = BigMapFile();
    if (!sys::FileExists(WorkDir() + "/areas.shp")) WriteShapefiles();
    xml = StyleXml();
    // `mapnik-render` looks for its plugins under ./plugins/input.
    plugins = WorkDir() + "/render";
    Must(sys::CreateDir(plugins) || sys::DirectoryExists(plugins), "creating the render folder");
    Must(sys::CreateDir(plugins + "/plugins") || sys::DirectoryExists(plugins + "/plugins"),
         "creating the plugins folder");
    const std::string link = plugins + "/plugins/input";
    unlink(link.c_str());
    if (symlink(LS_MAPNIK_PLUGINS, link.c_str()) != 0) std::abort();
  }
};

TStartInputs& StartInputs() {
  static TStartInputs s;
  return s;
}

void RunStart(benchmark::State& st, const std::vector<std::string>& Args, const std::string& Dir = std::string()) {
  RunProcess(Args, Dir);
  for (auto _ : st) st.SetIterationTime(RunProcess(Args, Dir));
}

void BM_Start_Landscribe(benchmark::State& st) {
  const TStartInputs& in = StartInputs();
  RunStart(st, {sys::ToSystemPath(sys::ProgramPath()), kStartMode, sys::ToSystemPath(in.map)});
  std::ifstream d(FirstPictureDigest());
  int64_t n = 0;
  d >> n;
  st.counters["changed_px"] = double(n);
}
void BM_Start_MapnikRender600x400(benchmark::State& st) {
  const TStartInputs& in = StartInputs();
  RunStart(st, {"mapnik-render", "--xml", in.xml, "--img", WorkDir() + "/render.png"}, in.plugins);
}
void BM_Start_MapnikRenderSteps(benchmark::State& st) {
  const TStartInputs& in = StartInputs();
  RunStart(st, {sys::ToSystemPath(sys::ProgramPath()), kMapnikMode, in.xml, WorkDir() + "/render_full.png"});
}

template <class Side>
void Run(benchmark::State& st, Side& side, bool Zoomed) {
  side.Draw(Zoomed);
  for (auto _ : st) side.Draw(Zoomed);
  st.counters["changed_px"] = double(side.Changed());
}

void BM_Full_Landscribe(benchmark::State& st) { Run(st, Ours(), false); }
// The same with a running application, whose messages the pass processes
// between objects (the others run without one, where that costs nothing).
void BM_Full_LandscribeMessages(benchmark::State& st) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char arg0[] = "bench_redraw";
  static char* argv[] = {arg0, nullptr};
  static ui::Application* app = new ui::Application(argc, argv);
  (void)app;
  Run(st, Ours(), false);
}
void BM_Full_Floor(benchmark::State& st) { Run(st, Floor(), false); }
void BM_Full_Mapnik(benchmark::State& st) { Run(st, Mapnik(), false); }
void BM_Zoom10_Landscribe(benchmark::State& st) { Run(st, Ours(), true); }
void BM_Zoom10_Floor(benchmark::State& st) { Run(st, Floor(), true); }
void BM_Zoom10_Mapnik(benchmark::State& st) { Run(st, Mapnik(), true); }

BENCHMARK(BM_Full_Landscribe)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Full_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Full_Mapnik)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Zoom10_Landscribe)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Zoom10_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Zoom10_Mapnik)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Start_Landscribe)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_Start_MapnikRender600x400)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_Start_MapnikRenderSteps)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
// Last: it leaves the application behind.
BENCHMARK(BM_Full_LandscribeMessages)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kStartMode) == 0) return FirstPictureMain(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], kMapnikMode) == 0) return MapnikRenderMain(argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const int status = benchcheck::RunBenchmarks();
  benchmark::Shutdown();
  return status;
}
