/*
 * Builds the window of the selection operations and joins its pages to shared state. The
 * constructor makes the tabs, lets each page object build its controls on its tab, creates the
 * work objects and only then attaches the page and form events and registers the window as the
 * selection's view. From then on the selection code reaches it through ShowCounters,
 * SelectionRecounted, SetStatus and LossLimit, while the options tab writes straight to the global
 * settings that FormShow reads back.
 */
#include "landscribe/selops/window/SelectedWorkForm.h"

#include <string>

#include "geokern/api/indices.h"
#include "geokern/api/support.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/ListsMatrices.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/selops/SelectionFile.h"
#include "landscribe/selops/window/PageLayout.h"
#include "platform/sys/numtext.h"

TSelectedWorkForm* SelectedWorkForm = nullptr;

namespace {

inline constexpr int kClientWidth = 1111, kClientHeight = 606;
inline constexpr int kCountersHeight = 52;

}  // namespace

TSelectedWorkForm::TSelectedWorkForm() {
  SetCaption("Операции с выделенными объектами");
  SetClientSize(kClientWidth, kClientHeight);
  // Lets the form see keys before the focused control; without it Esc pressed inside a field might
  // not reach the OnKeyDown handler that stops an operation.
  KeyPreview = true;
  BuildCounters();
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->SetSimplePanel(true);
  PageControl1 = new ui::PageControl(this);
  PageControl1->SetAlign(ui::Align::Client);
  auto page = [this](const char* Caption) { return new ui::TabSheet(PageControl1, Caption); };
  TabSelect1 = page("Выделение 1 ");
  TabSelect2 = page("Выделение 2");
  TabSelect3 = page("Выделение 3");
  TabList = page("Список выдел.");
  TabGeneral = page("Общие");
  TabObjects = page("Объекты");
  TabAttr = page("Атрибуты");
  TabAttrDel = page("Атрибуты Del");
  TabSpecial = page("Специальные");
  TabHoles = page("Дырки");
  TabBuilding = page("Corvina-2");
  TabLabels = page("Подписи");
  TabKml = page("KML-файлы");
  TabOptions = page("Опции");
  // Has to exist before List.Build, which is given it below. The sub-pages are kept in no member,
  // so they are reached through PageControl2 in this order.
  PageControl2 = new ui::PageControl(TabList);
  PageControl2->SetAlign(ui::Align::Client);
  for (const char* c : {"Атрибуты", "Графика", "Метрика", "Операции", "Общие сведения"}) new ui::TabSheet(PageControl2, c);

  Conditions.Build(TabSelect1, this);
  List.Build(TabList, PageControl2);
  Objects.Build(TabObjects);
  Special.Build(TabSpecial);
  Attrs.Build(TabAttr, TabAttrDel);
  General.Build(TabGeneral, &SaveMapDialog);
  Holes.Build(TabHoles);
  Geometry.Build(TabSelect2, TabSelect3);
  Building.Build(TabBuilding, PresetsFilePath());
  Labels.Build(TabLabels);
  Kml.Build(TabKml, &ColorDialog1, &OpenKmlDialog, &SaveMapDialog);
  // Read at the time of the call, so Geometry follows the check box of the special page as it
  // stands then.
  Geometry.OvershootsOnlySelected = [this] { return Special.CheckPolylinesSel->Checked(); };
  TPageColumn g{TabGeneral};
  ButtonRemember = g.Push("Запомнить выделенное");
  ButtonRecall = g.Push("Загрузить запомненное выделение");
  ButtonRemember->OnClick = [] { RunSelOperation(SaveRememberedSelection); };
  ButtonRecall->OnClick = [] { RunSelOperation(LoadRememberedSelection); };
  BuildOptions();

  SaveTextDialog.Filter = OpenTextDialog.Filter = "Text|*.txt|ALL|*.*";
  SaveMapDialog.Filter = "SF|*.sf";
  SaveKmlDialog.Filter = "KML|*.kml|ALL|*.*";
  OpenKmlDialog.Filter = "*.KML|*.KML";

  WorkPairs = new TIntIntCont;
  WorkInts = new TIntCont;
  WorkPoly1 = new TPolyMetric;
  WorkPoly2 = new TPolyMetric;
  WorkIndexSI1 = CreateSI();
  WorkIndexSI2 = CreateSI();
  WorkStrings1 = new TStringCont;
  WorkStrings2 = new TStringCont;
  WorkStrings3 = new TStringCont;
  WorkArrInts = new TArrIntCont;
  WorkBytes = new TByteCont;
  // The reference to the pointer is needed: a plain copy would leave the array itself unset.
  for (TDoubleDoubleCont*& p : WorkPoints) p = new TDoubleDoubleCont;
  WorkAttrMetric = new TAttrMetric;
  WorkArrAttrMetric = new cArrAttrMetric;
  // Done before the change handlers are attached, so choosing the first pages does not run
  // PageChanged or SubPageChanged on a window still being built.
  PageControl1->SetActivePageIndex(0);
  PageControl2->SetActivePageIndex(0);
  SelListChanged = false;

  PageControl1->OnChange = [this] { PageChanged(); };
  PageControl2->OnChange = [this] { SubPageChanged(); };
  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  OnClose = [this](ui::CloseAction&) { (void)List.CommitListAttrEdits(); };  // a failed write is told
  // The operations run from this window, so it is here that the person
  // presses Esc to stop one; no other key is handled.
  OnKeyDown = [](uint16_t& Key, ui::Shift) {
    if (Key == ui::VK_ESCAPE) RequestSelStop();
  };
  // Comes last, so that calls through the view find the controls and pages already made.
  SetSelectionView(this);
}

// Unregisters only if this window is still the view, so a view set later is kept. The handlers are
// cleared because List and the other page members are destroyed before the Form base, and a late
// event must not reach them. The two indices come from CreateSI and go back through FreeSI, not
// delete.
TSelectedWorkForm::~TSelectedWorkForm() {
  if (SelectionView() == this) SetSelectionView(nullptr);
  PageControl1->OnChange = nullptr;
  PageControl2->OnChange = nullptr;
  OnShow = nullptr;
  OnActivate = nullptr;
  OnClose = nullptr;
  OnKeyDown = nullptr;
  delete WorkPairs;
  delete WorkInts;
  delete WorkPoly1;
  delete WorkPoly2;
  FreeSI(WorkIndexSI1);
  FreeSI(WorkIndexSI2);
  delete WorkStrings1;
  delete WorkStrings2;
  delete WorkStrings3;
  delete WorkArrInts;
  delete WorkBytes;
  for (TDoubleDoubleCont* p : WorkPoints) delete p;
  delete WorkAttrMetric;
  delete WorkArrAttrMetric;
  if (LibraryRef != nullptr) LibraryRef->Release();
}

void TSelectedWorkForm::BuildCounters() {
  Panel1 = new ui::Panel(this);
  Panel1->SetAlign(ui::Align::Top);
  Panel1->SetHeight(kCountersHeight);
  auto* title = new ui::Label(Panel1, "  Общая информация  ");
  title->SetBounds(8, 24, 150, 16);
  title->SetFontColor(0x800000);
  int x = 165;
  auto field = [&](const char* Caption) {
    auto* e = new ui::LabeledEdit(Panel1, Caption);
    e->SetText("0");
    e->SetReadOnly(true);
    e->SetBounds(x, 22, 80, 21);
    x += 100;
    return e;
  };
  EditTotal = field("Выделено");
  EditPoints = field("Точечных");
  EditLines = field("Линейных");
  EditAreas = field("Площадных");
  EditTexts = field("Текстовых");
  EditHoles = field("Дырок");
}

void TSelectedWorkForm::BuildOptions() {
  TPageColumn c{TabOptions};
  c.W = 300;
  c.Group(" Запрос на потерю выделения ");
  CheckLossAsk = c.Check(" Запрашивать ");
  EditLossLimit = c.Edit("При потере более ... объектов", "100", 80);
  EditLossLimit->SetEnabled(false);
  CheckLossAsk->OnClick = [this] { EditLossLimit->SetEnabled(CheckLossAsk->Checked()); };
  c.Gap();
  RadioCapture = c.Radio("", {"По полному вхождению", "По частичному вхождению"}, 1);
  RadioCapture->SetCaption(" Захват объектов ");
  RadioCapture->OnClick = [this] { SelCaptureInclusion = RadioCapture->ItemIndex(); };
  c.Next(300);
  c.Group(" Цветовое оформление ");
  ButtonObjColor = c.Push("Выбор цвета выдел. объекта", 200);
  PanelObjColor = c.Swatch("Цвет", 210);
  ButtonHoleColor = c.Push("Выбор цвета выдел. дырки", 200);
  PanelHoleColor = c.Swatch("Цвет", 210);
  for (ui::Panel* p : {PanelObjColor, PanelHoleColor}) p->SetHint("Текущий цвет отображения");
  EditLineWidth = c.Edit("Толщина линии отображения", "2", 60);
  ButtonObjColor->OnClick = [this] { PickColor(PanelObjColor, SelObjectColor); };
  ButtonHoleColor->OnClick = [this] { PickColor(PanelHoleColor, SelHoleColor); };
  // Text that does not read keeps the last width. An equal value returns early, so FormShow
  // writing the current width into the field asks for no redraw; going from 2 to "3" stores 3 and
  // does.
  EditLineWidth->OnChange = [this] {
    int64_t w = 0;
    if (!sys::ParseIntText(EditLineWidth->Text(), w) || w < INT32_MIN || w > INT32_MAX) return;
    if (int32_t(w) == SelLineWidth) return;
    SelLineWidth = int32_t(w);
    RequestMainWindow();
  };
  c.Next(300);
  RadioSearchSelect = c.Radio("", {"Не выделять", "Выделять"}, 0);
  RadioSearchSelect->SetCaption(" Выделение при обычном поиске ");
  RadioSearchSelect->OnClick = [this] { SelectOnSearch = RadioSearchSelect->ItemIndex(); };
}

// The dialog is shared with the KML page, so its colour is set from Var each time. Cancel leaves
// the variable, the sample and the map as they were.
void TSelectedWorkForm::PickColor(ui::Panel* Sample, gdi::Color& Var) {
  ColorDialog1.Color = Var;
  if (!ColorDialog1.Execute()) return;
  Var = ColorDialog1.Color;
  Sample->SetColor(Var);
  RequestMainWindow();
}

// The settings are globals, so their controls are refreshed at each showing. The status is cleared
// after the recount, which removes any text set during it as well.
void TSelectedWorkForm::FormShow() {
  RecountSelection();
  SetStatus("");
  List.ForgetPendingEdit();
  PanelObjColor->SetColor(SelObjectColor);
  PanelHoleColor->SetColor(SelHoleColor);
  EditLineWidth->SetText(std::to_string(SelLineWidth));
  RadioCapture->SetItemIndex(SelCaptureInclusion);
  RadioSearchSelect->SetItemIndex(SelectOnSearch);
}

// A pending attribute edit is written first, before the list page is refreshed and the current
// object is shown again.
void TSelectedWorkForm::PageChanged() {
  SetStatus("");
  (void)List.CommitListAttrEdits();  // a failed write is told, its edit dropped
  if (PageControl1->ActivePage() == TabList) List.PageShown();
  List.ShowListObject();
}

void TSelectedWorkForm::SubPageChanged() {
  (void)List.CommitListAttrEdits();  // a failed write is told, its edit dropped
  List.ShowListObject();
}

// The window is not modal, so the selection can change in the main window meanwhile; coming back
// refreshes the list page if it is in front.
void TSelectedWorkForm::FormActivate() {
  if (PageControl1->ActivePage() == TabList) List.PageShown();
}

// A second call finds null and only resets the pages. Later tabs move up by one, TabLabels from
// index 11 to 10, so compare tabs by pointer as PageChanged does. TabBuilding is null afterwards,
// and the member Building must not be used through its former tab.
void TSelectedWorkForm::RemoveBuildingPage() {
  if (TabBuilding != nullptr) {
    delete TabBuilding;
    TabBuilding = nullptr;
  }
  PageControl1->SetActivePageIndex(0);
  PageControl2->SetActivePageIndex(0);
}

void TSelectedWorkForm::ShowCounters(const TSelCounters& C) {
  EditTotal->SetText(std::to_string(C.Total));
  EditPoints->SetText(std::to_string(C.Points));
  EditLines->SetText(std::to_string(C.Lines));
  EditAreas->SetText(std::to_string(C.Areas));
  EditTexts->SetText(std::to_string(C.Texts));
  EditHoles->SetText(std::to_string(C.Holes));
}

// Drops rows that were made for the selection as it was before the recount.
void TSelectedWorkForm::SelectionRecounted() {
  Special.ListPoints->Clear();
  List.ListEmptied();
}

void TSelectedWorkForm::SetStatus(const std::string& Text) { StatusBar1->SetSimpleText(Text); }

// False means no limit applies: the box is not ticked or the text is not a 32-bit number. Limit is
// then left untouched. Ticked with "100", it gives true and 100.
bool TSelectedWorkForm::LossLimit(int32_t& Limit) {
  if (!CheckLossAsk->Checked()) return false;
  int64_t v = 0;
  if (!sys::ParseIntText(EditLossLimit->Text(), v) || v < INT32_MIN || v > INT32_MAX) return false;
  Limit = int32_t(v);
  return true;
}
