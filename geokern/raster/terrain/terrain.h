// What the raster files, heads and transforms take from the tile lists.
#pragma once
#include <cstdint>

class ITransform;

namespace raster {

// Makes up the 264-byte raster head of a tile list in buffer (the rest up
// to len zeroed); 264, or 0 when path is no usable tile list or len is
// below 264.
int32_t TawsListHead(const char* path, void* buffer, int32_t len);
// The georeference of a tile list with map points as (latitude, longitude).
ITransform* LoadTawsTransformGeo(const char* path);

}  // namespace raster
