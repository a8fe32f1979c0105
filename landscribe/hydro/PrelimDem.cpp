#include "landscribe/hydro/PrelimDem.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "geokern/api/raster.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HeightSources.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/raster/dem/DemFromMap.h"
#include "landscribe/raster/dialogs/RastrDialogs.h"
#include "landscribe/relief/TriangleUnit.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

namespace {

// Tile side and cell size of the DEM file.
constexpr int32_t kDemTile = 1024;
constexpr int32_t kDemCellBytes = 2;
// The value of a cell without a height.
constexpr int16_t kNoHeightCell = 9999;
// The step when the window's setting is absent.
constexpr const char* kDefaultStep = "40";

void Refuse(const std::string& Text) { ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok); }

std::string StepSetting() { return GidroForm != nullptr ? GidroForm->Edit14->Text() : std::string(kDefaultStep); }

bool ForcedRebuild() { return GidroForm != nullptr && GidroForm->CheckBox7->Checked(); }

// Every cell of every tile (padding too) := no height, tile by tile.
void FillNoHeight(IRaster* R) {
  const int32_t tw = R->GetTileWidth(), th = R->GetTileHeight();
  if (tw <= 0 || th <= 0) return;
  const int32_t across = (R->GetImageWidth() - 1) / tw + 1, down = (R->GetImageHeight() - 1) / th + 1;
  const size_t cells = size_t(tw) * size_t(th);
  for (int32_t r = 0; r < down; ++r) {
    HydroPumpMessages();
    for (int32_t c = 0; c < across; ++c) {
      HydroPumpMessages();
      auto* tile = static_cast<int16_t*>(R->GetTile(c, r));
      if (tile != nullptr) std::fill(tile, tile + cells, kNoHeightCell);
    }
  }
}

// Clearing the way or cleaning up: a file that stays is replaced by the
// rename or is only an old leftover.
void RemoveFile(const std::string& Name) {
  if (sys::FileExists(Name)) (void)sys::DeleteFile(Name);  // see above
}

// The raster Name on the grid with every triangle of Tin laid onto it.
bool WriteDem(TTriangle& Tin, const THydroDemGrid& Grid, const std::string& Name) {
  if (!CreateRaster(Name.c_str(), Grid.Cols, Grid.Rows, kDemTile, kDemTile, kDemCellBytes, 0)) return false;
  ITransformedRaster* dem = OpenTransformedRaster(Name.c_str(), false, false);
  if (dem == nullptr) return false;
  dem->AddRef();
  SetHydroDem(dem);
  FillNoHeight(dem);
  const TSpisTriangles* tris = Tin.FormAndGetSpisTriangles();
  const TSpisPoints* pts = Tin.GetSpisPoints();
  const base::VERTEX corner{Grid.NodeX(1), Grid.NodeY(1)};
  const int32_t total = tris != nullptr ? tris->NumbTri : 0;
  for (int32_t t = 1; t <= total; ++t) {
    const TElTriangle& e = tris->Tri[t - 1];
    const int32_t n[3] = {e.N1, e.N2, e.N3};
    base::VERTEX v[3];
    double h[3];
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) {
      ok = n[k] >= 1 && n[k] <= pts->NumbPoints;
      if (!ok) break;
      const TElPoint& p = pts->Point[n[k] - 1];
      v[k] = base::VERTEX{p.X, p.Y};
      h[k] = p.H;
    }
    if (ok) (void)RasterizeTriangle(dem, &corner, Grid.Cell, Grid.Cell, v, h, 0);  // false: no cell of it in the grid
    HydroStatus("Растеризация " + std::to_string(int64_t(std::nearbyint(100.0 * t / total))) + "%");
  }
  SetHydroDem(nullptr);
  return true;
}

}  // namespace

std::string HydroDemCornersText(const THydroDemGrid& Grid) {
  std::string text;
  const int32_t rows[2] = {1, Grid.Rows}, cols[2] = {1, Grid.Cols};
  for (const int32_t r : rows)
    for (const int32_t c : cols)
      text += sys::FormatExp23(Grid.NodeX(r)) + " " + sys::FormatExp23(Grid.NodeY(c)) + " " +
              sys::FormatExp23(double(c - 1)) + " " + sys::FormatExp23(double(r - 1)) + "\r\n";
  return text;
}

bool TriangulateFromRlf(ISFFile* SF, const std::string& FileName) {
  if (FileName.empty()) return false;
  const std::string name = ChangeFileExt(FileName, ".rlf");
  bool built = false;
  if (sys::FileExists(name) && !ForcedRebuild()) {
    HydroStatus("Загрузка данных из файла .RLF");
    built = true;
  } else {
    HydroStatus("Триангуляция");
    built = RasterizeTinToRlf(name, SF);
  }
  if (built) {
    SetHydroDem(nullptr);
    ITransformedRaster* dem = OpenTransformedRaster(name.c_str(), false, false);
    if (dem != nullptr) dem->AddRef();
    SetHydroDem(dem);
  }
  // Refused only while the triangulation runs, and it has ended here.
  (void)HydroWorkTin->ClearSpisEdges();
  (void)HydroWorkTin->ClearSpisPoints();
  HydroStatus("Триангуляция закончена");
  return true;
}

bool RasterizeTinToRlf(const std::string& FileName, ISFFile* SF) {
  if (FileName.empty() || SF == nullptr) return false;
  TTriangle& tin = *HydroWorkTin;
  if (!tin.LoadDataFromSF(SF)) return false;
  HydroProgress->SetFlagStop(false);
  int32_t crossings = 0;
  // A triangulation that could not be made (or was stopped) is no ground
  // for a DEM.
  if (!tin.TriangleFrame(crossings, HydroProgress)) return false;
  const TSpisTriangles* tris = tin.FormAndGetSpisTriangles();
  const std::string outName = ChangeFileExt(FileName, ".rlf");
  const TSpisPoints* pts = tin.GetSpisPoints();
  if (pts->NumbPoints <= 0 || tris == nullptr || tris->NumbTri <= 0) return false;
  double xmin = DBL_MAX, ymin = DBL_MAX, xmax = -DBL_MAX, ymax = -DBL_MAX;
  for (int32_t k = 0; k < pts->NumbPoints; ++k) {
    const double x = pts->Point[k].X, y = pts->Point[k].Y;
    xmin = std::min(xmin, x), xmax = std::max(xmax, x);
    ymin = std::min(ymin, y), ymax = std::max(ymax, y);
  }

  // A step that is not a number is said here: the routine may run from a
  // button, where an escaping error would end the event handler.
  double step = 40;
  const std::string stepText = StepSetting();
  const bool ask = stepText == "0" || stepText.empty();
  if (!ask) {
    try {
      step = HydroHeightFromText(stepText);
    } catch (const EConvertError& e) {
      Refuse(e.what());
      return false;
    }
  }
  std::unique_ptr<TMatrParamForm> own;
  TMatrParamForm* form = MatrParamForm;
  if (form == nullptr) {
    own = std::make_unique<TMatrParamForm>();
    form = own.get();
  }
  auto num = [](double v) { return sys::FormatC("%.15g", v); };
  form->MinX->SetText(num(xmin));
  form->MaxX->SetText(num(xmax));
  form->MinY->SetText(num(ymin));
  form->MaxY->SetText(num(ymax));
  form->StepX->SetText(num(step));
  form->StepY->SetText(num(step));
  form->CountX->SetText(num(std::nearbyint((xmax - xmin) / step + 1)));
  form->CountY->SetText(num(std::nearbyint((ymax - ymin) / step + 1)));
  // A step the counts cannot be made from leaves them empty: the check of
  // the counts below refuses it with its message.
  (void)form->CalcMatrCounts(true);
  if (ask && form->ShowModal() != ui::mrOk) return false;
  int64_t rows = 0, cols = 0;
  if (!sys::ParseIntText(form->CountXNew->Text(), rows) || !sys::ParseIntText(form->CountYNew->Text(), cols) ||
      rows < 1 || cols < 1 || rows > INT32_MAX || cols > INT32_MAX) {
    // A count of 0 would make the cell size infinite.
    Refuse(kDemBadCounts);
    return false;
  }
  THydroDemGrid grid;
  grid.Xmin = xmin;
  grid.Ymin = ymin;
  grid.Rows = int32_t(rows);
  grid.Cols = int32_t(cols);
  grid.Cell = (xmax - xmin) / grid.Rows;
  if (!(grid.Cell > 0) || !std::isfinite(grid.Cell)) return false;

  const std::string corners = HydroDemCornersText(grid);
  const std::string mapCorners = ChangeFileExt(FileName, ".corners");
  if (!sys::WriteWholeFile(mapCorners, corners)) {
    Refuse("Не могу записать файл " + mapCorners);
    return false;
  }
  SetHydroDem(nullptr);
  RemoveFile(outName);
  // Built beside the map under a name of its own (its georeference too) and
  // renamed into place only when whole.
  const std::string tmpName = ChangeFileExt(FileName, "") + "~part.rlf";
  const std::string tmpCorners = ChangeFileExt(tmpName, ".corners");
  RemoveFile(tmpName);
  bool ok = sys::WriteWholeFile(tmpCorners, corners) && WriteDem(tin, grid, tmpName);
  SetHydroDem(nullptr);
  ok = ok && sys::MoveFile(tmpName, outName, true);
  RemoveFile(tmpName);
  RemoveFile(tmpCorners);
  if (!ok) return false;
  RemoveFile(ChangeFileExt(FileName, ".histogramm"));
  return true;
}
