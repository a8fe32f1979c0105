#include "landscribe/mapstore/ProjectTables.h"

#include <algorithm>
#include <climits>

#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

TProject Project;
TRastrProject RastrProject;

namespace {

// The code read as an 8-digit number: its first digit and its first three.
constexpr int32_t kGroupDiv = 10000000;
constexpr int32_t kPrefixDiv = 100000;

// The lists grow by doubling while a map is ranked: the containers' own
// step of ten spare elements would reallocate every tenth record of a
// large map.
constexpr int32_t kFirstRoom = 64;
// Record numbers gathered per list before they are appended.
constexpr int32_t kRankBlock = 256;

int32_t SlotsInUse(int32_t Count, int32_t Max) { return std::clamp(Count, 0, Max); }


}  // namespace

// ---------------------------------------------------------------------------
// TRankOut

void TRankOut::Clear() {
  for (int32_t k = 1; k <= kRankLists; ++k) SpisCont[k].Clear();
}

int32_t TRankOut::ListOf(int32_t Loc, int32_t Code) {
  const int32_t group = Code / kGroupDiv;
  const int32_t prefix = Code / kPrefixDiv;
  switch (Loc) {
    case 3:
    case 9:
      if (prefix == 761 || prefix == 762 || prefix == 764 || prefix == 765) return 6;
      if (prefix == 325) return 1;
      if (group == 7) return 2;
      if (group == 4) return 3;
      if (group == 3) return 4;
      return 5;
    case 2:
    case 8:
      return 7;
    case 1:
      return 8;
    case 4:
    case 7:
      return 9;
    default:
      return 0;
  }
}

void TRankOut::Append(int32_t List, const int32_t* NumbZap, int32_t Count) {
  TIntCont& l = SpisCont[List];
  const int64_t need = int64_t(l.Count()) + Count;
  if (need > l.CountMem()) {
    const int64_t room = std::max<int64_t>({kFirstRoom, need, int64_t(l.Count()) * 2});
    // A reservation only: refused, the append below grows or fails alone.
    (void)l.SetMem(int32_t(std::min<int64_t>(room, INT32_MAX - 16)));
  }
  l.AddArrVal(NumbZap, Count);
}

void TRankOut::Rank(ISFFile* SF, bool FromBegin) {
  if (SF == nullptr) return;
  if (!FromBegin) {
    // From the last record a read finds it, or nothing when it is deleted.
    if (SF->ResetEndObject() && SF->GetNextObject()) {
      const int32_t list = ListOf(SF->GetLoc(), SF->GetCode()), zap = SF->GetNumbZap();
      if (list != 0) Append(list, &zap, 1);
    }
    return;
  }
  if (!SF->Reset()) return;
  // Record numbers are gathered a block per list and appended a block at a
  // time, so that ranking costs little more than the walk over the map.
  struct TBlock {
    int32_t Count = 0;
    int32_t NumbZap[kRankBlock];
  };
  TBlock blocks[kRankLists + 1];
  while (SF->GetNextObject()) {
    const int32_t list = ListOf(SF->GetLoc(), SF->GetCode());
    if (list == 0) continue;
    TBlock& b = blocks[list];
    b.NumbZap[b.Count++] = SF->GetNumbZap();
    if (b.Count == kRankBlock) {
      Append(list, b.NumbZap, b.Count);
      b.Count = 0;
    }
  }
  for (int32_t k = 1; k <= kRankLists; ++k)
    if (blocks[k].Count > 0) Append(k, blocks[k].NumbZap, blocks[k].Count);
}

// ---------------------------------------------------------------------------
// Slots

void CreateProjectSlots() {
  Project.Count = 0;
  for (int32_t i = 1; i <= kMaxProjectMaps; ++i) {
    TElProject& e = Project.ElProject[i];
    if (e.SFFile == nullptr) CreateSFFile(e.SFFile);
    e.CreateSFFile = true;
    e.SFFileOpen = false;
    e.SFFileVisible = false;
    if (e.RankOut == nullptr) e.RankOut = new TRankOut;
    e.CountObj = 0;
  }
  Project.KoefScreenPlace.NoData = true;
  Project.KoefBackBuf.Current = 0;

  TRastrProject& r = RastrProject;
  r.CountRastrs = 0;
  r.AllRastrsWidth = r.AllRastrsHeight = 0;
  r.AllRastrsBegX = r.AllRastrsBegY = 0;
  r.AllRastrsScale = 0;
  r.AllRastrsGabarit = TGabarit{0, 0, 0, 0};
  r.BegXmin = r.BegYmin = 0;
  for (int32_t i = 1; i <= kMaxProjectRastrs; ++i) {
    TElRastrs& e = r.ElRastrs[i];
    e.FileName.clear();
    e.Width = e.Height = e.TileWidth = e.TileHeight = 0;
    if (e.PrivRastr == nullptr) e.PrivRastr = new TDoubleCont;
    if (e.PrivSurf == nullptr) e.PrivSurf = new TDoubleCont;
    e.PrivRastr->Clear();
    e.PrivSurf->Clear();
    e.XrastrBeg = e.YrastrBeg = e.RastrScale = 0;
    e.FlagFrm = true;
    e.FlagPiramid = false;
    e.FlagPalette = false;
    e.RasterView = nullptr;
    e.FRaster = nullptr;
    e.FPalette = nullptr;
    e.ReadOnly = false;
    e.WholeSize = 0;
    e.CutTold = false;
  }
}

void ResetProjectSlots() {
  const int32_t n = SlotsInUse(Project.Count, kMaxProjectMaps);
  for (int32_t i = 1; i <= n; ++i) {
    TElProject& e = Project.ElProject[i];
    if (!e.SFFileOpen) continue;
    if (e.SFFile != nullptr) e.SFFile->Close();
    e.SFFileOpen = false;
    e.CountObj = 0;
    if (e.RankOut != nullptr) e.RankOut->Clear();
  }
  Project.KoefScreenPlace.NoData = true;
  Project.KoefBackBuf.Current = 0;
  Project.Count = 0;

  RastrProject.CountRastrs = 0;
  for (int32_t i = 1; i <= kMaxProjectRastrs; ++i) {
    TElRastrs& e = RastrProject.ElRastrs[i];
    if (e.PrivRastr != nullptr) e.PrivRastr->Clear();
    if (e.PrivSurf != nullptr) e.PrivSurf->Clear();
  }
}

void FreeProjectSlots() {
  for (int32_t i = 1; i <= kMaxProjectMaps; ++i) {
    TElProject& e = Project.ElProject[i];
    if (e.SFFile != nullptr) FreeSFFile(e.SFFile);  // closes an open map first
    e.CreateSFFile = false;
    e.SFFileOpen = false;
    delete e.RankOut;
    e.RankOut = nullptr;
  }
  for (int32_t i = 1; i <= kMaxProjectRastrs; ++i) {
    TElRastrs& e = RastrProject.ElRastrs[i];
    ReleaseInterface(e.RasterView);
    ReleaseInterface(e.FRaster);
    ReleaseInterface(e.FPalette);
    delete e.PrivRastr;
    e.PrivRastr = nullptr;
    delete e.PrivSurf;
    e.PrivSurf = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Raster files cut short

bool RasterFileCut(const TElRastrs& E) {
  if (E.WholeSize <= 0 || E.FileName.empty()) return false;
  const int64_t size = sys::FileSize(E.FileName);
  return size >= 0 && size < E.WholeSize;
}

bool SkipCutRaster(TElRastrs& E) {
  if (!RasterFileCut(E)) return false;
  if (!E.CutTold) {
    E.CutTold = true;
    // Not in the middle of a drawing pass: after it, from the event loop.
    ui::PostCall([name = E.FileName] {
      ui::MessageBox(kRasterCutText + name, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    });
  }
  return true;
}

bool RefuseCutRasters() {
  std::string names;
  const int32_t n = std::clamp(RastrProject.CountRastrs, 0, kMaxProjectRastrs);
  for (int32_t i = 1; i <= n; ++i) {
    TElRastrs& e = RastrProject.ElRastrs[i];
    if (!RasterFileCut(e)) continue;
    e.CutTold = true;
    names += (names.empty() ? "" : "\n") + e.FileName;
  }
  if (names.empty()) return false;
  ui::MessageBox(kRasterCutText + names, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  return true;
}
