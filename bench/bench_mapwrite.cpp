// baseline: gdal
// targets: ls_mapstore
// Bulk writing of whole maps of 1,000, 10,000, 100,000 and 1,000,000 objects
// (points, 20-point lines, areas of a 20-point contour with two 10-point
// holes; about 20 points an object), as the program builds maps: NewMap,
// AddObjToMem per object (code, localisation, geometry in a TPolyMetric, two
// attributes), FinishWriteFromMemToFile, RecalcMapFrame, SaveToFile, Close.
// Side by side, the same geometries and fields written to a FlatGeobuf file
// through GDAL's C API. The objects are made once per size, before the runs;
// each run writes them. --objects=N runs one size.
//
// Each side's first pass is untimed; after the timed passes the file written
// last is read back and every code, localisation, point and attribute is
// checked against the objects written.
#include "bench/bench_check.h"
#include "bench/mapbench_objects.h"
#include "platform/sys/path.h"

namespace {

using namespace mapbench;

struct Data {
  TObjects Objs;
  TDir Dir;
  explicit Data(int n) : Objs(n), Dir("mapwrite", n) {}
};

// Writes the objects of n with Write into the file name (in the folder of
// this size) in every pass, then reads the file written last back with Check.
// Bytes gives the size of what was written.
void BM_Write(benchmark::State& state, int n, const char* name, void (*Write)(const std::string&, const TObjects&),
              void (*Check)(const std::string&, const TObjects&), int64_t (*Bytes)(const std::string&)) {
  Data& d = DataOfSize<Data>(n);
  const std::string file = d.Dir.Path + "/" + name;
  Write(file, d.Objs);
  for (auto _ : state) Write(file, d.Objs);
  Check(file, d.Objs);
  state.counters["objects"] = double(d.Objs.Objs.size());
  state.counters["points"] = double(d.Objs.Points);
  state.counters["file_MB"] = double(Bytes(file)) / 1048576.0;
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(d.Objs.Objs.size()));
}

int64_t MapBytes(const std::string& map) {
  const TMapFileNames f = MapFileNames(map);
  return sys::FileSize(f.SF) + sys::FileSize(f.MF) + sys::FileSize(f.HF);
}

int64_t FileBytes(const std::string& file) { return sys::FileSize(file); }

void BM_MapBulkWrite(benchmark::State& state, int n) { BM_Write(state, n, "map.sf", WriteMap, CheckMap, MapBytes); }

void BM_GdalFlatGeobufWrite(benchmark::State& state, int n) {
  BM_Write(state, n, "map.fgb", WriteFgb, CheckFgb, FileBytes);
}

}  // namespace

int main(int argc, char** argv) {
  for (int n : SizesFromArgs(argc, argv)) {
    Pace(benchmark::RegisterBenchmark(CaseName("BM_MapBulkWrite", n).c_str(), BM_MapBulkWrite, n), n);
    Pace(benchmark::RegisterBenchmark(CaseName("BM_GdalFlatGeobufWrite", n).c_str(), BM_GdalFlatGeobufWrite, n), n);
  }
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  benchmark::Shutdown();
  return status;
}
