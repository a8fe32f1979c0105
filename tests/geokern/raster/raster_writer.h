// A raster file writer for the tests: stored, QuickLZ and JPEG tiles, with
// or without a tile table, absent tiles, and the program's longer head. The
// library itself writes only stored rasters. The QuickLZ coder here is a
// plain greedy one of our own that uses every match form the decoder knows.
#pragma once
#include <turbojpeg.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "geokern/raster/rasterfile.h"

namespace rtest {

// Holds one reference on an interface object and releases it.
template <class I>
struct Held {
  I* p;
  explicit Held(I* q) : p(q) {
    if (p) p->AddRef();
  }
  ~Held() {
    if (p) p->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  I* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

inline void PutLe32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
}

// One coded match: the bytes of the shortest form that holds it.
inline void PutMatch(std::string& s, uint32_t offset, uint32_t length) {
  uint32_t f;
  int used;
  if (length == 3 && offset < 64) {
    f = offset << 2, used = 1;
  } else if (length == 3 && offset < 16384) {
    f = offset << 2 | 1, used = 2;
  } else if (length <= 18 && offset < 1024) {
    f = offset << 6 | (length - 3) << 2 | 2, used = 2;
  } else if (length <= 33 && offset < 131072) {
    f = offset << 7 | (length - 2) << 2 | 3, used = 3;
  } else {
    f = offset << 15 | (length - 3) << 7 | 3, used = 4;
  }
  for (int i = 0; i < used; ++i) s.push_back(char(f >> (8 * i)));
}

// A QuickLZ block of the n bytes at data: compressed when that is shorter,
// else stored; a 3-byte header when both sizes fit a byte. Matches are the
// longest found among the last kDepth places with the same three bytes.
inline std::string QlzCompress(const uint8_t* data, size_t n) {
  constexpr size_t kTail = 11, kMaxLen = 258, kMaxOffset = 131071, kDepth = 16;
  std::string body;
  std::vector<int64_t> head(1 << 16, -1), prev(n, -1);
  auto hash = [&](size_t p) { return (uint32_t(data[p]) | data[p + 1] << 8 | data[p + 2] << 16) * 2654435761u >> 16; };
  auto insert = [&](size_t p) {
    if (p + 3 > n) return;
    const uint32_t h = hash(p);
    prev[p] = head[h];
    head[h] = int64_t(p);
  };
  size_t ctrlAt = 0;
  uint32_t ctrl = 0;
  int items = 31;  // a control word is opened before the first item
  auto item = [&](bool match) {
    if (items == 31) {
      ctrlAt = body.size();
      body.append(4, '\0');
      ctrl = 0;
      items = 0;
    }
    if (match) ctrl |= 1u << items;
    ++items;
    const uint32_t w = ctrl | 1u << 31;
    std::memcpy(&body[ctrlAt], &w, 4);
  };
  size_t p = 0;
  while (p < n) {
    size_t len = 0, off = 0;
    if (n - p > kTail && p + 3 <= n) {
      int64_t c = head[hash(p)];
      for (size_t d = 0; d < kDepth && c >= 0 && p - size_t(c) <= kMaxOffset; ++d, c = prev[size_t(c)]) {
        size_t l = 0;
        while (l < kMaxLen && p + l < n && data[size_t(c) + l] == data[p + l]) ++l;
        if (l > len) len = l, off = p - size_t(c);
      }
    }
    if (len >= 3) {
      item(true);
      PutMatch(body, uint32_t(off), uint32_t(len));
      for (size_t k = 0; k < len; ++k) insert(p + k);
      p += len;
    } else {
      item(false);
      insert(p);
      body.push_back(char(data[p++]));
    }
  }
  const bool compressed = body.size() < n;
  const std::string& payload = compressed ? body : std::string(reinterpret_cast<const char*>(data), n);
  const bool longHead = payload.size() + 3 > 255 || n > 255;
  const size_t total = payload.size() + (longHead ? 9 : 3);
  std::string out;
  out.push_back(char((compressed ? 1 : 0) | (longHead ? 2 : 0)));
  if (longHead) {
    PutLe32(out, uint32_t(total));
    PutLe32(out, uint32_t(n));
  } else {
    out.push_back(char(total));
    out.push_back(char(n));
  }
  return out + payload;
}
inline std::string QlzCompress(const std::string& s) {
  return QlzCompress(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// A JPEG image of width x height RGB cells.
inline std::string JpegCompress(const std::string& rgb, int width, int height, int quality = 90) {
  tjhandle h = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  std::string out;
  if (tjCompress2(h, reinterpret_cast<const unsigned char*>(rgb.data()), width, 0, height, TJPF_RGB, &buf, &size,
                  TJSAMP_420, quality, 0) == 0)
    out.assign(reinterpret_cast<const char*>(buf), size);
  tjFree(buf);
  tjDestroy(h);
  return out;
}

struct TRasterLayout {
  int64_t width = 100, height = 70;  // image
  int64_t frameW = 32, frameH = 32;  // tile
  int64_t bpp = 2;
  int32_t compression = raster::kCompressionStored;
  bool table = false;       // a tile table at byte 264, tiles behind it
  int64_t dataOffset = 264;  // where the first tile (or the table) starts; 4268 for the program's head
  std::vector<int64_t> absent;  // tile numbers left out (with a table)
  int jpegQuality = 90;
};

inline int64_t TilesAcross(const TRasterLayout& s) { return (s.width + s.frameW - 1) / s.frameW; }
inline int64_t TilesDown(const TRasterLayout& s) { return (s.height + s.frameH - 1) / s.frameH; }

// The value byte b of the cell at (col, row), padding included.
inline uint8_t CellByte(int64_t col, int64_t row, int64_t b) { return uint8_t(col * 7 + row * 13 + b * 101 + (col * row) % 5); }

// Smooth cells for JPEG tiles, which are only near the original.
inline uint8_t SmoothByte(int64_t col, int64_t row, int64_t b) { return uint8_t(col * 2 + row * 3 + b * 60); }

// The decoded bytes of tile k.
inline std::string TileBytes(const TRasterLayout& s, int64_t k, const std::function<uint8_t(int64_t, int64_t, int64_t)>& f) {
  const int64_t tc = k % TilesAcross(s), tr = k / TilesAcross(s);
  std::string t;
  for (int64_t y = 0; y < s.frameH; ++y)
    for (int64_t x = 0; x < s.frameW; ++x)
      for (int64_t b = 0; b < s.bpp; ++b) t.push_back(char(f(tc * s.frameW + x, tr * s.frameH + y, b)));
  return t;
}

// The file's bytes; `coded`, when given, receives each tile's data as stored.
inline std::string BuildRaster(const TRasterLayout& s, std::vector<std::string>* coded = nullptr) {
  const int64_t count = TilesAcross(s) * TilesDown(s);
  std::string file(size_t(s.dataOffset), '\0');
  // The program's reference-point block between the head and the data.
  for (size_t i = 264; i < file.size(); ++i) file[i] = char(0xA5);
  int64_t tableAt = 0;
  if (s.table) {
    tableAt = s.dataOffset;
    file.append(size_t(count * 12), '\0');
  }
  const auto fill = s.compression == raster::kCompressionJpeg ? SmoothByte : CellByte;
  for (int64_t k = 0; k < count; ++k) {
    std::string raw = TileBytes(s, k, fill);
    std::string data = s.compression == raster::kCompressionQuickLz ? QlzCompress(raw)
                       : s.compression == raster::kCompressionJpeg
                           ? JpegCompress(raw, int(s.frameW), int(s.frameH), s.jpegQuality)
                           : raw;
    if (coded) coded->push_back(data);
    bool gone = false;
    for (int64_t a : s.absent) gone |= a == k;
    if (s.table) {
      RASTERTILE e{gone ? 0 : int64_t(file.size()), gone ? 0 : int32_t(data.size())};
      std::memcpy(&file[size_t(tableAt + k * 12)], &e, 12);
    }
    if (!gone || !s.table) file += data;
  }
  THeadRastr h{};
  std::memcpy(h.Code, "_raster_", 8);
  h.FileSize = int64_t(file.size());
  h.HeadSize = s.dataOffset > 264 && !s.table ? s.dataOffset : 264;
  h.Version = s.dataOffset > 264 ? 100 : 0;
  h.Compression = s.compression;
  h.ImageWidth = s.width, h.ImageHeight = s.height;
  h.FrameWidth = s.frameW, h.FrameHeight = s.frameH;
  h.BytePerPixel = s.bpp;
  h.TableOffset = tableAt;
  h.DataOffset = s.dataOffset;
  std::memcpy(&file[0], &h, sizeof h);
  return file;
}

}  // namespace rtest
