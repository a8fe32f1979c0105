/*
 * Reads the first directory of a little-endian classic TIFF into one header struct and hands out
 * its pixels, and writes single-strip TIFFs at fixed offsets. After the header is parsed and the
 * strip or tile positions are checked against the file size, opening settles on a route: rows
 * straight from uncompressed strips, raw uncompressed tiles, or a whole image decoded by
 * FreeImage. Small reads share one read-ahead block, which a write discards. Rows and tiles are
 * returned through buffers owned by the object, so a pointer holds until the next such call or a
 * close. Writing goes in the order New, SetTiffHdr, then pixel blocks.
 */
#include "landscribe/raster/tiff/TiffFile.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "landscribe/raster/Rastr_API.h"
#include "landscribe/raster/import/FreeRead.h"
#include "platform/sys/path.h"

namespace {

// TIFF field types.
constexpr uint16_t kShort = 3, kLong = 4, kRational = 5, kDouble = 12;
// The largest pixel row or tile a buffer is made for.
constexpr uint64_t kMaxTiffBuffer = uint64_t(1) << 30;
// Bounds of a decoded image against its file's size (see LoadBitmap).
constexpr uint64_t kMaxCodingRatio = 2048;
// The floor lets small files through: the ratio alone would hold a 10 KiB file to 20 MiB decoded,
// and it takes over once the file exceeds 32 KiB (32 KiB * 2048 = 64 MiB).
constexpr uint64_t kMinDecodeBound = uint64_t(64) << 20;
// The block read ahead; reads this long or longer go straight to the file.
constexpr uint64_t kReadBlock = 64 << 10;

// Built byte by byte, low byte first, so a field may start at any address: the bytes 2A 00 give
// 42.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
// The buffer must already reach at + 4, as nothing here grows it.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, uint16_t(v));
  Put16(b, at + 2, uint16_t(v >> 16));
}

// Every constructor comes through here; the once flag keeps a second object, or one made on
// another thread, from initialising the library again.
void InitFreeImage() {
  static std::once_flag once;
  std::call_once(once, [] { FreeImage_Initialise(FALSE); });
}

// Rounds up, so a partly filled last strip or tile counts: 1000 rows in strips of 300 make 4. A
// zero divisor gives 0 instead of a division fault.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return b == 0 ? 0 : (a + b - 1) / b; }

}  // namespace

TTIFF_File::TTIFF_File() { InitFreeImage(); }
TTIFF_File::~TTIFF_File() { Close(); }

// Returns the object to its empty state; Open and New start with it, and Open also ends with it on
// failure. A header pointer obtained earlier then shows the reset values, so a caller that still
// needs the header copies it first, as ImportTiff does.
void TTIFF_File::Close() {
  if (FBitMap != nullptr) FreeImage_Unload(FBitMap);
  FBitMap = nullptr;
  fFile.Close();
  fFileSize = 0;
  fWriting = false;
  HdrTIFF = THdrTIFF{};
  StripOffsets.clear();
  ByteCounts.clear();
  TileOffsets.clear();
  TileByteCounts.clear();
  ColorMapTiff.clear();
  fPalette.clear();
  BufferLine = {};
  BufferTile = {};
  // Without this the next file's first reads could be answered with bytes of the previous one.
  fBlock.clear();
  fBlockAt = 0;
  fSizeLineInByte = fSizeTileInByte = 0;
  fDirectRows = false;
  fFileName.clear();
}

// Serves a request from the block when it lies wholly inside, reads long requests directly, and
// otherwise refills the block starting at the requested position. Fetching the 8-byte file header
// thus brings in up to 64 KiB, and a directory that follows closely costs no further disk access.
bool TTIFF_File::ReadBytes(uint64_t At, void* Out, uint64_t Count) {
  if (Count == 0) return true;
  // The size test precedes the subtraction, which would wrap around for a Count larger than the
  // block.
  if (At >= fBlockAt && Count <= fBlock.size() && At - fBlockAt <= fBlock.size() - Count) {
    std::memcpy(Out, fBlock.data() + (At - fBlockAt), size_t(Count));
    return true;
  }
  // Positions at or past the end must take this branch, because the block size below is computed
  // as the file size minus At.
  if (Count >= kReadBlock || At >= uint64_t(fFileSize))
    return fFile.ReadAt(int64_t(At), Out, size_t(Count)) == int64_t(Count);
  // No bigger than what the file has from there: a small file takes no more
  // memory than its own size.
  fBlock.resize(size_t(std::min<uint64_t>(kReadBlock, uint64_t(fFileSize) - At)));
  // Position and contents change together; the later cache test relies on the pair matching.
  fBlockAt = At;
  const int64_t got = fFile.ReadAt(int64_t(At), fBlock.data(), fBlock.size());
  // Cut down to what really arrived, so a failed read leaves an empty block that matches no
  // request, and a request running past the data fails just below.
  fBlock.resize(got > 0 ? size_t(got) : 0);
  if (Count > fBlock.size()) return false;
  std::memcpy(Out, fBlock.data(), size_t(Count));
  return true;
}

// Hands out the live struct, not a copy: what a caller changes in it is seen by TilesArePixels and
// the row readers afterwards.
bool TTIFF_File::GetTiffHdr(pHdrTiff& TiffHdr) {
  if (!fFile.IsOpen()) return false;
  TiffHdr = &HdrTIFF;
  return true;
}

// Expects fFile to be open. Collects the known tags in one pass, then fills in defaults and
// derives the row and tile sizes from the finished fields, since tags may depend on others that
// come later. On false the fields may be half filled, and Open clears them.
bool TTIFF_File::ReadTiffHdr() {
  THdrTIFF& h = HdrTIFF;
  h = THdrTIFF{};
  h.ByteOrder = 0;
  h.Version = 0;
  h.SeekInfo = 0;
  fFileSize = fFile.Size();
  // Reads Count bytes at At, all inside the file.
  auto Read = [&](uint64_t At, uint64_t Count, void* Out) {
    // At is compared first so that the subtraction cannot wrap; adding At and Count is avoided
    // altogether.
    return Count == 0 || (At <= uint64_t(fFileSize) && Count <= uint64_t(fFileSize) - At &&
                          ReadBytes(At, Out, Count));
  };
  uint8_t head[8];
  if (fFileSize < 8 || !Read(0, 8, head)) return false;
  h.ByteOrder = U16(head);
  h.Version = U16(head + 2);
  h.SeekInfo = U32(head + 4);
  // Big-endian files are not read; BigTIFF (43) has 8-byte offsets and
  // 20-byte entries that the classic layout would misread.
  if (h.ByteOrder != 0x4949 || h.Version != 42) return false;
  uint8_t cnt[2];
  if (!Read(h.SeekInfo, 2, cnt)) return false;
  h.NumbDir = U16(cnt);
  if (h.NumbDir == 0) return false;
  // The entry count is 16 bits wide, which limits this buffer to 65535 * 12 = 786420 bytes.
  std::vector<uint8_t> dir(size_t(h.NumbDir) * 12);
  if (!Read(uint64_t(h.SeekInfo) + 2, dir.size(), dir.data())) return false;

  // The values of an entry as 32-bit numbers: inline when they fit the
  // value field, else at its offset. Only SHORT and LONG are taken.
  auto Values = [&](const uint8_t* e, std::vector<uint32_t>& Out) {
    const uint16_t type = U16(e + 2);
    const uint32_t count = U32(e + 4);
    Out.clear();
    if (type != kShort && type != kLong) return false;
    const uint64_t size = type == kShort ? 2 : 4;
    const uint64_t bytes = size * count;
    // Tested before the buffer is made: a damaged count of four thousand million LONGs would
    // otherwise ask for 16 GB. The extra 4 bytes leave room for inline values.
    if (bytes > uint64_t(fFileSize) + 4) return false;
    std::vector<uint8_t> raw(static_cast<size_t>(bytes));
    if (bytes == 0)
      return true;
    // Two SHORTs take 4 bytes and sit in the entry itself; three take 6, and the field then holds
    // their offset.
    if (bytes <= 4)
      std::memcpy(raw.data(), e + 8, size_t(bytes));
    else if (!Read(U32(e + 8), bytes, raw.data()))
      return false;
    Out.resize(count);
    for (uint32_t i = 0; i < count; ++i) Out[i] = size == 2 ? U16(&raw[i * 2]) : U32(&raw[i * 4]);
    return true;
  };
  std::vector<uint32_t> v;
  bool ok = true;
  bool haveStripCounts = false;
  // A tag named again is ignored, as the decoder ignores it: the sizes
  // checked here must be the ones it decodes.
  std::vector<bool> seen(65536, false);
  for (uint32_t k = 0; ok && k < h.NumbDir; ++k) {
    const uint8_t* e = &dir[size_t(k) * 12];
    const uint16_t tag = U16(e), type = U16(e + 2);
    // The flag is set before the entry is examined, so the first occurrence counts even if its
    // type makes it ignored below.
    if (seen[tag]) continue;
    seen[tag] = true;
    const uint32_t count = U32(e + 4);
    uint32_t value = U32(e + 8);
    // A lone SHORT fills the low two bytes of the value field; whatever the upper two contain is
    // dropped.
    if (type == kShort && count == 1) value &= 0xFFFF;
    switch (tag) {
      case 259: h.Compression = uint16_t(value); break;
      case 263: h.Thresholding = uint16_t(value); break;
      case 284: h.PlanarConfig = uint16_t(value); break;
      case 262: h.RGB_type = uint16_t(value); break;
      case 277: h.SamplesPerPixel = uint16_t(value); break;
      case 296: h.ResolutionUnit = uint16_t(value); break;
      case 339: h.SampleFormat = uint16_t(value); break;
      case 256: h.LengthX = value; break;
      case 257: h.LengthY = value; break;
      case 278: h.RowsPerStrip = value; break;
      case 322: h.TileWidth = int32_t(value); break;
      case 323: h.TileHeight = int32_t(value); break;
      // With several samples one depth must hold for all: 8, 8, 8 gives 8. A mixture such as 8, 8,
      // 16 leaves 0, which the default below turns into 1, a depth that neither the direct routes
      // nor LoadBitmap accept for more than one sample.
      case 258:
        if (count == 1) {
          h.BitsPerSample = uint16_t(value);
        } else {
          ok = Values(e, v);
          h.BitsPerSample = 0;
          if (ok && !v.empty() && (v[0] == 8 || v[0] == 16) &&
              std::all_of(v.begin(), v.end(), [&](uint32_t b) { return b == v[0]; }))
            h.BitsPerSample = uint16_t(v[0]);
        }
        break;
      // The map is stored as all reds, then all greens, then all blues. A count of 768 means 256
      // colours, with colour j at positions j, 256 + j and 512 + j.
      case 320: {
        h.LengColorMap = count / 3;
        h.SeekColorMap = value;
        const uint64_t n = uint64_t(h.LengColorMap) * 3;
        // Bounds the allocation by the file size before the read is tried.
        if (n > uint64_t(fFileSize)) {
          ok = false;
          break;
        }
        std::vector<uint8_t> raw(size_t(n * 2));
        ok = Read(value, raw.size(), raw.data());
        if (!ok) break;
        ColorMapTiff.resize(size_t(n));
        for (size_t i = 0; i < n; ++i) ColorMapTiff[i] = U16(&raw[i * 2]);
        fPalette.resize(h.LengColorMap);
        // Entries are nominally 16 bits wide, but a value below 256 is taken as an 8-bit level
        // already: 200 stays 200, while 65535 becomes 255.
        auto C = [](uint16_t w) { return uint8_t(w < 256 ? w : w >> 8); };
        for (uint32_t j = 0; j < h.LengColorMap; ++j)
          fPalette[j] = {C(ColorMapTiff[j]), C(ColorMapTiff[h.LengColorMap + j]),
                         C(ColorMapTiff[2 * size_t(h.LengColorMap) + j])};
        break;
      }
      case 273:
        ok = Values(e, StripOffsets);
        h.NumbStripOffset = uint32_t(StripOffsets.size());
        break;
      case 279:
        // Counts of another type are passed over as if the tag were absent, whereas a bad type in
        // the strip offsets rejects the file.
        if (type != kShort && type != kLong) break;
        ok = Values(e, ByteCounts);
        h.NumbStripByteCounts = uint32_t(ByteCounts.size());
        haveStripCounts = true;
        break;
      case 282:
      case 283: {
        uint8_t r[8];
        uint32_t res = 0;
        // The whole part alone is kept: 145/2 becomes 72. A zero denominator yields the numerator,
        // and any other field type yields 0.
        if (type == kRational) {
          ok = Read(value, 8, r);
          if (!ok) break;
          const uint32_t num = U32(r), den = U32(r + 4);
          res = den == 0 ? num : num / den;
        }
        (tag == 282 ? h.XResolution : h.YResolution) = res;
        break;
      }
      case 324:
        ok = Values(e, TileOffsets);
        h.NumbTileOffset = uint32_t(TileOffsets.size());
        break;
      case 325:
        ok = Values(e, TileByteCounts);
        break;
      // A wrong type or fewer than three values means no scale; values that cannot be read reject
      // the file. The tie points and keys below are treated the same way.
      case 33550:
        if (type == kDouble && count >= 3) {
          double s[3];
          ok = Read(value, 24, s);
          if (ok) h.GeoScales = {s[0], s[1], s[2]};
        }
        break;
      case 33922:
        if (type == kDouble && count >= 6) {
          // Each tie point is six doubles, raster position first and map position after it, so 24
          // values make 4 points. Leftover values short of six are dropped.
          const uint64_t n = count / 6;
          ok = n * 48 <= uint64_t(fFileSize);
          if (!ok) break;
          h.TiePoints.pTiePoints.resize(size_t(n * 6));
          ok = Read(value, n * 48, h.TiePoints.pTiePoints.data());
          h.TiePoints.Count = ok ? uint32_t(n) : 0;
          if (!ok) h.TiePoints.pTiePoints.clear();
        }
        break;
      case 34735:
        if (type == kShort && count >= 4) {
          // The first four SHORTs are the key directory's own header, hence the minus one: a count
          // of 16 gives 3 keys. The number comes from the entry's count, not from the header's key
          // number.
          const uint64_t n = count / 4 - 1;
          uint8_t kh[8];
          ok = n * 8 <= uint64_t(fFileSize) && Read(value, 8, kh);
          if (!ok) break;
          h.GeoKeys.GeoKeyHdr = {U16(kh), U16(kh + 2), U16(kh + 4), U16(kh + 6)};
          std::vector<uint8_t> raw(size_t(n * 8));
          ok = Read(uint64_t(value) + 8, raw.size(), raw.data());
          if (!ok) break;
          h.GeoKeys.CountBlocks = uint32_t(n);
          h.GeoKeys.pGeoKeyBlocks.resize(size_t(n * 4));
          for (size_t i = 0; i < n * 4; ++i) h.GeoKeys.pGeoKeyBlocks[i] = U16(&raw[i * 2]);
        }
        break;
      default: break;
    }
  }
  if (!ok) return false;
  // Fields still zero after the pass take the values TIFF assumes for an absent tag; zero must not
  // reach the size calculations below, where samples and depth are factors or selectors.
  if (h.Thresholding == 0) h.Thresholding = 1;
  if (h.SamplesPerPixel == 0) h.SamplesPerPixel = 1;
  if (h.BitsPerSample == 0) h.BitsPerSample = 1;
  if (h.ResolutionUnit == 0) h.ResolutionUnit = 2;
  if (h.PlanarConfig == 0) h.PlanarConfig = 1;
  // With no offsets of either kind the pixels are assumed to start right after the 8-byte file
  // header.
  if (h.NumbStripOffset == 0 && h.NumbTileOffset == 0) {
    StripOffsets.assign(1, 8);
    h.NumbStripOffset = 1;
  }
  const uint64_t spp = h.SamplesPerPixel, w = h.LengthX;
  // The count of an uncompressed single strip; a compressed strip keeps
  // the count the file gives.
  if (h.NumbStripOffset == 1 && (!haveStripCounts || h.Compression <= 1) &&
      (h.BitsPerSample == 1 || h.BitsPerSample == 4 || h.BitsPerSample == 8)) {
    // Rows are padded to whole bytes: 10 pixels of 1 bit take 2 bytes, 5 pixels of 4 bits take 3.
    const uint64_t row = h.BitsPerSample == 1 ? (w + 7) / 8 : h.BitsPerSample == 4 ? (w + 1) / 2 : w;
    const uint64_t total = row * h.LengthY * spp;
    // DataInsideFile later measures the strip by this number, so a file too short for its stated
    // dimensions is refused. For 100 x 50 pixels of three 8-bit samples it is 15000.
    ByteCounts.assign(1, uint32_t(std::min<uint64_t>(total, UINT32_MAX)));
    if (!haveStripCounts) h.NumbStripByteCounts = 1;
  }
  // Starts as samples per row and is then converted to bytes: 1000 pixels of three 16-bit samples
  // give 3000, then 6000.
  uint64_t line = spp * w;
  if (h.BitsPerSample == 1) line = (line + 7) / 8;
  if (h.BitsPerSample == 4) line = (line + 1) / 2;
  if (h.BitsPerSample == 16) line *= 2;
  if (line > kMaxTiffBuffer) return false;
  fSizeLineInByte = uint32_t(line);
  if (h.TileWidth > 0 && h.TileHeight > 0) {
    const uint64_t tile = uint64_t(h.TileWidth) * uint64_t(h.TileHeight) * spp * (h.BitsPerSample == 16 ? 2 : 1);
    // An oversized tile does not reject the file. Zero switches off the raw tile route, and Open
    // falls back on the decoder.
    fSizeTileInByte = tile <= kMaxTiffBuffer ? uint32_t(tile) : 0;
  }
  return true;
}

// Decides whether file rows can be copied out unchanged: uncompressed strips of 8- or 16-bit grey,
// 8-bit palette indexes with a colour map, or interleaved 8-bit red-green-blue. Grey with white as
// zero (type 0) is left to the decoder.
bool TTIFF_File::DirectRowsPossible() const {
  const THdrTIFF& h = HdrTIFF;
  if (h.NumbTileOffset != 0 || (h.Compression != 1 && h.Compression != 0) || h.LengthX == 0 || h.LengthY == 0)
    return false;
  if (h.BitsPerSample != 8 && h.BitsPerSample != 16) return false;
  if (h.SamplesPerPixel == 1) {
    if (h.RGB_type != 1 && h.RGB_type != 3) return false;
    if (h.RGB_type == 3 && (h.BitsPerSample != 8 || h.LengColorMap == 0)) return false;
  } else if (h.SamplesPerPixel == 3) {
    if (h.RGB_type != 2 || h.PlanarConfig != 1 || h.BitsPerSample != 8) return false;
  } else {
    return false;
  }
  // Zero or an excessive value means the whole image is one strip.
  const uint64_t rps = h.RowsPerStrip == 0 || h.RowsPerStrip > h.LengthY ? h.LengthY : h.RowsPerStrip;
  if (StripOffsets.size() != CeilDiv(h.LengthY, rps)) return false;
  for (size_t s = 0; s < StripOffsets.size(); ++s) {
    // The last strip holds just the remaining rows: 1000 rows in strips of 300 end with one of
    // 100. Its extent is computed from the row size, not from the stated byte counts.
    const uint64_t rows = std::min<uint64_t>(rps, h.LengthY - s * rps);
    const uint64_t end = uint64_t(StripOffsets[s]) + rows * fSizeLineInByte;
    if (end > uint64_t(fFileSize)) return false;
  }
  return true;
}

// Tells a caller that GetTiffTile yields plain pixels. A nonzero tile size also guarantees
// positive tile dimensions for the divisions below.
bool TTIFF_File::TilesArePixels() const {
  const THdrTIFF& h = HdrTIFF;
  if (h.NumbTileOffset == 0 || (h.Compression != 1 && h.Compression != 0) || fSizeTileInByte == 0) return false;
  if (h.BitsPerSample != 8 && h.BitsPerSample != 16) return false;
  if (h.SamplesPerPixel != 1 && h.PlanarConfig != 1) return false;
  // The grid must be complete, as tiles are addressed by number: 1000 x 600 pixels in 256 x 256
  // tiles need 4 * 3 = 12.
  return uint64_t(h.NumbTileOffset) ==
         CeilDiv(h.LengthX, uint64_t(h.TileWidth)) * CeilDiv(h.LengthY, uint64_t(h.TileHeight));
}

bool TTIFF_File::DataInsideFile() const {
  const THdrTIFF& h = HdrTIFF;
  // Separate planes repeat the whole set of strips or tiles per sample, so 4 strips of a
  // three-sample image become 12 offsets.
  const uint64_t planes = h.PlanarConfig == 2 ? h.SamplesPerPixel : 1;
  const bool tiled = h.NumbTileOffset != 0;
  const std::vector<uint32_t>& offsets = tiled ? TileOffsets : StripOffsets;
  const std::vector<uint32_t>& counts = tiled ? TileByteCounts : ByteCounts;
  uint64_t expected;
  if (tiled) {
    if (h.TileWidth <= 0 || h.TileHeight <= 0) return false;
    expected = CeilDiv(h.LengthX, uint64_t(h.TileWidth)) * CeilDiv(h.LengthY, uint64_t(h.TileHeight)) * planes;
  } else {
    const uint64_t rps = h.RowsPerStrip == 0 || h.RowsPerStrip > h.LengthY ? h.LengthY : h.RowsPerStrip;
    expected = CeilDiv(h.LengthY, rps) * planes;
  }
  if (offsets.size() != expected) return false;
  const bool withCounts = counts.size() == offsets.size();
  for (size_t k = 0; k < offsets.size(); ++k) {
    // When the counts do not pair up with the offsets, at least the first byte of each piece must
    // exist.
    const uint64_t end = uint64_t(offsets[k]) + (withCounts ? counts[k] : 1);
    if (end > uint64_t(fFileSize)) return false;
  }
  return true;
}

// Decodes the whole image once and keeps it until Close. Open calls it when no direct route
// applies; GetTiffLineRgb calls it later for tiled files that were opened without decoding.
bool TTIFF_File::LoadBitmap(const std::string& FileName) {
  if (FBitMap != nullptr) return true;
  // The decoded image must fit the machine and be one the file's data can
  // hold: no coding packs more than about a thousand bytes into one, so a
  // damaged size cannot make the decoder ask for gigabytes.
  const THdrTIFF& h = HdrTIFF;
  const uint64_t px = uint64_t(h.LengthX) * h.LengthY;
  // Depths below a byte are counted as one byte a pixel. For 20000 x 20000 pixels at 3 bytes this
  // is 1.2 thousand million bytes, which the ratio allows from a file of about 586 thousand bytes
  // upwards.
  const uint64_t bytes = px * std::max<uint64_t>(1, uint64_t(h.SamplesPerPixel) * h.BitsPerSample / 8);
  if (h.LengthX == 0 || h.LengthY == 0 || px / h.LengthX != h.LengthY || bytes / px == 0 ||
      bytes > uint64_t(PhysicalMemoryBytes()) ||
      bytes > std::max<uint64_t>(kMinDecodeBound, uint64_t(fFileSize) * kMaxCodingRatio))
    return false;
  // The image library ends the program on sample layouts it does not
  // decode (a damaged file's eight one-bit samples a pixel): it is handed
  // one to four samples of whole bytes, or a single sample of 1 to 4 bits.
  const uint32_t spp = h.SamplesPerPixel, bps = h.BitsPerSample;
  const bool wholeBytes = bps == 8 || bps == 16 || bps == 32;
  if (spp < 1 || spp > 4 || !(wholeBytes || (spp == 1 && (bps == 1 || bps == 2 || bps == 4)))) return false;
  const std::string path = sys::ToSystemPath(FileName);
  FBitMap = FreeImage_Load(FIF_TIFF, path.c_str(), 0);
  if (FBitMap == nullptr) return false;
  // A bitmap of other sizes than the directory names is not this file's
  // first image as described.
  if (FreeImage_GetWidth(FBitMap) != HdrTIFF.LengthX || FreeImage_GetHeight(FBitMap) != HdrTIFF.LengthY ||
      !FreeImage_HasPixels(FBitMap)) {
    FreeImage_Unload(FBitMap);
    // A pointer left set would make the next call report the rejected image as loaded.
    FBitMap = nullptr;
    return false;
  }
  return true;
}

// Succeeds only with at least one way to deliver pixels settled; any failure leaves the object
// closed, so GetTiffHdr fails too.
bool TTIFF_File::Open(const std::string& FileName) {
  Close();
  if (!sys::FileExists(FileName) || !fFile.Open(FileName, sys::File::kRead) || !ReadTiffHdr()) {
    Close();
    return false;
  }
  // Strips or tiles that do not lie inside the file: a cut or damaged
  // file, which a decoder would hand out with rows missing.
  if (HdrTIFF.LengthX == 0 || HdrTIFF.LengthY == 0 || !DataInsideFile()) {
    Close();
    return false;
  }
  fDirectRows = DirectRowsPossible();
  // Decoding comes last because it holds the entire image in memory, which the two direct routes
  // avoid.
  if (!fDirectRows && !TilesArePixels() && !LoadBitmap(FileName)) {
    Close();
    return false;
  }
  // Kept for a decode that is put off until rows are first asked for.
  fFileName = FileName;
  return true;
}

// Lines count from 1 at the top, and three 8-bit samples come out in red-green-blue order by
// either route.
bool TTIFF_File::GetTiffLineRgb(uint32_t NumbLine, pTiffBuffer& Buf) {
  if (fWriting || !fFile.IsOpen() || NumbLine < 1 || NumbLine > HdrTIFF.LengthY) return false;
  BufferLine.resize(fSizeLineInByte);
  if (fDirectRows) {
    const THdrTIFF& h = HdrTIFF;
    const uint32_t rps = h.RowsPerStrip == 0 || h.RowsPerStrip > h.LengthY ? h.LengthY : h.RowsPerStrip;
    const uint32_t s = (NumbLine - 1) / rps;
    const int64_t at = int64_t(StripOffsets[s]) + int64_t((NumbLine - 1) % rps) * fSizeLineInByte;
    if (!ReadBytes(uint64_t(at), BufferLine.data(), fSizeLineInByte)) return false;
    Buf = BufferLine.data();
    return true;
  }
  if (FBitMap == nullptr && !LoadBitmap(fFileName)) return false;
  const uint8_t* row = FreeImage_GetScanLine(FBitMap, int(HdrTIFF.LengthY - NumbLine));
  if (row == nullptr) return false;
  // The bitmap's line length can differ from the file's row size; the smaller one keeps the copy
  // inside both buffers.
  const size_t n = std::min<size_t>(FreeImage_GetLine(FBitMap), fSizeLineInByte);
  std::memcpy(BufferLine.data(), row, n);
  // FreeImage holds 24-bit pixels as blue-green-red here, while directly read rows already have
  // red first.
  if (FreeImage_GetBPP(FBitMap) == 24 && HdrTIFF.SamplesPerPixel == 3 && HdrTIFF.BitsPerSample == 8)
    SwapRgbLine(BufferLine.data(), int32_t(n / 3));
  Buf = BufferLine.data();
  return true;
}

// Out must hold Count rows of fSizeLineInByte bytes. One read serves all rows when they are
// contiguous in the file; otherwise they are gathered line by line.
bool TTIFF_File::GetTiffRowsRgb(uint32_t FirstLine, uint32_t Count, uint8_t* Out) {
  if (Count == 0 || FirstLine < 1 || uint64_t(FirstLine) + Count - 1 > HdrTIFF.LengthY) return false;
  const THdrTIFF& h = HdrTIFF;
  const uint32_t rps = h.RowsPerStrip == 0 || h.RowsPerStrip > h.LengthY ? h.LengthY : h.RowsPerStrip;
  const uint32_t s0 = (FirstLine - 1) / rps, s1 = (FirstLine + Count - 2) / rps;
  bool together = fDirectRows;
  // Strips that follow each other in the file hold the rows in one run.
  for (uint32_t s = s0; together && s < s1; ++s)
    together = uint64_t(StripOffsets[s]) + uint64_t(rps) * fSizeLineInByte == StripOffsets[s + 1];
  if (together) {
    const int64_t at = int64_t(StripOffsets[s0]) + int64_t((FirstLine - 1) % rps) * fSizeLineInByte;
    const int64_t n = int64_t(Count) * fSizeLineInByte;
    return ReadBytes(uint64_t(at), Out, uint64_t(n));
  }
  for (uint32_t k = 0; k < Count; ++k) {
    uint8_t* row = nullptr;
    if (!GetTiffLineRgb(FirstLine + k, row)) return false;
    std::memcpy(Out + size_t(k) * fSizeLineInByte, row, fSizeLineInByte);
  }
  return true;
}

// The blue-green-red variant. The swap works in place on BufferLine, which Buf already points to.
bool TTIFF_File::GetTiffLine(uint32_t NumbLine, pTiffBuffer& Buf) {
  if (!GetTiffLineRgb(NumbLine, Buf)) return false;
  if (HdrTIFF.SamplesPerPixel == 3 && HdrTIFF.BitsPerSample == 8)
    SwapRgbLine(BufferLine.data(), int32_t(HdrTIFF.LengthX));
  return true;
}

// Tiles count from 1, and the bytes are returned as stored without looking at the compression, so
// TilesArePixels has to be asked first.
bool TTIFF_File::GetTiffTile(uint32_t NumbTile, pTiffBuffer& Buf) {
  if (fWriting || !fFile.IsOpen() || NumbTile < 1 || NumbTile > HdrTIFF.NumbTileOffset || fSizeTileInByte == 0)
    return false;
  const uint64_t at = TileOffsets[NumbTile - 1];
  if (at + fSizeTileInByte > uint64_t(fFileSize)) return false;
  BufferTile.resize(fSizeTileInByte);
  if (!ReadBytes(at, BufferTile.data(), fSizeTileInByte)) return false;
  Buf = BufferTile.data();
  return true;
}

// The writing flag makes the line and tile readers refuse until the next Close.
bool TTIFF_File::New(const std::string& FileName) {
  Close();
  if (!fFile.Open(FileName, sys::File::kCreate)) return false;
  fWriting = true;
  return true;
}

// Must come before any pixel block, because WriteTiffBlock checks and clips lines against the
// LengthY stored here.
bool TTIFF_File::SetTiffHdr(pHdrTiff TiffHdr) {
  if (TiffHdr == nullptr || !fWriting) return false;
  HdrTIFF = *TiffHdr;
  const THdrTIFF& h = HdrTIFF;
  fSizeLineInByte = uint32_t(std::min<uint64_t>(
      uint64_t(h.LengthX) * h.SamplesPerPixel * (h.BitsPerSample == 16 ? 2 : 1), UINT32_MAX));
  return WriteTiffHdr();
}

// Keys are written only together with tie points and follow them directly: 4 points and 3 keys end
// 192 + 8 + 24 = 224 bytes after the tie offset.
uint64_t TTIFF_File::GeoDataEnd(const THdrTIFF& h) {
  uint64_t end = 0;
  if (h.GeoScales.ScaleX > 0) end = kTiffScaleOffset + 24;
  if (h.TiePoints.Count > 0)
    end = kTiffTieOffset + 48 * uint64_t(h.TiePoints.Count) + 8 + 8 * uint64_t(h.GeoKeys.CountBlocks);
  return end;
}

bool TTIFF_File::WriteTiffHdr() {
  if (!fWriting || !fFile.IsOpen()) return false;
  const THdrTIFF& h = HdrTIFF;
  const bool scale = h.GeoScales.ScaleX > 0, ties = h.TiePoints.Count > 0;
  // The GeoTIFF data must stay clear of the strip.
  if (GeoDataEnd(h) > kTiffStripOffset) return false;
  // The counts and the vectors are set separately by the caller; a vector shorter than its count
  // would be read past its end below.
  if (ties && (h.TiePoints.pTiePoints.size() < size_t(h.TiePoints.Count) * 6 ||
               h.GeoKeys.pGeoKeyBlocks.size() < size_t(h.GeoKeys.CountBlocks) * 4))
    return false;
  // Must equal the number of Entry calls below, since the buffer size and the resolution offsets
  // are derived from it.
  const uint32_t n = 13 + (scale ? 1 : 0) + (ties ? 2 : 0) + (h.SampleFormat != 0 ? 1 : 0);
  // The 30 bytes are 8 of file header, 2 of entry count, 4 of next-directory offset and 16 for two
  // rationals; 13 entries make 186 in all.
  std::vector<uint8_t> b(size_t(30 + 12 * n), 0);
  b[0] = b[1] = 'I';
  Put16(b, 2, 42);
  Put32(b, 4, 8);
  Put16(b, 8, uint16_t(n));
  size_t at = 10;
  auto Entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    Put16(b, at, tag);
    Put16(b, at + 2, type);
    Put32(b, at + 4, count);
    Put32(b, at + 8, value);  // a SHORT sits in the low half
    at += 12;
  };
  // Both lie just behind the directory: with 13 entries at 170 and 178.
  const uint32_t rx = 14 + 12 * n, ry = 22 + 12 * n;
  // TIFF wants entries in ascending tag order, so a new one goes in its numeric place and is added
  // to n.
  Entry(254, kLong, 1, 0);
  Entry(256, kLong, 1, h.LengthX);
  Entry(257, kLong, 1, h.LengthY);
  Entry(258, kShort, 1, h.BitsPerSample);
  Entry(259, kShort, 1, h.Compression);
  Entry(262, kShort, 1, h.RGB_type);
  Entry(273, kLong, 1, kTiffStripOffset);
  Entry(277, kShort, 1, h.SamplesPerPixel);
  Entry(278, kLong, 1, h.RowsPerStrip);
  Entry(279, kLong, 1, h.NumbStripByteCounts);
  Entry(282, kRational, 1, rx);
  Entry(283, kRational, 1, ry);
  Entry(296, kShort, 1, h.ResolutionUnit);
  if (h.SampleFormat != 0) Entry(339, kShort, 1, h.SampleFormat);
  if (scale) Entry(33550, kDouble, 3, kTiffScaleOffset);
  if (ties) {
    Entry(33922, kDouble, 6 * h.TiePoints.Count, kTiffTieOffset);
    Entry(34735, kShort, 4 * h.GeoKeys.CountBlocks + 4, kTiffTieOffset + 48 * h.TiePoints.Count);
  }
  Put32(b, at, 0);  // no next directory
  // Whole numbers go out over a denominator of 1, so ReadTiffHdr gets the same value back.
  Put32(b, rx, h.XResolution);
  Put32(b, rx + 4, 1);
  Put32(b, ry, h.YResolution);
  Put32(b, ry + 4, 1);
  fBlock.clear();  // what was read ahead is no longer what the file holds
  if (!fFile.WriteAt(0, b.data(), b.size())) return false;
  if (scale) {
    const double s[3] = {h.GeoScales.ScaleX, h.GeoScales.ScaleY, h.GeoScales.ScaleZ};
    if (!fFile.WriteAt(kTiffScaleOffset, s, sizeof(s))) return false;
  }
  if (ties) {
    // Has to agree with the offset given in the 34735 entry above.
    const int64_t keysAt = kTiffTieOffset + 48 * int64_t(h.TiePoints.Count);
    std::vector<uint8_t> k(8 + 8 * size_t(h.GeoKeys.CountBlocks));
    const GeoKeyHdrType& kh = h.GeoKeys.GeoKeyHdr;
    Put16(k, 0, kh.KeyDirVersion);
    Put16(k, 2, kh.KeyRevision);
    Put16(k, 4, kh.MinorRevision);
    Put16(k, 6, kh.NumberOfKey);
    for (size_t i = 0; i < size_t(h.GeoKeys.CountBlocks) * 4; ++i) Put16(k, 8 + 2 * i, h.GeoKeys.pGeoKeyBlocks[i]);
    if (!fFile.WriteAt(kTiffTieOffset, h.TiePoints.pTiePoints.data(), size_t(h.TiePoints.Count) * 48) ||
        !fFile.WriteAt(keysAt, k.data(), k.size()))
      return false;
  }
  return true;
}

bool TTIFF_File::WriteTiffLine(uint32_t NumbLine, uint32_t SizeLineInByte, const uint8_t* Buf) {
  return WriteTiffBlock(NumbLine, 1, SizeLineInByte, Buf);
}

bool TTIFF_File::WriteTiffBlock(uint32_t LineBeg, uint32_t LineCnt, uint32_t SizeLineInByte, const uint8_t* Buf) {
  if (!fWriting || !fFile.IsOpen() || Buf == nullptr || LineBeg < 1 || LineBeg > HdrTIFF.LengthY) return false;
  const uint64_t rows = std::min<uint64_t>(LineCnt, uint64_t(HdrTIFF.LengthY) - LineBeg + 1);
  const int64_t at = int64_t(kTiffStripOffset) + int64_t(LineBeg - 1) * int64_t(SizeLineInByte);
  fBlock.clear();  // what was read ahead is no longer what the file holds
  return fFile.WriteAt(at, Buf, size_t(rows * SizeLineInByte));
}

// Meant for a file that was read: StripOffsets is filled by ReadTiffHdr alone, so the answer is
// false after New.
bool TTIFF_File::HasWritersLayout() const {
  return HdrTIFF.NumbTileOffset == 0 && StripOffsets.size() == 1 && StripOffsets[0] == kTiffStripOffset;
}
