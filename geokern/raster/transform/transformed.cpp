#include "geokern/raster/transform/transformed.h"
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
  (void)Reload();  // without a georeference IsReady says so
}

int32_t TTransformedRaster::Release() {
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

bool TTransformedRaster::Reload() {
  transform_.Reset();
  // A list of terrain tiles carries its georeference in its entries.
  ITransform* t = geographic_ ? LoadTawsTransformGeo(path_.c_str()) : LoadTawsTransform(path_.c_str());
  if (t) {
    t->AddRef();
    transform_.Reset(t);
    return true;
  }
  const std::string corners = support::ReplaceFileExt(path_, ".corners");
  t = geographic_ ? LoadAffineTransformGeo(corners.c_str()) : LoadAffineTransform(corners.c_str());
  if (t) {
    t->AddRef();
    transform_.Reset(t);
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
