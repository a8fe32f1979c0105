// Height histograms of elevation rasters (signed 16-bit heights; 9999
// undefined, 9998 ocean, 10000 and more marked cells) and the palettes made
// from them: grey over a chosen height range, fixed colours for the special
// heights. A histogram file is "_hstgrmm", its size, version 2 and the
// records in increasing order of the height read as unsigned.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "geokern/raster/palette/palette.h"
#include "geokern/raster/rasterfile.h"
#include "geokern/support/templates.h"
#include "platform/sys/file.h"

namespace raster {

namespace {

constexpr int32_t kHeights = 65536;
constexpr int64_t kFileHead = 20;  // magic, file size, version
constexpr int32_t kVersion = 2;
constexpr int64_t kRecordBytes = int64_t(sizeof(SHORTHISTORECORD));
constexpr int64_t kRecordsPerRead = 4096;
constexpr int16_t kOcean = 9998, kUndefined = 9999;
constexpr int32_t kMarked = 10000, kLastLand = 9997, kLowest = -32767;
// Beyond this many heights, or this span, the limited palette is equalised.
constexpr int32_t kRampHeights = 256, kRampSpan = 384;

using Counts = std::vector<int64_t>;  // by the height read as unsigned

// Heights below 9998 give the range, 9998 counts as 0; false when none does.
[[nodiscard]] bool Range(const SHORTHISTORECORD* records, size_t n, int16_t& lo, int16_t& hi) {
  bool any = false;
  lo = hi = kUndefined;
  for (size_t k = 0; k < n; ++k) {
    int16_t h = records[k].height;
    if (h > kOcean) continue;
    if (h == kOcean) h = 0;
    if (!any || h < lo) lo = h;
    if (!any || h > hi) hi = h;
    any = true;
  }
  if (!any) lo = hi = kUndefined;
  return any;
}

std::vector<SHORTHISTORECORD> RecordsOf(const Counts& counts) {
  std::vector<SHORTHISTORECORD> records;
  for (int32_t i = 0; i < kHeights; ++i)
    if (counts[size_t(i)] > 0) records.push_back({int16_t(uint16_t(i)), counts[size_t(i)]});
  return records;
}

[[nodiscard]] bool WriteFile(const char* path, const std::vector<SHORTHISTORECORD>& records) {
  const int64_t size = kFileHead + kRecordBytes * int64_t(records.size());
  std::string bytes("_hstgrmm");
  bytes.append(reinterpret_cast<const char*>(&size), 8);
  bytes.append(reinterpret_cast<const char*>(&kVersion), 4);
  bytes.append(reinterpret_cast<const char*>(records.data()), records.size() * size_t(kRecordBytes));
  sys::File f;
  if (!f.Open(path, sys::File::kCreate)) return false;
  const bool written = f.WriteAt(0, bytes.data(), bytes.size());
  f.Close();
  return written;
}

class TDemHistogramm final : public support::TApiObject<IDemHistogramm> {
 public:
  [[nodiscard]] bool BuildFromView(IRasterView* view, int32_t width, int32_t height, int32_t rasterCol,
                                   int32_t rasterRow, int32_t scale) override;
  [[nodiscard, gnu::warn_unused_result]] bool BuildFromValues(const int16_t* values, int32_t count) override;
  int16_t GetMin() override { return min_; }
  int16_t GetMax() override { return max_; }
  const SHORTHISTORECORD* GetRecords() override { return records_.empty() ? nullptr : records_.data(); }
  int32_t GetRecordCount() override { return int32_t(records_.size()); }
  [[nodiscard, gnu::warn_unused_result]] bool Save(const char* path) override;
  [[nodiscard, gnu::warn_unused_result]] bool Load(const char* path) override;
  void Destroy() override { delete this; }

 private:
  ~TDemHistogramm() = default;
  [[nodiscard]] bool FromCounts(const Counts& counts) {
    records_ = RecordsOf(counts);
    return Range(records_.data(), records_.size(), min_, max_);
  }
  void Clear() {
    records_.clear();
    min_ = max_ = kUndefined;
  }

  std::vector<SHORTHISTORECORD> records_;
  int16_t min_ = kUndefined, max_ = kUndefined;
};

bool TDemHistogramm::BuildFromValues(const int16_t* values, int32_t count) {
  try {
    Clear();
    if (!values || count <= 0) return false;
    Counts counts(kHeights);
    for (int32_t k = 0; k < count; ++k) ++counts[uint16_t(values[k])];
    return FromCounts(counts);
  } catch (...) {
    Clear();
    return false;
  }
}

bool TDemHistogramm::BuildFromView(IRasterView* view, int32_t width, int32_t height, int32_t rasterCol,
                                   int32_t rasterRow, int32_t scale) {
  try {
    Clear();
    if (!view || view->CellSize() != 2 || !view->Buffer() || view->BufferSize() == 0) return false;
    if (rasterCol >= view->Width() || rasterRow >= view->Height()) return false;
    if (width <= 0 || height <= 0 || int64_t(width) * height != view->BufferSize() / 2) return false;
    int32_t x0, y0, w, h;
    if (!VisibleRect2(view->Width(), view->Height(), rasterCol, rasterRow, scale, width, height, &x0, &y0, &w, &h) ||
        w <= 0 || h <= 0)
      return false;
    const auto* cells = static_cast<const uint16_t*>(view->Buffer());
    Counts counts(kHeights);
    for (int32_t y = y0; y < y0 + h; ++y) {
      const uint16_t* row = cells + int64_t(y) * width;
      for (int32_t x = x0; x < x0 + w; ++x) ++counts[row[x]];
    }
    return FromCounts(counts);
  } catch (...) {
    Clear();
    return false;
  }
}

bool TDemHistogramm::Save(const char* path) {
  if (!path || records_.empty()) return false;
  try {
    return WriteFile(path, records_);
  } catch (...) {
    return false;
  }
}

bool TDemHistogramm::Load(const char* path) {
  if (!path) return false;
  try {
    sys::File f;
    if (!f.Open(path, sys::File::kRead)) return false;
    unsigned char head[kFileHead];
    if (f.ReadAt(0, head, sizeof head) != kFileHead) return false;
    int64_t size;
    int32_t version;
    std::memcpy(&size, head + 8, 8);
    std::memcpy(&version, head + 16, 4);
    if (std::memcmp(head, "_hstgrmm", 8) != 0 || version != kVersion) return false;
    Clear();
    // The count comes from the head: it must fit the file before anything
    // is sized by it.
    if (size < kFileHead) return false;
    const int64_t n = (size - kFileHead) / kRecordBytes;
    if (n > (f.Size() - kFileHead) / kRecordBytes) return false;
    std::vector<SHORTHISTORECORD> records;
    for (int64_t at = 0; at < n;) {
      const int64_t chunk = std::min(kRecordsPerRead, n - at);
      records.resize(size_t(at + chunk));
      const int64_t bytes = chunk * kRecordBytes;
      if (f.ReadAt(kFileHead + at * kRecordBytes, &records[size_t(at)], size_t(bytes)) != bytes) return false;
      at += chunk;
    }
    records_ = std::move(records);
    // A histogram without heights loads with its range undefined.
    (void)Range(records_.data(), records_.size(), min_, max_);
    return true;
  } catch (...) {
    Clear();
    return false;
  }
}

int32_t EntryOf(int32_t height) { return int32_t(uint16_t(int16_t(height))); }

// A palette of heights: 65536 entries indexed by the height read as
// unsigned, each with its count and colour.
class TDemPalette final : public IPalette {
 public:
  struct Colours {
    PALETTERGB below{0, 0, 0}, above{255, 255, 255}, ocean{0, 0, 255}, zero{0, 255, 0}, undefined{255, 0, 0},
        marked{128, 0, 255};
  };

  TDemPalette(int32_t min, int32_t max, const Colours& colours);

  int32_t AddRef() override { return ++ref_count_; }
  int32_t Release() override {
    if (--ref_count_ > 0) return ref_count_;
    Destroy();
    return 0;
  }
  int32_t ToRgb(void* dest, const void* src, int32_t srcSize, int32_t srcCount) override;
  int32_t Size() override { return kHeights; }
  [[nodiscard, gnu::warn_unused_result]] bool SetValue(int32_t pos, const PALETTERGB* rgb) override;
  [[nodiscard, gnu::warn_unused_result]] bool GetValue(PALETTERGB* rgb, int32_t pos) override;
  virtual void Destroy() { delete this; }  // the first slot after the interface's

  void Put(int32_t height, uint8_t r, uint8_t g, uint8_t b) {
    TPalette::RGBHISTO& e = entries_[size_t(EntryOf(height))];
    e.r = r, e.g = g, e.b = b;
  }
  void Put(int32_t height, const PALETTERGB& c) { Put(height, c.r, c.g, c.b); }
  int64_t Count(int32_t height) const { return entries_[size_t(EntryOf(height))].count; }
  void SetCount(int32_t height, int64_t count) { entries_[size_t(EntryOf(height))].count = count; }
  int32_t Min() const { return min_; }
  int32_t Max() const { return max_; }
  const Colours& Colour() const { return colours_; }

 private:
  ~TDemPalette() = default;

  int32_t ref_count_ = 0;
  std::vector<TPalette::RGBHISTO> entries_;
  int32_t min_, max_;
  Colours colours_;
};

TDemPalette::TDemPalette(int32_t min, int32_t max, const Colours& colours)
    : entries_(kHeights, TPalette::RGBHISTO{0, 0, 0, 0}), min_(min), max_(max), colours_(colours) {
  for (int32_t h = kLowest; h < min && h <= kLastLand; ++h) Put(h, colours.below);
  for (int32_t h = max + 1; h <= kLastLand; ++h) Put(h, colours.above);
  Put(kOcean, colours.ocean);
  Put(kUndefined, colours.undefined);
  for (int32_t h = kMarked; h <= 32767; ++h) Put(h, colours.marked);
}

int32_t TDemPalette::ToRgb(void* dest, const void* src, int32_t srcSize, int32_t srcCount) {
  if (!dest || !src || srcSize != 2 || srcCount <= 0) return 0;
  auto* out = static_cast<uint8_t*>(dest);
  const auto* in = static_cast<const uint8_t*>(src);
  const TPalette::RGBHISTO* e = entries_.data();
  for (int32_t k = 0; k < srcCount; ++k) {
    uint16_t v;
    std::memcpy(&v, in + 2 * size_t(k), 2);
    out[3 * k] = e[v].b;
    out[3 * k + 1] = e[v].g;
    out[3 * k + 2] = e[v].r;
  }
  return srcCount;
}

bool TDemPalette::SetValue(int32_t pos, const PALETTERGB* rgb) {
  if (!rgb || pos < 0 || pos >= kHeights) return false;
  TPalette::RGBHISTO& e = entries_[size_t(pos)];
  e.r = rgb->r, e.g = rgb->g, e.b = rgb->b;
  return true;
}

bool TDemPalette::GetValue(PALETTERGB* rgb, int32_t pos) {
  if (!rgb || pos < 0 || pos >= kHeights) return false;
  const TPalette::RGBHISTO& e = entries_[size_t(pos)];
  *rgb = {e.r, e.g, e.b};
  return true;
}

void Take(PALETTERGB& colour, const PALETTERGB* given) {
  if (given) colour = *given;
}

void GradeLimited(TDemPalette& p, IDemHistogramm* histogram) {
  const int32_t min = p.Min(), max = p.Max();
  // Only heights exist: a range reaching past them is walked where it meets them.
  const int32_t lo = std::max(min, -32768), hi = std::min(max, 32767);
  if (histogram) {
    const SHORTHISTORECORD* r = histogram->GetRecords();
    for (int32_t k = 0, n = r ? histogram->GetRecordCount() : 0; k < n; ++k) p.SetCount(r[k].height, r[k].count);
  } else {
    for (int32_t h = -32768; h <= 32767; ++h) p.SetCount(h, 1);
  }
  int32_t used = 0;
  uint64_t total = 0;  // counts may come from a damaged file: wrap, do not overflow
  for (int32_t h = lo; h <= hi; ++h) {
    const int64_t c = p.Count(h);
    if (c == 0) continue;
    ++used;
    if (h != 0) total += uint64_t(c);
  }
  if (used > kRampHeights || int64_t(max) - min > kRampSpan) {
    uint64_t running = 0;
    for (int32_t h = lo; h <= hi; ++h) {
      if (h == 0) continue;
      // Nothing but height 0 in the range: there is nothing to spread, the
      // heights stay black.
      const uint8_t grey = total == 0 ? 0 : uint8_t(__int128(running) * 255 / total);
      p.Put(h, grey, grey, grey);
      running += uint64_t(p.Count(h));
    }
  } else if (min == max) {
    p.Put(min, 0, 0, 0);
  } else {
    for (int32_t h = lo; h <= hi; ++h) {
      const uint8_t grey = uint8_t((int64_t(h) - min) * 255 / (int64_t(max) - min));
      p.Put(h, grey, grey, grey);
    }
  }
  p.Put(0, p.Colour().zero);
}

}  // namespace

}  // namespace raster

GK_API IDemHistogramm* CreateDemHistogramm() { return new (std::nothrow) raster::TDemHistogramm; }
GK_ALIAS(CreateDemHistogramm)

namespace raster {
namespace {

// A raster file larger than its handle's view is counted through a handle of
// its own that reads the tiles through: sliding the view over the file would
// fault every page in and unmap it again, which costs more than the
// counting. Null when the raster is no file, is seen whole already, or the
// handle cannot be opened; the caller then counts through its own.
IRaster* ReadThroughHandle(IRaster* raster) {
  auto* file = dynamic_cast<TRaster*>(raster);
  if (!file || file->ViewSize() >= file->GetFileSize()) return nullptr;
  try {
    IRaster* through = new TRaster(file->Path(), TRaster::ReadThrough{});
    through->AddRef();
    return through;
  } catch (...) {
    return nullptr;
  }
}

struct TReleased {
  IRaster* raster;
  ~TReleased() {
    if (raster) raster->Release();
  }
};

}  // namespace
}  // namespace raster

namespace raster {
namespace {

// Neighbouring cells of a DEM mostly share their height: four sets of
// counters, taken in turn, keep one increment from waiting on the last.
constexpr int32_t kWays = 4;

// The heights of tile rows [first, last) added to kWays sets of counters.
void CountTileRows(IRaster* raster, int64_t first, int64_t last, int64_t* counts) {
  const int64_t W = raster->GetImageWidth(), H = raster->GetImageHeight();
  const int64_t fw = raster->GetTileWidth(), fh = raster->GetTileHeight();
  const int64_t across = (W + fw - 1) / fw;
  int64_t* c0 = counts;
  int64_t* c1 = c0 + kHeights;
  int64_t* c2 = c1 + kHeights;
  int64_t* c3 = c2 + kHeights;
  for (int64_t tr = first; tr < last; ++tr) {
    for (int64_t tc = 0; tc < across; ++tc) {
      const auto* tile = static_cast<const uint16_t*>(raster->GetTile(int32_t(tc), int32_t(tr)));
      if (!tile) continue;
      // Only the cells inside the image: the padding of edge tiles is no
      // height and would pull the lowest height down.
      const int64_t w = std::min(fw, W - tc * fw), h = std::min(fh, H - tr * fh);
      for (int64_t y = 0; y < h; ++y) {
        const uint16_t* row = tile + y * fw;
        int64_t x = 0;
        for (; x + kWays <= w; x += kWays) {
          ++c0[row[x]];
          ++c1[row[x + 1]];
          ++c2[row[x + 2]];
          ++c3[row[x + 3]];
        }
        for (; x < w; ++x) ++c0[row[x]];
      }
    }
  }
}

}  // namespace
}  // namespace raster

GK_API bool BuildRasterHistogramm(const char* path, IRaster* raster) {
  if (!path || !raster) return false;
  try {
    const raster::TReleased through{raster::ReadThroughHandle(raster)};
    const int64_t W = raster->GetImageWidth(), H = raster->GetImageHeight();
    const int64_t fw = raster->GetTileWidth(), fh = raster->GetTileHeight();
    if (W <= 0 || H <= 0 || fw <= 0 || fh <= 0 || raster->GetCellSize() != 2) return false;
    const int64_t down = (H + fh - 1) / fh;
    raster::Counts counts(size_t(raster::kHeights) * raster::kWays);
    // The library runs on its caller's thread alone: one reader counts every
    // row of tiles.
    raster::CountTileRows(through.raster ? through.raster : raster, 0, down, counts.data());
    int64_t* c = counts.data();
    for (int32_t i = 0; i < raster::kHeights; ++i)
      c[i] += c[i + raster::kHeights] + c[i + 2 * raster::kHeights] + c[i + 3 * raster::kHeights];
    counts.resize(raster::kHeights);
    return raster::WriteFile(path, raster::RecordsOf(counts));
  } catch (...) {
    return false;
  }
}
GK_ALIAS(BuildRasterHistogramm)

GK_API IPalette* DemHisto2LimitedPalette(IDemHistogramm* histogram, int32_t min, const PALETTERGB* below, int32_t max,
                                         const PALETTERGB* above, const PALETTERGB* ocean, const PALETTERGB* zero,
                                         const PALETTERGB* undefined, const PALETTERGB* marked) {
  try {
    if (max < min) min = max;
    raster::TDemPalette::Colours c;
    raster::Take(c.below, below);
    raster::Take(c.above, above);
    raster::Take(c.ocean, ocean);
    raster::Take(c.zero, zero);
    raster::Take(c.undefined, undefined);
    raster::Take(c.marked, marked);
    auto* p = new raster::TDemPalette(min, max, c);
    raster::GradeLimited(*p, histogram);
    return p;
  } catch (...) {
    return nullptr;
  }
}
GK_ALIAS(DemHisto2LimitedPalette)

GK_API IPalette* DemHisto2CustomPalette(IDemHistogramm*, int32_t min, int32_t max, const PALETTERGB* ocean,
                                        const PALETTERGB* zero, const PALETTERGB* undefined, const PALETTERGB* marked) {
  try {
    raster::TDemPalette::Colours c;
    raster::Take(c.ocean, ocean);
    raster::Take(c.zero, zero);
    raster::Take(c.undefined, undefined);
    raster::Take(c.marked, marked);
    return new raster::TDemPalette(min, max, c);
  } catch (...) {
    return nullptr;
  }
}
GK_ALIAS(DemHisto2CustomPalette)
