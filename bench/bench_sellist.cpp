// baseline: gdal
// targets: ls_selops ls_app
// Filling the list of the selected objects (the page "Список выдел.") for
// every object of the map of the reading benchmark selected (1,000,000 by
// default), against reading the same codes, localisations and feature
// names through the map object and the classification alone: plainly (each
// object's name looked up in the classification) and with each code's name
// looked up once. GDAL is linked only for the shared map writer. Every side
// gives a digest of the records, codes, localisations and names it read;
// all must agree before timing. --objects=N runs one size.
#include <unordered_map>

#include "bench/bench_check.h"
#include "bench/mapbench_objects.h"
#include "geokern/api/classify.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/GraphData.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/list/SelListRows.h"

namespace {

using namespace mapbench;

struct Data {
  TObjects Objs;
  TDir Dir;
  std::string Map;
  TZClassification Cls;
  explicit Data(int n) : Objs(n), Dir("sellist", n) {
    Map = Dir.Path + "/map.sf";
    WriteMap(Map, Objs);
    static bool made = false;
    if (!made) CreateGlobalObjects();
    made = true;
    TElProject& el = Project.ElProject[1];
    int32_t err = 0;
    el.SFFile->Close();
    if (!el.SFFile->Open(Map.c_str(), false, err) || !el.SFFile->GetSFHdr(el.BaseSF)) Fail("open");
    el.FileName = Map;
    el.SFFileOpen = el.SFFileVisible = true;
    Project.Count = 1;
    void* cs = Cls.Api();
    for (const char* f : {"125000001", "311100002", "711000003"})
      if (!AddFeatureCS(cs, f)) Fail("feature");
    Cls.Features().UpdateFeatures();
    Cls.Features().Find("125000001")->SetAnno("Точка высоты");
    Cls.Features().Find("311100002")->SetAnno("Дорога грунтовая");
    Cls.Features().Find("711000003")->SetAnno("Населённый пункт с дворами");
    SelObjects->Clear();
    for (int32_t r = 1; r <= n; ++r)
      if (!SelObjects->AddVal(TPoint{r, 1})) Fail("selection");
  }
};

Data& TheData(int n) { return DataOfSize<Data>(n); }

uint64_t Mix(uint64_t h, int32_t rec, const char* code, int32_t loc, const std::string& name) {
  uint64_t c = 0;
  for (int i = 0; i < 8 && code[i] != 0; ++i) c = c * 131 + uint8_t(code[i]);
  return h * 1000003 + uint64_t(rec) * 7 + c + uint64_t(loc) * 13 + name.size();
}

// The list's fill.
uint64_t FillList(Data& d, TSelListRows& rows) {
  rows.Fill(*SelObjects, &d.Cls);
  uint64_t h = 0;
  for (int32_t i = 0; i < rows.Count(); ++i) {
    const TSelListRow& r = rows.Row(i);
    h = Mix(h, r.Rec, r.Code, r.Loc, rows.Name(i));
  }
  return h;
}

// The peer: the same reads, each object's name from the classification.
uint64_t ReadPlain(Data& d) {
  uint64_t h = 0;
  for (int32_t i = 1; i <= SelObjects->Count(); ++i) {
    const TPoint p = SelObjects->GetVal(i);
    ISFFile* sf = SelMap(p.Y);
    if (sf == nullptr || !sf->GetNumbObject(p.X)) continue;
    const char* code = sf->GetCharCode();
    int32_t loc = sf->GetLoc();
    ConvertLocToBase(loc);
    TZFeature* f = d.Cls.Features().Find(MakeStyleKey(code, loc));
    h = Mix(h, p.X, code, loc, f != nullptr ? f->GetAnno() : std::string(kOutsideClassListText));
  }
  return h;
}

// The peer with each code's name looked up once.
uint64_t ReadCached(Data& d) {
  uint64_t h = 0;
  std::unordered_map<std::string, std::string> names;
  for (int32_t i = 1; i <= SelObjects->Count(); ++i) {
    const TPoint p = SelObjects->GetVal(i);
    ISFFile* sf = SelMap(p.Y);
    if (sf == nullptr || !sf->GetNumbObject(p.X)) continue;
    const char* code = sf->GetCharCode();
    int32_t loc = sf->GetLoc();
    ConvertLocToBase(loc);
    const std::string key = MakeStyleKey(code, loc);
    auto it = names.find(key);
    if (it == names.end()) {
      TZFeature* f = d.Cls.Features().Find(key);
      it = names.emplace(key, f != nullptr ? f->GetAnno() : std::string(kOutsideClassListText)).first;
    }
    h = Mix(h, p.X, code, loc, it->second);
  }
  return h;
}

void Check(Data& d) {
  static int checked = 0;
  if (checked == int(d.Objs.Objs.size())) return;
  TSelListRows rows;
  const uint64_t a = FillList(d, rows), b = ReadPlain(d), c = ReadCached(d);
  if (a != b || a != c) Fail("digests differ");
  if (rows.Count() != int32_t(d.Objs.Objs.size())) Fail("rows");
  checked = int(d.Objs.Objs.size());
}

void BM_SelListFill(benchmark::State& state, int n) {
  Data& d = TheData(n);
  Check(d);
  TSelListRows rows;
  uint64_t h = 0;
  for (auto _ : state) h = FillList(d, rows);
  state.counters["objects"] = double(n);
  state.counters["digest"] = double(h % 1000000007);
}

void BM_ReadPlain(benchmark::State& state, int n) {
  Data& d = TheData(n);
  Check(d);
  uint64_t h = 0;
  for (auto _ : state) h = ReadPlain(d);
  state.counters["objects"] = double(n);
  state.counters["digest"] = double(h % 1000000007);
}

void BM_ReadCachedNames(benchmark::State& state, int n) {
  Data& d = TheData(n);
  Check(d);
  uint64_t h = 0;
  for (auto _ : state) h = ReadCached(d);
  state.counters["objects"] = double(n);
  state.counters["digest"] = double(h % 1000000007);
}

// Sorting the filled list by "Код" and by "Наименование".
void BM_SelListSort(benchmark::State& state, int n) {
  Data& d = TheData(n);
  TSelListRows rows;
  FillList(d, rows);
  int col = 3;
  for (auto _ : state) {
    rows.Sort(col);
    col = col == 3 ? 5 : 3;
  }
  state.counters["objects"] = double(n);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = SizesFromArgs(argc, argv);
  if (sizes == kSizes) sizes = {1000000};
  for (int n : sizes) {
    auto pace = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(1.0); };
    pace(benchmark::RegisterBenchmark(CaseName("BM_SelListFill", n).c_str(), BM_SelListFill, n));
    pace(benchmark::RegisterBenchmark(CaseName("BM_ReadPlain", n).c_str(), BM_ReadPlain, n));
    pace(benchmark::RegisterBenchmark(CaseName("BM_ReadCachedNames", n).c_str(), BM_ReadCachedNames, n));
    pace(benchmark::RegisterBenchmark(CaseName("BM_SelListSort", n).c_str(), BM_SelListSort, n));
  }
  benchmark::Initialize(&argc, argv);
  const int status = benchcheck::RunBenchmarks();
  benchmark::Shutdown();
  return status;
}
