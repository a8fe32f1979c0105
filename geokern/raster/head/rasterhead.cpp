// Raster files handled without a raster object: creating one, reading and
// rewriting the caller's part of its head, the tile count and the corner
// georeference. Raster
// objects map their file shared, so a head rewritten here reaches a raster
// that holds the file through the same pages; the object itself keeps the
// copy of the head it read when it opened.
#include <cstring>
#include <string>

#include "geokern/api/coords.h"
#include "geokern/api/raster.h"
#include "geokern/support/utils.h"
#include "platform/sys/file.h"
#include "platform/sys/mapextra.h"
#include "platform/sys/path.h"

namespace {

constexpr int32_t kHeadBytes = int32_t(sizeof(THeadRastr));
// Bytes 0-15 (magic and file size) and 24-87 (the geometry of the tiles)
// belong to the library; WriteRasterHead sets HeadSize and copies from here on.
constexpr int32_t kCallerPart = 88;
constexpr int64_t kHeadSizeAt = 16;

}  // namespace

GK_API bool CreateRaster(const char* path, int32_t width, int32_t height, int32_t tileWidth, int32_t tileHeight,
                         int32_t bytesPerPixel, int32_t dataOffset) {
  // A raster no reader would open (or a division by a zero tile size) is
  // refused rather than created.
  if (!path || width < 1 || height < 1 || tileWidth < 1 || tileHeight < 1 || bytesPerPixel < 1) return false;
  const std::string full = support::GetAbsolutePath(path);
  THeadRastr h{};
  std::memcpy(h.Code, "_raster_", 8);
  h.HeadSize = kHeadBytes;
  h.ImageWidth = width;
  h.ImageHeight = height;
  h.FrameWidth = tileWidth;
  h.FrameHeight = tileHeight;
  h.BytePerPixel = bytesPerPixel;
  h.DataOffset = dataOffset > kHeadBytes ? dataOffset : kHeadBytes;
  const int64_t across = (int64_t(width) + tileWidth - 1) / tileWidth;
  const int64_t down = (int64_t(height) + tileHeight - 1) / tileHeight;
  int64_t size = across * down;  // below 2^62
  if (__builtin_mul_overflow(size, int64_t(bytesPerPixel), &size) ||
      __builtin_mul_overflow(size, int64_t(tileWidth), &size) ||
      __builtin_mul_overflow(size, int64_t(tileHeight), &size) ||
      __builtin_add_overflow(size, h.DataOffset, &size))
    return false;
  h.FileSize = size;

  sys::File f;
  if (!f.Open(full, sys::File::kCreateNew)) return false;
  // The file gets its blocks now, not its length alone: the cells are
  // written through mapped views, where a block the disk cannot give would
  // end the process instead of failing a write. A disk too full for the
  // raster refuses it here.
  const bool written = sys::ReserveFileSpace(f, 0, size) && f.WriteAt(0, &h, sizeof h);
  f.Close();
  if (!written) (void)sys::DeleteFile(full);  // the creation has failed either way
  return written;
}
GK_ALIAS(CreateRaster)

GK_API int32_t ReadRasterHead(const char* path, void* buffer, int32_t len) {
  if (len < kHeadBytes || !path || !buffer) return 0;
  sys::File f;
  if (!f.Open(support::GetAbsolutePath(path), sys::File::kRead)) return 0;
  if (f.ReadAt(0, buffer, size_t(len)) != len) return 0;
  const auto* h = static_cast<const THeadRastr*>(buffer);
  if (std::memcmp(h->Code, "_raster_", 8) != 0) return 0;
  return int32_t(uint32_t(uint64_t(h->HeadSize)));  // the low 32 bits
}
GK_ALIAS(ReadRasterHead)

GK_API int32_t WriteRasterHead(const char* path, const void* head, int32_t len) {
  if (len < kHeadBytes || !path || !head) return 0;
  sys::File f;
  if (!f.Open(support::GetAbsolutePath(path), sys::File::kReadWrite)) return 0;
  THeadRastr h;
  if (f.ReadAt(0, &h, sizeof h) != kHeadBytes || std::memcmp(h.Code, "_raster_", 8) != 0) return 0;
  // The head may not reach into the tiles or the tile table, nor past the
  // end of the file: only bytes the file already has are rewritten.
  if (len > h.DataOffset || (h.TableOffset != 0 && len > h.TableOffset) || len > f.Size()) return 0;
  // HeadSize, the library's own bytes as they are and the caller's part go
  // out in one write, so that a process killed meanwhile leaves the old
  // head or the new one. A write cut short (a full disk) puts the old
  // bytes back.
  std::string old(size_t(len - kHeadSizeAt), '\0'), now;
  if (f.ReadAt(kHeadSizeAt, old.data(), old.size()) != int64_t(old.size())) return 0;
  now = old;
  const int64_t size = len;
  std::memcpy(now.data(), &size, sizeof size);
  std::memcpy(now.data() + (kCallerPart - kHeadSizeAt), static_cast<const char*>(head) + kCallerPart,
              size_t(len - kCallerPart));
  if (!f.WriteAt(kHeadSizeAt, now.data(), now.size())) {
    (void)f.WriteAt(kHeadSizeAt, old.data(), old.size());  // put back as far as the system lets
    return 0;
  }
  return len;
}
GK_ALIAS(WriteRasterHead)

GK_API int32_t TileCount(int32_t tileSize, int32_t imageSize) {
  if (tileSize < 1) return 0;
  // In 64 bits: imageSize + tileSize - 1 may pass the int32 range.
  return int32_t((int64_t(imageSize) + tileSize - 1) / tileSize);
}
GK_ALIAS(TileCount)

GK_API bool WriteRasterBound(const char* path, int32_t columns, int32_t rows, const BOUND* bound) {
  if (!path || !bound || columns < 1 || rows < 1) return false;
  const double dx = (bound->maxx - bound->minx) / columns, dy = (bound->maxy - bound->miny) / rows;
  const double left = bound->minx + dx / 2, right = bound->maxx - dx / 2;
  const double top = bound->maxy - dy / 2, bottom = bound->miny + dy / 2;
  const double lastCol = double(columns - 1), lastRow = double(rows - 1);
  const double corners[4][4] = {
      {left, top, 0, 0}, {right, top, lastCol, 0}, {right, bottom, lastCol, lastRow}, {left, bottom, 0, lastRow}};
  ICoords* table = CreateCoords(nullptr, 4);
  if (!table) return false;
  table->AddRef();
  for (const auto& row : corners) table->AddRow(row);
  const bool saved = table->Save(path);
  table->Release();
  return saved;
}
GK_ALIAS(WriteRasterBound)
