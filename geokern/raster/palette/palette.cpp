/*
 * Turns rows of cell values into 3-byte colours and finds the entry nearest to a given colour.
 * Each colour is held twice, in the entries and as a 32-bit word. Put writes both so that they
 * agree; the conversion reads the words, and the nearest-colour search builds its buckets from
 * them on first use. SetValue drops those buckets, but Put does not, so direct calls of Put belong
 * before the first search.
 */
#include "geokern/raster/palette/palette.h"

#include <cstring>
#include <new>

namespace raster {

namespace {

// Blue takes the lowest byte: r 1, g 2, b 3 give 0x010203, which a little-endian machine stores as
// 3, 2, 1.
uint32_t Word(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16; }

// count colours of 3 bytes from the words that index(k) picks for cell k.
// Every colour but the last is stored as 4 bytes, the fourth overwritten by
// the next colour; the last one as exactly 3.
template <class Index>
void Expand(uint8_t* out, int32_t count, const uint32_t* words, Index index) {
  // count must be at least 1, or the last copy would land before out; ToRgb refuses smaller
  // counts.
  const int32_t body = count - 1;
  for (int32_t k = 0; k < body; ++k) std::memcpy(out + 3 * size_t(k), &words[index(k)], 4);
  std::memcpy(out + 3 * size_t(body), &words[index(body)], 3);
}

int64_t SquaredDistance(int32_t r, int32_t g, int32_t b, const PALETTERGB& c) {
  const int64_t dr = r - c.r, dg = g - c.g, db = b - c.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

TPaletteIndex::TPaletteIndex(const std::vector<uint32_t>& words)
    : starts_(size_t(kBuckets) + 1, 0), entries_(words.size()) {
  auto bucketOf = [](uint32_t w) {
    const int32_t k = Bucket(uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w));
    if (k < 0 || k >= kBuckets) throw "error in algorithm";
    return k;
  };
  // A counting sort: bucket k is counted in slot k + 1, so the running sum leaves its first offset
  // in slot k. Colours in buckets 0, 2, 0 give starts 0, 2, 2, 3, and bucket 1 is empty.
  for (uint32_t w : words) ++starts_[size_t(bucketOf(w)) + 1];
  for (size_t k = 1; k < starts_.size(); ++k) starts_[k] += starts_[k - 1];
  std::vector<int32_t> next(starts_.begin(), starts_.end() - 1);
  for (size_t i = 0; i < words.size(); ++i) {
    const uint32_t w = words[i];
    entries_[size_t(next[size_t(bucketOf(w))]++)] = {int64_t(i), uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16)};
  }
}

TPalette::TPalette(int32_t n) {
  if (n < 0 || n > kMaxEntries) throw "can't create palette";
  entries_.Resize(n);
  if (n > 0) std::memset(entries_.Data(), 0, size_t(n) * sizeof(RGBHISTO));
  words_.assign(size_t(n), 0);
}

int32_t TPalette::Release() {
  // The count starts at 0, so a Release with no AddRef before it also destroys the palette.
  if (--ref_count_ <= 0) {
    Destroy();
    return 0;
  }
  return ref_count_;
}

void TPalette::Put(int32_t pos, uint8_t r, uint8_t g, uint8_t b) {
  RGBHISTO& e = entries_[pos];
  e.r = r, e.g = g, e.b = b;
  words_[size_t(pos)] = Word(r, g, b);
}

int32_t TPalette::ToRgb(void* dest, const void* src, int32_t srcSize, int32_t srcCount) {
  if (!dest || !src || srcCount <= 0) return 0;
  auto* out = static_cast<uint8_t*>(dest);
  const auto* in = static_cast<const uint8_t*>(src);
  if (srcSize == 3) {
    std::memcpy(out, in, size_t(srcCount) * 3);
    return srcCount;
  }
  // An empty palette has no entry for any cell: nothing is converted.
  const int32_t size = Size();
  if ((srcSize != 1 && srcSize != 2) || size == 0) return 0;
  const uint32_t* words = words_.data();
  if (srcSize == 1) {
    uint32_t byByte[256];
    // Values past the end wrap around: with 100 colours, cell 250 takes entry 50. The table spares
    // a division for each cell.
    for (int32_t v = 0; v < 256; ++v) byByte[v] = words[v % size];
    Expand(out, srcCount, byByte, [in](int32_t k) { return in[k]; });
    return srcCount;
  }
  auto cell = [in](int32_t k) {
    uint16_t v;
    std::memcpy(&v, in + 2 * size_t(k), 2);
    return uint32_t(v);
  };
  if (size == kMaxEntries) {
    Expand(out, srcCount, words, cell);
  } else if ((size & (size - 1)) == 0) {
    // For a power of two the mask equals the remainder: with 256 colours, 0x1234 takes entry 0x34.
    const uint32_t mask = uint32_t(size - 1);
    Expand(out, srcCount, words, [&](int32_t k) { return cell(k) & mask; });
  } else {
    Expand(out, srcCount, words, [&](int32_t k) { return cell(k) % uint32_t(size); });
  }
  return srcCount;
}

bool TPalette::SetValue(int32_t pos, const PALETTERGB* rgb) {
  if (pos < 0 || pos >= Size() || !rgb) return false;
  Put(pos, rgb->r, rgb->g, rgb->b);
  index_.reset();
  return true;
}

bool TPalette::GetValue(PALETTERGB* rgb, int32_t pos) {
  if (pos < 0 || pos >= Size() || !rgb) return false;
  const RGBHISTO& e = entries_[pos];
  *rgb = {e.r, e.g, e.b};
  return true;
}

int32_t TPalette::NearestIndex(const PALETTERGB* rgb) {
  if (!rgb || Size() == 0) return -1;
  if (!index_) index_ = std::make_unique<TPaletteIndex>(words_);
  const int32_t bucket = TPaletteIndex::Bucket(rgb->r, rgb->g, rgb->b);
  int64_t best = -1, bestDistance = 0;
  // Entries in the colour's own bucket compete alone; the whole palette is scanned only when that
  // bucket is empty.
  if (index_->Begin(bucket) != index_->End(bucket)) {
    for (const TPaletteIndex::Entry* e = index_->Begin(bucket); e != index_->End(bucket); ++e) {
      const int64_t d = SquaredDistance(e->r, e->g, e->b, *rgb);
      // The strict comparison keeps the lowest index among equally near entries.
      if (best < 0 || d < bestDistance) best = e->index, bestDistance = d;
    }
  } else {
    for (int32_t k = 0; k < Size(); ++k) {
      const int64_t d = SquaredDistance(entries_[k].r, entries_[k].g, entries_[k].b, *rgb);
      if (best < 0 || d < bestDistance) best = k, bestDistance = d;
    }
  }
  return int32_t(best);
}

}  // namespace raster
