// The raster library's interface objects, declared once for both sides: the
// library implements them, the program holds and calls them through their
// slots. Every object is reference-counted (IApiObject: slot 0 AddRef,
// slot 1 Release) and comes out of a factory with count 0, so the caller's
// first AddRef takes the first reference. The operations stand in slot order;
// `Destroy` (only Release calls it) takes the destructor's slot. IRaster and
// IPalette are bases of wider interfaces whose own slots follow theirs
// directly (ITransformedRaster's ColRow2XY is slot 14), so they declare no
// Destroy: the implementing class declares it as its first own virtual.
#pragma once
#include <cstdint>

#include "geokern/api/support.h"
#include "geokern/export.h"
#include "geokern/vector/records.h"

namespace gdi {
class Canvas;
}

// One palette colour as it crosses the boundary: red, green, blue.
#pragma pack(push, 1)
struct PALETTERGB {
  uint8_t r;
  uint8_t g;
  uint8_t b;
};
#pragma pack(pop)
static_assert(sizeof(PALETTERGB) == 3);

// One record of a height histogram: a height and how many cells have it.
#pragma pack(push, 1)
struct SHORTHISTORECORD {
  int16_t height;
  int64_t count;
};
#pragma pack(pop)
static_assert(sizeof(SHORTHISTORECORD) == 10);

// A tiled raster file. Cells are addressed 0-based by (col, row).
class IRaster : public IApiObject {
 public:
  virtual int32_t GetImageWidth() = 0;
  virtual int32_t GetImageHeight() = 0;
  virtual int32_t GetTileWidth() = 0;
  virtual int32_t GetTileHeight() = 0;
  virtual int32_t GetCellSize() = 0;  // bytes per cell
  virtual int64_t GetFileSize() = 0;
  virtual bool GetPixel(int32_t col, int32_t row, void* value) = 0;
  virtual bool SetPixel(int32_t col, int32_t row, const void* value) = 0;
  virtual bool GetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, void* buffer) = 0;
  virtual bool SetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, const void* buffer) = 0;
  virtual void* GetTile(int32_t tileCol, int32_t tileRow) = 0;
  virtual IRaster* Fork(bool readOnly) = 0;

 protected:
  ~IRaster() = default;
};

// A raster with its georeference: (column, row) pairs to map coordinates
// (x the easting, y the northing) and back.
class ITransformedRaster : public IRaster {
 public:
  virtual bool ColRow2XY(base::VERTEX* dst, const base::VERTEX* src, int32_t count) = 0;
  virtual bool XY2ColRow(base::VERTEX* dst, const base::VERTEX* src, int32_t count) = 0;
  virtual bool IsReady() = 0;
  virtual bool Reload() = 0;

 protected:
  ~ITransformedRaster() = default;
};

// Cell values to colours. ToRgb writes blue, green, red bytes.
class IPalette : public IApiObject {
 public:
  virtual int32_t ToRgb(void* dest, const void* src, int32_t srcSize, int32_t srcCount) = 0;
  virtual int32_t Size() = 0;
  virtual bool SetValue(int32_t pos, const PALETTERGB* rgb) = 0;
  virtual bool GetValue(PALETTERGB* rgb, int32_t pos) = 0;

 protected:
  ~IPalette() = default;
};

// A palette that can also find the entry nearest to a colour. The program
// does not declare it; the library's general palette serves both.
class IPaletteEx : public IPalette {
 public:
  virtual int32_t NearestIndex(const PALETTERGB* rgb) = 0;

 protected:
  ~IPaletteEx() = default;
};

// A raster with its reduced previews, drawn window by window into a canvas.
// rasterCol, rasterRow and scale are in full-resolution pixels and zoom
// steps; col and row place the window in the canvas.
class IRasterView : public IApiObject {
 public:
  virtual bool Raster2Dc(gdi::Canvas* dc, int32_t col, int32_t row, int32_t width, int32_t height, int32_t rasterCol,
                         int32_t rasterRow, int32_t scale, IPalette* palette, uint32_t rasterOp) = 0;
  virtual bool Prepare(gdi::Canvas* dc, int32_t width, int32_t height, int32_t rasterCol, int32_t rasterRow,
                       int32_t scale) = 0;
  virtual void* Buffer() = 0;
  virtual int32_t BufferSize() = 0;
  virtual int32_t CellSize() = 0;
  virtual bool Draw(gdi::Canvas* dc, int32_t col, int32_t row, IPalette* palette, uint32_t rasterOp) = 0;
  virtual int32_t Width() = 0;
  virtual int32_t Height() = 0;
  virtual void Destroy() = 0;
  // After the destructor's slot: the program does not declare it.
  virtual bool PrepareRounded(gdi::Canvas* dc, int32_t width, int32_t height, int32_t rasterCol, int32_t rasterRow,
                              double scale) = 0;

 protected:
  ~IRasterView() = default;
};

// How often each height of a DEM occurs.
class IDemHistogramm : public IApiObject {
 public:
  virtual bool BuildFromView(IRasterView* view, int32_t width, int32_t height, int32_t rasterCol, int32_t rasterRow,
                             int32_t scale) = 0;
  virtual bool BuildFromValues(const int16_t* values, int32_t count) = 0;
  virtual int16_t GetMin() = 0;
  virtual int16_t GetMax() = 0;
  virtual const SHORTHISTORECORD* GetRecords() = 0;
  virtual int32_t GetRecordCount() = 0;
  virtual bool Save(const char* path) = 0;
  virtual bool Load(const char* path) = 0;
  virtual void Destroy() = 0;

 protected:
  ~IDemHistogramm() = default;
};

// A new, empty height histogram (count 0), or null.
GK_API IDemHistogramm* CreateDemHistogramm();
