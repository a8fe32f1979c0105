#include "geokern/raster/codecs/jpegtile.h"

#include <turbojpeg.h>

#include <climits>

namespace raster {

int JpegTileFlags() { return TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE | TJFLAG_FORCESSE2; }

namespace {

// A decompressor, destroyed with its holder.
class TJpegDecompressor {
 public:
  TJpegDecompressor() : h_(tjInitDecompress()) {}
  ~TJpegDecompressor() {
    if (h_) tjDestroy(h_);
  }
  TJpegDecompressor(const TJpegDecompressor&) = delete;
  TJpegDecompressor& operator=(const TJpegDecompressor&) = delete;
  tjhandle Get() const { return h_; }
  // A new decompressor in place of this one.
  void Renew() {
    if (h_) tjDestroy(h_);
    h_ = tjInitDecompress();
  }

 private:
  tjhandle h_;
};

// The thread's decompressor, kept from tile to tile: making one costs more
// than reading a small tile. One that has failed on an image is replaced,
// so that nothing of a damaged image stays for the next.
TJpegDecompressor& Decompressor() {
  thread_local TJpegDecompressor tj;
  return tj;
}

// The image's size from its head; false when the head does not read.
bool ReadSize(tjhandle tj, const uint8_t* data, size_t size, int& w, int& h) {
  int subsamp = 0, colorspace = 0;
  return tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), &w, &h, &subsamp, &colorspace) >= 0;
}

}  // namespace

bool JpegTileSizeIs(const uint8_t* data, size_t size, int64_t width, int64_t height) {
  if (!data || size == 0 || size > ULONG_MAX) return false;
  TJpegDecompressor& tj = Decompressor();
  if (!tj.Get()) return false;
  int w = 0, h = 0;
  if (!ReadSize(tj.Get(), data, size, w, h)) {
    tj.Renew();
    return false;
  }
  return w == width && h == height;
}

bool DecodeJpegTile(const uint8_t* data, size_t size, int64_t width, int64_t height, uint8_t* out) {
  if (!data || !out || size == 0 || size > ULONG_MAX) return false;
  TJpegDecompressor& tj = Decompressor();
  if (!tj.Get()) return false;
  int w = 0, h = 0;
  bool ok = ReadSize(tj.Get(), data, size, w, h);
  // The buffer holds one tile: an image of any other size would overrun it.
  if (ok && (w != width || h != height)) return false;
  ok = ok && tjDecompress2(tj.Get(), data, static_cast<unsigned long>(size), out, 0, 0, 0, TJPF_RGB,
                           JpegTileFlags()) >= 0;
  if (!ok) tj.Renew();
  return ok;
}

}  // namespace raster
