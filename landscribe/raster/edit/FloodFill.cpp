#include "landscribe/raster/edit/FloodFill.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

// Window messages are let through at most this often: once per seed would
// cost more than the fill itself on areas of millions of pixels.
constexpr auto kMessagePeriod = std::chrono::milliseconds(40);
// Seeds between two looks at the clock.
constexpr uint32_t kSeedsPerClockLook = 1024;

struct TSeed {
  int32_t Col, Row;
};

class TFloodFill {
 public:
  TFloodFill(IRaster* R, int16_t Old, int16_t Value)
      : fR(R), fW(R->GetImageWidth()), fH(R->GetImageHeight()), fOld(Old), fValue(Value) {}

  // Allocates the band; false (reported) when it cannot be had.
  bool Prepare() {
    const int64_t rows = FloodFillBandRows(fW, fR->GetTileHeight());
    if (rows < kFillMinBandRows) {
      ui::MessageBox(kFillNoRowsText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
      return false;
    }
    fRows = int32_t(std::min<int64_t>(rows, fH));
    try {
      fBand.resize(size_t(fW) * size_t(fRows));
    } catch (const std::bad_alloc&) {
      ui::MessageBox(kFillNoBandText + std::to_string(2 * int64_t(fW) * rows), "", ui::MsgKind::Error,
                     ui::MsgButtons::Ok);
      return false;
    }
    return true;
  }

  // False (reported) when a band cannot be read or written back; the fill
  // stops there.
  [[nodiscard]] bool Run(int32_t Col, int32_t Row) {
    LoadBand(Row);
    Push(TSeed{Col, Row});
    auto last = std::chrono::steady_clock::now();
    uint32_t n = 0;
    TSeed s{};
    while (Pop(s)) {
      if (++n % kSeedsPerClockLook == 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now - last >= kMessagePeriod) {
          ui::ProcessMessages();
          last = now;
        }
      }
      FillRun(s);
    }
    if (!fFailed) WriteBack();
    if (fFailed) ui::MessageBox(fFailedText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return !fFailed;
  }

 private:
  int16_t* BandRow(int32_t Row) { return fBand.data() + size_t(Row - fBeg) * size_t(fW); }
  // A seed row is inner when its neighbours are in the band or outside the
  // image (those never hold the old value).
  bool Inner(int32_t Row) const {
    const int32_t lo = fBeg == 0 ? 0 : fBeg + 1, hi = fEnd == fH - 1 ? fH - 1 : fEnd - 1;
    return Row >= lo && Row <= hi;
  }

  void LoadBand(int32_t Row) {
    fBeg = std::max(Row - fRows / 2, 0);
    fEnd = std::min(fBeg + fRows - 1, fH - 1);
    fBeg = std::max(fEnd - fRows + 1, 0);
    // A band not read holds the rows of the one before: nothing may be
    // filled from it or written back.
    if (!fR->GetPixelBlock(0, fBeg, fW, fEnd - fBeg + 1, fBand.data())) Fail(kFillCantReadText);
    fLeft = fTop = fRight = fBottom = -1;
  }

  // Writes the band's changed rectangle back, its rows packed to the start
  // of the band first.
  void WriteBack() {
    if (fTop < 0) return;
    const int32_t w = fRight - fLeft + 1, h = fBottom - fTop + 1;
    for (int32_t k = 0; k < h; ++k)
      std::memmove(fBand.data() + size_t(k) * size_t(w), BandRow(fTop + k) + fLeft, size_t(w) * 2);
    if (!fR->SetPixelBlock(fLeft, fTop, w, h, fBand.data())) Fail(kFillCantWriteText);
    fLeft = fTop = fRight = fBottom = -1;
  }

  void Fail(const char* Text) {
    if (!fFailed) fFailedText = Text;
    fFailed = true;
  }

  void Push(const TSeed& s) { (Inner(s.Row) ? fInner : fOuter).push_back(s); }

  // The next seed: one whose row is inner, else the one nearest to the
  // band's inner ends, for which the band moves.
  bool Pop(TSeed& s) {
    if (fFailed) return false;
    if (!fInner.empty()) {
      s = fInner.back();
      fInner.pop_back();
      return true;
    }
    if (fOuter.empty()) return false;
    size_t best = 0;
    int64_t bestD = INT64_MAX;
    for (size_t i = 0; i < fOuter.size(); ++i) {
      const int64_t r = fOuter[i].Row;
      const int64_t d = std::min(std::llabs(r - (fBeg + 1)), std::llabs(r - (fEnd - 1)));
      if (d < bestD) bestD = d, best = i;
    }
    s = fOuter[best];
    fOuter[best] = fOuter.back();
    fOuter.pop_back();
    WriteBack();
    if (fFailed) return false;
    LoadBand(s.Row);
    if (fFailed) return false;
    // The seeds left are sorted afresh against the new band.
    std::vector<TSeed> rest;
    rest.swap(fOuter);
    for (const TSeed& t : rest) Push(t);
    return true;
  }

  // Queues the left end of every run of old pixels of row Row over Start .. End.
  void QueueRuns(int32_t Row, int32_t Start, int32_t End) {
    if (Row < 0 || Row >= fH) return;
    const int16_t* p = BandRow(Row);
    bool inRun = false;
    for (int32_t c = Start; c <= End; ++c) {
      const bool old = p[c] == fOld;
      if (old && !inRun) Push(TSeed{c, Row});
      inRun = old;
    }
  }

  void FillRun(const TSeed& s) {
    int16_t* p = BandRow(s.Row);
    if (p[s.Col] != fOld) return;
    int32_t start = s.Col, end = s.Col;
    while (start > 0 && p[start - 1] == fOld) --start;
    while (end < fW - 1 && p[end + 1] == fOld) ++end;
    QueueRuns(s.Row - 1, start, end);
    QueueRuns(s.Row + 1, start, end);
    std::fill(p + start, p + end + 1, fValue);
    if (fTop < 0) {
      fLeft = start, fRight = end, fTop = fBottom = s.Row;
    } else {
      fLeft = std::min(fLeft, start), fRight = std::max(fRight, end);
      fTop = std::min(fTop, s.Row), fBottom = std::max(fBottom, s.Row);
    }
  }

  IRaster* fR;
  int32_t fW, fH;
  int16_t fOld, fValue;
  int32_t fRows = 0, fBeg = 0, fEnd = -1;
  int32_t fLeft = -1, fTop = -1, fRight = -1, fBottom = -1;  // changed band pixels
  std::vector<int16_t> fBand;
  std::vector<TSeed> fInner, fOuter;
  bool fFailed = false;
  const char* fFailedText = "";
};

}  // namespace

int64_t FloodFillBandRows(int64_t W, int64_t TileHeight) {
  if (W < 1 || TileHeight < 1) return 0;
  return std::min(W * TileHeight * 2, kFillMaxBandBytes) / (2 * W);
}

bool FloodFillRaster(int32_t Col, int32_t Row, IRaster* Raster, int32_t Value) {
  if (Raster == nullptr || Raster->GetCellSize() != 2 || Value < INT16_MIN || Value > INT16_MAX) return false;
  const int32_t W = Raster->GetImageWidth(), H = Raster->GetImageHeight();
  if (Col < 0 || Row < 0 || Col >= W || Row >= H) return false;
  int16_t old = 0;
  if (!Raster->GetPixel(Col, Row, &old) || old == Value) return false;
  TRasterCommandGuard guard;
  if (!guard.Taken()) return false;
  TFloodFill fill(Raster, old, int16_t(Value));
  if (!fill.Prepare()) return false;
  return fill.Run(Col, Row);
}
