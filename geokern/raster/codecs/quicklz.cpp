#include "geokern/raster/codecs/quicklz.h"

#include <algorithm>
#include <cstring>

namespace raster {

namespace {

// Output bytes at the end of a block that are always literals: the coder
// starts no match there, so the decoder copies them one by one.
constexpr size_t kLiteralTail = 11;

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The five ways a match word codes its offset and length, chosen by the low
// bits of the word:
//   ..00  offset bits 2-7,            length 3,                1 byte
//   ..01  offset bits 2-15,           length 3,                2 bytes
//   ..10  offset bits 6-15,           length 3 + bits 2-5,     2 bytes
//   ..11  offset bits 7-23,           length 2 + bits 2-6,     3 bytes
//         (bits 2-6 all zero: the next form instead)
//   0000011  offset bits 15-31,       length 3 + bits 7-14,    4 bytes
struct TMatchForm {
  uint32_t offsetMask;
  uint8_t offsetShift, lengthShift;
  uint8_t lengthMask, lengthBase;
};

constexpr TMatchForm FormOf(uint32_t low7) {
  switch (low7 & 3) {
    case 0: return {0xFF, 2, 0, 0, 3};
    case 1: return {0xFFFF, 2, 0, 0, 3};
    case 2: return {0xFFFF, 6, 2, 15, 3};
    default: return low7 == 3 ? TMatchForm{0xFFFFFFFF, 15, 7, 255, 3} : TMatchForm{0xFFFFFF, 7, 2, 31, 2};
  }
}

// Looked up by the low seven bits of the word instead of tested in turn:
// the forms follow each other in no order a branch could learn.
struct TMatchForms {
  TMatchForm form[128];
  constexpr TMatchForms() : form() {
    for (uint32_t i = 0; i < 128; ++i) form[i] = FormOf(i);
  }
  constexpr const TMatchForm& operator[](uint32_t i) const { return form[i]; }
};
constexpr TMatchForms kMatchForms;

// Copies a match of `length` bytes from `offset` bytes back to out + op,
// front to back as the coder meant: a match may overlap the bytes it makes.
// Writes stay below n; the caller has checked offset <= op and
// length <= n - op.
inline void CopyMatch(uint8_t* out, size_t op, size_t offset, size_t length, size_t n) {
  uint8_t* d = out + op;
  const uint8_t* s = d - offset;
  if (offset >= 8 && op + length + 16 <= n) {
    // Whole words, each from bytes already in place; up to 15 bytes past the
    // match, all below n and rewritten later. Two words whatever the length:
    // most matches are that short, and a fixed count needs no guess.
    std::memcpy(d, s, 8);
    std::memcpy(d + 8, s + 8, 8);
    for (size_t i = 16; i < length; i += 8) std::memcpy(d + i, s + i, 8);
    return;
  }
  if (offset >= length) {
    std::memcpy(d, s, length);
    return;
  }
  // A short period repeated: each copy doubles the repeated stretch.
  size_t left = length;
  while (left) {
    const size_t c = std::min(size_t(d - s), left);
    std::memcpy(d, s, c);
    d += c;
    left -= c;
  }
}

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
      // The match word: four bytes, fewer at the very end of the block.
      const size_t avail = size_t(iend - ip);
      uint32_t f;
      if (avail >= 4) {
        f = Le32(ip);
      } else {
        uint8_t word[4] = {0, 0, 0, 0};
        std::memcpy(word, ip, avail);
        f = Le32(word);
      }
      const TMatchForm& form = kMatchForms[f & 127];
      const size_t offset = (f & form.offsetMask) >> form.offsetShift;
      const size_t length = ((f >> form.lengthShift) & form.lengthMask) + form.lengthBase;
      // The length of the word itself, in arithmetic: on the path from one
      // item to the next, where a table load would wait.
      const size_t used = 1 + ((f & 3) != 0) + ((f & 3) == 3) + ((f & 127) == 3);
      if ((used > avail) | (offset - 1 >= op) | (length > n - op)) return 0;
      ip += used;
      CopyMatch(out, op, offset, length, n);
      op += length;
    } else {
      if (n - op <= kLiteralTail) break;
      // Literals come in runs of up to four, one control bit each, the
      // decision to leave for the tail taken before each run. Where the
      // control word holds eight or more literal bits, the runs of four that
      // all start before the tail are taken in one copy.
      const unsigned zeros = control ? unsigned(__builtin_ctz(control)) : 31u;
      unsigned run;
      if (zeros >= 8) {
        run = 4 * unsigned(std::min<size_t>(zeros / 4, (n - op - kLiteralTail + 3) / 4));
      } else {
        const uint32_t low = control & 15;
        run = low ? unsigned(__builtin_ctz(low)) : 4u;
      }
      const size_t avail = size_t(iend - ip);
      if (avail >= 32 && n - op >= 32) {
        // Room on both sides for one fixed-size copy of the longest run.
        std::memcpy(out + op, ip, 32);
      } else {
        if (avail < run || n - op < run) return 0;
        std::memcpy(out + op, ip, run);
      }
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
