#include "landscribe/raster/RasterWorkObjects.h"

#include "geokern/api/indices.h"
#include "landscribe/mapstore/GlobalObjects.h"

TTraceObj* TraceChain = nullptr;
TPriv* OrientPriv = nullptr;
uint8_t* TracePixels = nullptr;

TTraceObj::TTraceObj() : Visited(CreateII64()) {}

TTraceObj::~TTraceObj() {
  if (Visited != nullptr) FreeII64(Visited);
}

void TTraceObj::ClearForNewTrace() {
  Chain.ClearAll();
  if (Visited != nullptr) ClearII64(Visited);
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
