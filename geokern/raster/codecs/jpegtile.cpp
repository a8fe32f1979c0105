#include "geokern/raster/codecs/jpegtile.h"

#include <turbojpeg.h>

#include <climits>

namespace raster {

int JpegTileFlags() { return TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE | TJFLAG_FORCESSE2; }

namespace {

// A decompressor for one tile, destroyed with it.
class TJpegDecompressor {
 public:
  TJpegDecompressor() : h_(tjInitDecompress()) {}
  ~TJpegDecompressor() {
    if (h_) tjDestroy(h_);
  }
  TJpegDecompressor(const TJpegDecompressor&) = delete;
  TJpegDecompressor& operator=(const TJpegDecompressor&) = delete;
  tjhandle Get() const { return h_; }

 private:
  tjhandle h_;
};

}  // namespace

bool DecodeJpegTile(const uint8_t* data, size_t size, int64_t width, int64_t height, uint8_t* out) {
  if (!data || !out || size == 0 || size > ULONG_MAX) return false;
  TJpegDecompressor tj;
  if (!tj.Get()) return false;
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(tj.Get(), data, static_cast<unsigned long>(size), &w, &h, &subsamp, &colorspace) < 0)
    return false;
  // The buffer holds one tile: an image of any other size would overrun it.
  if (w != width || h != height) return false;
  return tjDecompress2(tj.Get(), data, static_cast<unsigned long>(size), out, 0, 0, 0, TJPF_RGB, JpegTileFlags()) >= 0;
}

}  // namespace raster
