/*
 * Finds a pixel's tile by linear probing in a hash table whose slots hold indexes into fTiles. Set
 * adds tile and slot together; Reset clears only the bit, so until Clear no slot empties and a
 * probe can stop at the first empty one.
 */
#include "landscribe/raster/trace/PixelBitSet.h"

#include <new>

namespace {

constexpr size_t kMinSlots = 64;

}  // namespace

// Fibonacci hashing: the top bits of the product depend on both packed
// halves of the key.
size_t TPixelBitSet::Home(uint64_t Key) const { return size_t((Key * 0x9e3779b97f4a7c15ull) >> fShift); }

int32_t TPixelBitSet::FindTileSlow(uint64_t Key) const {
  // Home must not run yet: fShift is 64 here, an undefined shift for a 64-bit value.
  if (fSlots.empty()) return -1;
  const size_t mask = fSlots.size() - 1;
  for (size_t i = Home(Key);; i = (i + 1) & mask) {
    const Slot& s = fSlots[i];
    if (s.Tile < 0) return -1;
    if (s.Key == Key) {
      fLastKey = Key;
      fLastTile = s.Tile;
      return s.Tile;
    }
  }
}

void TPixelBitSet::Regrow(size_t Capacity) {
  std::vector<Slot> fresh(Capacity, Slot{0, -1});
  // 64 slots give a shift of 58, leaving six bits: 0 to 63.
  fShift = 64 - __builtin_ctzll(Capacity);
  const size_t mask = Capacity - 1;
  for (const Slot& s : fSlots) {
    if (s.Tile < 0) continue;
    size_t i = Home(s.Key);
    while (fresh[i].Tile >= 0) i = (i + 1) & mask;
    fresh[i] = s;
  }
  fSlots.swap(fresh);
}

bool TPixelBitSet::Set(int32_t X, int32_t Y) {
  const uint64_t key = TileKey(X, Y);
  int32_t t = FindTile(key);
  if (t < 0) {
    try {
      // Both allocations precede the slot's writing, so a throw leaves at most a larger table.
      // Tile 33 gives 66 > 64 and doubles it to 128.
      if ((fTiles.size() + 1) * 2 > fSlots.size()) Regrow(fSlots.empty() ? kMinSlots : fSlots.size() * 2);
      fTiles.push_back(Tile{});
    } catch (const std::bad_alloc&) {
      return false;
    }
    t = int32_t(fTiles.size() - 1);
    const size_t mask = fSlots.size() - 1;
    size_t i = Home(key);
    while (fSlots[i].Tile >= 0) i = (i + 1) & mask;
    fSlots[i] = Slot{key, t};
    fLastKey = key;
    fLastTile = t;
  }
  fTiles[size_t(t)].Rows[Y & 31] |= 1u << (X & 31);
  return true;
}

void TPixelBitSet::Reset(int32_t X, int32_t Y) {
  const int32_t t = FindTile(TileKey(X, Y));
  if (t >= 0) fTiles[size_t(t)].Rows[Y & 31] &= ~(1u << (X & 31));
}

void TPixelBitSet::Clear() {
  std::vector<Tile>().swap(fTiles);
  std::vector<Slot>().swap(fSlots);
  fShift = 64;
  // A remembered number would otherwise index the emptied fTiles.
  fLastTile = -1;
}
