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
#include <memory>

#include "bench/mapbench_objects.h"
#include "platform/sys/path.h"

namespace {

using namespace mapbench;

struct Data {
  TObjects Objs;
  TDir Dir;
  explicit Data(int n) : Objs(n), Dir("mapwrite", n) {}
};

Data& TheData(int n) {
  static std::unique_ptr<Data> d;
  if (!d || int(d->Objs.Objs.size()) != n) {
    d.reset();
    d = std::make_unique<Data>(n);
  }
  return *d;
}

void Report(benchmark::State& state, const Data& d, int64_t bytes) {
  state.counters["objects"] = double(d.Objs.Objs.size());
  state.counters["points"] = double(d.Objs.Points);
  state.counters["file_MB"] = double(bytes) / 1048576.0;
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(d.Objs.Objs.size()));
}

void BM_MapBulkWrite(benchmark::State& state, int n) {
  Data& d = TheData(n);
  const std::string map = d.Dir.Path + "/map.sf";
  WriteMap(map, d.Objs);
  for (auto _ : state) WriteMap(map, d.Objs);
  CheckMap(map, d.Objs);
  const TMapFileNames f = MapFileNames(map);
  Report(state, d, sys::FileSize(f.SF) + sys::FileSize(f.MF) + sys::FileSize(f.HF));
}

void BM_GdalFlatGeobufWrite(benchmark::State& state, int n) {
  Data& d = TheData(n);
  const std::string fgb = d.Dir.Path + "/map.fgb";
  WriteFgb(fgb, d.Objs);
  for (auto _ : state) WriteFgb(fgb, d.Objs);
  CheckFgb(fgb, d.Objs);
  Report(state, d, sys::FileSize(fgb));
}

}  // namespace

int main(int argc, char** argv) {
  for (int n : SizesFromArgs(argc, argv)) {
    Pace(benchmark::RegisterBenchmark(CaseName("BM_MapBulkWrite", n).c_str(), BM_MapBulkWrite, n), n);
    Pace(benchmark::RegisterBenchmark(CaseName("BM_GdalFlatGeobufWrite", n).c_str(), BM_GdalFlatGeobufWrite, n), n);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
