#include "landscribe/raster/dem/DemFromMap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/raster/dialogs/RastrDialogs.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/relief/TriangleUnit.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

constexpr int32_t kDemViewMb = 10;

void Message(const std::string& Text, ui::MsgKind Kind) { ui::MessageBox(Text, "", Kind, ui::MsgButtons::Ok); }

void SetRastrStatus(const std::string& Text) {
  if (MyRastrForm != nullptr) MyRastrForm->StatusBar1->SetPanelText(0, Text);
}

// The whole number a person typed into a count field; false for anything
// else.
bool ParseCount(const std::string& Text, int64_t& Value) { return sys::ParseIntText(Text, Value); }

// Fills every tile, padding included, with DemUndefValue through the tiles'
// memory.
void PrefillUndefined(IRaster* R) {
  const int32_t tw = R->GetTileWidth(), th = R->GetTileHeight();
  const int32_t across = (R->GetImageWidth() - 1) / tw + 1, down = (R->GetImageHeight() - 1) / th + 1;
  const int16_t undef = int16_t(DemUndefValue);
  const size_t cells = size_t(tw) * size_t(th);
  for (int32_t r = 0; r < down; ++r)
    for (int32_t c = 0; c < across; ++c) {
      ui::ProcessMessages();
      auto* tile = static_cast<int16_t*>(R->GetTile(c, r));
      if (tile == nullptr) continue;
      std::fill(tile, tile + cells, undef);
    }
}

// The old levels of a replaced raster would show the old picture.
void DeletePyramidLevels(const std::string& Name) {
  for (const char* ext : {".raster0004", ".raster0016", ".raster0064", ".raster0256"}) {
    const std::string level = ChangeFileExt(Name, ext);
    if (sys::FileExists(level)) sys::DeleteFile(level);
  }
}

}  // namespace

std::string DemCornersText(const TDemGrid& Grid) {
  std::string text;
  const int32_t rows[2] = {1, Grid.Rows}, cols[2] = {1, Grid.Cols};
  for (int a = 0; a < 2; ++a) {
    if (a == 1 && Grid.Rows == 1) break;
    for (int b = 0; b < 2; ++b) {
      if (b == 1 && Grid.Cols == 1) break;
      const int32_t i = rows[a], j = cols[b];
      text += sys::FormatExp23(Grid.NodeX(i)) + " " + sys::FormatExp23(Grid.NodeY(j)) + " " +
              sys::FormatExp23(double(j - 1)) + " " + sys::FormatExp23(double(i - 1)) + "\r\n";
    }
  }
  return text;
}

bool WriteDemNodes(TTriangle& Tin, const TDemGrid& Grid, IRaster* Raster) {
  std::vector<int16_t> row(size_t(Grid.Cols));
  const int16_t undef = int16_t(DemUndefValue);
  for (int32_t i = 1; i <= Grid.Rows; ++i) {
    ui::ProcessMessages();
    const double x = Grid.NodeX(i);
    for (int32_t j = 1; j <= Grid.Cols; ++j) {
      double h = 0;
      if (Tin.GetH(x, Grid.NodeY(j), h) && std::isfinite(h))
        row[size_t(j - 1)] = int16_t(std::clamp(std::nearbyint(h), -32768.0, 32767.0));
      else
        row[size_t(j - 1)] = undef;
    }
    if (!Raster->SetPixelBlock(0, i - 1, Grid.Cols, 1, row.data())) return false;
    SetProgressPos(int32_t(std::nearbyint(100.0 * i / Grid.Rows)));
  }
  return true;
}

void BuildDemFromMap() {
  TRasterCommandGuard guard;
  if (!guard.Taken()) return;
  if (Project.Count != 1) {
    Message(kDemOneMap, ui::MsgKind::Error);
    return;
  }
  ISFFile* map = Project.ElProject[1].SFFile;
  const std::string mapName = Project.ElProject[1].FileName;
  std::unique_ptr<TTriangle> own;
  TTriangle* tin = MyRastrForm != nullptr ? MyRastrForm->RastrTriangle.get() : nullptr;
  if (tin == nullptr) {
    own = std::make_unique<TTriangle>();
    int32_t perFrame = 0, exp = 0;
    bool noEq = false, verify = false, ignor = false;
    own->GetParam(perFrame, exp, noEq, verify, ignor);
    own->SetParam(perFrame, exp, false, verify, true);
    tin = own.get();
  }
  if (tin->Busy()) {
    Message(kRasterCommandBusy, ui::MsgKind::Warning);
    return;
  }

  SetRastrStatus("Триангуляция ...");
  ShowProgress();
  ResetProgress();
  SetProgressCaption("Триангуляция...");
  try {
    tin->LoadDataFromSF(map);
  } catch (const EConvertError& e) {
    // A height that is not a number: said, and nothing written.
    ResetProgress();
    HideProgress();
    tin->ClearSpisEdges();
    tin->ClearSpisPoints();
    Message(e.what(), ui::MsgKind::Error);
    return;
  }
  if (GlobalProgress != nullptr) GlobalProgress->SetFlagStop(false);
  int32_t crossings = 0;
  tin->TriangleFrame(crossings, GlobalProgress);
  HideProgress();
  ResetProgress();

  const std::string outName = ChangeFileExt(mapName, ".rlf");
  const TSpisPoints* pts = tin->GetSpisPoints();
  if (pts->NumbPoints <= 0) return;
  double xmin = DBL_MAX, ymin = DBL_MAX, xmax = -DBL_MAX, ymax = -DBL_MAX;
  for (int32_t k = 0; k < pts->NumbPoints; ++k) {
    const double x = pts->Point[k].X, y = pts->Point[k].Y;  // packed records
    xmin = std::min(xmin, x), xmax = std::max(xmax, x);
    ymin = std::min(ymin, y), ymax = std::max(ymax, y);
  }
  if (!(xmax > xmin)) {
    // All heights at one place, or at one northing: the cell would be 0.
    Message(kDemNoArea, ui::MsgKind::Error);
    return;
  }
  const int32_t boxW = MyRastrForm != nullptr ? std::max(MyRastrForm->PaintBox1->Width(), 1) : 1000;
  const int32_t boxH = MyRastrForm != nullptr ? std::max(MyRastrForm->PaintBox1->Height(), 1) : 1000;
  const double proposed = std::max((xmax - xmin) / boxW, (ymax - ymin) / boxH);
  if (MatrParamForm == nullptr) return;
  TMatrParamForm& f = *MatrParamForm;
  auto num = [](double v) { return sys::FormatC("%.15g", v); };
  f.MinX->SetText(num(xmin));
  f.MaxX->SetText(num(xmax));
  f.MinY->SetText(num(ymin));
  f.MaxY->SetText(num(ymax));
  f.StepX->SetText(num(proposed));
  f.StepY->SetText(num(proposed));
  f.CountX->SetText(num(std::nearbyint((xmax - xmin) / proposed + 1)));
  f.CountY->SetText(num(std::nearbyint((ymax - ymin) / proposed + 1)));
  f.FormActivate();
  if (f.ShowModal() != ui::mrOk) return;
  int64_t rows = 0, cols = 0;
  if (!ParseCount(f.CountXNew->Text(), rows) || !ParseCount(f.CountYNew->Text(), cols) || rows < 1 || cols < 1 ||
      rows > INT32_MAX || cols > INT32_MAX) {
    Message(kDemBadCounts, ui::MsgKind::Error);
    return;
  }
  TDemGrid grid;
  grid.Xmin = xmin;
  grid.Ymin = ymin;
  grid.Rows = int32_t(rows);
  grid.Cols = int32_t(cols);
  grid.Cell = (xmax - xmin) / grid.Rows;

  // The new DEM is made under a temporary name and replaces the old one
  // only when it is whole.
  const std::string tmpName = outName + ".part";
  ReleaseInterface(OutRaster);
  if (sys::FileExists(tmpName)) sys::DeleteFile(tmpName);
  if (!CreateRaster(tmpName.c_str(), grid.Cols, grid.Rows, RasterTileSize, RasterTileSize, 2, 0)) return;
  bool ok = false;
  {
    TRef<IRaster> out(OpenRaster(tmpName.c_str(), kDemViewMb, 0));
    if (!out) {
      sys::DeleteFile(tmpName);
      return;
    }
    ShowProgress();
    SetProgressCaption("Растеризация...");
    PrefillUndefined(out.Get());
    ok = WriteDemNodes(*tin, grid, out.Get());
  }
  tin->ClearSpisEdges();
  tin->ClearSpisPoints();
  ResetProgress();
  HideProgress();
  if (!ok || !sys::MoveFile(tmpName, outName, true)) {
    sys::DeleteFile(tmpName);
    return;
  }
  DeletePyramidLevels(outName);
  sys::WriteWholeFile(ChangeFileExt(mapName, ".corners"), DemCornersText(grid));
  const std::string histo = ChangeFileExt(mapName, ".histogramm");
  if (sys::FileExists(histo)) sys::DeleteFile(histo);
  Message(kDemDone + outName, ui::MsgKind::Information);
}
