#include "landscribe/relief/utilities/SpecialObjects.h"

#include <utility>
#include <vector>

#include "geokern/api/coords.h"
#include "geokern/api/raster.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/SheetNomenclature.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/relief/utilities/CoordRecalc.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "platform/sys/path.h"

namespace {

// Collects the pairs and fits the affine carrying the sources onto the
// targets; reports and returns false when there are too few or they do
// not determine it.
bool FitSpecialObjects(ISFFile* SF, const std::string& Mask, KoefAfType& K) {
  SetUtilsStatus(" Процесс запущен... ");
  TArrPointsXY src{}, dst{};
  // A map that cannot be read gives no pairs, told as too few below.
  if (!CollectSpecialObjects(SF, Mask, src, dst)) src.Count = 0;
  if (src.Count < kMinSpecialObjects) {
    SetUtilsStatus("Ошибка");
    UtilsError(kFewSpecialText);
    return false;
  }
  KoefAfType k{};
  // A fit over pairs on one line leaves its coefficients unset: nothing
  // may be moved by them.
  if (!CalcKoefAf(dst, src, k) || k.a * k.e - k.b * k.d == 0) {
    SetUtilsStatus("Ошибка");
    UtilsError(kSingularSpecialText);
    return false;
  }
  K = k;
  return true;
}

void FrameDatum(TFrameDouble& F, bool ToSK42) {
  ShiftSK42WGS84Deg(F.X1, F.Y1, !ToSK42);
  ShiftSK42WGS84Deg(F.X2, F.Y2, !ToSK42);
  ShiftSK42WGS84Deg(F.X3, F.Y3, !ToSK42);
  ShiftSK42WGS84Deg(F.X4, F.Y4, !ToSK42);
}

}  // namespace

bool CollectSpecialObjects(ISFFile* SF, const std::string& Mask, TArrPointsXY& Src, TArrPointsXY& Dst) {
  Src = {};
  Dst = {};
  if (SF == nullptr || !SF->Reset()) return false;
  TPolyMetric& m = *WorkMetric;
  while (SF->GetNextObject()) {
    PumpUtilsMessages();
    if (!sys::MatchMask(SF->GetCharCode(), Mask)) continue;
    if (!GetObjMetric(SF, m) || m.CountPoints() != 2) continue;
    if (Src.Count >= kMaxSpecialObjects) break;
    const TPointDouble a = m.GetMetricVal(1), b = m.GetMetricVal(2);
    Src.X[Src.Count] = a.X;
    Src.Y[Src.Count] = a.Y;
    Dst.X[Dst.Count] = b.X;
    Dst.Y[Dst.Count] = b.Y;
    ++Src.Count;
    ++Dst.Count;
  }
  m.Clear();
  return true;
}

bool TransformMapBySpecialObjects(const std::string& Mask) {
  if (Project.Count != 1) {
    UtilsError(kOneMapFileText);
    return false;
  }
  TElProject& el = Project.ElProject[1];
  KoefAfType K{};
  if (!FitSpecialObjects(el.SFFile, Mask, K)) return false;
  TMapGuard guard;
  if (!guard.Keep(el)) {
    SetUtilsStatus("Ошибка");
    return false;
  }
  if (!TransformMapAffine(K, el.SFFile) || !RecalcFrameOfObjects(el.SFFile) || !el.SFFile->GetSFHdr(el.BaseSF)) {
    // A map partly moved goes back to how it was, its unsaved edits with
    // it, so that no half result is taken for the map.
    const std::string why = TMapGuard::Why(el);
    guard.PutBack();
    SetUtilsStatus("Ошибка");
    UtilsError(kRecalcMapFailedText + el.FileName + why);
    RedrawMap();
    return false;
  }
  guard.Done();
  SetUtilsStatus("Выполнено");
  RedrawMap();
  return true;
}

bool TransformRasterBySpecialObjects(const std::string& Mask) {
  if (Project.Count != 1) {
    UtilsError(kOneMapText);
    return false;
  }
  if (RastrProject.CountRastrs != 1) {
    UtilsError(kOneRasterText);
    return false;
  }
  TElRastrs& r = RastrProject.ElRastrs[1];
  if (r.FRaster == nullptr || !r.FRaster->IsReady()) {
    UtilsError(kRasterGeoRefText);
    return false;
  }
  KoefAfType K{};
  if (!FitSpecialObjects(Project.ElProject[1].SFFile, Mask, K)) return false;
  const std::string corners = ChangeFileExt(r.FileName, ".corners");
  ReleaseInterface(RasterCorners);
  ReleaseInterface(RasterCorners2);
  RasterCorners = CreateCoords(corners.c_str(), 4);
  RasterCorners2 = CreateCoords(nullptr, 4);
  if (RasterCorners == nullptr || RasterCorners2 == nullptr) {
    ReleaseInterface(RasterCorners);
    ReleaseInterface(RasterCorners2);
    SetUtilsStatus("Ошибка");
    UtilsError(kCornersReadText + corners);
    return false;
  }
  const int32_t rows = RasterCorners->GetRowCount();
  for (int32_t i = 0; i < rows; ++i) {
    double row[4] = {RasterCorners->GetValue(i, 0), RasterCorners->GetValue(i, 1), RasterCorners->GetValue(i, 2),
                     RasterCorners->GetValue(i, 3)};
    if (!r.FlagFrm) std::swap(row[0], row[1]);
    double x = row[0], y = row[1];
    // A singular transform would leave the corners where they were while
    // the file said they were moved.
    if (!TransPointAfBack(K, row[0], row[1], x, y)) {
      ReleaseInterface(RasterCorners);
      ReleaseInterface(RasterCorners2);
      SetUtilsStatus("Ошибка");
      UtilsError("Не могу пересчитать привязку " + corners);
      return false;
    }
    row[0] = x;
    row[1] = y;
    if (!r.FlagFrm) std::swap(row[0], row[1]);
    RasterCorners2->AddRow(row);
  }
  // The new table goes to a file of its own first and replaces the old one
  // only when it was written whole, so that a failed write keeps the
  // raster's georeference.
  const std::string fresh = corners + ".new";
  const bool saved = RasterCorners2->Save(fresh.c_str()) && sys::MoveFile(fresh, corners, true);
  ReleaseInterface(RasterCorners);
  if (!saved) {
    (void)sys::DeleteFile(fresh);  // the old georeference is kept either way
    ReleaseInterface(RasterCorners2);
    SetUtilsStatus("Ошибка");
    UtilsError(kCornersWriteText + corners);
    return false;
  }
  SetUtilsStatus("Выполнено");
  std::vector<std::string> files{r.FileName};
  UtilsRasterHooks().OpenRasterList(files);
  WorkMetric->Clear();
  RasterCorners2->Clear();
  ReleaseInterface(RasterCorners2);
  FitAllToWindow();
  return true;
}

void FitMapToSheetFrame(const std::string& Mask) {
  const int32_t count = Project.Count;
  TPolyMetric& m = *WorkMetric;
  bool allOk = true;
  for (int32_t n = 1; n <= count; ++n) {
    SetUtilsStatus(" Обрабатывается карта " + std::to_string(n) + "/" + std::to_string(count));
    TElProject& el = Project.ElProject[n];
    ISFFile* SF = el.SFFile;
    const BaseSFType hdr = el.BaseSF;
    const int32_t sist = hdr.SistKoord, scale = hdr.Scale;
    if ((sist != 1 && sist != 2) || hdr.Projection != 3 || scale < 50000 || scale > 1000000) continue;
    if (SF == nullptr || !SF->Reset()) continue;
    while (SF->GetNextObject()) {
      PumpUtilsMessages();
      if (!sys::MatchMask(SF->GetCharCode(), Mask) || !GetObjMetric(SF, m)) continue;
      TPointDouble c[4]{};
      if (!FindRectCorners(m, c[0], c[1], c[2], c[3])) continue;
      TFrameDouble found{c[0].X, c[0].Y, c[1].X, c[1].Y, c[2].X, c[2].Y, c[3].X, c[3].Y};
      TFrameDouble sheet = found;
      if (sist == 2) FrameDatum(sheet, true);
      if (!RoundFrameToSheet(scale, sheet)) continue;
      if (sist == 2) FrameDatum(sheet, false);
      TArrPointsXY target{}, source{};
      FrameToPoints(sheet, target);
      FrameToPoints(found, source);
      KoefProjType K{};
      if (CalcKoefProj(target, source, K) != 0) continue;
      TMapGuard guard;
      if (!guard.Keep(el)) {
        allOk = false;
        break;
      }
      if (!TransformMapProjective(K, SF) || !RecalcFrameOfObjects(SF) || !SF->GetSFHdr(el.BaseSF)) {
        // Some objects could not be warped (or the frame not written): the
        // map goes back to how it was, its unsaved edits with it, rather
        // than stay half warped.
        allOk = false;
        const std::string why = TMapGuard::Why(el);
        guard.PutBack();
        UtilsError(kRecalcMapFailedText + el.FileName + why);
        break;
      }
      guard.Done();
      break;
    }
  }
  m.Clear();
  SetUtilsStatus(allOk ? "Выполнено" : "Ошибка");
  RedrawVectorMaps();
}
