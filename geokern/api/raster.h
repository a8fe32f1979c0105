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
#include <string>
#include <utility>

#include "geokern/api/bound.h"
#include "geokern/api/support.h"
#include "geokern/export.h"
#include "geokern/vector/records.h"

namespace gdi {
class Canvas;
}
class ITransform;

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
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetPixel(int32_t col, int32_t row, void* value) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool SetPixel(int32_t col, int32_t row, const void* value) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, void* buffer) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool SetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, const void* buffer) = 0;
  virtual void* GetTile(int32_t tileCol, int32_t tileRow) = 0;
  virtual IRaster* Fork(bool readOnly) = 0;

 protected:
  ~IRaster() = default;
};

// A raster with its georeference: (column, row) pairs to map coordinates
// (x the easting, y the northing) and back.
class ITransformedRaster : public IRaster {
 public:
  [[nodiscard, gnu::warn_unused_result]] virtual bool ColRow2XY(base::VERTEX* dst, const base::VERTEX* src, int32_t count) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool XY2ColRow(base::VERTEX* dst, const base::VERTEX* src, int32_t count) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool IsReady() = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool Reload() = 0;

 protected:
  ~ITransformedRaster() = default;
};

// Cell values to colours. ToRgb writes blue, green, red bytes.
class IPalette : public IApiObject {
 public:
  virtual int32_t ToRgb(void* dest, const void* src, int32_t srcSize, int32_t srcCount) = 0;
  virtual int32_t Size() = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool SetValue(int32_t pos, const PALETTERGB* rgb) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool GetValue(PALETTERGB* rgb, int32_t pos) = 0;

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
  [[nodiscard, gnu::warn_unused_result]] virtual bool Raster2Dc(gdi::Canvas* dc, int32_t col, int32_t row, int32_t width, int32_t height, int32_t rasterCol,
                         int32_t rasterRow, int32_t scale, IPalette* palette, uint32_t rasterOp) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool Prepare(gdi::Canvas* dc, int32_t width, int32_t height, int32_t rasterCol, int32_t rasterRow,
                       int32_t scale) = 0;
  virtual void* Buffer() = 0;
  virtual int32_t BufferSize() = 0;
  virtual int32_t CellSize() = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool Draw(gdi::Canvas* dc, int32_t col, int32_t row, IPalette* palette, uint32_t rasterOp) = 0;
  virtual int32_t Width() = 0;
  virtual int32_t Height() = 0;
  virtual void Destroy() = 0;
  // After the destructor's slot: the program does not declare it.
  [[nodiscard, gnu::warn_unused_result]] virtual bool PrepareRounded(gdi::Canvas* dc, int32_t width, int32_t height, int32_t rasterCol, int32_t rasterRow,
                              double scale) = 0;

 protected:
  ~IRasterView() = default;
};

// How often each height of a DEM occurs.
class IDemHistogramm : public IApiObject {
 public:
  [[nodiscard, gnu::warn_unused_result]] virtual bool BuildFromView(IRasterView* view, int32_t width, int32_t height, int32_t rasterCol, int32_t rasterRow,
                             int32_t scale) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool BuildFromValues(const int16_t* values, int32_t count) = 0;
  virtual int16_t GetMin() = 0;
  virtual int16_t GetMax() = 0;
  virtual const SHORTHISTORECORD* GetRecords() = 0;
  virtual int32_t GetRecordCount() = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool Save(const char* path) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool Load(const char* path) = 0;
  virtual void Destroy() = 0;

 protected:
  ~IDemHistogramm() = default;
};

// A new, empty height histogram (count 0), or null.
GK_API IDemHistogramm* CreateDemHistogramm();
// Writes the "_hstgrmm" file of every cell inside the image of a raster of
// 2-byte heights; false when the file cannot be made.
GK_API [[nodiscard]] bool BuildRasterHistogramm(const char* path, IRaster* raster);
// A 65536-entry palette of heights graded in grey over min .. max (a linear
// ramp, or equalised by the counts of the histogram when the range is wide),
// with fixed colours for the ocean, height 0, undefined and marked cells.
// A null colour keeps the default. Count 0, or null.
GK_API IPalette* DemHisto2LimitedPalette(IDemHistogramm* histogram, int32_t min, const PALETTERGB* below, int32_t max,
                                         const PALETTERGB* above, const PALETTERGB* ocean, const PALETTERGB* zero,
                                         const PALETTERGB* undefined, const PALETTERGB* marked);
// The same fixed colours with black over min .. max, for the caller to fill.
GK_API IPalette* DemHisto2CustomPalette(IDemHistogramm* histogram, int32_t min, int32_t max, const PALETTERGB* ocean,
                                        const PALETTERGB* zero, const PALETTERGB* undefined, const PALETTERGB* marked);

namespace mt {

// Thrown when the memory context or the bitmap of a drawing cannot be made;
// the drawing functions let it pass to the caller.
class GK_CLASS MtException {
 public:
  MtException(int32_t code, std::string message) : code_(code), message_(std::move(message)) {}
  int32_t Code() const { return code_; }
  const std::string& Message() const { return message_; }

 private:
  int32_t code_;
  std::string message_;
};

}  // namespace mt

// Drawing a window of a raster into a canvas. The window shows raster pixel
// (rasterCol, rasterRow) at its top-left pixel; zoom -1, 0 and 1 show one
// raster pixel per window pixel, z >= 2 each raster pixel as z x z, z <= -2
// every |z|-th raster pixel (of the columns and rows that are multiples of
// |z|). Only the part of the window the image covers reaches the canvas.
GK_API [[nodiscard]] bool Raster2Dc(gdi::Canvas* dc, int32_t x, int32_t y, int32_t width, int32_t height, IRaster* raster,
                      int32_t rasterCol, int32_t rasterRow, int32_t zoom, IPalette* palette, uint32_t rop);
// The part (x0, y0, w, h) of a width x height window that the image covers.
GK_API [[nodiscard]] bool VisibleRect(IRaster* raster, int32_t rasterCol, int32_t rasterRow, int32_t zoom, int32_t width,
                        int32_t height, int32_t* x0, int32_t* y0, int32_t* w, int32_t* h);
GK_API [[nodiscard]] bool VisibleRect2(int32_t imageWidth, int32_t imageHeight, int32_t rasterCol, int32_t rasterRow, int32_t zoom,
                         int32_t width, int32_t height, int32_t* x0, int32_t* y0, int32_t* w, int32_t* h);
// The cells of a magnified (zoom >= 2) or reduced (zoom <= -2) window into
// buffer; cells the image does not provide keep what buffer held.
GK_API [[nodiscard]] bool RasterUpScale(void* buffer, int32_t width, int32_t height, IRaster* raster, int32_t rasterCol,
                          int32_t rasterRow, int32_t zoom);
GK_API [[nodiscard]] bool RasterDownScale(void* buffer, int32_t width, int32_t height, IRaster* raster, int32_t rasterCol,
                            int32_t rasterRow, int32_t zoom);
// The map point of window pixel (x, y) through transform (raster to map).
GK_API [[nodiscard]] bool RasterWindow2Map(base::VERTEX* out, int32_t x, int32_t y, int32_t rasterCol, int32_t rasterRow,
                             int32_t zoom, ITransform* transform);
// Map coordinates to pixels of that window (count 0), or null.
GK_API ITransform* CreateMap2RasterWindowAffineTransform(ITransform* transform, int32_t rasterCol, int32_t rasterRow,
                                                         int32_t zoom);

// A raster with its previews (files beside it with the same name and other
// extensions, each an integer reduction of it) as a view (count 0), or null.
GK_API IRasterView* OpenRasterView(const char* path);
// Whether a raster has at least one preview beside it.
GK_API [[nodiscard]] bool IsRasterPreviewPresent(const char* path);
// As ReadRasterHead for raster files.
GK_API [[nodiscard]] int32_t ReadRasterHeadEx(const char* path, void* buffer, int32_t len);

// The head of a raster file: the first 264 bytes, little-endian. Bytes 0-87
// are the library's; from XResolution on the writer's own part, which the
// library copies but never interprets.
#pragma pack(push, 1)
struct THeadRastr {
  char Code[8];  // "_raster_", no terminator
  int64_t FileSize;
  int64_t HeadSize;
  int32_t Version;      // 0 from the library, 100 from the program's writer
  int32_t Compression;  // 0 stored, 1 QuickLZ, 2 JPEG; other values read as stored
  int64_t ImageWidth;
  int64_t ImageHeight;
  int64_t FrameWidth;  // tile width
  int64_t FrameHeight;
  int64_t BytePerPixel;
  int64_t TableOffset;  // 0: the tiles lie contiguously from DataOffset
  int64_t DataOffset;
  double XResolution;
  double YResolution;
  int64_t ResolutionUnit;
  int32_t SistCoord;
  int32_t Projection;
  int64_t xCenter;
  int64_t yCenter;
  char Context[128];
};
#pragma pack(pop)
static_assert(sizeof(THeadRastr) == 264);

// A plane transform between pixel positions (column, row) and map points.
// Clone hands out a new object with count 0.
class ITransform : public IApiObject {
 public:
  [[nodiscard, gnu::warn_unused_result]] virtual bool Forward(base::VERTEX* dst, const base::VERTEX* src, int32_t count) = 0;
  // False, dst untouched, when the transform cannot be inverted.
  [[nodiscard, gnu::warn_unused_result]] virtual bool Inverse(base::VERTEX* dst, const base::VERTEX* src, int32_t count) = 0;
  // Fits to the pairs so that Forward carries from[i] near to[i].
  [[nodiscard, gnu::warn_unused_result]] virtual bool Fit(const base::VERTEX* to, const base::VERTEX* from, int32_t count) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool ReservedA(void* reserved) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool ReservedB(void* reserved) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool IsValid() = 0;
  virtual ITransform* Clone() = 0;
  virtual void Destroy() = 0;

 protected:
  ~ITransform() = default;
};

class ICoords;

// A raster object on the file at path (count 0), or null. viewSizeMb is the
// size of the window the file is seen through, at most 300.
GK_API IRaster* OpenRaster(const char* path, int32_t viewSizeMb, int32_t readOnly);
// The raster with the georeference of its ".corners" file (count 0), or
// null when the raster does not open. Without a georeference IsReady is false.
GK_API ITransformedRaster* OpenTransformedRaster(const char* path, bool readOnly, bool geographic);

// Transforms fitted to point pairs (to: map points, from: pixel positions);
// each has count 0, or is null when the fit fails.
GK_API ITransform* CreateAffineTransform(const base::VERTEX* to, const base::VERTEX* from, int32_t count);
// From the first ten rows of a table of map X, map Y, column, row.
GK_API ITransform* CreateAffineTransformFromCooords(ICoords* coords);
// From a ".corners" file; the Geo variant takes map Y from the first column.
GK_API ITransform* LoadAffineTransform(const char* path);
GK_API ITransform* LoadAffineTransformGeo(const char* path);
// Rotation, one scale and a shift (X = a x + b y + c, Y = a y - b x + d).
GK_API ITransform* CreateOrtoTransform(const base::VERTEX* to, const base::VERTEX* from, int32_t count);
GK_API ITransform* LoadOrtoTransform(const char* path);

// Raster files without a raster object. None of them catches exceptions.
// A new stored raster file of width x height cells in tiles of tileWidth x
// tileHeight, bytesPerPixel each, its tiles from max(dataOffset, 264); false
// when the file exists, any size is below 1, the size does not fit 64 bits
// or the file cannot be made that long (then it is deleted).
GK_API [[nodiscard]] bool CreateRaster(const char* path, int32_t width, int32_t height, int32_t tileWidth, int32_t tileHeight,
                         int32_t bytesPerPixel, int32_t dataOffset);
// Reads the first len bytes (264 at least) of a raster file into buffer;
// the head's HeadSize, 0 on failure.
GK_API [[nodiscard]] int32_t ReadRasterHead(const char* path, void* buffer, int32_t len);
// Writes HeadSize = len and bytes 88 .. len - 1 of head; len, or 0 when
// refused (len below 264 or reaching into the tiles, the tile table or past
// the end of the file).
GK_API [[nodiscard]] int32_t WriteRasterHead(const char* path, const void* head, int32_t len);
// The number of tiles covering imageSize pixels; 0 for a tile size below 1.
GK_API int32_t TileCount(int32_t tileSize, int32_t imageSize);
// Runs of a uint16 count (1 .. 65535) and one cell. dst has room for srcLen
// bytes; the bytes written, 0 when the cells do not shrink.
GK_API int32_t RleCompress(void* dst, const void* src, int32_t srcLen, int32_t cellSize);
// True when the runs give exactly dstLen bytes; a run that would pass dstLen
// or a cell cut off by the end of src gives false.
GK_API [[nodiscard]] bool RleDecompress(void* dst, int32_t dstLen, const void* src, int32_t srcLen, int32_t cellSize);
// Ties the centres of the four corner pixels of a columns x rows raster over
// bound to the map: a table of map X, map Y, column, row saved at path.
GK_API [[nodiscard]] bool WriteRasterBound(const char* path, int32_t columns, int32_t rows, const BOUND* bound);

// Terrain-tile lists (".tawses") and single terrain tiles (".taws").
// A tile list as a raster of 2-byte heights (count 0), or null.
GK_API IRaster* OpenTawsesRaster(const char* path, int32_t readOnly);
// The georeference of a tile list: (column, row) to (longitude, latitude),
// pixel centres half a pixel inside its bound; null when it is no list.
GK_API ITransform* LoadTawsTransform(const char* path);
// Writes the ".corners" file of a tile list; false on any failure.
GK_API [[nodiscard]] bool WriteTawsesBound(const char* path);
// True when path holds a whole raster-file head.
GK_API [[nodiscard]] bool IsRaster(const char* path);
// One tile file mapped for direct access to its N x N heights (row stride
// N), or null; FreeTR rewrites its height range and closes it.
GK_API void* CreateTR(const char* path);
GK_API void FreeTR(void* tr);
GK_API int32_t GetWidthTR(void* tr);   // N - 1
GK_API int32_t GetHeightTR(void* tr);  // N - 1
GK_API int16_t* GetValuesTR(void* tr);
// Columns and rows 0 to N - 1; outside them 9999 is read and nothing stored.
GK_API int16_t GetValueTR(void* tr, int32_t col, int32_t row);
GK_API int16_t SetValueTR(void* tr, int32_t col, int32_t row, int16_t value);

// Georeferenced DEMs of 2-byte heights (9999 undefined, 9998 sea): a read-only
// DEM with its transform (count 0) or null; CloseDem releases it once.
GK_API ITransformedRaster* OpenDem(const char* path);
GK_API void CloseDem(ITransformedRaster* dem);
// The bilinear height at a map point (9998 as 0, above it no data); 9999
// when there is none. The wrapped form takes the first column as the last
// one's east neighbour.
GK_API double DemHeight(ITransformedRaster* dem, double x, double y);
GK_API double WrappedDemHeight(ITransformedRaster* dem, double x, double y);
// The cell nearest to a map point, written or read.
GK_API [[nodiscard]] bool SetTransformedRasterValue(ITransformedRaster* raster, double x, double y, const void* value);
GK_API [[nodiscard]] bool GetTransformedRasterValue(void* value, ITransformedRaster* raster, double x, double y);
// The map points of the image corners (0, 0), (W, 0), (W, H), (0, H).
GK_API [[nodiscard]] bool GetTransformationVectors(base::VERTEX* mapCorners, base::VERTEX* pixelCorners,
                                     ITransformedRaster* raster);
GK_API [[nodiscard]] bool GetRasterOrigin(base::VERTEX* origin, ITransformedRaster* raster);
GK_API [[nodiscard]] bool GetRasterBoundary(BOUND* bound, ITransformedRaster* raster);
// Raster positions to map points through the corners (count 0), or null.
GK_API ITransform* GetRasterTransform(ITransformedRaster* raster);
// Writes the plane through the three values into the cells (centres at
// k + 0.5) of the triangle inside bound (two map points), one row run at a
// time; 2-byte cells rounded, 4-byte cells as floats. False for a triangle
// outside the bound. The reserved arguments are not read.
GK_API [[nodiscard]] bool RasterizeTriangleBounded(ITransformedRaster* raster, void* reserved, double reservedA, double reservedB,
                                     const base::VERTEX* bound, const base::VERTEX* triangle, const double* values);
// The same at whole raster positions, 2-byte values; the bound (or null)
// only refuses a triangle outside it.
GK_API [[nodiscard]] bool RasterizeTriangleBoundedMod(ITransformedRaster* raster, void* reserved, double reservedA,
                                        double reservedB, const base::VERTEX* bound, const base::VERTEX* triangle,
                                        const double* values);
// Fills the 4-connected region of cells equal to the seed cell with value;
// false when a cell cannot be written.
GK_API [[nodiscard]] bool FillRaster(IRaster* raster, int32_t col, int32_t row, const void* value);
// Writes 16-bit values from fromValue to toValue along the segment from
// `from` to `to` (map points), inside bound when given. Mode 0 writes every
// cell, 1 raises and 2 lowers cells (9998 counts as 0, 9999 and above are
// always written). False only for a null argument or an end that is not finite.
GK_API [[nodiscard]] bool RasterizeLineBounded(ITransformedRaster* raster, const BOUND* bound, const base::VERTEX* from,
                                 const base::VERTEX* to, double fromValue, double toValue, int32_t mode);
// Fills every cell whose centre (ColRow2XY of its column and row) lies in
// the triangle with the plane through the three values, rounded to 16 bits,
// under the modes of RasterizeLineBounded. Cells on an edge shared by two
// triangles go to one of them. The raster's georeference places the cells:
// corner and the cell sizes are not read.
GK_API [[nodiscard]] bool RasterizeTriangle(ITransformedRaster* raster, const base::VERTEX* corner, double cellWidth,
                              double cellHeight, const base::VERTEX* triangle, const double* values, int32_t mode);

// Palettes (count 0), or null on any failure. The three loaders are one
// operation: a "palette_" file or a "_hstgrmm" histogram file.
GK_API IPaletteEx* LoadPalette(const char* path);
GK_API IPaletteEx* LoadPaletteEx(const char* path);
GK_API IPaletteEx* DemHistogramm2Palette(const char* path);
// n colours (all black for a null array); null when n is outside 0 .. 65536.
GK_API IPaletteEx* BuildPaletteRgb(const PALETTERGB* rgb, int32_t n);
// 65536 entries coloured from the histogram of the 16-bit values.
GK_API IPaletteEx* DemValues2Palette(const int16_t* values, int32_t count);
GK_API [[nodiscard]] bool SavePalette(const char* path, IPalette* palette);
GK_API [[nodiscard]] bool SavePaletteRgb(const char* path, const PALETTERGB* rgb, int32_t n);
