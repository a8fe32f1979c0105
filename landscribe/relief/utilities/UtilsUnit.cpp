/*
 * Builds the utilities window, a tabbed set of command panels, and turns button clicks into calls
 * of the map routines. The constructor lays out the pages with the small helpers at the top,
 * connects buttons to handlers and lends the status bar to UtilsStatusBar, which the destructor
 * takes back. A typical handler runs inside Guarded, reads the typed values first and leaves
 * without work when one cannot be read. The routine's outcome then reaches the person through the
 * status line or a message box. LastFolder and LastResultFolder carry the chosen folders from one
 * command to the next.
 */
#include "landscribe/relief/utilities/UtilsUnit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/MessagePump.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapFilesGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/Navigation.h"
#include "landscribe/relief/utilities/CoordRecalc.h"
#include "landscribe/relief/utilities/DemSpotHeights.h"
#include "landscribe/relief/utilities/FileHousekeeping.h"
#include "landscribe/relief/utilities/LineJoining.h"
#include "landscribe/relief/utilities/MapCutting.h"
#include "landscribe/relief/utilities/MetricControl.h"
#include "landscribe/relief/utilities/ParamProjUnit.h"
#include "landscribe/relief/utilities/Pickets.h"
#include "landscribe/relief/utilities/SpecialObjects.h"
#include "landscribe/relief/utilities/UtilsStatus.h"

// May be null: ShowUtilsForm tests it before use, and other callers have to do the same.
TUtilsForm* UtilsForm = nullptr;

namespace {

// The pages are laid out in fixed pixels against this size. The widest groups start at 8 and are
// 752 wide, so they end at 760 and leave 20 pixels for the page frame. A narrower window would cut
// them off at the right.
constexpr int kFormWidth = 780;
constexpr int kFormHeight = 600;

// A framed group with its caption at the top left.
ui::Panel* Group(ui::WinControl* Parent, const char* Caption, int X, int Y, int W, int H) {
  ui::Panel* p = new ui::Panel(Parent);
  p->SetBounds(X, Y, W, H);
  p->SetBevelOuter(ui::Panel::Bevel::Lowered);
  // A null or empty caption gives a bare frame with no label. The label keeps 6 pixels free on
  // both sides, hence the width W - 12.
  if (Caption != nullptr && *Caption != 0) {
    ui::Label* l = new ui::Label(p, Caption);
    l->SetBounds(6, 2, W - 12, 16);
  }
  return p;
}

// H defaults to the common button height of 25; only the button that builds the whole hydro basin
// passes its own, 30.
ui::SpeedButton* Button(ui::WinControl* Parent, const char* Caption, int X, int Y, int W, int H = 25) {
  ui::SpeedButton* b = new ui::SpeedButton(Parent);
  b->SetCaption(Caption);
  b->SetBounds(X, Y, W, H);
  return b;
}

// Width a caption needs in the window's font.
int CaptionWidth(const char* Text) { return int(std::strlen(Text)) * 7 + 4; }

// A labelled edit: the label above it, as wide as its caption needs (the
// label is made with the edit, as the parent's last control).
ui::LabeledEdit* Labeled(ui::WinControl* Parent, const char* Label, const char* Text, int X, int Y, int W) {
  ui::LabeledEdit* e = new ui::LabeledEdit(Parent, Label);
  // Must follow the construction of the edit directly: the label is found by position, as the last
  // control of the parent, and another control added in between would be taken for it.
  ui::Control* label = Parent->Controls(Parent->ControlCount() - 1);
  e->SetBounds(X, Y, W, 21);
  e->SetText(Text);
  // The caption is compared so that an unexpected last control is left where it is. The label sits
  // 16 pixels above the edit and is 13 high: for Y = 40 it covers 24 to 37. It may be wider than
  // the edit, since CaptionWidth counts 7 pixels per byte plus 4, so a 20-byte caption over an
  // 80-pixel edit gets 144.
  if (label != nullptr && label != e && label->Caption() == Label)
    label->SetBounds(X, Y - 16, std::max(W, CaptionWidth(Label)), 13);
  return e;
}

ui::CheckBox* Check(ui::WinControl* Parent, const char* Caption, bool Checked, int X, int Y, int W) {
  ui::CheckBox* c = new ui::CheckBox(Parent, Caption);
  c->SetBounds(X, Y, W, 17);
  c->SetChecked(Checked);
  return c;
}

ui::RadioGroup* Radio(ui::WinControl* Parent, const char* Caption, const std::vector<std::string>& Items, int Index,
                      int X, int Y, int W, int H) {
  ui::RadioGroup* r = new ui::RadioGroup(Parent, Caption);
  r->SetBounds(X, Y, W, H);
  // The items go in before the index, because the index selects one of them. Indexes count from 0,
  // and the handlers pass them on or compare them as numbers, so the order of Items is part of a
  // command's meaning.
  r->SetItems(Items);
  r->SetItemIndex(Index);
  return r;
}

ui::Label* Text(ui::WinControl* Parent, const char* Caption, int X, int Y, int W) {
  ui::Label* l = new ui::Label(Parent, Caption);
  l->SetBounds(X, Y, W, 16);
  return l;
}

}  // namespace

// Works in a fixed order: the frame and status bar, the pages with their controls, the dialog
// filters, the click handlers, and last the shared status pointer and the starting page. The
// handlers dereference the control pointers set here, so a control has to be created before its
// OnClick is assigned.
TUtilsForm::TUtilsForm() {
  SetCaption("Утилиты");
  SetClientSize(kFormWidth, kFormHeight);
  // The person works in it beside the map for long, and minimises it: a
  // window owned by the map window would take the map window and every
  // other window down with it.
  SetStandalone(true);
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->SetHeight(20);
  StatusBar1->SetSimplePanel(true);
  // The page control takes the area that the bottom-aligned status bar leaves.
  PageControl1 = new ui::PageControl(this);
  PageControl1->SetAlign(ui::Align::Client);
  // The order of creation is the order of the tabs, and FormCreate opens page 0, so a sheet put
  // before this one would become the starting page.
  TabGeneral = new ui::TabSheet(PageControl1, " Общие ");
  TabSpecial = new ui::TabSheet(PageControl1, " Специальные ");
  TabTransform = new ui::TabSheet(PageControl1, " Трансформация ");
  TabControl = new ui::TabSheet(PageControl1, " Контроль ");
  TabPickets = new ui::TabSheet(PageControl1, " Пикеты и изолинии ");
  TabDem = new ui::TabSheet(PageControl1, " Отметки высот для DEM ");
  TabHydroSteps = new ui::TabSheet(PageControl1, "Гидробасс. элем.");
  TabHydroStages = new ui::TabSheet(PageControl1, "Гидробасс. компл.");
  TabFiles = new ui::TabSheet(PageControl1, " Файлы и каталоги ");

  // " Общие "
  {
    // The braces give each page its own t and g; g is reassigned for each new group, so a control
    // belongs to the group made last above it.
    ui::TabSheet* t = TabGeneral;
    SpeedButton74 = Button(t, " Упорядочить открытые файлы", 8, 8, 250);
    SpeedButton4 = Button(t, " Объединить открытые файлы", 8, 38, 250);
    SpeedButton11 = Button(t, "Перекодировать  DOS ==> Windows", 8, 78, 250);
    SpeedButton19 = Button(t, "Перекодировать  Windows ==> DOS", 8, 108, 250);
    ui::Panel* g = Group(t, " Нарезка карт на N х N град. (для B,L) ", 8, 150, 360, 70);
    LabeledEditSheetN = Labeled(g, "N [град.] ", "1", 8, 38, 80);
    SpeedButton100 = Button(g, " Выполнить ", 200, 36, 140);
    g = Group(t, " Нарезка карт с нахлестом (для B,L)  ", 8, 230, 360, 110);
    LabeledEditOverlap = Labeled(g, "Нахлест в [%] от размера карты  ", "20", 8, 38, 80);
    LabeledEditOverlapSuffix = Labeled(g, "Добавка к имени файла  ", "_exp", 8, 80, 80);
    SpeedButton28 = Button(g, " Выполнить ", 200, 78, 140);
    g = Group(t, " Удалить пустые SF-карты в каталоге  ", 390, 8, 370, 70);
    LabeledEditMinObjects = Labeled(g, "С кол-вом объектов менее  ", "2", 8, 38, 80);
    SpeedButton24 = Button(g, "Выбрать каталог и Выполнить ", 120, 36, 230);
    g = Group(t, " Почистить имена SF-карт в каталоге  ", 390, 90, 370, 70);
    LabeledEditNameChars = Labeled(g, "Удалить символы    ", "-", 8, 38, 80);
    SpeedButton25 = Button(g, "Выбрать каталог и Выполнить ", 120, 36, 230);
  }

  // " Специальные "
  {
    ui::TabSheet* t = TabSpecial;
    ui::Panel* g = Group(t, " Сшить линейные объекты ", 8, 8, 752, 258);
    Text(g, "Выборка объектов", 8, 22, 120);
    Text(g, "по маске кода", 8, 38, 120);
    MaskEditJoin = new ui::Edit(g);
    MaskEditJoin->SetBounds(8, 58, 110, 21);
    // The default selects codes that begin with 6. SpeedButton3Click hands the mask over as typed,
    // without checking it here.
    MaskEditJoin->SetText("6*");
    // The options' captions are the joining engine's own, long ones: the end
    // and crossroads policies side by side, the attribute policy under them.
    RadioGroupJoinEnds = Radio(g, " Совпадение начала и конца ", JointModeCaptions(), 1, 126, 14, 256, 104);
    // Captions come from the joining engine, and SpeedButton3Click returns the chosen indexes to
    // it as plain numbers. Captions and modes therefore have to keep one order. The window starts
    // with the second option for line ends, the fourth for crossroads and the first for
    // attributes.
    RadioGroupJoinCross = Radio(g, " Сшивка \"перекрестка\" ", CrossModeCaptions(), 3, 386, 14, 358, 130);
    RadioGroupJoinAttr = Radio(g, " Атрибуты при сшивке начала и конца ", AttrModeCaptions(), 0, 126, 148, 618, 104);
    Text(g, " Размер Eps-окр. ", 8, 84, 110);
    EditJoinEps = new ui::Edit(g);
    EditJoinEps->SetBounds(8, 100, 60, 21);
    EditJoinEps->SetText("1");
    Text(g, "[м]", 74, 102, 30);
    SpeedButton3 = Button(g, " Выполнить ", 8, 128, 110);
    g = Group(t, " Разбор векторных линий на \"штрихи\" ", 8, 274, 370, 200);
    LabeledEditStrokeSuffix = Labeled(g, "Добавка к имени нового файла ", "_sh", 8, 40, 120);
    LabeledEditStrokeCode = Labeled(g, "Код штрихов  ", "45250000", 8, 82, 120);
    CheckBoxStrokeOpen = Check(g, "Открыть файл после создания", true, 8, 110, 300);
    CheckBoxStrokeLinesOnly = Check(g, "Только для линейных объектов", true, 8, 132, 300);
    CheckBoxStrokeKeepAttr = Check(g, "Атрибуты не терять ", true, 8, 154, 300);
    SpeedButton30 = Button(g, "Выполнить", 240, 160, 120);
    g = Group(t, " Сборка \"штрихов\" в линии ", 390, 274, 370, 250);
    LabeledEditAssembleSuffix = Labeled(g, "Добавка к имени нового файла ", "_sb", 8, 40, 120);
    LabeledEditAssembleCode = Labeled(g, "Код линий  ", "45250000", 240, 40, 120);
    CheckBoxAssembleOpen = Check(g, "Открыть файл после создания", true, 8, 70, 300);
    CheckBoxAssembleFilter = Check(g, " Фильтрация ", true, 8, 94, 150);
    LabeledEditAssembleThin = Labeled(g, "Параметр прореживания [м] ", "2", 180, 110, 80);
    CheckBoxAssembleDelDbl = Check(g, "Удалить дублированные штрихи", true, 8, 142, 300);
    LabeledEditAssembleEps = Labeled(g, "Eps [м] = ", "0.01", 8, 186, 80);
    SpeedButton48 = Button(g, "Выполнить", 240, 210, 120);
  }

  // " Трансформация "
  {
    ui::TabSheet* t = TabTransform;
    ui::Panel* g = Group(t, " Пересчет системы координат ", 8, 8, 752, 152);
    Text(g, "Тип пересчета", 8, 22, 200);
    ComboBox1 = new ui::ComboBox(g, false);
    ComboBox1->SetBounds(8, 40, 260, 21);
    // The position in this list is the kind number that RecalcCoordSystem receives and that
    // SpeedButton2Click maps to a parameter page. The entry "B,L => Ламберт (1 с.п.)", for
    // example, is kind 3 and opens page 1. Inserting or moving an entry shifts the kinds after it,
    // so both places have to change with the list.
    ComboBox1->SetItems({"Локальная СК => Земная", "Гаусс-Крюгер => B,L", "B,L => Гаусс-Крюгер",
                         "B,L => Ламберт (1 с.п.)", "Ламберт (1 с.п.) => B,L", "B,L => Ламберт (2 с.п.)",
                         "Ламберт (2 с.п.) => B,L", "B,L => Меркатор (цилиндр.)", "Меркатор (цилиндр.) => B,L",
                         "СК42(B,L)    => WGS84(B,L)", "WGS84(B,L) => СК42(B,L)", "Гаусс(СК42) => BL(WGS84)",
                         "B,L => Меркатор (на шаре)", "Меркатор (на шаре) => B,L"});
    // Nothing is chosen at the start, so that a recalculation is picked on purpose.
    // SpeedButton2Click does nothing while the index is -1.
    ComboBox1->SetItemIndex(-1);
    // Wide and high enough for "Сохранить с добавкой к имени файла" whole,
    // the buttons beside it.
    RadioGroup1 = Radio(g, " Результат ", {"Перезаписать файл", "Сохранить с добавкой к имени файла"}, 1, 280, 18,
                        292, 90);
    // Read only when the second result option is chosen; with the first, SpeedButton1Click uses an
    // empty suffix whatever stands here.
    LabeledEdit21 = Labeled(g, "Добавка к имени файла  ", "_tr", 280, 128, 100);
    SpeedButton1 = Button(g, " Выполнить", 582, 30, 160);
    SpeedButton2 = Button(g, "Параметры ...", 582, 66, 160);
    g = Group(t, " Трансформировать ОДНУ!!! карту по спец. объектам ", 8, 168, 752, 96);
    LabeledEdit5 = Labeled(g, " Маска спец. объектов ", "3135*", 8, 40, 120);
    SpeedButton55 = Button(g, "Выполнить", 160, 38, 120);
    Text(g, "2-х точ. спец.об. ==> 1-ая точка - исх.полож.; 2-ая  - требуемое полож. ", 8, 72, 700);
    g = Group(t, " Трансформировать привязку ОДНОГО!!! растра по спец. объектам ", 8, 272, 752, 74);
    LabeledEdit6 = Labeled(g, " Маска спец. объектов ", "3135*", 8, 40, 120);
    SpeedButton57 = Button(g, "Выполнить", 160, 38, 120);
    g = Group(t, " Приведение карты к размерам нарезки РФ по (приблиз.) рамке ", 8, 354, 752, 74);
    LabeledEdit11 = Labeled(g, " Маска рамки ", "1300*", 8, 40, 120);
    SpeedButton22 = Button(g, "Выполнить   (только для B,L !!!)", 160, 38, 260);
  }

  // " Контроль "
  {
    ui::TabSheet* t = TabControl;
    SpeedButton5 = Button(t, "Исправить локализацию 3-9", 8, 8, 250);
    ui::Panel* g = Group(t, " Контроль метрики ", 8, 44, 400, 150);
    SpeedButton62 = Button(g, "Проверить", 8, 24, 170);
    SpeedButton63 = Button(g, "Исправить (удалить)", 8, 56, 170);
    CheckBoxRulePoint = Check(g, "Точка - точек > 2", true, 200, 24, 190);
    CheckBoxRuleLine = Check(g, "Линия - точек < 2", true, 200, 48, 190);
    CheckBoxRuleArea = Check(g, "Площадь - точек < 3", true, 200, 72, 190);
    CheckBoxRuleHoles = Check(g, "Дырки - точек < 3", true, 200, 96, 190);
    for (ui::CheckBox* c : {CheckBoxRulePoint, CheckBoxRuleLine, CheckBoxRuleArea, CheckBoxRuleHoles})
      c->SetEnabled(false);
    g = Group(t, " Удалить дублированные точки ", 8, 202, 400, 74);
    LabeledEditDupEps = Labeled(g, "Eps [м] ", "0.0", 8, 40, 100);
    SpeedButton6 = Button(g, "Найти и исправить", 200, 38, 170);
    for (ui::SpeedButton* b : {SpeedButton5, SpeedButton62, SpeedButton63}) b->SetHint("удалить дублированные точки");
  }

  // " Пикеты и изолинии "
  {
    ui::TabSheet* t = TabPickets;
    SpeedButton102 = Button(t, "Создать карту по Пикетам (.txt файл)", 8, 8, 300);
    SpeedButton103 = Button(t, "Создать карту по Изолиниям (.txt файл)", 8, 38, 300);
    SpeedButton104 = Button(t, "Выгрузить отм. высот в .txt файл", 8, 68, 300);
    SpeedButton105 = Button(t, "Выгрузить Изолинии в .txt файл", 8, 98, 300);
    ui::Panel* g = Group(t, " Удалить отметки из/около воды ", 8, 134, 360, 200);
    LabeledEditWaterPoints = Labeled(g, "Удаляемые точ.объекты  ", "125*", 8, 40, 120);
    LabeledEditWaterAreas = Labeled(g, "Площадная вода", "31*", 8, 82, 120);
    LabeledEditWaterLines = Labeled(g, "Линейная вода", "31*", 180, 82, 120);
    LabeledEditWaterDist = Labeled(g, "Расстояние близости [м] ", "100", 8, 124, 120);
    SpeedButton33 = Button(g, "Выполнить", 180, 160, 120);
    g = Group(t, " Созд. всех изолиний по отм. высот ", 390, 8, 370, 180);
    LabeledEditIsoStep = Labeled(g, "Шаг изолиний [м] ", "20", 8, 40, 100);
    LabeledEditIsoReplace = Labeled(g, "Интервал замены H [м] ", "0.05", 190, 40, 100);
    LabeledEditIsoCode = Labeled(g, "Код изолиний ", "21210000", 8, 82, 100);
    LabeledEditIsoAttr = Labeled(g, "Высоту записать в атр. ", "141", 190, 82, 100);
    CheckBoxIsoBezier = Check(g, " Безье-аппроксимация", true, 8, 116, 200);
    SpeedButton90 = Button(g, "Выполнить", 190, 140, 120);
    g = Group(t, " Созд. 1 изолинии по отм. высот ", 390, 196, 370, 180);
    LabeledEditIso1Height = Labeled(g, "Высота изолинии [м] ", "0", 8, 40, 100);
    LabeledEditIso1Replace = Labeled(g, "Интервал замены H [м] ", "0.05", 190, 40, 100);
    LabeledEditIso1Code = Labeled(g, "Код изолиний ", "21210000", 8, 82, 100);
    LabeledEditIso1Attr = Labeled(g, "Высоту записать в атр. ", "141", 190, 82, 100);
    CheckBoxIso1Bezier = Check(g, " Безье-аппроксимация", true, 8, 116, 200);
    SpeedButton23 = Button(g, "Выполнить", 190, 140, 120);
  }

  // " Отметки высот для DEM "
  {
    ui::TabSheet* t = TabDem;
    ui::Panel* g = Group(t, " Расчет незаданных вершин ", 8, 8, 752, 80);
    LabeledEditSummInterval = Labeled(g, "Сечение рельефа [м]  ", "20", 8, 40, 100);
    LabeledEditSummSuffix = Labeled(g, "Добавка к имени файла  ", "_summ", 180, 40, 100);
    CheckBoxSummNewFile = Check(g, " Создать новый файл", true, 350, 42, 180);
    SpeedButton27 = Button(g, "Выполнить", 600, 38, 130);
    g = Group(t, " Расчет сетки точек  ", 8, 96, 752, 348);
    LabeledEditMeshInterval = Labeled(g, "Сечение рельефа [м]  ", "20", 8, 40, 100);
    LabeledEditMeshSuffix = Labeled(g, "Добавка к имени файла  ", "_mesh", 180, 40, 100);
    CheckBoxMeshNewFile = Check(g, " Создать новый файл", true, 350, 42, 180);
    // Starting values of the two grid passes: index 0 is the coarse pass, index 1 the fine one,
    // which has a smaller step, touch distance, height spread and number of profiles.
    const char* step[2] = {"20", "10"};
    const char* touch[2] = {"8", "3"};
    const char* spread[2] = {"1.51", "0.51"};
    const char* profiles[2] = {"8", "4"};
    for (int k = 0; k < 2; ++k) {
      // The two panels stand side by side: k = 0 starts at 8, k = 1 at 378, and the second ends at
      // 738, inside the group's 752. The same k indexes the control arrays, and SpeedButton26Click
      // relies on it to read pass 0 as coarse and pass 1 as fine.
      ui::Panel* it = Group(g, k == 0 ? " Грубая итерация " : " Точная итерация ", 8 + k * 370, 76, 360, 230);
      LabeledEditMeshStep[k] = Labeled(it, " Шаг сетки [угл.сек.]  ", step[k], 8, 40, 100);
      CheckBoxMeshBezier[k] = Check(it, " Дополнит. Безье профиль ", true, 8, 70, 250);
      LabeledEditMeshTouch[k] = Labeled(it, "Eps-касание [угл.сек.]  ", touch[k], 8, 110, 100);
      LabeledEditMeshSpread[k] = Labeled(it, "Незначимый разброс высот [м]  ", spread[k], 8, 152, 100);
      LabeledEditMeshProfiles[k] = Labeled(it, "Кол-во профилей поиска  ", profiles[k], 8, 194, 100);
    }
    SpeedButton26 = Button(g, "Выполнить", 600, 312, 130);
  }

  // "Гидробасс. элем."
  {
    ui::TabSheet* t = TabHydroSteps;
    ui::Panel* g = Group(t, " (Шаг 1)  Фильтрация метрики по Eps ", 8, 8, 370, 80);
    LabeledEditStep1Mask = Labeled(g, "Маска объектов ", "3*", 8, 40, 100);
    LabeledEditStep1Eps = Labeled(g, "Eps [м] = ", "1", 130, 40, 80);
    SpeedButton10 = Button(g, "Выполнить", 240, 38, 110);
    g = Group(t, " (Шаг 2)  Моря, океаны, заливы ", 390, 8, 370, 140);
    LabeledEditSeaMask = Labeled(g, "Маска объектов \"море, ...\"  ", "3123*", 8, 40, 100);
    LabeledEditSeaH = Labeled(g, "H [м] = ", "0", 200, 40, 80);
    CheckBoxSeaAssign = Check(g, "Присвоить высоту H", true, 8, 70, 170);
    LabeledEditSeaAttr = Labeled(g, "Атрибут \"абс. высота\"   ", "141", 200, 80, 80);
    SpeedButton8 = Button(g, "Присвоить высоту (если не задана)", 8, 108, 260);
    g = Group(t, " (Шаг 3)  Задать H озер по примыкающим урезам ", 8, 156, 752, 130);
    LabeledEditLakeMask = Labeled(g, "Маска озер   ", "3121*", 8, 40, 100);
    LabeledEditRes1Mask = Labeled(g, "Маска вдхр1   ", "3122*", 130, 40, 100);
    LabeledEditRes2Mask = Labeled(g, "Маска вдхр2   ", "344*", 252, 40, 100);
    LabeledEditStep3Eps = Labeled(g, "Eps [м] = ", "1", 374, 40, 80);
    LabeledEditStep3HAttr = Labeled(g, "Атрибут \"абс. высота\"   ", "141", 8, 90, 100);
    LabeledEditStep3EdgeAttr = Labeled(g, "Атрибут \"высота уреза\" ", "12", 200, 90, 100);
    SpeedButton7 = Button(g, "Выполнить", 600, 88, 130);
    g = Group(t, " (Шаг 4)  Задать H площ. об. по примык. гориз. ", 8, 294, 752, 80);
    LabeledEditStep4Mask = Labeled(g, "Маска объектов ", "3*", 8, 40, 100);
    LabeledEditStep4Form = Labeled(g, "Форм-фактор >= ", "0.7", 130, 40, 100);
    LabeledEditStep4Eps = Labeled(g, "Eps [м] = ", "1", 250, 40, 80);
    LabeledEditStep4Attr = Labeled(g, "Атрибут \"абс. высота\"   ", "141", 350, 40, 100);
    SpeedButton9 = Button(g, "Выполнить", 600, 38, 130);
  }

  // "Гидробасс. компл."
  {
    ui::TabSheet* t = TabHydroStages;
    ui::Panel* g = Group(t, " Общие параметры ", 8, 8, 752, 130);
    LabeledEditNameAttr = Labeled(g, "Атрибут \"собств. назван.\"  ", "180", 8, 40, 100);
    LabeledEditFormFactor = Labeled(g, "Форм-фактор >= ", "0.7", 200, 40, 80);
    LabeledEditRiverMask = Labeled(g, "Маска рек   ", "311*", 320, 40, 100);
    LabeledEditHAttr = Labeled(g, "Атрибут \"абс. высота\"   ", "141", 8, 90, 100);
    LabeledEditEdgeAttr = Labeled(g, "Атрибут \"высота уреза\" ", "12", 200, 90, 100);
    LabeledEditCommonEps = Labeled(g, "Eps [м] = ", "1", 380, 90, 80);
    SpeedButton14 = Button(t, "(Этап 1)  Выборка гидрографии и формир. связ. цепочек ", 8, 150, 500);
    SpeedButton12 = Button(t, " (Этапы 1+2) - до интерп. площ. рек и участков лин. рек", 8, 182, 500);
    SpeedButton13 = Button(t, " (Этапы 1+2+3)  - полная интерполяция по трекам  ", 8, 214, 500);
    SpeedButtonAll = Button(t, "Построение гидробассейна   (Шаг 1..4 + Этапы 1..3)", 8, 256, 500, 30);
  }

  // " Файлы и каталоги "
  {
    ui::TabSheet* t = TabFiles;
    ui::Panel* g = Group(t, " Реорганизация файлов в под-каталогах ", 8, 8, 752, 300);
    // Both folder edits start empty. SpeedButton16Click and SpeedButton17Click fill them from a
    // folder dialog, and a path may also be typed; the file commands read the edits, not the
    // remembered folders, so a typed path counts.
    LabeledEditReadDir = Labeled(g, "Каталог чтения  ", "", 8, 40, 560);
    SpeedButton16 = Button(g, "Задать", 580, 38, 100);
    LabeledEditWriteDir = Labeled(g, "Каталог записи  ", "", 8, 84, 560);
    SpeedButton17 = Button(g, "Задать", 580, 82, 100);
    Text(g, "Маски файлов", 8, 114, 200);
    MemoMasks = new ui::Memo(g);
    MemoMasks->SetBounds(8, 132, 200, 150);
    // One mask per line. MaskLines turns the text into a list, and the file commands stop when
    // that list is empty. Moving, copying, deleting and counting share these masks.
    MemoMasks->SetText("*.sf\r\n*.mf\r\n*.hf");
    SpeedButton15 = Button(g, "Переместить файлы", 230, 132, 200);
    SpeedButton18 = Button(g, "Удалить файлы", 230, 164, 200);
    SpeedButton20 = Button(g, "Подсчитать кол-во файлов", 230, 196, 200);
    SpeedButton21 = Button(g, "Копировать файлы", 230, 228, 200);
  }

  // A filter is a chain of pairs, caption then pattern, separated by bars; this one offers two
  // choices. The dialogs are members shared by commands: the text dialogs by pickets and isolines,
  // the SF one by merging and both imports.
  OpenTxtDialog.Filter = "Text|*.txt|ALL|*.*";
  SaveTxtDialog.Filter = "Text|*.txt|ALL|*.*";
  SaveSFDialog.Filter = "SF|*.sf|ALL|*.*";
  OpenRasterDialog.Filter = "Raster|*.raster";

  // The lambdas hold the bare form pointer, so the buttons must not fire after the form is
  // destroyed.
  SpeedButton74->OnClick = [this] { SpeedButton74Click(); };
  SpeedButton4->OnClick = [this] { SpeedButton4Click(); };
  SpeedButton100->OnClick = [this] { SpeedButton100Click(); };
  SpeedButton28->OnClick = [this] { SpeedButton28Click(); };
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
  SpeedButton55->OnClick = [this] { SpeedButton55Click(); };
  SpeedButton57->OnClick = [this] { SpeedButton57Click(); };
  SpeedButton22->OnClick = [this] { SpeedButton22Click(); };
  SpeedButton5->OnClick = [this] { SpeedButton5Click(); };
  SpeedButton62->OnClick = [this] { SpeedButton62Click(); };
  SpeedButton63->OnClick = [this] { SpeedButton63Click(); };
  SpeedButton6->OnClick = [this] { SpeedButton6Click(); };
  SpeedButton27->OnClick = [this] { SpeedButton27Click(); };
  SpeedButton26->OnClick = [this] { SpeedButton26Click(); };
  SpeedButton11->OnClick = [this] { SpeedButton11Click(); };
  SpeedButton19->OnClick = [this] { SpeedButton19Click(); };
  SpeedButton24->OnClick = [this] { SpeedButton24Click(); };
  SpeedButton25->OnClick = [this] { SpeedButton25Click(); };
  SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
  SpeedButton30->OnClick = [this] { SpeedButton30Click(); };
  SpeedButton48->OnClick = [this] { SpeedButton48Click(); };
  SpeedButton102->OnClick = [this] { SpeedButton102Click(); };
  SpeedButton103->OnClick = [this] { SpeedButton103Click(); };
  SpeedButton104->OnClick = [this] { SpeedButton104Click(); };
  SpeedButton105->OnClick = [this] { SpeedButton105Click(); };
  SpeedButton33->OnClick = [this] { SpeedButton33Click(); };
  SpeedButton90->OnClick = [this] { SpeedButton90Click(); };
  SpeedButton23->OnClick = [this] { SpeedButton23Click(); };
  SpeedButton16->OnClick = [this] { SpeedButton16Click(); };
  SpeedButton17->OnClick = [this] { SpeedButton17Click(); };
  SpeedButton15->OnClick = [this] { SpeedButton15Click(); };
  SpeedButton21->OnClick = [this] { SpeedButton21Click(); };
  SpeedButton18->OnClick = [this] { SpeedButton18Click(); };
  SpeedButton20->OnClick = [this] { SpeedButton20Click(); };

  // Published only now that the bar and the rest of the controls exist. From here on status texts
  // of the utilities can appear in this window.
  UtilsStatusBar = StatusBar1;
  OnCreate = [this] { FormCreate(); };
  // Called directly as well as through OnCreate, so the first page is active when the constructor
  // ends. A second run is harmless, because it only selects page 0 again.
  FormCreate();
  Center();
}

TUtilsForm::~TUtilsForm() {
  // The pointer is cleared only while it still names this form's bar, so a bar that has been set
  // in the meantime stays in use. Without the reset, a later status text would be written to a
  // destroyed control.
  if (UtilsStatusBar == StatusBar1) UtilsStatusBar = nullptr;
}

void TUtilsForm::FormCreate() { PageControl1->SetActivePageIndex(0); }

// Runs one command under the window's rules: no second command inside a running one, and no
// exception out of a button handler. F is called at once, on this stack, so the lambdas may
// capture by reference or this without concern for lifetime. Being a template defined here, it can
// be used only from this source file unless instantiated explicitly.
template <class Fn>
void TUtilsForm::Guarded(Fn F) {
  // Long loops handle window messages through PumpUtilsMessages, so a click can arrive while a
  // command is still working. Such a click is dropped silently; it is not queued.
  if (fBusy) return;
  // A command of another tool window works on the same maps: this one
  // waits for it instead of running inside it.
  if (RefusedWhileCommandRuns()) return;
  // Set only after both refusals, so that an early return cannot leave the window marked busy.
  fBusy = true;
  // Marks the command as running until Guarded returns. It is declared outside the try block, so
  // it still exists while the catch shows its message. It has to come after the refusal test,
  // which asks about commands that are already running.
  const TCommandRun running;
  try {
    // A return inside F leaves only the lambda. Cancelled dialogs and unreadable numbers therefore
    // come back here, and the busy flag is cleared in the normal way.
    F();
  } catch (...) {
    // Out of a button handler nothing would catch it: the command ends
    // here, said, and the window takes the next one.
    fBusy = false;
    // CommandFailureText looks at the exception being handled, so it has to be called inside this
    // catch. The busy flag is already cleared, so even a failure while showing the box would not
    // block later commands.
    UtilsError(CommandFailureText());
    return;
  }
  fBusy = false;
}

void TUtilsForm::SpeedButton74Click() {
  Guarded([] { TidyOpenMaps(); });
}

void TUtilsForm::SpeedButton4Click() {
  Guarded([this] {
    // Cancelling ends the command before any map is touched. The dialog itself is open inside
    // Guarded, so no other command of this window can start meanwhile.
    if (!SaveSFDialog.Execute()) return;
    (void)MergeOpenMaps(SaveSFDialog.FileName);  // the status tells the outcome either way
  });
}

void TUtilsForm::SpeedButton100Click() {
  Guarded([this] {
    double n = 0;
    // ReadTypedReal is the quiet variant: text that is not a number ends the command without a
    // message. Both "1.5" and "1,5" are accepted.
    if (!ReadTypedReal(LabeledEditSheetN->Text(), n)) return;
    // Written before the long work so that the person sees it has begun. It gives way to the
    // closing text only on success; otherwise the last text written during the run stays visible.
    SetUtilsStatus(" Процесс запущен... ");
    if (CutMapsIntoDegreeSheets(n)) SetUtilsStatus(" Выполнено ");
  });
}

void TUtilsForm::SpeedButton28Click() {
  Guarded([this] {
    double p = 0;
    // Needs at least two open maps. The count is tested first, so with fewer maps the percentage
    // is not even read, and the click does nothing.
    if (Project.Count <= 1 || !ReadTypedReal(LabeledEditOverlap->Text(), p)) return;
    CutOpenMapsWithOverlap(p, LabeledEditOverlapSuffix->Text());
  });
}

void TUtilsForm::SpeedButton1Click() {
  Guarded([this] {
    // Map numbers run from 1 to Project.Count. The whole list is checked before any recalculation
    // starts, so one map in the old format stops the command while the others are still unchanged.
    // Entries without a map object are passed over.
    for (int32_t k = 1; k <= Project.Count; ++k) {
      ISFFile* SF = Project.ElProject[k].SFFile;
      if (SF != nullptr && !SF->GetNewFormat()) {
        UtilsError(kOldFormatBeforeText);
        return;
      }
    }
    // File names are collected before the run, because the overwriting branch below reopens the
    // maps by name.
    std::vector<std::string> files;
    for (int32_t k = 1; k <= Project.Count; ++k) files.push_back(Project.ElProject[k].FileName);
    // An empty suffix means overwriting the map files, both here and in the branch below. Option 0
    // forces it; a blank suffix edit under option 1 leads to the same branch.
    const std::string suffix = RadioGroup1->ItemIndex() == 0 ? std::string() : LabeledEdit21->Text();
    std::vector<std::string> results;
    const bool done = RecalcCoordSystem(ComboBox1->ItemIndex(), suffix, &results);
    // Under a suffix the open maps are as they were and the results lie
    // beside them under new names: the person learns which, also those
    // written before a map that stopped the run, and the maps stay open as
    // they are, unsaved edits included.
    if (!suffix.empty()) {
      TellWrittenFiles(results);
      return;
    }
    // Only the overwriting case gets here. The maps are reopened after a complete run alone; a run
    // that stopped leaves the open list as it is.
    if (!done || files.empty()) return;
    // The size is taken before OpenMapList receives the list: declarators are evaluated from left
    // to right, so the expected count does not depend on what the call does to the vector.
    const int32_t written = int32_t(files.size()), opened = MapListSeams().OpenMapList(files);
    // Says how many came back, opened first: "5/7" means that two of seven recalculated maps did
    // not open.
    if (opened < written)
      SetUtilsStatus(kResultNotOpenedText + std::to_string(opened) + "/" + std::to_string(written));
  });
}

void TUtilsForm::SpeedButton2Click() {
  const int32_t kind = ComboBox1->ItemIndex();
  // Kind 0, the local system, has no parameter page, and -1 means that nothing is chosen; both end
  // here.
  if (kind <= 0 || ParamProjForm == nullptr) return;
  int page = -1;
  // Both directions of a projection share a page: kinds 3 and 4 open page 1, 5 and 6 page 2, 7 and
  // 8 page 3. Page 0 serves Gauss-Kruger and the datum shifts between СК42 and WGS84.
  if (kind == 1 || kind == 2 || kind == 9 || kind == 10) page = 0;
  if (kind == 3 || kind == 4) page = 1;
  if (kind == 5 || kind == 6) page = 2;
  if (kind == 7 || kind == 8) page = 3;
  // Kinds 11 to 13 have no page in the table above, so page stays -1 and the dialog opens on the
  // page it already had.
  if (page >= 0) ParamProjForm->PageControl1->SetActivePageIndex(page);
  ParamProjForm->ShowModal();
}

void TUtilsForm::SpeedButton55Click() {
  Guarded([this] {
    // A refused transformation has told the person why.
    if (!TransformMapBySpecialObjects(LabeledEdit5->Text())) return;
  });
}

void TUtilsForm::SpeedButton57Click() {
  Guarded([this] {
    // A refused transformation has told the person why.
    if (!TransformRasterBySpecialObjects(LabeledEdit6->Text())) return;
  });
}

void TUtilsForm::SpeedButton22Click() {
  Guarded([this] { FitMapToSheetFrame(LabeledEdit11->Text()); });
}

void TUtilsForm::SpeedButton5Click() {
  Guarded([] { FixLoc9To3(); });
}

void TUtilsForm::SpeedButton62Click() {
  Guarded([] { CheckMetrics(); });
}

void TUtilsForm::SpeedButton63Click() {
  Guarded([] { FixMetrics(); });
}

void TUtilsForm::SpeedButton6Click() {
  Guarded([this] {
    double eps = 0;
    if (!ReadTypedReal(LabeledEditDupEps->Text(), eps)) return;
    DeleteDuplicatePoints(eps);
  });
}

namespace {
// The file-name suffix of a spot-height command: the edit's text, Default
// when it is empty, nothing when no new file is wanted.
std::string SuffixOf(ui::CheckBox* NewFile, ui::LabeledEdit* Edit, const char* Default) {
  // The empty result is the signal for "no new file". That is why a cleared edit falls back to
  // Default: a ticked box with a blank edit gives "_summ" or "_mesh", not the empty text that
  // would mean the opposite.
  if (!NewFile->Checked()) return std::string();
  const std::string s = Edit->Text();
  return s.empty() ? std::string(Default) : s;
}
}  // namespace

void TUtilsForm::SpeedButton27Click() {
  Guarded([this] {
    int32_t interval = 0;
    if (!ReadTypedInt(LabeledEditSummInterval->Text(), interval)) return;
    // A failed run has told the person which file it could not write.
    if (!RunUndefinedVertexHeights(interval, SuffixOf(CheckBoxSummNewFile, LabeledEditSummSuffix, "_summ"))) return;
  });
}

void TUtilsForm::SpeedButton26Click() {
  Guarded([this] {
    int32_t interval = 0;
    TGridPassParams pass[2];
    if (!ReadTypedInt(LabeledEditMeshInterval->Text(), interval)) return;
    // Both passes are read completely before the grid is started. One unreadable field in either
    // of them ends the command, so the run never begins with half-filled parameters.
    for (int k = 0; k < 2; ++k) {
      TGridPassParams& p = pass[k];
      if (!ReadTypedReal(LabeledEditMeshStep[k]->Text(), p.StepSec) ||
          !ReadTypedReal(LabeledEditMeshTouch[k]->Text(), p.EpsSec) ||
          !ReadTypedReal(LabeledEditMeshSpread[k]->Text(), p.Spread) ||
          !ReadTypedInt(LabeledEditMeshProfiles[k]->Text(), p.Profiles))
        return;
      p.Summit = CheckBoxMeshBezier[k]->Checked();
    }
    // A refused run has told the person why.
    if (!RunHeightGrid(interval, pass[0], pass[1], SuffixOf(CheckBoxMeshNewFile, LabeledEditMeshSuffix, "_mesh")))
      return;
  });
}

void TUtilsForm::SpeedButton11Click() {
  Guarded([] {
    RecodeAttribLinesDosToWin();
    // Redrawn after the recoding, so that the map window shows the new attribute texts.
    RedrawMap();
  });
}

void TUtilsForm::SpeedButton19Click() {
  Guarded([] {
    RecodeAttribLinesWinToDos();
    RedrawMap();
  });
}

void TUtilsForm::SpeedButton24Click() {
  Guarded([this] {
    int32_t limit = 0;
    if (!ReadTypedInt(LabeledEditMinObjects->Text(), limit)) return;
    std::string start;
    // The folder dialog gets its starting point from the last folder and writes the choice back to
    // LastFolder. SpeedButton25Click and SpeedButton16Click use the same field, so a folder chosen
    // in one command is the start for the others.
    CutLastPathElement(LastFolder, start);
    SelectFolderDialog("Выберите каталог с картами", start, nullptr, LastFolder);
    if (LastFolder.empty()) return;
    std::vector<std::string> inUse;
    const int32_t n = DeleteSmallMapsInTree(limit, LastFolder, inUse);
    // A negative result brings no message here, while zero is reported like any other count. Maps
    // that were in use are added to the text.
    if (n >= 0) ui::ShowMessage("Удалено " + std::to_string(n) + " карт" + MapsInUseText(inUse));
  });
}

void TUtilsForm::SpeedButton25Click() {
  Guarded([this] {
    const std::string text = LabeledEditNameChars->Text();
    std::string start;
    CutLastPathElement(LastFolder, start);
    SelectFolderDialog("Выберите каталог с картами", start, nullptr, LastFolder);
    if (LastFolder.empty()) return;
    int32_t renamed = 0;
    std::vector<std::string> inUse;
    if (!CleanMapNamesInTree(text, LastFolder, renamed, inUse)) return;
    // The routine counts files, and a map is counted as three of them: 12 renamed files are
    // reported as 4 maps. The division is whole, so 13 files would also show 4.
    ui::ShowMessage("Почищены имена " + std::to_string(renamed) + " файлов (" + std::to_string(renamed / 3) + " карт)" +
                    MapsInUseText(inUse));
  });
}

void TUtilsForm::SpeedButton3Click() {
  Guarded([this] {
    double eps = 0;
    if (!ReadTypedReal(EditJoinEps->Text(), eps)) return;
    // Mode indexes go to the engine unchanged; see the radio groups in the constructor for the
    // order they depend on.
    JoinLinesOnOpenMaps(MaskEditJoin->Text(), RadioGroupJoinEnds->ItemIndex(), RadioGroupJoinCross->ItemIndex(),
                        RadioGroupJoinAttr->ItemIndex(), eps);
  });
}

void TUtilsForm::SpeedButton30Click() {
  Guarded([this] {
    SplitOpenMapsToStrokes(LabeledEditStrokeSuffix->Text(), LabeledEditStrokeCode->Text(),
                           CheckBoxStrokeOpen->Checked(), CheckBoxStrokeLinesOnly->Checked(),
                           CheckBoxStrokeKeepAttr->Checked());
  });
}

void TUtilsForm::SpeedButton48Click() {
  Guarded([this] {
    double thin = 0, eps = 0;
    // The thinning value has to be a readable number even when filtering is switched off, because
    // both numbers are parsed before the check boxes are looked at.
    if (!ReadTypedReal(LabeledEditAssembleThin->Text(), thin) || !ReadTypedReal(LabeledEditAssembleEps->Text(), eps))
      return;
    AssembleStrokesOfOpenMaps(LabeledEditAssembleSuffix->Text(), LabeledEditAssembleCode->Text(),
                              CheckBoxAssembleOpen->Checked(), CheckBoxAssembleFilter->Checked(),
                              CheckBoxAssembleDelDbl->Checked(), thin, eps);
  });
}

void TUtilsForm::SpeedButton102Click() {
  Guarded([this] {
    // The target is asked for only after a source has been chosen, since || stops at the first
    // cancelled dialog. Cancelling either one ends the command before the import.
    if (!OpenTxtDialog.Execute() || !SaveSFDialog.Execute()) return;
    // A failed import has told the person why and left no map behind.
    if (!ImportPicketsTxt(OpenTxtDialog.FileName, SaveSFDialog.FileName)) return;
  });
}

void TUtilsForm::SpeedButton103Click() {
  Guarded([this] {
    if (!OpenTxtDialog.Execute() || !SaveSFDialog.Execute()) return;
    // A failed import has told the person why and left no map behind.
    if (!ImportIsolinesTxt(OpenTxtDialog.FileName, SaveSFDialog.FileName)) return;
  });
}

void TUtilsForm::SpeedButton104Click() {
  Guarded([this] {
    if (!SaveTxtDialog.Execute()) return;
    (void)ExportSpotHeightsTxt(SaveTxtDialog.FileName);  // a file it cannot write is told inside
  });
}

void TUtilsForm::SpeedButton105Click() {
  Guarded([this] {
    if (!SaveTxtDialog.Execute()) return;
    (void)ExportIsolinesTxt(SaveTxtDialog.FileName);  // a file it cannot write is told inside
  });
}

void TUtilsForm::SpeedButton33Click() {
  Guarded([this] {
    double dist = 0;
    if (!ReadTypedReal(LabeledEditWaterDist->Text(), dist)) return;
    DeleteSpotHeightsNearWater(LabeledEditWaterPoints->Text(), LabeledEditWaterAreas->Text(),
                               LabeledEditWaterLines->Text(), dist);
  });
}

void TUtilsForm::SpeedButton90Click() {
  Guarded([this] {
    double step = 0, eps = 0;
    if (!ReadTypedReal(LabeledEditIsoStep->Text(), step) || !ReadTypedReal(LabeledEditIsoReplace->Text(), eps))
      return;
    // The first argument selects the mode and decides what the number before eps means: with true
    // it is the step between isolines, with false, as in SpeedButton23Click, the height of a
    // single one. The two must be changed together.
    IsolinesOnOpenMaps(true, LabeledEditIsoCode->Text(), LabeledEditIsoAttr->Text(), CheckBoxIsoBezier->Checked(),
                       step, eps);
  });
}

void TUtilsForm::SpeedButton23Click() {
  Guarded([this] {
    double h = 0, eps = 0;
    if (!ReadTypedReal(LabeledEditIso1Height->Text(), h) || !ReadTypedReal(LabeledEditIso1Replace->Text(), eps))
      return;
    IsolinesOnOpenMaps(false, LabeledEditIso1Code->Text(), LabeledEditIso1Attr->Text(),
                       CheckBoxIso1Bezier->Checked(), h, eps);
  });
}

void TUtilsForm::SpeedButton16Click() {
  std::string start;
  CutLastPathElement(LastFolder, start);
  SelectFolderDialog("Выберите каталог с исходными под-каталогами", start, nullptr, LastFolder);
  // The edit is filled only from a non-empty choice, so a path typed earlier is not wiped out by
  // an empty one.
  if (!LastFolder.empty()) LabeledEditReadDir->SetText(LastFolder);
}

void TUtilsForm::SpeedButton17Click() {
  // The first time, the result folder starts from the last source folder; later it keeps its own
  // value, independent of LastFolder.
  if (LastResultFolder.empty()) LastResultFolder = LastFolder;
  // A copy, not a reference: LastResultFolder is also the dialog's output, and the starting folder
  // must not change while the dialog writes to it.
  const std::string start = LastResultFolder;
  SelectFolderDialog("Выберите каталог для результатов", start, nullptr, LastResultFolder);
  if (!LastResultFolder.empty()) LabeledEditWriteDir->SetText(LastResultFolder);
}

// Shared body of the move and copy buttons; Copy changes only the mode given to MoveOrCopyByMasks
// and the first word of the message, so the checks are the same for both.
void TUtilsForm::MoveOrCopyFiles(bool Copy) {
  Guarded([this, Copy] {
    const std::vector<std::string> masks = MaskLines(MemoMasks->Text());
    // The masks and both folders are required; if one is empty, nothing is moved or copied and no
    // message appears.
    if (masks.empty() || LabeledEditReadDir->Text().empty() || LabeledEditWriteDir->Text().empty()) return;
    std::vector<std::string> inUse;
    const int32_t n = MoveOrCopyByMasks(Copy, masks, LabeledEditReadDir->Text(), LabeledEditWriteDir->Text(), inUse);
    ui::ShowMessage(std::string(Copy ? "Откопировано " : "Перемещено ") + std::to_string(n) + " файлов" +
                    MapsInUseText(inUse));
  });
}

void TUtilsForm::SpeedButton15Click() { MoveOrCopyFiles(false); }

void TUtilsForm::SpeedButton21Click() { MoveOrCopyFiles(true); }

void TUtilsForm::SpeedButton18Click() {
  Guarded([this] {
    const std::vector<std::string> masks = MaskLines(MemoMasks->Text());
    // Only the reading folder matters here: deletion works on the source side and ignores the
    // writing folder.
    if (masks.empty() || LabeledEditReadDir->Text().empty()) return;
    std::vector<std::string> inUse;
    const int32_t n = DeleteByMasks(masks, LabeledEditReadDir->Text(), inUse);
    ui::ShowMessage("Удалено " + std::to_string(n) + " файлов" + MapsInUseText(inUse));
  });
}

void TUtilsForm::SpeedButton20Click() {
  Guarded([this] {
    const std::vector<std::string> masks = MaskLines(MemoMasks->Text());
    if (masks.empty() || LabeledEditReadDir->Text().empty()) return;
    // Uses the same masks and reading folder as the delete command, so the count can be looked at
    // first, without changing any file.
    const int32_t n = CountByMasks(masks, LabeledEditReadDir->Text());
    ui::ShowMessage("Обнаружено " + std::to_string(n) + " файлов");
  });
}

void ShowUtilsForm() {
  // Without a form the call does nothing; it does not create one.
  if (UtilsForm == nullptr) return;
  UtilsForm->Show();
  // Showing alone may leave an already open window behind the others, so it is also raised.
  UtilsForm->BringToFront();
}
