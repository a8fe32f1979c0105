#include "landscribe/raster/RasterWorkObjects.h"

#include "geokern/api/indices.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"

#include <cstring>
#include <vector>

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
  if (fIndexXY != nullptr) ClearII64(fIndexXY);
}

bool TTraceObj::IsNewTrace() const { return fIndexXY == nullptr || CountII64(fIndexXY) == 0; }

bool TTraceObj::AddValue(const TPixelTrace& Value) {
  if (fIndexXY == nullptr) return false;
  // Doubling keeps a walk of a million pixels from copying its records
  // over and over.
  if (Count() == CountMem() && !SetMem(int64_t(Count()) * 2 + 16)) return false;
  if (!InsertII64(fIndexXY, PixelKey(Value.X, Value.Y), Count() + 1)) return false;
  std::memcpy(At(Count() + 1), &Value, sizeof(TPixelTrace));
  ++fSpis.Count;
  return true;
}

bool TTraceObj::AddValueToIndex(TPoint XY) {
  return fIndexXY != nullptr && InsertII64(fIndexXY, PixelKey(XY.X, XY.Y), 0);
}

void TTraceObj::SetValue(int32_t ind, const TPixelTrace& Value) {
  if (fIndexXY == nullptr) return;
  if (SetVal(ind, &Value)) InsertII64(fIndexXY, PixelKey(Value.X, Value.Y), ind);
}

bool TTraceObj::GetValue(int32_t ind, TPixelTrace& Value) const { return GetVal(ind, &Value); }

bool TTraceObj::IsXYPresent(TPoint XY, int32_t& ind) const {
  ind = 0;
  return fIndexXY != nullptr && FindII64(fIndexXY, PixelKey(XY.X, XY.Y), &ind);
}

bool TTraceObj::IsXYPresent(int32_t X, int32_t Y) const {
  int32_t ind = 0;
  return IsXYPresent(TPoint{X, Y}, ind);
}

void TTraceObj::CopyToPolyMetric(TPolyMetric* Metric) const {
  if (Metric == nullptr) return;
  Metric->Clear();
  const int32_t n = Count();
  if (n < 1) return;
  std::vector<TPointDouble> pts(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) pts[size_t(i - 1)] = TPointDouble{double(Rec(i).X), double(Rec(i).Y)};
  Metric->AddSubObj(pts.data(), n);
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
