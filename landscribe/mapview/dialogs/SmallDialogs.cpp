/*
 * Builds five small dialogs in code and moves values between their controls and shared globals.
 * The copy dialog takes CopyZoom in when shown and gives it back when hidden; the map chooser
 * writes NewObjectMap as soon as an item is picked. The coordinate window and the chooser are
 * filled just before they are shown, while the key list is read in its form's constructor. The
 * entry points at the end work through the global form pointers and do nothing while these are
 * null, so the forms must be made first.
 */
#include "landscribe/mapview/dialogs/SmallDialogs.h"

#include <algorithm>
#include <cmath>

#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/SheetNomenclature.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapview/view/Navigation.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/fit.h"
#include "platform/ui/interaction.h"

// CopyZoom is both the input and the result of the copy dialog. The width and height below belong
// to this zoom, so all three must be set together: the dialog scales a new size from them.
double CopyZoom = 1;
int32_t CopyImageWidth = 0, CopyImageHeight = 0;
bool HotKeysLoaded = false;
TClipboardForm* ClipboardForm = nullptr;
TGotoForm* GotoForm = nullptr;
THotKeysForm* HotKeysForm = nullptr;
TCoordInfoForm* CoordInfoForm = nullptr;
TNewObjMapForm* NewObjMapForm = nullptr;

namespace {

ui::Label* Group(ui::Form* F, const char* Caption, int Left, int Top) {
  auto* l = new ui::Label(F, Caption);
  l->SetBounds(Left, Top, 280, 16);
  return l;
}

// Fifteen significant digits are what a double carries for certain, so no binary noise such as
// 0.10000000000000001 shows in the edits.
std::string General(double V) { return sys::FormatC("%.15g", V); }

// The lines of a text file; CR LF, LF, CR and LF CR all end a line.
bool ReadTextLines(const std::string& File, std::vector<std::string>& Lines) {
  std::string all;
  if (!sys::ReadWholeFile(File, all)) return false;
  std::string cur;
  for (size_t i = 0; i < all.size(); ++i) {
    const char c = all[i];
    if (c != '\r' && c != '\n') {
      cur += c;
      continue;
    }
    Lines.push_back(cur);
    cur.clear();
    // Skips the second half of a two-character line end. Only a different character pairs up, so
    // CR LF is one end, while LF LF is two and keeps the blank line between them.
    if (i + 1 < all.size() && (all[i + 1] == '\r' || all[i + 1] == '\n') && all[i + 1] != c) ++i;
  }
  // Keeps a last line that has no line end; a file that does end in one gets no extra empty line.
  if (!cur.empty()) Lines.push_back(cur);
  return true;
}

}  // namespace

// ---- the copy into a bitmap file ----

TClipboardForm::TClipboardForm() {
  SetCaption("Диалог копирования в BMP-файл");
  SetClientSize(360, 130);
  Label1 = new ui::Label(this, "Коеффициент увеличения");
  Label1->SetBounds(12, 14, 180, 16);
  Edit1 = new ui::Edit(this);
  Edit1->SetBounds(200, 12, 110, 21);
  Label2 = new ui::Label(this, "Размерность изображения");
  Label2->SetBounds(12, 48, 180, 16);
  Label3 = new ui::Label(this, " N х M");
  Label3->SetBounds(200, 48, 150, 16);
  AddDialogButtons(this, 360, 90, BitBtn1, BitBtn2);
  Edit1->OnChange = [this] { Edit1Change(); };
  // Filled before showing by ShowCoordInfoWindow, which tells a failure.
  OnShow = [this] { (void)FormShow(); };
  OnHide = [this] { FormHide(); };
  Center();
}

// The handlers capture this, so they are dropped before the controls and the base form go; a late
// event would otherwise call into a half-destroyed object.
TClipboardForm::~TClipboardForm() {
  OnShow = nullptr;
  OnHide = nullptr;
  Edit1->OnChange = nullptr;
}

void TClipboardForm::FormShow() {
  Pending = CopyZoom;
  // While the flag is set Edit1Change returns at once. Otherwise the rounded text could be read
  // back as typed input: a zoom of 1.234 is shown as 1.23 and Pending would lose the rest.
  Rewriting = true;
  Edit1->SetText(sys::FormatC("%7.2f", CopyZoom));
  Rewriting = false;
  Label3->SetCaption(std::to_string(CopyImageWidth) + " х " + std::to_string(CopyImageHeight));
}

void TClipboardForm::Edit1Change() {
  if (Rewriting) return;
  double v = 0;
  // Text that is not a finite number is replaced by the zoom the dialog was opened with, and the
  // size label is left alone.
  if (!sys::ParseDoubleText(Edit1->Text(), v, true) || !std::isfinite(v)) {
    Rewriting = true;
    Edit1->SetText(sys::FormatC("%7.2f", CopyZoom));
    Rewriting = false;
    return;
  }
  Pending = v;
  // The size is found by dividing by CopyZoom, so a zero there leaves the label as it is.
  if (CopyZoom == 0) return;
  // The stored size is for CopyZoom, hence the ratio: 800 pixels at zoom 2 become 800 * 3 / 2 =
  // 1200 at zoom 3. The result stays a double and is printed without decimals, so a huge factor
  // cannot overflow an integer.
  const double w = std::nearbyint(CopyImageWidth * v / CopyZoom), h = std::nearbyint(CopyImageHeight * v / CopyZoom);
  Label3->SetCaption(sys::FormatC("%.0f", w) + " х " + sys::FormatC("%.0f", h));
}

// FormShow sets Pending to CopyZoom first, so hiding the dialog without an edit changes nothing.
void TClipboardForm::FormHide() { CopyZoom = Pending; }

// ---- go to a point ----

TGotoForm::TGotoForm() {
  SetCaption("Перейти к точке с координатами...");
  SetClientSize(420, 330);
  RadioGroup1 = new ui::RadioGroup(this, " Ед. измерений ");
  RadioGroup1->SetItems({"Проекция Гаусса-Крюгера [м]", "Геодезические коорд. [град]",
                         "Геодезические коорд. [град, мин, сек]"});
  RadioGroup1->SetBounds(10, 8, 400, 84);
  RadioGroup1->SetItemIndex(0);
  Edit1 = new ui::LabeledEdit(this, "Xг = ");
  Edit2 = new ui::LabeledEdit(this, "Yг =");
  Edit1->SetBounds(20, 118, 150, 21);
  Edit2->SetBounds(220, 118, 150, 21);
  auto* n = new ui::Label(this, "+ на север");
  n->SetBounds(20, 142, 150, 16);
  auto* e = new ui::Label(this, "+ на восток");
  e->SetBounds(220, 142, 150, 16);
  Edit3 = new ui::LabeledEdit(this, "Сев. широта   B=");
  Edit4 = new ui::LabeledEdit(this, "Вост. долгота  L =");
  Edit3->SetBounds(20, 182, 150, 21);
  Edit4->SetBounds(220, 182, 150, 21);
  ui::LabeledEdit** dms[6] = {&Edit5, &Edit6, &Edit7, &Edit8, &Edit9, &Edit10};
  const char* dmsLabels[6] = {" B= Град", "Мин", "Сек", " L = Град", "Мин", "Сек"};
  // Two groups of three, 65 pixels apart within a group and 200 between groups: i = 4 (minutes of
  // L) lands at 20 + 65 + 200 = 285.
  for (int i = 0; i < 6; ++i) {
    *dms[i] = new ui::LabeledEdit(this, dmsLabels[i]);
    (*dms[i])->SetBounds(20 + (i % 3) * 65 + (i / 3) * 200, 246, 55, 21);
  }
  // Has to follow the loop above, since Edits reads all ten pointers.
  for (int i = 1; i <= 10; ++i) Edits(i)->SetText("0");
  AddDialogButtons(this, 420, 290, BitBtn1, BitBtn2);
  RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
  // Called by hand because the first item was selected before the handler was attached and before
  // the edits existed; this brings the enabled state in line with it.
  RadioGroup1Click();
  Center();
}

// Numbers run from 1 as in the member names; anything outside 1..10 gives null, which callers must
// not dereference.
ui::LabeledEdit* TGotoForm::Edits(int i) const {
  ui::LabeledEdit* const all[10] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10};
  return i >= 1 && i <= 10 ? all[i - 1] : nullptr;
}

void TGotoForm::RadioGroup1Click() {
  for (int i = 1; i <= 10; ++i) Edits(i)->SetEnabled(false);
  const int item = RadioGroup1->ItemIndex();
  // Each unit owns a run of edits: item 0 has 1..2, item 1 has 3..4, item 2 has 5..10. With no
  // item chosen the run is 0..-1, the loop does not start and all ten stay disabled.
  const int from = item == 0 ? 1 : item == 1 ? 3 : item == 2 ? 5 : 0;
  const int to = item == 0 ? 2 : item == 1 ? 4 : item == 2 ? 10 : -1;
  for (int i = from; i >= 1 && i <= to; ++i) Edits(i)->SetEnabled(true);
}

// ---- the key summary ----

THotKeysForm::THotKeysForm() {
  SetCaption("Краткая документация (F1)");
  SetClientSize(520, 480);
  ListBox1 = new ui::ListBox(this);
  ListBox1->SetAlign(ui::Align::Client);
  // Fixed pitch: the file lines up its keys and what they do with blanks.
  ListBox1->SetFont(kHotKeysFontName, kHotKeysFontSize);
  Realign();
  LoadKeys();
  // The summary is only read: Esc closes it.
  KeyPreview = true;
  OnKeyDown = [this](uint16_t& k, ui::Shift) {
    if (k != ui::VK_ESCAPE) return;
    k = 0;
    SetModalResult(ui::mrCancel);
    Close();
  };
}

THotKeysForm::~THotKeysForm() { OnKeyDown = nullptr; }

void THotKeysForm::LoadKeys() {
  ListBox1->Clear();
  // By the bare name, so from the current directory.
  std::vector<std::string> lines;
  // An empty file still counts as loaded and gives an empty list; only a missing or unreadable one
  // brings up the notice line.
  HotKeysLoaded = sys::FileExists(kHotKeysFile) && ReadTextLines(kHotKeysFile, lines);
  if (!HotKeysLoaded) {
    ListBox1->AddItem(kNoHotKeysText);
  } else {
    for (const std::string& l : lines) ListBox1->AddItem(l);
  }
  FitToLines();
}

void THotKeysForm::FitToLines() {
  // Every line whole and all of them at once, as far as the screen allows;
  // a list taller than the screen keeps room for its scroll bar.
  int w = std::max(ui::TitleWidthNeeded(*this), ui::ListWidthNeeded(*ListBox1) + kHotKeysLineRoom);
  int h = ui::ListHeightNeeded(*ListBox1);
  const int sw = ui::ScreenWidth(), sh = ui::ScreenHeight();
  // On a screen 768 high a list needing 900 is cut to 768 - 80 = 688 and the window widens by 24
  // for the scroll bar. A screen size of 0 or less sets no limit.
  if (sh > 0 && h > sh - kHotKeysScreenMargin) {
    h = sh - kHotKeysScreenMargin;
    w += kHotKeysScrollBar;
  }
  if (sw > 0) w = std::min(w, sw - kHotKeysScreenMargin);
  SetClientSize(w, h);
  Realign();
  Center();
}

// ---- the cursor coordinates ----

TCoordInfoForm::TCoordInfoForm() {
  SetCaption("Координаты курсора");
  SetClientSize(330, 300);
  Group(this, " Гаусс-Крюгер [м]", 10, 6);
  LabeledEdit1 = new ui::LabeledEdit(this, "X =  ");
  LabeledEdit2 = new ui::LabeledEdit(this, "Y =  ");
  LabeledEdit1->SetBounds(20, 44, 140, 21);
  LabeledEdit2->SetBounds(170, 44, 140, 21);
  Group(this, " Широта - Долгота [град]", 10, 80);
  LabeledEdit3 = new ui::LabeledEdit(this, "B =  ");
  LabeledEdit4 = new ui::LabeledEdit(this, "L =  ");
  LabeledEdit3->SetBounds(20, 118, 140, 21);
  LabeledEdit4->SetBounds(170, 118, 140, 21);
  Group(this, " Широта-Долгота  [град мин сек] ", 10, 154);
  LabeledEdit5 = new ui::LabeledEdit(this, "B = ");
  LabeledEdit7 = new ui::LabeledEdit(this, "");
  LabeledEdit8 = new ui::LabeledEdit(this, "");
  LabeledEdit6 = new ui::LabeledEdit(this, " L = ");
  LabeledEdit9 = new ui::LabeledEdit(this, "");
  LabeledEdit10 = new ui::LabeledEdit(this, "");
  LabeledEdit5->SetBounds(20, 192, 50, 21);
  LabeledEdit7->SetBounds(76, 192, 50, 21);
  LabeledEdit8->SetBounds(132, 192, 70, 21);
  LabeledEdit6->SetBounds(20, 240, 50, 21);
  LabeledEdit9->SetBounds(76, 240, 50, 21);
  LabeledEdit10->SetBounds(132, 240, 70, 21);
  // Filled before showing by ShowCoordInfoWindow, which tells a failure.
  OnShow = [this] { (void)FormShow(); };
  OnKeyDown = [this](uint16_t& k, ui::Shift) {
    if (k == ui::VK_ESCAPE) Close();
  };
  KeyPreview = true;
  Center();
}

TCoordInfoForm::~TCoordInfoForm() {
  OnShow = nullptr;
  OnKeyDown = nullptr;
}

bool TCoordInfoForm::FormShow() {
  double px = 0, py = 0;
  // The cursor is taken back from the screen to the common plane before any edit is touched, so a
  // failure leaves the old texts whole.
  if (!TransPointAfBack(Project.KoefGaussScr, CursorX, CursorY, px, py)) return false;
  double X = px, Y = py, B = px, L = py;
  // Both pairs start from the same point. MetricCoords tells which pair it really is; that one is
  // kept and the other is computed from it.
  if (MetricCoords)
    TransXY_BL_TM(ParEllKrasovsky, true, X, Y, B, L);
  else
    TransBL_XY_TM(ParEllKrasovsky, true, B, L, X, Y);
  LabeledEdit1->SetText(General(X));
  LabeledEdit2->SetText(General(Y));
  LabeledEdit3->SetText(General(B));
  LabeledEdit4->SetText(General(L));
  const auto dms = [](double V, ui::LabeledEdit* D, ui::LabeledEdit* M, ui::LabeledEdit* S) {
    double d = 0, m = 0, s = 0;
    DegToDegMinSec(V, d, m, s);
    D->SetText(sys::FormatC("%3.0f", d));
    M->SetText(sys::FormatC("%3.0f", m));
    S->SetText(sys::FormatC("%6.2f", s));
  };
  dms(B, LabeledEdit5, LabeledEdit7, LabeledEdit8);
  dms(L, LabeledEdit6, LabeledEdit9, LabeledEdit10);
  return true;
}

// ---- the map for new objects ----

TNewObjMapForm::TNewObjMapForm() {
  SetCaption("Выбор карты для записи новых объектов");
  SetClientSize(360, 90);
  RadioGroup1 = new ui::RadioGroup(this, "");
  RadioGroup1->SetBounds(0, 0, 360, 90);
  RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
  // A click on an item chooses; the button (Enter or Esc as well) closes.
  Button1 = new ui::Button(this, "OK");
  Button1->SetBounds(370, 8, 80, 25);
  Button1->ModalResult = ui::mrOk;
  Button1->Default = true;
  Button1->Cancel = true;
  Center();
}

void TNewObjMapForm::RadioGroup1Click() {
  // An index of -1, no item selected, must not reach NewObjectMap, where 0 means automatic and
  // higher values are map numbers.
  if (RadioGroup1->ItemIndex() >= 0) NewObjectMap = RadioGroup1->ItemIndex();
}

void ShowCoordInfoWindow() {
  if (CoordInfoForm == nullptr) return;
  // The modal seam may answer without showing the window: it is filled here.
  if (!CoordInfoForm->FormShow()) {
    // The window stays closed here, so coordinates left from an earlier call cannot be taken for
    // the current ones.
    ui::MessageBox(kNoCursorCoordsText, "", ui::MsgKind::Error);
    return;
  }
  CoordInfoForm->ShowModal();
}

void ShowHotKeysWindow() {
  if (HotKeysForm != nullptr) HotKeysForm->ShowModal();
}

void ChooseNewObjectMap() {
  if (NewObjMapForm == nullptr) return;
  ui::RadioGroup* g = NewObjMapForm->RadioGroup1;
  g->ClearItems();
  if (Project.Count < 1) return;
  // This item must come first: it takes index 0, so that map i sits at index i and the item index
  // can be stored in NewObjectMap and restored from it unchanged.
  g->AddItem(kAutoNewObjMapText);
  for (int32_t i = 1; i <= Project.Count; ++i) g->AddItem(Project.ElProject[i].FileName);
  g->SetItemIndex(NewObjectMap);
  // Wide enough for the longest map name and for the window's own caption,
  // with the button beside the list.
  constexpr int kButtonColumn = 100;
  // The title spans the list and the button column together, so the column is taken off its need
  // before comparing. For the height below, 3 maps give 30 * 3 + 30 = 120, while 26 would give 810
  // and are held to 800 unless the items need more.
  const int w = std::max({360, ui::CaptionWidthNeeded(*g) + 8,
                          ui::TitleWidthNeeded(*NewObjMapForm) - kButtonColumn});
  // 30 pixels a line (at most 800), or what the items need at the font.
  const int h = std::max(std::min(800, 30 * Project.Count + 30), ui::CaptionHeightNeeded(*g));
  NewObjMapForm->SetClientSize(w + kButtonColumn, h);
  g->SetBounds(0, 0, w, h);
  NewObjMapForm->Button1->SetBounds(w + 10, 8, 80, 25);
  NewObjMapForm->Center();
  NewObjMapForm->ShowModal();
}
