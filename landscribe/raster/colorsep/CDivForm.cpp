/*
 * Builds the colour separation window and turns its clicks into calls on the shared colour classes
 * in CDivObj, on the raster routines and on the map redraw. Picking takes two steps: a toggle
 * button sets the CDivPick flags, and a picked colour comes back through ColourPicked, which
 * changes one colour set and shows its new count. Raster creation works on the first raster of
 * RastrProject and writes to a name derived from it with a suffix. The constructor has to run
 * before the handlers, because it creates the shared objects they use and connects them to the
 * controls. The adaptive codes are edited as text in a memo and turned into a list just before
 * they are saved or used.
 */
#include "landscribe/raster/colorsep/CDivForm.h"

#include <algorithm>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/mapview/render/RasterLayer.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/raster/colorsep/BinaryRasters.h"
#include "landscribe/raster/colorsep/CDivUnit.h"
#include "landscribe/raster/colorsep/Morph.h"
#include "landscribe/raster/colorsep/ShowPalleteForm.h"
#include "landscribe/raster/edit/RasterEdit.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "platform/sys/numtext.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"

TCDivForm* CDivForm = nullptr;
TIntCont* AdaptiveCodes = nullptr;
// Counts masks from 1, so 0 can stand for no mask; DrawMask draws nothing until StepMask has moved
// it into range.
int32_t MaskViewIndex = 0;

namespace {

// The builders fix the height for each kind of control (label 16, button 25, edit 21, check box
// 17), so the constructor lays out its pages by position and width alone.
ui::Label* LabelAt(ui::WinControl* Parent, const char* Text, int X, int Y, int W) {
  auto* l = new ui::Label(Parent, Text);
  l->SetBounds(X, Y, W, 16);
  return l;
}
ui::SpeedButton* ButtonAt(ui::WinControl* Parent, const char* Text, int X, int Y, int W) {
  auto* b = new ui::SpeedButton(Parent);
  b->SetCaption(Text);
  b->SetBounds(X, Y, W, 25);
  return b;
}
// A toggle: pressed and released by clicks, alone in its group.
ui::SpeedButton* ToggleAt(ui::WinControl* Parent, const char* Text, int X, int Y, int W, int Group) {
  // The four callers pass groups 1 to 4, one each, so pressing one toggle does not release
  // another; PickButtonClick therefore reads each of them separately.
  ui::SpeedButton* b = ButtonAt(Parent, Text, X, Y, W);
  b->SetGroupIndex(Group);
  b->SetAllowAllUp(true);
  return b;
}
ui::LabeledEdit* EditAt(ui::WinControl* Parent, const char* Label, const char* Text, int X, int Y, int W) {
  auto* e = new ui::LabeledEdit(Parent, Label);
  e->SetBounds(X, Y, W, 21);
  e->SetText(Text);
  return e;
}
ui::CheckBox* CheckAt(ui::WinControl* Parent, const char* Text, int X, int Y, int W) {
  auto* c = new ui::CheckBox(Parent, Text);
  c->SetBounds(X, Y, W, 17);
  return c;
}

// The raster list is read at index 1, so the count is checked first. The empty string stands for
// "no raster open" and is what OutputName and the two creating handlers test for.
std::string FirstRaster() { return RastrProject.CountRastrs >= 1 ? RastrProject.ElRastrs[1].FileName : ""; }

// Parses into 64 bits so that callers can turn away numbers too large for int32_t before they
// cast. V is meant to be used only after a true result.
bool IntText(const std::string& Text, int64_t& V) { return sys::ParseIntText(Text, V); }

void ErrorBox(const char* Text) { ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok); }

}  // namespace

// Replaces the list instead of adding to it. Memo lines "12", "abc" and "40" give the list 12, 40.
// Only the 32-bit range is checked here, not the palette range 0..255.
void RichEditToIntCont(const ui::Memo& Memo, TIntCont& Codes) {
  Codes.Clear();
  for (const std::string& line : Memo.Lines()) {
    int64_t v = 0;
    if (IntText(line, v) && v >= INT32_MIN && v <= INT32_MAX) Codes.AddVal(int32_t(v));
  }
}

// TIntCont is indexed from 1 to Count(), unlike the memo's lines, hence the bounds of the loop.
void IntContToRichEdit(const TIntCont& Codes, ui::Memo& Memo) {
  Memo.Clear();
  for (int32_t i = 1; i <= Codes.Count(); ++i) Memo.AddLine(std::to_string(Codes.GetValue(i)));
}

// Creates the shared objects first, then the controls page by page, then connects the handlers,
// and last hands the pick buttons to the map window. The control pointers have no initial value,
// so a handler connected earlier could run on a pointer that is not yet set.
TCDivForm::TCDivForm() {
  // The unit's program-wide objects.
  CreateCDivObj();
  // Like CreateCDivObj, this keeps an object that already exists, so the form can be made after
  // other code has set one up.
  if (MorphObj == nullptr) MorphObj = new TMorph;
  if (AdaptiveCodes == nullptr) AdaptiveCodes = new TIntCont;
  // The destructor hands these three to ReleaseInterface, so they need a defined value even if no
  // raster routine ever runs.
  CDivInRaster = nullptr;
  CDivOutRaster = nullptr;
  CDivPalette = nullptr;

  SetCaption("Цветоделение, бинаризация, скелетизация");
  SetClientSize(560, 330);
  PageControl1 = new ui::PageControl(this);
  PageControl1->SetBounds(4, 4, 552, 322);
  auto* tabCommon = new ui::TabSheet(PageControl1, " Общее ");
  auto* tabCluster = new ui::TabSheet(PageControl1, " Растр 24бит (Кластер)");
  auto* tabMulti = new ui::TabSheet(PageControl1, "Растр 24бит (Мульти)");
  auto* tabPalette = new ui::TabSheet(PageControl1, "Растр с 256-цв. палитрой");
  auto* tabBinary = new ui::TabSheet(PageControl1, " Бинаризация ");
  auto* tabProcess = new ui::TabSheet(PageControl1, " Обработка ");

  LabelAt(tabCommon, " Общие параметры ", 8, 8, 300);
  SpeedButton14 = ButtonAt(tabCommon, " Задать цвет отрисовки ", 8, 28, 170);
  SpeedButton2 = ButtonAt(tabCommon, "Очистить всё", 190, 28, 120);
  CheckBox1 = CheckAt(tabCommon, " Включить показ результатов цветоделения (кл. \"D\" в гл. окне)", 8, 62, 530);
  auto* colourLabel = LabelAt(tabCommon, "Цвет", 8, 88, 40);
  (void)colourLabel;
  Panel1 = new ui::Panel(tabCommon);
  Panel1->SetBounds(50, 84, 60, 22);
  Panel1->SetHint("Текущий цвет отображения");
  CheckBox2 = CheckAt(tabCommon, " Показ цветоделения без растра (кл. \"Ctrl+D\" в гл. окне) ", 8, 116, 400);
  LabelAt(tabCommon, " Сохранение таблицы цветоделения ", 8, 150, 300);
  SpeedButton5 = ButtonAt(tabCommon, "Сохранить \"цв.табл.\" в файл", 8, 170, 260);
  SpeedButton7 = ButtonAt(tabCommon, "Загрузить \"цв. табл.\" из файла", 8, 200, 260);

  LabelAt(tabCluster, " Одно-кластерное цветоделение ", 8, 8, 300);
  SpeedButton1 = ToggleAt(tabCluster, "Режим \"добавить цвет\" (+Alt - удал. посл.)", 8, 28, 300, 1);
  LabeledEdit4 = EditAt(tabCluster, "Введено цветов  ", "0", 8, 84, 80);

  LabelAt(tabMulti, " Мульти-кластерное цветоделение ", 8, 8, 300);
  SpeedButton33 = ToggleAt(tabMulti, "Режим \"расширение\" (+Alt - удал. посл.)", 8, 28, 300, 2);
  LabeledEdit6 = EditAt(tabMulti, "Введено цветов  ", "0", 8, 76, 80);
  // The texts "10" and "5" match the sizes TCDiv::Clear sets; FormShow and ShowCounts replace them
  // with the sizes in use.
  LabeledEdit1 = EditAt(tabMulti, "Размер", "10", 130, 76, 60);
  SpeedButton4 = ButtonAt(tabMulti, "задать", 196, 74, 60);
  SpeedButton34 = ToggleAt(tabMulti, "Режим \"сужение\" (+Alt - удал. посл.)", 8, 108, 300, 3);
  LabeledEdit9 = EditAt(tabMulti, "Введено цветов  ", "0", 8, 156, 80);
  LabeledEdit10 = EditAt(tabMulti, "Размер", "5", 130, 156, 60);
  SpeedButton13 = ButtonAt(tabMulti, "задать", 196, 154, 60);
  SpeedButton3 = ButtonAt(tabMulti, "Удалить избыточные цвета", 8, 190, 248);

  LabelAt(tabPalette, " Цветоделение по 256-цв. палитре ", 8, 8, 300);
  SpeedButton6 = ButtonAt(tabPalette, "Показать палитру", 8, 28, 150);
  SpeedButton8 = ToggleAt(tabPalette, "Режим \"добавить цвет\" (+Alt - удал. посл.)", 8, 58, 300, 4);
  LabeledEdit8 = EditAt(tabPalette, "Введено кодов палитры  ", "0", 8, 106, 80);
  LabelAt(tabPalette, "Список кодов для адаптивной подстройки ", 8, 136, 300);
  RichEdit1 = new ui::Memo(tabPalette);
  RichEdit1->SetBounds(8, 154, 200, 130);

  LabelAt(tabBinary, " Расчет бинарного растра ", 8, 8, 300);
  SpeedButton15 = ButtonAt(tabBinary, "Создать", 8, 28, 100);
  // OutputName falls back to this same suffix when the box is emptied; the skeleton suffix below
  // works the same way.
  LabeledEdit5 = EditAt(tabBinary, "Добавка к имени ", "_div", 120, 32, 80);
  CheckBox4 = CheckAt(tabBinary, " Открыть после создания", 220, 34, 190);
  LabelAt(tabBinary, " Адаптация (для 256-цв. палитры) ", 8, 80, 300);
  CheckBox3 = CheckAt(tabBinary, " Использовать адаптивную подстройку ", 8, 100, 300);
  LabeledEdit2 = EditAt(tabBinary, "Размер окна [pix] ", "100", 8, 144, 80);
  LabeledEdit3 = EditAt(tabBinary, "Адаптация при пороге [%] < ", "20", 160, 144, 80);

  LabelAt(tabProcess, " Скелетизация растра ", 8, 8, 300);
  SpeedButton9 = ButtonAt(tabProcess, "Обработка загруженного бинарного растра", 8, 28, 300);
  LabeledEdit7 = EditAt(tabProcess, "Добавка к имени ", "_sk", 8, 76, 80);
  CheckBox5 = CheckAt(tabProcess, " Открыть после создания", 120, 78, 190);
  LabelAt(tabProcess, " Показ масок обработки ", 8, 110, 300);
  SpeedButton10 = ButtonAt(tabProcess, "Draw+1", 8, 130, 60);
  SpeedButton11 = ButtonAt(tabProcess, "Draw-1", 72, 130, 60);
  Edit1 = new ui::Edit(tabProcess);
  Edit1->SetBounds(140, 132, 40, 21);
  Edit1->SetText("0");
  PaintBox1 = new ui::PaintBox(tabProcess);
  PaintBox1->SetBounds(200, 130, 60, 60);

  SpeedButton14->OnClick = [this] { SpeedButton14Click(); };
  SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
  CheckBox1->OnClick = [this] { CheckBox1Click(); };
  CheckBox2->OnClick = [this] { CheckBox2Click(); };
  SpeedButton5->OnClick = [this] { SpeedButton5Click(); };
  SpeedButton7->OnClick = [this] { SpeedButton7Click(); };
  // One handler serves all four toggles, because it reads the state of every button again and does
  // not need to know which one was clicked.
  for (ui::SpeedButton* b : {SpeedButton1, SpeedButton8, SpeedButton33, SpeedButton34})
    b->OnClick = [this] { PickButtonClick(); };
  SpeedButton4->OnClick = [this] { SpeedButton4Click(); };
  SpeedButton13->OnClick = [this] { SpeedButton13Click(); };
  SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
  SpeedButton6->OnClick = [this] { SpeedButton6Click(); };
  SpeedButton15->OnClick = [this] { SpeedButton15Click(); };
  SpeedButton9->OnClick = [this] { SpeedButton9Click(); };
  SpeedButton10->OnClick = [this] { SpeedButton10Click(); };
  SpeedButton11->OnClick = [this] { SpeedButton11Click(); };
  PaintBox1->OnPaint = [this] { DrawMask(); };
  PageControl1->OnChange = [this] { PageControl1Change(); };
  OnShow = [this] { FormShow(); };
  OnClose = [this](ui::CloseAction&) { FormClose(); };
  PageControl1->SetActivePageIndex(0);

  // The map window's tool release lets go of these buttons; its colour
  // pick hands its colours here.
  CDivPickButtons[0] = SpeedButton1;
  // The slots follow the set numbers of ColourPicked: 0 main, 1 expansion, 2 erosion, 3 palette.
  // Keep the two orders in step when a set is added.
  CDivPickButtons[1] = SpeedButton33;
  CDivPickButtons[2] = SpeedButton34;
  CDivPickButtons[3] = SpeedButton8;
}

// The click handlers copy a box into its preview flag. A box that did not follow the keys would
// make the next click set the state the map already shows.
void TCDivForm::FollowPreviewKeys(bool ShowResult, bool NoRaster) {
  CheckBox1->SetChecked(ShowResult);
  CheckBox2->SetChecked(NoRaster);
}

// Empties the button slots first, because CDivPickButtons outlives the form and would otherwise
// keep pointing at its controls. CDivObj is not deleted here; FreeCDivObj does that.
TCDivForm::~TCDivForm() {
  // The loop variable is a reference, so the slots of the array themselves become null and not
  // copies of them.
  for (ui::SpeedButton*& b : CDivPickButtons) b = nullptr;
  ReleaseInterface(CDivInRaster);
  ReleaseInterface(CDivOutRaster);
  ReleaseInterface(CDivPalette);
  delete MorphObj;
  MorphObj = nullptr;
  delete AdaptiveCodes;
  AdaptiveCodes = nullptr;
}

// Each showing switches the preview over the raster on again, however the window was left. The
// colour panel and the two sizes are read from the shared values, which may have changed since the
// constructor filled in its texts.
void TCDivForm::FormShow() {
  CheckBox1->SetChecked(true);
  CDivShowResult = CheckBox1->Checked();
  Panel1->SetColor(CDivPreviewColor);
  LabeledEdit1->SetText(std::to_string(CDivObj->SizeExp()));
  LabeledEdit10->SetText(std::to_string(CDivObj->SizeEros()));
}

void TCDivForm::FormClose() {
  SpeedButton1->SetDown(false);
  SpeedButton8->SetDown(false);
  CDivPickMain = false;
  CDivPickPal = false;
  ToolsChanged = 2;
}

void TCDivForm::CheckBox1Click() {
  // The flag is set before the redraw, so that the map is drawn in the new state.
  CDivShowResult = CheckBox1->Checked();
  RedrawMap();
}

void TCDivForm::CheckBox2Click() {
  CDivShowNoRaster = CheckBox2->Checked();
  RedrawMap();
}

// Cancel returns before anything has changed. On OK the shared colour, the panel and the map
// change together, so the panel keeps showing the colour that the preview uses.
void TCDivForm::SpeedButton14Click() {
  ui::ColorDialog d;
  d.Color = CDivPreviewColor;
  if (!d.Execute()) return;
  CDivPreviewColor = d.Color;
  Panel1->SetColor(d.Color);
  RedrawMap();
}

void TCDivForm::SpeedButton2Click() {
  CDivObj->Clear();
  LabeledEdit4->SetText(std::to_string(CDivObj->MainColorsCount()));
  // Clear has dropped the palette marks, so the ticks of the palette window have to be read again;
  // that window may not exist yet, hence the test.
  if (ShowPalleteForm != nullptr) ShowPalleteForm->RefreshPaletteChecks();
  RedrawMap();
}

// Copies the state of all four buttons into the flags, so a click that releases a toggle ends its
// picking just as a press starts it. Several flags can be true at once, since the buttons lie in
// separate groups.
void TCDivForm::PickButtonClick() {
  CDivPickMain = SpeedButton1->Down();
  CDivPickPal = SpeedButton8->Down();
  CDivPickExp = SpeedButton33->Down();
  CDivPickEros = SpeedButton34->Down();
  ToolsChanged = 2;
}

// Changing the page ends all picking. The flags are cleared directly, so the result does not
// depend on whether SetDown raises a click event.
void TCDivForm::PageControl1Change() {
  for (ui::SpeedButton* b : {SpeedButton1, SpeedButton8, SpeedButton33, SpeedButton34}) b->SetDown(false);
  CDivPickMain = CDivPickExp = CDivPickEros = CDivPickPal = false;
  ToolsChanged = 2;
}

namespace {

// The "Get Param" prompt for a cube size shown in Edit; the size set on OK
// with a whole number.
void AskSize(ui::LabeledEdit* Edit, void (TCDiv::*Set)(int32_t)) {
  // Without the prompt window nothing is changed or redrawn. Otherwise Cancel or text that is no
  // number leaves both the edit and the size as they were.
  if (GetParamForm == nullptr) return;
  GetParamForm->Label1->SetCaption("Добавка (0..255)");
  GetParamForm->Edit1->SetText(Edit->Text());
  if (GetParamForm->ShowModal() == ui::mrOk) {
    int64_t v = 0;
    if (IntText(GetParamForm->Edit1->Text(), v) && v >= INT32_MIN && v <= INT32_MAX) {
      // The edit and the class are set from the same parsed number, so the size shown is the size
      // handed over. Set is a pointer to member, which lets both cube sizes share this prompt.
      Edit->SetText(std::to_string(v));
      (CDivObj->*Set)(int32_t(v));
    }
  }
  RedrawMap();
}

}  // namespace

void TCDivForm::SpeedButton4Click() { AskSize(LabeledEdit1, &TCDiv::SetSizeExp); }

void TCDivForm::SpeedButton13Click() { AskSize(LabeledEdit10, &TCDiv::SetSizeEros); }

// A lone colour has no other cube that could cover it, so fewer than two leave nothing to prune. A
// colour is removed only when the other cubes cover its whole cube, so the accepted colours stay
// the same and the map needs no redraw.
void TCDivForm::SpeedButton3Click() {
  if (CDivObj->ExpColorsCount() < 2) return;
  CDivObj->PruneExpColors();
  LabeledEdit6->SetText(std::to_string(CDivObj->ExpColorsCount()));
}

// Palette codes mean something only for a raster with a palette, so without a current one the
// button does nothing.
void TCDivForm::SpeedButton6Click() {
  if (CurrPalette == nullptr) return;
  RedrawMap();
  if (ShowPalleteForm != nullptr) ShowPalleteForm->Show();
  RedrawMap();
}

void TCDivForm::SpeedButton5Click() {
  ui::SaveDialog d;
  d.Filter = kCDivFilter;
  if (!d.Execute()) return;
  // The memo holds the codes as the operator typed them; reading it now makes the saved table
  // match what is on the screen.
  RichEditToIntCont(*RichEdit1, *AdaptiveCodes);
  // The extension is replaced, not just added when missing: "town.txt" is saved as "town.div".
  if (!CDivObj->SaveToFile(ChangeFileExt(d.FileName, ".div"), *AdaptiveCodes)) ErrorBox(kCDivSaveFailedText);
}

// Needed after a table is loaded, when all sets and both sizes can change at once; ColourPicked
// refreshes only the count of its own set.
void TCDivForm::ShowCounts() {
  LabeledEdit4->SetText(std::to_string(CDivObj->MainColorsCount()));
  LabeledEdit6->SetText(std::to_string(CDivObj->ExpColorsCount()));
  LabeledEdit9->SetText(std::to_string(CDivObj->ErosColorsCount()));
  LabeledEdit8->SetText(std::to_string(CDivObj->PalColorsCount()));
  LabeledEdit1->SetText(std::to_string(CDivObj->SizeExp()));
  LabeledEdit10->SetText(std::to_string(CDivObj->SizeEros()));
}

void TCDivForm::SpeedButton7Click() {
  ui::OpenDialog d;
  d.Filter = kCDivFilter;
  if (!d.Execute()) return;
  if (!CDivObj->ReadFromFile(d.FileName, *AdaptiveCodes)) {
    ErrorBox(kCDivLoadFailedText);
  } else {
    ShowCounts();
    if (CurrPalette != nullptr) {
      // The memo has to follow the loaded list, because saving and adaptive binarisation fill
      // AdaptiveCodes from the memo again and would overwrite it with the old text.
      IntContToRichEdit(*AdaptiveCodes, *RichEdit1);
      if (ShowPalleteForm != nullptr) {
        ShowPalleteForm->RefreshPaletteChecks();
        ShowPalleteForm->Show();
      }
    }
  }
  RedrawMap();
}

// An empty result means that no raster is open. An emptied suffix box is replaced by the default,
// so the derived name is always asked for with a suffix. The name depends only on the raster and
// the suffix, so a repeated run writes to the same file again.
std::string TCDivForm::OutputName(bool Skeleton) const {
  const std::string in = FirstRaster();
  if (in.empty()) return "";
  std::string suffix = (Skeleton ? LabeledEdit7 : LabeledEdit5)->Text();
  if (suffix.empty()) suffix = Skeleton ? "_sk" : "_div";
  return DerivedRasterName(in, suffix);
}

// Reads the numbers, finds the raster, creates the binary raster in the plain or adaptive way, and
// opens the result only if it was written and the box asks for it.
void TCDivForm::SpeedButton15Click() {
  int64_t size = 0;
  double threshold = 0;
  // The size is parsed as 64 bits, and values above INT32_MAX are turned away before the cast in
  // the call below.
  if (!IntText(LabeledEdit2->Text(), size) || size > INT32_MAX ||
      !sys::ParseDoubleText(LabeledEdit3->Text(), threshold, true))
    return;
  const std::string in = FirstRaster(), out = OutputName(false);
  if (in.empty()) {
    ErrorBox(kCDivNoRasterText);
    return;
  }
  bool made;
  if (CheckBox3->Checked()) {
    // Reads the memo afresh, so edits count without saving the table first. The routine may then
    // remove codes from AdaptiveCodes; the memo keeps its text.
    RichEditToIntCont(*RichEdit1, *AdaptiveCodes);
    made = CreateAdaptiveBinaryRaster(in, out, int32_t(size), *AdaptiveCodes, threshold);
  } else {
    made = CreateBinaryRaster(in, out);
  }
  if (made && CheckBox4->Checked()) (void)OpenRasterByName(out);  // a raster that does not open is told inside
}

// Does not look at the kind of raster itself: SkeletonizeRaster reports through its result whether
// it wrote a skeleton, and only then is the output opened.
void TCDivForm::SpeedButton9Click() {
  const std::string in = FirstRaster(), out = OutputName(true);
  if (in.empty()) {
    ErrorBox(kCDivNoRasterText);
    return;
  }
  if (SkeletonizeRaster(in, out) && CheckBox5->Checked()) (void)OpenRasterByName(out);  // a raster that does not open is told inside
}

void TCDivForm::DrawMask() {
  // Mask numbers start at 1 and the array at 0: number 1 shows MaskF1[0] and number kF1 shows the
  // last mask. The range test also covers the starting value 0.
  if (MorphObj == nullptr || MaskViewIndex < 1 || MaskViewIndex > TMorph::kF1) return;
  TMorph::DrawMatr(&MorphObj->MaskF1[MaskViewIndex - 1], &PaintBox1->Canvas(), 0, 0, 20);
  PaintBox1->Invalidate();
}

void TCDivForm::StepMask(int32_t Step) {
  // From the starting value 0 both buttons lead to mask 1: a step of 1 gives 1, and a step of -1
  // gives -1, which is raised to 1. At the last mask a further step up stays there.
  MaskViewIndex = std::clamp(MaskViewIndex + Step, 1, TMorph::kF1);
  DrawMask();
  Edit1->SetText(std::to_string(MaskViewIndex));
}

void TCDivForm::SpeedButton10Click() { StepMask(1); }

void TCDivForm::SpeedButton11Click() { StepMask(-1); }

// Set chooses the colour list and Add chooses between storing the colour and dropping the last
// one; Color is ignored when dropping. An unknown Set changes nothing and returns 0.
int32_t TCDivForm::ColourPicked(int32_t Set, bool Add, uint32_t Color) {
  const int32_t c = int32_t(Color & 0xFFFFFF);
  int32_t count = 0;
  switch (Set) {
    case 0:
      // The count is read back from CDivObj and not worked out here, because an add can be without
      // effect: a main colour inside the present box is not stored.
      Add ? CDivObj->AddMainColor(c) : CDivObj->MinusMainColor();
      count = CDivObj->MainColorsCount();
      LabeledEdit4->SetText(std::to_string(count));
      break;
    case 1:
      Add ? CDivObj->AddExpColor(c) : CDivObj->MinusExpColor();
      count = CDivObj->ExpColorsCount();
      LabeledEdit6->SetText(std::to_string(count));
      break;
    case 2:
      Add ? CDivObj->AddErosColor(c) : CDivObj->MinusErosColor();
      count = CDivObj->ErosColorsCount();
      LabeledEdit9->SetText(std::to_string(count));
      break;
    case 3: {
      if (Add) {
        int32_t index = -1;
        // The palette set stores codes, not colours, so the picked colour is looked up first. Only
        // an exact palette colour is found; any other leaves the set as it was.
        if (CDivObj->Color_Pal(TRGB{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)}, index))
          CDivObj->AddPalColor(index);  // already marked changes nothing, and needs nothing
      } else {
        CDivObj->MinusPalColor();  // nothing marked: nothing to drop
      }
      if (ShowPalleteForm != nullptr) ShowPalleteForm->RefreshPaletteChecks();
      count = CDivObj->PalColorsCount();
      LabeledEdit8->SetText(std::to_string(count));
      break;
    }
    default:
      break;
  }
  return count;
}
