/*
 * Edits and reads raster pixels in place for the map window's tools. Screen points go through
 * ScreenToRasterPixel first; the rectangle and polygon replacements then share one path: read a
 * block with GetPixelBlock, change the matching cells in memory, and write the whole block back
 * with SetPixelBlock. The short functions near the end join the mouse tools to these routines
 * through the shared state CurrRaster, RastrProject and the RastrEraser options. Pixel columns and
 * rows count from 0 in the raster calls, while list entries, metric points and the 16-bit buffer
 * helpers count from 1.
 */
#include "landscribe/raster/edit/RasterEdit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/RasterPlace.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/edit/FloodFill.h"
#include "landscribe/raster/edit/Fragments.h"
#include "landscribe/raster/edit/MergeInsert.h"
#include "landscribe/raster/edit/ValueReplace.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

// Both bounds of a range match, so Min above Max matches nothing; a mode outside the three kinds
// matches nothing either, which leaves the pixels as they are.
bool InRange(int32_t v, int32_t Mode, int32_t Value, int32_t Min, int32_t Max) {
  switch (Mode) {
    case kEraseAny:
      return true;
    case kEraseValue:
      return v == Value;
    case kEraseRange:
      return v >= Min && v <= Max;
    default:
      return false;
  }
}

std::string FirstRasterName() { return RastrProject.CountRastrs >= 1 ? RastrProject.ElRastrs[1].FileName : ""; }

}  // namespace

void ScreenToRasterPixel(int32_t X, int32_t Y, int32_t& Col, int32_t& Row) {
  const int32_t s = RastrScale == 0 || RastrScale == -1 ? 1 : RastrScale;
  TPointDouble scr{double(X), double(Y)}, r{};
  // Despite its name, the helper takes a screen point to the raster layer's
  // pixel by the map window's steps.
  (void)TransRastrToScr(XRastrBeg, YRastrBeg, s, scr, r);  // a scale of 0 was made 1 above: never refused
  // Rounds to the nearest pixel and limits the result before the cast, because converting a double
  // beyond the range of int32_t is undefined. The result may still lie outside the image; callers
  // have to deal with that.
  Col = int32_t(std::clamp(std::nearbyint(r.X), -2e9, 2e9));
  Row = int32_t(std::clamp(std::nearbyint(r.Y), -2e9, 2e9));
}

bool ReplaceValuesInRect(int32_t Mode, int32_t Value, int32_t Min, int32_t Max, int32_t NewValue, const TRect& Rect) {
  IRaster* R = CurrRaster;
  if (R == nullptr) return false;
  const int32_t cs = R->GetCellSize();
  if (cs < 1 || cs > 2) return false;
  int32_t c1, r1, c2, r2;
  ScreenToRasterPixel(Rect.Left, Rect.Top, c1, r1);
  ScreenToRasterPixel(Rect.Right, Rect.Bottom, c2, r2);
  // The rectangle may have been dragged in any direction, so the corners are put in order before
  // the tests below, which take c1 and r1 as the smaller ones.
  if (c1 > c2) std::swap(c1, c2);
  if (r1 > r2) std::swap(r1, r2);
  const int32_t W = R->GetImageWidth(), H = R->GetImageHeight();
  // A rectangle beside the image erases nothing: clamping it onto the edge
  // would change pixels the user never covered.
  if (c2 < 0 || r2 < 0 || c1 > W - 1 || r1 > H - 1) return false;
  // In an image 100 pixels wide, columns -5 .. 10 become 0 .. 10, and w below is 11 since both
  // ends are included.
  c1 = std::max(c1, 0), r1 = std::max(r1, 0);
  c2 = std::min(c2, W - 1), r2 = std::min(r2, H - 1);
  // Tested after the cut to the image, so a larger rectangle that meets the image in a single
  // corner pixel is refused just like a click.
  if (c1 == c2 && r1 == r2) return false;
  const int32_t w = c2 - c1 + 1, h = r2 - r1 + 1;
  std::vector<uint8_t> block;
  try {
    block.resize(size_t(w) * size_t(h) * size_t(cs));
  } catch (const std::bad_alloc&) {
    ui::MessageBox(kNoMemoryOperationText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  SetWaitCursor();
  if (!R->GetPixelBlock(c1, r1, w, h, block.data())) {
    RestoreCursor();
    ui::MessageBox(kEditCantReadRasterText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  const size_t n = size_t(w) * size_t(h);
  if (cs == 1) {
    // The low byte is kept: a NewValue of 300 is stored as 44, and -1 as 255.
    const uint8_t nv = uint8_t(NewValue & 0xFF);
    for (size_t i = 0; i < n; ++i)
      if (InRange(block[i], Mode, Value, Min, Max)) block[i] = nv;
  } else {
    const int16_t nv = int16_t(NewValue);
    for (size_t i = 0; i < n; ++i) {
      int16_t v;
      // Copied through memcpy because the block is a byte buffer; 2-byte cells are compared
      // signed, so stored 0xFFFF is tested as -1.
      std::memcpy(&v, &block[2 * i], 2);
      if (InRange(v, Mode, Value, Min, Max)) std::memcpy(&block[2 * i], &nv, 2);
    }
  }
  // The whole block goes back, unchanged pixels included, in one write after all replacements are
  // done.
  const bool written = R->SetPixelBlock(c1, r1, w, h, block.data());
  RestoreCursor();
  if (!written) ui::MessageBox(kEditCantWriteRasterText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  return written;
}

// CurrRaster is tested for presence, but the pixel comes from entry 1 of the raster list. Color is
// assigned at the very end, so on false the caller's value is untouched.
bool GetRasterColorAtScreen(int32_t X, int32_t Y, uint32_t& Color) {
  if (!RastrMode || CurrRaster == nullptr || RastrProject.CountRastrs < 1) return false;
  const TElRastrs& e = RastrProject.ElRastrs[1];
  if (e.FRaster == nullptr) return false;
  const int32_t cs = e.FRaster->GetCellSize();
  if (cs != 1 && cs != 3) return false;
  int32_t col, row;
  ScreenToRasterPixel(X, Y, col, row);
  uint8_t px[3] = {0, 0, 0};
  if (!e.FRaster->GetPixel(col, row, px)) return false;
  if (cs == 1) {
    PALETTERGB c{0, 0, 0};
    if (e.FPalette == nullptr || !e.FPalette->GetValue(&c, px[0])) return false;
    px[0] = c.r, px[1] = c.g, px[2] = c.b;
  }
  // Red 255, green 128, blue 0 from a palette give 255 + 128 * 256 = 33023.
  Color = uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16;
  return true;
}

// Walks the maps twice: once to count the objects for the progress bar, once to work on them. Each
// object gets its own block, cut to its extent and written before the next object is read, so a
// later object sees the changes of an earlier one. An object that cannot be read is skipped; a
// failed write ends the run.
bool ReplaceValuesInPolygons(ITransformedRaster* Raster, int32_t Low, int32_t High, int64_t& Count,
                             int32_t NewValue) {
  Count = 0;
  if (Raster == nullptr) return false;
  const int32_t cs = Raster->GetCellSize();
  if (cs < 1 || cs > 2) return false;
  const int32_t W = Raster->GetImageWidth(), H = Raster->GetImageHeight();
  ResetProgress();
  SetProgressCaption("Замена значений");
  ShowProgress();
  // Both passes must use this same test, or the progress would not match the work.
  const auto qualifies = [](ISFFile* SF) { return SF->GetLoc() != 1 && SF->GetLoc() != 4; };
  int64_t total = 0, done = 0;
  for (int32_t m = 1; m <= Project.Count; ++m) {
    ISFFile* SF = Project.ElProject[m].SFFile;
    if (SF == nullptr || !SF->Reset()) continue;
    while (SF->GetNextObject())
      if (qualifies(SF)) ++total;
  }
  TPolyMetric metric;
  std::vector<uint8_t> block;
  std::vector<TPointDouble> map;
  std::vector<base::VERTEX> pts;
  for (int32_t m = 1; m <= Project.Count; ++m) {
    ISFFile* SF = Project.ElProject[m].SFFile;
    if (SF == nullptr || !SF->Reset()) continue;
    while (SF->GetNextObject()) {
      if (!qualifies(SF)) continue;
      ++done;
      SetProgressPos(int32_t(done * 100 / std::max<int64_t>(total, 1)));
      // Fewer than three points enclose no area, so such an object is passed over.
      if (!GetObjMetric(SF, metric) || metric.CountPoints() < 3 || !metric.IsLockedAll()) continue;
      const int32_t np = metric.CountPoints();
      map.resize(size_t(np));
      pts.resize(size_t(np));
      for (int32_t k = 1; k <= np; ++k) map[size_t(k - 1)] = metric.GetMetricVal(k);
      if (!MapToRasterPos(Raster, map.data(), pts.data(), np)) continue;
      double cmin = pts[0].x, cmax = cmin, rmin = pts[0].y, rmax = rmin;
      for (const base::VERTEX& p : pts) {
        cmin = std::min(cmin, p.x), cmax = std::max(cmax, p.x);
        rmin = std::min(rmin, p.y), rmax = std::max(rmax, p.y);
      }
      // The negated comparisons also skip an extent that is NaN, since every comparison with NaN
      // is false; the casts below need real numbers.
      if (!(cmax >= 0) || !(rmax >= 0) || !(cmin <= W - 1) || !(rmin <= H - 1)) continue;
      cmin = std::max(cmin, 0.0), rmin = std::max(rmin, 0.0);
      cmax = std::min(cmax, double(W - 1)), rmax = std::min(rmax, double(H - 1));
      // With cmin 10.4 and cmax 20.7, c0 is 10 and bw is 20 - 10 + 2 = 12, covering columns 10 ..
      // 21. If W is 21, iw becomes 11 and column 21 is not looked at.
      const int32_t c0 = int32_t(cmin), r0 = int32_t(rmin);
      // One column and row beyond the extent, the library cutting at the
      // image's edge; only the cells inside are looked at.
      const int32_t bw = int32_t(cmax) - c0 + 2, bh = int32_t(rmax) - r0 + 2;
      const int32_t iw = std::min(bw, W - c0), ih = std::min(bh, H - r0);
      try {
        block.assign(size_t(bw) * size_t(bh) * size_t(cs), 0);
      } catch (const std::bad_alloc&) {
        ui::MessageBox(kNoObjectBufferText + std::to_string(SF->GetNumbZap()), "", ui::MsgKind::Error,
                       ui::MsgButtons::Ok);
        continue;
      }
      if (!Raster->GetPixelBlock(c0, r0, bw, bh, block.data())) continue;
      // Moves the outline into the block's 1-based cells, where cell 1 is image column c0: with c0
      // at 10, a vertex at 10.4 becomes 1.4. Without this shift the test of (i, j) below would
      // compare different coordinate systems.
      for (int32_t k = 1; k <= np; ++k)
        metric.SetMetricVal(k, TPointDouble{pts[size_t(k - 1)].x - c0 + 1, pts[size_t(k - 1)].y - r0 + 1});
      bool changed = false;
      for (int32_t j = 1; j <= ih; ++j) {
        for (int32_t i = 1; i <= iw; ++i) {
          uint8_t* cell = block.data() + (size_t(j - 1) * size_t(bw) + size_t(i - 1)) * size_t(cs);
          int32_t v;
          if (cs == 1) {
            // Unsigned, as the eraser and the range replacement compare.
            v = cell[0];
          } else {
            int16_t s;
            std::memcpy(&s, cell, 2);
            v = s;
          }
          // The cheap value test comes before the outline test. Cells already holding NewValue are
          // passed over, so an object with nothing to change causes no write.
          if (v < Low || v > High || v == NewValue) continue;
          if (PointInPolyMetric(metric, i, j) < 0) continue;
          if (cs == 1) {
            cell[0] = uint8_t(NewValue & 0xFF);
          } else {
            const int16_t nv = int16_t(NewValue);
            std::memcpy(cell, &nv, 2);
          }
          ++Count;
          changed = true;
        }
      }
      if (changed && !Raster->SetPixelBlock(c0, r0, bw, bh, block.data())) {
        // The cells of this object were not written: the ones counted before
        // it were, and the person learns the work stopped here.
        ResetProgress();
        HideProgress();
        ui::MessageBox(kEditCantWriteRasterText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
        return false;
      }
    }
  }
  ResetProgress();
  HideProgress();
  return true;
}

// The caption and the map are refreshed on failure too; RastrMode is switched on after a success
// with at least one map open, and is otherwise left as it was.
bool OpenRasterByName(const std::string& FileName) {
  const bool ok = OpenRasterList(std::vector<std::string>{FileName});
  UpdateMainCaption();
  if (ok && Project.Count > 0) RastrMode = true;
  RedrawMap();
  return ok;
}

// With Width 10, column 3 of row 2 starts at byte (1 * 10 + 3 - 1) * 2 = 24. The row is widened to
// 64 bits before multiplying so that large buffers do not overflow, and memcpy allows any
// alignment. Nothing checks the bounds.
int16_t GetInt16FromBuffer(const void* Buffer, int32_t Width, int32_t Col, int32_t Row) {
  int16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(Buffer) + ((int64_t(Row) - 1) * Width + Col - 1) * 2, 2);
  return v;
}

int16_t GetInt16FromByteCont(const TByteCont& Cont, int32_t Width, int32_t Col, int32_t Row) {
  return GetInt16FromBuffer(Cont.GetPointerToData(), Width, Col, Row);
}

void SetInt16InBuffer(void* Buffer, int32_t Width, int32_t Col, int32_t Row, int16_t Value) {
  std::memcpy(static_cast<uint8_t*>(Buffer) + ((int64_t(Row) - 1) * Width + Col - 1) * 2, &Value, 2);
}

int32_t CurrentRasterBytes() { return CurrRaster != nullptr ? CurrRaster->GetCellSize() : 0; }

// The read-only check has to come before the fill, as the fill changes CurrRaster in place.
bool FloodFillCurrentRaster(int32_t Col, int32_t Row, int32_t Value) {
  if (RefuseReadOnlyRaster()) return false;
  return FloodFillRaster(Col, Row, CurrRaster, Value);
}

bool EraseValuesInRect(const TRect& R) {
  if (RefuseReadOnlyRaster()) return false;
  return ReplaceValuesInRect(RastrEraserMode, RastrEraserValue, RastrEraserMin, RastrEraserMax, RastrEraserNewValue,
                             R);
}

// The two points may come in any order: (50, 10) and (20, 40) become left 20, top 10, right 50,
// bottom 40.
bool CutFirstRasterFragment(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  return CutRasterFragment(TRect{std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)},
                           FirstRasterName(), "_cut", true);
}

// Each call adds another menu item, hence the single call. Without the "Утилиты" menu the renaming
// item is left out and the buttons are still wired.
void WireRasterEditCommands(TMyRastrForm& Form) {
  if (ui::MenuItem* utils = Form.MainMenu1->Items().Find("Утилиты"))
    utils->Add("Raster <==> FRM", [] { RenameRastersFrmCommand(); });
  // The raster window: the cut mode (or the open command while nothing is
  // open) and the hidden memory test; the window cuts the dragged
  // rectangle itself.
  TMyRastrForm* form = &Form;
  // The number of open rasters is looked at on each click, not at wiring time. The handler keeps a
  // plain pointer, so the form must outlive it.
  Form.SpeedButton4->OnClick = [form] {
    if (RastrProject.CountRastrs < 1)
      form->OpenPyramClick();
    else
      form->RastrCutMode = true;
  };
  Form.SpeedButton5->OnClick = [] { RasterMemoryTest(); };
}
