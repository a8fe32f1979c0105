// Stand-ins of the raster library's interface objects that record what the
// program did to them: every AddRef and Release, and when they were
// destroyed.
#pragma once
#include "geokern/api/coords.h"
#include "geokern/api/raster.h"

namespace standin {

// What the program did to one stand-in object.
struct TCalls {
  int AddRef = 0;
  int Release = 0;
  // Goes up when a Release brings the count to zero or below, so 1 means freed exactly once.
  int Destroyed = 0;
};

// A reference count that records its calls; Destroy frees the stand-in.
template <class I>
class TCountedStandIn : public I {
 public:
  // Keeps a reference, not a copy, so the TCalls must outlive the object; this lets a test read
  // the counts after the object has deleted itself.
  explicit TCountedStandIn(TCalls& c) : calls_(c) {}
  virtual ~TCountedStandIn() = default;
  int32_t AddRef() override {
    ++calls_.AddRef;
    return ++ref_;
  }
  int32_t Release() override {
    ++calls_.Release;
    // One Hold and one Release take ref_ from 0 to 1 and back to 0, which destroys the object.
    // With no reference taken, Release brings it to -1 and destroys it as well.
    if (--ref_ > 0) return ref_;
    ++calls_.Destroyed;
    // No member may be touched after this, so the call is recorded before it and a literal 0 is
    // returned. The object has to come from new.
    delete this;
    return 0;
  }

 private:
  TCalls& calls_;
  // Starts at 0, not 1: a new object belongs to nobody until a reference is taken.
  int32_t ref_ = 0;
};

// Answers with zero sizes, null pointers and failures, and writes nothing through the pointers it
// is given; only the reference count and Ready carry state.
class TStandInRaster final : public TCountedStandIn<ITransformedRaster> {
 public:
  using TCountedStandIn::TCountedStandIn;
  int32_t GetImageWidth() override { return 0; }
  int32_t GetImageHeight() override { return 0; }
  int32_t GetTileWidth() override { return 0; }
  int32_t GetTileHeight() override { return 0; }
  int32_t GetCellSize() override { return 0; }
  int64_t GetFileSize() override { return 0; }
  bool GetPixel(int32_t, int32_t, void*) override { return false; }
  bool SetPixel(int32_t, int32_t, const void*) override { return false; }
  bool GetPixelBlock(int32_t, int32_t, int32_t, int32_t, void*) override { return false; }
  bool SetPixelBlock(int32_t, int32_t, int32_t, int32_t, const void*) override { return false; }
  void* GetTile(int32_t, int32_t) override { return nullptr; }
  IRaster* Fork(bool) override { return nullptr; }
  bool ColRow2XY(base::VERTEX*, const base::VERTEX*, int32_t) override { return false; }
  bool XY2ColRow(base::VERTEX*, const base::VERTEX*, int32_t) override { return false; }
  bool IsReady() override { return Ready; }
  bool Reload() override { return false; }
  bool Ready = true;  // whether it holds a georeference
};

class TStandInPalette final : public TCountedStandIn<IPalette> {
 public:
  using TCountedStandIn::TCountedStandIn;
  int32_t ToRgb(void*, const void*, int32_t, int32_t) override { return 0; }
  int32_t Size() override { return 0; }
  bool SetValue(int32_t, const PALETTERGB*) override { return false; }
  bool GetValue(PALETTERGB*, int32_t) override { return false; }
};

class TStandInView final : public TCountedStandIn<IRasterView> {
 public:
  using TCountedStandIn::TCountedStandIn;
  bool Raster2Dc(gdi::Canvas*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, IPalette*,
                 uint32_t) override {
    return false;
  }
  bool Prepare(gdi::Canvas*, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
  void* Buffer() override { return nullptr; }
  int32_t BufferSize() override { return 0; }
  int32_t CellSize() override { return 0; }
  bool Draw(gdi::Canvas*, int32_t, int32_t, IPalette*, uint32_t) override { return false; }
  int32_t Width() override { return 0; }
  int32_t Height() override { return 0; }
  void Destroy() override {}
  bool PrepareRounded(gdi::Canvas*, int32_t, int32_t, int32_t, int32_t, double) override { return false; }
};

// Puts an object into a slot as the raster window does: taking a reference.
template <class I, class S>
void Hold(I*& Slot, S* Obj) {
  // Brings a new object's count to 1, the reference the slot then holds. The slot's former pointer
  // is overwritten without a Release, so the slot must be empty beforehand.
  Obj->AddRef();
  Slot = Obj;
}

class TStandInCoords final : public TCountedStandIn<ICoords> {
 public:
  using TCountedStandIn::TCountedStandIn;
  double GetValue(int32_t, int32_t) override { return 0; }
  double* GetRow(int32_t) override { return nullptr; }
  int32_t AddRow(const double*) override { return 0; }
  bool DeleteRow(int32_t) override { return false; }
  int32_t GetRowCount() override { return 0; }
  int32_t GetColumnCount() override { return 0; }
  void Clear() override {}
  bool Load(const char*) override { return false; }
  bool Save(const char*) override { return false; }
  void Destroy() override {}
};

}  // namespace standin
