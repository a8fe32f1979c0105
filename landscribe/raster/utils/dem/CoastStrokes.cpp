#include "landscribe/raster/utils/dem/CoastStrokes.h"

#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/NewMapBuild.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/view/Navigation.h"
#include "landscribe/raster/edit/RasterEdit.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/raster/utils/TawsTiles.h"
#include "landscribe/relief/utilities/Pickets.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

// The corner shared by edge k and edge k + 1 (mod 4), the diagonal cell
// across it, and the moves of the first edge's end and the second's start.
struct TCornerRule {
  int32_t dA, dB;        // the diagonal cell
  double endX, endY;     // end of edge k
  double startX, startY; // start of edge k + 1
};
constexpr double S = CoastCornerShift;
constexpr TCornerRule kCorners[4] = {
    {+1, -1, -S, -S, +S, +S},  // up, right
    {+1, +1, +S, -S, -S, +S},  // right, down
    {-1, +1, +S, +S, -S, -S},  // down, left
    {-1, -1, -S, +S, +S, -S},  // left, up
};
// The neighbours up, right, down, left and each edge's ends about the
// cell's centre.
constexpr int32_t kNbA[4] = {0, 1, 0, -1}, kNbB[4] = {-1, 0, 1, 0};
constexpr double kEdge[4][4] = {
    {-0.5, -0.5, +0.5, -0.5}, {+0.5, -0.5, +0.5, +0.5}, {+0.5, +0.5, -0.5, +0.5}, {-0.5, +0.5, -0.5, -0.5}};

inline bool IsLand(int16_t V, int16_t Undef, int16_t Ocean) { return V != Ocean && V != Undef; }

// Status texts of the map routines borrowed from the map utilities go to
// this window's status bar while a command runs.
class TStatusToWindow {
 public:
  explicit TStatusToWindow(TRastrUtilsForm& F) : saved_(UtilsStatusBar) { UtilsStatusBar = F.StatusBar1; }
  ~TStatusToWindow() { UtilsStatusBar = saved_; }

 private:
  ui::StatusBar* saved_;
};

std::string OrDefault(const std::string& S, const char* D) { return S.empty() ? std::string(D) : S; }

}  // namespace

int32_t CoastCellEdges(int32_t A, int32_t B, const int16_t* Block, int16_t Undef, int16_t Ocean,
                       int32_t BlockHeight, int32_t BlockWidth, TPointDouble Edges[4][2], bool Present[4]) {
  for (int k = 0; k < 4; ++k) Present[k] = false;
  if (A < 2 || A > BlockWidth - 1 || B < 2 || B > BlockHeight - 1) return 0;
  if (!IsLand(GetBlockInt16(A, B, Block, BlockWidth), Undef, Ocean)) return 0;
  int32_t n = 0;
  for (int k = 0; k < 4; ++k) {
    if (GetBlockInt16(A + kNbA[k], B + kNbB[k], Block, BlockWidth) != Ocean) continue;
    Present[k] = true;
    Edges[k][0] = TPointDouble{A + kEdge[k][0], B + kEdge[k][1]};
    Edges[k][1] = TPointDouble{A + kEdge[k][2], B + kEdge[k][3]};
    ++n;
  }
  if (n < 2) return n;
  for (int k = 0; k < 4; ++k) {
    const int k2 = (k + 1) % 4;
    const TCornerRule& c = kCorners[k];
    if (!Present[k] || !Present[k2]) continue;
    if (!IsLand(GetBlockInt16(A + c.dA, B + c.dB, Block, BlockWidth), Undef, Ocean)) continue;
    Edges[k][1].X += c.endX;
    Edges[k][1].Y += c.endY;
    Edges[k2][0].X += c.startX;
    Edges[k2][0].Y += c.startY;
  }
  return n;
}

int32_t MakePixelCoastStrokes(int32_t A, int32_t B, const int16_t* Block, TPolyMetric& Metric, int16_t Undef,
                              int16_t Ocean, int32_t BlockHeight, int32_t BlockWidth) {
  Metric.Clear();
  TPointDouble e[4][2];
  bool present[4];
  const int32_t n = CoastCellEdges(A, B, Block, Undef, Ocean, BlockHeight, BlockWidth, e, present);
  if (n == 0) return 0;
  for (int k = 0; k < 4; ++k) {
    // Parts of a metric just cleared; memory refused is told by the list
    // itself and leaves a part empty, as an absent edge's.
    (void)Metric.AddEmptySubObj();
    if (present[k]) (void)Metric.AddPointsToLastSubObj(e[k], 2);  // as above
  }
  return n;
}

bool CoastStrokesFromDem(ITransformedRaster* Raster, int16_t Ocean, const std::string& MapName,
                         const std::string& Code) {
  if (Raster == nullptr || Raster->GetCellSize() != 2 || WorkMap == nullptr) return false;
  const int32_t W = Raster->GetImageWidth(), H = Raster->GetImageHeight();
  const int32_t TW = Raster->GetTileWidth(), TH = Raster->GetTileHeight();
  if (W < 1 || H < 1 || TW < 1 || TH < 1) return false;
  const int32_t across = (W - 1) / TW + 1, down = (H - 1) / TH + 1;
  const int32_t BW = TW + 2, BH = TH + 2;
  std::vector<int16_t> block;
  try {
    block.resize(size_t(BW) * size_t(BH));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // A map open in the program is not replaced under it.
  if (OpenMapUsingFile(MapName, WorkMap) != nullptr) {
    ui::MessageBox(kFileBusyText + MapName, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  // Built beside its name: an earlier map of the name stays as it was until
  // the new one is whole.
  TNewMapBuild build(WorkMap, MapName);
  if (!build.Start()) return false;
  TPolyMetric stroke;
  const int32_t parts[1] = {2};
  std::vector<base::VERTEX> pts;  // the tile's stroke ends, two a stroke
  TMapFrameSum frame;
  int64_t made = 0;
  bool ok = true;
  TPointDouble e[4][2];
  bool present[4];
  for (int32_t tr = 1; tr <= down && ok; ++tr) {
    for (int32_t tc = 1; tc <= across && ok; ++tc) {
      ui::ProcessMessages();
      std::fill(block.begin(), block.end(), CoastUndefValue);
      const int32_t c0 = (tc - 1) * TW - 1, r0 = (tr - 1) * TH - 1;
      // False only when no stored tile lies under the block: it stays
      // undefined, as the cells outside the image do.
      (void)!Raster->GetPixelBlock(c0, r0, BW, BH, block.data());
      pts.clear();
      for (int32_t b = 2; b <= TH + 1; ++b) {
        const int16_t* row = &block[size_t(b - 1) * size_t(BW)];
        const int16_t* up = row - BW;
        const int16_t* dn = row + BW;
        for (int32_t a = 2; a <= TW + 1; ++a) {
          // Most cells have no ocean beside them or are not land.
          const int32_t i = a - 1;
          if (up[i] != Ocean && dn[i] != Ocean && row[i - 1] != Ocean && row[i + 1] != Ocean) continue;
          if (CoastCellEdges(a, b, block.data(), CoastUndefValue, Ocean, BH, BW, e, present) == 0) continue;
          for (int k = 0; k < 4; ++k)
            if (present[k])
              for (const TPointDouble& p : e[k]) pts.push_back(base::VERTEX{c0 + p.X - 1, r0 + p.Y - 1});
        }
      }
      if (pts.empty()) continue;
      if (!Raster->ColRow2XY(pts.data(), pts.data(), int32_t(pts.size()))) {
        ok = false;
        break;
      }
      for (size_t s = 0; s + 1 < pts.size(); s += 2) {
        const TPointDouble p[2] = {{pts[s].x, pts[s].y}, {pts[s + 1].x, pts[s + 1].y}};
        if (!stroke.SetMetric(p, parts, 1) || !WorkMap->AddObjToMem(Code.c_str(), 2, nullptr, nullptr, &stroke, nullptr)) {
          ok = false;
          break;
        }
        ++made;
        frame.Add(TRectDouble{std::min(p[0].X, p[1].X), std::min(p[0].Y, p[1].Y), std::max(p[0].X, p[1].X),
                              std::max(p[0].Y, p[1].Y)},
                  int32_t(made));
      }
    }
    SetProgressPos(int32_t(int64_t(tr) * 100 / down));
  }
  ok = WorkMap->FinishWriteFromMemToFile() && ok;
  if (made > 0 && ok) ok = frame.Write(WorkMap) && build.Commit();
  build.Drop();
  WorkMap->Close();
  // Half a map is not left behind. A finished run without strokes leaves no
  // map of the name, not even an earlier one (the caller tells of those by
  // the missing file).
  if (ok && made == 0 && !DeleteMapFiles(MapName)) ok = false;
  return ok;
}

std::string StrokesCommand(TRastrUtilsForm& F, bool OpenAlways) {
  if (!F.EnsureOpenRasters()) return {};
  const std::string suffix = OrDefault(F.StrokesSuffix->Text(), "_sh");
  int32_t ocean = 0;
  if (!UtilsInt(*F.OceanCode, ocean)) return {};
  const std::string code = F.StrokesCode->Text();
  F.Status(" Процесс запущен... ");
  ShowProgress();
  ResetProgress();
  SetProgressCaption("Формирование штрихов");
  std::string last;
  bool all = true;
  for (int32_t i = 1; i <= RastrProject.CountRastrs; ++i) {
    last = ReplaceExtension(RastrProject.ElRastrs[i].FileName, suffix + ".sf");
    if (!CoastStrokesFromDem(RastrProject.ElRastrs[i].FRaster, int16_t(ocean), last, code)) {
      ui::MessageBox("Не могу записать файл " + last, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
      all = false;
    }
  }
  // After a failure the strokes are not told as done, nor handed on.
  F.Status(all ? " Выполнено " : "");
  HideProgress();
  if (!all) return {};
  if (last.empty() || !sys::FileExists(last)) {
    ui::MessageBox(kNoStrokesText);
    return {};
  }
  if ((OpenAlways || F.StrokesOpen->Checked()) && MapListSeams().CloseAllMaps() && !MapListSeams().OpenMapFile(last))
    F.Status(kResultNotOpenedText + last);
  return last;
}

void AssembleCommand(TRastrUtilsForm& F) {
  double thin = 0, eps = 0;
  if (!UtilsReal(*F.ThinParam, thin) || !UtilsReal(*F.EpsEdit, eps)) return;
  TStatusToWindow status(F);
  AssembleStrokesOfOpenMaps(F.AssembleSuffix->Text(), F.AssembleCode->Text(), F.AssembleOpen->Checked(),
                            F.FilterCheck->Checked(), F.DeleteDupCheck->Checked(), thin, eps);
}

void SplitCommand(TRastrUtilsForm& F) {
  TStatusToWindow status(F);
  SplitOpenMapsToStrokes(F.SplitSuffix->Text(), F.SplitCode->Text(), F.SplitOpen->Checked(), F.LinesOnly->Checked(),
                         false);
}

void CoastBatchCommand(TRastrUtilsForm& F) {
  const std::string suffix = OrDefault(F.StrokesSuffix->Text(), "_sh");
  const bool del = F.DeleteSfCheck->Checked();
  const std::string d = F.PickFolder("Выберите каталог с исходными под-каталогами");
  if (d.empty()) return;
  TStringCont dirs;
  if (!ListSubDirs(d, dirs)) return;
  const int32_t n = dirs.Count();
  for (int32_t i = 1; i <= n; ++i) {
    const std::string sub = dirs.GetVal(i);
    ShowProgress();
    SetProgressBarText("Создание TAWS-List...");
    SetProgressStatus(std::to_string(i) + "/" + std::to_string(n));
    const std::string list = ReplaceExtension(LastPathElement(sub), ".tawses");
    // A missing tile tool has been named: the batch stops.
    if (!F.BuildTawsList(sub, list, false)) {
      HideProgress();
      return;
    }
    HideProgress();
    if (!OpenRasterByName(sub + "\\" + list)) continue;
    // The joining works on the open maps: the stroke map is opened whatever
    // the strokes' own open option says, and without one there is nothing
    // to join (the maps open before would be joined instead).
    const std::string strokes = StrokesCommand(F, true);
    if (strokes.empty()) continue;
    AssembleCommand(F);
    // A stroke map still open (the joining did not open its result) is
    // kept, as the system would fail to delete it.
    if (del && RastrProject.CountRastrs >= 1) {
      const std::string sf = ReplaceExtension(RastrProject.ElRastrs[1].FileName, suffix + ".sf");
      if (OpenMapUsingFile(sf, nullptr) == nullptr && !DeleteMapFiles(sf))
        ui::MessageBox("Не могу удалить файл " + sf, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    }
  }
}
