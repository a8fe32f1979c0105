#include "geokern/raster/codecs/quicklz.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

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

// The same forms looked up by the word's low byte, which holds the length of
// every form but the longest and, with the mask, the offset of all five:
// one read of a small table, where the chain from one word to the next
// does not wait for it. A length of 0 marks the longest form.
struct TByteForm {
  uint32_t offsetMask;
  uint8_t offsetShift, length;
};
struct TByteForms {
  TByteForm form[256];
  constexpr TByteForms() : form() {
    for (uint32_t i = 0; i < 256; ++i) {
      const TMatchForm f = FormOf(i & 127);
      const uint32_t length = (i & 127) == 3 ? 0 : f.lengthBase + ((i >> f.lengthShift) & f.lengthMask);
      form[i] = {f.offsetMask, f.offsetShift, uint8_t(length)};
    }
  }
  constexpr const TByteForm& operator[](uint32_t i) const { return form[i]; }
};
constexpr TByteForms kByteForms;
// The bits of a match word by its low three bits, a byte each: 8, 16, 16
// or 24 (the longest form, 32, is told apart by the table above).
constexpr uint64_t kWordBits = 0x1810100818101008u;

// v >> (count mod 64). The processor's shift takes the count so, and the
// compiler, not knowing that the count is already below 64 in the uses
// here, would mask it again on the path from one match word to the next.
inline uint64_t ShiftRight(uint64_t v, uint64_t count) {
#if defined(__x86_64__)
  asm("shrq %%cl, %0" : "+r"(v) : "c"(count));
  return v;
#else
  return v >> (count & 63);
#endif
}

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

// Eight bytes as a little-endian number, read and written unaligned.
inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}
inline void Store64(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}
// Sixteen bytes, all read before any is written.
inline void Copy16(uint8_t* d, const uint8_t* s) {
  uint8_t t[16];
  std::memcpy(t, s, 16);
  std::memcpy(d, t, 16);
}

// A match that repeats a period shorter than a word: the word that holds
// the period's bytes over and over from its first byte, and the step, the
// largest multiple of the period within a word, at which that word is stored
// again and again.
struct TShortPeriod {
  uint64_t repeat = 0;  // the period's bytes times this: the word
  uint8_t step = 0;
};
struct TShortPeriods {
  TShortPeriod p[8];
  constexpr TShortPeriods() : p() {
    for (uint32_t period = 1; period < 8; ++period) {
      for (uint32_t k = 0; k * period < 8; ++k) p[period].repeat |= uint64_t(1) << (8 * period * k);
      p[period].step = uint8_t(8 / period * period);
    }
  }
};
constexpr TShortPeriods kShortPeriods;

// The longest match a word codes, and how far the copies below may write
// past the end of a match or a literal run.
constexpr size_t kMaxMatch = 258;
constexpr size_t kCopyOvershoot = 32;
// The most a control word's items read: a literal bit takes one byte, a
// match bit at most four, and the literal copies read 32 bytes at once.
constexpr size_t kGroupInput = 4 + 31 * 4 + 32;
// The most output a control word's items make: 31 items, each a match with
// a literal after it at the most.
constexpr size_t kWordOutput = 31 * (kMaxMatch + 1);

// Copies a match far from the end of the output with fixed-size moves that
// may write up to kCopyOvershoot bytes past it. Each move reads only bytes
// already in place: 16 at a time from 16 or more back, 8 at a time from 8
// or more back, and a period shorter than 8 is put together in a word.
// Matches longer than 32 bytes go on 32 bytes a turn: the long matches of
// map-like pictures then take a quarter of the turns (a period below 8) or
// half of them.
inline void CopyMatchFar(uint8_t* d, size_t offset, size_t length) {
  const uint8_t* s = d - offset;
  if (__builtin_expect(offset >= 16, 1)) {
    // Two moves whatever the length: most matches are that short.
    Copy16(d, s);
    Copy16(d + 16, s + 16);
    if (__builtin_expect(length > 32, 0))
      for (size_t i = 32; i < length; i += 32) {
        Copy16(d + i, s + i);
        Copy16(d + i + 16, s + i + 16);
      }
  } else if (offset >= 8) {
    // Four words whatever the length, as above: a loop whose count follows
    // the length would end at a different turn for each match, and the
    // short periods are common enough in images for that to cost.
    Store64(d, Load64(s));
    Store64(d + 8, Load64(s + 8));
    Store64(d + 16, Load64(s + 16));
    Store64(d + 24, Load64(s + 24));
    if (__builtin_expect(length > 32, 0))
      for (size_t i = 32; i < length; i += 32) {
        Store64(d + i, Load64(s + i));
        Store64(d + i + 8, Load64(s + i + 8));
        Store64(d + i + 16, Load64(s + i + 16));
        Store64(d + i + 24, Load64(s + i + 24));
      }
  } else {
    // The word's bytes past the period are not yet written: masked off.
    const TShortPeriod& sp = kShortPeriods.p[offset];
    const uint64_t w = (Load64(s) & ((uint64_t(1) << (8 * offset)) - 1)) * sp.repeat;
    const size_t step = sp.step;
    // Four words, 20 to 32 bytes, whatever the length, as above.
    Store64(d, w);
    Store64(d + step, w);
    Store64(d + 2 * step, w);
    Store64(d + 3 * step, w);
    if (__builtin_expect(length > 4 * step, 0))
      for (size_t i = 4 * step; i < length; i += 4 * step) {
        Store64(d + i, w);
        Store64(d + i + step, w);
        Store64(d + i + 2 * step, w);
        Store64(d + i + 3 * step, w);
      }
  }
}

#if defined(__x86_64__)
// A match put together with a byte shuffle (SSSE3's pshufb), for processors
// that have it: the first 16 bytes are the first `offset` bytes before the
// match repeated, which covers every period below 16 without a branch to
// tell them apart (a branch the heights' matches of two bytes back mispredict
// often and dearly). Each row gives the shuffle's byte numbers for a period
// below 16 (16: the bytes as they are), the longest match that one shuffle
// and one plain move of 16 bytes make, and the step, the largest multiple of
// the period within 16, at which the shuffled bytes are stored again and
// again for a longer match.
struct alignas(32) TPeriodRow {
  uint8_t index[16] = {};
  uint8_t limit = 0, step = 0;
  uint8_t padding[14] = {};
};
struct TPeriodRows {
  TPeriodRow row[17];
  constexpr TPeriodRows() : row() {
    for (uint32_t p = 1; p <= 16; ++p) {
      for (uint32_t i = 0; i < 16; ++i) row[p].index[i] = uint8_t(i % p);
      row[p].limit = p < 16 ? 16 : 32;
      row[p].step = uint8_t(16 / p * p);
    }
  }
};
constexpr TPeriodRows kPeriodRows;

inline void CopyMatchShuffled(uint8_t* d, size_t offset, size_t length) {
  const TPeriodRow& row = kPeriodRows.row[offset < 16 ? offset : 16];
  const uint8_t* s = d - offset;
  // Bytes from s + offset on are not yet written; the shuffle takes none
  // of them.
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  // Written out rather than as the intrinsic, which the compiler allows only
  // in code built for the processors that have it; this code runs only on
  // them (see QlzDecompress).
  asm("pshufb %1, %0" : "+x"(v) : "m"(row.index));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)));
  if (__builtin_expect(length > row.limit, 0)) {
    if (offset >= 16) {
      // On as the plain moves go: 32 bytes a turn, from bytes in place.
      for (size_t i = 32; i < length; i += 32) {
        Copy16(d + i, s + i);
        Copy16(d + i + 16, s + i + 16);
      }
    } else {
      // The period's bytes again at each step, over the bytes the plain
      // move put past the first 16, two steps a turn; the last store ends
      // at most 2 * 15 + 1 bytes past the match, inside the overshoot.
      const size_t step = row.step;
      for (size_t i = step; i < length; i += 2 * step) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + step), v);
      }
    }
  }
}
#endif

// A match far from the output's end, with shuffles or plain moves.
template <bool kShuffles>
inline void CopyMatchFarAs(uint8_t* d, size_t offset, size_t length) {
#if defined(__x86_64__)
  if constexpr (kShuffles) {
    CopyMatchShuffled(d, offset, length);
    return;
  }
#endif
  CopyMatchFar(d, offset, length);
}

// Decodes items while the whole of a control word's items lies inside the
// block and the output has room for the longest match and the copies'
// overshoot: no item then needs its own test of either end, only of its
// match offset. Leaves ip, op and control where the careful loop takes
// over: at the first control word too near the block's end, at the first
// item too near the output's end, or at a control word of 0 (literals
// without end). False when a match reaches before the output's start.
template <bool kShuffles>
[[nodiscard]] bool DecodeFar(const uint8_t*& ip, const uint8_t* iend, uint8_t* out, size_t n, size_t& op,
                             uint32_t& control) {
  if (n < kMaxMatch + kCopyOvershoot || size_t(iend - ip) < kGroupInput) return true;
  const uint8_t* const ipLimit = iend - kGroupInput;
  const size_t oLimit = n - kMaxMatch - kCopyOvershoot;
  size_t o = op;
  // The eight bytes at ip, and the next item's four taken from them: the
  // next match word is known from the length of this one, without waiting
  // for a read from the new ip.
  uint64_t window = Load64(ip);
  uint32_t f = uint32_t(window);
  bool bad = false;  // a match reached before the output's start
  // One match of a word of matches only; false when it reaches before the
  // output's start.
  const auto onlyMatch = [&]() __attribute__((always_inline)) {
    const TByteForm& form = kByteForms[f & 255];
    size_t length = form.length;
    const size_t offset = (f & form.offsetMask) >> form.offsetShift;
    uint64_t bits = ShiftRight(kWordBits, uint64_t(f) << 3);
    if (__builtin_expect(length == 0, 0)) {
      length = ((f >> 7) & 255) + 3;
      bits = 32;
    }
    ip += (bits >> 3) & 7;
    f = uint32_t(ShiftRight(window, bits));
    window = Load64(ip);
    if (__builtin_expect(offset - 1 >= o, 0)) return bad = true, false;
    CopyMatchFarAs<kShuffles>(out + o, offset, length);
    o += length;
    return true;
  };
  // The item at the low bit of control; false when the careful loop is to
  // take over or the block is bad.
  const auto item = [&]() __attribute__((always_inline)) {
    if (control & 1) {
      const TByteForm& form = kByteForms[f & 255];
      size_t length = form.length;
      const size_t offset = (f & form.offsetMask) >> form.offsetShift;
      // The shift count takes the low six bits: the low three of the word
      // times eight, which pick its byte of kWordBits.
      uint64_t bits = ShiftRight(kWordBits, uint64_t(f) << 3);
      // A single literal after the match is taken with it, without a branch:
      // most literals of height tiles come alone between matches, and each
      // was a mispredicted branch when taken as an item of its own. The byte
      // before the next item is written past the match whether or not it is
      // a literal: below the overshoot, rewritten later if not.
      control >>= 1;
      uint64_t lit = ~control & 1;
      if (__builtin_expect(length == 0, 0)) {
        length = ((f >> 7) & 255) + 3;
        bits = 32;
        // A four-byte word and a literal would leave too few of the eight
        // bytes read for the next word: the literal is taken on its own.
        lit = 0;
      }
      const uint64_t used = bits + 8 * lit;
      ip += (used >> 3) & 7;
      f = uint32_t(ShiftRight(window, used));
      window = Load64(ip);
      if (__builtin_expect(offset - 1 >= o, 0)) return bad = true, false;
      CopyMatchFarAs<kShuffles>(out + o, offset, length);
      o += length;
      out[o] = ip[-1];
      o += lit;
      control >>= lit;
      return true;
    }
    // A match on the last bit of a damaged control word (a word of 1,
    // without the high end marker) leaves no bit: literals without end,
    // which the careful loop takes.
    if (__builtin_expect(control == 0, 0)) return false;
    // Every literal up to the next match bit at once: the output is far
    // from the tail, so each run of four would be taken.
    const unsigned run = unsigned(__builtin_ctz(control));
    Copy16(out + o, ip);
    Copy16(out + o + 16, ip + 16);
    ip += run;
    o += run;
    control >>= run;
    window = Load64(ip);
    f = uint32_t(window);
    return true;
  };
  for (;;) {
    if (control == 1) {
      if (ip > ipLimit) break;
      control = f;
      f = uint32_t(window >> 32);
      ip += 4;
      window = Load64(ip);
      if (__builtin_expect(control == 0, 0)) break;
      // Where the output has room for the most a whole word can make, its
      // items go without a test of the output's end each.
      const bool roomy = o + kWordOutput <= oLimit;
      if (control == 0xFFFFFFFFu) {
        // A word of 31 matches, common in both tile kinds: no literal to
        // look for after each, and a count the branch predictor learns in
        // place of the end of the word. Near the output's end the rest of
        // the word is left in control for the loops after.
        unsigned k = 0;
        if (__builtin_expect(roomy, 1)) {
          for (; k < 31; ++k)
            if (!onlyMatch()) return false;
        } else {
          for (; k < 31; ++k) {
            if (o > oLimit) break;
            if (!onlyMatch()) return false;
          }
        }
        if (__builtin_expect(k < 31, 0)) {
          control = 0xFFFFFFFFu >> k;
          break;
        }
        control = 1;
        continue;
      }
      if (__builtin_expect(roomy, 1)) {
        do {
          if (!item()) goto handOver;
        } while (control != 1);
        continue;
      }
    }
    if (__builtin_expect(o > oLimit, 0)) break;
    if (!item()) break;
  }
handOver:
  if (bad) return false;
  op = o;
  return true;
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
  return QlzDecompress(data, size, out, capacity, TQlzCopies::Best);
}

size_t QlzDecompress(const uint8_t* data, size_t size, uint8_t* out, size_t capacity, TQlzCopies copies) {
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
#if defined(__x86_64__)
  // Asked once; the processor model is read first, as a decoding during
  // the program's static set-up would come before the library reads it.
  static const bool kHasShuffles = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
  }();
  const bool shuffles = copies == TQlzCopies::Best && kHasShuffles;
#else
  const bool shuffles = false;
#endif
  if (!(shuffles ? DecodeFar<true>(ip, iend, out, n, op, control) : DecodeFar<false>(ip, iend, out, n, op, control)))
    return 0;
  // Near either end every item is tested on its own.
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
