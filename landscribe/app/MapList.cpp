#include "landscribe/app/MapList.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "geokern/api/indices.h"
#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/UnDo.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapLock.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SpatialComponents.h"
#include "landscribe/mapstore/SpatialSet.h"
#include "landscribe/app/commands/MainCommands.h"
#include "landscribe/mapview/MouseState.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/flow/FlowInfo.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/trace/TraceLine.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/relief/TriangulationHooks.h"
#include "platform/gdi/bitmap.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

// The identity of a file for telling whether it is already taken: its
// canonical system path (two spellings of one file give one name).
std::string FileIdentity(const std::string& Name) {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::path(sys::ToSystemPath(Name)), ec);
  return ec ? sys::ToSystemPath(Name) : p.string();
}

// A new map set: the pairs of the old maps name nothing any more.
void ForgetSelection() {
  for (TIntIntCont* l : {SelObjects, SelHoles})
    if (l != nullptr) l->Clear();
  for (void* ix : {SelObjectsIndex, SelHolesIndex, SelHoleObjectsIndex})
    if (ix != nullptr) ClearII64(ix);
}

// A new map set: the triangulation, the line tracer's trace, the map of
// the last profile and the attribute view's index belong to the maps that
// go, and must not serve the new ones (a profile would be drawn from the
// old map's triangles).
void ForgetOldMapsWork() {
  ClearTriangulation();
  LastTinMap = 0;
  ClearTraceState();
  DropFlowIndex();
  if (FlowInfoButton != nullptr && FlowInfoButton->Down()) {
    FlowInfoButton->SetDown(false);
    ToolsChanged = 1;
  }
}

// Opens File into slot N (a fresh slot of Project), with every check of a
// newly opened map; false leaves the slot to be reused.
bool OpenIntoSlot(int32_t N, const std::string& File, int32_t& CodeErr, bool SetMetric) {
  TElProject& el = Project.ElProject[N];
  if (el.SFFile == nullptr || el.RankOut == nullptr) return false;
  el.SFFile->Close();
  el.RankOut->Clear();
  el.SFFileOpen = false;
  el.FileName = File;
  CodeErr = 0;
  if (!OpenMapObject(el.SFFile, File, TMapOpenFor::Window, CodeErr)) return false;
  el.SFFileOpen = el.SFFileVisible = true;
  if (!el.SFFile->GetSFHdr(el.BaseSF)) return false;
  if (SetMetric)
    MetricCoords = !(el.BaseSF.Projection == 3 || (el.BaseSF.Projection == 0 && !(el.BaseSF.GabaritList.Xmax > 360)));
  el.RankOut->Rank(el.SFFile, true);
  if (!VerifySheetFrame(el)) return false;
  if (!GetMapExtents(N, el.GabaritGauss)) return false;
  return CalcGaussMeter(el);
}

// Why File did not open into SF: the work copy that could not be made, a
// replacement of its files that could not be finished, or a file that is
// not a map.
std::string OpenFailureLine(const ISFFile* SF, const std::string& File, int32_t CodeErr) {
  return MapOpenFailureText(SF, File, TMapOpenFor::Window, CodeErr, kBadMapFileText);
}

// A Spatial data set is named by its geometry file.
bool IsSpatialSetName(const std::string& Name) {
  const size_t slash = Name.find_last_of("/\\"), dot = Name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string ext = UpperCaseAnsiStr(Name.substr(dot));
  return ext == ".SPATIAL" || ext == ".BSPATIAL";
}

bool IsOpenMap(const std::string& Name) {
  const std::string id = FileIdentity(Name);
  for (int32_t i = 1; i <= Project.Count; ++i)
    if (Project.ElProject[i].SFFileOpen && FileIdentity(Project.ElProject[i].FileName) == id) return true;
  return false;
}

// Imports every Spatial data set of Files into a map beside it (the import
// reports its own failures); a converted entry becomes the map's name, a
// failed one stays as it was. The import never writes over a map that is
// open: that entry stays too, so it opens nothing, and is told, unless Left
// is given: then it is left quietly and its place added to Left, for after
// the close. Only, when given, limits the import to those places. True when
// some set was made a map.
[[nodiscard]] bool ConvertSpatialSets(std::vector<std::string>& Files, bool ProgressTexts,
                                      std::vector<size_t>* Left = nullptr, const std::vector<size_t>* Only = nullptr) {
  bool any = false, made = false;
  const size_t n = Files.size();
  for (size_t i = 0; i < n; ++i) {
    std::string& f = Files[i];
    if (!IsSpatialSetName(f)) continue;
    if (Only != nullptr && std::find(Only->begin(), Only->end(), i) == Only->end()) continue;
    if (IsOpenMap(ChangeFileExt(f, "") + "###.sf")) {
      if (Left != nullptr) Left->push_back(i);
      else ui::MessageBox(kOpenMapImportText + f, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
      continue;
    }
    any = true;
    if (ProgressTexts)
      SetProgressStatus(ChangeFileExt(f, "") + "    " + std::to_string(i + 1) + "/" + std::to_string(n));
    TAttributeReader reader;
    TSpatialReader sreader;
    std::string name = f;
    if (ImportSpatialSet(name, reader, sreader)) {
      f = name;
      made = true;
    }
  }
  if (any) ClearProgressBar();
  return made;
}

void DropSlot(int32_t N) {
  TElProject& el = Project.ElProject[N];
  if (el.SFFile != nullptr) el.SFFile->Close();
  if (el.RankOut != nullptr) el.RankOut->Clear();
  el.SFFileOpen = el.SFFileVisible = false;
}

// Whether File opens as a map with a readable header, tried on a map object
// of its own, so that the open set is not touched to find out; Err as Open
// gives it, and Line why it did not open (OpenFailureLine: the map's own
// files were tried, so a work copy is none of it). Where it opens, Carry
// keeps the map's lock held after the trial's close, for the open that
// follows: the person may have been asked about a holder of another
// computer and said "Да", and a lock let go between the two would leave
// the map free for a third program in the meantime (and the open would
// then ask again, or be refused).
bool OpensAsMap(const std::string& File, int32_t& err, std::string& Line, sys::FileLock& Carry) {
  err = 0;
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  if (sf == nullptr) return false;
  BaseSFType h{};
  // Read only: a map the person may not write opens too (to be read).
  auto* file = dynamic_cast<TSFFile*>(sf);
  const bool ok = (file != nullptr ? file->OpenToRead(File.c_str(), std::string(), err)
                                   : sf->Open(File.c_str(), false, err)) &&
                  sf->GetSFHdr(h);
  if (!ok)
    Line = OpenFailureLine(
        sf, File,
        err == kOpenErrInUse || err == kOpenErrJournal || err == kOpenErrTold || err == kOpenErrReplace ? err : 0);
  // One more hold of the lock the trial holds (this process's already: no
  // question). Refused, the open that follows takes the lock itself.
  if (ok) (void)TakeMapLock(Carry, File);
  sf->Close();
  FreeSFFile(sf);
  return ok;
}

// One message naming every file of a list that did not open as a map, each
// line the reason and the file (Bad holds them so, in the list's order).
void ReportBadMapFiles(const std::vector<std::string>& Bad) {
  std::string text;
  // An empty line stands for a file whose reason has been told already.
  for (const std::string& f : Bad)
    if (!f.empty()) text += (text.empty() ? "" : "\n") + f;
  if (text.empty()) return;
  ui::MessageBox(text, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
}

// The open set as it was before a list replaced it: the files and the view.
struct TOpenSet {
  std::vector<std::string> Files;
  std::vector<KoefAfType> KoefLocScr;
  KoefAfType KoefGaussScr{};
  double KtekB = 0, KisxB = 0;
};

TOpenSet RememberOpenSet() {
  TOpenSet s;
  for (int32_t i = 1; i <= Project.Count; ++i) {
    s.Files.push_back(Project.ElProject[i].FileName);
    s.KoefLocScr.push_back(Project.ElProject[i].KoefLocScr);
  }
  s.KoefGaussScr = Project.KoefGaussScr;
  s.KtekB = KtekB;
  s.KisxB = KisxB;
  return s;
}

// Opens the remembered set again, in its view, after a list of which no
// file opened: the user keeps the maps they had.
void ReopenSet(const TOpenSet& S) {
  if (S.Files.empty()) return;
  SetWaitCursor();
  Project.Count = 0;
  for (size_t i = 0; i < S.Files.size(); ++i) {
    const int32_t slot = ++Project.Count;
    int32_t err = 0;
    if (!OpenIntoSlot(slot, S.Files[i], err, true)) {
      DropSlot(slot);
      --Project.Count;
      continue;
    }
    Project.ElProject[slot].KoefLocScr = S.KoefLocScr[i];
  }
  RestoreCursor();
  if (Project.Count == 0) return;
  NewObjectMap = 0;
  UpdateMainCaption();
  if (Project.Count == int32_t(S.Files.size()) && S.KtekB > 0 && S.KisxB > 0) {
    KtekB = S.KtekB;
    KisxB = S.KisxB;
    Project.KoefGaussScr = S.KoefGaussScr;
    UpdateZoomLimits();
    RedrawMap();
  } else {
    FitMapToWindow(1);
  }
}

}  // namespace

bool OfferToSaveChangedMaps(const std::vector<ISFFile*>& NotSaved) {
  const TSaveOutcome o = AskAndSaveChangedMaps(NotSaved);
  return o != TSaveOutcome::SaveFailed && o != TSaveOutcome::NoAnswer;
}

bool CloseAllMaps() {
  SendKeyToMainForm(ui::VK_ESCAPE);
  DelayProcessMessages(5);
  if (!OfferToSaveChangedMaps()) return false;
  // The workspace file goes while the maps are still counted: with none
  // open the map store keeps it as the record of the last session.
  (void)DeleteWorkspaceFile();  // one that stays only records the session before
  CloseAllMapFiles();
  Project.Count = 0;
  UpdateMainCaption();
  // The status bar names no map that is closed.
  if (MainStatusBar != nullptr) ClearStatusBar(MainStatusBar);
  if (MapUnDo != nullptr) MapUnDo->Clear();
  ShowUndoState();
  ClearBackBuffer();
  ClearPaintBox();
  DrawBusy = false;
  RestoreCursor();
  return true;
}

int32_t OpenMapList(std::vector<std::string>& Files) {
  // The maps open now are closed only for a list that will open: a list of
  // plain files of which none opens as a map is reported and changes nothing.
  const size_t n0 = std::min<size_t>(Files.size(), size_t(kMaxProjectMaps));
  bool spatial = false, any = false;
  std::vector<std::string> bad;
  // Maps whose journal could not be settled, or whose lock the person was
  // asked about and declined: told once, not tried again.
  std::set<std::string> told;
  // The lock of the map the trial below opened, held until the list has
  // been opened.
  sys::FileLock carried;
  for (size_t i = 0; i < n0; ++i) {
    if (IsSpatialSetName(Files[i])) {
      spatial = true;
      continue;
    }
    if (Files[i].empty()) continue;
    if (!sys::FileExists(Files[i])) {
      bad.push_back(kNoMapFileText + Files[i]);
      continue;
    }
    // One map that opens is enough to know the list will open; the open
    // below names the bad files then, so no map is opened twice more.
    int32_t err = 0;
    std::string line;
    if (OpensAsMap(Files[i], err, line, carried)) {
      any = true;
      break;
    }
    if (err == kOpenErrJournal || err == kOpenErrTold) told.insert(Files[i]);
    bad.push_back(line);
  }
  if (!spatial && !any) {
    ReportBadMapFiles(bad);
    return 0;
  }
  // The Spatial data sets are made maps while the open maps stay: a set
  // that cannot be made one (its import has said why) costs the user
  // nothing, not even maps that could not be opened again on a disk the
  // import has found full. Only a set whose map is open now waits for the
  // close.
  std::vector<size_t> afterClose;
  if (spatial) {
    const bool made = ConvertSpatialSets(Files, true, &afterClose);
    // Something will open: a plain map, a set made a map, or a set whose
    // map is open and is imported after the close.
    if (!any && !made && afterClose.empty()) {
      ReportBadMapFiles(bad);
      return 0;
    }
  }
  const TOpenSet before = RememberOpenSet();
  // The close may still be refused (no answer, a failed save): what belongs
  // to the maps open now goes only once they are closed.
  if (!CloseAllMaps()) return 0;
  ForgetSelection();
  ForgetOldMapsWork();
  if (!afterClose.empty()) (void)ConvertSpatialSets(Files, true, nullptr, &afterClose);  // a failed one is told
  if (Files.empty() || Files[0].empty()) {
    ReopenSet(before);
    return 0;
  }
  SetWaitCursor();
  Project.Count = 0;
  std::set<std::string> taken;
  bad.clear();
  const size_t n = std::min<size_t>(Files.size(), size_t(kMaxProjectMaps));
  for (size_t i = 0; i < n; ++i) {
    const std::string& f = Files[i];
    if (f.empty()) continue;
    if (!sys::FileExists(f)) {
      bad.push_back(kNoMapFileText + f);
      continue;
    }
    const std::string id = FileIdentity(f);
    if (taken.count(id) || told.count(f)) continue;
    const int32_t slot = ++Project.Count;
    int32_t err = 0;
    bool ok = OpenIntoSlot(slot, f, err, true);
    if (!ok) {
      // A map whose frame checks fail has had its own message; a Spatial
      // data set that did not import has been reported by the import.
      if (!Project.ElProject[slot].SFFileOpen && !IsSpatialSetName(f))
        bad.push_back(OpenFailureLine(Project.ElProject[slot].SFFile, f, err));
      DropSlot(slot);
      --Project.Count;
      continue;
    }
    taken.insert(id);
  }
  RestoreCursor();
  ReportBadMapFiles(bad);
  if (Project.Count > 0) {
    Project.KoefBackBuf.Current = 0;
    NewObjectMap = 0;
    UpdateMainCaption();
    FitMapToWindow(1);
    return Project.Count;
  }
  ReopenSet(before);
  return 0;
}

bool OpenMapFile(const std::string& FileName) {
  std::vector<std::string> l{FileName};
  return OpenMapList(l) == 1;
}

void AddMapList(std::vector<std::string>& Files) {
  (void)ConvertSpatialSets(Files, false);  // a set not made a map is told and opens nothing
  SetWaitCursor();
  std::set<std::string> taken;
  std::vector<std::string> bad;
  for (int32_t i = 1; i <= Project.Count; ++i) taken.insert(FileIdentity(Project.ElProject[i].FileName));
  for (const std::string& f : Files) {
    if (Project.Count >= kMaxProjectMaps) break;
    if (!sys::FileExists(f)) continue;
    const std::string id = FileIdentity(f);
    if (taken.count(id)) continue;
    const int32_t slot = Project.Count + 1;
    int32_t err = 0;
    Project.Count = slot;
    if (!OpenIntoSlot(slot, f, err, false)) {
      if (!Project.ElProject[slot].SFFileOpen && !IsSpatialSetName(f))
        bad.push_back(OpenFailureLine(Project.ElProject[slot].SFFile, f, err));
      DropSlot(slot);
      Project.Count = slot - 1;
      continue;
    }
    taken.insert(id);
  }
  Project.KoefBackBuf.Current = 0;
  RestoreCursor();
  ReportBadMapFiles(bad);
  UpdateMainCaption();
  if (Project.Count > 0) FitMapToWindow(Project.Count);
}

bool RestoreWorkspace() {
  TWorkspace w;
  if (!ReadWorkspace(w) || w.Maps.empty()) return false;
  for (const TWorkspaceMap& m : w.Maps)
    if (!sys::FileExists(m.FileName)) return false;
  SetWaitCursor();
  ForgetOldMapsWork();
  NewObjectMap = 0;
  Project.Count = 0;
  std::set<std::string> taken;
  bool ok = true;
  for (size_t i = 0; i < w.Maps.size() && ok; ++i) {
    const std::string id = FileIdentity(w.Maps[i].FileName);
    if (taken.count(id)) continue;
    const int32_t slot = ++Project.Count;
    int32_t err = 0;
    ok = OpenIntoSlot(slot, w.Maps[i].FileName, err, true);
    if (ok) {
      Project.ElProject[slot].KoefLocScr = w.Maps[i].KoefLocScr;
      taken.insert(id);
    } else if (err == kOpenErrInUse) {
      // Another program has it: the workspace is not restored, and the
      // person learns why.
      ReportBadMapFiles({OpenFailureLine(Project.ElProject[slot].SFFile, w.Maps[i].FileName, err)});
    }
  }
  // Then the rasters; the raster layer comes back where it was when they
  // carry a georeference.
  const TWorkspaceView& v = w.View;
  if (ok && !w.Rasters.empty()) {
    ok = OpenRasterList(w.Rasters);
    if (!ok)
      ReleaseOpenRasters();
    else if (RastrHasGeoRef && Project.Count > 0) {
      RastrMode = true;
      XRastrBeg = v.XRastrBeg;
      YRastrBeg = v.YRastrBeg;
      RastrScale = (v.RastrScale == 0 || v.RastrScale == -1) ? 1 : v.RastrScale;
    }
  }
  if (!ok) {
    // No half workspace: every map that opened is closed again.
    for (int32_t i = 1; i <= Project.Count; ++i) DropSlot(i);
    Project.Count = 0;
    RestoreCursor();
    return false;
  }
  const auto good = [](double k) { return std::isfinite(k) && k > 0; };
  const KoefAfType& g = w.KoefGaussScr;
  const bool viewOk = good(v.KtekB) && good(v.KisxB) && std::isfinite(g.a) && std::isfinite(g.b) &&
                      std::isfinite(g.c) && std::isfinite(g.d) && std::isfinite(g.e) && std::isfinite(g.f) &&
                      g.a * g.e - g.b * g.d != 0;
  if (std::isfinite(v.CaptionReduction) && v.CaptionReduction > 0) LabelReduction = v.CaptionReduction;
  if (std::isfinite(v.SignReduction) && v.SignReduction > 0) PointSignReduction = v.SignReduction;
  UpdateMainCaption();
  RestoreCursor();
  if (!viewOk) {
    FitMapToWindow(1);
    return true;
  }
  KtekB = v.KtekB;
  KisxB = v.KisxB;
  Project.KoefGaussScr = g;
  UpdateZoomLimits();
  if (KtekB > ZoomedInScale) ZoomedIn = true;
  InitScrollBars(MainScrollBarH, MainScrollBarV);
  UpdateScrollBars(MainScrollBarH, MainScrollBarV, ViewWidth, ViewHeight);
  RedrawState = 0;
  return true;
}

