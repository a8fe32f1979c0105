#include "landscribe/raster/edit/Fragments.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "geokern/api/coords.h"
#include "geokern/api/raster.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/raster/edit/ValueReplace.h"
#include "landscribe/raster/georef/SideFiles.h"
#include "landscribe/raster/process/DerivedRasters.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

constexpr int32_t kResultViewMb = 10;

// The map distances of one pixel step across and down at pixel (0, 0).
bool PixelSize(ITransformedRaster* R, double& dX, double& dY) {
  const base::VERTEX px[3] = {{0, 0}, {1, 0}, {0, 1}};
  base::VERTEX m[3];
  if (!R->ColRow2XY(m, px, 3)) return false;
  dX = CalcDistPoints(TPointDouble{m[0].x, m[0].y}, TPointDouble{m[1].x, m[1].y});
  dY = CalcDistPoints(TPointDouble{m[0].x, m[0].y}, TPointDouble{m[2].x, m[2].y});
  return dX > 0 && dY > 0;
}

// An integer as a person typed it, blanks around it allowed.
bool ParseTypedInt(const std::string& T, int64_t& V) {
  const size_t b = T.find_first_not_of(" \t"), e = T.find_last_not_of(" \t");
  return b != std::string::npos && sys::ParseIntText(std::string_view(T).substr(b, e - b + 1), V);
}

bool ReadInt(ui::Edit* E, int64_t& V) { return ParseTypedInt(E->Text(), V); }

}  // namespace

bool ResizeToCommonResolution() {
  TRastrProject& rp = RastrProject;
  double minX = DBL_MAX, minY = DBL_MAX;
  for (int32_t i = 1; i <= rp.CountRastrs; ++i) {
    TElRastrs& e = rp.ElRastrs[i];
    double dX = 0, dY = 0;
    if (e.FRaster == nullptr || !e.FRaster->IsReady() || !PixelSize(e.FRaster, dX, dY)) {
      ui::MessageBox("У растра " + e.FileName + kNoGeorefText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
      return false;
    }
    minX = std::min(minX, dX), minY = std::min(minY, dY);
  }
  bool ok = true;
  for (int32_t i = 1; i <= rp.CountRastrs; ++i) {
    TElRastrs& e = rp.ElRastrs[i];
    double dX = 0, dY = 0;
    if (!PixelSize(e.FRaster, dX, dY)) continue;
    const std::string result = ChangeFileExt(e.FileName, "_resize.frm");
    if (result == e.FileName) continue;
    (void)sys::DeleteFile(ChangeFileExt(result, ".corners"));  // absent as a rule: removed when there and it can be
    if (!ResizeRasterFloat(e.FileName, result, dX / minX, dY / minY)) {
      ui::MessageBox("Не могу записать файл " + result, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
      (void)sys::DeleteFile(result);  // a half-written result is not left; the failure is told
      ok = false;
      continue;
    }
    // The resize keeps the source's order of map values; a ".frm" result
    // wants the northing first.
    if (!RasterKeepsNorthingFirst(e.FileName) && sys::FileExists(ChangeFileExt(result, ".corners")) &&
        !SwapCornersXY(result)) {
      // A result whose table keeps the wrong order would open misplaced.
      ui::MessageBox("Не могу записать файл " + ChangeFileExt(result, ".corners"), "", ui::MsgKind::Error,
                     ui::MsgButtons::Ok);
      (void)sys::DeleteFile(ChangeFileExt(result, ".corners"));  // the resize has failed either way
      (void)sys::DeleteFile(result);  // the resize has failed either way
      ok = false;
    }
  }
  return ok;
}

std::string FragmentName(const std::string& Name, const std::string& Suffix) {
  const std::string ext = RasterExtension(Name);
  return ChangeFileExt(Name, (Suffix + (ext == ".raster" || ext == ".frm" ? ext : std::string(".raster"))).c_str());
}

bool CutRasterFragment(const TRect& Rect, const std::string& Name, const std::string& Suffix, bool ShowDialog) {
  if (Name.empty()) {
    if (MyRastrForm != nullptr) MyRastrForm->OpenPyramClick();
    return false;
  }
  TRasterCommandGuard guard;
  if (!guard.Taken()) return false;
  // Opened so that the georeference gives the northing first for either
  // family; the result's ".corners" then takes its own family's order.
  TRef<ITransformedRaster> src(OpenTransformedRaster(Name.c_str(), true, !RasterKeepsNorthingFirst(Name)));
  if (!src) {
    ui::MessageBox(kCantOpenRaster, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  const int32_t W = src->GetImageWidth(), H = src->GetImageHeight(), cs = src->GetCellSize();
  if (W < 1 || H < 1 || cs < 1 || cs > 4) return false;
  int64_t left = Rect.Left, top = Rect.Top, right = Rect.Right, bottom = Rect.Bottom;
  if (KoordForm != nullptr) {
    KoordForm->Edit1->SetText(std::to_string(left));
    KoordForm->Edit2->SetText(std::to_string(top));
    KoordForm->Edit3->SetText(std::to_string(right));
    KoordForm->Edit4->SetText(std::to_string(bottom));
    if (ShowDialog && KoordForm->ShowModal() != ui::mrOk) return false;
    if (!ReadInt(KoordForm->Edit1, left) || !ReadInt(KoordForm->Edit2, top) || !ReadInt(KoordForm->Edit3, right) ||
        !ReadInt(KoordForm->Edit4, bottom))
      return false;
  }
  left = std::max<int64_t>(left, 0), top = std::max<int64_t>(top, 0);
  const int64_t w = std::min<int64_t>(W - 1, right) - left + 1, h = std::min<int64_t>(H - 1, bottom) - top + 1;
  // A rectangle past the image, or turned over, has no pixel to cut.
  if (left > W - 1 || top > H - 1 || w < 1 || h < 1) {
    ui::MessageBox(kFragmentOutsideText, "", ui::MsgKind::Warning, ui::MsgButtons::Ok);
    return false;
  }
  const std::string result = FragmentName(Name, Suffix);
  auto cantCreate = [&result] {
    ui::MessageBox(kCantCreateFragmentText + result, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  };
  // The source itself is never overwritten by its own fragment.
  if (result == Name) return cantCreate();
  // Built beside its name: an earlier fragment of the name stays as it was
  // until the new one is whole, and a failed one leaves nothing.
  TRasterResultBuild build(result);
  if (!CreateRaster(build.Work().c_str(), int32_t(w), int32_t(h), RasterTileSize, RasterTileSize, cs, 0))
    return cantCreate();
  TRef<IRaster> out(OpenRaster(build.Work().c_str(), kResultViewMb, 0));
  if (!out) return cantCreate();
  ResetProgress();
  ShowProgress();
  SetProgressCaption("Нарезка растра");
  const int32_t across = int32_t((w - 1) / RasterTileSize + 1), down = int32_t((h - 1) / RasterTileSize + 1);
  for (int32_t j = 0; j < down; ++j) {
    const int32_t pct = int32_t((int64_t(j) + 1) * 100 / down);
    SetProgressPos(pct);
    if (MyRastrForm != nullptr) MyRastrForm->StatusBar1->SetPanelText(0, std::to_string(pct) + "%");
    for (int32_t i = 0; i < across; ++i) {
      ui::ProcessMessages();
      void* tile = out->GetTile(i, j);
      if (tile == nullptr) continue;
      // False only when the source holds no stored tile under this one: the
      // fresh tile then stays as created, as empty as the source is there.
      (void)!src->GetPixelBlock(int32_t(i * int64_t(RasterTileSize) + left),
                               int32_t(j * int64_t(RasterTileSize) + top), RasterTileSize, RasterTileSize, tile);
    }
  }
  out.Reset();
  if (src->IsReady()) {
    const base::VERTEX px[4] = {{double(left), double(top)},
                                {double(left + w - 1), double(top)},
                                {double(left), double(top + h - 1)},
                                {double(left + w - 1), double(top + h - 1)}};
    const double at[4][2] = {{0, 0}, {double(w - 1), 0}, {0, double(h - 1)}, {double(w - 1), double(h - 1)}};
    base::VERTEX m[4];
    TRef<ICoords> table(CreateCoords(nullptr, 4));
    if (table && src->ColRow2XY(m, px, 4)) {
      const bool northingFirst = RasterKeepsNorthingFirst(result);
      for (int k = 0; k < 4; ++k) {
        const double row[4] = {northingFirst ? m[k].x : m[k].y, northingFirst ? m[k].y : m[k].x, at[k][0], at[k][1]};
        table->AddRow(row);
      }
      // A fragment without its place would lie nowhere on the map.
      if (!table->Save(ChangeFileExt(build.Work(), ".corners").c_str())) {
        ResetProgress();
        HideProgress();
        ui::MessageBox(kCantWriteFragmentText + ChangeFileExt(result, ".corners"), "", ui::MsgKind::Error,
                       ui::MsgButtons::Ok);
        return false;
      }
    }
  }
  // A side file that cannot be written is told by its name.
  const bool sides = build.CopySides(false, false, true, Name);
  if (!sides || !build.Place()) {
    ResetProgress();
    HideProgress();
    return sides ? cantCreate() : false;
  }
  ResetProgress();
  HideProgress();
  return true;
}

bool CutRasterGrid(const std::string& PieceText) {
  if (RastrProject.CountRastrs != 1) {
    if (ui::MessageBox(kOneRasterOpenQuestion, "", ui::MsgKind::Confirmation, ui::MsgButtons::OkCancel) != ui::mrOk)
      return false;
    if (MyRastrForm != nullptr) MyRastrForm->OpenPyramClick();
    if (RastrProject.CountRastrs != 1) return false;
  }
  int64_t n = 0;
  if (!ParseTypedInt(PieceText, n) || n < 1 || n > INT32_MAX) return false;
  const TElRastrs& e = RastrProject.ElRastrs[1];
  const std::string name = e.FileName;
  const int64_t W = e.Width, H = e.Height;
  const int64_t across = W / n + (W % n != 0), down = H / n + (H % n != 0);
  bool any = false;
  for (int64_t j = 1; j <= down; ++j)
    for (int64_t i = 1; i <= across; ++i) {
      const TRect r{int32_t((i - 1) * n), int32_t((j - 1) * n), int32_t(std::min<int64_t>(i * n - 1, INT32_MAX)),
                    int32_t(std::min<int64_t>(j * n - 1, INT32_MAX))};
      std::string suffix = "_";
      suffix.append(std::to_string(i)).append(1, '_').append(std::to_string(j));
      any = CutRasterFragment(r, name, suffix, false) || any;
    }
  return any;
}

int64_t RasterMemoryTest(int64_t Limit) {
  TIntIntCont list;
  int64_t held = 0;
  for (int64_t i = 1; i <= Limit && i <= INT32_MAX; ++i) {
    if (!list.AddVal(TPoint{int32_t(i), int32_t(i)})) break;
    held = i;
  }
  // Point 10 is read back only to touch the memory held; its value does not
  // matter.
  (void)list.GetVal(10);
  list.ClearAll();
  return held;
}
