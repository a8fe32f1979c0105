#include "landscribe/raster/reproject/LevelRaster.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "geokern/api/coords.h"
#include "geokern/api/raster.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/raster/process/DerivedRasters.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/process/RasterSampling.h"
#include "landscribe/raster/reproject/ReprojectCommon.h"
#include "landscribe/raster/reproject/SourceBlock.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

constexpr int32_t kResultViewMb = 10;

int32_t TilesOf(int32_t Size, int32_t Tile) { return (Size - 1) / Tile + 1; }

// The input's transform from the open-raster table, else opened afresh with
// the family's option.
ITransformedRaster* FindOpenRaster(const std::string& Name, TRef<ITransformedRaster>& Own) {
  for (int32_t i = 1; i <= std::min(RastrProject.CountRastrs, kMaxProjectRastrs); ++i)
    if (RastrProject.ElRastrs[i].FileName == Name && RastrProject.ElRastrs[i].FRaster != nullptr)
      return RastrProject.ElRastrs[i].FRaster;
  Own.Reset(OpenTransformedRaster(Name.c_str(), true, !IsFrameFamily(Name)));
  return Own.Get();
}

// (easting, northing) of pixel (C, R); false when the raster cannot place it.
[[nodiscard]] bool PixelXY(ITransformedRaster* In, double C, double R, double& X, double& Y) {
  base::VERTEX p{C, R}, m{0, 0};
  if (!In->ColRow2XY(&m, &p, 1)) return false;
  X = m.y;
  Y = m.x;
  return true;
}

}  // namespace

void LevelIntoRaster(ITransformedRaster* In, const std::string& InName, IRaster* Out, const TLevelGrid& Grid,
                     bool Interpolate) {
  const int32_t cs = In->GetCellSize();
  TRef<IPaletteEx> palette;
  const std::string palName = ChangeFileExt(InName, ".palette");
  if (cs == 1 && sys::FileExists(palName)) palette.Reset(LoadPalette(palName.c_str()));
  const int32_t TW = Out->GetTileWidth(), TH = Out->GetTileHeight();
  const int32_t OW = Out->GetImageWidth(), OH = Out->GetImageHeight();
  const int32_t across = TilesOf(OW, TW), down = TilesOf(OH, TH);
  const int16_t ocean = int16_t(DemOceanValue), undef = int16_t(DemUndefValue);
  std::vector<base::VERTEX> map(static_cast<size_t>(TW)), pos(static_cast<size_t>(TW) * size_t(TH));
  std::vector<uint8_t> buf;
  TSourceBlock block;
  for (int32_t t = 0; t < down; ++t) {
    for (int32_t u = 0; u < across; ++u) {
      SetProgressPos(int32_t((int64_t(t) * across + u + 1) * 100 / (int64_t(down) * across)));
      auto* tile = static_cast<uint8_t*>(Out->GetTile(u, t));
      if (tile == nullptr) continue;
      const int32_t c0 = u * TW, r0 = t * TH;
      const int32_t cw = std::min(TW, OW - c0), ch = std::min(TH, OH - r0);
      for (int32_t r = 0; r < ch; ++r) {
        const double Y = Grid.MaxY - double(r0 + r) * Grid.StepY;
        // The transform takes the northing first.
        for (int32_t c = 0; c < cw; ++c) map[size_t(c)] = base::VERTEX{Y, Grid.MinX + double(c0 + c) * Grid.StepX};
        if (!In->XY2ColRow(pos.data() + size_t(r) * size_t(cw), map.data(), cw)) return;
      }
      // Heights keep the raster sampler's rule for undefined neighbours (the
      // nearest pixel); the other cells are sampled alike from the block.
      const bool heights = Interpolate && cs == 2;
      if (!heights && !block.Read(In, pos.data(), size_t(cw) * size_t(ch), buf)) continue;
      for (int32_t r = 0; r < ch; ++r) {
        ui::ProcessMessages();
        const base::VERTEX* p = pos.data() + size_t(r) * size_t(cw);
        uint8_t* dst = tile + size_t(r) * size_t(TW) * size_t(cs);
        for (int32_t c = 0; c < cw; ++c) {
          uint8_t* cell = dst + size_t(c) * size_t(cs);
          if (heights) {
            int16_t v;
            if (GetRasterValInterp16(In, p[c].x, p[c].y, ocean, undef, v)) std::memcpy(cell, &v, 2);
          } else if (Interpolate && cs != 4) {
            block.Sample(p[c], palette.Get(), cell);
          } else {
            // The nearest pixel (also for 4-byte cells, which have no
            // sampler).
            block.Nearest(p[c], cell);
          }
        }
      }
    }
  }
}

bool LevelRaster(const std::string& Name) {
  if (Name.empty()) return false;
  TRasterCommandGuard guard;
  if (!guard.Taken()) return false;
  TRef<ITransformedRaster> own;
  ITransformedRaster* in = RastrHasGeoRef ? FindOpenRaster(Name, own) : nullptr;
  if (in == nullptr || !in->IsReady()) {
    ReprojectMessage(kNoGeoRef);
    return false;
  }
  const int32_t W = in->GetImageWidth(), H = in->GetImageHeight(), cs = in->GetCellSize();
  if (W < 1 || H < 1 || cs < 1 || cs > 4) return false;
  double xs[4], ys[4];
  const double cr[4][2] = {{0, 0}, {double(W - 1), 0}, {double(W - 1), double(H - 1)}, {0, double(H - 1)}};
  bool placed = true;
  for (int k = 0; k < 4; ++k) placed = placed && PixelXY(in, cr[k][0], cr[k][1], xs[k], ys[k]);
  const double minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
  const double minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
  double x1, y1, x2, y2;
  placed = placed && PixelXY(in, 1, 0, x1, y1) && PixelXY(in, 0, 1, x2, y2);
  if (!placed) {
    ReprojectMessage(kNoGeoRef);
    return false;
  }
  const double stepX = std::hypot(x1 - xs[0], y1 - ys[0]), stepY = std::hypot(x2 - xs[0], y2 - ys[0]);
  TGridChoice choice;
  if (!AskGrid(Name, minX, maxX, minY, maxY, stepX, stepY, choice)) return false;
  TLevelGrid grid{minX, maxY, choice.StepX, choice.StepY, choice.CountX, choice.CountY};

  // Asked before anything is deleted: an earlier result stays until the
  // person has answered. "Нет" levels without interpolation, it does not
  // cancel.
  const bool interpolate = ui::MessageBox(kAskInterpolation, "", ui::MsgKind::Confirmation, ui::MsgButtons::OkNo) ==
                           ui::mrOk;

  const std::string result = DerivedRasterName(Name, "_trans");
  ReleaseInterface(OutRaster);
  // Built beside its name: an earlier result stays as it was until the new
  // one is whole, and a failed one leaves nothing.
  TRasterResultBuild build(result);
  TRef<IRaster> out;
  if (CreateRaster(build.Work().c_str(), grid.CountX, grid.CountY, in->GetTileWidth(), in->GetTileHeight(), cs, 0))
    out.Reset(OpenRaster(build.Work().c_str(), kResultViewMb, 0));
  if (!out) {
    ReprojectMessage(kCantCreateNewFile);
    return false;
  }
  ResetProgress();
  ShowProgress();
  SetProgressCaption("Трансформирование...");
  LevelIntoRaster(in, Name, out.Get(), grid, interpolate);
  ResetProgress();
  HideProgress();
  out.Reset();

  // The reference points in the result, from 0 and unrounded, so that the
  // result opens exactly where its pixels stand.
  const std::string corners = ChangeFileExt(Name, ".corners");
  if (sys::FileExists(corners)) {
    TRef<ICoords> table(CreateCoords(corners.c_str(), 4));
    if (table && table->GetColumnCount() >= 4) {
      const bool frame = IsFrameFamily(Name);
      std::string text;
      for (int32_t i = 0; i < table->GetRowCount(); ++i) {
        const double a = table->GetValue(i, 0), b = table->GetValue(i, 1);
        const double X = frame ? b : a, Y = frame ? a : b;
        const double line[4] = {a, b, (X - grid.MinX) / grid.StepX, (grid.MaxY - Y) / grid.StepY};
        text += CornersLine(line, 4);
      }
      // A result without its placement would open in the wrong place:
      // neither the raster nor a partial placement stays.
      if (!sys::WriteWholeFile(ChangeFileExt(build.Work(), ".corners"), text)) {
        ReprojectMessage("Не могу записать файл " + ChangeFileExt(result, ".corners"));
        return false;
      }
    }
  }
  if (!build.CopySides(false, true, true, Name)) return false;  // told, naming the side file
  if (!build.Place()) {
    ReprojectMessage("Не могу записать файл " + result);
    return false;
  }
  return true;
}
