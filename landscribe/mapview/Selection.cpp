#include "landscribe/mapview/Selection.h"

#include <new>

#include "geokern/api/indices.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MessagePump.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

int32_t SelCaptureInclusion = 1;
gdi::Color SelObjectColor = 0x8000FF;  // red 255, green 0, blue 128
gdi::Color SelHoleColor = 0x00FFFF;    // red 255, green 255, blue 0
int32_t SelLineWidth = 2;
bool SelListChanged = false;
TSelCounters SelCounters;

namespace {

ISelectionView* gView = nullptr;
bool gBusy = false;
bool gStop = false;
// The running operation has told of a write it could not make.
bool gWriteFailureTold = false;
// The guard over the open maps of the running operation: its first
// refused write into any of them ends it.
const TMapGuard* gGuard = nullptr;

void Empty(TIntIntCont* List, void* Index);
void AddMerge(TIntIntCont* List, void* Index, const TIntIntCont* Cands);

}  // namespace

void SetSelectionView(ISelectionView* View) { gView = View; }
ISelectionView* SelectionView() { return gView; }

void SelRedrawMap() { RedrawMap(); }

void RequestMainWindow() {
  ShowMainFormRequest = true;
  SelRedrawMap();
}

void StartSelectInArea() {
  SelectInAreaMode = true;
  ToolsChanged = 2;
}

void SelStatus(const std::string& Text) {
  if (gView != nullptr) gView->SetStatus(Text);
}

ISFFile* SelMap(int32_t N) {
  if (N < 1 || N > Project.Count || N > kMaxProjectMaps) return nullptr;
  const TElProject& el = Project.ElProject[N];
  return el.SFFileOpen ? el.SFFile : nullptr;
}

int64_t SelPairKey(const TPoint& P) { return SelKey(P.Y, P.X); }

void SelPumpMessages() { PumpMessagesSometimes(); }

bool SelOperationBusy() { return gBusy; }

void RequestSelStop() {
  if (gBusy) gStop = true;
}

bool SelStopRequested() { return gStop; }

std::function<void()> OnSelMessages;

bool SelKeepGoing() {
  SelPumpMessages();
  if (OnSelMessages) OnSelMessages();
  // After a refused write the maps go back as they were kept: whatever the
  // operation did after it would be undone, and told of again object by
  // object.
  return !gStop && !gWriteFailureTold && (gGuard == nullptr || !gGuard->Failing());
}

std::string StoppedEditText(int32_t Changed) { return kStoppedEditText + std::to_string(Changed); }

void SelEditStatus(const std::string& Done, int32_t Changed) {
  SelStatus(gStop ? StoppedEditText(Changed) : Done);
}

void SelSearchStatus(const std::string& Done) {
  SelStatus(gStop ? kStoppedSearchText + std::to_string(SelObjects != nullptr ? SelObjects->Count() : 0) : Done);
}

namespace {

// The selection as it was before an operation, to come back with the maps.
struct TSelSnapshot {
  TIntIntCont Objects, Holes;
  void Take() {
    if (SelObjects != nullptr) Objects.CopyFrom(*SelObjects);
    if (SelHoles != nullptr) Holes.CopyFrom(*SelHoles);
  }
  void PutBack() const {
    Empty(SelObjects, SelObjectsIndex);
    Empty(SelCandidates, SelCandidatesIndex);
    AddMerge(SelObjects, SelObjectsIndex, &Objects);
    Empty(SelHoles, SelHolesIndex);
    Empty(SelHoleCandidates, SelHoleCandidatesIndex);
    AddMerge(SelHoles, SelHolesIndex, &Holes);
    RebuildHoleOwnerIndex();
    RecountSelection();
  }
};

}  // namespace

void TellSelWriteFailure(const std::string& Text) {
  gWriteFailureTold = true;
  // The file that refused the write and why, as the guard's own message
  // says them.
  ui::MessageBox(Text + TMapGuard::WhyOfRunning(Text), std::string(), ui::MsgKind::Error);
}

bool RunSelOperation(const std::function<void()>& Op) {
  if (gBusy) return false;
  // A command of another tool window works on the same maps: this one
  // waits for it instead of running inside it.
  if (RefusedWhileCommandRuns()) return false;
  // A stop asked for this operation ends with it and never reaches the
  // next one.
  const auto settle = [] {
    gGuard = nullptr;
    gBusy = false;
    gStop = false;
    gWriteFailureTold = false;
  };
  gBusy = true;
  gStop = false;
  gWriteFailureTold = false;
  const TCommandRun running;
  // The open maps are kept before the operation: one whose write fails on
  // any of them puts them all back as they were, unsaved edits included,
  // and the selection with them, rather than leave part of its work. (A
  // stop asked for by the person keeps what was done.)
  TMapGuard guard(SelStatus);
  if (!guard.KeepOpenMaps()) {
    settle();
    return true;
  }
  TSelSnapshot selection;
  selection.Take();
  gGuard = &guard;
  try {
    Op();
  } catch (const std::bad_alloc&) {
    // Memory the operation could not have: the maps and the selection as
    // they were, and the person told, rather than an exception out of the
    // window's button.
    guard.PutBack();
    selection.PutBack();
    SelStatus(kSelNotDoneText);
    ui::MessageBox(kSelNoMemoryText, std::string(), ui::MsgKind::Error);
    SelRedrawMap();
    settle();
    return true;
  } catch (...) {
    settle();
    throw;
  }
  bool putBack = true;
  if (gWriteFailureTold) {
    // The operation has told its failed write itself: not told again.
    guard.PutBack();
    SelStatus(kSelNotDoneText);
  } else {
    putBack = guard.Told(kSelMapNotWrittenText);
  }
  if (putBack) {
    selection.PutBack();
    SelRedrawMap();
  }
  settle();
  return true;
}

void CountLocalisation(int32_t Loc, TSelCounters& C) {
  switch (Loc) {
    case 1: ++C.Points; break;
    case 2: case 8: ++C.Lines; break;
    case 3: case 9: ++C.Areas; break;
    case 4: case 7: ++C.Texts; break;
    default: break;
  }
}

void RecountSelection() {
  TSelCounters c;
  if (SelObjects != nullptr) {
    c.Total = SelObjects->Count();
    for (int32_t i = 1; i <= SelObjects->Count(); ++i) {
      const TPoint p = SelObjects->GetVal(i);
      ISFFile* sf = SelMap(p.Y);
      if (sf != nullptr && sf->GetNumbObject(p.X)) CountLocalisation(sf->GetLoc(), c);
    }
  }
  if (SelHoles != nullptr) {
    for (int32_t i = 1; i <= SelHoles->Count(); ++i) {
      int32_t rec = 0, map = 0, contour = 0;
      if (!UnpackMapZap(SelHoles->GetVal(i), rec, map, contour)) continue;
      ISFFile* sf = SelMap(map);
      if (sf != nullptr && contour > 0 && sf->GetNumbObject(rec) && sf->GetLoc() == 9) ++c.Holes;
    }
  }
  SelCounters = c;
  SelListChanged = true;
  if (gView != nullptr) {
    gView->ShowCounters(c);
    gView->SelectionRecounted();
  }
}

namespace {

void Empty(TIntIntCont* List, void* Index) {
  if (List != nullptr) List->Clear();
  if (Index != nullptr) ClearII64(Index);
}

// Appends every candidate that is new to the list, its position stored in
// the index; the candidates are left as they are.
void AddMerge(TIntIntCont* List, void* Index, const TIntIntCont* Cands) {
  if (List == nullptr || Index == nullptr || Cands == nullptr) return;
  for (int32_t i = 1; i <= Cands->Count(); ++i) {
    const TPoint p = Cands->GetVal(i);
    // A pair the list cannot take leaves the index too, so that both agree.
    if (InsertII64(Index, SelPairKey(p), List->Count() + 1) && !List->AddVal(p)) DeleteII64(Index, SelPairKey(p));
  }
}

// Marks the selected candidates, compacts the list from the end and
// rebuilds its index once.
void RemoveMerge(TIntIntCont* List, void* Index, const TIntIntCont* Cands) {
  if (List == nullptr || Index == nullptr || Cands == nullptr) return;
  bool any = false;
  for (int32_t i = 1; i <= Cands->Count(); ++i) {
    int32_t pos = 0;
    if (FindII64(Index, SelPairKey(Cands->GetVal(i)), &pos) && pos >= 1 && pos <= List->Count()) {
      List->SetVal(pos, TPoint{-1, -1});
      any = true;
    }
  }
  if (!any) return;
  // One pass from the front keeps the order; the list is rewritten in place.
  TPoint* a = List->GetPointerToSimpleMetric();
  const int32_t n = List->Count();
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i)
    if (a[i].X != -1) a[k++] = a[i];
  // Positions k + 1..n exist, so each removal from the end succeeds.
  for (int32_t i = n; i > k; --i) (void)List->DelVal(i);
  ClearII64(Index);
  // Pairs are unique in the list, and the index was cleared above.
  for (int32_t i = 1; i <= List->Count(); ++i) (void)InsertII64(Index, SelPairKey(List->GetVal(i)), i);
}

bool AskLoss(const TIntIntCont* List) {
  int32_t limit = 0;
  if (gView == nullptr || List == nullptr || !gView->LossLimit(limit)) return true;
  if (limit >= List->Count()) return true;
  return ui::MessageBox(kLossQuestionText, "", ui::MsgKind::Confirmation, ui::MsgButtons::OkCancel) == ui::mrOk;
}

}  // namespace

void ClearObjectSelection() {
  Empty(SelObjects, SelObjectsIndex);
  Empty(SelCandidates, SelCandidatesIndex);
  RecountSelection();
  SelStatus("");
}

void ClearHoleSelection() {
  Empty(SelHoles, SelHolesIndex);
  if (SelHoleObjectsIndex != nullptr) ClearII64(SelHoleObjectsIndex);
  Empty(SelHoleCandidates, SelHoleCandidatesIndex);
  RecountSelection();
  SelStatus("");
}

void ClearSelection() {
  ClearObjectSelection();
  ClearHoleSelection();
}

void AddCandidate(int32_t Rec, int32_t Map) {
  const TPoint p{Rec, Map};
  if (SelCandidates != nullptr && SelCandidatesIndex != nullptr && InsertII64(SelCandidatesIndex, SelPairKey(p), 0) &&
      !SelCandidates->AddVal(p))
    DeleteII64(SelCandidatesIndex, SelPairKey(p));
}

void AddHoleCandidate(int32_t Rec, int32_t PackedMap) {
  const TPoint p{Rec, PackedMap};
  if (SelHoleCandidates != nullptr && SelHoleCandidatesIndex != nullptr &&
      InsertII64(SelHoleCandidatesIndex, SelPairKey(p), 0) && !SelHoleCandidates->AddVal(p))
    DeleteII64(SelHoleCandidatesIndex, SelPairKey(p));
}

void ClearCandidates() { Empty(SelCandidates, SelCandidatesIndex); }
void ClearHoleCandidates() { Empty(SelHoleCandidates, SelHoleCandidatesIndex); }

void AddCandidatesToSelection() {
  AddMerge(SelObjects, SelObjectsIndex, SelCandidates);
  RecountSelection();
  ClearCandidates();
}

void RemoveCandidatesFromSelection() {
  RemoveMerge(SelObjects, SelObjectsIndex, SelCandidates);
  RecountSelection();
  ClearCandidates();
}

bool ConfirmSelectionLoss() { return AskLoss(SelObjects); }

void ReplaceSelectionByCandidates() {
  if (!ConfirmSelectionLoss()) return;
  Empty(SelObjects, SelObjectsIndex);
  AddCandidatesToSelection();
}

void AddHoleCandidatesToSelection() {
  AddMerge(SelHoles, SelHolesIndex, SelHoleCandidates);
  RebuildHoleOwnerIndex();
  RecountSelection();
  ClearHoleCandidates();
}

void RemoveHoleCandidatesFromSelection() {
  if (SelHoleCandidates != nullptr && SelHoleCandidates->Count() > 0) {
    RemoveMerge(SelHoles, SelHolesIndex, SelHoleCandidates);
    RebuildHoleOwnerIndex();
  }
  RecountSelection();
  ClearHoleCandidates();
}

bool ConfirmHoleSelectionLoss() { return AskLoss(SelHoles); }

void ReplaceHoleSelectionByCandidates() {
  if (!ConfirmHoleSelectionLoss()) return;
  Empty(SelHoles, SelHolesIndex);
  AddHoleCandidatesToSelection();
}

void RebuildHoleOwnerIndex() {
  if (SelHoleObjectsIndex == nullptr) return;
  ClearII64(SelHoleObjectsIndex);
  if (SelHoles == nullptr) return;
  TPoint prev{0, 0};
  for (int32_t i = 1; i <= SelHoles->Count(); ++i) {
    int32_t rec = 0, map = 0, contour = 0;
    if (!UnpackMapZap(SelHoles->GetVal(i), rec, map, contour)) continue;
    const TPoint owner{rec, map};
    if (i > 1 && owner.X == prev.X && owner.Y == prev.Y) continue;
    (void)InsertII64(SelHoleObjectsIndex, SelPairKey(owner), 0);  // an owner already there stays
    prev = owner;
  }
}

void SpisokToCandidates(const TSpisok& List) {
  ClearCandidates();
  for (int32_t i = 1; i <= List.Count(); ++i) {
    TElSpis el{};
    List.Get(i, el);
    AddCandidate(el.NumbZap, el.NumbMapInProject);
  }
}

bool AppendToSelection(int32_t Rec, int32_t Map) {
  if (SelObjects == nullptr || SelObjectsIndex == nullptr) return false;
  const TPoint p{Rec, Map};
  if (!InsertII64(SelObjectsIndex, SelPairKey(p), SelObjects->Count() + 1)) return false;
  if (SelObjects->AddVal(p)) return true;
  DeleteII64(SelObjectsIndex, SelPairKey(p));
  return false;
}
