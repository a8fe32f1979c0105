// The raster window's program-wide work objects: the orientation of aerial
// photographs (OrientPriv), the pixel chain of line tracing (TraceChain) and
// the trace raster's pixel buffer (TracePixels). They are made, emptied and
// freed with the other program-wide work objects once
// RegisterRasterWorkObjects has handed them to the map store.
//
// The orientation solver itself is in georef/OrientUnit.h.
#pragma once
#include <cstdint>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/raster/georef/OrientUnit.h"

// The chain of pixels of one traced line, with the index of the pixels it
// has visited.
class TTraceObj {
 public:
  TTraceObj();  // an empty chain and an empty index
  ~TTraceObj();
  TTraceObj(const TTraceObj&) = delete;
  TTraceObj& operator=(const TTraceObj&) = delete;

  // Empties the chain and the index, ready for the next trace.
  void ClearForNewTrace();
  // The key of pixel (X, Y) in the index of visited pixels.
  static int64_t PixelKey(int32_t X, int32_t Y) { return (int64_t(X) << 32) | uint32_t(Y); }

  TIntIntCont Chain;        // the pixels (X, Y) in tracing order
  void* Visited = nullptr;  // CreateII64 handle: PixelKey -> position in Chain
};

// Also called TraceObj.
extern TTraceObj* TraceChain;
extern TPriv* OrientPriv;
// The trace raster's pixels, allocated with new[] by the raster window;
// null while no trace raster is loaded.
extern uint8_t* TracePixels;
// Frees TracePixels and sets it to null.
void FreeTracePixels();

// Hands OrientPriv, TraceChain and TracePixels to the program-wide work
// objects; the main block calls it before the hidden window of those
// objects is created.
void RegisterRasterWorkObjects();
