#include "landscribe/raster/reproject/ReprojectGK.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "geokern/api/coords.h"
#include "geokern/api/raster.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/process/RasterSampling.h"
#include "landscribe/raster/reproject/ReprojectCommon.h"
#include "landscribe/raster/reproject/SourceBlock.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

// The mapped view through which the result is written.
constexpr int32_t kResultViewMb = 10;

int32_t TilesOf(int32_t Size, int32_t Tile) { return (Size - 1) / Tile + 1; }

// The map point of result cell (C, R) on the grid anchored at (MaxX, MinY).
void GridPoint(const TReprojectGrid& S, double C, double R, double& X, double& Y) {
  X = S.MaxX - (S.CountX - 1 - C) * S.StepX;
  Y = S.MinY + (S.CountY - 1 - R) * S.StepY;
}

// The input's own map point (northing or latitude first) of grid point
// (X, Y): the other side of the conversion.
base::VERTEX InputPoint(const TReprojectGrid& S, const TTransSK& T, double X, double Y) {
  base::VERTEX v{0, 0};
  if (S.ToGK)
    GKZoneToBL(T, S.Zone, S.WGS84, Y, X, v.x, v.y);
  else
    BLToGKZone(T, Y, X, S.Zone, S.WGS84, v.x, v.y);
  return v;
}

// The grid position (column, row from 0, unrounded) of grid point (X, Y).
void GridPos(const TReprojectGrid& S, double X, double Y, double& C, double& R) {
  C = (X - (S.MaxX - (S.CountX - 1) * S.StepX)) / S.StepX;
  R = ((S.MinY + (S.CountY - 1) * S.StepY) - Y) / S.StepY;
}

bool NoRasterOpen() {
  if (RastrProject.CountRastrs < 1 && MyRastrForm != nullptr) MyRastrForm->OpenPyramClick();
  return RastrProject.CountRastrs < 1 || CurrRaster == nullptr;
}

// Mean of a column of a table.
double ColumnMean(ICoords* T, int32_t Col) {
  const int32_t n = T->GetRowCount();
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += T->GetValue(i, Col);
  return n > 0 ? sum / n : 0;
}

// The steps of the command shared by both directions once the head is
// checked and the zone chosen: extent, grid dialog, ".corners", raster,
// head.
class TReprojectCommand {
 public:
  TReprojectCommand(bool ToGK) : fToGK(ToGK) {}

  bool Run() {
    if (NoRasterOpen()) return false;
    if (!RastrHasGeoRef) {
      ReprojectMessage(kNoGeoRef);
      return false;
    }
    fIn = CurrRaster;
    fName = RastrProject.ElRastrs[1].FileName;
    if (ReadRasterHead(fName.c_str(), &WorkHead, int32_t(sizeof WorkHead)) == 0) {
      ReprojectMessage(kCantOpenRaster);
      return false;
    }
    if (fToGK ? (WorkHead.SistCoord != 1 && WorkHead.SistCoord != 2) : WorkHead.SistCoord != 1) {
      ui::MessageBox(kBadSistCoord);
      return false;
    }
    if (WorkHead.Projection != (fToGK ? 3 : 1)) {
      ui::MessageBox(kBadProjection);
      return false;
    }
    fSpec.ToGK = fToGK;
    fSpec.WGS84 = fToGK && WorkHead.SistCoord == 2;
    fFrame = IsFrameFamily(fName);
    W = fIn->GetImageWidth();
    H = fIn->GetImageHeight();
    if (W < 1 || H < 1) return false;
    if (!fToGK) {
      // The geodetic side's datum is the person's choice.
      if (GetBoolForm == nullptr) return false;
      GetBoolForm->Label1->SetCaption("Система координат");
      GetBoolForm->CheckBox1->SetCaption("Преобразовать в \"WGS84\"");
      GetBoolForm->CheckBox1->SetChecked(true);
      GetBoolForm->ShowModal();
      fSpec.WGS84 = GetBoolForm->CheckBox1->Checked();
    }
    const std::string corners = ChangeFileExt(fName, ".corners");
    if (!sys::FileExists(corners)) return false;
    TRef<ICoords> table(CreateCoords(corners.c_str(), 4));
    if (!table || table->GetColumnCount() < 4 || table->GetRowCount() < 1) return false;
    if (!AskZone(ProposedZone(table.Get()), fSpec.Zone)) return false;
    if (!ChooseGrid()) return false;

    const std::string result = SideName(fName, fToGK ? "_GK" : "_BL", fFrame ? ".frm" : ".raster");
    // Built beside its name with its ".corners": an earlier result stays as
    // it was until the new one is whole, and a failed one leaves nothing.
    TRasterResultBuild build(result);
    if (!WriteCorners(table.Get(), ChangeFileExt(build.Work(), ".corners")) ||
        !CreateRaster(build.Work().c_str(), fSpec.CountX, fSpec.CountY, fIn->GetTileWidth(), fIn->GetTileHeight(),
                      fIn->GetCellSize(), 0) ||
        !ResampleReprojected(fIn, fName, build.Work(), fSpec)) {
      ReprojectMessage(kCantCreateNewFile);
      return false;
    }
    THeadRastr head = WorkHead;
    if (fToGK) {
      head.SistCoord = 1;
      head.Projection = 1;
    } else {
      head.SistCoord = fSpec.WGS84 ? 2 : 1;
      head.Projection = 3;
    }
    // The palette is the source's: it goes beside the work, to take its
    // name with the raster, never after it.
    const std::string pal = ChangeFileExt(fName, ".palette");
    if (WriteRasterHead(build.Work().c_str(), &head, int32_t(sizeof head)) == 0 ||
        (fIn->GetCellSize() == 1 && sys::FileExists(pal) &&
         !sys::CopyFile(pal, ChangeFileExt(build.Work(), ".palette"), false)) ||
        !build.Place()) {
      ReprojectMessage(kCantCreateNewFile);
      return false;
    }
    // The earlier result's histogram is not the new one's.
    const std::string histo = ChangeFileExt(result, ".histogramm");
    if (sys::FileExists(histo) && !sys::DeleteFile(histo)) {
      ReprojectMessage(kCantCreateNewFile);
      return false;
    }
    return true;
  }

 private:
  // Geodetic input: the zone of the mean SK-42 longitude of the points;
  // plane input: the millions of the mean easting.
  int32_t ProposedZone(ICoords* T) {
    const int32_t northCol = fFrame ? 0 : 1, eastCol = fFrame ? 1 : 0;
    if (!fToGK) return int32_t(std::trunc(ColumnMean(T, eastCol) / 1000000));
    const TTransSK& trans = RasterDatumTrans();
    double sum = 0;
    const int32_t n = T->GetRowCount();
    for (int32_t i = 0; i < n; ++i) {
      double b = T->GetValue(i, northCol), l = T->GetValue(i, eastCol);
      if (fSpec.WGS84) {
        TBLH s{b * 3.14159265358979323846 / 180, l * 3.14159265358979323846 / 180, 0}, t{};
        trans.TransBLHWGS84_SK42(s, t);
        l = t.L * 180 / 3.14159265358979323846;
      }
      sum += l;
    }
    return int32_t(std::trunc(sum / n / 6 + 1));
  }

  // The map point of input pixel (C, R) on the grid's side: (easting,
  // northing) or (longitude, latitude).
  // False when the input cannot place the pixel.
  [[nodiscard]] bool Converted(double C, double R, double& X, double& Y) {
    base::VERTEX pos{C, R}, m{0, 0};
    if (!fIn->ColRow2XY(&m, &pos, 1)) return false;
    const TTransSK& trans = RasterDatumTrans();
    if (fToGK) {
      BLToGKZone(trans, m.x, m.y, fSpec.Zone, fSpec.WGS84, Y, X);
    } else {
      GKZoneToBL(trans, fSpec.Zone, fSpec.WGS84, m.x, m.y, Y, X);
    }
    return true;
  }

  bool NoPlace() {
    ReprojectMessage(kNoGeoRef);
    return false;
  }

  bool ChooseGrid() {
    const double w1 = W - 1, h1 = H - 1;
    std::vector<std::pair<double, double>> pos = {{0, 0}, {w1, 0}, {w1, h1}, {0, h1}};
    if (fToGK) pos.insert(pos.end(), {{0, h1 / 2}, {w1, h1 / 2}, {w1 / 2, 0}, {w1 / 2, h1}});
    double minX = DBL_MAX, maxX = -DBL_MAX, minY = DBL_MAX, maxY = -DBL_MAX;
    for (const auto& p : pos) {
      double x = 0, y = 0;
      if (!Converted(p.first, p.second, x, y)) return NoPlace();
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    double stepX = 0, stepY = 0;
    if (fToGK) {
      // The smaller of the two pixel sides, so that no pixel is lost.
      double x0, y0, x1, y1, x2, y2;
      if (!Converted(0, 0, x0, y0) || !Converted(1, 0, x1, y1) || !Converted(0, 1, x2, y2)) return NoPlace();
      stepX = stepY = std::min(std::hypot(x1 - x0, y1 - y0), std::hypot(x2 - x0, y2 - y0));
    } else {
      stepX = (maxX - minX) / W;
      stepY = (maxY - minY) / H;
    }
    TGridChoice grid;
    if (!AskGrid("", minX, maxX, minY, maxY, stepX, stepY, grid)) return false;
    fSpec.MinX = minX, fSpec.MaxX = maxX, fSpec.MinY = minY, fSpec.MaxY = maxY;
    fSpec.StepX = grid.StepX, fSpec.StepY = grid.StepY;
    fSpec.CountX = grid.CountX, fSpec.CountY = grid.CountY;
    return true;
  }

  // The input's reference points placed in the result's grid, each with its
  // new map coordinates in the family's order.
  [[nodiscard]] bool WriteCorners(ICoords* In, const std::string& Name) {
    TRef<ICoords> out(CreateCoords(nullptr, 4));
    if (!out) return false;
    const int32_t northCol = fFrame ? 0 : 1, eastCol = fFrame ? 1 : 0;
    const TTransSK& trans = RasterDatumTrans();
    for (int32_t i = 0; i < In->GetRowCount(); ++i) {
      const double n = In->GetValue(i, northCol), e = In->GetValue(i, eastCol);
      double x = 0, y = 0;  // the grid's side: easting or longitude, northing or latitude
      if (fToGK)
        BLToGKZone(trans, n, e, fSpec.Zone, fSpec.WGS84, y, x);
      else
        GKZoneToBL(trans, fSpec.Zone, fSpec.WGS84, n, e, y, x);
      double row[4] = {0, 0, 0, 0};
      row[northCol] = y;
      row[eastCol] = x;
      GridPos(fSpec, x, y, row[2], row[3]);
      out->AddRow(row);
    }
    return out->Save(Name.c_str());
  }

  bool fToGK;
  bool fFrame = false;
  ITransformedRaster* fIn = nullptr;
  std::string fName;
  TReprojectGrid fSpec;
  int32_t W = 0, H = 0;
};

}  // namespace

void ReprojectSourcePos(ITransformedRaster* In, const TReprojectGrid& Grid, double C, double R, double& Sx,
                        double& Sy) {
  double x = 0, y = 0;
  GridPoint(Grid, C, R, x, y);
  const base::VERTEX m = InputPoint(Grid, RasterDatumTrans(), x, y);
  base::VERTEX p{-1, -1};
  // A point the input cannot place has no source pixel.
  if (!In->XY2ColRow(&p, &m, 1)) p = base::VERTEX{-1, -1};
  Sx = p.x;
  Sy = p.y;
}

bool ResampleReprojected(ITransformedRaster* In, const std::string& InName, const std::string& Result,
                         const TReprojectGrid& Grid) {
  if (In == nullptr || !In->IsReady()) return false;
  if (!(Grid.StepX > 0 && Grid.StepY > 0 && Grid.CountX >= 1 && Grid.CountY >= 1 && Grid.Zone >= 1 &&
        Grid.Zone <= 60))
    return false;
  TRef<IRaster> out(OpenRaster(Result.c_str(), kResultViewMb, 0));
  if (!out) return false;
  const int32_t cs = In->GetCellSize();
  const int32_t TW = out->GetTileWidth(), TH = out->GetTileHeight();
  const int32_t OW = out->GetImageWidth(), OH = out->GetImageHeight();
  if (out->GetCellSize() != cs || TW < 1 || TH < 1) return false;
  TRef<IPaletteEx> palette;
  const std::string palName = ChangeFileExt(InName, ".palette");
  if (cs == 1 && sys::FileExists(palName)) palette.Reset(LoadPalette(palName.c_str()));
  const TTransSK& trans = RasterDatumTrans();

  ResetProgress();
  ShowProgress();
  SetProgressCaption("Трансформирование...");
  const int32_t across = TilesOf(OW, TW), down = TilesOf(OH, TH);
  std::vector<base::VERTEX> map(static_cast<size_t>(TW)), pos(static_cast<size_t>(TW) * size_t(TH));
  // The source block grows when a tile needs more and never shrinks during
  // the run (the raster window's buffer when the window is made).
  std::vector<uint8_t> ownBlock;
  std::vector<uint8_t>& buf = MyRastrForm != nullptr ? MyRastrForm->RastrPixBuf : ownBlock;
  TSourceBlock block;
  for (int32_t t = 0; t < down; ++t) {
    for (int32_t u = 0; u < across; ++u) {
      SetProgressPos(int32_t((int64_t(t) * across + u + 1) * 100 / (int64_t(across) * down)));
      auto* tile = static_cast<uint8_t*>(out->GetTile(u, t));
      if (tile == nullptr || cs == 4) continue;
      const int32_t c0 = u * TW, r0 = t * TH;
      const int32_t cw = std::min(TW, OW - c0), ch = std::min(TH, OH - r0);
      // Every cell's source position first; together they give the block.
      for (int32_t r = 0; r < ch; ++r) {
        for (int32_t c = 0; c < cw; ++c) {
          double x = 0, y = 0;
          GridPoint(Grid, c0 + c, r0 + r, x, y);
          map[size_t(c)] = InputPoint(Grid, trans, x, y);
        }
        if (!In->XY2ColRow(pos.data() + size_t(r) * size_t(cw), map.data(), cw)) return false;
      }
      if (!block.Read(In, pos.data(), size_t(cw) * size_t(ch), buf)) continue;
      for (int32_t r = 0; r < ch; ++r) {
        ui::ProcessMessages();
        const base::VERTEX* p = pos.data() + size_t(r) * size_t(cw);
        uint8_t* dst = tile + size_t(r) * size_t(TW) * size_t(cs);
        for (int32_t c = 0; c < cw; ++c) block.Sample(p[c], palette.Get(), dst + size_t(c) * size_t(cs));
      }
    }
  }
  ResetProgress();
  HideProgress();
  if (MyRastrForm != nullptr) std::vector<uint8_t>().swap(MyRastrForm->RastrPixBuf);
  return true;
}

bool ReprojectBLToGK() {
  TRasterCommandGuard guard;
  if (!guard.Taken()) return false;
  TReprojectCommand cmd(true);
  return cmd.Run();
}

bool ReprojectGKToBL() {
  TRasterCommandGuard guard;
  if (!guard.Taken()) return false;
  TReprojectCommand cmd(false);
  return cmd.Run();
}
