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
    if (sys::FileExists(level)) (void)sys::DeleteFile(level);  // one that stays is at worst an older preview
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

namespace {

// A position on a side shared by two triangles may come out a hair outside
// both through rounding; weights down to this count as inside (as GetH
// counts them).
constexpr double kInsideTol = 1e-12;

double Cross(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

struct TTriPoint {
  double X, Y, H;
};

// Writes the nodes of rows First..Last (1-based grid rows) that lie in the
// triangle A, B, E into Band (row First at the top, Cols values a row).
void ScanTriangle(const TTriPoint& A, const TTriPoint& B, const TTriPoint& E, const TDemGrid& G, int32_t First,
                  int32_t Last, int16_t* Band) {
  const double d = Cross(A.X, A.Y, B.X, B.Y, E.X, E.Y);
  if (d == 0 || !std::isfinite(d)) return;
  const double xlo = std::min({A.X, B.X, E.X}), xhi = std::max({A.X, B.X, E.X});
  // Rows whose northing lies in the triangle's range, one row of slack.
  const double rlo = G.Rows - (xhi - G.Xmin) / G.Cell, rhi = G.Rows - (xlo - G.Xmin) / G.Cell;
  const int32_t i0 = int32_t(std::max<double>(First, std::floor(rlo) - 1));
  const int32_t i1 = int32_t(std::min<double>(Last, std::ceil(rhi) + 1));
  const TTriPoint* v[3] = {&A, &B, &E};
  for (int32_t i = i0; i <= i1; ++i) {
    const double x = G.NodeX(i);
    // The eastings where the row's line meets the triangle's sides.
    double ylo = DBL_MAX, yhi = -DBL_MAX;
    for (int k = 0; k < 3; ++k) {
      const TTriPoint& p = *v[k];
      const TTriPoint& q = *v[(k + 1) % 3];
      if ((p.X <= x && x <= q.X) || (q.X <= x && x <= p.X)) {
        const double y = p.X == q.X ? p.Y : p.Y + (q.Y - p.Y) * (x - p.X) / (q.X - p.X);
        ylo = std::min({ylo, y, p.X == q.X ? q.Y : y});
        yhi = std::max({yhi, y, p.X == q.X ? q.Y : y});
      }
    }
    if (ylo > yhi) {
      // The row passes a hair beside the triangle: its nearest nodes are
      // still tried by the weights below.
      ylo = std::min({A.Y, B.Y, E.Y});
      yhi = std::max({A.Y, B.Y, E.Y});
      if (x < xlo - G.Cell || x > xhi + G.Cell) continue;
    }
    const int32_t j0 = int32_t(std::max(1.0, std::floor((ylo - G.Ymin) / G.Cell) + 1 - 1));
    const int32_t j1 = int32_t(std::min(double(G.Cols), std::ceil((yhi - G.Ymin) / G.Cell) + 1 + 1));
    int16_t* row = Band + size_t(i - First) * size_t(G.Cols);
    for (int32_t j = j0; j <= j1; ++j) {
      const double y = G.NodeY(j);
      const double wa = Cross(x, y, B.X, B.Y, E.X, E.Y) / d;
      const double wb = Cross(A.X, A.Y, x, y, E.X, E.Y) / d;
      const double we = Cross(A.X, A.Y, B.X, B.Y, x, y) / d;
      if (wa < -kInsideTol || wb < -kInsideTol || we < -kInsideTol) continue;
      const double h = wa * A.H + wb * B.H + we * E.H;
      if (std::isfinite(h)) row[j - 1] = int16_t(std::clamp(std::nearbyint(h), -32768.0, 32767.0));
    }
  }
}

}  // namespace

bool WriteDemNodesByTriangles(TTriangle& Tin, const TDemGrid& Grid, IRaster* Raster) {
  const TSpisTriangles* tris = Tin.FormAndGetSpisTriangles();
  if (tris == nullptr || tris->NumbTri <= 0) return WriteDemNodes(Tin, Grid, Raster);
  const TSpisPoints* pts = Tin.GetSpisPoints();
  const int32_t bandRows = RasterTileSize;
  const int32_t bands = (Grid.Rows - 1) / bandRows + 1;
  // Each triangle is listed in the bands its rows reach.
  std::vector<std::vector<int32_t>> inBand(static_cast<size_t>(bands));
  auto point = [&](int32_t n, TTriPoint& p) {
    if (n < 1 || n > pts->NumbPoints) return false;
    const TElPoint& e = pts->Point[n - 1];
    p = TTriPoint{e.X, e.Y, e.H};
    return true;
  };
  for (int32_t k = 0; k < tris->NumbTri; ++k) {
    const TElTriangle& t = tris->Tri[k];
    TTriPoint a, b, c;
    if (!point(t.N1, a) || !point(t.N2, b) || !point(t.N3, c)) continue;
    const double xlo = std::min({a.X, b.X, c.X}), xhi = std::max({a.X, b.X, c.X});
    const double rlo = Grid.Rows - (xhi - Grid.Xmin) / Grid.Cell - 1;
    const double rhi = Grid.Rows - (xlo - Grid.Xmin) / Grid.Cell + 1;
    if (!(rhi >= 1 && rlo <= Grid.Rows)) continue;
    const int32_t b0 = (int32_t(std::max(1.0, std::floor(rlo))) - 1) / bandRows;
    const int32_t b1 = (int32_t(std::min(double(Grid.Rows), std::ceil(rhi))) - 1) / bandRows;
    for (int32_t q = b0; q <= b1; ++q) inBand[size_t(q)].push_back(k);
  }
  std::vector<int16_t> band(size_t(bandRows) * size_t(Grid.Cols));
  const int16_t undef = int16_t(DemUndefValue);
  for (int32_t q = 0; q < bands; ++q) {
    ui::ProcessMessages();
    const int32_t first = q * bandRows + 1, last = std::min(Grid.Rows, first + bandRows - 1);
    std::fill(band.begin(), band.end(), undef);
    for (const int32_t k : inBand[size_t(q)]) {
      const TElTriangle& t = tris->Tri[k];
      TTriPoint a, b, c;
      // Listed above only when all three points were there.
      if (!point(t.N1, a) || !point(t.N2, b) || !point(t.N3, c)) continue;
      ScanTriangle(a, b, c, Grid, first, last, band.data());
    }
    std::vector<int32_t>().swap(inBand[size_t(q)]);
    if (!Raster->SetPixelBlock(0, first - 1, Grid.Cols, last - first + 1, band.data())) return false;
    SetProgressPos(int32_t(std::nearbyint(100.0 * last / Grid.Rows)));
  }
  return true;
}

bool WriteDemRaster(TTriangle& Tin, const TDemGrid& Grid, const std::string& Name) {
  const std::string tmpName = Name + ".part";
  ReleaseInterface(OutRaster);
  if (sys::FileExists(tmpName)) (void)sys::DeleteFile(tmpName);  // one that stays fails CreateRaster below
  if (!CreateRaster(tmpName.c_str(), Grid.Cols, Grid.Rows, RasterTileSize, RasterTileSize, 2, 0)) return false;
  bool ok = false;
  {
    TRef<IRaster> out(OpenRaster(tmpName.c_str(), kDemViewMb, 0));
    if (out) {
      PrefillUndefined(out.Get());
      ok = WriteDemNodesByTriangles(Tin, Grid, out.Get());
    }
  }
  if (!ok || !sys::MoveFile(tmpName, Name, true)) {
    (void)sys::DeleteFile(tmpName);  // the raster has failed either way
    return false;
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
    // A triangulation just made is not busy, the one case both refuse.
    (void)own->GetParam(perFrame, exp, noEq, verify, ignor);
    (void)own->SetParam(perFrame, exp, false, verify, true);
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
  // The lists are emptied after a failure too.
  auto dropTin = [tin] {
    // The triangulation was found not busy above, the one case these refuse.
    (void)tin->ClearSpisEdges();
    (void)tin->ClearSpisPoints();
  };
  bool loaded = false;
  try {
    loaded = tin->LoadDataFromSF(map);
  } catch (const EConvertError& e) {
    // A height that is not a number: said, and nothing written.
    ResetProgress();
    HideProgress();
    dropTin();
    Message(e.what(), ui::MsgKind::Error);
    return;
  }
  if (!loaded) {
    ResetProgress();
    HideProgress();
    dropTin();
    Message("Не могу прочитать файл " + mapName, ui::MsgKind::Error);
    return;
  }
  if (GlobalProgress != nullptr) GlobalProgress->SetFlagStop(false);
  int32_t crossings = 0;
  const bool triangulated = tin->TriangleFrame(crossings, GlobalProgress);
  const bool stopped = GlobalProgress != nullptr && GlobalProgress->GetFlagStop();
  HideProgress();
  ResetProgress();
  // Without a triangulation every node would be undefined: no DEM is
  // written then. Points alone (none, or too few for a triangle) go on to
  // the checks below, which tell of them; a stop asked for needs no word.
  if (!triangulated && (stopped || crossings > 0)) {
    dropTin();
    if (!stopped) Message(kDemNoTin + mapName, ui::MsgKind::Error);
    return;
  }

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
  f.SetGrid(xmin, xmax, ymin, ymax, proposed, proposed);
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
  ShowProgress();
  SetProgressCaption("Растеризация...");
  const bool ok = WriteDemRaster(*tin, grid, outName);
  dropTin();
  ResetProgress();
  HideProgress();
  if (!ok) return;
  DeletePyramidLevels(outName);
  const std::string corners = ChangeFileExt(mapName, ".corners");
  if (!sys::WriteWholeFile(corners, DemCornersText(grid))) {
    Message("Не могу записать файл " + corners, ui::MsgKind::Error);
    return;
  }
  const std::string histo = ChangeFileExt(mapName, ".histogramm");
  if (sys::FileExists(histo) && !sys::DeleteFile(histo)) {
    Message("Не могу удалить файл " + histo, ui::MsgKind::Error);
    return;
  }
  Message(kDemDone + outName, ui::MsgKind::Information);
}
