// The raster window's program-wide work objects: the orientation of aerial
// photographs (OrientPriv), the pixel chain of line tracing (TraceChain) and
// the trace raster's pixel buffer (TracePixels). They are made, emptied and
// freed with the other program-wide work objects once
// RegisterRasterWorkObjects has handed them to the map store.
//
// The orientation solver itself is in georef/OrientUnit.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/raster/georef/OrientUnit.h"
#include "landscribe/raster/trace/PixelBitSet.h"

class TPolyMetric;

// One walked pixel of line tracing with its 3 x 3 neighbourhood: eight
// neighbour slots (row above, own row, row below, each left to right,
// skipping the pixel itself and positions outside the raster; unused slots
// last). Neighbors[i] is 1 when slot i holds a line pixel, Closed[i] 1 when
// the walk may not go there; dX, dY are the slot's offsets.
struct TPixelTrace {
  int32_t X;  // column, 1-based
  int32_t Y;  // row, 1-based
  uint8_t Neighbors[8];
  uint8_t Closed[8];
  int8_t dX[8];
  int8_t dY[8];
};

// The pixels one trace step has walked, in walking order (records of
// TPixelTrace), with the index of every pixel visited by the whole trace of
// the current line: key PixelKey, value the record number or 0 for a pixel
// only marked as visited. When the index cannot be made (IdIndex null)
// every operation fails instead of touching it. A bit set of the same
// pixels answers whether a pixel is visited without a look-up in the index;
// the index is therefore changed only through the chain. A walk never reads
// record numbers back, so new marks are only logged and go into the index
// when it is asked for (IdIndex, IsXYPresent with a record number): a walk
// of a million pixels then makes no random inserts into a table far larger
// than the cache.
class TTraceObj : public TRecCont {
 public:
  TTraceObj();  // no records and an empty index
  ~TTraceObj();

  // The index, brought up to date first.
  void* IdIndex() const;
  [[nodiscard]] bool HasIndex() const { return fIndexXY != nullptr; }
  // Pixels visited by the whole trace (indexed or still to be).
  int32_t CountVisited() const;
  // Records gone, visited pixels kept (the next step of the same line).
  void ClearForContinueTrace();
  // Records and visited pixels gone (a new line).
  void ClearForNewTrace();
  [[nodiscard]] bool IsNewTrace() const;
  // Appends Value and indexes its pixel; false, nothing changed, when the
  // pixel is already indexed.
  [[nodiscard]] bool AddValue(const TPixelTrace& Value);
  // Marks the pixel visited without a record; false when already indexed.
  [[nodiscard]] bool AddValueToIndex(TPoint XY);
  // Stores record ind (the list grows, zero-filled, past its end) and then
  // indexes its pixel under ind unless it is indexed already.
  void SetValue(int32_t ind, const TPixelTrace& Value);
  // Record ind; false, Value untouched, out of range.
  [[nodiscard]] bool GetValue(int32_t ind, TPixelTrace& Value) const;
  // The pixel is indexed; ind its record number (0: only marked).
  [[nodiscard]] bool IsXYPresent(TPoint XY, int32_t& ind) const;
  [[nodiscard]] bool IsXYPresent(int32_t X, int32_t Y) const;
  // Metric := one part of the records' pixels (column, row) in order;
  // nothing for a null Metric.
  void CopyToPolyMetric(TPolyMetric* Metric) const;
  const TPixelTrace& Rec(int32_t ind) const { return reinterpret_cast<const TPixelTrace*>(fSpis.Arr)[ind - 1]; }

  // Column X in the low 32 bits, row Y in the high 32 bits.
  static int64_t PixelKey(int32_t X, int32_t Y) { return int64_t((uint64_t(uint32_t(Y)) << 32) | uint32_t(X)); }

 private:
  // Indexes the pixel under ind; false when it is indexed already or memory
  // is refused.
  [[nodiscard]] bool Mark(int32_t X, int32_t Y, int32_t ind);
  // Moves the logged marks into the index.
  void FillIndex() const;
  // Empties the log; its first block may stay for later marks.
  void DropLog(bool KeepFirstBlock = false) const;

  // The log of marks not yet in the index, in blocks that are never moved.
  static constexpr size_t kLogBlock = size_t(1) << 15;
  struct TLogBlock {
    int64_t Key[kLogBlock];
    int32_t Ind[kLogBlock];
  };
  mutable std::vector<TLogBlock*> fLog;
  mutable size_t fLogCount = 0;

  void* fIndexXY = nullptr;
  TPixelBitSet fVisited;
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
