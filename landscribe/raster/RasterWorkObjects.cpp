#include "landscribe/raster/RasterWorkObjects.h"

#include "geokern/api/indices.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

TTraceObj* TraceChain = nullptr;
TPriv* OrientPriv = nullptr;
uint8_t* TracePixels = nullptr;

TTraceObj::TTraceObj() : fIndexXY(CreateII64()) {
  SetSizeRecInByte(int32_t(sizeof(TPixelTrace)));
  ClearForNewTrace();
}

TTraceObj::~TTraceObj() {
  ClearForNewTrace();
  if (fIndexXY != nullptr) FreeII64(fIndexXY);
}

void TTraceObj::ClearForContinueTrace() { ClearAll(); }

void TTraceObj::ClearForNewTrace() {
  ClearForContinueTrace();
  DropLog();
  if (fIndexXY != nullptr) ClearII64(fIndexXY);
  fVisited.Clear();
}

void TTraceObj::DropLog(bool KeepFirstBlock) const {
  const size_t keep = KeepFirstBlock && !fLog.empty() ? 1 : 0;
  for (size_t i = keep; i < fLog.size(); ++i) delete fLog[i];
  fLog.resize(keep);
  if (keep == 0) std::vector<TLogBlock*>().swap(fLog);
  fLogCount = 0;
}

void TTraceObj::FillIndex() const {
  if (fIndexXY == nullptr || fLogCount == 0) return;
  // The bit set lets a pixel into the log once, so every key is new here.
  for (size_t i = 0; i < fLogCount; ++i) {
    const TLogBlock& b = *fLog[i / kLogBlock];
    (void)InsertII64(fIndexXY, b.Key[i % kLogBlock], b.Ind[i % kLogBlock]);  // new, as said above
  }
  // The first block stays for the marks to come: a chain asked often for
  // its index does not take and free a block each time.
  DropLog(true);
}

void* TTraceObj::IdIndex() const {
  FillIndex();
  return fIndexXY;
}

int32_t TTraceObj::CountVisited() const {
  return fIndexXY == nullptr ? 0 : CountII64(fIndexXY) + int32_t(fLogCount);
}

bool TTraceObj::IsNewTrace() const { return CountVisited() == 0; }

bool TTraceObj::Mark(int32_t X, int32_t Y, int32_t ind) {
  if (fVisited.Test(X, Y)) return false;
  const size_t slot = fLogCount % kLogBlock;
  if (slot == 0 && fLogCount / kLogBlock == fLog.size()) {
    try {
      if (fLog.size() == fLog.capacity()) fLog.reserve(fLog.size() * 2 + 8);
    } catch (const std::bad_alloc&) {
      return false;
    }
    TLogBlock* b = new (std::nothrow) TLogBlock;
    if (b == nullptr) return false;
    fLog.push_back(b);
  }
  if (!fVisited.Set(X, Y)) return false;
  TLogBlock& b = *fLog[fLogCount / kLogBlock];
  b.Key[slot] = PixelKey(X, Y);
  b.Ind[slot] = ind;
  ++fLogCount;
  return true;
}

namespace {

// A walk this long is likely to go on: its records then move to a block of
// at least kMappedBlock bytes, which the C library maps on its own rather
// than carving it from its heap, so that further growth moves pages instead
// of copying records. Pages are taken only as records are written.
constexpr int32_t kLongWalk = 1 << 16;
constexpr int64_t kMappedBlock = int64_t(64) << 20;

}  // namespace

bool TTraceObj::AddValue(const TPixelTrace& Value) {
  if (fIndexXY == nullptr || fVisited.Test(Value.X, Value.Y)) return false;
  // Growing fourfold: a walk copies its records a third as much as when
  // doubling, and room not yet written takes address space, not memory.
  if (Count() == CountMem()) {
    int64_t want = int64_t(Count()) * 4 + 16;
    if (Count() >= kLongWalk) want = std::max<int64_t>(want, kMappedBlock / int64_t(sizeof(TPixelTrace)));
    if (Count() >= INT32_MAX - 16 || !SetMem(std::min<int64_t>(want, INT32_MAX - 16))) return false;
  }
  if (!Mark(Value.X, Value.Y, Count() + 1)) return false;
  std::memcpy(At(Count() + 1), &Value, sizeof(TPixelTrace));
  ++fSpis.Count;
  return true;
}

bool TTraceObj::AddValueToIndex(TPoint XY) { return fIndexXY != nullptr && Mark(XY.X, XY.Y, 0); }

void TTraceObj::SetValue(int32_t ind, const TPixelTrace& Value) {
  if (fIndexXY == nullptr) return;
  // Already indexed keeps its first record number, as documented; the
  // record itself is stored either way.
  if (SetVal(ind, &Value)) (void)Mark(Value.X, Value.Y, ind);
}

bool TTraceObj::GetValue(int32_t ind, TPixelTrace& Value) const { return GetVal(ind, &Value); }

bool TTraceObj::IsXYPresent(TPoint XY, int32_t& ind) const {
  ind = 0;
  if (fIndexXY == nullptr || !fVisited.Test(XY.X, XY.Y)) return false;
  FillIndex();
  return FindII64(fIndexXY, PixelKey(XY.X, XY.Y), &ind);
}

bool TTraceObj::IsXYPresent(int32_t X, int32_t Y) const { return fIndexXY != nullptr && fVisited.Test(X, Y); }

void TTraceObj::CopyToPolyMetric(TPolyMetric* Metric) const {
  if (Metric == nullptr) return;
  Metric->Clear();
  const int32_t n = Count();
  if (n < 1) return;
  // Written in place: a walk of a million pixels is not copied twice.
  TPointDouble* p = Metric->ResizeForDirectFill(n);
  if (p == nullptr) return;  // memory refused, and said so
  for (int32_t i = 1; i <= n; ++i) p[i - 1] = TPointDouble{double(Rec(i).X), double(Rec(i).Y)};
  (void)Metric->AddEmptySubObj();  // only appends the part's count; the points are in place already
  Metric->SetArrCountVal(1, n);
}

void FreeTracePixels() {
  delete[] TracePixels;
  TracePixels = nullptr;
}

void RegisterRasterWorkObjects() {
  SetNeighbourObjHooks(TNeighbourObj::OrientPriv, ObjectHooks<TPriv, OrientPriv, &TPriv::ClearAll>());
  SetNeighbourObjHooks(TNeighbourObj::TraceChain,
                       ObjectHooks<TTraceObj, TraceChain, &TTraceObj::ClearForNewTrace>());
  // Made by the raster window when it loads a trace raster.
  SetNeighbourObjHooks(TNeighbourObj::TracePixels, {nullptr, FreeTracePixels, FreeTracePixels});
}
