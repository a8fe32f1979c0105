#include "landscribe/relief/passport/PassportUnit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "landscribe/kernel/SheetNomenclature.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/relief/passport/SheetFrame.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/fit.h"
#include "platform/ui/interaction.h"

TPassportForm* PassportForm = nullptr;
int32_t PassportMapNo = 1;

namespace {

// Scales the sheet grid knows.
constexpr int32_t kMinSheetScale = 50000;
constexpr int32_t kMaxSheetScale = 1000000;
constexpr size_t kNameBytes = 20;

ui::LabeledEdit* EditAt(ui::WinControl* Parent, const char* Label, int X, int Y, int W) {
  ui::LabeledEdit* e = new ui::LabeledEdit(Parent, Label);
  e->SetBounds(X, Y, W, 21);
  return e;
}
ui::SpeedButton* ButtonAt(ui::WinControl* Parent, const char* Caption, int X, int Y, int W) {
  ui::SpeedButton* b = new ui::SpeedButton(Parent);
  b->SetCaption(Caption);
  b->SetBounds(X, Y, W, 25);
  return b;
}
ui::CheckBox* CheckAt(ui::WinControl* Parent, const char* Caption, int X, int Y) {
  ui::CheckBox* c = new ui::CheckBox(Parent, Caption);
  c->SetBounds(X, Y, std::max(X < 300 ? 280 : 220, ui::CaptionWidthNeeded(*c)), 17);
  return c;
}
ui::Panel* GroupAt(ui::WinControl* Parent, const char* Caption, int X, int Y, int W, int H) {
  ui::Panel* p = new ui::Panel(Parent);
  p->SetBounds(X, Y, W, H);
  p->SetBevelOuter(ui::Panel::Bevel::Lowered);
  ui::Label* l = new ui::Label(p, Caption);
  l->SetBounds(6, 2, W - 12, 16);
  return p;
}

// The shortest decimal text that reads back as V, without an exponent
// ("6000000", not "6e+06"): coordinates are read as the person types them.
// Values beyond any coordinate (the start values of an empty extent) keep
// the exponent rather than hundreds of digits.
std::string Num(double V) {
  if (!std::isfinite(V) || std::fabs(V) >= 1e16) return sys::FormatShortest(V);
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::fixed);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : sys::FormatShortest(V);
}

bool ReadNum(const ui::Edit* E, double& V) { return ReadTypedReal(E->Text(), V); }

// The file name without folder and extension.
std::string BareName(const std::string& File) {
  std::string s = File;
  const size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  const size_t dot = s.rfind('.');
  if (dot != std::string::npos) s = s.substr(0, dot);
  return s;
}
std::string FileOnly(const std::string& File) {
  const size_t slash = File.find_last_of("/\\");
  return slash == std::string::npos ? File : File.substr(slash + 1);
}

void SetName(BaseSFType& H, const std::string& Text) {
  std::memset(H.Name, 0, sizeof(H.Name));
  std::memcpy(H.Name, Text.data(), std::min(Text.size(), kNameBytes));
}
std::string GetName(const BaseSFType& H) {
  const char* p = H.Name;
  return std::string(p, strnlen(p, kNameBytes));
}

bool SameFrame(const TFrameDouble& A, const TFrameDouble& B) { return std::memcmp(&A, &B, sizeof(A)) == 0; }

// The corners in metres again after the local frame took the Gauss frame.
void TakeFrame(TElProject& El, const TFrameDouble& F) {
  El.BaseSF.RectGaussD = F;
  El.BaseSF.AngleLocD = F;
  (void)CalcGaussMeter(El);  // an unknown unit keeps the corners as the header has them
}

// The header copy taken afresh from the map: objects added since it was
// taken changed the counts and the extent, and a stale copy written back
// would hide them.
void RefreshHeader(TElProject& El) {
  // A map that is not loaded has no header to take: the copy the list read
  // stays, which is all there is to show or to change.
  if (El.SFFile != nullptr) (void)!El.SFFile->GetSFHdr(El.BaseSF);
}

bool InSheetScales(int32_t Scale) { return Scale >= kMinSheetScale && Scale <= kMaxSheetScale; }

// The widest text a coordinate field shows: a plane coordinate of a zone
// past the ninth (eight figures) with the nine decimals of its shortest
// exact text, signed.
constexpr const char* kWidestCoordinate = "-00000000.000000000";

// A map that would not take the passport: told as the edit's own failure
// (UtilsWriteError), the map then going back as it was.
void TellWriteFailure(const std::string& File) {
  UtilsWriteError(File);
  TMapGuard::NoteTold();
}

}  // namespace

TPassportForm::TPassportForm() {
  SetCaption("Паспорт карты");
  Label1 = new ui::Label(this, "");
  ListView1 = new ui::ListView(this);
  ListView1->SetBounds(8, 26, 260, 250);
  ListView1->AddColumn("№", 40);
  ListView1->AddColumn("Форм.", 50);
  ListView1->AddColumn("Файл", 160);
  ListView1->OnSelectItem = [this](ui::ListItem*, bool selected) {
    if (selected) ListView1SelectItem();
  };

  Edit1 = EditAt(this, "Масштаб              1 : ", 280, 44, 120);
  Edit1->SetText("200000");
  Edit2 = EditAt(this, "Имя (номенклатура)", 420, 44, 150);
  Edit2->SetText("Неизвестно");
  SpeedButton7 = ButtonAt(this, "<=имя файла", 576, 42, 100);
  auto combo = [this](const char* Label, int Y, const std::vector<std::string>& Items) {
    ui::Label* l = new ui::Label(this, Label);
    l->SetBounds(280, Y, 200, 16);
    ui::ComboBox* c = new ui::ComboBox(this, false);
    c->SetBounds(280, Y + 16, 220, 21);
    c->SetItems(Items);
    c->SetItemIndex(0);
    return c;
  };
  ComboBox1 = combo("Система координат", 72,
                    {"Неизвестно", "СК42", "WGS84", "ПЗ90", "СК95", "NAD27 (США)", "European 1950",
                     "OSGB36 (Англия)", "Kalianpur 1962 (Индия)", "WGS72"});
  ComboBox2 = combo("Система высот", 112, {"Неизвестно", "Балтийская", "MSL"});
  ComboBox3 = combo("Проекция", 152,
                    {"Неизвестно", "Гаусса-Крюгера", "UTM", "B,L (Шир.-Долг.)", "Цилиндр. Меркатора",
                     "Конич. Ламберта 1 паралл.", "Конич. Ламберта 2 паралл."});
  RadioGroup1 = new ui::RadioGroup(this, " Система координат ");
  RadioGroup1->SetItems({"Правая", "Левая"});
  RadioGroup1->SetItemIndex(1);
  RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
  RadioGroup1->SetBounds(508, 76, 128, 70);
  RadioGroup1->SetBounds(508, 76, std::max(128, ui::CaptionWidthNeeded(*RadioGroup1)),
                         std::max(70, ui::CaptionHeightNeeded(*RadioGroup1)));
  PaintBox1 = new ui::PaintBox(this);
  PaintBox1->SetBounds(RadioGroup1->Left() + RadioGroup1->Width() + 4, 76, 110, 110);
  PaintBox1->OnPaint = [this] { PaintBox1Paint(); };

  // The coordinate fields are as wide as the longest coordinate the header
  // holds as its shortest decimal text (eight figures before the point and
  // nine after it, signed), so that none shows only its tail.
  ui::Panel* g = GroupAt(this, "Габариты карты", 280, 196, 470, 90);
  Edit3 = EditAt(g, "Xmin", 8, 40, 105);
  const int w = std::max(105, ui::TextWidthNeeded(*Edit3, kWidestCoordinate));
  const int step = w + 6;
  Edit4 = EditAt(g, "Xmax", 8 + step, 40, w);
  Edit5 = EditAt(g, "Ymin", 8 + 2 * step, 40, w);
  Edit6 = EditAt(g, "Ymax", 8 + 3 * step, 40, w);
  Edit3->SetWidth(w);
  g->SetWidth(std::max(470, 8 + 4 * step + 2));
  SpeedButton1 = ButtonAt(g, "Рассчитать габариты по объектам карты", 8, 64, 300);
  SpeedButton1->SetHeight(22);
  const int W = std::max({760, g->Left() + g->Width() + 8, PaintBox1->Left() + PaintBox1->Width() + 8});

  // Two corners a row: X1 Y1 X2 Y2 over X3 Y3 X4 Y4.
  g = GroupAt(this, "Точки привязки (углы рамки)", 8, 292, W - 16, 182);
  const char* names[8] = {"X1", "Y1", "X2", "Y2", "X3", "Y3", "X4", "Y4"};
  ui::LabeledEdit** corners[8] = {&Edit7, &Edit8, &Edit9, &Edit10, &Edit11, &Edit12, &Edit13, &Edit14};
  for (int i = 0; i < 8; ++i) {
    const int corner = i / 2, row = corner / 2, column = (corner % 2) * 2 + i % 2;
    *corners[i] = EditAt(g, names[i], 8 + column * (w + 4) + (corner % 2) * 16, 40 + row * 42, w);
  }
  const int half = (W - 16 - 24) / 2;
  SpeedButton3 = ButtonAt(g, "Изменить точки привязки по габаритам карты", 8, 112, half);
  SpeedButton4 = ButtonAt(g, "Изменить точки привязки по углам объекта-рамки", 16 + half, 112, half);
  SpeedButton6 = ButtonAt(g, "Откорректировать точки привязки (для BL)", 8, 142, half);
  SpeedButton2 = ButtonAt(g, "Создать объект-рамку по точкам привязки", 16 + half, 142, half);

  g = GroupAt(this, " Массовая приписка данных (всем картам)", 8, 480, W - 16, 120);
  CheckBox10 = CheckAt(g, "Задать номенклатуру (по имени файла)", 8, 22);
  CheckBox1 = CheckAt(g, "Масштаб", 8, 42);
  CheckBox2 = CheckAt(g, "Система координат", 8, 62);
  CheckBox3 = CheckAt(g, "Проекция", 8, 82);
  CheckBox4 = CheckAt(g, "Система высот", 8, 100);
  CheckBox6 = CheckAt(g, "Рассчитать габариты", 300, 22);
  CheckBox7 = CheckAt(g, "Привязка по рамке", 300, 42);
  CheckBox8 = CheckAt(g, "Привязка по габаритам", 300, 62);
  CheckBox9 = CheckAt(g, "Коррекция точек привязки", 300, 82);
  CheckBox5 = CheckAt(g, "Создать рамку по привязке", 530, 22);
  CheckBox11 = CheckAt(g, "Вписать в рамку имя файла", 530, 42);
  SpeedButton5 = ButtonAt(g, "Выполнить", 560, 80, 160);
  SpeedButton5->SetHint("Приписать требуемые данные всем картам проекта");

  SetClientSize(W, 642);
  Label1->SetBounds(8, 6, W - 16, 16);
  Button1 = new ui::Button(this, "OK");
  Button1->SetBounds(W - 200, 610, 90, 25);
  Button1->ModalResult = ui::mrOk;
  Button1->Default = true;
  Button2 = new ui::Button(this, "Cancel");
  Button2->SetBounds(W - 100, 610, 90, 25);
  Button2->ModalResult = ui::mrCancel;

  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
  SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
  SpeedButton4->OnClick = [this] { SpeedButton4Click(); };
  SpeedButton5->OnClick = [this] { SpeedButton5Click(); };
  SpeedButton6->OnClick = [this] { SpeedButton6Click(); };
  SpeedButton7->OnClick = [this] { SpeedButton7Click(); };
  Center();
}

// --- axes picture ----------------------------------------------------------

void TPassportForm::PaintBox1Paint() {
  gdi::Canvas& c = PaintBox1->Canvas();
  const int w = c.Width(), h = c.Height();
  c.brush.color = gdi::clWhite;
  c.brush.style = gdi::BrushStyle::Solid;
  c.FillRect(gdi::Rect{0, 0, w, h});
  c.pen.color = gdi::clBlack;
  c.pen.width = 2;
  const int x0 = 14, y0 = h - 14;
  // The horizontal arrow along the bottom, the vertical one at the left.
  c.MoveTo(x0, y0);
  c.LineTo(w - 8, y0);
  c.MoveTo(w - 16, y0 - 5);
  c.LineTo(w - 8, y0);
  c.LineTo(w - 16, y0 + 5);
  c.MoveTo(x0, y0);
  c.LineTo(x0, 8);
  c.MoveTo(x0 - 5, 16);
  c.LineTo(x0, 8);
  c.LineTo(x0 + 5, 16);
  const bool right = IsRight();
  c.bkMode = gdi::BkMode::Transparent;
  c.font.name = "MS Sans Serif";
  c.font.height = 26;
  c.font.weight = 700;
  c.font.color = right ? gdi::clBlack : gdi::clRed;
  c.TextOut(w - 30, y0 - 34, right ? "X" : "Y");
  c.TextOut(x0 + 8, 8, right ? "Y" : "X");
  c.font.height = 13;
  c.font.weight = 400;
  c.font.color = gdi::clBlack;
  c.TextOut(x0 + 8, 40, "(север)");
}

// --- showing and storing ---------------------------------------------------

ui::LabeledEdit* TPassportForm::CornerEdit(int i) const {
  ui::LabeledEdit* e[8] = {Edit7, Edit8, Edit9, Edit10, Edit11, Edit12, Edit13, Edit14};
  return e[i];
}

void TPassportForm::WriteCorners(const TFrameDouble& F) {
  const double v[8] = {F.X1, F.Y1, F.X2, F.Y2, F.X3, F.Y3, F.X4, F.Y4};
  const bool right = IsRight();
  for (int k = 0; k < 4; ++k) {
    CornerEdit(2 * k)->SetText(Num(v[2 * k + (right ? 1 : 0)]));
    CornerEdit(2 * k + 1)->SetText(Num(v[2 * k + (right ? 0 : 1)]));
  }
}

bool TPassportForm::ReadCorners(TFrameDouble& F) const {
  double v[8]{};
  const bool right = IsRight();
  for (int k = 0; k < 4; ++k) {
    if (!ReadNum(CornerEdit(2 * k), v[2 * k + (right ? 1 : 0)]) ||
        !ReadNum(CornerEdit(2 * k + 1), v[2 * k + (right ? 0 : 1)]))
      return false;
  }
  F = TFrameDouble{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
  return true;
}

void TPassportForm::WriteExtent(const TGabarit& G) {
  const bool right = IsRight();
  Edit3->SetText(Num(right ? G.Ymin : G.Xmin));
  Edit4->SetText(Num(right ? G.Ymax : G.Xmax));
  Edit5->SetText(Num(right ? G.Xmin : G.Ymin));
  Edit6->SetText(Num(right ? G.Xmax : G.Ymax));
}

bool TPassportForm::ReadExtent(TGabarit& G) const {
  double a = 0, b = 0, c = 0, d = 0;
  if (!ReadNum(Edit3, a) || !ReadNum(Edit4, b) || !ReadNum(Edit5, c) || !ReadNum(Edit6, d)) return false;
  G = IsRight() ? TGabarit{c, a, d, b} : TGabarit{a, c, b, d};
  return true;
}

void TPassportForm::FillPassportMapList() {
  ListView1->BeginUpdate();
  ListView1->Clear();
  for (int32_t k = 1; k <= Project.Count; ++k) {
    ui::ListItem* it = ListView1->Add();
    it->SetCaption(std::to_string(k));
    ISFFile* SF = Project.ElProject[k].SFFile;
    it->AddSubItem(SF != nullptr && SF->GetNewFormat() ? "нов." : "стар.");
    it->AddSubItem(FileOnly(Project.ElProject[k].FileName));
  }
  ListView1->EndUpdate();
  if (ListView1->Count() > 0) ListView1->Item(0)->SetSelected(true);
  PassportMapNo = Project.Count > 0 ? 1 : 0;
}

bool TPassportForm::ShowMapPassport(int32_t N) {
  if (Project.Count < 1 || N < 1 || N > Project.Count) return false;
  TElProject& el = Project.ElProject[N];
  RefreshHeader(el);
  const BaseSFType& h = el.BaseSF;
  Label1->SetCaption(el.FileName);
  Edit1->SetText(std::to_string(h.Scale));
  Edit2->SetText(GetName(h));
  const int32_t sk = h.SistKoord, sh = h.SistHeight, pr = h.Projection;
  ComboBox1->SetItemIndex(sk < ComboBox1->Count() ? sk : -1);
  ComboBox2->SetItemIndex(sh < ComboBox2->Count() ? sh : -1);
  ComboBox3->SetItemIndex(pr < ComboBox3->Count() ? pr : -1);
  WriteExtent(h.GabaritList);
  WriteCorners(h.RectGaussD);
  return true;
}

bool TPassportForm::StoreMapPassport(int32_t N, const TFrameDouble& OldCorners) {
  if (N < 1 || N > Project.Count) return false;
  // Every field is read before anything is changed.
  int32_t scale = 0;
  if (!ReadTypedInt(Edit1->Text(), scale)) {
    UtilsError("Масштаб: '" + Edit1->Text() + "' is not a valid integer value");
    return false;
  }
  ui::LabeledEdit* extent[4] = {Edit3, Edit4, Edit5, Edit6};
  for (ui::LabeledEdit* e : extent) {
    double v = 0;
    if (!ReadNum(e, v)) {
      UtilsError(e->LabelCaption() + ": '" + e->Text() + "' is not a valid floating point value");
      return false;
    }
  }
  for (int i = 0; i < 8; ++i) {
    double v = 0;
    if (!ReadNum(CornerEdit(i), v)) {
      UtilsError(CornerEdit(i)->LabelCaption() + ": '" + CornerEdit(i)->Text() +
                 "' is not a valid floating point value");
      return false;
    }
  }
  TGabarit g{};
  TFrameDouble f{};
  // Every field was checked above, so these cannot fail here.
  if (!ReadExtent(g) || !ReadCorners(f)) return false;
  // The passport goes into the map whole, or the map and the window's copy
  // of its header stay as they were (told).
  return RunMapEdit(N, [&] {
    TElProject& el = Project.ElProject[N];
    RefreshHeader(el);
    BaseSFType& h = el.BaseSF;
    if (!Edit2->Text().empty()) SetName(h, Edit2->Text());
    h.Scale = scale;
    // A code the lists do not know shows no item and is kept as it is.
    if (ComboBox1->ItemIndex() >= 0) h.SistKoord = uint16_t(ComboBox1->ItemIndex());
    if (ComboBox3->ItemIndex() >= 0) h.Projection = uint16_t(ComboBox3->ItemIndex());
    if (ComboBox2->ItemIndex() >= 0) h.SistHeight = uint16_t(ComboBox2->ItemIndex());
    h.GabaritList = g;
    h.RectGaussD = f;
    if (!SameFrame(f, OldCorners)) TakeFrame(el, f);
    if (el.SFFile == nullptr || el.SFFile->SetSFHdr(h)) return true;
    TellWriteFailure(el.FileName);
    return false;
  });
}

// --- handlers --------------------------------------------------------------

void TPassportForm::RadioGroup1Click() {
  PaintBox1->Repaint();
  ui::LabeledEdit* pairs[6][2] = {{Edit3, Edit5},  {Edit4, Edit6},   {Edit7, Edit8},
                                  {Edit9, Edit10}, {Edit11, Edit12}, {Edit13, Edit14}};
  for (auto& p : pairs) {
    const std::string a = p[0]->Text();
    p[0]->SetText(p[1]->Text());
    p[1]->SetText(a);
  }
}

void TPassportForm::ListView1SelectItem() {
  ui::ListItem* it = ListView1->Selected();
  if (it == nullptr) return;
  const int32_t n = it->Index() + 1;
  if (n < 1 || n > Project.Count) return;
  PassportMapNo = n;
  (void)ShowMapPassport(n);  // n is in range (checked above), its only failure
}

void TPassportForm::SpeedButton1Click() {
  if (PassportMapNo < 1 || PassportMapNo > Project.Count) return;
  TGabarit g{};
  if (!CalcMapObjectsExtent(Project.ElProject[PassportMapNo].SFFile, g)) {
    UtilsError(kExtentFailedText);
    return;
  }
  WriteExtent(g);
}

void TPassportForm::SpeedButton3Click() {
  TGabarit g{};
  if (!ReadExtent(g)) return;
  WriteCorners(TFrameDouble{g.Xmax, g.Ymin, g.Xmax, g.Ymax, g.Xmin, g.Ymax, g.Xmin, g.Ymin});
}

bool TPassportForm::TakeCornersFromFrameObject(int32_t N) {
  if (N < 1 || N > Project.Count) return false;
  TPointDouble c[4]{};
  if (!FindFrameObjectCorners(Project.ElProject[N].SFFile, IsRight(), c)) return false;
  // The corners come exchanged already for "Правая": they go into the
  // edits as they are.
  for (int k = 0; k < 4; ++k) {
    CornerEdit(2 * k)->SetText(Num(c[k].X));
    CornerEdit(2 * k + 1)->SetText(Num(c[k].Y));
  }
  return true;
}

void TPassportForm::SpeedButton4Click() {
  if (!TakeCornersFromFrameObject(PassportMapNo)) UtilsError(kNoFrameObjectText);
}

void TPassportForm::SpeedButton6Click() {
  if (ComboBox1->ItemIndex() != 1 && ComboBox3->ItemIndex() != 3) {
    UtilsError(kWrongSystemText);
    return;
  }
  double scale = 0;
  if (!ReadNum(Edit1, scale)) {
    UtilsError(kNoScaleText);
    return;
  }
  if (scale < kMinSheetScale || scale > kMaxSheetScale) {
    UtilsError(kWrongScaleText);
    return;
  }
  TFrameDouble f{};
  if (!ReadCorners(f)) return;
  if (RoundFrameToSheet(int32_t(std::nearbyint(scale)), f)) WriteCorners(f);
}

void TPassportForm::SpeedButton7Click() {
  if (PassportMapNo < 1 || PassportMapNo > Project.Count) return;
  Edit2->SetText(BareName(Project.ElProject[PassportMapNo].FileName));
}

void TPassportForm::SpeedButton2Click() {
  if (ComboBox1->ItemIndex() <= 0 || ComboBox3->ItemIndex() <= 0) {
    UtilsError(kNoSystemText);
    return;
  }
  if (PassportMapNo < 1 || PassportMapNo > Project.Count) return;
  double v[8]{};
  for (int i = 0; i < 8; ++i)
    if (!ReadNum(CornerEdit(i), v[i])) return;
  TElProject& el = Project.ElProject[PassportMapNo];
  // The frame goes into the map whole, or the map stays as it was (told).
  if (!RunMapEdit(PassportMapNo, [&] {
        if (CreateFrameObject(TPointDouble{v[0], v[1]}, TPointDouble{v[2], v[3]}, TPointDouble{v[4], v[5]},
                              Edit2->Text(), IsRight(), el.SFFile, ComboBox3->ItemIndex(), ComboBox1->ItemIndex(),
                              TPointDouble{v[6], v[7]}))
          return true;
        TellWriteFailure(el.FileName);
        return false;
      }))
    return;
  if (el.RankOut != nullptr) {
    el.RankOut->Clear();
    el.RankOut->Rank(el.SFFile, true);
  }
  FitMapToWindow(PassportMapNo);
}

void TPassportForm::SpeedButton5Click() {
  SetWaitCursor();
  int32_t scale = 0;
  const bool scaleOk = ReadTypedInt(Edit1->Text(), scale);
  int32_t count = 0;
  for (int32_t n = 1; n <= Project.Count; ++n) {
    PumpUtilsMessages();
    TElProject& el = Project.ElProject[n];
    ISFFile* SF = el.SFFile;
    if (SF == nullptr) continue;
    // Each map's passport goes in whole, or that map stays as it was (told)
    // and the next one is done.
    bool counted = false;
    (void)RunMapEdit(n, [&] {  // false: told, the map as it was
      const auto failed = [&] {
        TellWriteFailure(el.FileName);
        return false;
      };
      RefreshHeader(el);
      BaseSFType& h = el.BaseSF;
      const std::string bare = BareName(el.FileName);
      if (CheckBox10->Checked()) SetName(h, bare);
      if (CheckBox1->Checked() && scaleOk) h.Scale = scale;
      if (CheckBox2->Checked() && ComboBox1->ItemIndex() >= 0) h.SistKoord = uint16_t(ComboBox1->ItemIndex());
      if (CheckBox3->Checked() && ComboBox3->ItemIndex() >= 0) h.Projection = uint16_t(ComboBox3->ItemIndex());
      if (CheckBox4->Checked() && ComboBox2->ItemIndex() >= 0) h.SistHeight = uint16_t(ComboBox2->ItemIndex());
      if (!SF->SetSFHdr(h)) return failed();
      // A map without objects keeps its extent: the start values of the
      // search are no extent.
      TGabarit g{};
      if (CheckBox6->Checked() && CalcMapObjectsExtent(SF, g)) h.GabaritList = g;
      if (CheckBox7->Checked() && TakeCornersFromFrameObject(n)) {
        TFrameDouble f{};
        const TFrameDouble old = h.RectGaussD;
        if (ReadCorners(f)) {
          h.RectGaussD = f;
          if (!SameFrame(f, old)) TakeFrame(el, f);
        }
      }
      if (CheckBox8->Checked()) {
        const TGabarit e = h.GabaritList;
        TakeFrame(el, TFrameDouble{e.Xmax, e.Ymin, e.Xmax, e.Ymax, e.Xmin, e.Ymax, e.Xmin, e.Ymin});
      }
      if (CheckBox9->Checked()) {
        TFrameDouble f = h.RectGaussD;
        const int32_t sk = h.SistKoord, pr = h.Projection;
        // A frame that cannot be rounded to a sheet ends this map's work
        // with what is written, not counted.
        if (!((sk == 1 || pr == 3) && InSheetScales(h.Scale) && RoundFrameToSheet(h.Scale, f))) return true;
        TakeFrame(el, f);
      }
      if (!SF->SetSFHdr(h)) return failed();
      const int32_t sk = h.SistKoord, pr = h.Projection;
      if (CheckBox5->Checked() && sk != 0 && pr != 0) {
        const TFrameDouble f = h.RectGaussD;
        if (CreateFrameObject(TPointDouble{f.X1, f.Y1}, TPointDouble{f.X2, f.Y2}, TPointDouble{f.X3, f.Y3},
                              GetName(h), false, SF, pr, sk, TPointDouble{f.X4, f.Y4}) &&
            el.RankOut != nullptr) {
          el.RankOut->Clear();
          el.RankOut->Rank(SF, true);
        }
      }
      bool named = true;
      if (CheckBox11->Checked() && SF->Reset()) {
        while (SF->GetNextObject()) {
          if (std::string(SF->GetCharCode()) != kFrameCode) continue;
          named = SF->SetHaracterByName(bare.c_str(), "180");
          break;
        }
      }
      RefreshHeader(el);
      if (!named) return failed();
      counted = true;
      return true;
    });
    if (counted) ++count;
  }
  (void)ShowMapPassport(PassportMapNo);  // fails only with no map chosen: the form then stays as it is
  RestoreCursor();
  ui::MessageBox("Сделано для " + std::to_string(count) + " карт", std::string(), ui::MsgKind::Information,
                 ui::MsgButtons::Ok);
  if (CheckBox5->Checked()) FitAllToWindow();
}

void RunMapPassport() {
  if (PassportForm == nullptr || Project.Count < 1) return;
  PassportForm->FillPassportMapList();
  // The map of the selected row (the first when none is), and every map's
  // own corners kept: OK stores the map then chosen against its own.
  const auto selected = [] {
    ui::ListItem* it = PassportForm->ListView1->Selected();
    return it != nullptr ? int32_t(it->Index() + 1) : int32_t(0);
  };
  int32_t n = selected();
  if (n < 1 || n > Project.Count) n = 1;
  std::vector<TFrameDouble> kept(size_t(Project.Count) + 1);
  for (int32_t k = 1; k <= Project.Count; ++k) {
    RefreshHeader(Project.ElProject[k]);
    kept[size_t(k)] = Project.ElProject[k].BaseSF.RectGaussD;
  }
  (void)PassportForm->ShowMapPassport(n);  // n is in range (set just above), its only failure
  PassportMapNo = n;
  if (PassportForm->ShowModal() != ui::mrOk) return;
  int32_t m = selected();
  if (m < 1 || m > Project.Count) m = PassportMapNo;
  if (m < 1 || m > Project.Count) return;
  if (PassportForm->StoreMapPassport(m, kept[size_t(m)])) FitMapToWindow(m);
}
