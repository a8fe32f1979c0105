#include "geokern/raster/codecs/quicklz.h"

#include <cstring>

namespace raster {

namespace {

// Output bytes at the end of a block that are always literals: the coder
// starts no match there, so the decoder copies them one by one.
constexpr size_t kLiteralTail = 11;

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

bool QlzReadHeader(const uint8_t* data, size_t size, TQlzHeader& header) {
  if (!data || size < 1) return false;
  const uint8_t flag = data[0];
  header.compressed = (flag & 1) != 0;
  if (flag & 2) {
    if (size < 9) return false;
    header.headerSize = 9;
    header.compressedSize = Le32(data + 1);
    header.decompressedSize = Le32(data + 5);
  } else {
    if (size < 3) return false;
    header.headerSize = 3;
    header.compressedSize = data[1];
    header.decompressedSize = data[2];
  }
  return true;
}

size_t QlzDecompress(const uint8_t* data, size_t size, uint8_t* out, size_t capacity) {
  TQlzHeader h;
  if (!QlzReadHeader(data, size, h)) return 0;
  const size_t n = h.decompressedSize;
  if (n == 0 || n > capacity || !out) return 0;
  if (!h.compressed) {
    if (n > size - h.headerSize) return 0;
    std::memcpy(out, data + h.headerSize, n);
    return n;
  }
  // The compressed size covers the header; reading stops there.
  if (h.compressedSize < h.headerSize || h.compressedSize > size) return 0;
  const uint8_t* ip = data + h.headerSize;
  const uint8_t* const iend = data + h.compressedSize;
  size_t op = 0;
  uint32_t control = 1;
  for (;;) {
    if (control == 1) {
      if (iend - ip < 4) return 0;
      control = Le32(ip);
      ip += 4;
    }
    if (control & 1) {
      control >>= 1;
      // The match word: up to four bytes, fewer at the very end of the block.
      const size_t avail = size_t(iend - ip);
      uint8_t word[4] = {0, 0, 0, 0};
      std::memcpy(word, ip, avail < 4 ? avail : 4);
      const uint32_t f = Le32(word);
      size_t offset, length, used;
      if ((f & 3) == 0) {
        offset = (f & 255) >> 2, length = 3, used = 1;
      } else if ((f & 2) == 0) {
        offset = (f & 65535) >> 2, length = 3, used = 2;
      } else if ((f & 1) == 0) {
        offset = (f & 65535) >> 6, length = ((f >> 2) & 15) + 3, used = 2;
      } else if ((f & 127) != 3) {
        offset = (f >> 7) & 131071, length = ((f >> 2) & 31) + 2, used = 3;
      } else {
        offset = f >> 15, length = ((f >> 7) & 255) + 3, used = 4;
      }
      if (used > avail || offset == 0 || offset > op || length > n - op) return 0;
      ip += used;
      // Front to back: a match may overlap the bytes it produces.
      const uint8_t* from = out + op - offset;
      if (offset >= length) {
        std::memcpy(out + op, from, length);
      } else {
        for (size_t i = 0; i < length; ++i) out[op + i] = from[i];
      }
      op += length;
    } else {
      if (n - op <= kLiteralTail) break;
      const uint32_t low = control & 15;
      const unsigned run = low ? unsigned(__builtin_ctz(low)) : 4u;
      if (size_t(iend - ip) < run) return 0;
      std::memcpy(out + op, ip, run);
      ip += run;
      op += run;
      control >>= run;
    }
  }
  while (op < n) {
    if (control == 1) {
      if (iend - ip < 4) return 0;
      ip += 4;
      control = 1u << 31;
    }
    if (ip >= iend) return 0;
    out[op++] = *ip++;
    control >>= 1;
  }
  return n;
}

}  // namespace raster
