// The colouring of heights in a 65536-entry palette, entry i holding the
// signed 16-bit height int16(i): fixed colours for the marked, undefined and
// ocean values, greys for land and blues for sea depths, spread over the
// heights that occur by their counts.
#include <cstdint>

#include "geokern/raster/palette/palette.h"

namespace raster {

namespace {

constexpr int32_t kLandLow = -19999, kLandHigh = 9996, kLandWhiteEnd = 9997;
constexpr int32_t kSeaLow = -32767, kSeaHigh = -20001, kSeaEnd = -20000;
constexpr int32_t kOcean = 9998, kUndefined = 9999, kMarked = 10000;
constexpr int32_t kLandClasses = 64, kSeaClasses = 32;
constexpr int32_t kSeaBase = 48;  // the darkest blue of the depth scale

int32_t EntryOf(int32_t height) { return int32_t(uint16_t(int16_t(height))); }

// Level base + (v - p) * ((255 - base) div (q - p)). Where the range spans
// more values than there are levels that step is 0 and would give one level
// to the whole range: there the level is base + (v - p) * (255 - base) div (q - p).
uint8_t Level(int32_t base, int32_t v, int32_t p, int32_t q) {
  const int64_t span = int64_t(q) - p, room = 255 - base;
  const int64_t step = room / span;
  if (step == 0) return uint8_t(base + (int64_t(v) - p) * room / span);
  return uint8_t(base + (int64_t(v) - p) * step);
}

// The heights of [low, high] with a non-zero count: the lowest, the highest,
// how many (height 0 not counted) and the sum of their counts (height 0 not
// counted). Counts come from files: the sum wraps rather than overflow.
struct TSpread {
  int32_t lo = 0, hi = 0;
  int32_t n = 0;
  int64_t total = 0;
  bool any = false;
};

TSpread Spread(TPalette& p, int32_t low, int32_t high) {
  TSpread s;
  uint64_t total = 0;
  for (int32_t h = low; h <= high; ++h) {
    const int64_t c = p.Entry(EntryOf(h)).count;
    if (c == 0) continue;
    if (!s.any) s.lo = h, s.any = true;
    s.hi = h;
    if (h != 0) ++s.n, total += uint64_t(c);
  }
  s.total = int64_t(total);
  return s;
}

// Walks the heights lo .. hi (without 0) into `classes` classes of about
// equal counts; class k gets the level base + k * step via colour(h, level).
template <class Colour>
void Equalise(TPalette& p, const TSpread& s, int32_t classes, int32_t base, Colour colour) {
  const int32_t step = (255 - base) / (classes - 1);
  // Wrapping arithmetic: a damaged histogram may hold any counts.
  uint64_t quota = uint64_t(s.total / classes), classSum = 0, running = 0;
  int32_t k = 0;
  for (int32_t h = s.lo; h <= s.hi; ++h) {
    if (h == 0) continue;
    if (k < classes - 1) {
      colour(h, uint8_t(base + k * step));
      const uint64_t c = uint64_t(p.Entry(EntryOf(h)).count);
      classSum += c;
      running += c;
      if (int64_t(classSum) >= int64_t(quota)) {
        quota = uint64_t(int64_t(uint64_t(s.total) - running) / (classes - k));
        ++k;
        classSum = 0;
      }
    } else {
      colour(h, uint8_t(base + (classes - 1) * step));
    }
  }
}

}  // namespace

void TPalette::SetDefaultHeightColours() {
  for (int32_t i = 0; i < Size(); ++i) {
    RGBHISTO& e = entries_[i];
    e.count = 0;
    const int32_t h = int16_t(uint16_t(i));
    if (h >= kMarked) Put(i, 128, 0, 128);
    else if (h == kUndefined) Put(i, 255, 0, 0);
    else if (h == kOcean) Put(i, 0, 128, 128);
    else if (h == 0) Put(i, 0, 128, 0);
    else if (h < kSeaEnd) Put(i, 0, 0, 32);
    else Put(i, 0, 0, 0);
  }
}

void TPalette::ColourFromHistogram() {
  auto grey = [this](int32_t h, uint8_t v) { Put(EntryOf(h), v, v, v); };
  auto blue = [this](int32_t h, uint8_t v) { Put(EntryOf(h), 0, 0, v); };

  const TSpread land = Spread(*this, kLandLow, kLandHigh);
  if (land.n > 0) {
    for (int32_t h = kLandLow; h <= land.lo; ++h) grey(h, 0);
    for (int32_t h = land.hi; h <= kLandWhiteEnd; ++h) grey(h, 255);
    if (land.n > kLandClasses) {
      Equalise(*this, land, kLandClasses, 0, grey);
    } else if (land.lo != land.hi) {
      for (int32_t h = land.lo; h <= land.hi; ++h) grey(h, Level(0, h, land.lo, land.hi));
    }
  }

  const TSpread sea = Spread(*this, kSeaLow, kSeaHigh);
  if (sea.n > 0) {
    for (int32_t h = kSeaLow; h <= sea.lo; ++h) blue(h, kSeaBase);
    for (int32_t h = sea.hi; h <= kSeaEnd; ++h) blue(h, 255);
    if (sea.n > kSeaClasses) {
      Equalise(*this, sea, kSeaClasses, kSeaBase, blue);
    } else if (sea.lo != sea.hi) {
      for (int32_t h = sea.lo; h <= sea.hi; ++h) blue(h, Level(kSeaBase, h, sea.lo, sea.hi));
    }
  }

  Put(EntryOf(0), 0, 128, 0);
  Put(EntryOf(kOcean), 0, 128, 128);
}

}  // namespace raster
