// A raster with its reduced previews: files beside it named like it with
// other extensions, each an integer reduction of the full image. A window is
// read from the coarsest file that serves its zoom exactly; preparing (the
// cells) and drawing (colours into the canvas) are separate so that the
// caller can look at the cells in between.
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "geokern/raster/rasterfile.h"
#include "geokern/raster/terrain/terrain.h"
#include "geokern/raster/view/drawing.h"
#include "geokern/support/templates.h"
#include "geokern/support/utils.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace raster {

namespace {

constexpr int32_t kHeadBytes = int32_t(sizeof(THeadRastr));
// A window reads each tile it needs once and lets it go: levels read their
// tiles through, since faulting pages in and unmapping them again costs more
// than copying the tiles. A path that is no raster file may be a list of
// terrain tiles, opened read-only as OpenRaster would.
struct TLevel {
  IRaster* raster = nullptr;
  TRaster* file = nullptr;  // the same object when it is a raster file
};
TLevel OpenLevel(const std::string& path) {
  TLevel l;
  try {
    l.file = new TRaster(path, TRaster::ReadThrough{});
    l.raster = l.file;
  } catch (...) {
    l.raster = OpenTawsesRaster(path.c_str(), 1);
  }
  return l;
}

const char* const kErrEntrance = "RView. Error while entrance control and memory allocation";
const char* const kErrRead = "RView. Error while raster->GetPixelBlock";
const char* const kErrDib = "RView. Error while DIBSection resizing";

// The files of the raster's family that are not directories or hidden, as
// full paths in name order.
std::vector<std::string> Family(const std::string& path) {
  const std::string full = support::GetAbsolutePath(path);
  const std::string dir = support::GetParentDir(full);
  const std::string mask = support::GetFileName(support::ReplaceFileExt(full, ".*"));
  std::vector<std::string> files;
  for (const sys::DirEntry& e : sys::ListDirectory(dir.empty() ? "." : dir, mask))
    if (!e.is_dir && !e.hidden) files.push_back((dir.empty() ? std::string() : dir + "/") + e.name);
  return files;
}

// The cell buffer and bitmap of the last view that went away, handed to the
// next one: a window's cells and bitmap are megabytes, and every fresh page
// costs a fault when it is first written.
struct TSpare {
  std::mutex lock;
  std::unique_ptr<support::TBuffer> cells;
  std::unique_ptr<mt::TDibSection> dib;
};
TSpare& Spare() {
  static TSpare* spare = new TSpare;  // never destroyed: views may outlive statics
  return *spare;
}

class TRasterView final : public support::TApiObject<IRasterView> {
 public:
  explicit TRasterView(const std::string& path);

  bool Raster2Dc(gdi::Canvas* dc, int32_t col, int32_t row, int32_t width, int32_t height, int32_t rasterCol,
                 int32_t rasterRow, int32_t scale, IPalette* palette, uint32_t rasterOp) override {
    return Prepare(dc, width, height, rasterCol, rasterRow, scale) && Draw(dc, col, row, palette, rasterOp);
  }
  [[nodiscard]] bool Prepare(gdi::Canvas* dc, int32_t width, int32_t height, int32_t rasterCol, int32_t rasterRow,
                             int32_t scale) override;
  void* Buffer() override { return buffer_->Size() ? buffer_->Data() : nullptr; }
  int32_t BufferSize() override { return int32_t(buffer_->Size()); }
  int32_t CellSize() override { return cell_size_; }
  bool Draw(gdi::Canvas* dc, int32_t col, int32_t row, IPalette* palette, uint32_t rasterOp) override;
  int32_t Width() override { return levels_.empty() ? 0 : levels_[0]->GetImageWidth(); }
  int32_t Height() override { return levels_.empty() ? 0 : levels_[0]->GetImageHeight(); }
  void Destroy() override { delete this; }
  [[nodiscard]] bool PrepareRounded(gdi::Canvas* dc, int32_t width, int32_t height, int32_t rasterCol,
                                    int32_t rasterRow, double scale) override {
    return Prepare(dc, width, height, rasterCol, rasterRow, int32_t(std::floor(scale + 0.5)));
  }

 private:
  ~TRasterView() {
    for (IRaster* r : levels_) r->Release();
    TSpare& spare = Spare();
    std::lock_guard<std::mutex> hold(spare.lock);
    if (!spare.cells || spare.cells->Capacity() < buffer_->Capacity()) spare.cells = std::move(buffer_);
    if (dib_ && !spare.dib)
      spare.dib = std::move(dib_);
    else if (old_dib_ && !spare.dib)
      spare.dib = std::move(old_dib_);
  }
  void AddLevel(const TLevel& l, int32_t reduction);
  // Nothing prepared; the bitmap is kept aside for a window of its size.
  void Clear() {
    (void)buffer_->Resize(0);  // a size of 0 needs no memory
    if (dib_) old_dib_ = std::move(dib_);
  }
  void MakeDib(gdi::Canvas* dc, int32_t width, int32_t height);

  std::vector<IRaster*> levels_;
  std::vector<TRaster*> files_;  // per level, null for a tile list
  std::vector<int32_t> reductions_;
  std::unique_ptr<support::TBuffer> buffer_;
  std::vector<uint8_t> fill_;  // one cell's bytes of no data
  std::unique_ptr<mt::TDibSection> dib_;      // the prepared window's
  std::unique_ptr<mt::TDibSection> old_dib_;  // an earlier window's, to be reused
  int32_t cell_size_ = 0;
  int32_t width_ = 0, height_ = 0;
  int32_t x0_ = 0, y0_ = 0, w_ = 0, h_ = 0;
};

void TRasterView::AddLevel(const TLevel& l, int32_t reduction) {
  l.raster->AddRef();
  try {
    levels_.push_back(l.raster);
  } catch (...) {
    l.raster->Release();
    throw;
  }
  files_.push_back(l.file);
  reductions_.push_back(reduction);
}

void TRasterView::MakeDib(gdi::Canvas* dc, int32_t width, int32_t height) {
  if (!dc) throw mt::MtException(0, "can't create dc");
  // Draw writes every pixel of every row, so a bitmap of the size serves as
  // it is.
  if (old_dib_ && old_dib_->Width() == width && old_dib_->Height() == height) {
    dib_ = std::move(old_dib_);
    return;
  }
  old_dib_.reset();
  dib_ = std::make_unique<mt::TDibSection>(width, height, dc);
}

TRasterView::TRasterView(const std::string& path) {
  {
    TSpare& spare = Spare();
    std::lock_guard<std::mutex> hold(spare.lock);
    buffer_ = std::move(spare.cells);
    old_dib_ = std::move(spare.dib);
  }
  if (buffer_)
    (void)buffer_->Resize(0);  // its memory, not its cells; a size of 0 needs no memory
  else
    buffer_ = std::make_unique<support::TBuffer>();
  try {
    std::map<int32_t, std::string> byWidth;
    std::map<std::string, THeadRastr> heads;
    for (const std::string& file : Family(path)) {
      THeadRastr h;
      if (ReadRasterHeadEx(file.c_str(), &h, kHeadBytes) < kHeadBytes) continue;
      const int32_t width = int32_t(uint32_t(uint64_t(h.ImageWidth)));
      if (byWidth.emplace(width, file).second) heads[file] = h;
    }
    if (byWidth.empty()) throw "can't open file";
    auto widest = byWidth.rbegin();
    const TLevel top = OpenLevel(widest->second);
    if (!top.raster) throw "can't open file";
    AddLevel(top, 1);
    cell_size_ = top.raster->GetCellSize();
    const int64_t W = top.raster->GetImageWidth(), H = top.raster->GetImageHeight();
    for (auto it = std::next(widest); it != byWidth.rend(); ++it) {
      const THeadRastr& h = heads[it->second];
      if (h.ImageWidth <= 0 || h.ImageHeight <= 0) continue;
      const int64_t rx = W / h.ImageWidth, ry = H / h.ImageHeight;
      if (rx != ry || rx < 1 || rx > INT32_MAX || h.BytePerPixel != cell_size_) continue;
      // A preview whose head reads but which does not open is no level: the
      // view still serves every zoom from the others.
      const TLevel r = OpenLevel(it->second);
      if (!r.raster) continue;
      if (r.raster->GetCellSize() != cell_size_) {
        r.raster->Release();
        continue;
      }
      AddLevel(r, int32_t(rx));
    }
  } catch (...) {
    for (IRaster* r : levels_) r->Release();
    levels_.clear();
    files_.clear();
    throw;
  }
}

bool TRasterView::Prepare(gdi::Canvas* dc, int32_t width, int32_t height, int32_t rasterCol, int32_t rasterRow,
                          int32_t scale) {
  Clear();
  if (width <= 0 || height <= 0) return false;
  IRaster* level = nullptr;
  TRaster* file = nullptr;
  int64_t bytes = -1;
  bool one_to_one = false;
  try {
    size_t chosen = 0;
    if (scale < 0) {
      const int64_t s = -int64_t(scale);
      for (size_t k = 0; k < levels_.size(); ++k)
        if (reductions_[k] <= s && s % reductions_[k] == 0) chosen = k;
    }
    if (chosen < levels_.size()) {
      const int32_t r = reductions_[chosen];
      rasterCol /= r;
      rasterRow /= r;
      scale /= r;
      level = levels_[chosen];
      file = files_[chosen];
    }
    width_ = width;
    height_ = height;
    x0_ = 0, y0_ = 0, w_ = width, h_ = height;
    if (!level || rasterCol >= level->GetImageWidth() || rasterRow >= level->GetImageHeight()) return false;
    if (!VisibleRect2(level->GetImageWidth(), level->GetImageHeight(), rasterCol, rasterRow, scale, width, height, &x0_,
                      &y0_, &w_, &h_))
      return false;
    // A window the memory cannot hold is refused, not attempted.
    bytes = WindowBytes(width, height, cell_size_);
    if (bytes < 0 || !buffer_->Resize(size_t(bytes))) {
      Clear();
      return false;
    }
    // A block read at one pixel per cell fills what it reads nothing into
    // itself, so a window the image covers is written once; the other zooms
    // leave such cells as they find them.
    fill_.resize(size_t(cell_size_));
    PreFill(fill_.data(), 1, cell_size_, false);
    one_to_one = scale > -2 && scale < 2;
    if (!one_to_one || !file) PreFill(buffer_->Data(), int64_t(width) * height, cell_size_, false);
  } catch (...) {
    throw kErrEntrance;
  }
  bool read;
  try {
    if (one_to_one && file)
      read = file->GetPixelBlockFilled(rasterCol, rasterRow, width, height, buffer_->Data(), fill_.data());
    else if (one_to_one)
      read = level->GetPixelBlock(rasterCol, rasterRow, width, height, buffer_->Data());
    else
      read = ReadWindow(level, buffer_->Data(), width, height, rasterCol, rasterRow, scale);
  } catch (...) {
    Clear();
    throw kErrRead;
  }
  if (!read) {
    Clear();
    return false;
  }
  try {
    MakeDib(dc, width, height);
  } catch (...) {
    Clear();
    throw kErrDib;
  }
  return true;
}

bool TRasterView::Draw(gdi::Canvas* dc, int32_t col, int32_t row, IPalette* palette, uint32_t rasterOp) {
  if (!dc || !dib_ || buffer_->Size() == 0) return false;
  if (cell_size_ > 4 && !palette) return false;
  ColourRows(*dib_, buffer_->Data(), width_, height_, cell_size_, palette);
  return dc->BitBlt(col + x0_, row + y0_, w_, h_, dib_->Dc(), x0_, y0_, rasterOp);
}

}  // namespace

}  // namespace raster

GK_API IRasterView* OpenRasterView(const char* path) {
  if (!path) return nullptr;
  try {
    return new raster::TRasterView(path);
  } catch (...) {
    return nullptr;
  }
}
GK_ALIAS(OpenRasterView)

GK_API bool IsRasterPreviewPresent(const char* path) {
  if (!path) return false;
  try {
    int32_t count = 0;
    for (const std::string& file : raster::Family(path)) {
      THeadRastr h;
      if (ReadRasterHead(file.c_str(), &h, raster::kHeadBytes) >= raster::kHeadBytes) ++count;
    }
    return count > 1;
  } catch (...) {
    return false;
  }
}
GK_ALIAS(IsRasterPreviewPresent)

// The terrain-tile lists make up their own head here; raster files answer
// as ReadRasterHead.
GK_API int32_t ReadRasterHeadEx(const char* path, void* buffer, int32_t len) {
  const int32_t head = ReadRasterHead(path, buffer, len);
  if (head > 0 || !path || len < int32_t(sizeof(THeadRastr))) return head;
  // Only a file that exists may be a list; a raster held open by another
  // handle has answered above.
  sys::File f;
  if (!f.Open(support::GetAbsolutePath(path), sys::File::kRead)) return 0;
  f.Close();
  return raster::TawsListHead(path, buffer, len);
}
GK_ALIAS(ReadRasterHeadEx)
