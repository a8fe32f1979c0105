/*
 * Builds the hydrography window together with the work objects that the hydrography routines
 * borrow through global pointers, and runs hydrography commands one at a time. The objects live
 * from the end of the TGidroForm constructor to its destructor, and ClearHydroWork empties them in
 * between without replacing them. A button click passes through ClickHydroCommand to
 * RunHydroCommand, which holds a busy flag while the routine works. The routine reports through
 * HydroStatus, which also pumps window messages, so another click can arrive in the middle of a
 * run; the flag exists for that case. Settings are read from the controls when needed, with
 * defaults when there is no window.
 */
#include "landscribe/hydro/GidroUnit.h"

#include <exception>
#include <string>
#include <utility>

#include "geokern/api/indices.h"
#include "geokern/api/raster.h"
#include "landscribe/hydro/ContourAdjacency.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/kernel/MessagePump.h"
#include "landscribe/hydro/HydroTools.h"
#include "landscribe/kernel/Intersect.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpatInd.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/relief/TriangleUnit.h"
#include "platform/sys/numtext.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

// The constructor does not set this pointer; the destructor clears it.
TGidroForm* GidroForm = nullptr;

// These pointers are null until MakeWorkState and again after FreeWorkState. They are made and
// freed as one set, which lets ClearHydroWork test a single one of them.
TIntCont* HydroCodeList = nullptr;
TIntCont* HydroObjList = nullptr;
TIntCont* HydroKnownAreaList = nullptr;
TDoubleIntCont* WaterEdgeHeights = nullptr;
TDoubleDoubleCont* WaterEdgePoints = nullptr;
TArrGroupLink* HydroChains = nullptr;
TGroupLink* AreaOutlines = nullptr;
TSpisok* HydroDebugList = nullptr;
void* HydroPointIndex = nullptr;
TTriangle* HydroWorkTin = nullptr;
ITransformedRaster* HydroDem = nullptr;
TIntersect* HydroIntersect = nullptr;
TSpatInd* HydroSpatInd = nullptr;
TPolyMetric* HydroWorkMetric = nullptr;
TPolyMetric* HydroWorkMetric2 = nullptr;
TGroupLinkExt* HydroWorkGroup = nullptr;
GidroUnit::TProgress* HydroProgress = nullptr;
THydroStageWork* HydroStageWork = nullptr;

namespace {

// Guards against re-entry through the message loop, not against other threads: it is a plain bool,
// tested and set without a lock.
bool gHydroBusy = false;

// Default settings, for the routines when the window is absent.
constexpr double kDefaultEps = 1;
// These masks and the Eps above repeat the texts the constructor puts into Edit1, Edit9, Edit7,
// Edit6 and Edit2. Change both places together, or a routine will select differently with and
// without the window.
constexpr const char* kDefaultRiverMask = "311*";
constexpr const char* kDefaultLakeMask = "3121*";
constexpr const char* kDefaultReservoirMask = "344*";
constexpr const char* kDefaultSeaMask = "3123*";

// Takes the pointer by reference so that the global itself becomes null. Deleting null does
// nothing, so a repeated call is harmless.
template <class T>
void FreeObj(T*& p) {
  delete p;
  p = nullptr;
}

// Expects the pointers to be empty: it overwrites them without freeing what they held, so each
// call needs its own FreeWorkState.
void MakeWorkState() {
  HydroCodeList = new TIntCont;
  HydroObjList = new TIntCont;
  HydroKnownAreaList = new TIntCont;
  WaterEdgeHeights = new TDoubleIntCont;
  WaterEdgePoints = new TDoubleDoubleCont;
  HydroChains = new TArrGroupLink;
  AreaOutlines = new TGroupLink;
  HydroDebugList = new TSpisok;
  HydroPointIndex = CreateII64();
  HydroWorkTin = new TTriangle;
  // The work triangulation takes crossing constraint lines as they are and
  // may make flat triangles; its other parameters stay.
  int32_t perFrame = 0, expansion = 0;
  // SetParam takes the five values together, so the current ones are read first. The first, second
  // and fourth go back as read; the third becomes false and the fifth true.
  bool noEqAttr = false, verify = false, ignor = false;
  // A triangulation just made is not busy: both always answer true here.
  (void)HydroWorkTin->GetParam(perFrame, expansion, noEqAttr, verify, ignor);
  (void)HydroWorkTin->SetParam(perFrame, expansion, false, verify, true);
  HydroDem = nullptr;
  HydroIntersect = new TIntersect;
  HydroSpatInd = new TSpatInd;
  HydroWorkMetric = new TPolyMetric;
  HydroWorkMetric2 = new TPolyMetric;
  HydroWorkGroup = new TGroupLinkExt;
  HydroProgress = new GidroUnit::TProgress;
  // The work state's own reference. A borrower's matching AddRef and Release then cannot bring the
  // count to zero while the window lives.
  HydroProgress->AddRef();
  HydroStageWork = new THydroStageWork;
}

void FreeWorkState() {
  FreeObj(HydroCodeList);
  FreeObj(HydroObjList);
  FreeObj(HydroKnownAreaList);
  FreeObj(WaterEdgeHeights);
  FreeObj(WaterEdgePoints);
  FreeObj(HydroChains);
  FreeObj(AreaOutlines);
  FreeObj(HydroDebugList);
  // The index is a handle from CreateII64, so it goes back through FreeII64 and not through
  // delete.
  if (HydroPointIndex != nullptr) FreeII64(HydroPointIndex);
  HydroPointIndex = nullptr;
  FreeObj(HydroWorkTin);
  // The DEM is reference counted, so it is released here rather than deleted.
  SetHydroDem(nullptr);
  FreeObj(HydroIntersect);
  FreeObj(HydroSpatInd);
  FreeObj(HydroWorkMetric);
  FreeObj(HydroWorkMetric2);
  FreeObj(HydroWorkGroup);
  if (HydroProgress != nullptr) HydroProgress->Release();  // the one reference: frees it
  HydroProgress = nullptr;
  FreeObj(HydroStageWork);
}

// The default stands in only for a missing window or control. A text the user has emptied is
// returned empty, not replaced.
std::string EditText(ui::Edit* E, const char* Default) { return GidroForm != nullptr && E != nullptr ? E->Text() : Default; }

}  // namespace

// ---------------------------------------------------------------------------

void GidroUnit::TProgress::SetPosition(const int32_t Value) {
  // Stored before the status call, because that call pumps messages and a handler running inside
  // it may ask for the position.
  fPos = Value;
  HydroStatus("Триангуляция " + std::to_string(Value) + "%");
}

// ---------------------------------------------------------------------------

ui::Label* TGidroForm::AddLabel(ui::WinControl* Parent, std::string_view Text, int X, int Y, int W) {
  auto* l = new ui::Label(Parent, Text);
  l->SetBounds(X, Y, W, 16);
  return l;
}

ui::Edit* TGidroForm::AddEdit(ui::WinControl* Parent, std::string_view Text, int X, int Y, int W) {
  auto* e = new ui::Edit(Parent);
  e->SetBounds(X, Y, W, 21);
  e->SetText(Text);
  return e;
}

// A framed group with its title in the top left corner.
ui::Panel* TGidroForm::AddGroup(std::string_view Title, int X, int Y, int W, int H) {
  auto* g = new ui::Panel(this);
  g->SetBevelOuter(ui::Panel::Bevel::Lowered);
  g->SetBounds(X, Y, W, H);
  // The title keeps a margin of 6 on both sides: a group 180 wide gets a label 168 wide.
  AddLabel(g, Title, 6, 2, W - 12);
  return g;
}

TGidroForm::TGidroForm() {
  SetCaption("Гидрография");
  SetClientSize(850, 540);
  MainMenu1 = new ui::MainMenu(this);
  ui::MenuItem* file = MainMenu1->Items().Add("File");
  file->Add("Exit");

  // Left column: the selections.
  ui::Panel* g = AddGroup(" Eps-окрестность ", 8, 8, 180, 50);
  Edit2 = AddEdit(g, "1", 8, 22, 80);
  AddLabel(g, "М", 94, 24, 30);

  g = AddGroup(" Отбор рек ", 8, 64, 180, 50);
  AddLabel(g, "Маска", 8, 24, 50);
  Edit1 = AddEdit(g, "311*", 62, 22, 100);

  g = AddGroup(" Отбор озер и вдхр. ", 8, 120, 180, 122);
  AddLabel(g, "Озера", 8, 24, 50);
  Edit5 = AddEdit(g, "3121*", 62, 22, 100);
  AddLabel(g, "Вдхр", 8, 48, 50);
  Edit3 = AddEdit(g, "344*", 62, 46, 100);
  AddLabel(g, "Форм-фактор >", 8, 72, 90);
  Edit4 = AddEdit(g, "0.5", 102, 70, 60);
  CheckBox2 = new ui::CheckBox(g, "Остальные");
  CheckBox2->SetBounds(8, 96, 150, 20);

  // Has the same title as the group above, but HydroLakeMask and HydroReservoirMask read Edit9 and
  // Edit7 of this one.
  g = AddGroup(" Отбор озер и вдхр. ", 8, 248, 180, 122);
  AddLabel(g, "Озера", 8, 24, 50);
  Edit9 = AddEdit(g, "3121*", 62, 22, 100);
  AddLabel(g, "Вдхр", 8, 48, 50);
  Edit7 = AddEdit(g, "344*", 62, 46, 100);
  // Disabled for typing, yet its text is still what HydroReservoirMask returns.
  Edit7->SetEnabled(false);
  AddLabel(g, "Форм-фактор >", 8, 72, 90);
  Edit8 = AddEdit(g, "0.5", 102, 70, 60);
  Edit8->SetEnabled(false);
  CheckBox5 = new ui::CheckBox(g, "Остальные");
  CheckBox5->SetBounds(8, 96, 150, 20);
  CheckBox5->SetEnabled(false);

  g = AddGroup(" Отбор морей ", 8, 376, 180, 74);
  AddLabel(g, "Маска", 8, 24, 50);
  Edit6 = AddEdit(g, "3123*", 62, 22, 100);
  CheckBox3 = new ui::CheckBox(g, "Присвоить высоту = 0");
  CheckBox3->SetBounds(8, 48, 165, 20);
  CheckBox3->SetChecked(true);

  // Middle column: the other settings.
  g = AddGroup(" Отбор  ", 196, 8, 270, 74);
  AddLabel(g, "Маска", 8, 24, 50);
  Edit10 = AddEdit(g, "3*", 100, 22, 90);
  AddLabel(g, "Форм-фактор >", 8, 48, 90);
  Edit11 = AddEdit(g, "0.5", 100, 46, 90);

  g = AddGroup(" Пометить ", 196, 88, 270, 50);
  AddLabel(g, "Форм-фактор >", 8, 24, 90);
  Edit12 = AddEdit(g, "0.7", 100, 22, 90);

  AddLabel(this, "Характерист. расстояние = ", 196, 146, 260);
  Edit13 = AddEdit(this, "200", 196, 164, 80);
  AddLabel(this, "м", 282, 166, 20);
  AddLabel(this, "Шаг растра [м]    (0 - через диалог)", 196, 192, 260);
  Edit14 = AddEdit(this, "40", 196, 210, 80);

  RadioGroup1 = new ui::RadioGroup(this, " Деление больших групп ");
  RadioGroup1->SetBounds(196, 238, 270, 112);
  RadioGroup1->SetItems(
      {"Не делить", "Деление по 1 принципу", "Деление по 1 и 2 принципу", "Деление по 1, 2 и 3 принципу"});
  RadioGroup1->SetItemIndex(3);

  auto check = [this](std::string_view Caption, int Y, bool On) {
    auto* c = new ui::CheckBox(this, Caption);
    c->SetBounds(196, Y, 324, 20);
    c->SetChecked(On);
    return c;
  };
  CheckBox4 = check("C отладкой ", 356, false);
  CheckBox7 = check("Принудительная триангуляция и растеризация", 378, false);
  CheckBox9 = check("Расчитывать истоки", 400, false);
  CheckBox6 = check("Быстрая запись точек", 422, true);
  CheckBox1 = check("Прервать после площ. объектов", 444, false);
  CheckBox8 = check("", 466, false);

  // Right column: the steps.
  auto button = [this](std::string_view Caption, int Y) {
    auto* b = new ui::Button(this, Caption);
    b->SetBounds(524, Y, 320, 22);
    return b;
  };
  BitBtn1 = new ui::BitBtn(this, "Монотонность отдельных рек");
  BitBtn1->SetBounds(524, 8, 320, 22);
  Button13 = button("Анализ петель в цепочках рек", 32);
  Button16 = button("Выборка площ. гидр. с примыкающими гориз.", 56);
  Button17 = button("Отбор Ext", 80);
  Button18 = button("Моря, урезы, озера ", 104);
  Button19 = button("Достоверные высоты", 128);
  Button20 = button("Пересечения с гориз.", 152);
  Button21 = button("Поиск устьев и истоков", 176);
  Button22 = button("Формирование треков", 200);
  Button23 = button("Монотонность - EXT", 224);
  Button24 = button("DefDirect, Интерполяция, ARC", 248);
  Button25 = button("Формирование НЕсвязанных цепочек", 272);
  Button26 = button("Площ. гидр. с примык. гориз.", 296);
  Button27 = button("Предварительная триангуляция", 320);
  Button28 = button("Выравнивание береговых линий", 344);
  Button1 = button("Площ. реки", 368);
  Button3 = button("Формирование невып. оболочки", 392);
  Button5 = button("Формирование ВЫПУКЛОЙ об.", 416);
  SpeedButton1 = new ui::SpeedButton(this);
  SpeedButton1->SetCaption("Монотонность по Contours");
  SpeedButton1->SetBounds(524, 440, 320, 22);
  BitBtn2 = new ui::BitBtn(this, "Выход");
  BitBtn2->SetBounds(742, 472, 100, 25);
  BitBtn2->Default = true;
  BitBtn2->OnClick = [this] { BitBtn2Click(); };
  Button16->OnClick = [this] { Button16Click(); };
  // At this point the buttons exist, but StatusBar1 and the work objects do not. The wiring may
  // attach handlers but must not use either of those.
  WireHydroTools(*this);

  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->SetSimplePanel(true);

  // Comes last: if building a control throws, the destructor does not run, and no work object has
  // been made that would need freeing.
  MakeWorkState();
}

TGidroForm::~TGidroForm() {
  FreeWorkState();
  // The test keeps the pointer intact when it already names another form.
  if (GidroForm == this) GidroForm = nullptr;
}

// ---------------------------------------------------------------------------

void SetHydroDem(ITransformedRaster* Dem) {
  // Takes over the caller's reference without adding one. Passing the DEM already held must change
  // nothing, since it would otherwise be released and then kept. Null releases the held one and
  // leaves none.
  if (HydroDem == Dem) return;
  if (HydroDem != nullptr) HydroDem->Release();
  HydroDem = Dem;
}

void ClearHydroWork() {
  // Stands for the whole set made by MakeWorkState. The objects are emptied in place, so pointers
  // to them stay valid.
  if (HydroCodeList != nullptr) {
    HydroCodeList->ClearAll();
    HydroObjList->ClearAll();
    HydroKnownAreaList->ClearAll();
    WaterEdgeHeights->ClearAll();
    WaterEdgePoints->ClearAll();
    HydroChains->Clear();
    AreaOutlines->Clear();
    HydroDebugList->ClearAll();
    ClearII64(HydroPointIndex);
    // Refused only while the triangulation runs, and the work state is
    // emptied between runs, never inside one.
    (void)HydroWorkTin->ClearSpisPoints();
    (void)HydroWorkTin->ClearSpisEdges();
    HydroWorkMetric->ClearAll();
    HydroWorkMetric2->ClearAll();
    HydroIntersect->Clear();
    HydroSpatInd->Clear();
    HydroWorkGroup->Clear();
    THydroStageWork& w = *HydroStageWork;
    // Only the containers are emptied; TrackFlag and TrackLimit are settings and keep their
    // values.
    w.EqCoast.Clear();
    for (auto& n : w.Networks) n.Clear();
  }
  // These two are not made by MakeWorkState, so each needs its own null test.
  if (HydroGroups != nullptr) HydroGroups->Clear();
  if (HydroGroup != nullptr) HydroGroup->Clear();
  SetHydroDem(nullptr);
}

void HydroStatus(const std::string& Text) {
  if (GidroForm != nullptr) GidroForm->StatusBar1->SetSimpleText(Text);
  // Handlers run inside this call, with or without the window, so a routine must expect other code
  // to run at each status text.
  ui::ProcessMessages();
}

std::string HydroStatusText() { return GidroForm != nullptr ? GidroForm->StatusBar1->SimpleText() : std::string(); }

void HydroPumpMessages() { ui::ProcessMessages(); }

namespace {
// The innermost living counter, or null when failures are to be shown in a message box.
THydroUnwrittenCount* gUnwritten = nullptr;
}  // namespace

// Counters nest like a stack: each remembers the one before it and the destructor puts that one
// back, so they must be destroyed in reverse order. The guard is held by reference and must
// outlive the counter.
THydroUnwrittenCount::THydroUnwrittenCount(TMapGuard& Guard, std::string File)
    : fGuard(Guard), fFile(std::move(File)), fOuter(gUnwritten) {
  gUnwritten = this;
}

void THydroUnwrittenCount::Add(int32_t N) {
  // The size of N is not passed on: one failed object or fifty mark the file as failed in the same
  // way.
  if (N > 0) fGuard.Failed(fFile);
}
THydroUnwrittenCount::~THydroUnwrittenCount() { gUnwritten = fOuter; }

void HydroHeightsUnwritten(int32_t Failed, const std::string& MapName) {
  if (Failed <= 0) return;
  // With a living counter the failure goes to the guard under the counter's own file name; MapName
  // is then unused and no box appears.
  if (gUnwritten != nullptr) {
    gUnwritten->Add(Failed);
    return;
  }
  // The name is stored blank-padded to its field.
  const size_t end = MapName.find_last_not_of(' ');
  // The position of the last non-blank plus one is the length to keep: "ABC  " gives end 2 and
  // keeps 3 characters. An empty or all-blank name gives npos, and the message then names no map.
  const std::string name = end == std::string::npos ? std::string() : " карты " + MapName.substr(0, end + 1);
  ui::MessageBox("Не могу записать высоту " + std::to_string(Failed) + " объектам" + name, std::string(),
                 ui::MsgKind::Error, ui::MsgButtons::Ok);
}

bool HydroWorkBusy() { return gHydroBusy; }

bool RunHydroCommand(const std::function<void()>& Command) {
  if (gHydroBusy) return false;
  gHydroBusy = true;
  // Lives until the function returns, so it also spans the message box below, whereas gHydroBusy
  // is already cleared by then.
  const TCommandRun running;
  std::string error;
  // Nothing may escape from here: an exception passing through would leave gHydroBusy set, and
  // each later command would be refused.
  try {
    Command();
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "Ошибка";
  }
  gHydroBusy = false;
  // An exception with an empty text shows no box. The result is true even after an error, because
  // it tells that the command was started, not that it succeeded.
  if (!error.empty()) ui::MessageBox(error, std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok);
  return true;
}

void ClickHydroCommand(const std::function<void()>& Command) {
  // Tested before the question about other windows, so that a click during a hydrography run is
  // dropped without any text.
  if (gHydroBusy) return;  // a click during another run is dropped, see the header
  // A command of another tool window works on the same maps: the click
  // waits for it instead of running inside it. (Steps that a command of
  // another window runs as its own go through RunHydroCommand.)
  if (RefusedWhileCommandRuns()) return;
  (void)RunHydroCommand(Command);  // not busy: it runs
}

double HydroEpsSetting() {
  double v = kDefaultEps;
  // Only a text that does not parse brings back the default. A typed "0" is returned as 0, which
  // the height routines turn into kHydroEpsMin through HydroFixEps.
  if (GidroForm != nullptr && !sys::ParseDoubleText(GidroForm->Edit2->Text(), v, true)) v = kDefaultEps;
  return v;
}

// The mask is matched against the object code written in decimal, so "311*" selects codes
// beginning with 311.
std::string HydroRiverMask() { return EditText(GidroForm ? GidroForm->Edit1 : nullptr, kDefaultRiverMask); }
std::string HydroLakeMask() { return EditText(GidroForm ? GidroForm->Edit9 : nullptr, kDefaultLakeMask); }
std::string HydroReservoirMask() { return EditText(GidroForm ? GidroForm->Edit7 : nullptr, kDefaultReservoirMask); }
std::string HydroSeaMask() { return EditText(GidroForm ? GidroForm->Edit6 : nullptr, kDefaultSeaMask); }
// True without the window, like the box's initial state. In AssignSeaHeights it chooses the
// closing status text, while the Assign argument decides whether heights are written.
bool HydroAssignSeaZero() { return GidroForm == nullptr || GidroForm->CheckBox3->Checked(); }

void TGidroForm::Button16Click() {
  // The controls are read inside the command, so a refused click reads nothing.
  ClickHydroCommand([this] {
    double form = 0.5;
    // A text such as "abc" gives 0.5, the value the box starts with.
    if (!sys::ParseDoubleText(Edit11->Text(), form, true)) form = 0.5;
    // Needed as an output argument; its value is not used after the call.
    int32_t count = 0;
    // A single step on the work map: false says only that it found no
    // contour or candidate there; the routine's status tells what it did.
    (void)FindContourAdjacency(WorkMap, Edit10->Text(), kHydroAttrH, count, 1, form);
  });
}
