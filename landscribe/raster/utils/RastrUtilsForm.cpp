/*
 * Builds a window of ten pages of raster and terrain tile commands and carries them out, through
 * raster functions or through outside programs. Command buttons go through Guarded, which lets one
 * command run at a time and turns an exception into a message. A command typically reads its
 * edits, makes sure of its rasters or folder, then works through a list of files and reports in
 * the status bar. Outside programs are located by ToolPath and awaited by RunUtilsProgram; it sets
 * ProgramStopped, by which callers tell a stopped run, whose partial output they remove, from one
 * that never started.
 */
#include "landscribe/raster/utils/RastrUtilsForm.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/MessagePump.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapFilesGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/ZConsoleRunner.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/raster/dem/DemFromMap.h"
#include "landscribe/raster/dem/Pyramids.h"
#include "landscribe/raster/edit/Fragments.h"
#include "landscribe/raster/edit/MergeInsert.h"
#include "landscribe/raster/edit/RasterEdit.h"
#include "landscribe/raster/edit/ValueReplace.h"
#include "landscribe/raster/hgt/ImportHgt.h"
#include "landscribe/raster/import/ImportRasters.h"
#include "landscribe/raster/process/DerivedRasters.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/reproject/CornersDatum.h"
#include "landscribe/raster/reproject/Orthophoto.h"
#include "landscribe/raster/reproject/ReprojectGK.h"
#include "landscribe/raster/reproject/ReprojectMenu.h"
#include "landscribe/raster/tiff/ExportRasters.h"
#include "landscribe/raster/tiff/ImportTiff.h"
#include "landscribe/raster/utils/TawsTiles.h"
#include "landscribe/raster/utils/dem/DemTools.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

TRastrUtilsForm* RastrUtilsForm = nullptr;


// The text is parsed as 64 bits and checked before narrowing, so 3000000000 is refused instead of
// wrapping. On false V keeps its value; the callers here then return before they touch a raster or
// a folder.
bool UtilsInt(const ui::Edit& E, int32_t& V) {
  int64_t v = 0;
  if (!sys::ParseIntText(E.Text(), v) || v < INT32_MIN || v > INT32_MAX) return false;
  V = int32_t(v);
  return true;
}

// An infinity or a not-a-number is refused even when the text parses, so the factors and degrees
// read through here are finite.
bool UtilsReal(const ui::Edit& E, double& V) { return sys::ParseDoubleText(E.Text(), V, true) && std::isfinite(V); }

namespace {

constexpr int kPollMs = 100;
// Two columns of 430 fit the window's width of 870; the second one starts at x = 8 + 430 = 438.
constexpr int kColW = 430;

// Places the controls of one page top to bottom, in two columns.
class TPlacer {
 public:
  // The page becomes the parent of each control made here. The placer keeps just a running
  // position, so it can go at the end of the block that fills its page.
  explicit TPlacer(ui::WinControl* Page) : p_(Page) {}
  // An unfinished row of edits is ended first; otherwise the first edit of the new column would
  // land in its right half.
  void NextColumn() {
    EndRow();
    x_ += kColW;
    y_ = 8;
  }
  void Group(const char* Caption) {
    EndRow();
    y_ += 4;
    auto* l = new ui::Label(p_, Caption);
    l->SetBounds(x_, y_, kColW - 12, 16);
    y_ += 20;
  }
  // Each button advances y_ by 28 for a height of 24, which leaves a gap of 4. A narrower W does
  // not let another control share the line.
  ui::SpeedButton* Button(const char* Caption, int W = kColW - 20) {
    EndRow();
    auto* b = new ui::SpeedButton(p_);
    b->SetCaption(Caption);
    b->SetBounds(x_ + 4, y_, W, 24);
    y_ += 28;
    return b;
  }
  // Edits two to a row, their labels above them.
  ui::LabeledEdit* Edit(const char* Label, const char* Text) {
    // Room for the labels is added once a row, before its first edit. From y_ = 100 the first edit
    // sits at 116, the second beside it at 116, and then EndRow moves y_ to 142.
    if (inRow_ == 0) y_ += 16;
    auto* e = new ui::LabeledEdit(p_, Label);
    e->SetBounds(x_ + 4 + inRow_ * 208, y_, 180, 21);
    e->SetText(Text);
    if (++inRow_ == 2) EndRow();
    return e;
  }
  // Does nothing when no edit is waiting, so the other placing methods can call it first without
  // leaving a blank row. After a lone edit it steps past the half-filled row.
  void EndRow() {
    if (inRow_ > 0) y_ += 26;
    inRow_ = 0;
  }
  ui::CheckBox* Check(const char* Caption, bool Checked, bool Enabled = true) {
    EndRow();
    auto* c = new ui::CheckBox(p_, Caption);
    c->SetBounds(x_ + 4, y_, kColW - 20, 18);
    c->SetChecked(Checked);
    c->SetEnabled(Enabled);
    y_ += 20;
    return c;
  }
  // The height grows with the number of items: three give 30 + 24 * 3 = 102, and the next control
  // starts 4 below.
  ui::RadioGroup* Radio(const char* Caption, const std::vector<std::string>& Items, int Index) {
    EndRow();
    auto* r = new ui::RadioGroup(p_, Caption);
    r->SetItems(Items);
    r->SetItemIndex(Index);
    const int h = 30 + 24 * int(Items.size());
    r->SetBounds(x_ + 4, y_, kColW - 20, h);
    y_ += h + 4;
    return r;
  }

 private:
  ui::WinControl* p_;
  int x_ = 8, y_ = 8, inRow_ = 0;
};

std::string Counter(int32_t i, int32_t n) { return std::to_string(i) + "/" + std::to_string(n); }
std::string FileText(int32_t i, int32_t n) { return "Файл " + Counter(i, n); }
// The quotes keep a path with blanks together as one word of a command line.
std::string Quoted(const std::string& S) { return "\"" + S + "\""; }
std::string Joined(const std::string& Folder, const std::string& Name) { return Folder + "\\" + Name; }

void ErrorBox(const std::string& Text) { ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok); }

// The names are copied out, so a command can loop over them even if its work changes the list of
// open rasters. ElRastrs is counted from 1.
std::vector<std::string> OpenRasterNames() {
  std::vector<std::string> v;
  for (int32_t i = 1; i <= RastrProject.CountRastrs; ++i) v.push_back(RastrProject.ElRastrs[i].FileName);
  return v;
}

// Counts just the project entries whose file is open; Project.Count alone may include others.
int32_t OpenMaps() {
  int32_t n = 0;
  for (int32_t i = 1; i <= Project.Count; ++i)
    if (Project.ElProject[i].SFFileOpen) ++n;
  return n;
}

// The raster window's open dialog, its title set for the question; the
// chosen files, none when cancelled.
std::vector<std::string> AskRasters(const std::string& Title, bool Multi, int Filter = 0) {
  // Without the raster window there is no dialog to ask with; the empty list makes that look like
  // a cancel to the callers.
  if (MyRastrForm == nullptr) return {};
  ui::OpenDialog& d = MyRastrForm->OpenDialog1;
  // The dialog belongs to the raster window, so its title, filter and selection mode are saved
  // here and put back after the question, whether it was answered or cancelled.
  const std::string title = d.Title;
  const int filter = d.FilterIndex;
  const bool multi = d.MultiSelect;
  if (!Title.empty()) d.Title = Title;
  if (Filter > 0) d.FilterIndex = Filter;
  d.MultiSelect = Multi;
  std::vector<std::string> files;
  // When the dialog gives no list, the single FileName is used. That name may be empty, which a
  // caller taking the first file has to check.
  if (d.Execute()) files = d.Files.empty() ? std::vector<std::string>{d.FileName} : d.Files;
  d.Title = title;
  d.FilterIndex = filter;
  d.MultiSelect = multi;
  return files;
}


}  // namespace

// Makes the runner, then the pages with their controls, then the handlers. The handlers come last
// because wire dereferences the button pointers that the page blocks fill in.
TRastrUtilsForm::TRastrUtilsForm() : FRunner(std::make_unique<TZConsoleRunner>()) {
  SetCaption(kUtilsCaption);
  SetClientSize(870, 540);
  PageControl1 = new ui::PageControl(this);
  PageControl1->SetBounds(0, 0, 870, 516);
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetBounds(0, 518, 870, 22);
  StatusBar1->SetSimplePanel(true);
  // The order here fixes which page each block below fills, since the blocks address the tabs by
  // index. A new page needs both array sizes and the loop bound changed together.
  const char* pages[10] = {" Конвертеры ", " Основные операции ", " Вспомог. операции ", " Трансформация ",
                           " DEM и отм. высот ", " Берег. линия ", " Вектора... ", " TAWS 1 ", " TAWS 2 ",
                           " TAWS 3 "};
  ui::TabSheet* tab[10];
  for (int i = 0; i < 10; ++i) tab[i] = new ui::TabSheet(PageControl1, pages[i]);

  {
    TPlacer p(tab[0]);
    p.Group(" Импорт ");
    ImportRastersBtn = p.Button("Внешние растровые форматы ==> Raster");
    GeoTiffImportBtn = p.Button("Спец. GEO-TIFF ==> Raster");
    ImportHgtBtn = p.Button("DEM(.hgt) ==> TAWS + [==> Raster]");
    p.NextColumn();
    p.Group(" Экспорт ");
    ExportImageBtn = p.Button("Raster ==> Внешние растровые форматы");
    ExportTiffBtn = p.Button("Raster ==> Спец. GEO-TIFF");
    RasterToHgtBtn = p.Button("Raster ==> TAWS ==> DEM(.hgt)");
    TawsToHgtBtn = p.Button("TAWS ==> DEM(.hgt)...");
  }
  {
    TPlacer p(tab[1]);
    MergeBtn = p.Button("Объединить растры");
    InsertBtn = p.Button("Вставить один растр в другой");
    CommonResBtn = p.Button("Приведение растров к единому разрешению");
    PyramidBtn = p.Button("Построение пирамиды");
    p.Group(" Вписать значения в прямоугольник растра ");
    RectValuesBtn = p.Button("Выполнить", 100);
    RectXmin = p.Edit("Xmin [pix] = ", "1000");
    RectYmin = p.Edit("Ymin [pix] = ", "1000");
    RectXmax = p.Edit("Xmax [pix] = ", "5000");
    RectYmax = p.Edit("Ymax [pix] = ", "5000");
    RectValue = p.Edit("Записываемое значение = ", "9999");
    p.NextColumn();
    p.Group(" Заменить значения в диапазоне ");
    ReplaceRangeBtn = p.Button("Выполнить", 100);
    RangeMin = p.Edit("Мин = ", "-9999");
    RangeMax = p.Edit("Макс = ", "-1");
    RangeValue = p.Edit("Записываемое значение = ", "9999");
    p.Group(" Вырезать фрагмент (по координатам растра) ");
    CutFragmentBtn = p.Button("Выполнить", 100);
    CutXmin = p.Edit("Xmin [pix] = ", "1000");
    CutYmin = p.Edit("Ymin [pix] = ", "1000");
    CutXmax = p.Edit("Xmax [pix] = ", "5000");
    CutYmax = p.Edit("Ymax [pix] = ", "5000");
    CutSuffix = p.Edit("Добавка к имени нового файла ", "_cut");
    p.Group(" Нарезать на сетку фрагментов ");
    GridBtn = p.Button("Выполнить", 100);
    GridSize = p.Edit("Размер новых растров [pix] ", "10000");
  }
  {
    TPlacer p(tab[2]);
    PaletteRgbBtn = p.Button("Palette ==> RGB");
    RasterFrmBtn = p.Button("Raster <==> FRM");
    RotateBtn = p.Button("Повернуть на 90 град. по час. стрелке");
    CompareOldBtn = p.Button("Сравнить файлы и заменить значения (стар.)");
    p.Group(" Изменение размера тайла ");
    TileSizeBtn = p.Button("Выполнить", 100);
    TileWidthEdit = p.Edit("Ширина", "1200");
    TileHeightEdit = p.Edit("Высота", "1200");
    p.NextColumn();
    p.Group(" Изменение разрешения (вещ.) ");
    ResizeFloatBtn = p.Button("ReSize Float", 100);
    FactorX = p.Edit("Коэфф. увелич. по X  ", "1.2");
    FactorY = p.Edit("Коэфф. увелич. по Y  ", "1.2");
    p.Group(" Изменение разрешения (цел.) ");
    ResizeIntBtn = p.Button("ReSize Integer", 100);
    ReduceFactor = p.Edit("Коэфф. уменьшения  ", "2");
  }
  {
    TPlacer p(tab[3]);
    p.Group(" Трансформация растра ");
    BLToGKBtn = p.Button("BL (WGS84 или СК42) ==> Гаусс-Крюгер (СК42)");
    GKToBLBtn = p.Button(" Гаусс-Крюгер (СК42) ==> BL (WGS84 или СК42)");
    LevelBtn = p.Button("Горизонтирование");
    OrthoBtn = p.Button("Орто-фото-трансформирование");
    p.NextColumn();
    p.Group(" Трансформация привязки ");
    SK42ToWGSBtn = p.Button("BL (СК42) ==> BL (WGS84)");
    WGSToSK42Btn = p.Button("BL (WGS84) ==> BL (СК42)");
    WGSToXYBtn = p.Button("BL (WGS84) ==> XY (СК42)");
    SK42ToXYBtn = p.Button("BL (СК42) ==> XY (СК42)");
  }
  {
    TPlacer p(tab[4]);
    SpotsFromDemBtn = p.Button("Создать отм. высот из DEM...");
    MendDemBtn = p.Button("Найти и \"Заштопать\" незаданные значения DEM");
    DemFromMapBtn = p.Button("Рассчитать DEM по векторной карте");
    p.Group(" Созд. отм. высот по DEM выборочно ");
    SpotsRangeBtn = p.Button("Выполнить", 100);
    SpotsMin = p.Edit("Мин. знач. H [м] >= ", "9999");
    SpotsMax = p.Edit("Макс. знач. H [м] <= ", "9999");
    SpotsMapCheck = p.Check(" создать карту найденных значений", true);
    p.Group(" Вписать отм. высот в DEM ");
    SpotsIntoDemBtn = p.Button("Выполнить", 100);
    SpotsMask = p.Edit("Маска отм. высот  ", "125*");
    p.NextColumn();
    p.Group(" Прореживание отметок высот ");
    ThinSpotsBtn = p.Button("Выполнить", 100);
    ThinRange = p.Edit("Удалить в диапазоне высот (+/-) ", "1");
    ThinStep = p.Edit("Шаг (псевдо)изолиний ", "20");
    ThinMask = p.Edit("Маска удаляемых объектов ", "125*");
    ThinRadius = p.Edit("Удалить скопления радиусом[м] ", "0");
    ThinSpread = p.Edit("C разбросом по высоте не более ", "5");
    ThinShift = p.Edit("Сдвиг (псевдо)изолиний ", "10");
    p.Group(" Найти незаданные значения DEM ");
    FindUnsetBtn = p.Button("Выполнить", 100);
    UnsetMapCheck = p.Check(" создать карту незаданных значений", false);
  }
  {
    TPlacer p(tab[5]);
    p.Group(" Выделение береговой линии по DEM ");
    CoastAllBtn = p.Button("Выполнить всё (в цикле по под-каталогам)");
    DeleteSfCheck = p.Check(" Удалить промежуточный файл SF", true);
    p.Group(" Создание файла \"штрихов\" ");
    StrokesBtn = p.Button("Выполнить", 100);
    OceanCode = p.Edit("Код значения \"океан\"  ", "9998");
    StrokesSuffix = p.Edit("Добавка к имени нового файла ", "_sh");
    StrokesCode = p.Edit("Код штрихов  ", "45250000");
    StrokesOpen = p.Check("Открыть файл после создания", true);
    p.Group(" Разбор векторных линий на \"штрихи\" ");
    SplitBtn = p.Button("Выполнить", 100);
    SplitSuffix = p.Edit("Добавка к имени нового файла ", "_sh");
    SplitCode = p.Edit("Код штрихов  ", "45250000");
    SplitOpen = p.Check("Открыть файл после создания", true);
    LinesOnly = p.Check("Только для линейных объектов", true);
    p.NextColumn();
    p.Group(" Сборка \"штрихов\" в линии ");
    AssembleBtn = p.Button("Выполнить", 100);
    AssembleSuffix = p.Edit("Добавка к имени нового файла ", "_sb");
    AssembleCode = p.Edit("Код линий  ", "45250000");
    AssembleOpen = p.Check("Открыть файл после создания", true);
    FilterCheck = p.Check(" Фильтрация ", true);
    ThinParam = p.Edit("Параметр прореживания [м] ", "2");
    p.EndRow();
    DeleteDupCheck = p.Check("Удалить дублированные штрихи", true);
    EpsEdit = p.Edit("Eps [м] = ", "0.01");
  }
  {
    TPlacer p(tab[6]);
    RasterFrameBtn = p.Button("Сформировать габаритную рамку по растру");
    p.Group(" Заполнить значения внутри площ. вектора ");
    FillInsideBtn = p.Button("Выполнить", 100);
    FillMin = p.Edit("Min замены ", "-9999");
    FillMax = p.Edit("Max замены ", "9999");
    FillValue = p.Edit("Записываемое значение = ", "9998");
    p.EndRow();
    p.Group(" Режим подбора сдвигов ");
    ShiftSearchBtn = p.Button("Выполнить подбор", 140);
    ShiftXmin = p.Edit("Xmin [м] ", "-40");
    ShiftYmin = p.Edit("Ymin [м] ", "-40");
    ShiftXmax = p.Edit("Xmax [м] ", "40");
    ShiftYmax = p.Edit("Ymax [м] ", "40");
    IterX = p.Edit("кол.итер.Х ", "3");
    IterY = p.Edit("кол.итер.Y ", "3");
    p.NextColumn();
    p.Group(" Корректировать DEM по вект. береговой линии ");
    DemCorrectBtn = p.Button("Выполнить", 100);
    LandCode = p.Edit("Код объектов \"суша\" (площ.) ", "32500000");
    ForbiddenCode = p.Edit("Код \"запретная зона\" (площ.) ", "31250000");
    OceanValue = p.Edit("Записыв. значение \"океан\" = ", "9998");
    LandValue = p.Edit("Записыв. значение \"суша\" = ", "1");
    p.Group(" Диапазон высот при замене  \"суша => океан\" ");
    SrcMin = p.Edit("Min исх. значение [м] ", "-9999");
    SrcMax = p.Edit("Max исх. значение [м] ", "10");
    LakeCode = p.Edit("Код \"озеро\" (площ.) ", "31210000");
    TestReplaceCheck = p.Check("Тестовый анализ замены \"суша-океан\"", false);
  }
  {
    TPlacer p(tab[7]);
    p.Group(" TAWS ==> Raster [+ Пирамида] ");
    TilesToRasterOneBtn = p.Button("Выполнить для одного каталога");
    TilesToRasterTreeBtn = p.Button("Выполнить в цикле по под-каталогам");
    T2RByFolder = p.Check(" Имя вых. растра = имя каталога", true);
    T2ROpen = p.Check(" После создания файл открыть", true);
    T2RPyramid = p.Check(" Рассчитать Пирамиду", true);
    p.Group(" Raster ==> TAWS [+TAWSes+Пирамида] ");
    RasterToTawsOpenBtn = p.Button("Выполнить для открытых растров");
    RasterToTawsTreeBtn = p.Button("Выполнить в цикле по под-каталогам");
    R2TList = p.Check(" Создать TAWSes ", true);
    R2TPyramid = p.Check(" Рассчитать Пирамиду", true);
    // Shown checked but disabled: RasterToTaws takes the list's name from the raster, whose tile
    // folder has the same name, and does not read this box.
    R2TByFolder = p.Check(" Имя TAWSes = имя каталога", true, false);
    p.NextColumn();
    p.Group(" TAWS ==> TAWSes [+Пирамида] ");
    TawsListOneBtn = p.Button("Выполнить для одного каталога");
    TawsListTreeBtn = p.Button("Выполнить в цикле по под-каталогам");
    TLPyramid = p.Check(" Рассчит. Пирамиду", true);
    TLOpen = p.Check(" После создания файл открыть", true);
    // Disabled like its counterpart above: the two list commands name the list after the folder
    // without reading it.
    TLByFolder = p.Check(" Имя TAWSes = имя каталога", true, false);
    p.Group(" Раскидка TAWS по под-каталогам ");
    DistributeBtn = p.Button("Выбрать каталог и Выполнить");
    CellLon = p.Edit("Размер ячейки по долготе [град]  ", "20");
    CellLat = p.Edit("Размер ячейки по широте  [град]  ", "20");
    p.Group(" Сборка TAWS из под-каталогов ");
    GatherBtn = p.Button("Выбрать каталог и Выполнить");
    p.Group(" Создать габаритную рамку по набору TAWS ");
    TileSetFrameBtn = p.Button("Выполнить для одного каталога");
    // Item 0 has to stay the new file, because TileSetFrameClick tests ItemIndex() == 0 for it.
    FrameTarget = p.Radio(" Записать в SF-файл ", {"В новый файл", "В открытый файл"}, 1);
    FrameByFolder = p.Check(" Имя нового файла SF = имя каталога", true, false);
  }
  {
    TPlacer p(tab[8]);
    p.Group(" Копирование файлов TAWS на заданный район ");
    CopyBtn = p.Button("Копировать", 100);
    LonMin = p.Edit(" Долг. Min ", "20");
    LonMax = p.Edit("Долг. Max ", "60");
    LatMax = p.Edit("Широта Max [град] ", "40");
    LatMin = p.Edit("Широта Min [град] ", "20");
    ReadFolder = p.Edit("Каталог чтения  ", "");
    ReadFolderBtn = p.Button("Задать", 100);
    WriteFolder = p.Edit("Каталог записи  ", "");
    WriteFolderBtn = p.Button("Задать", 100);
    ClearWriteCheck = p.Check(" Предварительно очистить каталог записи ", true);
    p.NextColumn();
    p.Group(" Дальнейшие действия ");
    // CopyTilesClick acts on these positions: 1 builds a list, 2 builds a raster, and anything
    // else stops after copying.
    CopyAction = p.Radio("", {"Ничего не делать", "Создать TAWS-List", "Создать растр"}, 0);
    CopyPyramid = p.Check(" Рассчитать Пирамиду", true);
    CopyOpen = p.Check(" После создания файл открыть", true);
    p.Group(" Удаление пустых (по содержанию) TAWS ");
    DeleteEmptyBtn = p.Button("Выбрать каталог и Выполнить...");
    EmptyValue = p.Edit("Значение \"пусто\" = ", "9998");
  }
  {
    TPlacer p(tab[9]);
    p.Group(" Сравнение TAWS (по содержанию) ");
    CompareBtn = p.Button("Выполнить", 100);
    SampleFolder = p.Edit("Каталог образцов  ", "");
    SampleFolderBtn = p.Button("Задать", 100);
    WorkFolder = p.Edit("Рабочий каталог   ", "");
    WorkFolderBtn = p.Button("Задать", 100);
    // CompareClick passes ItemIndex() == 0 as the wish for matching tiles, so the matching choice
    // must stay first.
    SelectKind = p.Radio(" Выделить TAWS (в рабочем каталоге)  ",
                         {"Совпадающие с образцом", "Не совпадающие с образцом"}, 1);
    OceanZero = p.Check(" Значение \"океан\" (9998) считать = 0  ", true);
    p.NextColumn();
    p.Group(" Дальнейшие действия ");
    // The order is used as an index in CompareClick: 0 copies, 1 moves, 2 deletes. Reordering the
    // items without changing that code would make one choice carry out another.
    CompareAction = p.Radio("", {"Копировать", "Переместить", "Удалить"}, 0);
    CopyFolder = p.Edit("Каталог копирования  ", "");
    CopyFolderBtn = p.Button("Задать", 100);
    CmpPyramid = p.Check(" Рассчитать Пирамиду", true);
    CmpOpen = p.Check(" После создания файл открыть", true);
    CmpList = p.Check(" Создать TAWS-List", true);
    ClearCopyCheck = p.Check(" Предварительно очистить каталог копирования ", true);
  }

  // The handler keeps its own copy of F, so the lambdas given below outlive the constructor. They
  // hold this, or nothing, and none of its local variables.
  auto wire = [this](ui::SpeedButton* B, std::function<void()> F) {
    B->OnClick = [this, F] { Guarded(F); };
  };
  // false also means the person cancelled; every failure was told inside.
  wire(ImportRastersBtn, [] { (void)ImportRasters(); });  // told inside, or cancelled
  wire(GeoTiffImportBtn, [this] { GeoTiffImportClick(); });
  wire(ImportHgtBtn, [] { ImportHgt(); });
  wire(ExportImageBtn, [this] { ExportImageClick(); });
  wire(ExportTiffBtn, [this] { ExportTiffClick(); });
  wire(RasterToHgtBtn, [this] { RasterToHgtClick(); });
  wire(TawsToHgtBtn, [this] { TawsToHgtClick(); });
  wire(MergeBtn, [this] { MergeClick(); });
  wire(InsertBtn, [this] { InsertClick(); });
  wire(CommonResBtn, [this] { CommonResolutionClick(); });
  wire(PyramidBtn, [] { BuildPyramidsForRasters(); });
  // The tool is chosen by a string, so a misspelt name here would still compile.
  wire(RectValuesBtn, [this] { RunDemTool(*this, "RectValues"); });
  wire(ReplaceRangeBtn, [this] { ReplaceRangeClick(); });
  wire(CutFragmentBtn, [this] { CutFragmentClick(); });
  wire(GridBtn, [this] { GridClick(); });
  // Rasters are converted one by one; one that fails is named in a message and the loop goes on to
  // the next.
  wire(PaletteRgbBtn, [this] {
    if (!EnsureOpenRasters()) return;
    for (const std::string& n : OpenRasterNames())
      if (!PaletteRasterToRgb(n)) ErrorBox("Не могу записать файл " + DerivedRasterName(n, "_rgb"));
  });
  wire(RasterFrmBtn, [] { RenameRastersFrmCommand(); });
  wire(RotateBtn, [this] {
    if (!EnsureOpenRasters()) return;
    for (const std::string& n : OpenRasterNames())
      if (!RotateRaster90(n)) ErrorBox("Не могу записать файл " + ChangeFileExt(n, "_Rot.frm"));
  });
  wire(CompareOldBtn, [] {
    const std::vector<std::string> a = AskRasters("", false);
    // Cancelling either question ends the command without a message, before anything is compared.
    // An empty file name counts as a cancel too.
    if (a.empty() || a[0].empty()) return;
    const std::vector<std::string> b = AskRasters("", false);
    if (b.empty() || b[0].empty()) return;
    if (!CompareRastersReplace(a[0], b[0]))
      ui::MessageBox("Не могу сравнить растры " + a[0] + ", " + b[0], "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  });
  wire(TileSizeBtn, [this] { TileSizeClick(); });
  wire(ResizeFloatBtn, [this] { ResizeFloatClick(); });
  wire(ResizeIntBtn, [this] { ResizeIntClick(); });
  wire(BLToGKBtn, [] { (void)ReprojectBLToGK(); });  // told inside, or cancelled
  wire(GKToBLBtn, [] { (void)ReprojectGKToBL(); });  // told inside, or cancelled
  wire(LevelBtn, [this] {
    if (EnsureOpenRasters()) LevelOpenRasters();
  });
  wire(OrthoBtn, [] { (void)MakeOrthophoto(); });  // told inside, or cancelled
  wire(SK42ToWGSBtn, [] { RunCornersCommand(TCornersCommand::SK42ToWGS84); });
  wire(WGSToSK42Btn, [] { RunCornersCommand(TCornersCommand::WGS84ToSK42); });
  wire(WGSToXYBtn, [] { RunCornersCommand(TCornersCommand::WGS84ToGauss); });
  wire(SK42ToXYBtn, [] { RunCornersCommand(TCornersCommand::SK42ToGauss); });
  wire(SpotsFromDemBtn, [this] { RunDemTool(*this, "SpotsFromDem"); });
  wire(MendDemBtn, [this] { RunDemTool(*this, "MendDem"); });
  wire(DemFromMapBtn, [] { BuildDemFromMap(); });
  wire(SpotsRangeBtn, [this] { RunDemTool(*this, "SpotsRange"); });
  wire(SpotsIntoDemBtn, [this] { RunDemTool(*this, "SpotsIntoDem"); });
  wire(ThinSpotsBtn, [this] { RunDemTool(*this, "ThinSpots"); });
  wire(FindUnsetBtn, [this] { RunDemTool(*this, "FindUnset"); });
  wire(CoastAllBtn, [this] { RunDemTool(*this, "CoastAll"); });
  wire(StrokesBtn, [this] { RunDemTool(*this, "Strokes"); });
  wire(AssembleBtn, [this] { RunDemTool(*this, "Assemble"); });
  wire(SplitBtn, [this] { RunDemTool(*this, "Split"); });
  wire(DemCorrectBtn, [this] { RunDemTool(*this, "DemCorrect"); });
  wire(ShiftSearchBtn, [this] { RunDemTool(*this, "ShiftSearch"); });
  wire(RasterFrameBtn, [this] { RasterFrameClick(); });
  wire(FillInsideBtn, [this] { FillInsideClick(); });
  wire(TilesToRasterOneBtn, [this] { TilesToRasterOneClick(); });
  wire(TilesToRasterTreeBtn, [this] { TilesToRasterTreeClick(); });
  wire(RasterToTawsOpenBtn, [this] { RasterToTawsOpenClick(); });
  wire(RasterToTawsTreeBtn, [this] { RasterToTawsTreeClick(); });
  wire(TawsListOneBtn, [this] { TawsListOneClick(); });
  wire(TawsListTreeBtn, [this] { TawsListTreeClick(); });
  wire(DistributeBtn, [this] { DistributeClick(); });
  wire(GatherBtn, [this] { GatherClick(); });
  wire(TileSetFrameBtn, [this] { TileSetFrameClick(); });
  wire(CopyBtn, [this] { CopyTilesClick(); });
  // The folder buttons are set without Guarded: they fill in an edit and start no work, so they
  // answer even while a command runs. A cancelled choice leaves the old text.
  ReadFolderBtn->OnClick = [this] {
    const std::string d = PickFolder("Выберите каталог с исходными TAWS");
    if (!d.empty()) ReadFolder->SetText(d);
  };
  WriteFolderBtn->OnClick = [this] {
    // The result folder is remembered in LastResultFolder, apart from the source folders, so
    // choosing where to write does not move the starting point of the next source question.
    const std::string d = PickFolder("Выберите каталог для результатов", &LastResultFolder);
    if (!d.empty()) WriteFolder->SetText(d);
  };
  wire(DeleteEmptyBtn, [this] { DeleteEmptyClick(); });
  wire(CompareBtn, [this] { CompareClick(); });
  SampleFolderBtn->OnClick = [this] {
    const std::string d = PickFolder("Выберите каталог с образцами TAWS");
    if (!d.empty()) SampleFolder->SetText(d);
  };
  WorkFolderBtn->OnClick = [this] {
    const std::string d = PickFolder("Выберите каталог с рабочими TAWS");
    if (!d.empty()) WorkFolder->SetText(d);
  };
  CopyFolderBtn->OnClick = [this] {
    const std::string d = PickFolder("Выберите каталог для копирования/перемещения TAWS");
    if (!d.empty()) CopyFolder->SetText(d);
  };

  FRunner->OnExecutedEvent = [this] { ZConsoleRunner1ExecutedEvent(); };
  // The commands run from this window, so it is here too that the person
  // presses Esc to stop the outside program one of them waits for.
  OnKeyDown = [](uint16_t& Key, ui::Shift) {
    if (Key == ui::VK_ESCAPE) StopWaitedProgram();
  };
  PageControl1->SetActivePageIndex(1);
}

// The runner is destroyed while the members of the window still exist, because its event handler
// holds this.
TRastrUtilsForm::~TRastrUtilsForm() { FRunner.reset(); }

// Runs one command from start to end, or refuses it with a message. Every way out after FBusy is
// set clears it again; a path that missed this would leave the window refusing all further
// commands.
void TRastrUtilsForm::Guarded(const std::function<void()>& Command) {
  // A command waiting for an outside program lets window messages through;
  // a second one on the same runner and folders would trample the first.
  if (FBusy) {
    ErrorBox(kUtilsBusy);
    return;
  }
  // A command of another tool window may work on the same rasters: this
  // one waits for it instead of running inside it.
  if (RefusedWhileCommandRuns()) return;
  // Set after both refusals, so a refused command leaves no mark behind.
  FBusy = true;
  // A scope object: it lasts until Guarded returns, through the catch branch as well.
  const TCommandRun running;
  try {
    Command();
  } catch (...) {
    // A command that stops on an exception (memory for a large raster, a
    // library failure) frees the window for the next one and says so;
    // thrown on out of a button handler, it would end the program.
    FBusy = false;
    // Commands take down the progress window and the hourglass on their normal ways out, which an
    // exception jumps over, so both are undone here. The calls are made whether or not the command
    // had put them up.
    HideProgress();
    ui::SetScreenCursor(ui::crDefault);
    ErrorBox(CommandFailureText());
    return;
  }
  FBusy = false;
}

void TRastrUtilsForm::Status(const std::string& Text) { StatusBar1->SetSimpleText(Text); }

// Starts an outside program and returns when it has ended or been stopped. True means that it
// started and was not stopped; its exit code is not read here, so true alone does not prove that
// the output is complete. Both kinds of failure have been shown by the time it returns false, and
// ProgramStopped tells them apart.
bool TRastrUtilsForm::RunUtilsProgram(const std::string& CommandLine) {
  FRunner->CommandLine = CommandLine;
  // Cleared before Execute, because this is the flag WaitForProgram is given to wait on: cleared
  // afterwards, the mark of a program that ended at once would be lost.
  UtilsRunnerFinished = false;
  ProgramStopped = false;
  const bool started = FRunner->Execute();
  if (started) ProgramStopped = !WaitUtilsRunner();
  UtilsRunnerFinished = true;
  if (!started) {
    // The program is the first word, quoted when its path holds blanks.
    const bool quoted = !CommandLine.empty() && CommandLine[0] == '"';
    // For a quoted path the closing quote is searched from position 1, so blanks inside it do not
    // cut the name. An unquoted line without a blank gives npos, and the whole line is then the
    // program.
    const size_t end = quoted ? CommandLine.find('"', 1) : CommandLine.find(' ');
    const std::string program =
        quoted ? CommandLine.substr(1, end == std::string::npos ? std::string::npos : end - 1) : CommandLine.substr(0, end);
    ErrorBox(kCantRunProgram + program);
  }
  if (ProgramStopped) Status(kProgramStoppedText + ProgramNameOf(CommandLine));
  return started && !ProgramStopped;
}

bool TRastrUtilsForm::WaitUtilsRunner() { return WaitForProgram(*FRunner, UtilsRunnerFinished, kPollMs); }

// Looks in the program's own folder for Name.exe, then for Name as it stands. The result is
// already quoted for a command line. An empty result means that the message has been shown, so
// callers just return.
std::string TRastrUtilsForm::ToolPath(const std::string& Name) {
  std::string p = sys::ProgramDir() + "\\" + Name + ".exe";
  if (!sys::FileExists(p)) p = sys::ProgramDir() + "\\" + Name;
  if (sys::FileExists(p)) return Quoted(p);
  ErrorBox(std::string(kNoProgram) + Name + ".exe");
  return {};
}

// Returns an empty string on cancel and leaves the remembered folder alone. With Last given, the
// choice is remembered there and LastFolder is not changed.
std::string TRastrUtilsForm::PickFolder(const std::string& Title, std::string* Last) {
  std::string& last = Last != nullptr ? *Last : LastFolder;
  // A memory of its own that has not been used yet starts from the common one, so the first
  // question does not open at an empty path.
  if (Last != nullptr && last.empty()) last = LastFolder;
  std::string start, dir;
  CutLastPathElement(last, start);
  SelectFolderDialog(Title, start, nullptr, dir);
  if (!dir.empty()) last = dir;
  return dir;
}

// With rasters open it checks their files; with none it offers the open dialog and then looks
// again. False therefore also covers a cancelled dialog, and callers return without a message of
// their own.
bool TRastrUtilsForm::EnsureOpenRasters() {
  // Open rasters whose files were cut short are told, and stop the command.
  if (RastrProject.CountRastrs > 0) return !RefuseCutRasters();
  if (MyRastrForm != nullptr) MyRastrForm->OpenPyramClick();
  return RastrProject.CountRastrs > 0;
}

// ---- terrain tiles through the outside tools

bool TRastrUtilsForm::BuildTawsList(const std::string& Folder, std::string ListName, bool Pyramid) {
  // Runs the list tool over the tiles of one folder and puts the list beside them. The name comes
  // by value, so the default can be filled in here without touching the caller's string.
  if (ListName.empty()) ListName = kTawsListName;
  const std::string tool = ToolPath("tilecheck");
  if (tool.empty()) return false;
  const std::string list = Joined(Folder, ListName);
  // For folder D:\t and name t.tawses the arguments are "D:\t\*.taws" -f -s -l"D:\t\t.tawses",
  // with the list's path directly after -l. If the tool did not start, ProgramStopped is false and
  // a list from an earlier run is left in place.
  if (!RunUtilsProgram(tool + " " + Quoted(Joined(Folder, "*.taws")) + " -f -s -l" + Quoted(list))) {
    // Half a list under the list's name would open as a mosaic short of tiles.
    if (ProgramStopped) (void)sys::DeleteFile(list);  // one that cannot go is seen as it is
    return false;
  }
  // The pyramid is built from the finished list, so this comes after the tool has ended well.
  if (Pyramid) {
    SetProgressBarText("Построение пирамиды...");
    BuildPyramid(list);
    // A histogram that cannot be built here is tried again when the list
    // is opened, and without one the list only lacks a palette.
    (void)BuildPyramidHistogram(list);
  }
  return true;
}

bool TRastrUtilsForm::TilesToRasterAsk(const std::string& Folder, const std::string& RasterName, bool Pyramid,
                                       bool Overwrite) {
  // Stays true unless TilesToRaster returns false. Answering No, or an old file that cannot be
  // deleted, also gives true, so callers check that the raster exists before opening it, and after
  // a No that is the old raster.
  bool ended = true;
  if (!sys::FileExists(RasterName)) {
    ended = TilesToRaster(Folder, RasterName, Pyramid);
  } else if (Overwrite) {
    // The old raster is deleted before the new one is made; if that fails, nothing is built and
    // the old file remains.
    if (sys::DeleteFile(RasterName)) ended = TilesToRaster(Folder, RasterName, Pyramid);
  } else if (ui::MessageBox("Файл существует.  Переписать?", "", ui::MsgKind::Confirmation,
                            ui::MsgButtons::YesNo) == ui::mrYes) {
    if (sys::DeleteFile(RasterName)) ended = TilesToRaster(Folder, RasterName, Pyramid);
  }
  if (!ended) Status(std::string(kProgramStoppedText) + "tiletogrid");
  return ended;
}

// For D:\m\a.raster the tiles are looked for in D:\m\a, the raster's path without its extension.
// The callers rely on the same rule to find them.
bool TRastrUtilsForm::GridToTile(const std::string& Raster) {
  const std::string tool = ToolPath("gridtotile");
  if (tool.empty()) return false;
  // The tiles go into the folder named like the raster; a stopped run's go.
  const TFilesBefore tiles(ReplaceExtension(Raster, ""), "*.taws");
  // The files present were noted before the run, so after a stop just the new tiles are removed.
  // When the tool did not start there is nothing new, and nothing is removed.
  if (RunUtilsProgram(tool + " " + Quoted(Raster))) return true;
  if (ProgramStopped) tiles.RemoveNew();
  return false;
}

// Runs the height tool once for each tile and gives up at the first run that fails. A folder
// without tiles runs nothing and returns true. The callers show and hide the progress window, so
// this can return from the middle.
bool TRastrUtilsForm::TilesToHgt(const std::string& Folder) {
  const std::string tool = ToolPath("tiletosrtm");
  if (tool.empty()) return false;
  SetProgressBarText("Создание .hgt-файлов...");
  TStringCont list;
  if (!FindFilesInDir("*.taws", Folder, list)) {
    ErrorBox(kCantOpenFolder + Folder);
    return false;
  }
  // Each tile's height file goes beside it; a stopped run's go.
  const TFilesBefore heights(Folder, "*.hgt");
  // The list is counted from 1. The path is put together again from Folder and the last element of
  // each found name. A stop at the third tile also removes the new height files of the first two,
  // since the folder was noted before the loop.
  for (int32_t i = 1; i <= list.Count(); ++i) {
    SetProgressStatus(std::to_string(i));
    if (RunUtilsProgram(tool + " " + Quoted(Joined(Folder, LastPathElement(list.GetVal(i)))))) continue;
    if (ProgramStopped) heights.RemoveNew();
    return false;
  }
  return true;
}

// Each raster goes through three steps in turn: tiles, height files, removal of the tiles. A
// failure ends the loop for the remaining rasters too, and leaving by break still reaches
// HideProgress.
void TRastrUtilsForm::RasterToHgtClick() {
  if (!EnsureOpenRasters()) return;
  // Both tools are looked up before anything runs: nothing is deleted
  // when one is missing.
  if (ToolPath("gridtotile").empty() || ToolPath("tiletosrtm").empty()) return;
  ShowProgress();
  for (const std::string& r : OpenRasterNames()) {
    // A step that fails has told why; the tiles made so far stay for a look.
    if (!GridToTile(r)) break;
    const std::string folder = ReplaceExtension(r, "");
    if (!TilesToHgt(folder)) break;
    SetProgressBarText("Удаление промежуточных TAWS...");
    // Done after TilesToHgt has succeeded, because the tiles are its input. The removal goes by
    // mask, so tiles that lay in this folder before the command are covered as well.
    ClearFolderFiles("*.taws", folder);
  }
  HideProgress();
}

// The tiles chosen here are the person's own data, so unlike RasterToHgtClick this command does
// not delete them afterwards.
void TRastrUtilsForm::TawsToHgtClick() {
  const std::string d = PickFolder("Выберите каталог исходных данных (.taws)");
  if (d.empty()) return;
  ShowProgress();
  (void)TilesToHgt(d);  // a failure was told by the step itself
  HideProgress();
}

void TRastrUtilsForm::TawsListOneClick() {
  const std::string d = PickFolder("Выберите каталог TAWS");
  if (d.empty()) return;
  ShowProgress();
  SetProgressBarText("Создание TAWS-List...");
  ui::SetScreenCursor(ui::crHourGlass);
  // The list takes the folder's name and goes inside it: for D:\alps it is D:\alps\alps.tawses.
  const std::string list = ReplaceExtension(LastPathElement(d), ".tawses");
  const bool ok = BuildTawsList(d, list, TLPyramid->Checked());
  // The progress window and the hourglass are taken down whether or not the list was made, and
  // before the new list is opened as a raster.
  HideProgress();
  ui::SetScreenCursor(ui::crDefault);
  if (ok && TLOpen->Checked()) (void)OpenRasterByName(Joined(d, list));  // a raster that does not open is told inside
}

// Makes one list for each subfolder, named after that subfolder. The lists are not opened, as
// there may be many.
void TRastrUtilsForm::TawsListTreeClick() {
  const std::string d = PickFolder("Выберите каталог с исходными под-каталогами");
  if (d.empty()) return;
  TStringCont dirs;
  if (!ListSubDirs(d, dirs)) {
    ErrorBox(kCantOpenFolder + d);
    return;
  }
  ShowProgress();
  for (int32_t i = 1; i <= dirs.Count(); ++i) {
    SetProgressStatus(Counter(i, dirs.Count()));
    const std::string sub = dirs.GetVal(i);
    // A failure here would most likely meet the next folder too, such as a missing tool, and a
    // stop is meant for the whole run, so the remaining subfolders are left out.
    if (!BuildTawsList(sub, ReplaceExtension(LastPathElement(sub), ".tawses"), TLPyramid->Checked())) break;
  }
  HideProgress();
}

void TRastrUtilsForm::TilesToRasterOneClick() {
  const std::string d = PickFolder("Выберите каталог исходных TAWS");
  if (d.empty()) return;
  // The name is worked out once and used for building, for the existence check and for opening, so
  // all three speak of the same file.
  const std::string name = TilesRasterName(d, T2RByFolder->Checked());
  // A raster whose program the person stopped is not there to open.
  if (TilesToRasterAsk(d, name, T2RPyramid->Checked(), false) && T2ROpen->Checked() && sys::FileExists(name))
    (void)OpenRasterByName(name);  // a raster that does not open is told inside
}

// Builds one raster for each subfolder under a single progress window. Where a raster already
// exists the person is asked about that one separately.
void TRastrUtilsForm::TilesToRasterTreeClick() {
  const std::string d = PickFolder("Выберите каталог с исходными под-каталогами");
  if (d.empty()) return;
  TStringCont dirs;
  if (!ListSubDirs(d, dirs)) {
    ErrorBox(kCantOpenFolder + d);
    return;
  }
  ShowProgress();
  SetProgressBarText("Создание Raster...");
  ui::SetScreenCursor(ui::crHourGlass);
  for (int32_t i = 1; i <= dirs.Count(); ++i) {
    SetProgressStatus(Counter(i, dirs.Count()));
    const std::string sub = dirs.GetVal(i);
    // Breaks just when TilesToRasterAsk reports an unfinished run; a No to overwriting returns
    // true, so the loop goes on with the next subfolder.
    if (!TilesToRasterAsk(sub, TilesRasterName(sub, T2RByFolder->Checked()), T2RPyramid->Checked(), false)) break;
  }
  HideProgress();
  ui::SetScreenCursor(ui::crDefault);
}

namespace {

// Shared by the command for open rasters and the one for a folder tree, which differ in where the
// names come from. The tool is looked for before the progress window and hourglass appear, so a
// missing one needs no tidying up.
void RasterToTaws(TRastrUtilsForm& F, const std::vector<std::string>& Rasters) {
  if (F.ToolPath("gridtotile").empty()) return;
  ShowProgress();
  ui::SetScreenCursor(ui::crHourGlass);
  const int32_t n = int32_t(Rasters.size());
  for (int32_t i = 1; i <= n; ++i) {
    // i runs from 1 for the counter shown to the person, so the vector is read at i - 1.
    const std::string& r = Rasters[size_t(i - 1)];
    ResetProgress();
    SetProgressStatus(Counter(i, n));
    SetProgressBarText(r + " ==> TAWS");
    if (!F.GridToTile(r)) break;  // told by the step itself
    // The list goes into the folder GridToTile has just filled: D:\m\a.raster gives the tiles in
    // D:\m\a and the list D:\m\a\a.tawses. It must follow the tiles, which are its input.
    if (F.R2TList->Checked()) {
      SetProgressBarText("Создание TAWS-List...");
      if (!F.BuildTawsList(ReplaceExtension(r, ""), ReplaceExtension(LastPathElement(r), ".tawses"),
                           F.R2TPyramid->Checked()))
        break;
    }
  }
  HideProgress();
  ui::SetScreenCursor(ui::crDefault);
}

}  // namespace

void TRastrUtilsForm::RasterToTawsOpenClick() {
  if (!EnsureOpenRasters()) return;
  RasterToTaws(*this, OpenRasterNames());
}

// The whole list of files is collected before the first conversion starts. A folder that cannot be
// searched is told at once, and no tool is run.
void TRastrUtilsForm::RasterToTawsTreeClick() {
  const std::string d = PickFolder("Выберите каталог с исходными под-каталогами");
  if (d.empty()) return;
  TStringCont list;
  if (!FindFilesInTree("*.raster", d, list)) {
    ErrorBox(kCantOpenFolder + d);
    return;
  }
  std::vector<std::string> v;
  for (int32_t i = 1; i <= list.Count(); ++i) v.push_back(list.GetVal(i));
  RasterToTaws(*this, v);
}

// The cell sizes are read first, so an edit that holds no whole number ends the command before a
// folder is asked for.
void TRastrUtilsForm::DistributeClick() {
  int32_t lon = 0, lat = 0;
  if (!UtilsInt(*CellLon, lon) || !UtilsInt(*CellLat, lat)) return;
  const std::string d = PickFolder("Выберите каталог TAWS");
  if (d.empty()) return;
  if (!DistributeTawsToDirs(d, lon, lat))
    ui::MessageBox("Не могу разложить файлы каталога " + d, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
}

void TRastrUtilsForm::GatherClick() {
  const std::string d = PickFolder("Выберите каталог исходных данных");
  if (!d.empty()) GatherTawsFromDirs(d);
}

// Copies the tiles of a box of degrees to another folder and may then build a list or a raster
// there. All checks stand before the cleaning of the write folder, the first step that destroys
// anything; a new check belongs above it.
void TRastrUtilsForm::CopyTilesClick() {
  double lonMin = 0, lonMax = 0, latMin = 0, latMax = 0;
  if (!UtilsReal(*LonMin, lonMin) || !UtilsReal(*LonMax, lonMax) || !UtilsReal(*LatMin, latMin) ||
      !UtilsReal(*LatMax, latMax))
    return;
  // Limits typed in reverse are put in order: 60 and 20 are taken as 20..60.
  if (lonMin > lonMax) std::swap(lonMin, lonMax);
  if (latMin > latMax) std::swap(latMin, latMax);
  const std::string src = ReadFolder->Text(), dst = WriteFolder->Text();
  // With one folder for both, the cleaning below would delete the very tiles to be copied. Two
  // empty names are caught here as well.
  if (src == dst) {
    ErrorBox("Ошибка: каталоги чтения и записи совпадают!");
    return;
  }
  // Cleaning an unnamed folder would empty the current directory.
  if (dst.empty()) {
    ErrorBox(kNoWriteFolder);
    return;
  }
  // Nothing is copied from a missing read folder: the write folder is not
  // emptied for nothing.
  if (!sys::DirectoryExists(src)) {
    ErrorBox(kCantOpenFolder + src);
    return;
  }
  // A write folder that does not exist yet has nothing to clean and is passed on as it is.
  if (ClearWriteCheck->Checked() && sys::DirectoryExists(dst)) ClearFolderFiles("*.*", dst);
  int32_t count = 0;
  ShowProgress();
  // Latitudes go before longitudes in this call, the reverse of the order on the page. lround
  // takes halves away from zero: 20.5 becomes 21 and -20.5 becomes -21.
  const bool copied = CopyTilesForBox(int32_t(std::lround(latMin)), int32_t(std::lround(latMax)),
                                      int32_t(std::lround(lonMin)), int32_t(std::lround(lonMax)), src, dst, count);
  HideProgress();
  if (!copied) {
    ErrorBox(kCantCopyTiles + dst);
    return;
  }
  Status("Откопировано " + std::to_string(count) + " файлов");
  // Runs after the copying has succeeded, as both follow-up actions work on the tiles now in dst.
  // Item 0 matches neither branch and ends the command with the count in the status bar.
  if (CopyAction->ItemIndex() == 1) {
    ShowProgress();
    SetProgressBarText("Создание TAWS-List...");
    const bool ok = BuildTawsList(dst, kTawsListName, CopyPyramid->Checked());
    HideProgress();
    if (ok && CopyOpen->Checked()) (void)OpenRasterByName(Joined(dst, kTawsListName));  // a raster that does not open is told inside
  } else if (CopyAction->ItemIndex() == 2) {
    // The raster lies inside the write folder and has its name: D:\out gives D:\out\out.raster.
    const std::string name = ReplaceExtension(Joined(dst, LastPathElement(dst)), ".raster");
    if (TilesToRasterAsk(dst, name, CopyPyramid->Checked(), false) && CopyOpen->Checked() && sys::FileExists(name))
      (void)OpenRasterByName(name);  // a raster that does not open is told inside
  }
}

namespace {

// At most 20 names are listed, so the message still fits the screen when a folder holds many such
// tiles; the names after those are not shown. An empty list shows nothing.
void ReportBadTiles(const TStringCont& Bad) {
  if (Bad.Count() == 0) return;
  std::string t = kBadTilesText;
  for (int32_t i = 1; i <= Bad.Count() && i <= 20; ++i) (t += '\n') += Bad.GetVal(i);
  ErrorBox(t);
}

}  // namespace

// The value that counts as empty is read before the folder is asked for, so a wrong entry cannot
// lead to deletions.
void TRastrUtilsForm::DeleteEmptyClick() {
  int32_t v = 0;
  if (!UtilsInt(*EmptyValue, v)) return;
  const std::string d = PickFolder("Выберите каталог исходных TAWS");
  if (d.empty()) return;
  Status("Поиск пустых TAWS...");
  int32_t count = 0;
  TStringCont bad;
  // False is told as a folder that cannot be opened. Tiles that could not be dealt with do not
  // fail the call: they are collected in bad and shown after the count of deleted ones.
  if (!DeleteEmptyTiles(d, int16_t(v), count, &bad)) {
    Status("");
    ErrorBox(kCantOpenFolder + d);
    return;
  }
  Status("Удалено " + std::to_string(count) + " TAWS");
  ReportBadTiles(bad);
}

// Selects tiles of the work folder by comparing them with samples, then copies, moves or deletes
// the selection. The three folder names are taken once at the start, so changing the edits during
// the run has no effect on it.
void TRastrUtilsForm::CompareClick() {
  const std::string samples = SampleFolder->Text(), work = WorkFolder->Text(), copy = CopyFolder->Text();
  const int action = CompareAction->ItemIndex();
  // Each pair must differ: the copy folder may be cleaned below, which would destroy the samples
  // or the work tiles if it were one of them. The test is made for deleting too, although that
  // action does not use the copy folder.
  if (samples == work || samples == copy || work == copy) {
    ErrorBox("Ошибка: имена каталогов совпадают!");
    return;
  }
  // Deleting needs no target, so the copy folder has to exist just for actions 0 and 1.
  if (action != 2 && !sys::DirectoryExists(copy)) {
    ErrorBox("Ошибка задания каталога копирования!");
    return;
  }
  Status("Сравнение файлов...");
  TStringCont found, bad;
  int32_t viewed = 0;
  // This step fills the two lists and the count of viewed files; the chosen action is carried out
  // afterwards, over found.
  CompareTilesWithSamples(SelectKind->ItemIndex() == 0, OceanZero->Checked(), samples, work, found, viewed, &bad);
  const int32_t k = found.Count();
  Status("Выделено " + std::to_string(k) + " файлов");
  ReportBadTiles(bad);
  if (k == 0) {
    ErrorBox("Ничего не найдено из просмотренных " + std::to_string(viewed) + " файлов");
  } else {
    // Reached when something was found, so a search without result leaves the contents of the copy
    // folder alone.
    if (action != 2 && ClearCopyCheck->Checked()) ClearFolderFiles("*.*", copy);
    // Indexed by action, so its order has to match the items of CompareAction.
    const char* verb[3] = {"Копирование ", "Перемещение ", "Удаление "};
    std::string firstFailed;
    int32_t failed = 0;
    for (int32_t i = 1; i <= k; ++i) {
      Status(verb[action] + Counter(i, k));
      const std::string f = found.GetVal(i);
      const std::string to = Joined(copy, LastPathElement(f));
      const bool done = action == 0   ? sys::CopyFile(f, to, false)
                        : action == 1 ? sys::MoveFile(f, to, true)
                                      : sys::DeleteFile(f);
      // The counter rises at each failure, but the name is kept at the first one, when the old
      // value is still 0. The loop goes on, so one locked file does not hold up the others.
      if (!done && failed++ == 0) firstFailed = f;
    }
    // One message covers all failures: with three it names the first file and adds that there are
    // 2 more.
    if (failed > 0)
      ErrorBox((action == 2 ? "Не могу удалить файл " : "Не могу записать файл ") + firstFailed +
               (failed > 1 ? " и ещё " + std::to_string(failed - 1) : std::string()));
    // The list is made after the loop, from what the copy folder then holds. After deleting there
    // is no copy folder to make it from, whatever the box says.
    if (action != 2 && CmpList->Checked()) {
      ShowProgress();
      const bool ok = BuildTawsList(copy, kTawsListName, CmpPyramid->Checked());
      HideProgress();
      if (ok && CmpOpen->Checked()) (void)OpenRasterByName(Joined(copy, kTawsListName));  // a raster that does not open is told inside
    }
  }
  // Replaces the running counter of the loop, so the last line shows the outcome of the search and
  // not the last file handled.
  Status("Выделено " + std::to_string(k) + " файлов из " + std::to_string(viewed) + " просмотренных");
}

// ---- frames and fills

void TRastrUtilsForm::TileSetFrameClick() {
  // The choice between a new and the open file is read before the folder dialog and holds for the
  // whole command.
  const bool newFile = FrameTarget->ItemIndex() == 0;
  const std::string d = PickFolder("Выберите каталог исходных TAWS");
  if (d.empty()) return;
  Status("Создание габаритной рамки...");
  Status(MakeTileSetFrame(d, newFile, kFrameCode) ? kFrameMade : kFrameNotMade);
}

// RasterFrameToMap is given just the object code, neither a map nor a raster, so there must be
// exactly one of each for the result to be unambiguous.
void TRastrUtilsForm::RasterFrameClick() {
  if (OpenMaps() != 1) {
    ErrorBox("Должна быть открыта одна карта");
    return;
  }
  if (RastrProject.CountRastrs != 1) {
    ErrorBox("Должен быть открыт один растр");
    return;
  }
  Status("Создание габаритной рамки...");
  Status(RasterFrameToMap(kFrameCode) ? kFrameMade : kFrameNotMade);
  RedrawMap();
}

// All conditions are checked before the first cell is written: the numbers, a single raster, at
// least one map to supply the polygons, and a raster that may be changed.
void TRastrUtilsForm::FillInsideClick() {
  int32_t lo = 0, hi = 0, v = 0;
  if (!UtilsInt(*FillMin, lo) || !UtilsInt(*FillMax, hi) || !UtilsInt(*FillValue, v)) return;
  if (RastrProject.CountRastrs != 1) {
    ErrorBox("Откройте только один растр!");
    return;
  }
  if (OpenMaps() < 1) {
    ErrorBox("Откройте хотя бы одну карту!");
    return;
  }
  if (RefuseReadOnlyRaster()) return;
  Status("Заполнение растра внутри векторов...");
  int64_t count = 0;
  // The current raster is used when there is one, otherwise the first and, after the check above,
  // sole open raster. The map is redrawn on failure too, so the screen shows whatever the raster
  // then holds.
  if (ReplaceValuesInPolygons(CurrRaster != nullptr ? CurrRaster : RastrProject.ElRastrs[1].FRaster, lo, hi, count, v))
    Status("Исправлено яч. растра= " + std::to_string(count));
  else
    Status("Заполнение провалено");
  RedrawMap();
}

// ---- raster commands

void TRastrUtilsForm::GeoTiffImportClick() {
  // Several files may be chosen, with the dialog's filter 4 preset. A cancel gives an empty list,
  // so the loop does not run.
  const std::vector<std::string> files = AskRasters("", true, 4);
  const int32_t n = int32_t(files.size());
  for (int32_t i = 1; i <= n; ++i) {
    // The progress goes to the last panel of the raster window's status bar. Without the window or
    // without panels it is left out, as the index would be -1, and the import runs all the same.
    if (MyRastrForm != nullptr && MyRastrForm->StatusBar1->PanelCount() > 0)
      MyRastrForm->StatusBar1->SetPanelText(MyRastrForm->StatusBar1->PanelCount() - 1, FileText(i, n));
    (void)ImportTiff(files[size_t(i - 1)], true);  // each refusal is told by its own message; the rest go on
  }
}

// The export options are asked once and hold for all open rasters. A raster that fails is named in
// the status bar and the next one is still tried.
void TRastrUtilsForm::ExportImageClick() {
  if (!EnsureOpenRasters()) return;
  if (ExportGeoTIFFForm == nullptr || ExportGeoTIFFForm->ShowModal() != ui::mrOk) return;
  const int32_t type = ExportGeoTIFFForm->RadioGroup6->ItemIndex();
  const std::vector<std::string> v = OpenRasterNames();
  for (int32_t i = 1; i <= int32_t(v.size()); ++i) {
    Status(FileText(i, int32_t(v.size())));
    if (!ExportRasterImage(v[size_t(i - 1)], type)) Status("Не могу экспортировать файл " + v[size_t(i - 1)]);
  }
}

// Uses the same options window as ExportImageClick but does not read the format from it, since
// this command has one output format.
void TRastrUtilsForm::ExportTiffClick() {
  if (!EnsureOpenRasters()) return;
  if (ExportGeoTIFFForm == nullptr || ExportGeoTIFFForm->ShowModal() != ui::mrOk) return;
  const std::vector<std::string> v = OpenRasterNames();
  for (int32_t i = 1; i <= int32_t(v.size()); ++i) {
    Status(FileText(i, int32_t(v.size())));
    if (!ExportTiff(v[size_t(i - 1)])) Status("Не могу экспортировать файл " + v[size_t(i - 1)]);
  }
}

// A refused merge or insert has named the file and the reason in a message;
// the status bar then says nothing was done.
void TRastrUtilsForm::MergeClick() { Status(MergeOpenRastersCommand() ? kUtilsDoneText : ""); }

void TRastrUtilsForm::InsertClick() { Status(InsertRastersCommand() ? kUtilsDoneText : ""); }

// The status bar is cleared when the work itself was refused; if no raster was open to begin with,
// it keeps its text.
void TRastrUtilsForm::CommonResolutionClick() {
  if (EnsureOpenRasters() && !ResizeToCommonResolution()) Status("");  // the refusal named its raster
}

// Changes the open rasters in place, one after another. The numbers are read before
// EnsureOpenRasters, so a wrong entry does not first bring up the open dialog.
void TRastrUtilsForm::ReplaceRangeClick() {
  int32_t lo = 0, hi = 0, v = 0;
  if (!UtilsInt(*RangeMin, lo) || !UtilsInt(*RangeMax, hi) || !UtilsInt(*RangeValue, v)) return;
  if (!EnsureOpenRasters()) return;
  Status("Замена значений...");
  int64_t total = 0;
  const int32_t n = RastrProject.CountRastrs;
  for (int32_t i = 1; i <= n; ++i) {
    SetProgressStatus(FileText(i, n));
    int64_t count = 0;
    ITransformedRaster* r = RastrProject.ElRastrs[i].FRaster;
    // An entry without a raster object counts as done with nothing replaced, so it does not stop
    // the entries after it.
    const bool ok = r == nullptr || ReplaceValueRange(r, lo, hi, count, v);
    // Added before the result is tested, so the total told after an error includes what was
    // replaced in the raster that failed.
    total += count;
    if (!ok) {
      // The rasters after this one are left as they are.
      ErrorBox("Не могу записать растр " + RastrProject.ElRastrs[i].FileName);
      Status("Заменено " + std::to_string(total) + " пикселей до ошибки");
      RedrawMap();
      return;
    }
  }
  Status("Заменено " + std::to_string(total) + " пикселей");
  RedrawMap();
}

// Takes exactly one open raster, since the rectangle is in that raster's own pixels and would mean
// a different place in another.
void TRastrUtilsForm::CutFragmentClick() {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!UtilsInt(*CutXmin, x1) || !UtilsInt(*CutYmin, y1) || !UtilsInt(*CutXmax, x2) || !UtilsInt(*CutYmax, y2))
    return;
  if (RastrProject.CountRastrs != 1) {
    ErrorBox(kOneRasterOnly);
    return;
  }
  // The corners are passed on as typed; they are neither put in order nor limited to the raster
  // here.
  TRect rect{};
  rect.Left = x1;
  rect.Top = y1;
  rect.Right = x2;
  rect.Bottom = y2;
  const std::string name = RastrProject.ElRastrs[1].FileName;
  // What was written is named; a refusal has told its reason in a message.
  if (CutRasterFragment(rect, name, CutSuffix->Text(), false))
    Status(kCutWrittenText + FragmentName(name, CutSuffix->Text()));
  else
    Status(kUtilsCutFailedText);
}

// The size goes on as text, so unlike the other commands this one does not parse its number here.
void TRastrUtilsForm::GridClick() {
  // Each piece refused has told why; the status says whether any was cut.
  Status(CutRasterGrid(GridSize->Text()) ? kUtilsDoneText : kUtilsCutFailedText);
}

// Each raster is handled by name and on its own: a failure is told with the name of the file that
// could not be written, and the next raster follows.
void TRastrUtilsForm::TileSizeClick() {
  int32_t w = 0, h = 0;
  if (!UtilsInt(*TileWidthEdit, w) || !UtilsInt(*TileHeightEdit, h)) return;
  if (!EnsureOpenRasters()) return;
  for (const std::string& n : OpenRasterNames())
    if (!ChangeRasterTileSize(n, w, h)) ErrorBox("Не могу записать файл " + DerivedRasterName(n, "_tile"));
}

// The two factors are independent, so the result may be stretched: 1.2 and 2.4 enlarge Y twice as
// much as X. The output goes to a derived name, not to the open raster.
void TRastrUtilsForm::ResizeFloatClick() {
  double kx = 0, ky = 0;
  if (!UtilsReal(*FactorX, kx) || !UtilsReal(*FactorY, ky)) return;
  if (!EnsureOpenRasters()) return;
  for (const std::string& n : OpenRasterNames())
    if (!ResizeRasterFloat(n, DerivedRasterName(n, "_resize"), kx, ky))
      ErrorBox("Не могу записать файл " + DerivedRasterName(n, "_resize"));
}

// Takes one whole factor for both directions. The output has the same _resize name as that of
// ResizeFloatClick, so the two commands aim at the same file.
void TRastrUtilsForm::ResizeIntClick() {
  int32_t k = 0;
  if (!UtilsInt(*ReduceFactor, k)) return;
  if (!EnsureOpenRasters()) return;
  for (const std::string& n : OpenRasterNames())
    if (!ReduceRasterInt(n, DerivedRasterName(n, "_resize"), k, true))
      ErrorBox("Не могу записать файл " + DerivedRasterName(n, "_resize"));
}
