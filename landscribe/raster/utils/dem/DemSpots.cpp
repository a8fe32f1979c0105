#include "landscribe/raster/utils/dem/DemSpots.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/mapstore/DemPoints.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/raster/edit/MergeInsert.h"
#include "landscribe/raster/edit/RasterEdit.h"
#include "landscribe/raster/edit/ValueReplace.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/raster/utils/TawsTiles.h"
#include "landscribe/raster/utils/dem/OsrForm.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/file.h"
#include "platform/sys/mapextra.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

constexpr double kMetresPerDegree = 30.0 * 60.0 * 60.0;  // one arc second taken as 30 m

ITransformedRaster* OpenRaster(int32_t i) { return RastrProject.ElRastrs[i].FRaster; }

// Exactly one open raster, after the raster window's open command when
// there is not; false too, after the message, when its file has been cut
// short.
bool EnsureOneRaster() {
  if (RastrProject.CountRastrs != 1 && MyRastrForm != nullptr) MyRastrForm->OpenPyramClick();
  return RastrProject.CountRastrs == 1 && !RefuseCutRasters();
}

// The DEM of the only open raster in AuxRaster, easting first as the
// height-point routines take it (".frm" and ".rlf" keep the northing first
// in their ".corners"); false when it does not open.
bool OpenAuxDem(bool ReadOnly) {
  ReleaseInterface(AuxRaster);
  const std::string& name = RastrProject.ElRastrs[1].FileName;
  AuxRaster = OpenTransformedRaster(name.c_str(), ReadOnly, RasterKeepsNorthingFirst(name));
  if (AuxRaster != nullptr) AuxRaster->AddRef();
  return AuxRaster != nullptr;
}

void Message(const std::string& Text) { ui::MessageBox(Text); }
void ErrorMessage(const std::string& Text) { ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok); }

// The found cells of raster i in Lower .. Upper as map points (or cell
// numbers without georeference).
void FindMapCells(int32_t i, int32_t Lower, int32_t Upper, T3DoubleCont& List) {
  FindValueCells(OpenRaster(i), Lower, Upper, true, List);
  CellsToMapPoints(OpenRaster(i), List);
}

std::string SpotMapName(int32_t i, const char* Suffix) {
  return ReplaceExtension(RastrProject.ElRastrs[i].FileName, Suffix);
}

// The file of a DEM whose cells a command writes in place through the
// shared library's view of it: a raster file has its blocks made sure of
// before the first cell, so that no cell meets a full disk halfway, and
// its cells forced out to the disk before they are told as written. A list
// of tiles has its tiles written through by the library, each write
// refused where it fails: nothing is done for it here.
class TDemFile {
 public:
  // False when the blocks of a raster file cannot be had.
  [[nodiscard]] bool Begin(const std::string& FileName) {
    char code[8] = {};
    if (fFile.Open(FileName, sys::File::kReadWrite) &&
        (fFile.ReadAt(0, code, sizeof code) != int64_t(sizeof code) || std::memcmp(code, "_raster_", sizeof code) != 0))
      fFile.Close();
    return !fFile.IsOpen() || sys::ReserveFileSpace(fFile, 0, fFile.Size());
  }
  // False when the cells written cannot be forced out.
  [[nodiscard]] bool Flush() { return !fFile.IsOpen() || fFile.Flush(); }

 private:
  sys::File fFile;
};

// The message naming a raster that refused its cells (or one cut short).
std::string RasterRefusedText(const TElRastrs& E) {
  return (RasterFileCut(E) ? kRasterCutText : "Не могу записать файл ") + E.FileName;
}

}  // namespace

void CellsToMapPoints(ITransformedRaster* Raster, T3DoubleCont& List) {
  if (Raster == nullptr || !Raster->IsReady()) return;
  std::vector<base::VERTEX> v(size_t(List.Count()));
  for (int32_t i = 1; i <= List.Count(); ++i) {
    const TXYZ p = List.GetVal(i);
    v[size_t(i - 1)] = base::VERTEX{p.X - 1, p.Y - 1};
  }
  if (v.empty() || !Raster->ColRow2XY(v.data(), v.data(), int32_t(v.size()))) return;
  for (int32_t i = 1; i <= List.Count(); ++i) {
    TXYZ p = List.GetVal(i);
    p.X = v[size_t(i - 1)].x;
    p.Y = v[size_t(i - 1)].y;
    List.SetVal(i, p);
  }
}

bool WriteValueInRasterRect(IRaster* Raster, double Xmin, double Ymin, double Xmax, double Ymax, int32_t Value) {
  if (Raster == nullptr) return false;
  if (!std::isfinite(Xmin) || !std::isfinite(Ymin) || !std::isfinite(Xmax) || !std::isfinite(Ymax)) return true;
  if (Xmin > Xmax) std::swap(Xmin, Xmax);
  if (Ymin > Ymax) std::swap(Ymin, Ymax);
  const int32_t W = Raster->GetImageWidth(), H = Raster->GetImageHeight(), cs = Raster->GetCellSize();
  if (W < 1 || H < 1 || cs < 1 || cs > 4) return true;
  // Rounded, then only the part inside the image: the library would skip
  // the pixels outside one by one.
  const auto clip = [](double V, int32_t Hi) {
    const double r = std::nearbyint(V);
    return int32_t(std::clamp(r, -1.0, double(Hi)));
  };
  const int32_t c0 = std::max(clip(Xmin, W), 0), c1 = std::min(clip(Xmax, W), W - 1);
  const int32_t r0 = std::max(clip(Ymin, H), 0), r1 = std::min(clip(Ymax, H), H - 1);
  if (c0 > c1 || r0 > r1) return true;
  const int32_t w = c1 - c0 + 1;
  std::vector<uint8_t> row(size_t(w) * size_t(cs));
  for (int32_t c = 0; c < w; ++c) std::memcpy(&row[size_t(c) * size_t(cs)], &Value, size_t(cs));
  for (int32_t r = r0; r <= r1; ++r)
    if (!Raster->SetPixelBlock(c0, r, w, 1, row.data())) return false;
  return true;
}

void FindUnsetCommand(TRastrUtilsForm& F) {
  if (!F.EnsureOpenRasters()) return;
  const bool map = F.UnsetMapCheck->Checked();
  T3DoubleCont list;
  int64_t sum = 0;
  for (int32_t i = 1; i <= RastrProject.CountRastrs; ++i) {
    FindMapCells(i, DemUndefValue, DemUndefValue, list);
    if (list.Count() > 0 && map && !CreateHeightPointsMap(WorkMap, kSpotCode, &list, SpotMapName(i, "_noVal.sf"))) {
      ErrorMessage("Не могу записать файл " + SpotMapName(i, "_noVal.sf"));
      return;
    }
    sum += list.Count();
  }
  list.Clear();
  if (sum == 0)
    Message(kNoUnsetText);
  else if (map)
    Message("Найдено " + std::to_string(sum) + " значений(9999). Сформирована вект. карта отметок");
  else
    Message("Найдено " + std::to_string(sum) + " значений(9999)");
}

void MendDemCommand(TRastrUtilsForm& F) {
  if (!F.EnsureOpenRasters()) return;
  ui::SetScreenCursor(ui::crHourGlass);
  F.Status(" Процесс запущен... ");
  T3DoubleCont list;
  TDoubleDoubleCont work;
  for (int32_t i = 1; i <= RastrProject.CountRastrs; ++i) {
    // A raster that cannot be written is not told as mended by 0 pixels.
    if (RefuseReadOnlyRaster(i)) {
      F.Status("");
      continue;
    }
    ITransformedRaster* r = OpenRaster(i);
    FindValueCells(r, DemUndefValue, DemUndefValue, true, list);
    if (list.Count() == 0) {
      F.Status(" Незаданных пикселей не найдено");
      continue;
    }
    const TElRastrs& e = RastrProject.ElRastrs[i];
    TDemFile dem;
    if (!dem.Begin(e.FileName)) {
      F.Status("");
      ui::SetScreenCursor(ui::crDefault);
      ErrorMessage(RasterRefusedText(e));
      list.Clear();
      return;
    }
    F.Status(" Выполняется интерполяция...");
    int32_t count = 0;
    FillHolesByRays(r, list, work, count);
    // The filled cells (0-based), to be unset again when their map cannot
    // be made: the DEM is mended with its map of the filled cells or not at
    // all.
    std::vector<std::pair<int32_t, int32_t>> filledCells;
    for (int32_t k = 1; k <= list.Count(); ++k) {
      const TXYZ p = list.GetVal(k);
      if (p.Z != DemUndefValue) filledCells.push_back({int32_t(std::nearbyint(p.X)) - 1, int32_t(std::nearbyint(p.Y)) - 1});
    }
    const auto unsetFilled = [&] {
      const int16_t unset = int16_t(DemUndefValue);
      for (const auto& [col, row] : filledCells) (void)!r->SetPixel(col, row, &unset);  // cells just written: best effort, the failure is told
    };
    // Every filled pixel is written and reaches the disk, or the person is
    // told which raster did not take them (its file cut short or failing),
    // those it took are unset again, and no map of heights the raster
    // lacks is made.
    if (size_t(count) < filledCells.size() || !dem.Flush()) {
      unsetFilled();
      F.Status("");
      ui::SetScreenCursor(ui::crDefault);
      ErrorMessage(RasterRefusedText(e));
      list.Clear();
      return;
    }
    // The spot heights stand at the centres of the filled cells: the list
    // holds 1-based cells, the georeference takes 0-based positions.
    CellsToMapPoints(r, list);
    if (!CreateHeightPointsMap(WorkMap, kSpotCode, &list, SpotMapName(i, "_noVal.sf"))) {
      unsetFilled();
      F.Status("");
      ui::SetScreenCursor(ui::crDefault);
      ErrorMessage("Не могу записать файл " + SpotMapName(i, "_noVal.sf"));
      return;
    }
    F.Status(" \"Заштопано\" " + std::to_string(count) + " пикселей");
  }
  list.Clear();
  ui::SetScreenCursor(ui::crDefault);
}

void SpotsFromDemCommand(TRastrUtilsForm& F) {
  if (!EnsureOneRaster() || OsrForm == nullptr) return;
  if (!OpenAuxDem(true)) return;
  // A DEM only; others are refused without a word.
  if (AuxRaster->GetCellSize() != 2) {
    ReleaseInterface(AuxRaster);
    return;
  }
  const std::string name = SpotMapName(1, ".sf");
  OsrForm->SetSourceCount(int64_t(AuxRaster->GetImageWidth()) * int64_t(AuxRaster->GetImageHeight()));
  // The dialog comes before the new map: a map of the same name is not
  // emptied for a conversion that is then cancelled or refused.
  int32_t n = 0;
  bool go = OsrForm->ShowModal() == ui::mrOk;
  if (go && !OsrForm->WindowSize(n)) {
    ui::MessageBox(kBadWindowText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    go = false;
  }
  if (!go) {
    ReleaseInterface(AuxRaster);
    return;
  }
  // An open map of that name is never written over (NewMap says so).
  if (OpenMapUsingFile(name, WorkMap) != nullptr) {
    ui::MessageBox("Файл " + name + " открыт: новая карта на его месте не создана", std::string(), ui::MsgKind::Error);
    ReleaseInterface(AuxRaster);
    return;
  }
  // The spots are gathered in a map of their own and replace the map of the
  // name only when written whole: a refused write leaves the earlier map as
  // it was and no part of the new one.
  const std::string work = ReplaceExtension(name, "$new.sf");
  F.Status(" Процесс запущен... ");
  bool ok = WorkMap->NewMap(work.c_str());
  ok = ok && DemToHeightPoints(AuxRaster, OsrForm->RadioGroup1->ItemIndex(), WorkMap, n, kSpotCode);
  ok = ok && WorkMap->SaveToFile(name.c_str());
  WorkMap->Close();
  // The work map was copied under the name or is dropped after a failure
  // told below; one left behind holds nothing of the result.
  (void)DeleteMapFiles(work);
  ReleaseInterface(AuxRaster);
  if (!ok) {
    F.Status("");
    ui::MessageBox("Не могу записать файл " + name, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return;
  }
  F.Status(" Сформирована карта высотных отметок " + name);
}

void SpotsRangeCommand(TRastrUtilsForm& F) {
  int32_t lo = 0, hi = 0;
  if (!UtilsInt(*F.SpotsMin, lo) || !UtilsInt(*F.SpotsMax, hi)) return;
  if (!F.EnsureOpenRasters()) return;
  F.Status(" Процесс запущен... ");
  T3DoubleCont list;
  int64_t total = 0;
  for (int32_t i = 1; i <= RastrProject.CountRastrs; ++i) {
    FindMapCells(i, lo, hi, list);
    if (list.Count() > 0 && F.SpotsMapCheck->Checked()) {
      const std::string name = SpotMapName(i, "_Val.sf");
      if (!CreateHeightPointsMap(WorkMap, kSpotCode, &list, name)) {
        F.Status("");
        ErrorMessage("Не могу записать файл " + name);
        return;
      }
      Message("Сформирована карта " + name);
    }
    total += list.Count();
    list.Clear();
  }
  F.Status(" Выполнено.  Найдено " + std::to_string(total) + " пикселов");
}

void SpotsIntoDemCommand(TRastrUtilsForm& F) {
  if (Project.Count < 1) return;
  if (!EnsureOneRaster() || RefuseReadOnlyRaster(1)) return;
  if (!OpenAuxDem(false)) {
    // One that opens for reading only cannot take the heights: said so.
    if (OpenAuxDem(true)) {
      ReleaseInterface(AuxRaster);
      ErrorMessage(kRasterReadOnlyText + RastrProject.ElRastrs[1].FileName);
    }
    return;
  }
  // The raster takes the heights of every map or none of them; a raster
  // whose file refused a cell, or one cut short, is named.
  std::vector<TDemCellWas> written;
  const auto refused = [&] {
    (void)PutDemCellsBack(AuxRaster, written);  // cells just written: best effort, the failure is told
    ReleaseInterface(AuxRaster);
    F.Status("");
    ErrorMessage(RasterRefusedText(RastrProject.ElRastrs[1]));
  };
  TDemFile dem;
  if (!dem.Begin(RastrProject.ElRastrs[1].FileName)) {
    refused();
    return;
  }
  F.Status(" Процесс запущен... ");
  const std::string mask = F.SpotsMask->Text();
  int64_t total = 0;
  for (int32_t k = 1; k <= Project.Count; ++k) {
    if (!Project.ElProject[k].SFFileOpen) continue;
    int32_t count = 0;
    bool cellRefused = false;
    if (!HeightPointsToRaster(mask, Project.ElProject[k].SFFile, AuxRaster, count, &cellRefused, &written)) {
      if (cellRefused) {
        refused();
        return;
      }
      // A raster without georeference or of other than 2-byte cells, or a
      // map that cannot be read: the heights of the maps before go too.
      (void)PutDemCellsBack(AuxRaster, written);  // cells just written: best effort, the failure is told
      ReleaseInterface(AuxRaster);
      F.Status("");
      ui::MessageBox("Отметки карты " + Project.ElProject[k].FileName + " не вписаны в растр", "", ui::MsgKind::Error,
                     ui::MsgButtons::Ok);
      return;
    }
    total += count;
  }
  if (!written.empty() && !dem.Flush()) {
    refused();
    return;
  }
  ReleaseInterface(AuxRaster);
  F.Status(" Вписано " + std::to_string(total) + " отметок");
}

void ThinSpotsCommand(TRastrUtilsForm& F) {
  double range = 0, step = 0, shift = 0, radius = 0, spread = 0;
  if (!UtilsReal(*F.ThinRange, range) || !UtilsReal(*F.ThinStep, step) || !UtilsReal(*F.ThinShift, shift) ||
      !UtilsReal(*F.ThinRadius, radius) || !UtilsReal(*F.ThinSpread, spread))
    return;
  if (!MetricCoords) radius /= kMetresPerDegree;
  const std::string mask = F.ThinMask->Text();
  int64_t total = 0;
  const int32_t n = Project.Count;
  // Every map is thinned, or none: a map that fails puts back those thinned
  // before it.
  TMapGuard guard;
  if (!guard.KeepOpenMaps()) return;
  for (int32_t k = 1; k <= n; ++k) {
    if (!Project.ElProject[k].SFFileOpen) continue;
    F.Status("Обрабатывается карта " + std::to_string(k) + "/" + std::to_string(n));
    int32_t count = 0;
    if (!ThinDemPoints(mask, Project.ElProject[k].SFFile, count, step, shift, range, radius, spread)) {
      // A step below a centimetre, a value that is no number, a map that
      // cannot be read, or a point that cannot be deleted.
      guard.PutBack();
      F.Status(TMapGuard::kNotDoneText);
      ui::MessageBox("Отметки карты " + Project.ElProject[k].FileName + " не прорежены", "", ui::MsgKind::Error,
                     ui::MsgButtons::Ok);
      RedrawVectorMaps();
      return;
    }
    total += count;
  }
  if (guard.Told()) {
    F.Status(TMapGuard::kNotDoneText);
    RedrawVectorMaps();
    return;
  }
  F.Status(" Удалено " + std::to_string(total) + " объектов");
  RedrawVectorMaps();
}

void RectValuesCommand(TRastrUtilsForm& F) {
  if (RastrProject.CountRastrs != 1) {
    ui::MessageBox(kOneRasterText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return;
  }
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t v = 0;
  ui::SetScreenCursor(ui::crHourGlass);
  F.Status(" Процесс запущен...");
  if (UtilsReal(*F.RectXmin, x1) && UtilsReal(*F.RectYmin, y1) && UtilsReal(*F.RectXmax, x2) &&
      UtilsReal(*F.RectYmax, y2) && UtilsInt(*F.RectValue, v)) {
    if (WriteValueInRasterRect(OpenRaster(1), x1, y1, x2, y2, v)) {
      F.Status(" Выполнено ");
    } else {
      F.Status("");
      ui::SetScreenCursor(ui::crDefault);
      ui::MessageBox("Не могу записать растр " + RastrProject.ElRastrs[1].FileName, "", ui::MsgKind::Error,
                     ui::MsgButtons::Ok);
      return;
    }
  }
  ui::SetScreenCursor(ui::crDefault);
}
