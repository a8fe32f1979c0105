// A set of pixels (column, row) kept as bits in 32 x 32 tiles, made only
// where a pixel is set. The trace chain keeps one beside its visited index:
// a walk asks for its neighbours' pixels several times per step, and a
// million-pixel walk's index no longer fits in cache, while the tiles
// around the walk's head do. Any 32-bit column and row is allowed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class TPixelBitSet {
 public:
  [[nodiscard]] bool Test(int32_t X, int32_t Y) const {
    const int32_t t = FindTile(TileKey(X, Y));
    return t >= 0 && (fTiles[size_t(t)].Rows[Y & 31] >> (X & 31) & 1u) != 0;
  }
  // False, the set unchanged, when memory for a new tile is refused.
  [[nodiscard]] bool Set(int32_t X, int32_t Y);
  void Reset(int32_t X, int32_t Y);
  // Forgets every pixel and frees the tiles.
  void Clear();

 private:
  struct Tile {
    uint32_t Rows[32];
  };
  struct Slot {
    uint64_t Key;
    int32_t Tile;  // -1: empty
  };
  static uint64_t TileKey(int32_t X, int32_t Y) { return (uint64_t(uint32_t(Y >> 5)) << 32) | uint32_t(X >> 5); }
  // The tile's number, or -1 when it has none. Remembers the last tile
  // found: neighbours of one pixel nearly always share it.
  int32_t FindTile(uint64_t Key) const {
    if (fLastTile >= 0 && fLastKey == Key) return fLastTile;
    return FindTileSlow(Key);
  }
  int32_t FindTileSlow(uint64_t Key) const;
  size_t Home(uint64_t Key) const;
  void Regrow(size_t Capacity);

  std::vector<Tile> fTiles;
  std::vector<Slot> fSlots;  // open addressing, a power of two long, at most half full
  int fShift = 64;
  mutable uint64_t fLastKey = 0;
  mutable int32_t fLastTile = -1;
};
