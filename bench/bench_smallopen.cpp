// targets: ls_app gtest turbojpeg
// Opening many small files, one reader kind at a time, against plain read()
// of the same bytes (no outside tool reads these files; reading them is the
// floor). What a reader pays once per open beyond the file's own bytes
// shows here and nowhere else.
//
// Per kind LS_BENCH_FILES (default 10,000) copies of one small valid file
// (or set of files) in a scratch folder, each opened and read as the program
// reads it:
//  - map file set (.sf/.mf/.hf of the new generation, a few objects): open,
//    every object's code and geometry, close;
//  - text and binary Spatial sets (.spatial/.bspatial, their attributes, the
//    index and the faces): every record of the geometry and the attributes;
//  - KML of three placemarks read into a new map (ReadKmlFiles); as this
//    writes a map of three files, the plain writing of the same bytes is
//    timed too and shown beside the ratio (write_floor_ms,
//    ratio_read_write);
//  - the same KML copies chosen together in one reading, as the open dialog
//    allows: one map made for all of them, so what each file costs the
//    reader itself shows apart from making and writing a map;
//  - raster (70 x 50 cells, QuickLZ tiles of 32 x 32, a tile table): every
//    tile fetched;
//  - terrain-tile list of four 9 x 9 tiles, opened as a raster: every tile;
//  - symbol libraries of each kind (.pgm, .vgm, .lin, .plg): opened;
//  - TIFF (6 x 5 RGB): the head and every line.
// The plain side reads every file of each copy whole with open/read/close.
// Both sides run in every iteration, one after the other; the counters give
// the plain side's time per pass and the ratio ours / plain (target <= 3).
// Digest: a sum over what the readers handed out, unchanged by speed work.
// The run checks it and is in its error state (the program exits non-zero)
// where it differs: the untimed first pass reads every copy alike (the
// copies are the same bytes) and reads something, every timed pass gives
// the first pass's digest on both sides, and a KML reading leaves a map of
// an object for each coordinates element read (four a file), whose points
// and their digest are given (map_points, map_digest).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_check.h"
#include "bench/bench_digest.h"
#include "bench/bench_scratch.h"
#include "geokern/api/raster.h"
#include "geokern/geokern.h"
#include "geokern/raster/rasterfile.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/mapview/symbols/AreaFills.h"
#include "landscribe/mapview/symbols/LineStyles.h"
#include "landscribe/mapview/symbols/RasterSigns.h"
#include "landscribe/mapview/symbols/SymbolRecords.h"
#include "landscribe/mapview/symbols/VectorSigns.h"
#include "landscribe/raster/tiff/TiffFile.h"
#include "landscribe/selops/kml/KmlRead.h"
#include "platform/sys/file.h"
#include "platform/ui/interaction.h"
#include "tests/geokern/raster/raster_writer.h"
#include "tests/geokern/raster/taws_writer.h"
#include "tests/geokern/vector/bin_readall.h"
#include "tests/landscribe/mapview/symbol_test_util.h"
#include "tests/landscribe/raster/tiff_test_util.h"

namespace {

int Files() {
  const char* s = std::getenv("LS_BENCH_FILES");
  return s != nullptr && std::atoi(s) > 0 ? std::atoi(s) : 10000;
}

// One kind: the folder of its copies, the files of copy i, and the reader's
// pass over copy i (returning a digest of what it read).
struct Kind {
  std::vector<std::vector<std::string>> files;  // per copy, every file read plainly
  std::function<uint64_t(int)> open;
  // A kind whose reader takes every copy in one call instead (open unused).
  std::function<uint64_t()> openAll;
  // A kind whose reading writes files too (KML makes a map): the least a
  // writer of those files' bytes pays, once per copy, timed on its own and
  // shown beside the ratio, which it does not enter.
  std::function<void()> writeFloor;
  // A kind whose reading writes a map: the map and the objects it must hold.
  std::string outMap;
  int32_t outObjects = 0;
};

uint64_t ReadPlain(const std::vector<std::vector<std::string>>& Files, std::vector<char>& Buf) {
  uint64_t d = 0;
  for (const auto& copy : Files)
    for (const std::string& f : copy) d += benchdigest::PlainFileDigest(f.c_str(), Buf);
  return d;
}

// Copies per folder. A reader that looks for a file which is not there (the
// map's recovery copies) lists the folder to match the name ignoring case,
// which costs in proportion to the folder, not to the file: ten copies a
// folder keep that to what a folder of a few maps costs.
constexpr int kPerFolder = 10;

// Writes the copies: Make(stem) writes one copy's files under that stem and
// returns their names.
std::vector<std::vector<std::string>> Copies(const std::string& Name,
                                             const std::function<std::vector<std::string>(const std::string&)>& Make) {
  const std::string dir = benchscratch::Folder("ls_bench_smallopen/" + Name);
  std::vector<std::vector<std::string>> out;
  for (int i = 0; i < Files(); ++i) {
    const std::string sub = dir + "/d" + std::to_string(i / kPerFolder);
    if (i % kPerFolder == 0) std::filesystem::create_directories(sub);
    out.push_back(Make(sub + "/f" + std::to_string(i)));
  }
  return out;
}

std::vector<std::string> Write(const std::string& Stem, const std::vector<std::pair<std::string, std::string>>& Parts) {
  std::vector<std::string> names;
  for (const auto& [ext, bytes] : Parts) {
    (void)sys::WriteWholeFile(Stem + ext, bytes);  // a copy not written shows as a changed digest
    names.push_back(Stem + ext);
  }
  return names;
}

// --- map file set -----------------------------------------------------------

Kind MapKind() {
  static std::vector<std::pair<std::string, std::string>> parts = [] {
    const std::string base = benchscratch::Folder("ls_bench_smallopen") + "/sample";
    TSfRawWriter w;
    (void)w.Create(base, true);  // a map not written shows as a changed digest
    for (const TSfRawObject& o : SampleMapObjects(true)) w.Add(o);
    (void)w.Finish();
    std::vector<std::pair<std::string, std::string>> p;
    for (const char* ext : {".sf", ".mf", ".hf"}) {
      std::string s;
      (void)sys::ReadWholeFile(base + ext, s);
      p.emplace_back(ext, s);
    }
    return p;
  }();
  Kind k;
  k.files = Copies("sf", [](const std::string& stem) { return Write(stem, parts); });
  static ISFFile* sf = [] {
    ISFFile* f = nullptr;
    CreateSFFile(f);
    return f;
  }();
  k.open = [files = k.files](int i) {
    const std::string stem = files[size_t(i)][0].substr(0, files[size_t(i)][0].size() - 3);
    uint64_t d = 0;
    int32_t err = 0;
    // A map that will not open or rewind reads as nothing, and the digest
    // then differs from the plain reads'.
    if (sf->Open(stem.c_str(), false, err) && sf->Reset()) {
      std::vector<TPointDouble> p;
      std::vector<int32_t> counts;
      while (sf->GetNextObject()) {
        int32_t bytes = 0, points = 0, polyBytes = 0, polys = 0;
        d += uint64_t(sf->GetCode());
        sf->GetSizeMetric(bytes, points);
        if (!sf->GetSizePoly(polyBytes, polys)) continue;
        p.resize(size_t(std::max(points, 1)));
        counts.resize(size_t(std::max(polys, 1)));
        int32_t n = 0;
        if (sf->GetMetric(p.data(), counts.data(), n))
          for (int32_t j = 0; j < points; ++j) d += uint64_t(p[size_t(j)].X * 7 + p[size_t(j)].Y);
      }
    }
    sf->Close();
    return d;
  };
  return k;
}

// --- Spatial data sets ------------------------------------------------------

Kind SetKind(bool Binary) {
  const std::string b = Binary ? "b" : "";
  const std::string sample = benchscratch::Folder("ls_bench_smallopen") + "/set" + b;
  (void)bintest::WriteSampleSet(sample, Binary);  // a set not written shows as a changed digest
  std::vector<std::pair<std::string, std::string>> parts;
  // The whole set as the program has it, side files included: the reader
  // looks for them and opens those that are there.
  for (const std::string& ext : {"." + b + "spatial", "." + b + "attribute", "." + b + "index", std::string(".face"),
                                 ".face." + b + "attribute"}) {
    std::string s;
    (void)sys::ReadWholeFile(sample + ext, s);
    parts.emplace_back(ext, s);
  }
  Kind k;
  k.files = Copies(Binary ? "binset" : "textset", [&](const std::string& stem) { return Write(stem, parts); });
  k.open = [files = k.files](int i) {
    uint64_t d = 0;
    if (void* sr = CreateSR(files[size_t(i)][0].c_str())) {
      while (NextSR(sr)) {
        const base::VERTEX* v = GetMetricSR(sr);
        for (int32_t j = 0; j < GetVertexCountSR(sr); ++j) d += uint64_t(v[j].x * 7 + v[j].y);
        d += uint64_t(GetIdSR(sr));
      }
      FreeSR(sr);
    }
    if (void* ar = CreateAR(files[size_t(i)][1].c_str())) {
      while (NextAR(ar)) d += uint64_t(GetIdAR(ar)) + uint64_t(GetAttributeCountAR(ar));
      FreeAR(ar);
    }
    return d;
  };
  return k;
}

// --- KML --------------------------------------------------------------------

Kind KmlKind() {
  CreateGlobalObjects();
  // Every coordinates element on lines of its own and every geometry tag
  // bare, as every build of the reader that the comparison races reads
  // them: a build that read the file otherwise would make another map, and
  // a race of it would compare other work.
  const std::string kml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Placemark><Point><coordinates>\n37.6,55.7,0\n</coordinates></Point></Placemark>\n"
      "<Placemark><LineString><coordinates>\n  30,50,0 31,51,0 32,52,0\n</coordinates></LineString>"
      "</Placemark>\n<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>\n"
      "0,0\n0,10\n10,10\n10,0\n</coordinates></LinearRing></outerBoundaryIs>\n"
      "<innerBoundaryIs><LinearRing><coordinates>\n2,2 2,3 3,3\n</coordinates></LinearRing>"
      "</innerBoundaryIs></Polygon></Placemark>\n";
  Kind k;
  k.files = Copies("kml", [&](const std::string& stem) { return Write(stem, {{".kml", kml}}); });
  static const std::string out = benchscratch::Folder("ls_bench_smallopen") + "/kmlout.sf";
  k.outMap = out;
  k.outObjects = 4;  // one a coordinates element
  k.open = [files = k.files](int i) {
    const bool ok = ReadKmlFiles({files[size_t(i)][0]}, out, "11", "22", "33", false);
    ui::ClearRecordedQuestions();
    return uint64_t(ok);
  };
  // The same three files written plainly over their last copy: deleted,
  // made anew, written whole, closed.
  k.writeFloor = [] {
    static const std::vector<std::pair<std::string, std::string>> map = [] {
      std::vector<std::pair<std::string, std::string>> m;
      for (const char* ext : {".sf", ".mf", ".hf"}) {
        std::string s;
        (void)sys::ReadWholeFile(out.substr(0, out.size() - 3) + ext, s);  // an empty file is written then
        m.emplace_back(benchscratch::Folder("ls_bench_smallopen") + "/kmlfloor" + ext, s);
      }
      return m;
    }();
    for (const auto& [name, bytes] : map) {
      ::unlink(name.c_str());
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) continue;
      if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) < 0) std::perror(name.c_str());
      ::close(fd);
    }
  };
  return k;
}

// Every KML copy in one reading into one new map.
Kind KmlTogetherKind() {
  Kind k;
  k.files = KmlKind().files;
  static const std::string out = benchscratch::Folder("ls_bench_smallopen") + "/kmlall.sf";
  k.outMap = out;
  k.outObjects = 4 * int32_t(k.files.size());
  k.openAll = [files = k.files] {
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const auto& copy : files) names.push_back(copy[0]);
    const bool ok = ReadKmlFiles(names, out, "11", "22", "33", false);
    ui::ClearRecordedQuestions();
    return uint64_t(ok);
  };
  return k;
}

// --- rasters ----------------------------------------------------------------

uint64_t ReadRaster(IRaster* r) {
  if (!r) return 0;
  r->AddRef();
  const int64_t w = r->GetImageWidth(), h = r->GetImageHeight();
  const int64_t tw = r->GetTileWidth(), th = r->GetTileHeight(), bpp = r->GetCellSize();
  uint64_t d = 0;
  for (int64_t tr = 0; tr < (h + th - 1) / th; ++tr)
    for (int64_t tc = 0; tc < (w + tw - 1) / tw; ++tc)
      if (const auto* t = static_cast<const unsigned char*>(r->GetTile(int32_t(tc), int32_t(tr))))
        d += benchdigest::Sum(t, size_t(tw * th * bpp));
  r->Release();
  return d;
}

Kind RasterKind() {
  rtest::TRasterLayout s;
  s.width = 70, s.height = 50, s.frameW = s.frameH = 32;
  s.table = true;
  s.compression = raster::kCompressionQuickLz;
  const std::string bytes = rtest::BuildRaster(s);
  Kind k;
  k.files = Copies("raster", [&](const std::string& stem) { return Write(stem, {{".rst", bytes}}); });
  k.open = [files = k.files](int i) { return ReadRaster(OpenRaster(files[size_t(i)][0].c_str(), 0, 1)); };
  return k;
}

// The tile names the list gives (east and north of the equator and the
// prime meridian, as the benchmark's tiles lie).
std::string TileName(int32_t West, int32_t North) {
  char name[32];
  std::snprintf(name, sizeof name, "E%03dN%02d", West, North);
  return name;
}

Kind TawsKind() {
  constexpr int32_t kN = 9;
  const int32_t at[4][2] = {{37, 56}, {38, 56}, {37, 55}, {38, 55}};
  std::string list = "tile list\n";
  std::vector<std::pair<std::string, std::string>> tiles;
  for (int i = 0; i < 4; ++i) {
    const int32_t w = at[i][0], n = at[i][1];
    list += std::to_string(i) + ", " + std::to_string(w + 1) + ", " + std::to_string(n) + ", " + std::to_string(w) +
            ", " + std::to_string(n - 1) + "," + TileName(w, n) + "\n";
    tiles.emplace_back(TileName(w, n) + ".taws",
                       tawstest::TileBytes(kN, w, n, [=](int32_t c, int32_t r) { return tawstest::Mark(w, n, c, r); }));
  }
  Kind k;
  // Each copy in a folder of its own: the list names its tiles by name.
  k.files = Copies("taws", [&](const std::string& stem) {
    const std::string dir = stem + "_d";
    std::filesystem::create_directories(dir);
    std::vector<std::pair<std::string, std::string>> parts = {{"/t.tawses", list}};
    for (const auto& [name, b] : tiles) parts.emplace_back("/" + name, b);
    return Write(dir, parts);
  });
  k.open = [files = k.files](int i) { return ReadRaster(OpenRaster(files[size_t(i)][0].c_str(), 16, 1)); };
  return k;
}

// --- symbol libraries -------------------------------------------------------

Kind SymbolKind() {
  const char* const ext[] = {".pgm", ".vgm", ".lin", ".plg"};
  const char letter[] = {'Z', 'V', 'L', 'P'};
  const std::string streams[] = {symtest::RasterStream(), symtest::VectorStream(), symtest::LineStream(),
                                 symtest::FillStream()};
  std::vector<std::pair<std::string, std::string>> parts;
  for (int j = 0; j < 4; ++j) {
    const std::string p = benchscratch::Folder("ls_bench_smallopen") + "/lib" + ext[j];
    SaveSymbolLibrary(p, letter[j], {streams[j], streams[j]});
    std::string s;
    (void)sys::ReadWholeFile(p, s);
    parts.emplace_back(ext[j], s);
  }
  Kind k;
  k.files = Copies("symbols", [&](const std::string& stem) { return Write(stem, parts); });
  k.open = [files = k.files](int i) {
    const auto& f = files[size_t(i)];
    TZCR r;
    TZCV v;
    TZCL l;
    TZCP p;
    const bool ok = r.OpenRFile(f[0]) & v.OpenVFile(f[1]) & l.OpenLFile(f[2]) & p.OpenPFile(f[3]);
    return uint64_t(ok) + uint64_t(r.Count() + v.Count() * 3 + l.Count() * 5 + p.Count() * 7);
  };
  return k;
}

// --- TIFF -------------------------------------------------------------------

Kind TiffKind() {
  std::string pix;
  for (int i = 0; i < 6 * 5 * 3; ++i) pix += char(i * 7);
  const std::string bytes = ttest::BuildTiff(ttest::Basic(6, 5, 3, 8, 2), pix);
  Kind k;
  k.files = Copies("tiff", [&](const std::string& stem) { return Write(stem, {{".tif", bytes}}); });
  k.open = [files = k.files](int i) {
    uint64_t d = 0;
    TTIFF_File t;
    if (t.Open(files[size_t(i)][0])) {
      pHdrTiff h = nullptr;
      if (t.GetTiffHdr(h) && h) {
        uint8_t* buf = nullptr;
        for (uint32_t r = 1; r <= h->LengthY; ++r)
          if (t.GetTiffLine(r, buf) && buf) d += benchdigest::Sum(buf, t.SizeLineInByte());
      }
    }
    return d;
  };
  return k;
}

// What a map a reading wrote holds: its objects (-1 where it does not
// open), their points, and a sum over their codes and coordinates.
struct TMapSummary {
  int32_t objects = -1;
  int64_t points = 0;
  double digest = 0;
};

TMapSummary ReadMapSummary(const std::string& Map) {
  TMapSummary m;
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  BaseSFType h{};
  if (sf->Open(Map.c_str(), false, err) && sf->GetSFHdr(h)) {
    m.objects = h.Count;
    std::vector<TPointDouble> p;
    std::vector<int32_t> counts;
    if (sf->Reset())
      while (sf->GetNextObject()) {
        int32_t bytes = 0, points = 0, polyBytes = 0, polys = 0, n = 0;
        m.digest += sf->GetCode();
        sf->GetSizeMetric(bytes, points);
        if (!sf->GetSizePoly(polyBytes, polys)) continue;
        p.resize(size_t(std::max(points, 1)));
        counts.resize(size_t(std::max(polys, 1)));
        if (!sf->GetMetric(p.data(), counts.data(), n)) continue;
        m.points += points;
        for (int32_t j = 0; j < points; ++j) m.digest += p[size_t(j)].X * 7 + p[size_t(j)].Y;
      }
  }
  FreeSFFile(sf);
  return m;
}

// Both sides every iteration; the reader's pass is the timed one.
void Race(benchmark::State& state, const Kind& k) {
  size_t biggest = 0;
  for (const auto& copy : k.files)
    for (const std::string& f : copy) biggest = std::max(biggest, size_t(std::filesystem::file_size(f)));
  std::vector<char> buf(biggest + 4096);
  const int n = int(k.files.size());
  auto ours = [&] {
    if (k.openAll) return k.openAll();
    uint64_t d = 0;
    for (int i = 0; i < n; ++i) d += k.open(i);
    return d;
  };
  // The untimed warm-up of both, copy by copy: every copy holds the same
  // bytes, so each reads as the first, and a reader that reads nothing (or
  // fails: a reading into a map gives 1 when it succeeds) shows.
  uint64_t digest = 0;
  if (k.openAll) {
    digest = k.openAll();
  } else {
    const uint64_t first = k.open(0);
    digest = first;
    for (int i = 1; i < n; ++i) {
      const uint64_t d = k.open(i);
      if (d != first) {
        benchcheck::Differs(state, "copy " + std::to_string(i) + " read as " + std::to_string(d) +
                                       ", the first as " + std::to_string(first));
        return;
      }
      digest += d;
    }
  }
  if (digest == 0) {
    benchcheck::Differs(state, "the reader read nothing");
    return;
  }
  const uint64_t wantDigest = digest;
  uint64_t plainDigest = ReadPlain(k.files, buf);
  const uint64_t wantPlain = plainDigest;
  if (plainDigest == 0) {
    benchcheck::Differs(state, "the plain reads read nothing");
    return;
  }
  double oursSeconds = 0, plainSeconds = 0, writeSeconds = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    digest = ours();
    const auto t1 = Clock::now();
    state.PauseTiming();
    plainDigest = ReadPlain(k.files, buf);
    const auto t2 = Clock::now();
    if (k.writeFloor)
      for (int i = 0; i < n; ++i) k.writeFloor();
    const auto t3 = Clock::now();
    if (!benchcheck::Same(state, "a pass's digest", digest, wantDigest) ||
        !benchcheck::Same(state, "a plain pass's digest", plainDigest, wantPlain))
      return;
    state.ResumeTiming();
    oursSeconds += std::chrono::duration<double>(t1 - t0).count();
    plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    writeSeconds += std::chrono::duration<double>(t3 - t2).count();
  }
  if (!k.outMap.empty()) {
    // The map the last reading made: an object a coordinates element; its
    // points and digest for the comparison of two builds.
    const TMapSummary m = ReadMapSummary(k.outMap);
    if (!benchcheck::Same(state, "objects of the map read into", m.objects, k.outObjects)) return;
    state.counters["map_points"] = double(m.points);
    state.counters["map_digest"] = m.digest;
  }
  const double it = double(state.iterations());
  state.counters["plain_ms"] = plainSeconds / it * 1e3;
  state.counters["ratio"] = plainSeconds > 0 ? oursSeconds / plainSeconds : 0;
  if (k.writeFloor) {
    // What the reading costs beside the plain read plus the plain write.
    state.counters["write_floor_ms"] = writeSeconds / it * 1e3;
    state.counters["ratio_read_write"] = oursSeconds / (plainSeconds + writeSeconds);
  }
  state.counters["digest"] = double(digest % 1000000007);
  state.counters["plain_digest"] = double(plainDigest % 1000000007);
}

#define LS_SMALLOPEN(Name, Make)               \
  void BM_SmallOpen_##Name(benchmark::State& state) { \
    static const Kind k = Make;                \
    Race(state, k);                            \
  }                                            \
  BENCHMARK(BM_SmallOpen_##Name)->Unit(benchmark::kMillisecond)->MinTime(0.5)

LS_SMALLOPEN(MapFileSet, MapKind());
LS_SMALLOPEN(TextSpatialSet, SetKind(false));
LS_SMALLOPEN(BinarySpatialSet, SetKind(true));
LS_SMALLOPEN(Kml, KmlKind());
LS_SMALLOPEN(KmlTogether, KmlTogetherKind());
LS_SMALLOPEN(Raster, RasterKind());
LS_SMALLOPEN(TerrainTileList, TawsKind());
LS_SMALLOPEN(SymbolLibraries, SymbolKind());
LS_SMALLOPEN(Tiff, TiffKind());

}  // namespace

LS_BENCHMARK_MAIN();
