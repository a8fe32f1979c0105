#include "landscribe/relief/utilities/MapCutting.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapstore/NewMapBuild.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/Workspace.h"
#include "landscribe/mapview/view/Navigation.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/relief/utilities/UtilsStatus.h"

namespace {

// The cut by a polygon tells the failed writes of its new map, but a new
// map that cannot even be started fails there without a word: it is tried
// first (beside its name, which stays as it was), so that the person is
// told the file. (An open map's name is refused, and told, by the cut.)
[[nodiscard]] bool CutTargetStarts(const std::string& FileName) {
  if (OpenMapUsingFile(FileName, WorkMap) != nullptr) return true;
  TNewMapBuild probe(WorkMap, FileName);
  const bool started = probe.Start();
  probe.Drop();
  if (started) return true;
  UtilsWriteError(FileName);
  return false;
}

}  // namespace

double TruncToStep(double X, double Step) { return std::trunc(X / Step) * Step; }

double RoundToStep(double X, double Step) { return std::nearbyint(X / Step) * Step; }

double SnapLowerBound(double U, double N) {
  const double t = TruncToStep(U, N);
  if (std::fabs(U - t) < kSheetSnapEps) return RoundToStep(U, N);
  return U > 0 ? t : t - N;
}

double SnapUpperBound(double U, double N) {
  const double t = TruncToStep(U, N);
  if (std::fabs(U - t) < kSheetSnapEps) return RoundToStep(U, N);
  return U > 0 ? t + N : t;
}

void TidyOpenMaps() {
  std::vector<std::string> files;
  for (int32_t k = 1; k <= Project.Count; ++k) files.push_back(Project.ElProject[k].FileName);
  // A map whose changes could not be saved (named in the error box) would
  // lose them when the maps are closed: nothing is tidied.
  if (!SaveChangedMaps("")) {
    SetUtilsStatus(" Не выполнено ");
    return;
  }
  // The maps come back from the workspace file: without it they would not.
  if (!SaveWorkspace()) {
    UtilsError("Не могу записать файл " + WorkspaceFileName());
    return;
  }
  CloseAllMapFiles();
  UtilsRasterHooks().CloseAllRasters();
  ClearPaintBox();
  Project.Count = 0;
  const size_t count = files.size();
  size_t failed = 0;
  for (size_t i = 0; i < count; ++i) {
    SetUtilsStatus(" Обрабатывается файл " + std::to_string(i + 1) + "/" + std::to_string(count) + "...");
    // A map that is not converted has said why, as a rule; it stays as it was.
    if (!ConvertMapToGauss(files[i])) ++failed;
  }
  // Maps that do not come back are no success, however the rewriting went:
  // the person is told which maps are no longer open.
  if (!MapListSeams().RestoreWorkspace()) {
    RedrawVectorMaps();
    std::string text = kTidyNotReopenedText;
    for (const std::string& f : files) text += "\n" + f;
    SetUtilsStatus(" Не выполнено ");
    UtilsError(text);
    return;
  }
  RedrawVectorMaps();
  SetUtilsStatus(failed == 0 ? std::string(" Сделано!") : " Не пересчитано карт: " + std::to_string(failed));
}

bool MergeOpenMaps(const std::string& NewFileName) {
  SetUtilsStatus(" Выполнение расчета ...");
  const bool ok = UnionAllMaps(NewFileName);
  SetUtilsStatus(ok ? " Выполнено" : " Объединение не выполнено");
  return ok;
}

bool CutMapsIntoDegreeSheets(double N) {
  // A step of zero divides by zero and a negative one never reaches the
  // upper bound: both are refused before anything is cut.
  if (!(N > 0) || !std::isfinite(N)) {
    UtilsError(kBadSheetStepText);
    return false;
  }
  ShowProgress();
  ResetProgress();
  TPolyMetric& poly = *WorkMetric3;
  const int32_t count = Project.Count;
  // The sheets take their names together, when all are whole: a sheet that
  // fails leaves no sheet of the run, and earlier sheets of the names as
  // they were.
  TNewMapBatch sheets;
  for (int32_t n = 1; n <= count; ++n) {
    TElProject& el = Project.ElProject[n];
    BaseSFType hdr{};
    if (el.SFFile == nullptr || !el.SFFile->GetSFHdr(hdr)) continue;
    const TFrameDouble f = hdr.AngleLocD;
    const double xs[4] = {f.X1, f.X2, f.X3, f.X4}, ys[4] = {f.Y1, f.Y2, f.Y3, f.Y4};
    const double Xmin = SnapLowerBound(*std::min_element(xs, xs + 4), N);
    const double Xmax = SnapUpperBound(*std::max_element(xs, xs + 4), N);
    const double Ymin = SnapLowerBound(*std::min_element(ys, ys + 4), N);
    const double Ymax = SnapUpperBound(*std::max_element(ys, ys + 4), N);
    const double fx = std::trunc(std::nearbyint(Xmax - Xmin) / N) + 1;
    const double fy = std::trunc(std::nearbyint(Ymax - Ymin) / N) + 1;
    // A frame that is not a frame (not finite, or more sheets than can be
    // counted) is not cut.
    if (!(fx >= 1 && fy >= 1 && fx * fy <= kMaxSheetsPerMap)) continue;
    const int64_t nx = int64_t(fx), ny = int64_t(fy);
    const int64_t total = nx * ny;
    SetProgressCaption("Нарезка карты " + std::to_string(n) + "/" + std::to_string(count));
    int64_t k = 0;
    for (int64_t j = 1; j <= ny; ++j) {
      for (int64_t i = 1; i <= nx; ++i) {
        ++k;
        SetProgressStatus(std::to_string(k) + "/" + std::to_string(total));
        SetProgressPos(int32_t(std::nearbyint(double(k) * 100 / double(total))));
        const double X0 = RoundToStep(Xmin + double(i - 1) * N, N), X1 = RoundToStep(Xmin + double(i) * N, N);
        const double Y0 = RoundToStep(Ymin + double(j - 1) * N, N), Y1 = RoundToStep(Ymin + double(j) * N, N);
        const TPointDouble pts[5] = {{X0, Y0}, {X1, Y0}, {X1, Y1}, {X0, Y1}, {X0, Y0}};
        const int32_t cnt = 5;
        if (!poly.SetMetric(pts, &cnt, 1)) {
          poly.ClearAll();
          HideProgress();
          UtilsError(kCommandNoMemoryText);
          return false;
        }
        std::string ext = "_";
        ext += std::to_string(i);
        ext += '_';
        ext += std::to_string(j);
        ext += ".sf";
        const std::string name = ChangeFileExt(el.FileName, ext.c_str());
        // A sheet without objects is a map of its own too.
        if (!CutTargetStarts(name) || !CutMapsByPolygon(0, 0, "*", poly, WorkMap, name, false, true)) {
          // It has named the file it could not write.
          poly.ClearAll();
          HideProgress();
          return false;
        }
      }
    }
  }
  poly.ClearAll();
  HideProgress();
  std::string failed;
  if (!sheets.Place(failed)) {
    UtilsWriteError(failed);
    return false;
  }
  return true;
}

TOverlapCut CutMapWithOverlap(ISFFile* SF, const std::string& FileName, double P) {
  if (!(P > 0) || FileName.empty() || SF == nullptr) return TOverlapCut::Refused;
  TGabarit g{};
  CalcMapExtent(SF, g);
  const double dx = g.Xmax - g.Xmin, dy = g.Ymax - g.Ymin;
  if (!(dx > 0) || !(dy > 0)) return TOverlapCut::Refused;
  const double Xmin = g.Xmin - P * dx / 100, Xmax = g.Xmax + P * dx / 100;
  const double Ymin = g.Ymin - P * dy / 100, Ymax = g.Ymax + P * dy / 100;
  TPolyMetric& poly = *WorkMetric3;
  const TPointDouble pts[5] = {{Xmin, Ymin}, {Xmin, Ymax}, {Xmax, Ymax}, {Xmax, Ymin}, {Xmin, Ymin}};
  const int32_t cnt = 5;
  if (!poly.SetMetric(pts, &cnt, 1)) return TOverlapCut::Failed;
  WorkMap->Close();
  if (!CutTargetStarts(FileName)) return TOverlapCut::Failed;
  const bool ok = CutMapsByPolygon(0, 0, "*", poly, WorkMap, FileName, true);
  poly.Clear();
  return ok ? TOverlapCut::Written : TOverlapCut::Failed;
}

void CutOpenMapsWithOverlap(double Percent, const std::string& Suffix) {
  if (Project.Count <= 1) return;
  // Every map would refuse it: the person is told rather than shown a
  // finished run that wrote nothing.
  if (!(Percent > 0) || !std::isfinite(Percent)) {
    UtilsError(kBadOverlapText);
    return;
  }
  const std::string suffix = Suffix.empty() ? "_exp" : Suffix;
  const int32_t count = Project.Count;
  // The copies take their names together, when all are whole.
  TNewMapBatch copies;
  for (int32_t i = 1; i <= count; ++i) {
    SetUtilsStatus("Карта " + std::to_string(i) + "/" + std::to_string(count) + "...");
    TElProject& el = Project.ElProject[i];
    // A map without width or height has no overlap to give: it is passed.
    if (CutMapWithOverlap(el.SFFile, ChangeFileExt(el.FileName, (suffix + ".sf").c_str()), Percent) ==
        TOverlapCut::Failed) {
      SetUtilsStatus(" Не выполнено ");
      return;
    }
  }
  std::string failed;
  if (!copies.Place(failed)) {
    SetUtilsStatus(" Не выполнено ");
    UtilsWriteError(failed);
    return;
  }
  SetUtilsStatus("Расчет завершен");
}
