#include "landscribe/raster/edit/ValueReplace.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/raster/georef/SideFiles.h"
#include "landscribe/raster/process/DerivedRasters.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/codepage.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

// The mapped view through which results are written.
constexpr int32_t kResultViewMb = 10;
// The band of heights the comparison takes as land over a zero cell.
constexpr int16_t kCompareLow = 1, kCompareHigh = 100;

class TProgressShown {
 public:
  explicit TProgressShown(const char* Caption) {
    ResetProgress();
    ShowProgress();
    SetProgressCaption(Caption);
  }
  ~TProgressShown() {
    ResetProgress();
    HideProgress();
  }
};

}  // namespace

std::string RasterExtension(const std::string& Name) {
  const size_t slash = Name.find_last_of("/\\"), dot = Name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Name.substr(dot);
}

bool ReplaceValueRange(IRaster* Raster, int32_t Lower, int32_t Upper, int64_t& Count, int32_t NewValue) {
  if (Raster == nullptr) return false;
  const int32_t cs = Raster->GetCellSize();
  if (cs < 1 || cs > 2) return true;
  const int32_t W = Raster->GetImageWidth(), H = Raster->GetImageHeight();
  const int32_t TW = Raster->GetTileWidth(), TH = Raster->GetTileHeight();
  if (W < 1 || H < 1 || TW < 1 || TH < 1) return true;
  std::vector<uint8_t> tile(size_t(TW) * size_t(TH) * size_t(cs));
  TProgressShown progress("Замена значений");
  Count = 0;
  const int32_t across = TileCount(TW, W), down = TileCount(TH, H);
  const uint8_t nb = uint8_t(NewValue & 0xFF);
  const int16_t nv = int16_t(NewValue);
  for (int32_t j = 0; j < down; ++j) {
    for (int32_t i = 0; i < across; ++i) {
      ui::ProcessMessages();
      const int32_t x0 = i * TW, y0 = j * TH;
      if (!Raster->GetPixelBlock(x0, y0, TW, TH, tile.data())) continue;
      // Only the cells inside the image: the rest of a tile at the edge is
      // left from the tile before and is neither counted nor written.
      const int32_t w = std::min(TW, W - x0), h = std::min(TH, H - y0);
      const int64_t before = Count;
      for (int32_t r = 0; r < h; ++r) {
        uint8_t* row = tile.data() + size_t(r) * size_t(TW) * size_t(cs);
        if (cs == 1) {
          for (int32_t c = 0; c < w; ++c)
            if (row[c] >= Lower && row[c] <= Upper) row[c] = nb, ++Count;
        } else {
          for (int32_t c = 0; c < w; ++c) {
            int16_t v;
            std::memcpy(&v, row + 2 * c, 2);
            if (v >= Lower && v <= Upper) std::memcpy(row + 2 * c, &nv, 2), ++Count;
          }
        }
      }
      if (!Raster->SetPixelBlock(x0, y0, TW, TH, tile.data())) {
        Count = before;  // only the cells written are counted
        return false;
      }
    }
    SetProgressPos(int32_t((int64_t(j) + 1) * 100 / down));
  }
  return true;
}

std::string CompareResultName(const std::string& First) { return ChangeFileExt(First, "_comp_repl.frm"); }

bool CompareRastersReplace(const std::string& First, const std::string& Second) {
  TRasterCommandGuard guard;
  if (!guard.Taken()) return false;
  TRef<IRaster> second(OpenRaster(Second.c_str(), kResultViewMb, 0));
  TRef<IRaster> first(OpenRaster(First.c_str(), kResultViewMb, 0));
  if (!first || !second) return false;
  const int32_t W = first->GetImageWidth(), H = first->GetImageHeight(), cs = first->GetCellSize();
  const int32_t TW = first->GetTileWidth(), TH = first->GetTileHeight();
  THeadRastr head{};
  if (W < 1 || H < 1 || TW < 1 || TH < 1 || cs < 1 || cs > 4 ||
      ReadRasterHead(First.c_str(), &head, int32_t(sizeof head)) == 0)
    return false;
  const std::string result = CompareResultName(First);
  if (result == First || result == Second) return false;
  // Built beside its name: an earlier result stays as it was until the new
  // one is whole.
  TRasterResultBuild build(result);
  if (!CreateRaster(build.Work().c_str(), W, H, TW, TH, cs, 0)) return false;
  TRef<IRaster> out(OpenRaster(build.Work().c_str(), kResultViewMb, 0));
  if (!out) return false;
  {
    TProgressShown progress("Замена значений");
    const int32_t across = TileCount(TW, W), down = TileCount(TH, H);
    const size_t bytes = size_t(TW) * size_t(TH) * size_t(cs);
    for (int32_t j = 0; j < down; ++j) {
      for (int32_t i = 0; i < across; ++i) {
        ui::ProcessMessages();
        auto* o = static_cast<uint8_t*>(out->GetTile(i, j));
        const auto* f = static_cast<const uint8_t*>(first->GetTile(i, j));
        if (o == nullptr || f == nullptr) continue;
        std::memcpy(o, f, bytes);
        if (cs != 2) continue;
        const int32_t w = std::min(TW, W - i * TW), h = std::min(TH, H - j * TH);
        for (int32_t r = 0; r < h; ++r)
          for (int32_t c = 0; c < w; ++c) {
            uint8_t* cell = o + (size_t(r) * size_t(TW) + size_t(c)) * 2;
            if (cell[0] != 0 || cell[1] != 0) continue;
            int16_t z = 0;
            if (!second->GetPixel(i * TW + c, j * TH + r, &z) || z < kCompareLow || z > kCompareHigh) continue;
            const int16_t one = 1;
            std::memcpy(cell, &one, 2);
          }
      }
      SetProgressPos(int32_t((int64_t(j) + 1) * 100 / down));
    }
  }
  out.Reset();
  if (WriteRasterHead(build.Work().c_str(), &head, int32_t(sizeof head)) == 0 ||
      !build.CopySides(true, true, true, First) || !build.Place())
    return false;
  // The earlier result's other files (its levels, its side files that the
  // new one has not) are not the new one's; any other file of its name is
  // no result's.
  build.DropEarlier();
  return true;
}

bool RenameRasterFrm(const std::string& FileName) {
  const std::string ext = RasterExtension(FileName);
  std::string target;
  if (ext == ".frm")
    target = ChangeFileExt(FileName, ".raster");
  else if (ext == ".raster")
    target = ChangeFileExt(FileName, ".frm");
  else
    return false;
  // Deleting a raster of the new name would leave it with this raster's
  // ".corners" (both share it): it is left alone.
  if (sys::PathExists(target)) {
    ui::MessageBox(kRenameTargetExists + target, "", ui::MsgKind::Warning, ui::MsgButtons::Ok);
    return false;
  }
  if (!sys::MoveFile(FileName, target)) return false;
  // The shared ".corners" swaps its axes with the new extension; a raster
  // whose table could not follow goes back to its old name.
  if (sys::FileExists(CornersName(FileName)) && !SwapCornersXY(FileName)) {
    if (!sys::MoveFile(target, FileName))
      ui::MessageBox("Не могу переименовать файл " + target, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    ui::MessageBox("Не могу записать файл " + CornersName(FileName), "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  return true;
}

void RenameRastersFrmCommand() {
  if (MyRastrForm == nullptr) return;
  MyRastrForm->CloseRastersClick();
  ui::OpenDialog& d = MyRastrForm->OpenDialog1;
  if (!d.Execute() || d.FileName.empty()) return;
  for (const std::string& name : d.Files.empty() ? std::vector<std::string>{d.FileName} : d.Files)
    if (!RenameRasterFrm(name))
      ui::MessageBox("Не могу переименовать файл " + name, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
}
