// baseline: mapnik gdal
// targets: ls_app
// The program's own start: the real Landscribe, started on a virtual X
// display (Xvfb, a display of its own found through -displayfd, no window
// manager, so the main window takes the whole screen) with the
// 1,000,000-object map of the reading benchmark named on its command line,
// timed from the start of the process to its first complete picture of
// that map, which the program tells on standard error when
// LANDSCRIBE_FIRST_PICTURE is set (nothing on the screen tells it: a pass
// shows its partial picture as it goes). Its folder is a private copy: the
// program, the classification with the plain styles of the redraw
// benchmark (a solid pen for lines, pen and solid brush for areas, the
// small cross of objects without a style for points) and symbol libraries.
//
// Side by side, in turn with ours at every run: Mapnik on the same
// geometries, from shapefiles written through GDAL, with the same styles in
// a style file:
//  - `mapnik-render` itself, start to end (it renders 600 x 400 and writes
//    the PNG; its size cannot be set);
//  - the same steps as `mapnik-render` (load the style file, render, write
//    the PNG) at the size of our picture, the back buffer the program draws
//    into, with the map at the program's scale (the map's extent fitted to
//    the middle half of the picture, as the program fits it to the visible
//    window in the middle of its buffer), as this program started again in
//    its Mapnik mode, timed from the start of the process to the rendered
//    image (the PNG after it is not timed, as ours writes none). This is the
//    comparison of the target.
// Both ends include loading the program and its libraries. The check is the
// digest of our picture (every pixel of the back buffer) and the number of
// pixels each side changed.
//
//   bench_start [--runs N] [--screen WxH]     (3 runs on 1920x1080 by default)
#include <gdal.h>
#include <ogr_api.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <mapnik/agg_renderer.hpp>
#include <mapnik/datasource_cache.hpp>
#include <mapnik/image.hpp>
#include <mapnik/image_util.hpp>
#include <mapnik/load_map.hpp>
#include <mapnik/map.hpp>

#include "bench/big_map_mapnik.h"
#include "bench/big_map_objects.h"
#include "geokern/api/classify.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/symbols/SampleSymbols.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

using bigmapnik::kBrushColor;
using bigmapnik::kCross;
using bigmapnik::kLineColor;
using bigmapnik::kPenColor;
// Plane extent of the big map: X northing, Y easting.
const TGabarit kExtent{5000000, 7000000, 5000000 + 1000 * 100.0, 7000000 + 1000 * 100.0};
// No start may take longer: a program that never tells its picture is
// stopped and the benchmark fails, rather than waiting for ever.
constexpr int kTimeoutSeconds = 120;

[[noreturn]] void Fail(const std::string& What) {
  std::fprintf(stderr, "bench_start: %s\n", What.c_str());
  std::fflush(nullptr);
  std::exit(1);
}

void Must(bool Ok, const std::string& What) {
  if (!Ok) Fail(What);
}

std::string WorkDir() {
  static const std::string dir = [] {
    const std::string d = sys::TempDir() + "/ls_bench_start";
    Must(sys::CreateDir(d) || sys::DirectoryExists(d), "cannot create the work folder " + d);
    return d;
  }();
  return dir;
}

std::string FindInPath(const std::string& Name) {
  const char* path = std::getenv("PATH");
  std::string p = path != nullptr ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= p.size()) {
    const size_t end = std::min(p.find(':', at), p.size());
    const std::string f = (end > at ? p.substr(at, end - at) : std::string(".")) + "/" + Name;
    if (access(f.c_str(), X_OK) == 0) return f;
    at = end + 1;
  }
  return std::string();
}

// --- The inputs, made once and kept in the work folder -------------------

// A step's files are complete once its mark is there (an interrupted
// write is made again).
bool Done(const std::string& Mark) { return sys::FileExists(WorkDir() + "/" + Mark); }
void MarkDone(const std::string& Mark) {
  std::ofstream(WorkDir() + "/" + Mark) << "done\n";
}

std::string BigMap() {
  const std::string file = WorkDir() + "/big.sf";
  if (!Done("map.done")) {
    std::remove(file.c_str());
    std::printf("writing the 1,000,000-object map (once)...\n");
    std::fflush(stdout);
    Must(WriteBigMapFile(file, kExtent), "cannot write the map " + file);
    MarkDone("map.done");
  }
  return file;
}

// Shapefiles with x the easting and y the northing.
void WriteShapefiles() {
  if (Done("shapes.done")) return;
  std::printf("writing the shapefiles (once)...\n");
  std::fflush(stdout);
  Must(bigmapnik::WriteShapefiles(WorkDir()), "cannot write the shapefiles");
  MarkDone("shapes.done");
}

// The style file of the Mapnik side: the plain styles.
std::string StyleXml() {
  const std::string file = bigmapnik::WriteStyleXml(WorkDir());
  Must(!file.empty(), "cannot write the style file");
  return file;
}

// The classification of our side: the same plain styles.
bool WritePlainClassification(const std::string& File) {
  void* cs = CreateCS();
  if (cs == nullptr) return false;
  struct TStyle {
    const char *graph, *code;
    int32_t loc;
    std::string text;
  };
  const TStyle styles[2] = {
      {"l", "31110000", 2, "x 0 2 2 " + std::to_string(kLineColor) + " Solid 1 0"},
      {"a", "71100000", 3,
       "x 0 3 2 " + std::to_string(kPenColor) + " Solid 1 " + std::to_string(kBrushColor) + " Solid"}};
  bool ok = true;
  for (const TStyle& s : styles) {
    const std::string id = std::string(s.code) + std::to_string(s.loc);
    ok = AddGraphCS(cs, s.graph) && AddFeatureCS(cs, id.c_str()) && ok;
    SetStdSymbolRT(GetGraphCS(cs, s.graph), s.text.c_str());
    void* f = GetFeatureCS(cs, id.c_str());
    SetLocalFT(f, s.loc);
    SetGraphIdFT(f, s.graph);
  }
  ok = ok && SaveFileCS(cs, File.c_str());
  FreeCS(cs);
  return ok;
}

bool CopyFile(const std::string& From, const std::string& To) {
  std::ifstream in(From, std::ios::binary);
  std::ofstream out(To, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
  return in.good() && out.good();
}

// The program's private folder: the program as built beside this
// benchmark, copied afresh at every benchmark run, with its classification
// and symbol libraries.
std::string ProgramFolder() {
  const std::string built = sys::ProgramDir() + "/Landscribe";
  Must(sys::FileExists(built), "the program is not built beside the benchmark: " + built);
  const std::string dir = WorkDir() + "/program";
  Must(sys::CreateDir(dir) || sys::DirectoryExists(dir), "cannot create " + dir);
  for (const char* f : {"Landscribe", "libgeokern.so"}) {
    const std::string to = dir + "/" + f;
    std::remove(to.c_str());
    Must(CopyFile(sys::ProgramDir() + "/" + f, to), std::string("cannot copy ") + f);
  }
  Must(chmod((dir + "/Landscribe").c_str(), 0755) == 0, "cannot make the program's copy executable");
  Must(WritePlainClassification(dir + "/main_RSC.cls"), "cannot write the classification");
  Must(WriteSampleSymbolLibraries(dir + "/Landscribe"), "cannot write the symbol libraries");
  return dir;
}

// --- Processes -------------------------------------------------------------

struct TRun {
  double seconds = 0;              // to the marker line, else to the end
  std::vector<std::string> lines;  // standard output and error
};

// Runs a program in a process group of its own, its standard output and
// error read here. The time runs from just before the start to the first
// line beginning with Marker (to the end without one); the process is then
// waited for, untimed. Past the time limit it is killed and the benchmark
// fails.
TRun RunProcess(const std::vector<std::string>& Args, const std::string& Dir, const std::vector<std::string>& Env,
                const std::string& Marker) {
  int fds[2];
  Must(pipe(fds) == 0, "cannot make a pipe");
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  Must(pid >= 0, "cannot start a process");
  if (pid == 0) {
    // Nothing started here outlives the benchmark.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setpgid(0, 0);
    close(fds[0]);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[1]);
    if (!Dir.empty() && chdir(Dir.c_str()) != 0) _exit(126);
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    for (const std::string& e : Env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> av;
    for (const std::string& a : Args) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    execvp(av[0], av.data());
    _exit(127);
  }
  setpgid(pid, pid);
  close(fds[1]);
  TRun r;
  bool marked = Marker.empty();
  std::string buf;
  const auto deadline = t0 + std::chrono::seconds(kTimeoutSeconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(-pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      close(fds[0]);
      std::string tail;
      for (size_t i = r.lines.size() > 10 ? r.lines.size() - 10 : 0; i < r.lines.size(); ++i)
        tail += "\n  " + r.lines[i];
      Fail(Args[0] + " did not " + (marked ? "end" : "tell its first picture") + " within " +
           std::to_string(kTimeoutSeconds) + " s; stopped. Its last output:" + tail);
    }
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    buf.append(chunk, size_t(n));
    for (size_t nl; (nl = buf.find('\n')) != std::string::npos; buf.erase(0, nl + 1)) {
      r.lines.push_back(buf.substr(0, nl));
      if (!marked && r.lines.back().rfind(Marker, 0) == 0) {
        marked = true;
        r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      }
    }
  }
  close(fds[0]);
  if (!buf.empty()) r.lines.push_back(buf);
  int status = 0;
  waitpid(pid, &status, 0);
  if (Marker.empty()) r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !marked) {
    std::string out;
    for (const std::string& l : r.lines) out += "\n  " + l;
    Fail(Args[0] + (marked ? " failed (status " + std::to_string(status) + ")"
                           : " ended without telling its first picture") + ". Its output:" + out);
  }
  return r;
}

// Xvfb on a display of its own, which it names through -displayfd.
struct TXvfb {
  pid_t pid = -1;
  std::string display;
  explicit TXvfb(const std::string& Screen) {
    const std::string xvfb = FindInPath("Xvfb");
    Must(!xvfb.empty(), "Xvfb is not installed (the package xvfb): the program's start cannot be timed");
    int fds[2];
    Must(pipe(fds) == 0, "cannot make a pipe");
    pid = fork();
    Must(pid >= 0, "cannot start Xvfb");
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      const std::string fd = std::to_string(fds[1]);
      const std::string screen = Screen + "x24";
      execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 200) <= 0) continue;
      char c[16];
      const ssize_t n = read(fds[0], c, sizeof c);
      if (n <= 0) break;
      number.append(c, size_t(n));
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
      Stop();
      Fail("Xvfb did not start (no display number within 20 s)");
    }
    display = ":" + number;
  }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~TXvfb() { Stop(); }
};

// --- Mapnik mode -------------------------------------------------------------

constexpr const char* kMapnikMode = "--mapnik-steps";

mapnik::color MapnikColor(gdi::Color c) {
  return mapnik::color(uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF));
}

// What `mapnik-render` does, at W x H and the program's scale: the style
// file, the map's extent fitted to the middle half of the picture, the
// rendered image ("picture", the moment timed), the PNG; then the pixels
// changed.
int MapnikMain(char** argv) {
  const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
  mapnik::datasource_cache::instance().register_datasources(LS_MAPNIK_PLUGINS);
  mapnik::Map map(w, h);
  mapnik::load_map(map, argv[2], true);
  const double cx = (kExtent.Ymin + kExtent.Ymax) / 2, cy = (kExtent.Xmin + kExtent.Xmax) / 2;
  const double hx = kExtent.Ymax - kExtent.Ymin, hy = kExtent.Xmax - kExtent.Xmin;
  map.zoom_to_box(mapnik::box2d<double>(cx - hx, cy - hy, cx + hx, cy + hy));
  mapnik::image_rgba8 im(w, h);
  mapnik::agg_renderer<mapnik::image_rgba8> ren(map, im);
  ren.apply();
  std::printf("picture\n");
  std::fflush(stdout);
  mapnik::save_to_file(im, argv[5], "png");
  const uint32_t bg = MapnikColor(kMapBackground).rgba() & 0xFFFFFF;
  int64_t changed = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) changed += (im(size_t(x), size_t(y)) & 0xFFFFFF) != bg;
  std::printf("changed %lld\n", static_cast<long long>(changed));
  return 0;
}

// --- The race ----------------------------------------------------------------

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Find(const TRun& R, const std::string& Prefix) {
  for (const std::string& l : R.lines)
    if (l.rfind(Prefix, 0) == 0) return l;
  return std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], kMapnikMode) == 0) return MapnikMain(argv);
  int runs = 3;
  std::string screen = "1920x1080";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--screen") == 0 && i + 1 < argc)
      screen = argv[++i];
    else
      Fail(std::string("unknown argument ") + argv[i] + " (bench_start [--runs N] [--screen WxH])");
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Both tools are looked for before anything is made, so a machine without
  // them fails at once, saying which.
  const std::string render = FindInPath("mapnik-render");
  Must(!render.empty(), "mapnik-render is not installed (the package mapnik-utils): there is nothing to race");
  TXvfb x(screen);

  const std::string map = BigMap();
  WriteShapefiles();
  const std::string xml = StyleXml();
  const std::string program = ProgramFolder();
  // `mapnik-render` looks for its plugins under ./plugins/input.
  const std::string renderDir = WorkDir() + "/render";
  Must(sys::CreateDir(renderDir) || sys::DirectoryExists(renderDir), "cannot create " + renderDir);
  Must(sys::CreateDir(renderDir + "/plugins") || sys::DirectoryExists(renderDir + "/plugins"),
       "cannot create the plugins folder");
  const std::string link = renderDir + "/plugins/input";
  unlink(link.c_str());
  Must(symlink(LS_MAPNIK_PLUGINS, link.c_str()) == 0, "cannot link Mapnik's plugins");

  const std::vector<std::string> ours{program + "/Landscribe", map};
  const std::vector<std::string> oursEnv{"DISPLAY=" + x.display, "LANDSCRIBE_FIRST_PICTURE=quit"};
  const std::vector<std::string> utility{render, "--xml", xml, "--img", renderDir + "/render.png"};
  const auto oursRun = [&] {
    // The program opens the map on work copies beside it and removes them
    // when it closes; a run stopped half way leaves them, and the next
    // start is to find what a first start finds.
    for (const char* ext : {".sf", ".mf", ".hf"}) std::remove((WorkDir() + "/big$$$" + ext).c_str());
    return RunProcess(ours, program, oursEnv, "first picture");
  };
  // Once untimed each: the files into the page cache, and our picture's size.
  const TRun first = oursRun();
  const std::string described = Find(first, "first picture ");
  int w = 0, h = 0;
  Must(std::sscanf(described.c_str(), "first picture %d x %d", &w, &h) == 2 && w > 0 && h > 0,
       "the program told no picture size: " + described);
  const std::vector<std::string> steps{sys::ToSystemPath(sys::ProgramPath()), kMapnikMode, xml, std::to_string(w),
                                       std::to_string(h), renderDir + "/render_full.png"};
  const TRun mapnikFirst = RunProcess(steps, std::string(), {}, "picture");
  (void)RunProcess(utility, renderDir, {}, std::string());  // warm-up; a failure has stopped the benchmark

  std::printf("start to the first complete picture, %d objects, Xvfb %s, picture %d x %d\n", kBigMapObjects,
              screen.c_str(), w, h);
  std::vector<double> tOurs, tSteps, tUtility;
  bool sameDigest = true;
  for (int i = 0; i < runs; ++i) {
    const TRun a = oursRun();
    const TRun b = RunProcess(steps, std::string(), {}, "picture");
    const TRun c = RunProcess(utility, renderDir, {}, std::string());
    if (Find(a, "first picture ") != described) sameDigest = false;
    tOurs.push_back(a.seconds * 1000);
    tSteps.push_back(b.seconds * 1000);
    tUtility.push_back(c.seconds * 1000);
    std::printf("run %d: Landscribe %.0f ms, Mapnik at %d x %d %.0f ms, mapnik-render 600 x 400 %.0f ms\n", i + 1,
                tOurs.back(), w, h, tSteps.back(), tUtility.back());
  }
  const double mo = Median(tOurs), ms = Median(tSteps), mu = Median(tUtility);
  std::printf("median: Landscribe %.0f ms, Mapnik at %d x %d %.0f ms, ratio ours/Mapnik %.2f (%s); "
              "mapnik-render 600 x 400 %.0f ms, ratio %.2f\n",
              mo, w, h, ms, mo / ms, mo < ms ? "ours faster" : "ours SLOWER", mu, mo / mu);
  std::printf("check: ours %s; Mapnik %s\n", described.c_str() + std::strlen("first picture "),
              Find(mapnikFirst, "changed ").c_str());
  if (!sameDigest) Fail("the program's first picture differed between starts");
  return 0;
}
