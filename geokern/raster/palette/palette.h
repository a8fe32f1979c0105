// The library's general palette: up to 65536 colours, from a palette file,
// an RGB array or a height histogram, turning cell values into colours for
// drawing and finding the entry nearest to a colour. Beside the stored
// entries (count and colour) it keeps each colour as one 32-bit word, the
// form the conversion of whole rows of cells reads.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "geokern/support/templates.h"

namespace raster {

// Buckets of the palette's entries by the 32 x 32 x 32 cube of the colour
// space they lie in, for the nearest-colour search. The buckets lie one
// after the other in one array, in palette order within each bucket.
class TPaletteIndex {
 public:
#pragma pack(push, 1)
  struct Entry {
    int64_t index;
    uint8_t b, g, r;
  };
#pragma pack(pop)
  static_assert(sizeof(Entry) == 11);

  static constexpr int32_t kDivisor = 32;
  static constexpr int32_t kBuckets = 32768;
  static constexpr int32_t kRedStep = 1024, kGreenStep = 32, kBlueStep = 1;

  static int32_t Bucket(uint8_t r, uint8_t g, uint8_t b) {
    return r / kDivisor * kRedStep + g / kDivisor * kGreenStep + b / kDivisor * kBlueStep;
  }
  // From the colours of the palette as b | g << 8 | r << 16.
  explicit TPaletteIndex(const std::vector<uint32_t>& words);
  const Entry* Begin(int32_t bucket) const { return entries_.data() + starts_[size_t(bucket)]; }
  const Entry* End(int32_t bucket) const { return entries_.data() + starts_[size_t(bucket) + 1]; }

 private:
  std::vector<int32_t> starts_;  // kBuckets + 1 offsets into entries_
  std::vector<Entry> entries_;
};

class TPalette final : public IPaletteEx {
 public:
  // One entry: how many cells had this value (0 unless built from a
  // histogram) and the colour as blue, green, red.
#pragma pack(push, 1)
  struct RGBHISTO {
    int64_t count;
    uint8_t b, g, r;
  };
#pragma pack(pop)
  static_assert(sizeof(RGBHISTO) == 11);

  static constexpr int32_t kMaxEntries = 65536;

  // n black entries; throws "can't create palette" for n outside 0 .. 65536.
  explicit TPalette(int32_t n);

  int32_t AddRef() override { return ++ref_count_; }
  int32_t Release() override;
  int32_t ToRgb(void* dest, const void* src, int32_t srcSize, int32_t srcCount) override;
  int32_t Size() override { return entries_.Count(); }
  [[nodiscard, gnu::warn_unused_result]] bool SetValue(int32_t pos, const PALETTERGB* rgb) override;
  [[nodiscard, gnu::warn_unused_result]] bool GetValue(PALETTERGB* rgb, int32_t pos) override;
  int32_t NearestIndex(const PALETTERGB* rgb) override;
  virtual void Destroy() { delete this; }  // the first slot after the interface's

  // Sets the colour of entry pos (0 .. Size() - 1) without dropping the index.
  void Put(int32_t pos, uint8_t r, uint8_t g, uint8_t b);
  RGBHISTO& Entry(int32_t pos) { return entries_[pos]; }
  void SetPath(const std::string& path) { path_ = path; }

  // 65536 entries with count 0 and the default colours of heights.
  void SetDefaultHeightColours();
  // Colours a 65536-entry palette from the counts of its entries.
  void ColourFromHistogram();

 private:
  ~TPalette() = default;

  int32_t ref_count_ = 0;
  std::string path_;
  support::TArray<RGBHISTO> entries_;
  std::vector<uint32_t> words_;  // b | g << 8 | r << 16 of each entry
  std::unique_ptr<TPaletteIndex> index_;
};

}  // namespace raster
