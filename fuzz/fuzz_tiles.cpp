// Tile decoders with exactly one tile of room: QuickLZ blocks and JPEG
// tiles (first byte picks the decoder), and run-length rows of DEMs.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/api/raster.h"
#include "geokern/raster/codecs/jpegtile.h"
#include "geokern/raster/codecs/quicklz.h"
#include "geokern/raster/raster_writer.h"

// Runs one of three decoders on the input after its first byte, which is taken modulo 3. The seeds
// carry selectors 0, 1 and 2 before data made by the matching compressors, so each decoder starts
// from valid input.
std::vector<std::string> fuzz::Seeds() {
  rtest::TRasterLayout s;
  s.frameW = 40, s.frameH = 24, s.bpp = 3;
  std::vector<int16_t> row;
  for (int k = 0; k < 300; ++k) row.push_back(int16_t(k < 100 ? 9998 : k < 200 ? 150 + k / 3 : 9999));
  std::string rle(row.size() * 2, '\0');
  // RleCompress returns the bytes written, and the buffer shrinks to them: 36 runs of 4 bytes make
  // 144 out of 600.
  rle.resize(size_t(RleCompress(rle.data(), row.data(), int32_t(row.size() * 2), 2)));
  return {std::string(1, '\0') + rtest::QlzCompress(rtest::TileBytes(s, 0, rtest::CellByte)),
          std::string(1, '\1') + rtest::JpegCompress(rtest::TileBytes(s, 0, rtest::SmoothByte), 40, 24),
          std::string(1, '\2') + rle};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> in(data + 1, data + size);
  // One tile of 40 x 24 cells at 3 bytes is 2880 bytes, matching the layout of the seeds.
  std::vector<uint8_t> out(40 * 24 * 3);
  switch (data[0] % 3) {
    case 0: raster::QlzDecompress(in.data(), in.size(), out.data(), out.size()); break;
    case 1: raster::DecodeJpegTile(in.data(), in.size(), 40, 24, out.data()); break;
    default:
      for (int32_t cell : {1, 2, 3}) {
        std::vector<uint8_t> o(600);
        RleDecompress(o.data(), 600, in.data(), int32_t(in.size()), cell);
        // Half the room makes runs that fill 600 bytes pass the given end.
        RleDecompress(o.data(), 300, in.data(), int32_t(in.size()), cell);
      }
  }
  return 0;
}
