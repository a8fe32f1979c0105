// The source block of one result tile: the part of the input raster that
// the tile's source positions cover, with a margin of two pixels, read once
// into memory and sampled there. A position is sampled as the raster
// samplers would sample it in the whole raster: the block is clipped to the
// image, so the edge pixels stand in past the last column and row as they
// do there.
#pragma once
#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geokern/vector/records.h"

class IRaster;
class IPaletteEx;

// The extent of the positions lying within one pixel of a W x H image:
// -1 <= x <= W and -1 <= y <= H (not NaN); empty (Min > Max) when none do.
struct TPositionBox {
  double MinX = DBL_MAX, MaxX = -DBL_MAX, MinY = DBL_MAX, MaxY = -DBL_MAX;
  [[nodiscard]] bool Empty() const { return !(MinX <= MaxX && MinY <= MaxY); }
  void Add(double X, double Y, double W, double H) {
    // Without a branch, so that loops over positions run on vectors.
    const bool in = (X >= -1) & (Y >= -1) & (X <= W) & (Y <= H);
    MinX = std::min(MinX, in ? X : DBL_MAX), MaxX = std::max(MaxX, in ? X : -DBL_MAX);
    MinY = std::min(MinY, in ? Y : DBL_MAX), MaxY = std::max(MaxY, in ? Y : -DBL_MAX);
  }
};

// The extent of every position of a run, those outside the image too; a
// NaN among them leaves it unordered. A block that takes both corners of a
// run's extent takes every position of the run: the block's position
// of a pixel position only grows with it.
struct TRunExtent {
  double MinX = DBL_MAX, MaxX = -DBL_MAX, MinY = DBL_MAX, MaxY = -DBL_MAX;
  bool Unordered = false;
  void Add(double X, double Y) {
    Unordered = Unordered || X != X || Y != Y;
    MinX = std::min(MinX, X), MaxX = std::max(MaxX, X), MinY = std::min(MinY, Y), MaxY = std::max(MaxY, Y);
  }
};

// The tiles of one raster read whole and kept for the blocks after: the
// blocks of neighbouring result patches overlap and share tiles, and a
// block read from the file straight away pays a read of every row it
// touches (with the bytes between its rows), again for each block; a tile
// is one read of consecutive bytes, and a compressed one is decoded once.
// At most about MaxBytes of tiles are kept (never fewer than four), the
// least recently used let go first. Their memory is taken at once in large
// pages: fresh memory touched in small pages cost more in page faults than
// the reads saved.
class TSourceTiles {
 public:
  explicit TSourceTiles(IRaster* In, int64_t MaxBytes = int64_t(24) << 20);
  ~TSourceTiles();
  TSourceTiles(const TSourceTiles&) = delete;
  TSourceTiles& operator=(const TSourceTiles&) = delete;
  // False when there was no memory for the tiles: blocks are then read
  // from the raster straight away.
  [[nodiscard]] bool Usable() const { return fArena != nullptr; }
  // The cells [Left, Left + Width) x [Top, Top + Height), inside the image,
  // into Out (rows of Width cells), as In->GetPixelBlock would give them
  // into Out filled as the tiles are (heights undefined, else 0): false
  // when none of the tiles under them is stored.
  [[nodiscard]] bool GetBlock(int32_t Left, int32_t Top, int32_t Width, int32_t Height, uint8_t* Out);
  IRaster* Raster() const { return fIn; }

 private:
  struct TTile {
    int32_t Col = -1, Row = -1, Width = 0, Height = 0;
    uint64_t Used = 0;
    bool Stored = false;
    uint8_t* Cells = nullptr;
  };
  TTile& Get(int32_t Col, int32_t Row);

  IRaster* fIn;
  int32_t fW, fH, fTW, fTH, fCell;
  size_t fSlots = 0, fTileBytes = 0;
  uint8_t* fArena = nullptr;
  uint64_t fClock = 0;
  std::vector<TTile> fTiles;
};

class TSourceBlock {
 public:
  // Reads the block of In that covers the finite positions among Pos[0..N)
  // (pixel positions counted from 0) lying within one pixel of the image,
  // into Buf (grown when short, never shrunk). False when no position does
  // or the block would pass MaxBytes: nothing of the tile is then sampled.
  [[nodiscard]] bool Read(IRaster* In, const base::VERTEX* Pos, size_t N, std::vector<uint8_t>& Buf);
  // The same for positions whose extent the caller found: the least and
  // greatest x and y of those lying within one pixel of the image
  // (TPositionBox); an empty box reads nothing.
  [[nodiscard]] bool Read(IRaster* In, const TPositionBox& Box, std::vector<uint8_t>& Buf);
  // The same, the cells taken from Tiles (of the raster read).
  [[nodiscard]] bool Read(TSourceTiles& Tiles, const TPositionBox& Box, std::vector<uint8_t>& Buf);
  // The bilinear value of position P into Cell (1-byte grey or palette,
  // 2-byte heights, 3-byte colours); false, Cell as it was, when the
  // position is refused: a cell the source does not cover keeps its fill,
  // so callers need not look.
  bool Sample(const base::VERTEX& P, IPaletteEx* Palette, uint8_t* Cell) const;
  // The pixel nearest to P (rounded halves to even); false, Cell as it
  // was, outside.
  bool Nearest(const base::VERTEX& P, uint8_t* Cell) const;
  // The bilinear grey values of the 1-byte block at the positions (X[k],
  // Y[k]), k < N, into Out[0..N), as Sample gives them without a palette; a
  // refused position leaves its cell as it is. For whole runs of cells: no
  // call per cell, four cells at once where the processor has AVX2.
  void SampleRun8(const double* X, const double* Y, int32_t N, uint8_t* Out) const;
  // The same for a run whose extent E the caller found: when the block
  // takes every position of it, the cells are sampled without a test each
  // (sixteen at once where the processor has AVX-512), else the run's
  // pieces that it takes whole.
  void SampleRun8(const double* X, const double* Y, int32_t N, uint8_t* Out, const TRunExtent& E) const;
  // Whether every position within the extent E is taken (not refused) by
  // the block.
  [[nodiscard]] bool TakesAll(const TRunExtent& E) const;

  // The margin around the positions, so that every bilinear neighbour is in.
  static constexpr int32_t kMargin = 2;
  static constexpr int64_t kMaxBytes = int64_t(1) << 30;
  // Bytes kept readable past the block's last cell: the vector loops
  // read each neighbour pair as one 4-byte word, or 16 or 32 bytes of a
  // row from a cell's left neighbour.
  static constexpr size_t kSlack = 32;

 private:
  [[nodiscard]] bool Read(IRaster* In, TSourceTiles* Tiles, const TPositionBox& Box, std::vector<uint8_t>& Buf);

  int32_t fX0 = 0, fY0 = 0, fWidth = 0, fHeight = 0, fCell = 0;
  const uint8_t* fData = nullptr;
};
