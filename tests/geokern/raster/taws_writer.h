// Terrain tiles and tile lists written by the tests themselves.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "geokern/raster/terrain/tawsmap.h"

namespace tawstest {

// The bytes of a tile of side n whose height at (col, row) is h(col, row).
inline std::string TileBytes(int32_t n, int32_t westDeg, int32_t northDeg,
                             const std::function<int16_t(int32_t, int32_t)>& h) {
  raster::TTawsHead head{};
  head.Format = 1;
  std::memcpy(head.Source, "UNKNOWN", 7);
  head.FileSize = head.FileSize2 = int32_t(140 + 2 * int64_t(n) * n);
  head.Day = 1;
  head.North = northDeg * 3600;
  head.West = westDeg * 3600;
  head.South = head.North - 3600;
  head.East = head.West + 3600;
  head.Size = head.Size2 = n;
  head.MinHeight = -1;
  head.MaxHeight = -1;
  std::string s(reinterpret_cast<const char*>(&head), sizeof head);
  s.resize(sizeof head + 2 * size_t(n) * size_t(n));
  for (int32_t r = 0; r < n; ++r)
    for (int32_t c = 0; c < n; ++c) {
      int16_t v = h(c, r);
      std::memcpy(&s[sizeof head + 2 * (size_t(r) * size_t(n) + size_t(c))], &v, 2);
    }
  return s;
}

// A height that tells the tile and the place apart.
inline int16_t Mark(int32_t westDeg, int32_t northDeg, int32_t col, int32_t row) {
  return int16_t((col * 3 + row * 7 + westDeg * 101 + northDeg * 37) % 5000);
}

inline int16_t HeightAt(const std::string& tile, int32_t n, int32_t col, int32_t row) {
  int16_t v;
  std::memcpy(&v, &tile[140 + 2 * (size_t(row) * size_t(n) + size_t(col))], 2);
  return v;
}

inline int32_t Int32At(const std::string& bytes, size_t offset) {
  int32_t v;
  std::memcpy(&v, &bytes[offset], 4);
  return v;
}

}  // namespace tawstest
