/*
 * Lets the user change the visibility and order of the open maps and rasters directly in the
 * project tables, and keeps a record from which the changes can be taken back. ShowNavigatWindow
 * fills the window through FormActivate, which also stores the starting visibility and empties the
 * exchange records. Line i of a list stands for slot i + 1, so a move swaps the two lines and the
 * two slots together. A map move goes through ExchangeMapSlots, which renumbers the selections and
 * other holders of map numbers, while a raster move touches only the raster table. The modal
 * result then decides between redrawing, fitting a map and doing nothing.
 */
#include "landscribe/mapview/settings/NavigatForm.h"

#include <utility>

#include "geokern/api/indices.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/UnDo.h"
#include "landscribe/mapview/view/Navigation.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/flow/FlowInfo.h"
#include "landscribe/mapview/MouseState.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "platform/ui/interaction.h"

TNavigatForm* NavigatForm = nullptr;

namespace {

// Holes pack the contour into the map field: map + 10000 x contour.
constexpr int32_t kHoleMapStep = 10000;

// The map field fills the upper 32 bits and the record is added below it, so map 2 with record 5
// gives 8589934597. For hole lists the packed field goes in whole, contour included.
int64_t Key(int32_t Map, int32_t Rec) { return (int64_t(Map) << 32) + Rec; }

// The pairs (record, map field) of a selection list renumbered, and their
// index keyed again with the values it held.
void RenumberList(TIntIntCont* List, void* Index, bool Holes, int32_t A, int32_t B) {
  // A list that was not created has nothing to renumber. A list without an index is still
  // renumbered, and only the key changes are left out.
  if (List == nullptr) return;
  struct Entry {
    int64_t OldKey, NewKey;
    int32_t Value;
    bool Found;
  };
  std::vector<Entry> keys;
  for (int32_t i = 1; i <= List->Count(); ++i) {
    TPoint p = List->GetVal(i);
    // The contour must survive the exchange, so only the remainder is renumbered: with slots 2 and
    // 3 exchanged, 50002 splits into map 2 and contour 5 and becomes 50003.
    const int32_t map = Holes ? p.Y % kHoleMapStep : p.Y;
    const int32_t moved = SwappedMapNumber(map, A, B);
    if (moved == map) continue;
    const int32_t field = p.Y - map + moved;
    Entry e{Key(p.Y, p.X), Key(field, p.X), 0, false};
    // The value is read here because the old key is deleted before the new one is written. An
    // entry the index does not know stays marked as not found and is not added later.
    if (Index != nullptr) e.Found = FindII64(Index, e.OldKey, &e.Value);
    keys.push_back(e);
    p.Y = field;
    // The entry is rewritten at its own position, so the order and length of the list stay the
    // same.
    List->SetVal(i, p);
  }
  if (Index == nullptr) return;
  // All old keys go before any new one is written: A and B trade places.
  for (const Entry& e : keys)
    if (e.Found) DeleteII64(Index, e.OldKey);
  for (const Entry& e : keys)
    if (e.Found) (void)InsertII64(Index, e.NewKey, e.Value);  // a new key already there keeps its entry
}

// The objects owning selected holes, keyed by their plain map number.
void RenumberHoleOwners(int32_t A, int32_t B) {
  // Must run after SelHoles itself was renumbered, since the old owner keys are worked out
  // backwards from the new map numbers. The exchange is its own inverse, so SwappedMapNumber also
  // leads from the new number to the old one.
  if (SelHoles == nullptr || SelHoleObjectsIndex == nullptr) return;
  std::vector<std::pair<int64_t, int64_t>> moves;
  std::vector<int32_t> values;
  for (int32_t i = 1; i <= SelHoles->Count(); ++i) {
    const TPoint p = SelHoles->GetVal(i);  // already renumbered
    const int32_t map = p.Y % kHoleMapStep;
    const int32_t old = SwappedMapNumber(map, A, B);
    if (old == map) continue;
    int32_t v = 0;
    if (!FindII64(SelHoleObjectsIndex, Key(old, p.X), &v)) continue;
    bool seen = false;
    // Several selected holes may belong to one object and share its key. The index is not changed
    // until the loop ends, so the lookup would succeed for each of them, and the key must be
    // collected only once.
    for (const auto& m : moves) seen = seen || m.first == Key(old, p.X);
    if (seen) continue;
    moves.push_back({Key(old, p.X), Key(map, p.X)});
    values.push_back(v);
  }
  for (const auto& m : moves) DeleteII64(SelHoleObjectsIndex, m.first);
  for (size_t i = 0; i < moves.size(); ++i)
    (void)InsertII64(SelHoleObjectsIndex, moves[i].second, values[i]);  // a new key already there keeps its entry
}

void SwapNumber(int32_t& N, int32_t A, int32_t B) { N = SwappedMapNumber(N, A, B); }

std::string WithoutFolder(const std::string& F) {
  const size_t s = F.find_last_of("/\\");
  return s == std::string::npos ? F : F.substr(s + 1);
}

std::string LineText(int32_t N, const std::string& File) { return "  " + std::to_string(N) + "    " + WithoutFolder(File); }

// The first checked line selected (line 2 first when it is the first).
void SelectFirstChecked(ui::CheckListBox& L) {
  for (int i = 0; i < L.Count(); ++i)
    if (L.Checked(i)) {
      if (i == 0 && L.Count() > 1) L.SetItemIndex(1);
      L.SetItemIndex(i);
      return;
    }
}

// Text and check mark change places together. The selected line is not moved; callers set it
// afterwards.
void SwapLines(ui::CheckListBox& L, int I, int J) {
  const std::string t = L.Item(I);
  const bool c = L.Checked(I);
  L.SetItem(I, L.Item(J));
  L.SetChecked(I, L.Checked(J));
  L.SetItem(J, t);
  L.SetChecked(J, c);
}

}  // namespace

// Numbers other than A and B pass through unchanged. Applying it twice gives back the first
// number, which both Cancel and the hole owners rely on.
int32_t SwappedMapNumber(int32_t N, int32_t A, int32_t B) { return N == A ? B : N == B ? A : N; }

void ExchangeMapSlots(int32_t A, int32_t B) {
  // Slots count from 1. The upper limit is the size of the table rather than the number of open
  // maps, so callers must check Project.Count themselves, as MoveMap does.
  if (A == B || A < 1 || B < 1 || A > kMaxProjectMaps || B > kMaxProjectMaps) return;
  std::swap(Project.ElProject[A], Project.ElProject[B]);
  if (MapUnDo != nullptr) MapUnDo->ExchangeMaps(A, B);
  RenumberList(SelObjects, SelObjectsIndex, false, A, B);
  RenumberList(SelCandidates, SelCandidatesIndex, false, A, B);
  RenumberList(SelHoles, SelHolesIndex, true, A, B);
  RenumberList(SelHoleCandidates, SelHoleCandidatesIndex, true, A, B);
  // Reads the new numbers from SelHoles, so it has to follow the renumbering of that list above.
  RenumberHoleOwners(A, B);
  // The found objects are (map, record) pairs.
  for (int32_t i = 1; FoundObjects != nullptr && i <= FoundObjects->Count(); ++i) {
    TPoint p = FoundObjects->GetVal(i);
    p.X = SwappedMapNumber(p.X, A, B);
    FoundObjects->SetVal(i, p);
  }
  // Plain map numbers follow their map: if map 2 was active and slots 2 and 3 were exchanged, 3 is
  // active now. A number that names neither slot, such as 0, stays.
  SwapNumber(Project.ActiveMap, A, B);
  SwapNumber(Project.ActiveMapBuf, A, B);
  SwapNumber(ActiveMapBuf, A, B);
  SwapNumber(NewObjectMap, A, B);
  SwapNumber(LastTinMap, A, B);
  // The attribute view's index names objects by their map slots.
  ExchangeFlowMaps(A, B);
  // The kept views hold one transform per map slot.
  auto views = [&](KoefAfType* K) { std::swap(K[A], K[B]); };
  for (TKoefScreenPlace& v : SavedViews) views(v.KoefLocScr);
  views(Project.KoefScreenPlace.KoefLocScr);
  for (auto& v : Project.KoefBackBuf.KoefLocScr) views(v);
  // The selected-objects window's list shows map numbers: it is refilled.
  SelListChanged = true;
}

TNavigatForm::TNavigatForm() {
  SetCaption("Управление видимостью проекта");
  SetClientSize(560, 420);
  auto* maps = new ui::Label(this, " Карты (кл.H) ");
  maps->SetBounds(10, 6, 260, 16);
  ListBox1 = new ui::CheckListBox(this);
  ListBox1->SetBounds(10, 26, 260, 300);
  auto button = [this](const char* Cap, int L, int T) {
    auto* b = new ui::SpeedButton(this);
    b->SetCaption(Cap);
    // A caption of a single character, "^" or "v", gets a narrow button of 28; longer captions get
    // 80.
    b->SetBounds(L, T, Cap[1] == 0 ? 28 : 80, 26);
    return b;
  };
  SpeedButtonAllOn = button("Все вкл.", 10, 332);
  SpeedButtonAllOf = button("Все выкл.", 96, 332);
  SpeedButton1 = button("^", 200, 332);
  SpeedButton2 = button("v", 234, 332);
  auto* rasters = new ui::Label(this, " Растры (кл.R) ");
  rasters->SetBounds(290, 6, 260, 16);
  ListBoxR = new ui::CheckListBox(this);
  ListBoxR->SetBounds(290, 26, 260, 300);
  SpeedButton3 = button("^", 290, 332);
  SpeedButton4 = button("v", 324, 332);
  SpeedButton5 = button("Все вкл.", 384, 332);
  SpeedButton6 = button("Все выкл.", 470, 332);
  BitBtnShow = new ui::Button(this, "Показать лист");
  BitBtnShow->SetBounds(10, 380, 130, 27);
  BitBtnShow->Default = true;
  BitBtnCancel = new ui::Button(this, "Cancel");
  BitBtnCancel->SetBounds(370, 380, 85, 27);
  BitBtnCancel->Cancel = true;
  BitBtnOK = new ui::Button(this, "OK");
  BitBtnOK->SetBounds(465, 380, 85, 27);
  ListBox1->OnClick = [this] { ListBox1Click(); };
  ListBoxR->OnClick = [this] { ListBox1Click(); };
  SpeedButton1->OnClick = [this] { SpeedButtonUpClick(); };
  SpeedButton2->OnClick = [this] { SpeedButtonDownClick(); };
  SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
  SpeedButton4->OnClick = [this] { SpeedButton4Click(); };
  SpeedButtonAllOn->OnClick = [this] { SpeedButtonAllOnClick(); };
  SpeedButtonAllOf->OnClick = [this] { SpeedButtonAllOfClick(); };
  SpeedButton5->OnClick = [this] { SpeedButton5Click(); };
  SpeedButton6->OnClick = [this] { SpeedButton6Click(); };
  BitBtnShow->OnClick = [this] { BitBtnShowClick(); };
  BitBtnOK->OnClick = [this] { BitBtnOKClick(); };
  BitBtnCancel->OnClick = [this] { BitBtnCancelClick(); };
  OnActivate = [this] { FormActivate(); };
  Center();
}

// The handler holds a pointer to this object, so it is removed before the base class is torn down.
TNavigatForm::~TNavigatForm() { OnActivate = nullptr; }

// Takes the present state as the one Cancel returns to. The visibility vectors have one element
// more than there are slots, so they are indexed from 1 like the tables, and the exchange records
// start empty because the lists now show the slots as they are.
void TNavigatForm::FormActivate() {
  ListBox1->Clear();
  MapVisible.assign(size_t(Project.Count) + 1, false);
  for (int32_t i = 1; i <= Project.Count; ++i) {
    ListBox1->AddItem(LineText(i, Project.ElProject[i].FileName));
    ListBox1->SetChecked(i - 1, Project.ElProject[i].SFFileVisible);
    MapVisible[size_t(i)] = Project.ElProject[i].SFFileVisible;
  }
  SelectFirstChecked(*ListBox1);
  ListBoxR->Clear();
  RasterVisible.assign(size_t(RastrProject.CountRastrs) + 1, false);
  for (int32_t i = 1; i <= RastrProject.CountRastrs; ++i) {
    ListBoxR->AddItem(LineText(i, RastrProject.ElRastrs[i].FileName));
    ListBoxR->SetChecked(i - 1, RastrProject.ElRastrs[i].Visible);
    RasterVisible[size_t(i)] = RastrProject.ElRastrs[i].Visible;
  }
  SelectFirstChecked(*ListBoxR);
  MapSwaps.clear();
  RasterSwaps.clear();
}

// Without a selected line the active map stays as it was.
void TNavigatForm::ListBox1Click() {
  const int i = ListBox1->ItemIndex();
  if (i >= 0) Project.ActiveMap = i + 1;
}

// Stops at the shorter of list and table, so a list that no longer matches the project cannot
// write past the open maps.
void TNavigatForm::WriteMapStates() {
  for (int i = 0; i < ListBox1->Count() && i < Project.Count; ++i)
    Project.ElProject[i + 1].SFFileVisible = ListBox1->Checked(i);
}

void TNavigatForm::WriteRasterStates() {
  for (int i = 0; i < ListBoxR->Count() && i < RastrProject.CountRastrs; ++i)
    RastrProject.ElRastrs[i + 1].Visible = ListBoxR->Checked(i);
}

// Step is -1 for up and 1 for down. Without a selection, or at either end of the list, nothing
// happens. With the second line selected, up gives i = 1 and j = 0, exchanges slots 2 and 1 and
// records that pair for Cancel.
void TNavigatForm::MoveMap(int Step) {
  const int i = ListBox1->ItemIndex(), j = i + Step;
  if (i < 0 || j < 0 || j >= ListBox1->Count() || j >= Project.Count) return;
  SwapLines(*ListBox1, i, j);
  ExchangeMapSlots(i + 1, j + 1);
  MapSwaps.push_back({i + 1, j + 1});
  // The selection follows the moved map, so repeated presses carry the same map further.
  ListBox1->SetItemIndex(j);
  // Check marks set by hand may not have reached the table yet; writing them now makes every slot
  // agree with its line again.
  WriteMapStates();
}

void TNavigatForm::MoveRaster(int Step) {
  const int i = ListBoxR->ItemIndex(), j = i + Step;
  if (i < 0 || j < 0 || j >= ListBoxR->Count() || j >= RastrProject.CountRastrs) return;
  SwapLines(*ListBoxR, i, j);
  // Only the table entries are exchanged here; no other holder of raster numbers is updated,
  // unlike with maps.
  std::swap(RastrProject.ElRastrs[i + 1], RastrProject.ElRastrs[j + 1]);
  RasterSwaps.push_back({i + 1, j + 1});
  ListBoxR->SetItemIndex(j);
  WriteRasterStates();
}

void TNavigatForm::SpeedButtonUpClick() { MoveMap(-1); }
void TNavigatForm::SpeedButtonDownClick() { MoveMap(1); }
void TNavigatForm::SpeedButton3Click() { MoveRaster(-1); }
void TNavigatForm::SpeedButton4Click() { MoveRaster(1); }

// The table is changed at once and not only on OK. Cancel can still restore it, because the
// starting states are kept in MapVisible.
void TNavigatForm::SpeedButtonAllOnClick() {
  for (int i = 0; i < ListBox1->Count(); ++i) ListBox1->SetChecked(i, true);
  WriteMapStates();
}

void TNavigatForm::SpeedButtonAllOfClick() {
  for (int i = 0; i < ListBox1->Count(); ++i) ListBox1->SetChecked(i, false);
  WriteMapStates();
}

void TNavigatForm::SpeedButton5Click() {
  for (int i = 0; i < ListBoxR->Count(); ++i) ListBoxR->SetChecked(i, true);
  WriteRasterStates();
}

void TNavigatForm::SpeedButton6Click() {
  for (int i = 0; i < ListBoxR->Count(); ++i) ListBoxR->SetChecked(i, false);
  WriteRasterStates();
}

void TNavigatForm::BitBtnShowClick() {
  const int i = ListBox1->ItemIndex();
  // Without a selected and checked line the message is shown and no modal result is set, so the
  // window stays open.
  if (i < 0 || !ListBox1->Checked(i)) {
    ui::MessageBox(kSheetNotShownText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return;
  }
  WriteMapStates();
  Project.ActiveMap = i + 1;
  // This result makes ShowNavigatWindow fit the map that was just made active.
  SetModalResult(ui::mrYes);
}

void TNavigatForm::BitBtnOKClick() {
  WriteMapStates();
  WriteRasterStates();
  SetModalResult(ui::mrOk);
}

void TNavigatForm::BitBtnCancelClick() {
  // The exchanges taken back newest first: the slots, and every number
  // that followed them, are as on activation.
  for (size_t k = MapSwaps.size(); k-- > 0;) ExchangeMapSlots(MapSwaps[k].first, MapSwaps[k].second);
  // Rasters are also taken back newest first, since exchanges that share a slot give another order
  // when undone in the order they were made.
  for (size_t k = RasterSwaps.size(); k-- > 0;)
    std::swap(RastrProject.ElRastrs[RasterSwaps[k].first], RastrProject.ElRastrs[RasterSwaps[k].second]);
  // Emptied so that another call could not apply the same exchanges again.
  MapSwaps.clear();
  RasterSwaps.clear();
  // Has to come after the exchanges are undone: MapVisible is indexed by the slots as they were on
  // activation, and only now does slot i hold that map again.
  for (int32_t i = 1; i <= Project.Count && size_t(i) < MapVisible.size(); ++i)
    Project.ElProject[i].SFFileVisible = MapVisible[size_t(i)];
  for (int32_t i = 1; i <= RastrProject.CountRastrs && size_t(i) < RasterVisible.size(); ++i)
    RastrProject.ElRastrs[i].Visible = RasterVisible[size_t(i)];
  SetModalResult(ui::mrCancel);
}

void ShowNavigatWindow() {
  if (NavigatForm == nullptr || Project.Count < 1) return;
  // The modal seam may answer without activating the window.
  NavigatForm->FormActivate();
  // Cancel falls through both branches, so nothing is redrawn or fitted from here.
  const int r = NavigatForm->ShowModal();
  if (r == ui::mrOk) {
    RedrawMap();
  } else if (r == ui::mrYes) {
    if (Project.ActiveMap >= 1 && Project.ActiveMap <= Project.Count) FitMapToWindow(Project.ActiveMap);
  }
}
