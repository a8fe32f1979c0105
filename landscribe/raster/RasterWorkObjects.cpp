#include "landscribe/raster/RasterWorkObjects.h"

#include "geokern/api/indices.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/GlobalObjects.h"

#include <cstring>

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
  fVisited.Clear();
}

bool TTraceObj::IsNewTrace() const { return fIndexXY == nullptr || CountII64(fIndexXY) == 0; }

bool TTraceObj::Mark(int32_t X, int32_t Y, int32_t ind) {
  if (fVisited.Test(X, Y) || !fVisited.Set(X, Y)) return false;
  if (InsertII64(fIndexXY, PixelKey(X, Y), ind)) return true;
  fVisited.Reset(X, Y);
  return false;
}

bool TTraceObj::AddValue(const TPixelTrace& Value) {
  if (fIndexXY == nullptr || fVisited.Test(Value.X, Value.Y)) return false;
  // Doubling keeps a walk of a million pixels from copying its records
  // over and over.
  if (Count() == CountMem() && !SetMem(int64_t(Count()) * 2 + 16)) return false;
  if (!Mark(Value.X, Value.Y, Count() + 1)) return false;
  std::memcpy(At(Count() + 1), &Value, sizeof(TPixelTrace));
  ++fSpis.Count;
  return true;
}

bool TTraceObj::AddValueToIndex(TPoint XY) { return fIndexXY != nullptr && Mark(XY.X, XY.Y, 0); }

void TTraceObj::SetValue(int32_t ind, const TPixelTrace& Value) {
  if (fIndexXY == nullptr) return;
  if (SetVal(ind, &Value)) Mark(Value.X, Value.Y, ind);
}

bool TTraceObj::GetValue(int32_t ind, TPixelTrace& Value) const { return GetVal(ind, &Value); }

bool TTraceObj::IsXYPresent(TPoint XY, int32_t& ind) const {
  ind = 0;
  return fIndexXY != nullptr && fVisited.Test(XY.X, XY.Y) && FindII64(fIndexXY, PixelKey(XY.X, XY.Y), &ind);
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
  Metric->AddEmptySubObj();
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
