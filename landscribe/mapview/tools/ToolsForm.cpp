/*
 * Holds the editing palette: tables describe the buttons, the constructor turns them into tool
 * bars, and a user tab carries copies of chosen tools. Most buttons edit nothing themselves; they
 * set ToolsChanged, and sometimes a mode flag, for code elsewhere to act on. The others work at
 * once on EditLine or the active map, with map records changed inside RunMapEdit. A copy is tied
 * to its source by name alone, and a click on it is passed on to the source's own handler. The
 * user tab is kept between runs as pairs of bar and button number.
 */
#include "landscribe/mapview/tools/ToolsForm.h"

#include <cstdio>
#include <sstream>

#include "landscribe/kernel/BufferZone.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/MessagePump.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/Workspace.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/EditHeights.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/tools/AddToolsForm.h"
#include "landscribe/mapview/tools/BufZoneForm.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"

TToolsForm* ToolsForm = nullptr;

namespace {

using K = TToolKind;

// A button's place here, counted from 1 with separators, is its number in the saved user panel:
// ToolButtonCut is 9. Inserting or moving an entry changes what older panel files refer to. The
// names are keys as well, since the constructor picks the click handlers by them. The last field
// makes a button start disabled.
const std::vector<TToolDef> kBar1 = {
    {"ToolButtonCreate", "Создать", "Создать новый объект", K::Group, false},
    {"ToolButtonCreateObjSpis", "Созд.выбр.", "Создать объект по сформированному списку", K::Group, false},
    {"ToolButtonRed", "Редакт.", "Редактировать метрику объекта", K::Group, false},
    {"ToolButtonSdvigPoint", "Сдвиг т.", "Режим подвинуть точки объекта", K::Group, false},
    {"ToolButtonDel", "Удалить", "Удалить объект", K::Group, false},
    {"ToolButtonMove", "Сдвиг об.", "Подвинуть объект", K::Group, false},
    {"ToolButton1", "", "", K::Separator, false},
    {"ToolButton2", "", "", K::Separator, false},
    {"ToolButtonCut", "Резка", "Разрезка линейного объекта", K::Check, true},
    {"ToolButtonLock", "Замкн.", "Замкнуть линейный или площадной объект", K::Push, true},
    {"ToolButtonZaxv", "Захв.", "Захват точек из других объектов", K::Push, true},
    {"ToolButtonChangeCode", "См.код", "Изменить код объекта и локализацию", K::Push, true},
    {"ToolButtonCopy", "Копир.", "Копирование объекта", K::Check, true},
    {"ToolButtonBufZone", "Буф.з.", "Создание буферной зоны", K::Push, true},
    {"ToolButtonFirstPoint", "1-ая т.", "Сменить начало метрики в площадном и замкнутом линейном объекте", K::Push,
     true},
};

const std::vector<TToolDef> kBar2 = {
    {"ToolButtonHeightPoint", "Отм.выс.", "Постановка отметки высоты", K::Group, false},
    {"ToolButtonIzoline", "Изолиния", "Создание изолинии рельефа", K::Group, false},
    {"ToolButtonSlaveLine", "Вспм.лин.", "Создание вспомогательной линии", K::Group, false},
    {"ToolButtonHouse", "Дом (3т.)", "Создание объекта-прямоугольника по 3-м точкам", K::Group, false},
    {"ToolButtonRect", " П-Дом ", "Создание объектов с прямыми углами", K::Group, false},
    {"ToolButtonDelGroup", "Удал. группу", "Удалить группу селектированных объектов", K::Group, false},
    {"ToolButtonUnion", "Объединить", "Объединить два объекта", K::Group, false},
    {"ToolButtonCutSq", "Резка площ.", "Резка площадного объекта линейным", K::Group, false},
    {"ToolButtonUrez", "Урез ", "Установка уреза воды", K::Group, false},
    {"ToolButtonUrezDEM", "УрезDEM", "Урез по DEM", K::Group, false},
    {"ToolButtonCircle", "Окружн.(3т)", "Создание окружности по 3 точкам", K::Group, false},
    {"ToolButtonRevers", "Revers", "Реверс метрики", K::Group, false},
    {"ToolButtonProfilObj", "Профиль", "Построение профиля вдоль объекта", K::Group, false},
    {"ToolButtonSaveOneObj", "Записать", "Записать объект в файл", K::Group, false},
};

const std::vector<TToolDef> kBar3 = {
    {"ToolButtonCreateHole", "Создать д.", "Создать дырку", K::Group, false},
    {"ToolButtonEditHole", "Редакт. д.", "Редактировать метрику дырки", K::Group, false},
    {"ToolButtonMoveHolePoint", "Сдвиг т.", "Режим подвинуть точки дырки", K::Group, false},
    {"ToolButtonDeleteHole", "Удалить д.", "Удалить дырку", K::Group, false},
    {"ToolButtonShiftHole", "Сдвинуть д.", "Сдвинуть дырку", K::Group, false},
    {"ToolButtonCutHole", "Вырезать д.", "Вырезать дырку объектом", K::Group, false},
    {"ToolButtonCreateObjInHole", "Созд.об. в д.", "Создать объект в дырке", K::Group, false},
    {"ToolButtonChangeContour", "Внешн. конт.", "Сменить контур дырки на внешний контур объекта", K::Group, false},
};

const std::vector<TToolDef> kBar4 = {
    {"ToolButtonUnionMaps", "Объединить карты", "Объединить открытые карты в одну", K::Push, false},
    {"ToolButtonCutMap", "Нарезка карты", "Вырезать из карты фрагмент", K::Push, false},
    {"ToolButtonHoleMap", "Дырка прямоуг.", "Вырезать в карте прямоугольную дырку", K::Push, false},
    {"ToolButtonHoleUnderObj", "Дырка под об.", "Вырезать дырку в карте пл. объектом", K::Group, false},
    {"ToolButtonHydroLink", "Гидро-связи", "Проследить связи гидрографии", K::Group, false},
};

// The first two get no click handler; ButtonMouseUp sets ToolsChanged for them at the release of
// the left button.
const std::vector<TToolDef> kBar5 = {
    {"ToolButtonBrushRastr", "Заливка", "Заливка растра", K::Group, false},
    {"ToolButtonClearRastr", "Ластик", "Замена значений пикселов", K::Group, false},
    {"tbRastrCut", "Нарезка", "Нарезка растра", K::Push, false},
};

// UserButtons takes the last four buttons of the user bar to be these, so the count of entries
// must match the 4 used there and in the constructor.
const TToolDef kUserDefs[] = {
    {"ToolButton4", "", "", K::Separator, false},
    {"ToolButton5", "", "", K::Separator, false},
    {"ToolButtonUserAdd", "Добавить", "Добавить новые функции", K::Push, false},
    {"ToolButtonUserClear", "Очистить", "Очистить все функции", K::Push, false},
};

// ToolButtonCut is copied as ToolButtonCutUser. Copies are matched by adding the suffix to each
// source name, so the two must always be built the same way.
constexpr const char* kUserSuffix = "User";
constexpr int kButtonWidth = 64, kButtonHeight = 36, kSeparatorWidth = 8;

// The group of a check button: the bar's group for G buttons, one of its
// own for C buttons (numbered after it, so no two share one).
int GroupOf(const TToolDef& D, int Number) {
  // ToolButtonCut, ninth on its bar, gets 109 and ToolButtonCopy, thirteenth, gets 113, while the
  // bar's tools share 1. Push buttons and separators get 0, no group.
  return D.Kind == K::Group ? 1 : D.Kind == K::Check ? 100 + Number : 0;
}

// The two actions after an immediate edit: Esc ends the edit, a pause
// lets it settle, then a full redraw is due.
void EndEditAndRedraw() {
  SendKeyToMainForm(ui::VK_ESCAPE);
  DelayProcessMessages(50);
  RedrawState = 0;
}

bool ActiveMapOpen() {
  // The number is tested against 1 and Count before it is used as an index.
  const int32_t m = Project.ActiveMap;
  return m >= 1 && m <= Project.Count && Project.ElProject[m].SFFile != nullptr;
}

}  // namespace

const std::vector<TToolDef>& ToolBarDefs(int32_t Bar) {
  // Any other bar number yields this empty list, so callers can loop over the result untested. It
  // is static because a reference to it is returned.
  static const std::vector<TToolDef> none;
  switch (Bar) {
    case 1: return kBar1;
    case 2: return kBar2;
    case 3: return kBar3;
    case 4: return kBar4;
    case 5: return kBar5;
    default: return none;
  }
}

TToolButton::TToolButton(ui::ToolBar* Bar, const TToolDef& Def) : ui::ToolButton(Bar), Name(Def.Name), Hint(Def.Hint), Kind(Def.Kind) {
  SetCaption(Def.Caption);
  SetHint(Def.Hint);
  // Separators are narrow and disabled whatever their definition says; other buttons follow the
  // Disabled field.
  if (Def.Kind == K::Separator) {
    SetBounds(0, 0, kSeparatorWidth, kButtonHeight);
    SetEnabled(false);
  } else {
    SetBounds(0, 0, kButtonWidth, kButtonHeight);
    SetEnabled(!Def.Disabled);
  }
}

bool PlaneLineToMap(TPolyMetric& Line, int32_t Nmap) {
  if (Nmap < 1 || Nmap > Project.Count || Line.CountPoints() == 0) return false;
  const KoefAfType& loc = Project.ElProject[Nmap].KoefLocScr;
  // A zero determinant means the map's transform cannot be undone: a = 1, b = 2, d = 2, e = 4
  // gives 4 - 4 = 0. It is tested before the first step, so on this refusal Line is still
  // unchanged.
  if (loc.a * loc.e - loc.b * loc.d == 0) return false;
  // Line is changed in place, first by the project's transform and then back through the map's
  // own. A caller that needs the view's coordinates afterwards must pass a copy.
  if (!Line.TransAfForw(Project.KoefGaussScr)) return false;
  return Line.TransAfBack(loc);
}

bool ParseUserPanelLine(const std::string& Line, int32_t& Bar, int32_t& Number) {
  std::istringstream in(Line);
  // Read wider than the result, so that a number beyond 32 bits is refused and not cut down by the
  // casts below.
  long long a = 0, b = 0;
  // Leading blanks and anything after the second number are ignored: "  2  5 abc" gives 2 and 5,
  // an empty line gives false. Bar and Number keep their values on false.
  if (!(in >> a >> b)) return false;
  if (a < -2147483648LL || a > 2147483647LL || b < -2147483648LL || b > 2147483647LL) return false;
  Bar = int32_t(a);
  Number = int32_t(b);
  return true;
}

TToolsForm::TToolsForm() {
  SetCaption("Инструменты редактирования");
  SetBounds(0, 85, 865, 73);
  SetClientSize(865, 73);
  PageControl1 = new ui::PageControl(this);
  PageControl1->SetAlign(ui::Align::Client);
  const char* tabs[6] = {" Базовые ", " Специальные ", " Дырки ", " Работа с картой ", " Растр ", " Пользователь "};
  // Same order as the tabs, so bar N sits on page N - 1; LoadUserPanel counts on the user page
  // having index 5.
  ui::ToolBar** bars[6] = {&ToolBarBase, &ToolBarSpes, &ToolBarHole, &ToolBarMap, &ToolBarRastr, &ToolBarUser};
  for (int i = 0; i < 6; ++i) {
    auto* sheet = new ui::TabSheet(PageControl1, tabs[i]);
    *bars[i] = new ui::ToolBar(sheet);
    (*bars[i])->SetAlign(ui::Align::Client);
  }
  for (int bar = 1; bar <= 5; ++bar) {
    int number = 0;
    for (const TToolDef& d : ToolBarDefs(bar)) {
      ++number;
      auto* b = new TToolButton(Bar(bar), d);
      if (d.Kind == K::Group || d.Kind == K::Check) {
        b->SetGroupIndex(GroupOf(d, number));
        // Lets a second click release the tool that is down, so that a group may have none chosen.
        b->SetAllowAllUp(true);
      }
      b->OnMouseUp = [this, b](ui::MouseButton m, ui::Shift, int, int) { ButtonMouseUp(b, m); };
      // Separators are stored as well, before the loop skips them below, so that index number - 1
      // matches the numbering of the tables.
      buttons_[bar - 1].push_back(b);
      const std::string n = d.Name;
      if (d.Kind == K::Separator) continue;
      if (n == "ToolButtonBrushRastr" || n == "ToolButtonClearRastr") continue;  // release only
      // The buttons that write into the maps at once wait for a command of
      // a tool window that runs beneath the palette; the others only choose
      // a tool, whose release on the map waits in the same way.
      const auto writing = [this](void (TToolsForm::*Click)()) {
        // Click is captured by value because the handler outlives this pass of the loop. The
        // refusal is tested at each click, and a user copy meets it too, since it runs its
        // source's handler.
        return [this, Click] {
          if (!RefusedWhileCommandRuns()) (this->*Click)();
        };
      };
      if (n == "ToolButtonLock")
        b->OnClick = [this] { ToolButtonLockClick(); };
      else if (n == "ToolButtonZaxv")
        b->OnClick = [this] { ToolButtonZaxvClick(); };
      else if (n == "ToolButtonChangeCode")
        b->OnClick = writing(&TToolsForm::ToolButtonChangeCodeClick);
      else if (n == "ToolButtonBufZone")
        b->OnClick = writing(&TToolsForm::ToolButtonBufZoneClick);
      else if (n == "ToolButtonFirstPoint")
        b->OnClick = writing(&TToolsForm::ToolButtonFirstPointClick);
      else if (n == "ToolButtonUnionMaps")
        b->OnClick = writing(&TToolsForm::ToolButtonUnionMapsClick);
      else if (n == "ToolButtonCreateObjSpis")
        b->OnClick = [this] { ToolButtonCreateObjSpisClick(); };
      else if (n == "ToolButtonDelGroup")
        b->OnClick = [] {
          // The tool change is noted first, then the user is set to drag the rectangle that picks
          // the group.
          ToolsChanged = 2;
          if (MouseRect != nullptr) MouseRect->Start();
        };
      else if (n == "ToolButtonCutMap" || n == "ToolButtonHoleMap" || n == "tbRastrCut")
        b->OnClick = [n] {
          // The button's name selects which of the three mode flags is raised, before the
          // rectangle starts. n is captured by value, being local to the loop.
          ToolsChanged = 2;
          (n == "ToolButtonCutMap" ? CutMapMode : n == "ToolButtonHoleMap" ? HoleMapMode : RastrCutMode) = true;
          if (MouseRect != nullptr) MouseRect->Start();
        };
      else
        b->OnClick = [] { ToolsChanged = 2; };
    }
  }
  TToolButton** user[4] = {&ToolButton4, &ToolButton5, &ToolButtonUserAdd, &ToolButtonUserClear};
  // Made while the bar is still empty; MakeCopy later puts each copy at index 0, which keeps these
  // four at the end.
  for (int i = 0; i < 4; ++i) *user[i] = new TToolButton(ToolBarUser, kUserDefs[i]);
  ToolButtonUserAdd->OnClick = [this] { ToolButtonUserAddClick(); };
  ToolButtonUserClear->OnClick = [this] { ToolButtonUserClearClick(); };
  // Laid out once, after the buttons of each bar are in place.
  for (ui::ToolBar* b : {ToolBarBase, ToolBarSpes, ToolBarHole, ToolBarMap, ToolBarRastr, ToolBarUser}) b->Relayout();
  PageControl1->OnChange = [this] { PageControl1Change(); };
  OnActivate = [this] { FormActivate(); };
  FormCreate();
}

TToolsForm::~TToolsForm() {
  // The base class takes the pages down after this part is gone: no event
  // may reach it then.
  PageControl1->OnChange = nullptr;
  OnActivate = nullptr;
  FormDestroy();
}

void TToolsForm::FormCreate() {
  // The working line and zone passed to RunBufferZone, kept here between uses. ToolsLine also
  // tells FormDestroy whether there is anything left to take down.
  ToolsLine = std::make_unique<TPolyPolyLineM>();
  ToolsBufZone = std::make_unique<TBufZone>();
  PageControl1->SetActivePageIndex(0);
}

void TToolsForm::FormDestroy() {
  // An empty pointer means this has already run, so a second call neither saves the panel again
  // nor fails.
  if (!ToolsLine) return;
  // The window is going with the program: a panel that cannot be written
  // leaves the one of the last start for the next.
  (void)SaveUserPanel();
  ToolsLine.reset();
  ToolsBufZone.reset();
}

void TToolsForm::FormActivate() { ShowMainFormRequest = true; }

// A change of page sets 1, where choosing a tool sets 2.
void TToolsForm::PageControl1Change() { ToolsChanged = 1; }

ui::ToolBar* TToolsForm::Bar(int32_t N) const {
  switch (N) {
    case 1: return ToolBarBase;
    case 2: return ToolBarSpes;
    case 3: return ToolBarHole;
    case 4: return ToolBarMap;
    case 5: return ToolBarRastr;
    case 6: return ToolBarUser;
    default: return nullptr;
  }
}

TToolButton* TToolsForm::Button(const std::string& Name) const {
  // The five tool bars are searched first, then the whole user bar with its copies and its four
  // fixed buttons. The cast below holds because the constructor and MakeCopy put nothing but
  // TToolButton there.
  for (const auto& bar : buttons_)
    for (TToolButton* b : bar)
      if (b->Name == Name) return b;
  for (int i = 0; i < ToolBarUser->ButtonCount(); ++i)
    if (auto* b = static_cast<TToolButton*>(ToolBarUser->Buttons(i)); b->Name == Name) return b;
  return nullptr;
}

TToolButton* TToolsForm::BarButton(int32_t N, int32_t Number) const {
  // Numbers from a panel file arrive here unchecked through AddUserButton, so this test is what
  // keeps them inside buttons_; a line "9 1" ends as null.
  if (N < 1 || N > 5 || Number < 1 || Number > int32_t(buttons_[N - 1].size())) return nullptr;
  return buttons_[N - 1][size_t(Number - 1)];
}

std::vector<TToolButton*> TToolsForm::UserButtons() const {
  // A list apart from the bar, so a caller may delete the buttons while walking it. With six
  // buttons on the bar, indexes 0 and 1 are copies.
  std::vector<TToolButton*> r;
  // The copies come before the last four buttons of the bar.
  for (int i = 0; i + 4 < ToolBarUser->ButtonCount(); ++i)
    r.push_back(static_cast<TToolButton*>(ToolBarUser->Buttons(i)));
  return r;
}

void TToolsForm::ReleaseAll(bool User) {
  // Changes how the buttons look and nothing else; a caller that wants the modes to follow must
  // set ToolsChanged.
  for (const auto& bar : buttons_)
    for (TToolButton* b : bar) b->SetDown(false);
  if (User)
    for (TToolButton* b : UserButtons()) b->SetDown(false);
}

TToolButton* TToolsForm::MakeCopy(TToolButton* Source) {
  // def holds bare pointers into name and caption, so both strings must live until the new button
  // has been constructed.
  const std::string name = Source->Name + kUserSuffix;
  const std::string caption = Source->Caption();
  const TToolDef def{name.c_str(), caption.c_str(), Source->Hint.c_str(), Source->Kind, false};
  auto* b = new TToolButton(ToolBarUser, def);
  b->SetGroupIndex(Source->GroupIndex());
  if (Source->GroupIndex() != 0) b->SetAllowAllUp(Source->AllowAllUp());
  b->SetDown(false);
  b->SetEnabled(true);
  b->SetVisible(true);
  b->OnClick = [this, b] { ToolButtonUserClick(b); };
  b->OnMouseUp = [this, b](ui::MouseButton m, ui::Shift, int, int) { ToolButtonCreateMouseUp(b, m); };
  // The newest copy goes leftmost, which is why the dialog adds its rows and SaveUserPanel writes
  // its lines from last to first.
  ToolBarUser->SetButtonIndex(b, 0);
  return b;
}

bool TToolsForm::AddUserButton(int32_t Bar, int32_t Number) {
  TToolButton* source = BarButton(Bar, Number);
  // Null covers a bar or number out of range. Separators cannot be copied, and the next test
  // allows one copy of a tool at most.
  if (source == nullptr || source->Kind == K::Separator) return false;
  if (FindUserButton(source->Name + kUserSuffix)) return false;
  MakeCopy(source);
  return true;
}

bool TToolsForm::FindUserButton(const std::string& Name) const {
  for (TToolButton* b : UserButtons())
    if (b->Name == Name) return true;
  return false;
}

bool TToolsForm::FindToolOfUserButton(const std::string& Name, int32_t& BarN, int32_t& Number) const {
  // Undoes MakeCopy's naming: ToolButtonIzolineUser gives bar 2, number 2. Both results stay
  // untouched when no source fits.
  for (int32_t bar = 1; bar <= 5; ++bar)
    for (size_t i = 0; i < buttons_[bar - 1].size(); ++i)
      if (buttons_[bar - 1][i]->Name + kUserSuffix == Name) {
        BarN = bar;
        Number = int32_t(i + 1);
        return true;
      }
  return false;
}

bool TToolsForm::LoadUserPanel(const std::string& FileName) {
  std::string text;
  // False means that there was no readable file; a file that was read but added nothing still
  // gives true.
  if (!sys::FileExists(FileName) || !sys::ReadWholeFile(FileName, text)) return false;
  // A line without two whole numbers, or naming no tool, is skipped; the
  // rest of the file is still read.
  std::string line;
  bool added = false;
  // Runs one step past the text, so that a last line without a line break is handled too. In a CR
  // LF pair the second character closes an empty line, which ParseUserPanelLine turns down.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n' && text[i] != '\r') {
      line += text[i];
      continue;
    }
    int32_t bar = 0, number = 0;
    if (ParseUserPanelLine(line, bar, number) && AddUserButton(bar, number)) added = true;
    line.clear();
  }
  if (added) PageControl1->SetActivePageIndex(5);
  return true;
}

bool TToolsForm::SaveUserPanel() {
  std::string text;
  const std::vector<TToolButton*> copies = UserButtons();
  // From right to left, because loading puts each new copy in front. A tab showing A B is written
  // as B, A; loading B and then A gives A B again.
  for (size_t i = copies.size(); i-- > 0;) {
    int32_t bar = 0, number = 0;
    if (!FindToolOfUserButton(copies[i]->Name, bar, number)) continue;
    text += "  " + std::to_string(bar) + "  " + std::to_string(number) + "\r\n";
  }
  return sys::WriteWholeFile(IniDir + "/" + kUserPanelFile, text);
}

void TToolsForm::ToolButtonUserClick(TToolButton* Sender) {
  int32_t bar = 0, number = 0;
  // Every later step works on the source button, so a copy whose source is not found does nothing.
  if (!FindToolOfUserButton(Sender->Name, bar, number)) return;
  TToolButton* source = BarButton(bar, number);
  // The base bar's buttons that act at once (close the line, capture
  // points, change the code...) work on the line or object of the tool
  // that is down, which stays so, as beside them on their own tab: a
  // release here would leave that mode on behind a button shown up, or,
  // followed, throw away a line half drawn.
  if (bar == 1 && source->Kind == K::Push) {
    if (source->OnClick) source->OnClick();
    return;
  }
  // Must be gathered before ReleaseAll, which wipes it; it tells the last line whether some tool
  // was switched off here.
  bool wasDown = false;
  for (const auto& b : buttons_)
    for (TToolButton* t : b) wasDown |= t->Down();
  // False leaves the user copies alone, since Sender's state is still needed on the next line.
  ReleaseAll(false);
  // The click has already moved Sender, so the source takes over that state: down when the tool
  // was chosen, up when it was released.
  source->SetDown(Sender->Down());
  // The other copies show their sources, released above.
  for (TToolButton* c : UserButtons())
    if (c != Sender) c->SetDown(false);
  // The raster brush and eraser have no click handler, and calling an empty std::function would
  // throw.
  if (source->OnClick) source->OnClick();
  // The modes follow the buttons as they now stand. Not every source asks
  // for that itself: the raster tools take their mode at a release over
  // their own button; a tool released above would otherwise stay on while
  // shown up.
  if (wasDown || source->Down()) ToolsChanged = 2;
}

int32_t TToolsForm::OptionsPageOf(const std::string& Name) const {
  // Result is the page for ShowOptionsPage, or -1 for a button without one; ButtonMouseUp tests
  // for >= 0.
  for (const char* n : {"ToolButtonIzoline", "ToolButtonSlaveLine", "ToolButtonUrez", "ToolButtonUrezDEM",
                        "ToolButtonHeightPoint", "ToolButtonCircle", "ToolButtonCopy"})
    if (Name == n) return 3;
  if (Name == "ToolButtonHydroLink") return 6;
  if (Name == "ToolButtonBrushRastr" || Name == "ToolButtonClearRastr") return 7;
  return -1;
}

void TToolsForm::ButtonMouseUp(TToolButton* B, ui::MouseButton Button) {
  // The left button is the ordinary click, handled by OnClick except for the two raster tools. A
  // release of another button opens the tool's options.
  if (Button == ui::MouseButton::Left) {
    if (B->Name == "ToolButtonBrushRastr" || B->Name == "ToolButtonClearRastr") ToolsChanged = 2;
    return;
  }
  const int32_t page = OptionsPageOf(B->Name);
  if (page >= 0) ShowOptionsPage(page);
}

void TToolsForm::ToolButtonCreateMouseUp(TToolButton* Sender, ui::MouseButton Button) {
  if (Button == ui::MouseButton::Left) return;
  int32_t bar = 0, number = 0;
  // Copies go by the bar alone and not by OptionsPageOf: any copy from bar 2 opens page 3, copies
  // from other bars open nothing.
  if (FindToolOfUserButton(Sender->Name, bar, number) && bar == 2) ShowOptionsPage(3);
}

void TToolsForm::ToolButtonUserClearClick() {
  // Walks the separate list from UserButtons, so deleting does not disturb the loop. The four
  // fixed buttons are not in that list.
  for (TToolButton* b : UserButtons()) delete b;
  ToolBarUser->Relayout();
}

void TToolsForm::ToolButtonUserAddClick() {
  // The dialog calls AddUserButton itself when confirmed, so its result is not needed here.
  if (AddToolsForm != nullptr) AddToolsForm->ShowModal();
}

void TToolsForm::ToolButtonLockClick() {
  // At least three points are needed to close a line; two or fewer are refused before LockMetric
  // touches it.
  if (EditLine == nullptr || EditLine->CountPoints() <= 2) {
    ui::MessageBox(kLockTooFewText, "", ui::MsgKind::Error);
    return;
  }
  if (!EditLine->LockMetric()) {
    ui::MessageBox(kLockFailedText, "", ui::MsgKind::Error);
    return;
  }
  // The map surface's release of the right button commits the line.
  if (MainPaintBox != nullptr && MainPaintBox->OnMouseUp) MainPaintBox->OnMouseUp(ui::MouseButton::Right, 0, 0, 0);
  // No Escape is sent here, unlike in EndEditAndRedraw, because the release above has already
  // committed the line.
  DelayProcessMessages(50);
  RedrawState = 0;
}

// Works through the main form's key handling, the same as pressing Z there.
void TToolsForm::ToolButtonZaxvClick() { SendKeyToMainForm('Z'); }

void TToolsForm::ToolButtonChangeCodeClick() {
  std::string code;
  int32_t loc = 0;
  if (AskObjectCode(code, loc)) {
    // The running edit is ended before the record is rewritten. When the question is declined this
    // is skipped, and the Escape at the end of the method still ends the edit.
    SendKeyToMainForm(ui::VK_ESCAPE);
    DelayProcessMessages(50);
    if (ActiveMapOpen()) {
      // The code and the localisation change together or not at all.
      (void)RunMapEdit(Project.ActiveMap, [&] {  // false: told, and the map as it was
        ISFFile* sf = Project.ElProject[Project.ActiveMap].SFFile;
        // Makes the edited object the current one, as the calls below act on the current record.
        if (!sf->GetNumbObject(Project.ActiveObject)) return false;
        // The answer counts from 0 and the map from 1: 0, 1, 2 become 1, 2, 3.
        int32_t newLoc = loc + 1;
        // 9 is the area with several parts, as RunBufferZone writes it. Choosing area for such an
        // object keeps 9, so that it is not marked as an area of one part.
        if (newLoc == 3 && sf->GetLoc() == 9) newLoc = 9;
        if (sf->SetCharCode(code.c_str()) && sf->SetLoc(newLoc)) return true;
        TellEditFailure("Не могу записать объект в карту " + Project.ElProject[Project.ActiveMap].FileName);
        return false;
      });
    }
  }
  EndEditAndRedraw();
}

void TToolsForm::ToolButtonFirstPointClick() {
  if (EditLine == nullptr) return;
  int32_t first = 0, second = 0;
  // Without a usable vertex the method leaves at once and the edit goes on; past this point it is
  // ended whether or not the write succeeds.
  if (!EditLine->GetActiveVertexes(false, first, second) || second < 1) return;
  // The line is in the view's plane: it is written in the map's own
  // coordinates, into the object being edited.
  if (EditLine->ChangeFirstPointSq(second) && ActiveMapOpen()) {
    (void)RunMapEdit(Project.ActiveMap, [&] {  // false: told, and the map as it was
      ISFFile* sf = Project.ElProject[Project.ActiveMap].SFFile;
      // The conversion to map coordinates works in place, so it is done on a copy and EditLine
      // stays in the view's plane.
      TPolyMetric m;
      // An object with heights keeps them: each point takes the height it
      // had, wherever the new start put it in the order.
      std::vector<double> z;
      const bool heights = EditHeights.For(*EditLine, Project.ActiveMap, Project.ActiveObject, 0, z);
      // Each step runs only if the one before it succeeded, so the metric is written last, to the
      // object just made current. z is used just when heights were found.
      const bool written = m.CopyFrom(*EditLine) && PlaneLineToMap(m, Project.ActiveMap) &&
                           sf->GetNumbObject(Project.ActiveObject) &&
                           (heights ? SetObjMetricZ(sf, m, z) : SetObjMetric(sf, m));
      if (!written) TellEditFailure("Не могу записать объект в карту " + Project.ElProject[Project.ActiveMap].FileName);
      return written;
    });
  }
  EndEditAndRedraw();
}

void TToolsForm::ToolButtonUnionMapsClick() {
  // Joining needs at least two open maps.
  if (Project.Count <= 1) return;
  ui::SaveDialog d;
  d.Filter = "SF|*.sf";
  if (d.Execute()) (void)UnionAllMaps(d.FileName);  // it shows its own errors; nothing follows here
}

void TToolsForm::ToolButtonCreateObjSpisClick() {
  ToolsChanged = 2;
  // The palette's own button is asked even when a user copy was clicked; ToolButtonUserClick has
  // by then given it the copy's state.
  TToolButton* b = Button("ToolButtonCreateObjSpis");
  if (CreateObjSpisWindow == nullptr || b == nullptr) return;
  if (b->Down())
    CreateObjSpisWindow->Show();
  else
    CreateObjSpisWindow->Hide();
}

void TToolsForm::ToolButtonBufZoneClick() {
  // Must come before EndEditAndRedraw, since the zone is built from EditLine and the Escape would
  // end that edit.
  if (BufZoneForm != nullptr) RunBufferZone(*BufZoneForm, *ToolsLine, *ToolsBufZone);
  // Emptied after a cancelled dialog as well, so no line is carried over to the next zone.
  ToolsLine->Clear();
  EndEditAndRedraw();
}
