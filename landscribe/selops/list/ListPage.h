// The page "Список выдел." of the selected-objects window: the selected
// objects as a list (refilled only when the selection was recounted since)
// and the object of the chosen row on the sub-pages "Атрибуты" (editable),
// "Графика" (a preview drawn with the map symbols), "Метрика" (its points,
// editable), "Операции" (commands on the object) and "Общие сведения".
// Edits go straight into the object's map; nothing is recorded for undo.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/selops/list/SelListRows.h"
#include "platform/ui/controls.h"

// The general-data rows of an object: caption and value, in table order;
// empty when it cannot be read.
std::vector<std::pair<std::string, std::string>> ObjectGeneralRows(int32_t Map, int32_t Rec);

// Shows vertex Vertex of the object (Map, Record) on the map window: the view
// centred on it with a small square blinking there, and the object drawn
// highlighted over the picture. The active map and object stay as they are.
// False when the object or its vertex cannot be reached.
[[nodiscard]] bool ShowSelectedOnMap(int32_t Map, int32_t Record, int32_t Vertex);

class TListPage {
 public:
  // Lays the page out on Page with the sub-pages of Sub.
  void Build(ui::TabSheet* Page, ui::PageControl* Sub);

  ui::ListView* ListObjects;    // " Список выделенных объектов "
  ui::Button* ButtonRefresh;    // "Обновить"
  ui::CheckBox* CheckFollow;    // "Просмотр списка сопровождать показом объектов на карте"
  ui::PageControl* SubPages;
  // "Атрибуты"
  ui::ListView* ListAttrs;      // "№", "Идентификатор", "Имя", "Индекс", "Значение"
  ui::ComboBox* ComboEdit;      // " Редактирование атрибута "
  // "Графика"
  ui::PaintBox* Preview;
  ui::CheckBox *CheckMarks, *CheckProjected;  // "Маркировка", "В проекции"
  // "Метрика"
  ui::RadioGroup* RadioFormat;  // " Формат отображения"
  ui::ListView* ListMetric;     // "№", "X (на север)", "Y (на восток)", "Z (высота)"
  ui::Button *ButtonDel, *ButtonIns, *ButtonAdd, *ButtonEdit, *ButtonDist;
  // "Операции"
  ui::Button *ButtonUnselect, *ButtonKeepOnly, *ButtonDelete, *ButtonShow, *ButtonDelAttrs;
  // "Общие сведения"
  ui::ListView* ListGeneral;

  TSelListRows Rows;
  int32_t ListShownMap = 0;
  int32_t ListShownDim = 2;
  int32_t ListCoordConv = 0;
  bool ListSelectPending = false;

  // The page was shown: refill when SelListChanged is set.
  void PageShown();
  void FillList();
  // The recount emptied the list.
  void ListEmptied();
  void ShowListObject();
  // Writes a pending attribute edit to its object. True when nothing was
  // pending or it was written; false, with kCantWriteAttrsText and the map's
  // file told, when the write failed: the edit is then dropped.
  [[nodiscard]] bool CommitListAttrEdits();
  // The attribute edit of the shown object waiting to be written.
  [[nodiscard]] bool EditPending() const { return pendingRec_ != 0; }
  void ForgetPendingEdit() { pendingMap_ = pendingRec_ = 0; }

  // The chosen row's object; false without one.
  [[nodiscard]] bool ChosenObject(int32_t& Map, int32_t& Rec) const;
  void ChooseRow(int32_t Row);

  // Handlers, as the person's actions call them.
  void RefreshClick();
  void RowSelected();
  void ListClick();
  void ColumnClick(int Column);
  void AttrRowChosen();
  void EditChanged();
  void MetricDel();
  void MetricIns();
  void MetricAdd();
  void MetricEdit();
  void MetricDist();
  void UnselectObject();
  void KeepOnlyObject();
  void DeleteObjectFromMap();
  void ShowOnMap();
  void DeleteObjectAttributes();
  void PaintPreview();
  void FillMetricTable();
  void FillPointDialog(double Z, double Y, double X);
  [[nodiscard]] bool ReadPointDialog(TPointDouble& Point, double& Z);

 private:
  int32_t ChosenMetricRow() const;  // 0-based, -1 for none
  // Writes the work geometry (with its heights) into the shown object, as an
  // edit of its map: false, told and the map as it was, when it is refused.
  [[nodiscard]] bool WriteWorkGeometry();
  [[nodiscard]] bool ReadWorkGeometry();
  // Inserts P with height Z as global point Index (1-based; Count + 1
  // appends to the last part).
  [[nodiscard]] bool InsertWorkPoint(int32_t Index, const TPointDouble& P, double Z, bool ToLastPart);
  // The point dialog filled with zeros; the point typed, in the map's
  // coordinates, and its height. False when cancelled or not a number.
  [[nodiscard]] bool AskNewPoint(TPointDouble& P, double& Z);
  // Writes the work geometry, shows the table and chooses row Row (held to
  // the table).
  void WriteAndShow(int32_t Row);
  int32_t pendingMap_ = 0, pendingRec_ = 0;
  int32_t shownRec_ = 0;
  TObjGeom geom_;
  std::vector<double> heights_;  // per global point, with ListShownDim 3
};
