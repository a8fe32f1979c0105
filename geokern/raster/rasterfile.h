// The raster object over a raster file: a head, a tile table and equally
// sized tiles, stored plainly or compressed (QuickLZ, JPEG). The file is seen
// through one mapped view that slides over it; every handle opens the file
// itself and maps it shared, so a pixel written through one handle is seen
// by every other handle, in this process or another, at once. Compressed
// tiles are decoded on every request into the handle's one tile buffer.
// The table and the tiles of a compressed file are read, never mapped.
// A handle opened for reading through (read-only, for windows that are read
// once and let go) maps nothing: it reads each tile with one positional read
// into its tile buffer, so no page of the file is faulted in or unmapped.
// Blocks of stored tiles are moved with positional reads and writes by every
// handle unless the tile lies in the view it has: the view is not moved for
// them, and no page is faulted in (on Linux both ways see the same pages).
// A file that another program cuts short while it is open fails the reads
// and writes of what lies past its new end (tile by tile, as a read-through
// handle's short reads do); nothing faults, and no write lengthens the file
// again. A view that met the new end (sys::MappedView gives zeros there)
// fails the access that met it and is let go.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "geokern/support/templates.h"
#include "platform/sys/file.h"

// One entry of a file's tile table: where the tile's data lie.
#pragma pack(push, 1)
struct RASTERTILE {
  int64_t offset;  // 0 or below: the tile is absent
  int32_t size;    // 0 or below: the tile is absent
};
#pragma pack(pop)
static_assert(sizeof(RASTERTILE) == 12);

namespace raster {

constexpr int32_t kCompressionStored = 0;
constexpr int32_t kCompressionQuickLz = 1;
constexpr int32_t kCompressionJpeg = 2;

class TRaster final : public IRaster {
 public:
  // Throws a message text when the file cannot be opened as a raster.
  TRaster(const std::string& path, int32_t viewSizeMb, bool readOnly);
  // A read-only handle that reads its tiles through instead of mapping them;
  // a tile handed out by GetTile stays valid until the next call that reads
  // one.
  struct ReadThrough {};
  TRaster(const std::string& path, ReadThrough);

  int32_t AddRef() override { return ++ref_count_; }
  int32_t Release() override;
  int32_t GetImageWidth() override { return int32_t(head_.ImageWidth); }
  int32_t GetImageHeight() override { return int32_t(head_.ImageHeight); }
  int32_t GetTileWidth() override { return int32_t(head_.FrameWidth); }
  int32_t GetTileHeight() override { return int32_t(head_.FrameHeight); }
  int32_t GetCellSize() override { return int32_t(head_.BytePerPixel); }
  int64_t GetFileSize() override { return head_.FileSize; }
  [[nodiscard, gnu::warn_unused_result]] bool GetPixel(int32_t col, int32_t row, void* value) override;
  [[nodiscard, gnu::warn_unused_result]] bool SetPixel(int32_t col, int32_t row, const void* value) override;
  [[nodiscard, gnu::warn_unused_result]] bool GetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, void* buffer) override;
  [[nodiscard, gnu::warn_unused_result]] bool SetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, const void* buffer) override;
  void* GetTile(int32_t tileCol, int32_t tileRow) override;
  IRaster* Fork(bool readOnly) override;
  virtual void Destroy() { delete this; }  // the first slot after the interface's

  // As GetPixelBlock, but every cell no tile is read into - outside the
  // image, or in a tile that is absent or cannot be read whole - receives
  // `fill`, the bytes of one cell; the block needs no filling beforehand.
  [[nodiscard]] bool GetPixelBlockFilled(int32_t left, int32_t top, int32_t width, int32_t height, void* buffer, const void* fill);

  const THeadRastr& Head() const { return head_; }
  const std::string& Path() const { return path_; }
  // The length of the views this handle maps now (it grows for a range
  // that does not fit).
  int64_t ViewSize() const { return view_size_; }
  // How often the view has been moved: an address inside it stays valid
  // while this count stays the same.
  int64_t ViewMoves() const { return view_moves_; }
  // The cells of a stored tile where they lie in the view (moving it when
  // they do not), to be read in place; null for a compressed tile, a handle
  // reading through, or a tile that cannot be mapped.
  const unsigned char* StoredTileInView(int32_t tileCol, int32_t tileRow);
  // Whether the file is now shorter than the raster its head describes:
  // cut short by another program since it was opened.
  [[nodiscard]] bool FileCut() const { return file_.Size() < head_.FileSize; }

 private:
  ~TRaster() = default;
  void Open(int32_t viewSizeMb);
  void CheckHead();
  void BuildTileTable();
  [[nodiscard]] bool TileEntry(int64_t k, RASTERTILE& entry) const;
  // The address of [offset, offset + length) of the file, moving the view
  // when the range is not inside it; null beyond the mapping limit.
  unsigned char* MapRange(int64_t offset, int64_t length);
  // False when an access to the view met the end of a file cut short (and
  // read zeros or wrote nothing): the view is let go, so that the next
  // access maps what is left of the file or fails.
  [[nodiscard]] bool ViewWhole();
  // The bytes of the file a view, a read or a write may reach now: its
  // size as the head gives it, or less when it has been cut short.
  int64_t Limit() const { return std::min(map_limit_, file_.Size()); }
  [[nodiscard]] bool Compressed() const {
    return head_.Compression == kCompressionQuickLz || head_.Compression == kCompressionJpeg;
  }
  // Whether the table and the tiles' data are read into buffers rather than
  // mapped: always for a compressed file, whose tiles are decoded into the
  // handle's buffer and never written, so a view would only add the cost of
  // mapping and unmapping it to every open.
  bool ReadsThrough() const { return read_through_ || Compressed(); }
  // The bytes [offset, offset + length) of the file read into `into`; null
  // when any of them lies past the file's end or cannot be read.
  unsigned char* ReadRange(int64_t offset, int64_t length, support::TBuffer& into);
  // The address of row `first` of a tile, rows [first, first + count) of it
  // valid; a stored tile read through reads only those rows.
  unsigned char* TileRows(int64_t tileCol, int64_t tileRow, int64_t first, int64_t count);
  // Where a stored tile that lies wholly in the file starts.
  [[nodiscard]] bool StoredTileOffset(int64_t tileCol, int64_t tileRow, int64_t& offset) const;
  // Whether a block's cells of the tile are read positionally: a stored tile
  // that is not wholly in the mapped view. Blocks are always written so.
  [[nodiscard]] bool Positional(int64_t tileCol, int64_t tileRow) const;
  // Cells [left, left + cells) of rows [first, first + count) of a stored
  // tile written from `in`, a row every inStride bytes.
  [[nodiscard]] bool WriteRowsFrom(int64_t tileCol, int64_t tileRow, int64_t first, int64_t count, int64_t left, int64_t cells,
                     const unsigned char* in, int64_t inStride);
  // Cells [left, left + cells) of rows [first, first + count) of a stored
  // tile read through straight into `out`, a row every outStride bytes.
  [[nodiscard]] bool ReadRowsInto(int64_t tileCol, int64_t tileRow, int64_t first, int64_t count, int64_t left, int64_t cells,
                    unsigned char* out, int64_t outStride);
  [[nodiscard]] bool PixelCell(int32_t col, int32_t row, const void* value, unsigned char*& cell);
  // GetPixelBlock, filling the cells it reads nothing into when `fill` is
  // given and leaving them as they are when it is null.
  [[nodiscard]] bool ReadBlock(int32_t left, int32_t top, int32_t width, int32_t height, void* buffer, const unsigned char* fill);
  // ReadBlock's reading, before the view is asked whether it met a cut.
  [[nodiscard]] bool ReadCells(int32_t left, int32_t top, int32_t width, int32_t height, void* buffer,
                               const unsigned char* fill);

  int32_t ref_count_ = 0;
  sys::File file_;
  std::string path_;
  bool read_only_;
  bool read_through_ = false;
  int64_t tile_bytes_ = 0;
  int64_t tiles_across_ = 0;
  int64_t tiles_down_ = 0;
  sys::MappedView view_;
  int64_t view_size_ = 0;
  int64_t view_moves_ = 0;
  int64_t granularity_ = sys::kMapGranularity;
  support::TBuffer decoded_;
  support::TBuffer packed_;  // a compressed tile read through
  std::vector<sys::File::Piece> pieces_;
  std::vector<int64_t> runs_;  // the tiles whose rows pieces_ holds
  int64_t map_limit_ = 0;
  THeadRastr head_{};
  support::TArray<RASTERTILE> tiles_;  // empty when the tiles lie contiguously
};

}  // namespace raster
