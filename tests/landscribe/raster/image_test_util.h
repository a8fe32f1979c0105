// Test images made by FreeImage: palette, grey, 16-bit, 24-bit, 32-bit and
// 1-bit bitmaps with a pattern of their pixel position, saved in any format,
// and GeoTIFF tags set through FreeImage's metadata model.
#pragma once
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "landscribe/raster/Rastr_API.h"
#include "landscribe/raster/import/FreeRead.h"
#include "platform/sys/path.h"

namespace itest {

// The pattern's byte k of pixel (col, row), rows from the top.
inline uint8_t Pattern(int col, int row, int k) { return uint8_t(col * 7 + row * 13 + k * 71); }

// Bits 1, 8 (grey or palette), 16, 24 or 32.
inline FIBITMAP* MakeBitmap(int w, int h, int bits, bool palette = false) {
  FreeImage_Initialise(FALSE);
  FIBITMAP* b = bits == 16 ? FreeImage_AllocateT(FIT_UINT16, w, h, 16) : FreeImage_Allocate(w, h, bits);
  if (bits == 8 || bits == 1) {
    RGBQUAD* pal = FreeImage_GetPalette(b);
    const int n = bits == 8 ? 256 : 2;
    for (int i = 0; i < n; ++i) {
      const uint8_t g = uint8_t(bits == 8 ? i : i * 255);
      pal[i].rgbRed = palette ? uint8_t(255 - g) : g;
      pal[i].rgbGreen = palette ? uint8_t(g / 2) : g;
      pal[i].rgbBlue = palette ? uint8_t(g ^ 0x5A) : g;
      pal[i].rgbReserved = 0;
    }
  }
  const int bytes = bits / 8;
  for (int row = 0; row < h; ++row) {
    uint8_t* line = FreeImage_GetScanLine(b, h - 1 - row);
    if (bits == 1) {
      for (int c = 0; c < w; ++c)
        if ((c + row) % 2) line[c / 8] |= uint8_t(0x80 >> (c % 8));
      continue;
    }
    for (int c = 0; c < w; ++c)
      for (int k = 0; k < bytes; ++k) line[c * bytes + k] = Pattern(c, row, k);
  }
  return b;
}

inline bool Save(FIBITMAP* b, const std::string& path, FREE_IMAGE_FORMAT fif, int flags = 0) {
  const bool ok = FreeImage_Save(fif, b, sys::ToSystemPath(path).c_str(), flags) != 0;
  FreeImage_Unload(b);
  return ok;
}

inline void SetDoubleTag(FIBITMAP* b, WORD id, const char* key, const std::vector<double>& v) {
  FITAG* tag = FreeImage_CreateTag();
  FreeImage_SetTagKey(tag, key);
  FreeImage_SetTagID(tag, id);
  FreeImage_SetTagType(tag, FIDT_DOUBLE);
  FreeImage_SetTagCount(tag, DWORD(v.size()));
  FreeImage_SetTagLength(tag, DWORD(v.size() * sizeof(double)));
  FreeImage_SetTagValue(tag, v.data());
  FreeImage_SetMetadata(FIMD_GEOTIFF, b, key, tag);
  FreeImage_DeleteTag(tag);
}

// A W x H 8-bit grey TIFF written byte by byte, little-endian, with the
// GeoTIFF pixel scale and tie points given (pixels by Pattern).
inline std::string GeoTiffBytes(int w, int h, const std::vector<double>& scale, const std::vector<double>& ties) {
  std::string out;
  auto U16 = [&](uint32_t v) { out += char(v & 255), out += char((v >> 8) & 255); };
  auto U32 = [&](uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); };
  const uint32_t nEntries = 11, ifd = 8, after = ifd + 2 + nEntries * 12 + 4;
  const uint32_t scaleAt = after, tieAt = scaleAt + uint32_t(scale.size() * 8);
  const uint32_t pixAt = tieAt + uint32_t(ties.size() * 8);
  out += "II";
  U16(42);
  U32(ifd);
  U16(nEntries);
  auto Entry = [&](uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
    U16(tag), U16(type), U32(count), U32(value);
  };
  Entry(256, 4, 1, uint32_t(w));
  Entry(257, 4, 1, uint32_t(h));
  Entry(258, 3, 1, 8);
  Entry(259, 3, 1, 1);
  Entry(262, 3, 1, 1);
  Entry(273, 4, 1, pixAt);
  Entry(277, 3, 1, 1);
  Entry(278, 4, 1, uint32_t(h));
  Entry(279, 4, 1, uint32_t(w * h));
  Entry(33550, 12, uint32_t(scale.size()), scaleAt);
  Entry(33922, 12, uint32_t(ties.size()), tieAt);
  U32(0);
  for (const auto* v : {&scale, &ties})
    for (double d : *v) {
      char b[8];
      std::memcpy(b, &d, 8);
      out.append(b, 8);
    }
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) out += char(Pattern(c, r, 0));
  return out;
}

// A decoded image's row (from the top) in the file's byte order
// (blue-green-red for 24 bits).
struct Decoded {
  int w = 0, h = 0, bytes = 0;
  std::vector<std::vector<uint8_t>> rows;
};
inline Decoded Decode(const std::string& path) {
  Decoded d;
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(sys::ToSystemPath(path).c_str(), 0);
  FIBITMAP* b = FreeImage_Load(fif, sys::ToSystemPath(path).c_str(), 0);
  if (b == nullptr) return d;
  d.w = int(FreeImage_GetWidth(b)), d.h = int(FreeImage_GetHeight(b)), d.bytes = int(FreeImage_GetBPP(b) / 8);
  for (int r = 0; r < d.h; ++r) {
    const uint8_t* p = FreeImage_GetScanLine(b, d.h - 1 - r);
    d.rows.emplace_back(p, p + size_t(d.w) * size_t(d.bytes));
  }
  FreeImage_Unload(b);
  return d;
}

// Every pixel of the program raster equals the decoded image's, 3-byte
// pixels turned to red-green-blue; the head names the image's sizes.
inline void ExpectSamePixels(const std::string& raster, const std::string& image) {
  const Decoded d = Decode(image);
  ASSERT_GT(d.w, 0);
  TRastrFile f;
  ASSERT_TRUE(f.Open(raster));
  ASSERT_EQ(f.FileWidth() >= uint32_t(d.w), true);
  THeadRastr* h = nullptr;
  ASSERT_TRUE(f.GetRastrHdr(h));
  ASSERT_EQ(h->ImageWidth, d.w);
  ASSERT_EQ(h->ImageHeight, d.h);
  ASSERT_EQ(h->BytePerPixel, d.bytes);
  for (int r = 0; r < d.h; ++r) {
    uint8_t* line = nullptr;
    ASSERT_TRUE(f.GetLine(uint32_t(r + 1), line));
    std::vector<uint8_t> want = d.rows[size_t(r)];
    if (d.bytes == 3) SwapRgbLine(want.data(), d.w);
    ASSERT_EQ(std::memcmp(line, want.data(), want.size()), 0) << "row " << r;
  }
  EXPECT_TRUE(f.Close());
}

}  // namespace itest
