/*
 * Builds the options window and moves option values between global variables and the controls that
 * edit them. The constructor lays out the pages with TColumn, then fills bindings_ with show/take
 * pairs that tie a control to its variable. FormShow runs the Show half and FormHide the Take
 * half, in the same order; a value that cannot be taken leaves its variable alone and is named in
 * one message at the end. A few handlers apply their change while the window is still open.
 * ShowOptionsPage calls the show and hide steps itself, and the showing_ flag keeps the window's
 * own events from repeating them.
 */
#include "landscribe/mapview/OptionEditUnit.h"

#include <cmath>
#include <functional>
#include <limits>

#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/flow/FlowInfo.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/sys/numtext.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"

// Options first read by this window's own Parts (the others are defined
// with the code that reads them: Redraw, MapView, MapList, MapRender and
// the raster window's open, which names the trace raster).
double KeyShiftDivX = 4.0;
double KeyShiftDivY = 4.0;
// Subtracted after the division, as the window words it: with a divisor of 4 and 10 here, a
// 1000-pixel width would give 1000/4 - 10 = 240.
int32_t KeyShiftMinusX = 10;
int32_t KeyShiftMinusY = 10;
bool NoCodeDialog = false;
bool AutoShiftOn = false;
// A divisor, not a percentage: the window labels it "1/ ... of the screen", so 50 reads as one
// fiftieth.
double AutoShiftZone = 50;
bool SmoothOnFinish = false;
int32_t SmoothInsertCount = 1;
double SmoothThinAngle = 175;
// The item index of RadioGroup2: 0 does not save, 1 asks first, 2 saves automatically.
int32_t AutoSaveMode = 1;
// In minutes by the label beside the box; the window takes 1 to 1000000.
int32_t AutoSavePeriod = 30;
int32_t CopyShiftX = 0;
int32_t CopyShiftY = 0;
std::string SpotHeightCode = "11200000";
std::string SpotHeightAttr = "141";
std::string IsolineCode = "21210000";
std::string IsolineAttr = "141";
std::string AuxLineCode = "89100000";
std::string WaterEdgeCode = "31340000";
std::string WaterEdgeAttr = "141";
double CircleStepDeg = 10;
int32_t TraceSearchZone = 3;
bool TraceCloseLoop = true;
std::string TraceSuffix = "_div_sk";
int32_t TraceDropOnStop = 5;
double TraceThinning = 0.7;
bool TraceBezier = true;
int32_t TraceDeadEndLen = 15;
bool TraceIgnoreDeadEnds = true;
// The item index of RadioGroup6: 0 is off, 1 keeps to the right hand, 2 to the left.
int32_t TraceForcePass = 0;
int32_t TraceDelay = 10;
bool TraceShow = false;
double TraceGapAngle = 45;
bool TraceCrossGaps = true;
int32_t TraceGapDist = 2;
bool FlowFollowMouse = false;
int32_t FlowOffsetX = 0;
int32_t FlowOffsetY = 150;
std::string FlowCodeMask = "*";
std::string FlowAttrMask = "*";
int32_t FlowCaptureZone = 20;
bool FlowHighlightNodes = false;
double FlowSensitivity = 100;
std::string HydroMask = "311*";
double HydroEps = 1.0;
bool HydroBreakAtWaterEdges = false;
bool HydroBreakAtHeightAreas = false;
double HydroFormFactor = 0.7;
std::string HydroHeightAttr = "141";
std::string HydroWaterEdgeAttr = "12";
std::string HydroNameAttr = "180";
bool DemHistoOnShift = true;
bool ShowBLGrid = false;
double BLGridStepV = 1.0;
double BLGridStepH = 1.0;
// The item index of RadioGroup5: 0 is one given value, 1 a range, 2 any value; RadioGroup5Click
// shows the source fields that fit.
int32_t RastrEraserMode = 2;
int32_t RastrEraserValue = 9998;
int32_t RastrEraserMin = -400;
int32_t RastrEraserMax = -1;
int32_t RastrEraserNewValue = 9998;
int32_t RastrFillValue = 9998;

// ShowOptionsPage does nothing while this is null.
TOptionEditForm* OptionEditForm = nullptr;

namespace {

// How a numeric field is checked beyond reading as a number.
enum class TRange { Any, Positive };

}  // namespace

// One option and its control: how it goes into the control and how it is
// taken back. Take returns false, the option unchanged, for a value the
// option cannot take.
struct TOptionEditForm::TBinding {
  // Quoted to the person when Take refuses, so it has to tell which field is meant.
  std::string Name;
  std::function<void()> Show;
  std::function<bool()> Take;
};

namespace {

using TBinding = TOptionEditForm::TBinding;

using TBindings = std::vector<TBinding>;

// The lambdas keep the control's pointer and a reference to the option, so both must live as long
// as the binding. The options bound here are globals, which outlast the window. A check box has no
// state to refuse, so Take succeeds.
void BindBool(TBindings& F, ui::CheckBox* C, bool& V) {
  F.push_back({C->Caption(), [C, &V] { C->SetChecked(V); }, [C, &V] {
                           V = C->Checked();
                           return true;
                         }});
}

// Text is taken as typed, an empty one included; codes and masks are not checked here.
void BindString(TBindings& F, const std::string& Name, ui::Edit* E, std::string& V) {
  F.push_back({Name, [E, &V] { E->SetText(V); }, [E, &V] {
                           V = E->Text();
                           return true;
                         }});
}

// An untouched field is parsed and stored again too, so Take writes the option whether or not the
// person edited it.
void BindInt(TBindings& F, const std::string& Name, ui::Edit* E, int32_t& V, TRange R = TRange::Any) {
  F.push_back({Name, [E, &V] { E->SetText(std::to_string(V)); }, [E, &V, R] {
                           int64_t v = 0;
                           if (!sys::ParseIntText(E->Text(), v)) return false;
                           // The text is parsed into 64 bits first, so that 2147483648 is seen as
                           // too large and refused instead of wrapping to a negative number in the
                           // cast below.
                           if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                             return false;
                           // Positive refuses 0 as well as negative numbers; 1 is the smallest
                           // value taken.
                           if (R == TRange::Positive && v <= 0) return false;
                           V = int32_t(v);
                           return true;
                         }});
}

// The value passes through text both ways: Show formats it, and Take stores what the text parses
// to, even if nobody touched the field.
void BindDouble(TBindings& F, const std::string& Name, ui::Edit* E, double& V, TRange R = TRange::Any) {
  F.push_back({Name, [E, &V] { E->SetText(sys::FormatG16(V)); }, [E, &V, R] {
                           double v = 0;
                           // A text may parse and still give an infinity or a NaN; neither may
                           // reach the option, where it would spoil later arithmetic.
                           if (!sys::ParseDoubleText(E->Text(), v, true) || !std::isfinite(v)) return false;
                           // Fractions pass: 0.5 is taken, while 0 and -1 are refused.
                           if (R == TRange::Positive && !(v > 0)) return false;
                           V = v;
                           return true;
                         }});
}

// The option stores the bare item index, so the order of the items given to Radio is part of the
// option's meaning: moving or inserting an item changes what an already stored number selects.
void BindRadio(TBindings& F, ui::RadioGroup* G, int32_t& V) {
  F.push_back({G->Caption(), [G, &V] { G->SetItemIndex(V); }, [G, &V] {
                           // A negative index means that no item is selected; the option then
                           // keeps its value and the group is reported.
                           if (G->ItemIndex() < 0) return false;
                           V = G->ItemIndex();
                           return true;
                         }});
}

// The panel's own colour holds the choice while the window is open; the option receives it when
// the window hides.
void BindColor(TBindings& F, ui::Panel* P, gdi::Color& V) {
  F.push_back({P->Caption(), [P, &V] { P->SetColor(V); }, [P, &V] {
                           V = P->Color();
                           return true;
                         }});
}

// A simple column layout of a page.
struct TColumn {
  ui::WinControl* Page;
  // X and Y are the top left corner of the next control and W is the column's width. Most of the
  // methods below place a control there and move Y past it.
  int X = 12, Y = 12, W = 380;
  // The box stands 16 below Y to leave room for its label. From Y = 12 the box spans 28 to 49 and
  // the next control starts at 58.
  ui::LabeledEdit* Edit(const char* Label, int Width = 120) {
    auto* e = new ui::LabeledEdit(Page, Label);
    e->SetBounds(X, Y + 16, Width, 21);
    Y += 46;
    return e;
  }
  ui::CheckBox* Check(const char* Caption) {
    auto* c = new ui::CheckBox(Page, Caption);
    c->SetBounds(X, Y, W, 18);
    Y += 24;
    return c;
  }
  ui::RadioGroup* Radio(const char* Caption, std::vector<std::string> Items) {
    auto* g = new ui::RadioGroup(Page, Caption);
    g->SetItems(Items);
    // Room for the title and every item at the default font.
    g->SetBounds(X, Y, W, 42 + 24 * int(Items.size()));
    // The step is 6 more than the height: two items make a group 90 high and move Y by 96.
    Y += 48 + 24 * int(Items.size());
    return g;
  }
  ui::Label* Text(const char* Caption) {
    auto* l = new ui::Label(Page, Caption);
    l->SetBounds(X, Y, W, 16);
    Y += 20;
    return l;
  }
  ui::Button* Push(const char* Caption, int Width = 140) {
    auto* b = new ui::Button(Page, Caption);
    b->SetBounds(X, Y, Width, 25);
    Y += 31;
    return b;
  }
  // Y stays where it is, so that a button can stand beside the swatch; the callers shift X by 70
  // (60 for the swatch, 10 of gap), call Push, which moves Y, and shift X back.
  ui::Panel* Swatch(const char* Caption) {
    auto* p = new ui::Panel(Page);
    p->SetCaption(Caption);
    p->SetBounds(X, Y, 60, 25);
    return p;
  }
  // Steps by the current W, so a column's width must not be changed before the step to the next
  // one.
  void Next() {
    X += W + 24;
    Y = 12;
  }
};

// Pixels to points at 96 dots per inch, rounded: 16 gives 12, and 13 gives 9.75, so 10.
// SpeedButton2Click holds the reverse conversion.
int FontSizeOf(int Height) { return int(std::lround(Height * 72.0 / 96.0)); }

}  // namespace

// The order matters: the controls are made first, because the bindings copy their pointers and
// captions, and the handlers are attached last.
TOptionEditForm::TOptionEditForm() {
  SetCaption("Опции");
  SetClientSize(1000, 520);
  PageControl1 = new ui::PageControl(this);
  PageControl1->SetAlign(ui::Align::Client);
  // Returns a fresh TColumn, so assigning its result to p starts again at 12, 12 with a width of
  // 380, whatever the previous page had set.
  auto page = [&](const char* c) { return TColumn{new ui::TabSheet(PageControl1, c)}; };

  // The order of the page calls fixes the numbers that ShowOptionsPage takes: this page is 0 and
  // the last one, the classifier's, is 8. A page inserted between them shifts the numbers after
  // it.
  TColumn p = page("Просмотр");
  // The first column is wider: each key-shift row reads as one line,
  // "По горизонтали  1/[ ] экрана   минус  [ ] пикселов экрана".
  p.W = 560;
  CheckBox5 = p.Check("Работа с файлом-копией (для редактирования)");
  CheckBox8 = p.Check("Отобразить точки привязки карты");
  p.Text(" Сдвиг изображения по клавишам ");
  // Div and Minus are references to the form's pointer members, so the call itself fills
  // LabeledEdit1 and Edit3, or LabeledEdit2 and Edit4. The row is placed by hand because TColumn
  // only stacks controls downwards.
  const auto shiftRow = [&](const char* Direction, ui::LabeledEdit*& Div, ui::Edit*& Minus) {
    const int y = p.Y + 16;  // the edits' top; "1/" stands above its edit
    const auto text = [&](const char* Caption, int X, int Width) {
      (new ui::Label(p.Page, Caption))->SetBounds(X, y + 3, Width, 16);
    };
    text(Direction, p.X + 8, 130);
    Div = new ui::LabeledEdit(p.Page, "1/");
    Div->SetBounds(p.X + 140, y, 50, 21);
    text("экрана   минус  ", p.X + 196, 132);
    Minus = new ui::Edit(p.Page);
    Minus->SetBounds(p.X + 330, y, 50, 21);
    text("пикселов экрана", p.X + 386, 140);
    p.Y += 46;
  };
  shiftRow("По горизонтали ", LabeledEdit1, Edit3);
  shiftRow("По вертикали ", LabeledEdit2, Edit4);
  p.Next();
  // Set only after Next, which needed the old width: the second column starts at 12 + 560 + 24 =
  // 596 and with 380 ends at 976, inside the 1000 of the client area.
  p.W = 380;
  RadioGroup1 = p.Radio(" B,L  координаты курсора ", {"десятичные градусы", "град. мин. сек."});
  p.Text(" Шрифт статусной строки ");
  LabeledEdit6 = p.Edit("Имя ", 160);
  LabeledEdit7 = p.Edit("Размер ", 60);
  SpeedButton2 = p.Push("Выбрать", 90);

  p = page("Создание");
  CheckBox1 = p.Check("Не показывать окно задания кода объекта (кл. Q)");
  p.Text(" Автоматическая сдвижка экрана ");
  CheckBox4 = p.Check("Включить");
  LEdit11 = p.Edit("Зона = 1/ ... экрана", 60);
  p.Text(" Сглаживание по окончанию создания ");
  CheckBox14 = p.Check(" Выполнять");
  LabeledEdit34 = p.Edit("Кол-во вставл. точек в интервал  ", 60);
  LabeledEdit35 = p.Edit("Угол прореживания [град] (<180)  ", 60);
  p.Next();
  RadioGroup4 = p.Radio(" Тип линии ", {"XOR - линия", "Цветовая", "Цветовая с маркировкой"});
  Panel2 = p.Swatch("Цвет");
  p.X += 70;
  SpeedButton3 = p.Push(" Задать цвет", 110);
  p.X -= 70;
  LabeledEdit36 = p.Edit("Толщина линии  ", 60);

  p = page("Редактирование");
  RadioGroup2 = p.Radio(" Автосохранение ", {"Не делать", "С запросом", "Автоматически"});
  p.Text(" Период ");
  // TColumn has no method for a combo box, so this one is placed by hand and Y is moved by hand
  // below.
  ComboBox1 = new ui::ComboBox(p.Page, true);
  ComboBox1->SetItems({"10", "30", "60", "120", "180"});
  ComboBox1->SetBounds(p.X, p.Y, 80, 21);
  (new ui::Label(p.Page, "мин."))->SetBounds(p.X + 88, p.Y + 2, 40, 16);
  p.Y += 32;
  p.Next();
  RadioGroup3 = p.Radio(" Тип линии ", {"Цветовая", "Цветовая с маркировкой"});
  Panel1 = p.Swatch("Цвет");
  p.X += 70;
  SpeedButton14 = p.Push(" Задать цвет", 110);
  p.X -= 70;
  LabeledEdit33 = p.Edit("Толщина линии  ", 60);

  p = page("Инстр. ред.1");
  p.Text(" Сдвиг объекта при копировании ");
  LabeledEdit8 = p.Edit("По X [т. экрана] ", 60);
  LabeledEdit9 = p.Edit("По Y [т. экрана] ", 60);
  p.Text(" Создание отметки высоты ");
  LabeledEdit13 = p.Edit("Код отметки высоты  ");
  LabeledEdit14 = p.Edit("Атрибут \"Высота абсолютная\"  ", 60);
  p.Text(" Создание объекта-окружности  ");
  LabeledEdit17 = p.Edit("Угол постановки точек [град]  ", 60);
  p.Next();
  p.Text(" Создание изолинии ");
  LabeledEdit10 = p.Edit("Код изолинии ");
  LabeledEdit11 = p.Edit("Атрибут \"Высота абсолютная\"  ", 60);
  p.Text(" Создание вспомогательной линии ");
  LabeledEdit12 = p.Edit("Код линии ");
  p.Text(" Создание урезов ");
  LabeledEdit15 = p.Edit("Код уреза  ");
  LabeledEdit16 = p.Edit("Атрибут \"Высота абсолютная\"  ", 60);

  p = page("Трассировка");
  p.Text(" Общие ");
  LabeledEdit24 = p.Edit("Зона поиска [pix растра]  ", 60);
  CheckBox11 = p.Check(" Замыкать при совпадении нач. и конца");
  LabeledEdit31 = p.Edit("Трасс. файл (доб. к имени)  ");
  LabeledEdit32 = p.Edit("При остан. удалять N посл.точек  ", 60);
  p.Text(" Фильтрация ");
  LabeledEdit26 = p.Edit("Параметр прореживания [pix] ", 60);
  CheckBox12 = p.Check(" Безье - сглаживание");
  p.Next();
  p.Text(" Перекрестки ");
  LabeledEdit27 = p.Edit("Длина тупиков не более [pix]  ", 60);
  CheckBox13 = p.Check(" Игнорировать тупиковые ветки ");
  RadioGroup6 = p.Radio(" Принудительно проходить ", {"Отключено", "По правой руке", "По левой руке"});
  p.Text(" Показ процесса трассировки ");
  LabeledEdit28 = p.Edit(" Замедление [млсек.]  ", 60);
  CheckBox15 = p.Check(" Показывать ");
  p.Text(" Разрывы линий ");
  LabeledEdit29 = p.Edit("Искать продолж. в угле (+ -) [град]  ", 60);
  CheckBox16 = p.Check(" Пытаться пройти");
  LabeledEdit30 = p.Edit("Искать продолж. не далее [pix]  ", 60);

  p = page("Специальные");
  p.Text(" Режим просмотра атрибутов ");
  p.Text(" Сопровождение мышки  ");
  CheckBox3 = p.Check("Включить");
  LEdit1 = p.Edit("Смещение по горизонтали  ", 60);
  LEdit2 = p.Edit("Смещение по вертикали     ", 60);
  LEdit3 = p.Edit("Маска кода объектов ");
  LEdit4 = p.Edit("Маска атрибута ");
  p.Next();
  LEdit7 = p.Edit("Зона захвата ", 60);
  p.Text("[Пикселов экрана]");
  CheckBox2 = p.Check("Подсветить узлы линий");
  LabeledEdit3 = p.Edit("Чуствительность [м]  ", 60);
  SpeedButton1 = p.Push("Выполнить подготовку заново", 220);

  p = page("Гидро-связи");
  p.Text(" Параметры ");
  p.Text("Маска объектов");
  Edit1 = p.Edit("", 100);
  p.Text("Eps =                    [м]");
  Edit2 = p.Edit("", 60);
  CheckBox6 = p.Check("разорвать связи в урезах");
  CheckBox7 = p.Check("разорвать связи в пл. об. с зад. высотой");
  p.Next();
  LabeledEdit18 = p.Edit("Форм-фактор > ", 60);
  LabeledEdit19 = p.Edit("Атибут \"Высота абсолютная\" ", 60);
  LabeledEdit20 = p.Edit("Атибут \"Высота уреза\" ", 60);
  LabeledEdit21 = p.Edit("Атибут \"Имя собственное\" ", 60);

  p = page(" Растр ");
  CheckBoxRastrScale = p.Check("Вывод растра в масштабе, кратном 2");
  CheckBox9 = p.Check("Пересчет гистограммы DEM-растра при каждом сдвиге");
  p.Text(" Отображение сетки (для BL) ");
  CheckBox10 = p.Check("Отображать");
  p.Text("Шаг сетки [град]");
  LabeledEdit4 = p.Edit("вертик. ", 60);
  LabeledEdit5 = p.Edit("гориз.  ", 60);
  p.Next();
  p.Text(" Ластик - замена значений ");
  // RadioGroup5Click tests these items by number, so their order must agree with it.
  RadioGroup5 = p.Radio(" Тип исходных значений ", {"Конкретное значение", "В диапазоне", "Любое"});
  LabeledEdit22 = p.Edit("Исх. значение =  ", 60);
  LabeledEdit37 = p.Edit("Мин. значение =  ", 60);
  LabeledEdit38 = p.Edit("Макс. значение =  ", 60);
  LabeledEdit23 = p.Edit("Новое значение  ", 60);
  p.Text(" Заливка ");
  LabeledEdit25 = p.Edit("Значение заливки  ", 60);

  p = page("Классификатор");
  p.Text(" Тип линии объектов вне классификатора ");
  Panel3 = p.Swatch("Цвет");
  p.X += 70;
  SpeedButton4 = p.Push(" Задать цвет", 110);
  p.X -= 70;
  LabeledEdit39 = p.Edit("Толщина линии  ", 60);

  // The order the controls are taken back in: page by page, as listed.
  TBindings& f = bindings_;
  // From here on a binding may name only controls made above: the pointer is copied now, and a
  // control made later would be captured unset.
  BindBool(f, CheckBox5, WorkOnCopy);
  BindBool(f, CheckBox8, ShowMapAnchors);
  // The number stands under "1/", so zero or less makes no sense as a divisor and is refused. The
  // name is written out because both rows carry the same "1/" label.
  BindDouble(f, "1/ (по горизонтали)", LabeledEdit1, KeyShiftDivX, TRange::Positive);
  BindDouble(f, "1/ (по вертикали)", LabeledEdit2, KeyShiftDivY, TRange::Positive);
  // The pixel count has no sign check: 0 and negative numbers are taken as well.
  BindInt(f, "минус пикселов (по горизонтали)", Edit3, KeyShiftMinusX);
  BindInt(f, "минус пикселов (по вертикали)", Edit4, KeyShiftMinusY);
  // 0 shows decimal degrees, 1 degrees, minutes and seconds, in the order of the items given to
  // RadioGroup1.
  BindRadio(f, RadioGroup1, BLFormat);
  // The label's caption becomes the binding's name, so that a refusal quotes what stands over the
  // box.
  BindString(f, LabeledEdit6->LabelCaption(), LabeledEdit6, StatusFontName);
  BindInt(f, LabeledEdit7->LabelCaption(), LabeledEdit7, StatusFontSize, TRange::Positive);
  BindBool(f, CheckBox1, NoCodeDialog);
  BindBool(f, CheckBox4, AutoShiftOn);
  BindDouble(f, LEdit11->LabelCaption(), LEdit11, AutoShiftZone, TRange::Positive);
  BindBool(f, CheckBox14, SmoothOnFinish);
  BindInt(f, LabeledEdit34->LabelCaption(), LabeledEdit34, SmoothInsertCount);
  BindDouble(f, LabeledEdit35->LabelCaption(), LabeledEdit35, SmoothThinAngle);
  BindRadio(f, RadioGroup4, CreateLineKind);
  BindColor(f, Panel2, CreateLineColor);
  // Three pages have a box with this same caption, so the name adds which line is meant.
  BindInt(f, "Толщина линии (создание)", LabeledEdit36, CreateLineWidth);
  BindRadio(f, RadioGroup2, AutoSaveMode);
  // Written out because BindInt takes an edit, not a combo box, and has no upper limit of this
  // kind. The person may give a number that is not in the list, as long as it passes the check.
  f.push_back({" Период ", [this] { ComboBox1->SetText(std::to_string(AutoSavePeriod)); }, [this] {
                  // A period beyond what the clock's milliseconds hold is refused too.
                  int64_t v = 0;
                  // The parse comes first, since v means nothing until it succeeds. 1000000 is
                  // taken; 0, 1000001 and a text that is no number are refused.
                  if (!sys::ParseIntText(ComboBox1->Text(), v) || v <= 0 || v > 1000000) return false;
                  AutoSavePeriod = int32_t(v);
                  return true;
                }});
  BindRadio(f, RadioGroup3, EditLineKind);
  BindColor(f, Panel1, EditLineColor);
  BindInt(f, "Толщина линии (редактирование)", LabeledEdit33, EditLineWidth);
  BindInt(f, LabeledEdit8->LabelCaption(), LabeledEdit8, CopyShiftX);
  BindInt(f, LabeledEdit9->LabelCaption(), LabeledEdit9, CopyShiftY);
  BindString(f, LabeledEdit13->LabelCaption(), LabeledEdit13, SpotHeightCode);
  BindString(f, LabeledEdit14->LabelCaption(), LabeledEdit14, SpotHeightAttr);
  BindString(f, LabeledEdit10->LabelCaption(), LabeledEdit10, IsolineCode);
  BindString(f, LabeledEdit11->LabelCaption(), LabeledEdit11, IsolineAttr);
  BindString(f, LabeledEdit12->LabelCaption(), LabeledEdit12, AuxLineCode);
  BindString(f, LabeledEdit15->LabelCaption(), LabeledEdit15, WaterEdgeCode);
  BindString(f, LabeledEdit16->LabelCaption(), LabeledEdit16, WaterEdgeAttr);
  BindDouble(f, LabeledEdit17->LabelCaption(), LabeledEdit17, CircleStepDeg, TRange::Positive);
  BindInt(f, LabeledEdit24->LabelCaption(), LabeledEdit24, TraceSearchZone);
  BindBool(f, CheckBox11, TraceCloseLoop);
  BindString(f, LabeledEdit31->LabelCaption(), LabeledEdit31, TraceSuffix);
  BindInt(f, LabeledEdit32->LabelCaption(), LabeledEdit32, TraceDropOnStop);
  BindDouble(f, LabeledEdit26->LabelCaption(), LabeledEdit26, TraceThinning);
  BindBool(f, CheckBox12, TraceBezier);
  BindInt(f, LabeledEdit27->LabelCaption(), LabeledEdit27, TraceDeadEndLen);
  BindBool(f, CheckBox13, TraceIgnoreDeadEnds);
  BindRadio(f, RadioGroup6, TraceForcePass);
  BindInt(f, LabeledEdit28->LabelCaption(), LabeledEdit28, TraceDelay);
  BindBool(f, CheckBox15, TraceShow);
  BindDouble(f, LabeledEdit29->LabelCaption(), LabeledEdit29, TraceGapAngle);
  BindBool(f, CheckBox16, TraceCrossGaps);
  BindInt(f, LabeledEdit30->LabelCaption(), LabeledEdit30, TraceGapDist);
  BindBool(f, CheckBox3, FlowFollowMouse);
  BindInt(f, LEdit1->LabelCaption(), LEdit1, FlowOffsetX);
  BindInt(f, LEdit2->LabelCaption(), LEdit2, FlowOffsetY);
  BindString(f, LEdit3->LabelCaption(), LEdit3, FlowCodeMask);
  BindString(f, LEdit4->LabelCaption(), LEdit4, FlowAttrMask);
  BindInt(f, LEdit7->LabelCaption(), LEdit7, FlowCaptureZone);
  BindBool(f, CheckBox2, FlowHighlightNodes);
  BindDouble(f, LabeledEdit3->LabelCaption(), LabeledEdit3, FlowSensitivity, TRange::Positive);
  // The captions of this box and the next are separate labels above them, so the names are given
  // by hand.
  BindString(f, "Маска объектов", Edit1, HydroMask);
  BindDouble(f, "Eps =", Edit2, HydroEps);
  BindBool(f, CheckBox6, HydroBreakAtWaterEdges);
  BindBool(f, CheckBox7, HydroBreakAtHeightAreas);
  BindDouble(f, LabeledEdit18->LabelCaption(), LabeledEdit18, HydroFormFactor);
  BindString(f, LabeledEdit19->LabelCaption(), LabeledEdit19, HydroHeightAttr);
  BindString(f, LabeledEdit20->LabelCaption(), LabeledEdit20, HydroWaterEdgeAttr);
  BindString(f, LabeledEdit21->LabelCaption(), LabeledEdit21, HydroNameAttr);
  BindBool(f, CheckBoxRastrScale, RastrScalePow2);
  BindBool(f, CheckBox9, DemHistoOnShift);
  BindBool(f, CheckBox10, ShowBLGrid);
  // A grid step of zero or less is refused and the previous step stays in force.
  BindDouble(f, "Шаг сетки, вертик. ", LabeledEdit4, BLGridStepV, TRange::Positive);
  BindDouble(f, "Шаг сетки, гориз.  ", LabeledEdit5, BLGridStepH, TRange::Positive);
  BindRadio(f, RadioGroup5, RastrEraserMode);
  BindInt(f, LabeledEdit22->LabelCaption(), LabeledEdit22, RastrEraserValue);
  BindInt(f, LabeledEdit37->LabelCaption(), LabeledEdit37, RastrEraserMin);
  BindInt(f, LabeledEdit38->LabelCaption(), LabeledEdit38, RastrEraserMax);
  BindInt(f, LabeledEdit23->LabelCaption(), LabeledEdit23, RastrEraserNewValue);
  BindInt(f, LabeledEdit25->LabelCaption(), LabeledEdit25, RastrFillValue);
  BindColor(f, Panel3, OutsideClassColor);
  BindInt(f, "Толщина линии (вне классификатора)", LabeledEdit39, OutsideClassWidth, TRange::Positive);

  CheckBox8->OnClick = [this] { CheckBox8Click(); };
  // Both check boxes share one handler, which reads the two of them whichever was clicked.
  CheckBox9->OnClick = [this] { CheckBox8Click(); };
  SpeedButton14->OnClick = [this] { SpeedButton14Click(); };
  SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
  SpeedButton4->OnClick = [this] { SpeedButton4Click(); };
  SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  RadioGroup5->OnClick = [this] { RadioGroup5Click(); };
  // ShowOptionsPage calls the same two methods directly; whichever call comes second finds
  // showing_ already changed and returns.
  OnShow = [this] { FormShow(); };
  OnHide = [this] { FormHide(); };
  PageControl1->SetActivePageIndex(0);
}

// The handlers capture this form. Once this body ends the members are destroyed, and a show or
// hide event raised during the rest of the teardown would run FormShow or FormHide on destroyed
// bindings.
TOptionEditForm::~TOptionEditForm() {
  OnShow = nullptr;
  OnHide = nullptr;
}

void TOptionEditForm::FormShow() {
  // Loading again would overwrite what the person has typed since the window opened with the
  // stored values.
  if (showing_) return;
  // Filling the check boxes must not run their click handlers.
  showing_ = true;
  loading_ = true;
  for (TBinding& b : bindings_) b.Show();
  loading_ = false;
  // Fits the eraser fields to the mode just loaded, without depending on the fill above to raise a
  // click.
  RadioGroup5Click();
}

// A refusal does not end the loop: the remaining fields are still taken. A refused text is not
// kept as an option, so the next FormShow puts the old value back in its box.
void TOptionEditForm::FormHide() {
  // Nothing was loaded, or it has been taken already; taking now would store whatever the controls
  // happen to hold.
  if (!showing_) return;
  // Cleared before the message box opens, so that a hide event arriving while it is up does not
  // take the fields twice.
  showing_ = false;
  // Emptied at the start and not after the message, so the refused names stay until the next hide.
  Refused.clear();
  for (TBinding& b : bindings_)
    if (!b.Take()) Refused.push_back(b.Name);
  if (Refused.empty()) return;
  std::string text = kOptionRefusedText;
  // Names are quoted and separated by commas: for A and B the fixed text is followed by "A", "B".
  for (size_t i = 0; i < Refused.size(); ++i) text += (i ? ", \"" : "\"") + Refused[i] + "\"";
  ui::MessageBox(text, "Опции", ui::MsgKind::Error);
}

void TOptionEditForm::CheckBox8Click() {
  // The fill reaches CheckBox8 long before CheckBox9. Without this return a click raised by the
  // first would copy the second's not yet loaded state into DemHistoOnShift, and the stored
  // setting would be lost.
  if (loading_) return;
  // The two switches that change the picture take effect at once.
  ShowMapAnchors = CheckBox8->Checked();
  // Both options are set before the redraw, so that it already sees the new values. FormHide takes
  // them once more, with the same result if the boxes have not changed.
  DemHistoOnShift = CheckBox9->Checked();
  RedrawVectorMaps();
}

namespace {
// The colour dialog for a swatch; true when a colour was chosen.
bool PickSwatchColor(ui::Panel* Swatch) {
  ui::ColorDialog d;
  d.Color = Swatch->Color();
  // Cancelling leaves the swatch as it was, and with it the option that is later taken from it.
  if (!d.Execute()) return false;
  Swatch->SetColor(d.Color);
  return true;
}
}  // namespace

// Changes the swatch only: EditLineColor gets the colour when FormHide runs the bindings.
// SpeedButton3Click does the same for CreateLineColor.
void TOptionEditForm::SpeedButton14Click() { PickSwatchColor(Panel1); }

void TOptionEditForm::SpeedButton3Click() { PickSwatchColor(Panel2); }

void TOptionEditForm::SpeedButton4Click() {
  // Without a chosen colour neither the width is read nor the maps redrawn.
  if (!PickSwatchColor(Panel3)) return;
  // Unlike the other two swatches, this colour goes into its option at once, because the redraw
  // below is to show it.
  OutsideClassColor = Panel3->Color();
  int64_t w = 0;
  // The width typed beside the swatch is applied with the colour, so that the redraw shows both.
  // Only 1 to 1000 is used here; with any other text the old width stays for now, and the binding
  // decides when the window hides.
  if (sys::ParseIntText(LabeledEdit39->Text(), w) && w > 0 && w <= 1000) OutsideClassWidth = int32_t(w);
  RedrawVectorMaps();
}

// The dialog starts from the two boxes, not from the stored options, and writes back to the boxes.
// StatusFontName and StatusFontSize follow when the window hides.
void TOptionEditForm::SpeedButton2Click() {
  ui::FontDialog d;
  d.Font.name = LabeledEdit6->Text();
  int64_t size = 0;
  // The box holds points and the dialog wants pixels: 12 becomes 16. A text that is no number, or
  // a size outside 1 to 999, leaves the dialog's own default height.
  if (sys::ParseIntText(LabeledEdit7->Text(), size) && size > 0 && size < 1000)
    d.Font.height = int(std::lround(double(size) * 96.0 / 72.0));
  if (!d.Execute()) return;
  LabeledEdit6->SetText(d.Font.name);
  // Rounding twice still gives typical sizes back: 10 points become 13 pixels, and 13 pixels
  // become 10 points again.
  LabeledEdit7->SetText(std::to_string(FontSizeOf(d.Font.height)));
  // The pointer is null when there is no status bar. The panel texts are emptied and stay so until
  // they are next written.
  if (MainStatusBar != nullptr)
    for (int i = 0; i < MainStatusBar->PanelCount(); ++i) MainStatusBar->SetPanelText(i, "");
}

void TOptionEditForm::SpeedButton1Click() {
  // Only the button and the ToolsChanged flag are set here; FlowInfoMode itself is not touched.
  // The button pointer is tested separately, because the mode alone does not prove that the button
  // exists.
  if (FlowInfoMode && FlowInfoButton != nullptr) {
    FlowInfoButton->SetDown(false);
    ToolsChanged = 1;
  }
  // An index not made (no map, "Прервать", nothing under the mask) stays
  // stale: the flow tool makes it again before use and stays up without it.
  (void)PrepareFlowIndex();
}

// Mode 0 shows the single source value and mode 1 the two limits; mode 2, or no selection, hides
// all three. A hidden field keeps its text and is still taken when the window hides, so a wrong
// text there is reported too.
void TOptionEditForm::RadioGroup5Click() {
  const int m = RadioGroup5->ItemIndex();
  LabeledEdit22->SetVisible(m == 0);
  LabeledEdit37->SetVisible(m == 1);
  LabeledEdit38->SetVisible(m == 1);
}

// Page counts from 0 in the order in which the constructor makes the pages. The page is chosen
// before the window appears, so it opens there directly.
void ShowOptionsPage(int32_t Page) {
  if (OptionEditForm == nullptr) return;
  OptionEditForm->PageControl1->SetActivePageIndex(Page);
  // The modal seam may answer without showing the window: the copying is
  // done here (the window's own show and hide events find it done).
  OptionEditForm->FormShow();
  OptionEditForm->ShowModal();
  // Does the taking if no hide event has done so; otherwise showing_ is already false and the call
  // returns at once, so the refusal message cannot appear twice.
  OptionEditForm->FormHide();
}
