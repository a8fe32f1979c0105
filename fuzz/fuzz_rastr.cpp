// The program's own raster files: head, frames, lines, rectangles, pixels
// and the reference-point block with the coordinates fitted to it, opened
// as the raster window opens them.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/raster/Rastr_API.h"
#include "platform/ui/interaction.h"

namespace {

// Make writes a small raster through TRastrFile line by line, adds reference points and returns
// the file's bytes, or an empty string if a step fails. The input is opened by the same class and
// read by lines, frames, a rectangle and pixels, then its points and coordinate conversions are
// tried.
std::string Make(uint8_t bpp, uint32_t w, uint32_t h, uint32_t fw, uint32_t fh, int32_t points) {
  const std::string p = fuzz::Path("seed.raster");
  TRastrFile f;
  if (!f.NewRastr(p, bpp, true, nullptr, w, h, fw, fh)) return {};
  std::vector<uint8_t> line(size_t(w) * bpp);
  // Lines are numbered from 1, unlike frames and pixels, which are asked for from 0.
  for (uint32_t r = 1; r <= h; ++r) {
    for (size_t c = 0; c < line.size(); ++c) line[c] = uint8_t(c * r);
    if (!f.SetLine(r, line.data())) return {};
  }
  TOpoznPriv pr{};
  pr.Numb = uint32_t(points);
  // For i = 2 this gives {20, 4, 12, 14, 0}.
  for (int32_t i = 0; i < points; ++i) pr.ArrPriv[i] = {double(i * 10), double(i * i), 10.0 + i, 20.0 - 3 * i, 0};
  if (!f.WriteRastrPriv(pr) || !f.Close()) return {};
  return fuzz::Get(p);
}

}  // namespace

std::vector<std::string> fuzz::Seeds() { return {Make(1, 40, 30, 16, 16, 3), Make(3, 20, 10, 8, 8, 4), Make(2, 9, 9, 16, 16, 0)}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string p = fuzz::Path("m.raster");
  fuzz::Put(p, data, size);
  TRastrFile f;
  if (f.Open(p)) {
    THeadRastr* h = nullptr;
    if (f.GetRastrHdr(h) && h) {
      // Capped at 64 lines so that a head claiming a huge height can't make one input run for
      // long.
      const uint32_t rows = uint32_t(std::min<int64_t>(h->ImageHeight, 64));
      uint8_t* buf = nullptr;
      for (uint32_t r = 1; r <= rows; ++r) f.GetLine(r, buf);
      f.CloseLineRectRegime();
      // May ask beyond the image: the 40 x 30 seed with 16 x 16 frames has 3 across but 2 down, so
      // fy = 2 lies outside.
      for (uint32_t fy = 0; fy < 3; ++fy)
        for (uint32_t fx = 0; fx < 3; ++fx) f.GetFrame(fx, fy, buf);
      uint32_t cx = 0, cy = 0;
      f.GetRectangle(0, 0, 20, 20, buf, cx, cy);
      f.CloseLineRectRegime();
      f.GetPixel(0, 0, buf);
      // The last pixel by the head's own sizes; a width of 0 becomes 4294967295 here.
      f.GetPixel(uint32_t(h->ImageWidth - 1), uint32_t(h->ImageHeight - 1), buf);
      uint8_t v = 0;
      f.GetPixelInterp1(1.5, 1.5, v);
    }
    TOpoznPriv pr{};
    f.ReadRastrPriv(pr);
    double x = 0, y = 0;
    f.GetCoord(1, 1, x, y);
    f.GetElem(x, y, x, y);
    f.Close();
  }
  ui::ClearRecordedQuestions();
  return 0;
}
