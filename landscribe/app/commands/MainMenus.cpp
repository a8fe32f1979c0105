// The main window's menus and command buttons: each item calls its
// command; items that repeat a button call the button's handler.
#include <algorithm>
#include <cmath>

#include "landscribe/kernel/MessagePump.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/app/MapList.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/app/commands/MainCommands.h"
#include "landscribe/app/commands/OutsidePrograms.h"
#include "landscribe/app/dialogs/MainInfoForm.h"
#include "landscribe/mapview/dialogs/SmallDialogs.h"
#include "landscribe/mapview/pick/Blinker.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/settings/DisplayForms.h"
#include "landscribe/mapview/settings/NavigatForm.h"
#include "landscribe/mapview/tools/ToolsForm.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/colorsep/CDivForm.h"
#include "landscribe/raster/dem/Pyramids.h"
#include "landscribe/raster/georef/RastrPrivForm.h"
#include "landscribe/raster/import/ImportRasters.h"
#include "landscribe/raster/tiff/ExportRasters.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/selops/lists/SpisokForm.h"
#include "landscribe/selops/window/SelectedWorkForm.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/relief/passport/PassportUnit.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "platform/ui/interaction.h"

namespace {

bool MapOpen() { return Project.Count >= 1; }

void ShowWindow(ui::Form* Form) {
  if (Form != nullptr) Form->Show();
}

}  // namespace

// The commands that close, replace, save, export, reorder or change the
// open maps and rasters wait for a command of a tool window that runs
// beneath them (it lets the windows' messages through): pressed meanwhile,
// they say so and do nothing (WhenNoCommandRuns). The views, the windows
// and the readings stay free.

void TSF_Form::BuildCommands(int X) {
  auto button = [&](const char* Caption, const char* Hint, int Width = 26) {
    auto* b = new ui::SpeedButton(Panel1);
    b->SetCaption(Caption);
    b->SetHint(Hint);
    b->SetBounds(X, 2, Width, 26);
    X += Width + 2;
    return b;
  };
  Open = button("O", "Открыть");
  Sloi = button("Сл", "Слои");
  VidButton = button("В", "Вид карты");
  FitIn = button("All", "Вывести все листы", 30);
  OneButton = button("1", "Управление видимостью проекта");
  SpeedButtonBack = button("<<", "Возврат на предыдущее положение окна (max 5 раз)");
  RepeatOut = button("R", "Перерисовать изображение на экране");
  Find = button("?", "Поиск");
  SpeedButtonTools = button("Ed", "Инструменты редактирования");
  SpeedButtonUtil = button("Ut", "Утилиты");
  SpeedButton5 = button("SEL", "Операции с выделенными объектами", 32);
  SpeedButtonCheck = button("K", "Контроль карт");
  SpeedButton4 = button("XY", "Перейти к координатам ...");
  SpeedButtonRemember = button("M", "Запомнить местоположение экрана");
  SpeedButtonRestore = button("Go", "Восстановить местоположение экрана");
  SpeedButtonRestore->SetEnabled(false);
  SpeedButton6 = button("F1", "Краткая документация");
  // The raster palette as it was when raster 1 was opened, in both windows.
  SpeedButtonPalette = button("P0", "Исходная палитра");
  SpeedButton1 = button("Тест", "Краткая документация", 36);
  SpeedButtonGen->SetHint("Генерализация вкл./выкл. (клавиша G)");
  sbSave->SetHint("Сохранить");
  sbUnDo->SetHint("UnDo   (для создания, редактирования, удаления и пл.объединения)");
  sbReDo->SetHint("ReDo   (для создания, редактирования, удаления и пл.объединения)");

  ui::MenuItem& root = MainMenu1->Items();
  ui::MenuItem* file = root.Add(" &Файл ");
  OpenMaps = file->Add("Открыть внутр. формат", WhenNoCommandRuns([this] {
    BlinkerStop();
    OpenSFDialog.MultiSelect = true;
    if (!OpenSFDialog.Execute()) return;
    std::vector<std::string> l = OpenSFDialog.Files;
    // Every file that did not open has been named; with none open the maps
    // the user had stay, so there is nothing more to do either way.
    if (OpenMapList(l) == 0) return;
  }));
  ReadSXF = file->Add("Импортировать из SXF и открыть", WhenNoCommandRuns([this] {
    OpenSXFDialog.MultiSelect = true;
    if (OpenSXFDialog.Execute()) ImportExchangeFiles(OpenSXFDialog.Files);
  }));
  AddMaps = file->Add("Добавить", WhenNoCommandRuns([this] {
    BlinkerStop();
    OpenSFDialog.MultiSelect = true;
    if (!OpenSFDialog.Execute()) return;
    std::vector<std::string> l = OpenSFDialog.Files;
    AddMapList(l);
  }));
  // A save that failed has been told and keeps the maps open.
  CloseMaps = file->Add("Закрыть", WhenNoCommandRuns([] { (void)CloseAllMaps(); }));
  // Every refusal of the new map is told inside.
  NewMaps = file->Add("Новая карта", WhenNoCommandRuns([] { (void)NewMapCommand(); }));
  SaveMaps = file->Add("Сохранить", WhenNoCommandRuns([] { SaveCommand(false); }));
  N8 = file->Add("Информация", [] {
    if (MainInfoForm == nullptr) return;
    // The modal seam may answer without showing the window.
    MainInfoForm->FormShow();
    MainInfoForm->ShowModal();
  });
  XF1 = file->Add("Экспорт в TXF", WhenNoCommandRuns([] { ExportAllTxf(); }));
  N7 = file->Add("Конвертировать в обменный", WhenNoCommandRuns([this] { N7Click(); }));
  R1 = file->Add("Конвертировать из обменного в SXF", [this] { R1Click(); });
  Exit1 = file->Add("В&ыйти", [this] { Close(); });

  ui::MenuItem* map = root.Add(" &Карта ");
  ZoomInMenu = map->Add("Увеличить (+)", [this] { ZoomInClick(); });
  ZoomOutMenu = map->Add("Уменьшить (-)", [this] { ZoomButtonClick(ZoomOut); });
  MoveMenu = map->Add("Переместить (стрелки)", [this] { MoveOutClick(); });
  N24 = map->Add("Паспорт", WhenNoCommandRuns([] { RunMapPassport(); }));
  PlaneMenu = map->Add("Слои", [] { ShowLayersWindow(); });
  VidMenu = map->Add("Вид", [] { ShowDrawingSettings(); });
  ViewAllMenu = map->Add("Отобразить все листы", [] {
    if (!MapOpen()) return;
    BlinkerStop();
    FitAllToWindow();
  });
  // Moving a map in the list moves it to another slot, and a command
  // beneath walks the maps by slot.
  ViewOneMenu = map->Add("Управление листами", WhenNoCommandRuns([] { ShowNavigatWindow(); }));
  BackMenu = map->Add("Назад", [] {
    BlinkerStop();
    RestorePrevView();
    RedrawMap();
  });
  RepeatMenu = map->Add("Перевывести", [] { RedrawMap(); });
  FindMenu = map->Add("Найти", [] { FindCommand(); });
  CopyMenu = map->Add("Копировать в BMP-файл", [] { CopyToBitmapCommand(); });

  ui::MenuItem* raster = root.Add(" &Растр ");
  OpenRastr = raster->Add("Открыть растр", WhenNoCommandRuns([this] { OpenRastrClick(); }));
  N18 = raster->Add("Открыть окно растра", [] {
    if (MyRastrForm != nullptr) MyRastrForm->Show();
  });
  N11 = raster->Add("Свойства ", [] {
    if (MyRastrForm != nullptr) MyRastrForm->SpeedButtonPropertyClick();
  });
  N12 = raster->Add("Точки привязки", [] { ShowRefPoints(); });
  Pyramid = raster->Add("Сформировать пирамиду", WhenNoCommandRuns([] {
    BuildPyramidsForRasters();
    RedrawMap();
  }));
  N17 = raster->Add("Совместить с картой", [] {
    if (!MapOpen()) return;
    RastrMode = true;
    FitMapToWindow(1);
  });
  CloseRastr = raster->Add("Закрыть", WhenNoCommandRuns([this] { CloseRastrClick(); }));
  // A refused or cancelled import has told the person why, or was theirs.
  ImportRastr = raster->Add("Импорт", WhenNoCommandRuns([] { (void)ImportRasters(); }));
  IFF1 = raster->Add("Экспорт", WhenNoCommandRuns([] { ExportRastersClick(); }));
  CDiv = raster->Add("Цветоделение (кл. E)", [] { ShowWindow(CDivForm); });
  N16 = raster->Add("Утилиты растра (кл.W)", [] { ShowWindow(RastrUtilsForm); });

  ui::MenuItem* tools = root.Add(" &Инструменты ");
  Tools = tools->Add("Редактирование", [this] { ToolsClick(); });
  // A window of its own, which may lie behind the map or be minimised:
  // the command brings it back in front.
  N14 = tools->Add("Утилиты", [] { ShowUtilsForm(); });
  N13 = tools->Add("Операции с выделенными объектами", [] { ShowWindow(SelectedWorkForm); });
  SpisokWindow = tools->Add("Управление списком", [] { ShowWindow(SpisokForm); });
  // The outside programs: a missing one, or one that does not start, is
  // told by the start itself.
  N15 = tools->Add("Калькулятор координат", [] { (void)StartOutsideProgram(kCoordCalcProgram); });

  ui::MenuItem* classif = root.Add(" Классификатор ");
  N20 = classif->Add("Загрузить", WhenNoCommandRuns([this] { N20Click(); }));
  N21 = classif->Add("Окно редактора", [] { (void)StartOutsideProgram(kClassifyProgram); });  // told by the start

  ui::MenuItem* options = root.Add(" Опции ");
  N25 = options->Add("Список опций", [] {
    if (OptionEditForm != nullptr) ShowOptionsPage(OptionEditForm->PageControl1->ActivePageIndex());
  });
  N10 = options->Add("Карта для записи новых объектов", WhenNoCommandRuns([] { ChooseNewObjectMap(); }));

  Open->OnClick = [this] { OpenMaps->Click(); };
  Sloi->OnClick = [this] { PlaneMenu->Click(); };
  VidButton->OnClick = [this] { VidMenu->Click(); };
  FitIn->OnClick = [this] { ViewAllMenu->Click(); };
  OneButton->OnClick = [this] { ViewOneMenu->Click(); };
  SpeedButtonBack->OnClick = [this] { BackMenu->Click(); };
  RepeatOut->OnClick = [] {
    if (MapOpen()) RedrawMap();
  };
  Find->OnClick = [this] { FindMenu->Click(); };
  SpeedButtonTools->OnClick = [this] { Tools->Click(); };
  SpeedButtonUtil->OnClick = [this] { N14->Click(); };
  SpeedButton5->OnClick = [this] { N13->Click(); };
  SpeedButtonCheck->OnClick = [] { (void)StartOutsideProgram(kControlProgram); };  // told by the start
  SpeedButton4->OnClick = [] { GotoCommand(); };
  SpeedButtonRemember->OnClick = [] { RememberView(); };
  SpeedButtonRestore->OnClick = [] { RestoreRememberedView(); };
  SpeedButton6->OnClick = [] { ShowHotKeysWindow(); };
  SpeedButtonPalette->OnClick = [] {
    RestorePalette();
    if (RastrMode) RedrawMap();
  };
  SpeedButton1->OnClick = [] { TestButtonCommand(); };
  SpeedButtonGen->OnClick = [this] {
    GeneralizationOn = SpeedButtonGen->Down();
    RedrawMap();
  };
  sbSave->OnClick = WhenNoCommandRuns([] { SaveCommand(true); });
  sbUnDo->OnClick = WhenNoCommandRuns([] { UndoCommand(); });
  sbReDo->OnClick = WhenNoCommandRuns([] { RedoCommand(); });
}

void TSF_Form::OpenRastrClick() {
  if (MyRastrForm == nullptr) return;
  MyRastrForm->OpenPyramClick();
  if (RastrProject.CountRastrs > 0 && MapOpen()) {
    RastrMode = true;
    UpdateMainCaption();
    FitMapToWindow(1);
  } else {
    MyRastrForm->Show();
  }
}

void TSF_Form::CloseRastrClick() {
  if (MyRastrForm != nullptr) MyRastrForm->CloseRastersClick();
  ZoomIn->SetGroupIndex(1);
  ZoomOut->SetGroupIndex(1);
  UpdateMainCaption();
  RedrawMap();
}

void TSF_Form::ToolsClick() {
  if (!AllMapsNewFormat()) ui::MessageBox(kOldFormatText);
  if (ToolsForm == nullptr) return;
  // Placed where it first opens; after that it stays where the person put it.
  if (!PalettePlaced && !ToolsForm->Visible()) {
    int left = 0, top = 0;
    PalettePlace(*ToolsForm, left, top);
    ToolsForm->MoveFrame(left, top);
    PalettePlaced = true;
  }
  ToolsForm->Show();
}

bool PalettePlaced = false;

void PalettePlace(const ui::Form& Palette, int& Left, int& Top) {
  Left = Top = 0;
  if (SF_Form == nullptr) return;
  ui::PaintBox& surface = *SF_Form->PaintBox;
  int x0 = 0, y0 = 0;
  surface.ClientToScreen(x0, y0);
  const int w = Palette.FrameWidth(), h = Palette.FrameHeight();
  // How far right the open maps are drawn on the surface (none: nowhere).
  int mapsRight = 0;
  TGabarit g{};
  if (Project.Count >= 1 && UnionMapExtents(g)) {
    const double xs[2] = {g.Xmin, g.Xmax}, ys[2] = {g.Ymin, g.Ymax};
    double right = 0;
    for (double x : xs)
      for (double y : ys) {
        double sx = 0, sy = 0;
        TransPointAf(Project.KoefGaussScr, x, y, sx, sy);
        right = std::max(right, sx);
      }
    mapsRight = int(std::ceil(std::min(right, double(surface.Width()))));
  }
  Left = x0 + std::max(0, surface.Width() - w - kPaletteMargin);
  const bool roomBeside = surface.Width() - mapsRight >= w + 2 * kPaletteMargin;
  Top = roomBeside ? y0 + kPaletteMargin : y0 + std::max(0, surface.Height() - h - kPaletteMargin);
}

void TSF_Form::N20Click() {
  if (!OpenClassifyDialog.Execute()) return;
  // A classification that does not load is told, and the loaded one stays.
  (void)LoadClassification(ZClassification1, OpenClassifyDialog.FileName);
}
