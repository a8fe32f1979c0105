/*
 * Opens a raster by its path, loads the georeference that belongs to it, and converts positions
 * through that. The constructor opens the raster, decides whether cells can be read in place, and
 * ends with Reload, which replaces transform_ and, through KeepInverse, the inverse that ToColRow
 * uses, so the two change together. Aim finds the tile KeptBlock reads from. Fork and
 * OpenTransformedRaster turn a constructor's throw into null.
 */
#include "geokern/raster/transform/transformed.h"

#include <algorithm>

#include "geokern/raster/terrain/terrain.h"
#include "geokern/support/utils.h"

namespace raster {

namespace {

IRaster* OpenReferenced(const std::string& path, bool readOnly, int32_t viewSizeMb) {
  IRaster* r = OpenRaster(path.c_str(), viewSizeMb, readOnly ? 1 : 0);
  if (!r) throw "can't open raster";
  r->AddRef();
  return r;
}

}  // namespace

TTransformedRaster::TTransformedRaster(const std::string& path, bool readOnly, bool geographic, int32_t viewSizeMb)
    : raster_(OpenReferenced(path, readOnly, viewSizeMb)), path_(path), geographic_(geographic) {
  // The head of an open raster file never changes, so neither does this.
  auto* file = dynamic_cast<TRaster*>(raster_.Get());
  // KeptBlock copies 2-byte cells straight out of the mapped tile, so a compressed tile or another
  // cell size must leave file_ null.
  if (file && file->Head().BytePerPixel == 2 && file->Head().Compression != kCompressionQuickLz &&
      file->Head().Compression != kCompressionJpeg)
    file_ = file;
  (void)!Reload();  // without a georeference IsReady says so
}

int32_t TTransformedRaster::Release() {
  // The count starts at 0, not 1: a new object belongs to nobody until AddRef, and a Release
  // without one destroys it too.
  if (--ref_count_ <= 0) {
    Destroy();
    return 0;
  }
  return ref_count_;
}

IRaster* TTransformedRaster::Fork(bool readOnly) {
  try {
    return new TTransformedRaster(path_, readOnly, geographic_);
  } catch (...) {
    return nullptr;
  }
}

bool TTransformedRaster::ColRow2XY(base::VERTEX* dst, const base::VERTEX* src, int32_t count) {
  return transform_.Get() && transform_->Forward(dst, src, count);
}

bool TTransformedRaster::XY2ColRow(base::VERTEX* dst, const base::VERTEX* src, int32_t count) {
  return transform_.Get() && transform_->Inverse(dst, src, count);
}

bool TTransformedRaster::IsReady() { return transform_.Get() && transform_->IsValid(); }

bool TTransformedRaster::Aim(int64_t col, int64_t row) {
  if (!file_) return false;
  const THeadRastr& h = file_->Head();
  // The block reaches one cell right and down, so the last column and row of the image cannot
  // start one.
  if (col < 0 || row < 0 || col + 1 >= h.ImageWidth || row + 1 >= h.ImageHeight) return false;
  const int64_t tileCol = col / h.FrameWidth, tileRow = row / h.FrameHeight;
  TWindow w;
  w.col0 = tileCol * h.FrameWidth;
  w.row0 = tileRow * h.FrameHeight;
  w.col1 = std::min(w.col0 + h.FrameWidth, h.ImageWidth);
  w.row1 = std::min(w.row0 + h.FrameHeight, h.ImageHeight);
  // A block across a tile border is read as any other; the window stays,
  // for the next point is likely in it again.
  if (col + 1 >= w.col1 || row + 1 >= w.row1) return false;
  w.cells = file_->StoredTileInView(int32_t(tileCol), int32_t(tileRow));
  w.stride = h.FrameWidth * 2;
  // Read after the lookup, so that a move the lookup makes is already counted; otherwise the next
  // KeptBlock would look the tile up again.
  w.moves = file_->ViewMoves();
  window_ = w.cells ? w : TWindow{};
  return w.cells != nullptr;
}

void TTransformedRaster::KeepInverse() {
  auto* affine = dynamic_cast<itrans::TTransform*>(transform_.Get());
  if (!affine)
    inverse_kind_ = TInverseKind::kAsked;
  else
    inverse_kind_ = affine->Inverted(inverse_) ? TInverseKind::kKept : TInverseKind::kNone;
}

bool TTransformedRaster::Reload() {
  // The old georeference goes first: when neither source loads, conversions fail instead of using
  // outdated coefficients.
  transform_.Reset();
  inverse_kind_ = TInverseKind::kNone;
  // A list of terrain tiles carries its georeference in its entries.
  ITransform* t = geographic_ ? LoadTawsTransformGeo(path_.c_str()) : LoadTawsTransform(path_.c_str());
  if (t) {
    t->AddRef();
    transform_.Reset(t);
    KeepInverse();
    return true;
  }
  const std::string corners = support::ReplaceFileExt(path_, ".corners");
  t = geographic_ ? LoadAffineTransformGeo(corners.c_str()) : LoadAffineTransform(corners.c_str());
  if (t) {
    t->AddRef();
    transform_.Reset(t);
    KeepInverse();
  }
  return transform_.Get() != nullptr;
}

}  // namespace raster

GK_API ITransformedRaster* OpenTransformedRaster(const char* path, bool readOnly, bool geographic) {
  if (!path) return nullptr;
  try {
    return new raster::TTransformedRaster(path, readOnly, geographic);
  } catch (...) {
    return nullptr;
  }
}
GK_ALIAS(OpenTransformedRaster)
