#include "landscribe/raster/edit/MergeInsert.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "geokern/api/coords.h"
#include "geokern/api/raster.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/Rastr_API.h"
#include "landscribe/raster/edit/ValueReplace.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"

namespace {

// Two rasters share a pixel grid when their pixel steps agree to this part
// of a pixel.
constexpr double kGridTolerance = 1e-6;
// "All" fits the rasters inside the paint box less this margin.
constexpr int32_t kWholeMargin = 10;
// Below this step, without previews, drawing takes long enough to ask.
constexpr int32_t kSlowStep = -15;
constexpr int32_t kMaxZoomStep = 2048;

ITransformedRaster* OpenByFamily(const std::string& Name, bool ReadOnly) {
  return OpenRasterInMapOrder(Name, ReadOnly);
}

base::VERTEX PixelToMap(ITransformedRaster* R, double C, double Rw) {
  base::VERTEX in{C, Rw}, out{NAN, NAN};
  // No place for the pixel: NaN, which every caller takes as no point.
  if (!R->ColRow2XY(&out, &in, 1)) return base::VERTEX{NAN, NAN};
  return out;
}

// The map steps of one pixel across and one down.
struct TPixelGrid {
  base::VERTEX Across{}, Down{};
  bool Of(ITransformedRaster* R) {
    const base::VERTEX o = PixelToMap(R, 0, 0), a = PixelToMap(R, 1, 0), d = PixelToMap(R, 0, 1);
    Across = {a.x - o.x, a.y - o.y};
    Down = {d.x - o.x, d.y - o.y};
    return std::isfinite(Across.x) && std::isfinite(Across.y) && std::isfinite(Down.x) && std::isfinite(Down.y);
  }
  bool SameAs(const TPixelGrid& G) const {
    const double size = std::max(std::hypot(G.Across.x, G.Across.y), std::hypot(G.Down.x, G.Down.y));
    const double tol = kGridTolerance * size;
    return std::hypot(Across.x - G.Across.x, Across.y - G.Across.y) <= tol &&
           std::hypot(Down.x - G.Down.x, Down.y - G.Down.y) <= tol;
  }
};

bool HasCorners(const std::string& Name) { return sys::FileExists(ChangeFileExt(Name, ".corners")); }

// Gives the refusal's text to the caller (when it asked) and false.
bool Refuse(std::string* Failure, const char* Reason, const std::string& File) {
  if (Failure != nullptr) *Failure = Reason + File;
  return false;
}

// The first of Names without a ".corners", or empty.
std::string MissingCorners(const std::vector<std::string>& Names) {
  for (const std::string& n : Names)
    if (!HasCorners(n)) return ChangeFileExt(n, ".corners");
  return std::string();
}

// Checks one source against the first's cell size and pixel grid (taken
// from it when First is set).
bool CheckSource(ITransformedRaster* R, const std::string& Name, bool First, int32_t& Cell, TPixelGrid& Grid,
                 std::string* Failure) {
  if (R == nullptr || !R->IsReady()) return Refuse(Failure, kNoRasterGeorefText, Name);
  TPixelGrid g;
  if (!g.Of(R)) return Refuse(Failure, kNoRasterGeorefText, Name);
  if (First) {
    Cell = R->GetCellSize();
    Grid = g;
    return true;
  }
  if (R->GetCellSize() != Cell) return Refuse(Failure, kOtherCellSizeText, Name);
  if (!g.SameAs(Grid)) return Refuse(Failure, kOtherPixelGridText, Name);
  return true;
}

// The merge is built under this name beside its result (the extension
// kept, so that the raster opens by the same family) and moved over the
// result only when whole: a failed merge leaves an earlier result of that
// name as it was.
std::string MergeTempName(const std::string& Result) {
  const size_t dot = Result.rfind('.'), slash = Result.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Result + ".merging";
  return Result.substr(0, dot) + ".merging" + Result.substr(dot);
}

// Removes what a failed merge had made of its temporary result.
void RemoveMergeResult(const std::string& Temp) {
  (void)sys::DeleteFile(Temp);                              // best effort: it may not have been made
  (void)sys::DeleteFile(ChangeFileExt(Temp, ".corners"));  // likewise
}

// Moves the whole merge Temp (raster and ".corners") over Result. The
// raster's rename replaces atomically; the earlier ".corners" is kept aside
// until it has, and put back when it has not, so that a refusal leaves the
// earlier result whole. False when Result was not replaced.
bool ReplaceMergeResult(const std::string& Temp, const std::string& Result) {
  const std::string corners = ChangeFileExt(Result, ".corners"), aside = corners + ".old";
  const bool hadCorners = sys::FileExists(corners);
  if (hadCorners && !sys::MoveFile(corners, aside, true)) return false;
  if (!sys::MoveFile(ChangeFileExt(Temp, ".corners"), corners, true)) {
    if (hadCorners) (void)sys::MoveFile(aside, corners, true);  // best effort: the refusal is told
    return false;
  }
  if (!sys::MoveFile(Temp, Result, true)) {
    // The new ".corners" goes back to the temporary so that the caller
    // removes it with the rest; the earlier one returns to its place.
    (void)sys::MoveFile(corners, ChangeFileExt(Temp, ".corners"), true);  // best effort: removed below
    if (hadCorners) (void)sys::MoveFile(aside, corners, true);           // best effort: the refusal is told
    return false;
  }
  if (hadCorners) (void)sys::DeleteFile(aside);  // only the old copy: the result is whole without it
  return true;
}

int32_t RoundToInt(double v) {
  v = std::nearbyint(v);
  return v >= INT_MAX ? INT_MAX : v <= INT_MIN ? INT_MIN : int32_t(v);
}

void ShowWindowStatus(const std::string& Text) {
  if (MyRastrForm != nullptr) MyRastrForm->StatusBar1->SetPanelText(0, Text);
}

// Fills every tile of R with the low bytes of Value (cells beyond 3 bytes
// with zeros).
void InitialiseTiles(IRaster* R, int64_t Value) {
  const int32_t cs = R->GetCellSize(), TW = R->GetTileWidth(), TH = R->GetTileHeight();
  uint8_t cell[4] = {0, 0, 0, 0};
  for (int32_t k = 0; k < std::min(cs, 3); ++k) cell[k] = uint8_t((Value >> (8 * k)) & 0xFF);
  const int32_t across = TileCount(TW, R->GetImageWidth()), down = TileCount(TH, R->GetImageHeight());
  ResetProgress();
  ShowProgress();
  SetProgressCaption("Инициализация");
  for (int32_t j = 0; j < down; ++j) {
    SetProgressPos(int32_t((int64_t(j) + 1) * 100 / down));
    for (int32_t i = 0; i < across; ++i) {
      ui::ProcessMessages();
      auto* t = static_cast<uint8_t*>(R->GetTile(i, j));
      if (t == nullptr) continue;
      const size_t n = size_t(TW) * size_t(TH);
      for (size_t k = 0; k < n; ++k) std::memcpy(t + k * size_t(cs), cell, size_t(cs));
    }
  }
}

}  // namespace

int32_t MergeBandRows(int64_t W, int64_t H, int64_t Cell) {
  if (W < 1 || H < 1 || Cell < 1) return 0;
  const int64_t n = W * H * Cell / kMergeBandBytes + 1;
  return int32_t(std::min(H, H / n + 1));
}

int32_t MergeBandCount(int64_t H, int32_t Rows) { return Rows < 1 ? 0 : int32_t((H + Rows - 1) / Rows); }

bool MergeRasters(const std::vector<std::string>& Names, const std::string& Result, std::string* Failure) {
  if (Names.size() < 2 || Result.empty()) return false;
  const std::string missing = MissingCorners(Names);
  if (!missing.empty()) return Refuse(Failure, kNoCornersFileText, missing);
  for (const std::string& n : Names)
    if (n == Result) return Refuse(Failure, kSameAsResultText, n);
  TRasterCommandGuard guard;
  if (!guard.Taken()) return false;
  double minX = DBL_MAX, maxX = -DBL_MAX, minY = DBL_MAX, maxY = -DBL_MAX;
  int32_t cell = 0;
  TPixelGrid grid;
  TRef<ITransformedRaster> last;
  for (size_t i = 0; i < Names.size(); ++i) {
    TRef<ITransformedRaster> r(OpenByFamily(Names[i], true));
    if (!CheckSource(r.Get(), Names[i], i == 0, cell, grid, Failure)) return false;
    const base::VERTEX a = PixelToMap(r.Get(), 0, 0);
    const base::VERTEX b = PixelToMap(r.Get(), r->GetImageWidth() - 1, r->GetImageHeight() - 1);
    for (const base::VERTEX& p : {a, b}) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    last.Reset(r.Get());
  }
  if (cell < 1 || cell > 4) return Refuse(Failure, kOtherCellSizeText, Names[0]);
  const base::VERTEX ext[2] = {{minX, minY}, {maxX, maxY}};
  base::VERTEX px[2];
  if (!last->XY2ColRow(px, ext, 2)) return Refuse(Failure, kNoRasterGeorefText, Names.back());
  const double w = std::nearbyint(std::fabs(px[1].x - px[0].x)) + 1, h = std::nearbyint(std::fabs(px[1].y - px[0].y)) + 1;
  if (!(w >= 1 && w <= INT32_MAX && h >= 1 && h <= INT32_MAX)) return Refuse(Failure, kCantCreateRasterText, Result);
  const int32_t W = int32_t(w), H = int32_t(h);
  last.Reset();
  // Something other than a file where the result goes (a folder) cannot
  // be replaced: refused before any work.
  if (sys::PathExists(Result) && !sys::FileExists(Result)) return Refuse(Failure, kCantCreateRasterText, Result);
  const std::string temp = MergeTempName(Result);
  RemoveMergeResult(temp);  // a leftover of an interrupted merge
  // The ".corners" first: the result's pixel (0, 0) at the greatest
  // northing and the least easting (the georeference's x and y).
  {
    const bool northingFirst = RasterKeepsNorthingFirst(Result);
    const double rows[4][4] = {{maxX, minY, 0, 0},
                               {maxX, maxY, double(W - 1), 0},
                               {minX, minY, 0, double(H - 1)},
                               {minX, maxY, double(W - 1), double(H - 1)}};
    TRef<ICoords> table(CreateCoords(nullptr, 4));
    if (!table) return Refuse(Failure, kCantCreateRasterText, Result);
    for (const auto& r : rows) {
      const double row[4] = {northingFirst ? r[0] : r[1], northingFirst ? r[1] : r[0], r[2], r[3]};
      table->AddRow(row);
    }
    if (!table->Save(ChangeFileExt(temp, ".corners").c_str())) {
      RemoveMergeResult(temp);
      return Refuse(Failure, kCantWriteRasterText, ChangeFileExt(Result, ".corners"));
    }
  }
  if (!CreateRaster(temp.c_str(), W, H, RasterTileSize, RasterTileSize, cell, 0)) {
    RemoveMergeResult(temp);
    return Refuse(Failure, kCantCreateRasterText, Result);
  }
  TRef<ITransformedRaster> out(OpenByFamily(temp, false));
  if (!out || !out->IsReady()) {
    out.Reset();
    RemoveMergeResult(temp);
    return Refuse(Failure, kCantCreateRasterText, Result);
  }
  if (GetParamForm != nullptr) {
    GetParamForm->SetCaption("Инициализация");
    GetParamForm->Label1->SetCaption("Значение инициализации :");
    GetParamForm->Edit1->SetText("0");
    int64_t v = 0;
    if (GetParamForm->ShowModal() == ui::mrOk && sys::ParseIntText(GetParamForm->Edit1->Text(), v))
      InitialiseTiles(out.Get(), v);
  }
  ResetProgress();
  ShowProgress();
  SetProgressCaption("Слияние растров");
  std::vector<uint8_t> band;
  const size_t count = Names.size();
  // A band that cannot be read or placed fails the merge: a result with a
  // hole where a source should be is not whole.
  std::string unread, unplaced;
  for (size_t i = 0; i < count && unread.empty() && unplaced.empty(); ++i) {
    const std::string num = std::to_string(i + 1) + "/" + std::to_string(count);
    SetProgressStatus("Обработка файла " + num);
    TRef<ITransformedRaster> src(OpenByFamily(Names[i], true));
    if (!src) {
      unread = Names[i];
      break;
    }
    const int32_t sw = src->GetImageWidth(), sh = src->GetImageHeight();
    const int32_t rows = MergeBandRows(sw, sh, cell), bands = MergeBandCount(sh, rows);
    band.resize(size_t(rows) * size_t(sw) * size_t(cell));
    for (int32_t b = 0; b < bands; ++b) {
      ui::ProcessMessages();
      const int32_t f = b * rows, bh = std::min(rows, sh - f);
      const base::VERTEX m = PixelToMap(src.Get(), 0, f);
      base::VERTEX at{};
      if (!out->XY2ColRow(&at, &m, 1) || !src->GetPixelBlock(0, f, sw, bh, band.data())) {
        unread = Names[i];
        break;
      }
      if (!out->SetPixelBlock(RoundToInt(at.x), RoundToInt(at.y), sw, bh, band.data())) {
        unplaced = Result;
        break;
      }
      SetProgressPos(int32_t((int64_t(b) + 1) * 100 / bands));
    }
    ShowWindowStatus("Файл " + num);
  }
  out.Reset();
  if (!unread.empty() || !unplaced.empty()) {
    ResetProgress();
    HideProgress();
    RemoveMergeResult(temp);
    return unread.empty() ? Refuse(Failure, kCantWriteRasterText, Result) : Refuse(Failure, kCantReadRasterText, unread);
  }
  // The result's head carries the first source's user part.
  THeadRastr head{};
  bool ok = true;
  if (ReadRasterHead(Names[0].c_str(), &head, int32_t(sizeof head)) != 0)
    ok = WriteRasterHead(temp.c_str(), &head, int32_t(sizeof head)) != 0;
  ResetProgress();
  HideProgress();
  if (!ok || !ReplaceMergeResult(temp, Result)) {
    RemoveMergeResult(temp);
    return Refuse(Failure, kCantWriteRasterText, Result);
  }
  return true;
}

bool InsertRasters(const std::string& Main, const std::vector<std::string>& Names, int64_t MaxBytes,
                   std::string* Failure) {
  if (Main.empty() || Names.empty()) return false;
  const std::string missing = MissingCorners([&] {
    std::vector<std::string> all{Main};
    all.insert(all.end(), Names.begin(), Names.end());
    return all;
  }());
  if (!missing.empty()) return Refuse(Failure, kNoCornersFileText, missing);
  for (const std::string& n : Names)
    if (n == Main) return Refuse(Failure, kSameAsResultText, n);
  TRasterCommandGuard guard;
  if (!guard.Taken()) return false;
  TRef<ITransformedRaster> main(OpenByFamily(Main, false));
  TPixelGrid grid;
  int32_t cell = 0;
  if (!CheckSource(main.Get(), Main, true, cell, grid, Failure)) return false;
  if (MaxBytes <= 0) MaxBytes = PhysicalMemoryBytes() / 2;
  int64_t largest = 0;
  std::string largestName;
  for (const std::string& n : Names) {
    TRef<ITransformedRaster> r(OpenByFamily(n, true));
    if (!CheckSource(r.Get(), n, false, cell, grid, Failure)) return false;
    const int64_t bytes = int64_t(r->GetImageWidth()) * r->GetImageHeight() * cell;
    if (bytes > largest) largest = bytes, largestName = n;
  }
  // Each raster is read whole: the buffer for the largest is had before
  // anything is written.
  if (largest > MaxBytes) return Refuse(Failure, kInsertTooLargeText, largestName);
  std::vector<uint8_t> buf;
  try {
    buf.reserve(size_t(largest));
  } catch (const std::bad_alloc&) {
    return Refuse(Failure, kInsertTooLargeText, largestName);
  }
  ResetProgress();
  ShowProgress();
  ClearProgressBar();
  SetProgressCaption("Вставка растров");
  const size_t count = Names.size();
  for (size_t i = 0; i < count; ++i) {
    ui::ProcessMessages();
    TRef<ITransformedRaster> src(OpenByFamily(Names[i], true));
    if (!src) continue;
    const int32_t w = src->GetImageWidth(), h = src->GetImageHeight();
    buf.resize(size_t(w) * size_t(h) * size_t(cell));
    const base::VERTEX m = PixelToMap(src.Get(), 0, 0);
    base::VERTEX at{};
    if (!src->GetPixelBlock(0, 0, w, h, buf.data())) {
      HideProgress();
      return Refuse(Failure, kCantReadRasterText, Names[i]);
    }
    if (main->XY2ColRow(&at, &m, 1)) {
      const int32_t c = RoundToInt(at.x), r = RoundToInt(at.y);
      // A raster wholly beside the main one has nothing to give it.
      const bool beside = c >= main->GetImageWidth() || r >= main->GetImageHeight() || int64_t(c) + w <= 0 ||
                          int64_t(r) + h <= 0;
      if (!beside && !main->SetPixelBlock(c, r, w, h, buf.data())) {
        HideProgress();
        return Refuse(Failure, kCantWriteRasterText, Main);
      }
    }
    ShowWindowStatus("Файл " + std::to_string(i + 1) + "/" + std::to_string(count));
    SetProgressPos(int32_t((i + 1) * 100 / count));
  }
  HideProgress();
  return true;
}

bool MergeOpenRastersCommand() {
  const TRastrProject& rp = RastrProject;
  if (rp.CountRastrs < 2) {
    ui::MessageBox(kMergeTwoRastersText, "", ui::MsgKind::Warning, ui::MsgButtons::Ok);
    return false;
  }
  std::vector<std::string> names;
  for (int32_t i = 1; i <= rp.CountRastrs; ++i) names.push_back(rp.ElRastrs[i].FileName);
  ui::SaveDialog d;
  d.Filter = "Raster|*.raster";
  if (!d.Execute() || d.FileName.empty()) return false;
  std::string failure;
  if (!MergeRasters(names, ChangeFileExt(d.FileName, ".raster"), &failure)) {
    if (!failure.empty()) ui::MessageBox(failure, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  return true;
}

bool InsertRastersCommand() {
  if (MyRastrForm == nullptr) return false;
  MyRastrForm->CloseRastersClick();
  ui::OpenDialog& d = MyRastrForm->OpenDialog1;
  const bool multi = d.MultiSelect;
  d.Title = " Открыть главный растр ";
  d.MultiSelect = false;
  std::string main;
  if (d.Execute()) main = d.FileName;
  std::vector<std::string> names;
  if (!main.empty()) {
    d.Title = " Открыть вставляемые растры... ";
    d.MultiSelect = true;
    if (d.Execute() && !d.FileName.empty()) names = d.Files.empty() ? std::vector<std::string>{d.FileName} : d.Files;
  }
  d.Title = "Open";
  d.MultiSelect = multi;
  if (main.empty() || names.empty()) return false;
  std::string failure;
  if (!InsertRasters(main, names, 0, &failure)) {
    if (!failure.empty()) ui::MessageBox(failure, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  return true;
}

void FindValueCells(ITransformedRaster* Raster, int32_t Lower, int32_t Upper, bool CellNumbers, T3DoubleCont& List) {
  List.Clear();
  if (Raster == nullptr || Raster->GetCellSize() != 2) return;
  const int32_t W = Raster->GetImageWidth(), H = Raster->GetImageHeight();
  const int32_t TW = Raster->GetTileWidth(), TH = Raster->GetTileHeight();
  if (W < 1 || H < 1 || TW < 1 || TH < 1) return;
  const bool map = !CellNumbers && Raster->IsReady();
  ResetProgress();
  ShowProgress();
  SetProgressCaption("Поиск значений");
  std::vector<int16_t> block;
  int64_t found = 0;
  const int32_t across = TileCount(TW, W), down = TileCount(TH, H);
  for (int32_t j = 0; j < down; ++j) {
    for (int32_t i = 0; i < across; ++i) {
      ui::ProcessMessages();
      const int32_t x0 = i * TW, y0 = j * TH, w = std::min(TW, W - x0), h = std::min(TH, H - y0);
      // The tile's cells inside the image, read into one buffer: the file's
      // pages are not mapped in one by one.
      try {
        block.resize(size_t(w) * size_t(h));
      } catch (const std::bad_alloc&) {
        continue;
      }
      if (!Raster->GetPixelBlock(x0, y0, w, h, block.data())) continue;
      const int16_t* cells = block.data();
      // Runs of 16 cells without a value in range are passed over in one
      // test the compiler can do for all 16 at once.
      const uint32_t span = uint32_t(int64_t(Upper) - Lower);
      const bool empty = Upper < Lower;
      for (int32_t r = 0; r < h && !empty; ++r) {
        const int16_t* row = cells + size_t(r) * size_t(w);
        for (int32_t c = 0; c < w; ++c) {
          if ((c & 15) == 0 && c + 16 <= w) {
            bool any = false;
            for (int32_t k = 0; k < 16; ++k) any |= uint32_t(int32_t(row[c + k]) - Lower) <= span;
            if (!any) {
              c += 15;
              continue;
            }
          }
          const int16_t v = row[c];
          if (v < Lower || v > Upper) continue;
          ++found;
          // The list grows by doubling: its own rule adds at most 10,000
          // points at a time, copying the whole list each time.
          if (List.Count() == List.CountMem() && List.Count() < INT32_MAX / 2)
            // Refused, the list still grows by its own rule in AddVal.
            (void)List.SetMem(std::max(List.Count() * 2, 1024));
          // The cell's 1-based column and row; its centre is at the 0-based
          // position one less.
          const double cc = double(x0) + c + 1, rr = double(y0) + r + 1;
          if (map) {
            TPointDouble m{NAN, NAN};
            if (!RasterPosToMap(Raster, cc - 1, rr - 1, m)) continue;
            List.AddVal(TXYZ{m.X, m.Y, double(v)});
          } else {
            List.AddVal(TXYZ{cc, rr, double(v)});
          }
        }
      }
    }
    SetProgressPos(int32_t((int64_t(j) + 1) * 100 / down));
  }
  HideProgress();
  const std::string n = std::to_string(found);
  ShowWindowStatus("Найдено " + n + " требуемых значений в " + n + " кластерах");
}

int32_t WholeRasterStep(int32_t AllW, int32_t AllH, int32_t BoxW, int32_t BoxH, bool Pow2) {
  const double rw = std::max(BoxW - 2 * kWholeMargin, 1), rh = std::max(BoxH - 2 * kWholeMargin, 1);
  const double s = std::max(AllW / rw, AllH / rh);
  int32_t step = -RoundToInt(std::max(s, 1.0));
  if (step == 0 || step == -1) step = 1;
  if (Pow2) {
    const int32_t before = step;
    SnapScaleToPow2(step, kMaxZoomStep);
    if (std::abs(step) < std::abs(before)) step *= 2;
  }
  return step;
}

void ShowWholeRasters(TMyRastrForm& Form) {
  const TRastrProject& rp = RastrProject;
  if (rp.CountRastrs < 1) return;
  const int32_t old = RastrWinZoom;
  RastrWinCol = rp.BegXmin;
  RastrWinRow = rp.BegYmin;
  RastrWinZoom = WholeRasterStep(rp.AllRastrsWidth, rp.AllRastrsHeight, Form.PaintBox1->Width(),
                                 Form.PaintBox1->Height(), RastrScalePow2);
  if (!RastrHasPreviews && RastrWinZoom < kSlowStep &&
      ui::MessageBox(kLongDrawQuestion, "", ui::MsgKind::Confirmation, ui::MsgButtons::YesNo) != ui::mrYes) {
    RastrWinZoom = old;
    return;
  }
  Form.Redraw();
}
