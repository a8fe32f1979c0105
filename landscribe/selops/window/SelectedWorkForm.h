// TSelectedWorkForm ("Операции с выделенными объектами"): the window of the
// operations on the selection, made once at start-up and shown by the main
// window, not modally. The counters panel at the top, the pages in the
// middle, a status bar with one text at the bottom. The window is the
// selection's view (Selection.h): it shows the counters and the status and
// holds the loss question's controls. Pages whose operations come later
// stand empty under their captions.
#pragma once
#include <cstdint>

#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/attrs/AttrPage.h"
#include "landscribe/selops/building/BuildingPage.h"
#include "landscribe/selops/conditions/ConditionsPage.h"
#include "landscribe/selops/general/GeneralPage.h"
#include "landscribe/selops/geometry/GeometryPages.h"
#include "landscribe/selops/holes/HolesPage.h"
#include "landscribe/selops/kml/KmlPage.h"
#include "landscribe/selops/labels/LabelsPage.h"
#include "landscribe/selops/list/ListPage.h"
#include "landscribe/selops/objects/ObjectsPage.h"
#include "landscribe/selops/special/SpecialPage.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

class TIntIntCont;
class TIntCont;
class TPolyMetric;
class TStringCont;
class TArrIntCont;
class TByteCont;
class TDoubleDoubleCont;
class TAttrMetric;
class cArrAttrMetric;
class IApiObject;

class TSelectedWorkForm : public ui::Form, public ISelectionView {
 public:
  TSelectedWorkForm();
  ~TSelectedWorkForm() override;

  // "  Общая информация  ": "Выделено", "Точечных", "Линейных", "Площадных",
  // "Текстовых", "Дырок".
  ui::Panel* Panel1;
  ui::LabeledEdit *EditTotal, *EditPoints, *EditLines, *EditAreas, *EditTexts, *EditHoles;
  ui::PageControl* PageControl1;
  ui::TabSheet *TabSelect1, *TabSelect2, *TabSelect3, *TabList, *TabGeneral, *TabObjects, *TabAttr, *TabAttrDel,
      *TabSpecial, *TabHoles, *TabBuilding, *TabLabels, *TabKml, *TabOptions;
  ui::PageControl* PageControl2;  // the sub-pages of "Список выдел."
  ui::StatusBar* StatusBar1;

  TConditionsPage Conditions;  // "Выделение 1 "
  TListPage List;              // "Список выдел."
  TObjectsPage Objects;        // "Объекты"
  TSpecialPage Special;        // "Специальные"
  TAttrPages Attrs;            // "Атрибуты", "Атрибуты Del"
  TGeneralPage General;        // "Общие"
  THolesPage Holes;            // "Дырки"
  TGeometryPages Geometry;     // "Выделение 2", "Выделение 3"
  TBuildingPage Building;      // "Corvina-2"
  TLabelsPage Labels;          // "Подписи"
  TKmlPage Kml;                // "KML-файлы"
  // "Общие"
  ui::Button *ButtonRemember, *ButtonRecall;  // "Запомнить выделенное", "Загрузить запомненное выделение"
  // "Опции"
  ui::CheckBox* CheckLossAsk;          // " Запрашивать "
  ui::LabeledEdit* EditLossLimit;      // "При потере более ... объектов"
  ui::Button *ButtonObjColor, *ButtonHoleColor;
  ui::Panel *PanelObjColor, *PanelHoleColor;  // "Цвет"
  ui::LabeledEdit* EditLineWidth;      // "Толщина линии отображения"
  ui::RadioGroup* RadioCapture;        // " Захват объектов "
  ui::RadioGroup* RadioSearchSelect;   // " Выделение при обычном поиске "

  // File dialogs of the window and its colour dialog.
  ui::SaveDialog SaveTextDialog;
  ui::OpenDialog OpenTextDialog;
  ui::SaveDialog SaveMapDialog;
  ui::SaveDialog SaveKmlDialog;
  ui::OpenDialog OpenKmlDialog;
  ui::ColorDialog ColorDialog1;

  // Work objects borrowed by the pages, made with the window.
  TIntIntCont* WorkPairs;
  TIntCont* WorkInts;
  TPolyMetric *WorkPoly1, *WorkPoly2;
  void *WorkIndexSI1, *WorkIndexSI2;
  TStringCont *WorkStrings1, *WorkStrings2, *WorkStrings3;
  TArrIntCont* WorkArrInts;
  TByteCont* WorkBytes;
  TDoubleDoubleCont* WorkPoints[5];
  TAttrMetric* WorkAttrMetric;
  cArrAttrMetric* WorkArrAttrMetric;
  // A library interface a page may hold (one reference); released with the
  // window.
  IApiObject* LibraryRef = nullptr;

  // The start-up step of the main window frees the building-processing
  // page and shows the first page of both page controls.
  void RemoveBuildingPage();

  // ISelectionView
  void ShowCounters(const TSelCounters& C) override;
  void SelectionRecounted() override;
  void SetStatus(const std::string& Text) override;
  [[nodiscard, gnu::warn_unused_result]] bool LossLimit(int32_t& Limit) override;

 private:
  void BuildCounters();
  void BuildOptions();
  void FormShow();
  void PageChanged();
  void SubPageChanged();
  void FormActivate();
  void PickColor(ui::Panel* Sample, gdi::Color& Var);
};
extern TSelectedWorkForm* SelectedWorkForm;
