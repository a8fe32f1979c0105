// TIFF and GeoTIFF files: the head, every line (as stored and as RGB),
// rows in runs, tiles, and the GeoTIFF tags, as the import reads them.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/raster/georef/RefPoints.h"
#include "landscribe/raster/georef/SideFiles.h"
#include "landscribe/raster/image_test_util.h"
#include "landscribe/raster/tiff/TiffFile.h"
#include "landscribe/raster/tiff_test_util.h"
#include "platform/ui/interaction.h"

// Feeds arbitrary bytes to the TIFF reader through a scratch file. The seeds are small valid
// images, so mutation starts beyond the header checks. Each run writes the input, reads lines, row
// runs and tiles through one TTIFF_File, then reads the georeference tags from the same path.
std::vector<std::string> fuzz::Seeds() {
  std::vector<std::string> out;
  std::string pix;
  // The 90 bytes cover 6 x 5 pixels of 3 samples; the one-sample image needs only the first 30.
  for (int i = 0; i < 6 * 5 * 3; ++i) pix += char(i * 7);
  out.push_back(ttest::BuildTiff(ttest::Basic(6, 5, 1, 8, 1), pix.substr(0, 30)));
  out.push_back(ttest::BuildTiff(ttest::Basic(6, 5, 3, 8, 2), pix));
  out.push_back(ttest::BuildTiff(ttest::Basic(3, 5, 1, 16, 1), pix.substr(0, 30)));
  out.push_back(itest::GeoTiffBytes(8, 6, {2.5, 4, 0}, {0, 0, 0, 500000, 6000000, 0}));
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string p = fuzz::Path("t.tif");
  fuzz::Put(p, data, size);
  {
    TTIFF_File t;
    if (t.Open(p)) {
      pHdrTiff h = nullptr;
      if (t.GetTiffHdr(h) && h) {
        uint8_t* buf = nullptr;
        // A header may claim billions of rows, so at most 64 are read; row numbers start at 1.
        const uint32_t rows = std::min<uint32_t>(h->LengthY, 64);
        for (uint32_t r = 1; r <= rows; ++r) t.GetTiffLine(r, buf);
        for (uint32_t r = 1; r <= rows; ++r) t.GetTiffLineRgb(r, buf);
        // The line size also comes from the input. With 65536 bytes and 64 rows the buffer stays
        // at 4 MiB.
        if (t.SizeLineInByte() > 0 && t.SizeLineInByte() <= (1u << 16) && rows > 0) {
          std::vector<uint8_t> rgb(size_t(t.SizeLineInByte()) * rows);
          t.GetTiffRowsRgb(1, rows, rgb.data());
        }
        for (uint32_t k = 1; k <= std::min<uint32_t>(h->NumbTileOffset, 64); ++k) t.GetTiffTile(k, buf);
      }
    }
  }
  TPointsPriv pts;
  ReadImageGeoTags(p, pts);
  ui::ClearRecordedQuestions();
  return 0;
}
