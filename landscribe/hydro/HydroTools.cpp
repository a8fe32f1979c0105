#include "landscribe/hydro/HydroTools.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/hydro/ArcHeights.h"
#include "landscribe/hydro/ContourAdjacency.h"
#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HeightSources.h"
#include "landscribe/hydro/HydroBasin.h"
#include "landscribe/hydro/HydroExport.h"
#include "landscribe/hydro/HydroHull.h"
#include "landscribe/hydro/HydroResults.h"
#include "landscribe/hydro/MouthsTracks.h"
#include "landscribe/hydro/NetworkSelect.h"
#include "landscribe/hydro/OppositeBanks.h"
#include "landscribe/hydro/PrelimDem.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "platform/sys/numtext.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"

namespace {

constexpr const char* kH = "141";
constexpr const char* kMark = "12";
constexpr const char* kName = "180";

// The window's settings as the tools read them.
double Real(const ui::Edit* E, double Default) {
  double v = Default;
  if (E == nullptr || !sys::ParseDoubleText(E->Text(), v, true)) v = Default;
  return v;
}
double Eps() { return HydroEpsSetting(); }
double MarkFormFactor() { return Real(GidroForm ? GidroForm->Edit12 : nullptr, 0.7); }
bool Checked(const ui::CheckBox* C, bool Default) { return C == nullptr ? Default : C->Checked(); }
int32_t TrackMode() { return GidroForm ? GidroForm->RadioGroup1->ItemIndex() : 3; }

TSpisok& DebugList() {
  static TSpisok own;
  TSpisok& l = HydroDebugList != nullptr ? *HydroDebugList : own;
  l.Clear();
  return l;
}

// A file the tools write: false, with its name told to the person, when it
// could not be written.
bool Saved(bool Ok, const std::string& File) {
  if (!Ok) UtilsWriteError(File);
  return Ok;
}

// The checking list of a tool ("otl.spi", "otl.txt"): told when it could
// not be written, the tool's work on the map stays.
void SaveCheckList(const TSpisok& L) {
  if (!L.SaveToFile(kHydroDebugFile)) UtilsWriteError(kHydroDebugFile);
}
void SaveCheckReport() {
  if (!WriteHydroGroupsReport("otl.txt")) UtilsWriteError("otl.txt");
}

[[nodiscard]] bool SaveSiblings(ISFFile* SF, const std::string& File) {
  const std::string name = HydroSiblingName(File, "_hydro.sf");
  return Saved(SF->SaveToFile(name.c_str()), name);
}

// A batch stopped by a file it could not write: nothing more is processed,
// and the status says that the write failed, not that the batch ended.
void StopBatch() {
  WorkMap->Close();
  ClearHydroWork();
  HydroStatus(kHydroWriteFailed);
}

std::string Count(int32_t I, int32_t N) { return std::to_string(I) + "/" + std::to_string(N); }

// The map files of the batch runs.
int32_t FileCount() { return AttrNames != nullptr ? AttrNames->Count() : 0; }

// Opens File into WorkMap on a copy of the tool's own (the map as the
// window shows it when it is open there); false, with the line that names
// the file or the copy that could not be made added to Skipped, when it
// does not open (an empty line for a map whose journal could not be put
// back: the open has told that).
[[nodiscard]] bool OpenWork(const std::string& File, std::vector<std::string>& Skipped) {
  int32_t err = 0;
  if (OpenMapObject(WorkMap, File, TMapOpenFor::Tool, err)) return true;
  Skipped.push_back(MapOpenFailureText(WorkMap, File, TMapOpenFor::Tool, err, ""));
  return false;
}

// The end of a batch run over N files: "Закончено" only when every file was
// processed; otherwise the status counts the processed ones and one message
// names every file that did not open and has not been told already.
void EndBatch(const std::vector<std::string>& Skipped, int32_t N) {
  if (Skipped.empty()) {
    HydroStatus("Закончено");
    return;
  }
  HydroStatus(kHydroBatchIncompleteText + Count(N - int32_t(Skipped.size()), N));
  std::string list;
  for (const std::string& f : Skipped)
    if (!f.empty()) list += "\n" + f;
  if (list.empty()) return;
  ui::MessageBox(kHydroCantOpenFilesText + list, std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok);
}

// A conditioning step on the work map. Its false never means a failure to
// tell: it says that the step found nothing to do there (no network, no
// chains, no crossing, no mark, no elongated area, or no work map open),
// and the steps after it then work on empty work objects, as the tools and
// batch runs are meant to; the step's own status text says what it did.
// What can fail for real, the files written, is checked where written.
void Step(bool /*FoundWork*/) {}

void Selection() {
  Step(SelectHydroAndFormChains(WorkMap, HydroRiverMask(), false, Eps(), MarkFormFactor(), true, kH, kMark, kName));
}
void SeasLakes() {
  int32_t n = 0;
  Step(AssignSeaHeights(WorkMap, HydroSeaMask(), HydroAssignSeaZero(), n, 0, kH));
  Step(AssignLakeHeights(WorkMap, HydroLakeMask(), "3122*", "344*", n, Eps(), kH, kMark));
}
void KnownHeights() {
  if (HydroGroups != nullptr) {
    Step(AssignNetworkHeightsFromMarks(WorkMap, *HydroGroups, kH, kMark, Eps()));
    Step(AssignRiverHeightsFromAreal(WorkMap, kH, *HydroGroups, Eps()));
  }
  Step(MarkSeaJunctions(WorkMap, Eps()));
}
void Interpolation() {
  int32_t n = 0;
  Step(InterpolateAlongArcs(WorkMap, DebugList(), n, Eps()));
  SaveCheckReport();
}
void Mouths() {
  TSpisok& l = DebugList();
  Step(FindMouthsAndSources(l));
  SaveCheckList(l);
  SaveCheckReport();
}
// The simple chains get the joints of their ends first: the chains are
// built without them, and the loops are walked along them.
void ChainLoops() {
  TSpisok& l = DebugList();
  if (HydroChains != nullptr)
    for (int32_t g = 1; g <= HydroChains->Count; ++g) JoinSimpleLinkEnds(*HydroChains->Group(g), Eps());
  Step(AnalyseChainLoops(l));
  SaveCheckList(l);
}
void Tracks() {
  TSpisok& l = DebugList();
  Step(FormTracks(WorkMap, l, kH, TrackMode()));
  SaveCheckList(l);
}

}  // namespace

void RunSimpleRivers() {
  int32_t n = 0;
  Step(AssignSeaHeights(WorkMap, HydroSeaMask(), HydroAssignSeaZero(), n, 0, kH));
  if (!SelectRiversAndFormChains(WorkMap, HydroRiverMask(), kH)) return;
  Step(FindContourAdjacency(WorkMap, GidroForm ? GidroForm->Edit10->Text() : "3*", kH, n, 1,
                            Real(GidroForm ? GidroForm->Edit11 : nullptr, 0.5)));
  Step(AssignHeightsFromWaterEdges(WorkMap, HydroLakeMask(), HydroReservoirMask(), Eps(), kH, kMark));
  Step(AddRiverContourCrossings(WorkMap, "2*", kH, Eps()));
  TSpisok& l = DebugList();
  Step(CheckRiversMonotonic(l, n));
  SaveCheckList(l);
}

void RunExtConditioning() {
  WorkMap->Close();
  double eps = 0, form = 0;
  if (GidroForm == nullptr || !sys::ParseDoubleText(GidroForm->Edit2->Text(), eps, true) ||
      !sys::ParseDoubleText(GidroForm->Edit12->Text(), form, true))
    return;
  const bool breakAfterAreas = Checked(GidroForm->CheckBox1, false);
  const bool oneByOne = !Checked(GidroForm->CheckBox6, true);
  const int32_t n = FileCount();
  std::vector<std::string> skipped;
  for (int32_t i = 1; i <= n; ++i) {
    const std::string file = AttrNames->GetVal(i);
    ClearHydroWork();
    HydroStatus("Обработка файла " + Count(i, n));
    if (!OpenWork(file, skipped)) continue;
    BaseSFType hdr{};
    if (!WorkMap->GetSFHdr(hdr)) {
      // A map without its header is one that could not be read: it is named
      // with the files not opened.
      WorkMap->Close();
      skipped.push_back(file);
      continue;
    }
    if (hdr.Projection == 0) {
      ui::MessageBox("Неизвестная проекция карты!", std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok);
      WorkMap->Close();
      ClearHydroWork();
      return;
    }
    const double e = hdr.Projection == 3 ? eps / 30 / 60 / 60 : eps;
    int32_t changed = 0, deleted = 0, count = 0;
    DeleteDuplicateVertices("3*", WorkMap, changed, e, deleted);
    Step(AssignSeaHeights(WorkMap, HydroSeaMask(), HydroAssignSeaZero(), count, 0, kH));
    // False only for an empty file name; a DEM that cannot be made leaves
    // the sources without DEM heights.
    if (Checked(GidroForm->CheckBox9, false)) Step(TriangulateFromRlf(WorkMap, file));
    Step(FindContourAdjacency(WorkMap, "3*", kH, count, e, form));
    Step(AssignLakeHeights(WorkMap, HydroLakeMask(), "3122*", "344*", count, e, kH, kMark));
    Step(SelectHydroAndFormChains(WorkMap, HydroRiverMask(), false, e, form, true, kH, kMark, kName));
    if (HydroGroups != nullptr) Step(AssignRiverHeightsFromAreal(WorkMap, kH, *HydroGroups, e));
    Step(MarkSeaJunctions(WorkMap, e));
    Step(ProcessRiverContourCrossings(WorkMap, "2*", kH, e));
    Step(CalcOppositeBanks(WorkMap, HydroRiverMask(), kH, form));
    Step(TransferBankInfo(WorkMap, e));
    const std::string result = HydroSiblingName(file, "_hydro.sf");
    if (breakAfterAreas) {
      if (!Saved(WriteHydroResult(WorkMap, kH, oneByOne), result) || !SaveSiblings(WorkMap, file)) return StopBatch();
      continue;
    }
    Step(InterpolateAlongArcs(WorkMap, DebugList(), count, e));
    Step(FindMouthsAndSources(DebugList()));
    if (!Saved(WriteHydroGroupsReport("otl.txt"), "otl.txt")) return StopBatch();
    TSpisok& tracks = DebugList();
    Step(FormTracks(WorkMap, tracks, kH, TrackMode()));
    const std::string trackFile = HydroSiblingName(file, "_hydro.spi");
    if (!Saved(tracks.SaveToFile(trackFile), trackFile)) return StopBatch();
    // The track list belongs to the map it was made for: without the map it
    // goes too.
    auto stopWithoutTracks = [&] {
      DeleteSpisokFiles(trackFile);
      StopBatch();
    };
    if (!Saved(WriteHydroResult(WorkMap, kH, false), result)) return stopWithoutTracks();
    // False means islands without heights to take, or spot heights that
    // could not be indexed, told by the routine itself: the map is saved
    // with the rest of its conditioning either way.
    Step(FillIslandSpotHeights(WorkMap, kH, 0.1 * e));
    if (!SaveSiblings(WorkMap, file)) return stopWithoutTracks();
    HydroStatus("Обработан  файл " + Count(i, n));
    const std::string points = HydroSiblingName(file, "_hydro.txt");
    if (Checked(GidroForm->CheckBox8, false) && !Saved(ExportHydroPoints(WorkMap, points, kH), points))
      return StopBatch();
  }
  WorkMap->Close();
  ClearHydroWork();
  EndBatch(skipped, n);
}

void RunContourMonotonicity() {
  WorkMap->Close();
  const bool oneByOne = !Checked(GidroForm ? GidroForm->CheckBox6 : nullptr, true);
  const int32_t n = FileCount();
  std::vector<std::string> skipped;
  for (int32_t i = 1; i <= n; ++i) {
    const std::string file = AttrNames->GetVal(i);
    HydroStatus("Обработка файла " + Count(i, n));
    if (!OpenWork(file, skipped)) continue;
    if (SelectHydroAndFormChains(WorkMap, HydroRiverMask(), true, 1e-5, MarkFormFactor(), true, kH, kMark, kName) &&
        HydroGroups != nullptr) {
      TSpisok& l = DebugList();
      for (int32_t g = 1; g <= HydroGroups->Count; ++g)
        if (TGroupLinkExt* G = HydroGroups->Group(g)) FillGroupHeights(*G, l);
      HydroStatus("Запись точек в файл...");
      if (!Saved(WriteHydroResult(WorkMap, kH, oneByOne), HydroSiblingName(file, "_hydro.sf"))) return StopBatch();
    }
    if (!SaveSiblings(WorkMap, file)) return StopBatch();
    HydroStatus("Обработан  файл " + Count(i, n));
    ClearHydroWork();
  }
  WorkMap->Close();
  EndBatch(skipped, n);
}

void WireHydroTools(TGidroForm& F) {
  auto wire = [](auto* B, void (*Fn)()) { B->OnClick = [Fn] { ClickHydroCommand(Fn); }; };
  wire(F.BitBtn1, RunSimpleRivers);
  wire(F.Button13, ChainLoops);
  wire(F.Button17, Selection);
  wire(F.Button18, SeasLakes);
  wire(F.Button19, KnownHeights);
  wire(F.Button20, [] { Step(ProcessRiverContourCrossings(WorkMap, "2*", kH, Eps())); });
  wire(F.Button1, [] {
    Step(CalcOppositeBanksAllPairs(WorkMap, HydroRiverMask(), kH, MarkFormFactor()));
    Step(TransferBankInfo(WorkMap, Eps()));
  });
  wire(F.Button24, Interpolation);
  wire(F.Button21, Mouths);
  wire(F.Button22, Tracks);
  wire(F.Button23, RunExtConditioning);
  wire(F.Button25, [] { Step(SelectRiversAndFormChains(WorkMap, HydroRiverMask(), kH)); });
  wire(F.Button26, [] {
    int32_t n = 0;
    Step(FindContourAdjacency(WorkMap, "3*", kH, n, Eps(), MarkFormFactor()));
  });
  wire(F.Button27, [] {
    if (AttrNames != nullptr && AttrNames->Count() > 0) Step(TriangulateFromRlf(WorkMap, AttrNames->GetVal(1)));
  });
  wire(F.Button28, [] { Step(CalcOppositeBanksAllPairs(WorkMap, "311*", kH, 0.7)); });
  wire(F.SpeedButton1, RunContourMonotonicity);
  wire(F.Button3, [] {
    int64_t d = 200;
    if (GidroForm != nullptr && !sys::ParseIntText(GidroForm->Edit13->Text(), d)) return;
    // The boundary tools give up silently with fewer than three height
    // points; a boundary that cannot be saved is told by the routine.
    (void)BuildHydroHull(WorkMap, int32_t(std::clamp<int64_t>(d, 0, INT32_MAX)));
  });
  wire(F.Button5, [] { (void)BuildConvexHydroHull(WorkMap); });  // as the concave one above
}
