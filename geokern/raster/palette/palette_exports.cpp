// Palette files ("palette_": a size, a count and r, g, b colours), histogram
// files read as palettes ("_hstgrmm", version 2: records of a height and its
// count) and the exported functions that make and save palettes. Each export
// catches every failure and answers null or false.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "geokern/raster/palette/palette.h"
#include "platform/sys/file.h"

namespace {

using raster::TPalette;

constexpr int64_t kPaletteHead = 24;   // magic, file size, colour count
constexpr int64_t kHistogramHead = 20;  // magic, file size, version
constexpr int32_t kHistogramVersion = 2;
constexpr int64_t kRecordBytes = int64_t(sizeof(SHORTHISTORECORD));
constexpr int64_t kRecordsPerRead = 4096;

const char* const kCantOpen = "can't open file";
const char* const kBadFileFormat = "bad palette file format";

// Copied rather than cast, as p need not be aligned for a 64-bit read.
int64_t Le64(const unsigned char* p) {
  int64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

TPalette* ReadPaletteColours(const sys::File& f) {
  unsigned char head[kPaletteHead];
  if (f.ReadAt(0, head, sizeof head) != kPaletteHead) throw "bad palette format";
  const int64_t n = Le64(head + 16);
  // Checked before the count sizes the buffer, so a damaged head cannot ask for a huge allocation.
  if (n < 0 || n > TPalette::kMaxEntries) throw "Can't load palette";
  std::vector<PALETTERGB> colours(size_t(n) + 1);  // never empty
  // The colours are read straight into the array, which relies on PALETTERGB being 3 bytes without
  // padding.
  if (f.ReadAt(kPaletteHead, colours.data(), size_t(n) * 3) != n * 3) throw "bad palette format";
  auto* p = new TPalette(int32_t(n));
  // Put is enough here: a new palette has no search index yet that could go stale.
  for (int32_t k = 0; k < int32_t(n); ++k) p->Put(k, colours[size_t(k)].r, colours[size_t(k)].g, colours[size_t(k)].b);
  return p;
}

// The histogram's counts set on a palette of default height colours, then
// the colours made from them.
TPalette* ReadHistogram(const sys::File& f, int64_t fileSize) {
  unsigned char head[kHistogramHead];
  if (f.ReadAt(0, head, sizeof head) != kHistogramHead) throw "can't load palette";
  int32_t version;
  std::memcpy(&version, head + 16, 4);
  if (version != kHistogramVersion) throw "can't load palette";
  auto* p = new TPalette(TPalette::kMaxEntries);
  try {
    p->SetDefaultHeightColours();
    // The division drops a trailing piece shorter than one record.
    const int64_t records = (fileSize - kHistogramHead) / kRecordBytes;
    std::vector<SHORTHISTORECORD> block(static_cast<size_t>(kRecordsPerRead));
    for (int64_t done = 0; done < records;) {
      // 10000 records are read as 4096, 4096 and 1808, so the buffer stays the same size however
      // long the file is.
      const int64_t n = std::min(kRecordsPerRead, records - done);
      if (f.ReadAt(kHistogramHead + done * kRecordBytes, block.data(), size_t(n * kRecordBytes)) != n * kRecordBytes)
        throw "can't load palette";
      // The height's 16 bits serve as the entry number, so -1 goes to entry 65535. A height that
      // occurs twice keeps the later count, and one that does not occur keeps 0.
      for (int64_t k = 0; k < n; ++k)
        p->Entry(int32_t(uint16_t(block[size_t(k)].height))).count = block[size_t(k)].count;
      done += n;
    }
    // Must follow the last block, as the colours are made from the complete counts.
    p->ColourFromHistogram();
  } catch (...) {
    // The destructor is private, so a half-filled palette is freed through Destroy before the
    // failure goes on to Load.
    p->Destroy();
    throw;
  }
  return p;
}

IPaletteEx* Load(const char* path) {
  try {
    if (!path) return nullptr;
    sys::File f;
    if (!f.Open(path, sys::File::kRead)) throw kCantOpen;
    unsigned char start[16];
    const int64_t size = f.Size();
    // The size stored in bytes 8 to 15 must equal the real one, which refuses a file cut short or
    // added to before its format is looked at.
    if (f.ReadAt(0, start, sizeof start) != 16 || Le64(start + 8) != size) throw kBadFileFormat;
    TPalette* p;
    // The first eight bytes choose the reader; the file's name plays no part.
    if (std::memcmp(start, "palette_", 8) == 0) p = ReadPaletteColours(f);
    else if (std::memcmp(start, "_hstgrmm", 8) == 0) p = ReadHistogram(f, size);
    else throw kBadFileFormat;
    try {
      // Copying the path may run out of memory, and the palette would then have no owner left to
      // free it.
      p->SetPath(path);
    } catch (...) {
      p->Destroy();
      throw;
    }
    return p;
  } catch (...) {
    return nullptr;
  }
}

[[nodiscard]] bool WritePaletteFile(const char* path, const PALETTERGB* rgb, int32_t n) {
  // Bad arguments are refused before the file is opened, so they leave a file already at that path
  // as it was.
  if (!path || n < 0 || n > TPalette::kMaxEntries || (n > 0 && !rgb)) return false;
  // The size covers the head too: 2 colours give 24 + 6 = 30 bytes, and an empty palette gives 24.
  // Load compares this number with the real size.
  const int64_t count = n, size = kPaletteHead + 3 * count;
  std::string bytes("palette_");
  bytes.append(reinterpret_cast<const char*>(&size), 8);
  bytes.append(reinterpret_cast<const char*>(&count), 8);
  if (n > 0) bytes.append(reinterpret_cast<const char*>(rgb), size_t(n) * 3);
  sys::File f;
  if (!f.Open(path, sys::File::kCreate)) return false;
  return f.Write(bytes.data(), bytes.size());
}

}  // namespace

// The three loading exports share Load, so each of them accepts both a palette file and a
// histogram.
GK_API IPaletteEx* LoadPalette(const char* path) { return Load(path); }
GK_ALIAS(LoadPalette)
GK_API IPaletteEx* LoadPaletteEx(const char* path) { return Load(path); }
GK_ALIAS(LoadPaletteEx)
GK_API IPaletteEx* DemHistogramm2Palette(const char* path) { return Load(path); }
GK_ALIAS(DemHistogramm2Palette)

GK_API IPaletteEx* BuildPaletteRgb(const PALETTERGB* rgb, int32_t n) {
  try {
    auto* p = new TPalette(n);
    // Without an array the palette keeps its n black entries. An n out of range has already thrown
    // in the constructor and ends as null.
    if (rgb)
      for (int32_t k = 0; k < n; ++k) p->Put(k, rgb[k].r, rgb[k].g, rgb[k].b);
    return p;
  } catch (...) {
    return nullptr;
  }
}
GK_ALIAS(BuildPaletteRgb)

GK_API IPaletteEx* DemValues2Palette(const int16_t* values, int32_t count) {
  if (count < 0 || (count > 0 && !values)) return nullptr;
  try {
    auto* p = new TPalette(TPalette::kMaxEntries);
    p->SetDefaultHeightColours();
    // Same numbering as for histogram files: height -100 is counted in entry 65436.
    for (int32_t k = 0; k < count; ++k) ++p->Entry(int32_t(uint16_t(values[k]))).count;
    p->ColourFromHistogram();
    return p;
  } catch (...) {
    return nullptr;
  }
}
GK_ALIAS(DemValues2Palette)

GK_API bool SavePalette(const char* path, IPalette* palette) {
  if (!palette) return false;
  try {
    const int32_t n = palette->Size();
    // The size comes from an implementation of the interface that may not be TPalette, so it is
    // checked before it sizes the array.
    if (n < 0 || n > TPalette::kMaxEntries) return false;
    std::vector<PALETTERGB> rgb(size_t(n) + 1);
    // A single unreadable entry fails the save before the file is opened.
    for (int32_t k = 0; k < n; ++k)
      if (!palette->GetValue(&rgb[size_t(k)], k)) return false;
    return WritePaletteFile(path, rgb.data(), n);
  } catch (...) {
    return false;
  }
}
GK_ALIAS(SavePalette)

GK_API bool SavePaletteRgb(const char* path, const PALETTERGB* rgb, int32_t n) {
  try {
    // The arguments are checked inside; the try is for the byte string, whose growth may throw,
    // and no exception may leave an export.
    return WritePaletteFile(path, rgb, n);
  } catch (...) {
    return false;
  }
}
GK_ALIAS(SavePaletteRgb)
