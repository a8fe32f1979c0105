/*
 * Shows the selected objects as a list and, for the chosen one, its attributes, a drawing, its
 * points or general figures, and lets the person edit them. Choosing a row first commits any
 * pending attribute edit, then reloads the active sub-page from the map. Point edits change a
 * working copy of the geometry with a parallel list of heights, write it back whole and refill the
 * table. Commands that change the selection go through the candidate list and refill the rows. The
 * shown map and record and the pending edit's own pair are separate state, and must not be mixed.
 */
#include "landscribe/selops/list/ListPage.h"

#include <algorithm>
#include <cmath>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/SheetNomenclature.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/GraphData.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/mapview/pick/Pickers.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/info/AttribRows.h"
#include "landscribe/selops/list/MetricText.h"
#include "landscribe/selops/list/QCoordForm.h"
#include "landscribe/selops/window/PageLayout.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

namespace {

// Positions of the sub-pages in the page control: Build fills them and ShowListObject compares
// them with the active index, so both follow this order.
enum { kSubAttrs = 0, kSubGraphics = 1, kSubMetric = 2, kSubOps = 3, kSubGeneral = 4 };
// Indexes of the items of RadioFormat, in the order Build sets them.
enum { kFmtSource = 0, kFmtDeg = 1, kFmtDegMinSec = 2, kFmtGauss = 3 };
constexpr int kPreviewMargin = 20;
constexpr gdi::Color kPreviewBackground = 0xC0C0C0;
inline constexpr const char* kFillingText = "Идет заполнение списка...";
inline constexpr const char* kDistFirstPointText = "Выделенная точка д.б. не первой !";

// Pads to at least ten characters: 12.34 with one decimal becomes "12.3" after six spaces.
std::string Fixed(double V, int Decimals) { return sys::FormatC("%10.*f", Decimals, V); }

ui::Label* Caption(ui::WinControl* Parent, const char* Text, int X, int Y, int W = 300) {
  auto* l = new ui::Label(Parent, Text);
  l->SetBounds(X, Y, W, 16);
  l->SetFontColor(0x800000);
  return l;
}

// Plane metres of a geodetic metric, zone of its first point, and back.
struct TGaussZone {
  int Zone = 0;
  bool To(TPolyMetric& M) {
    if (M.CountPoints() < 1) return false;
    // The zone is kept because Back must use the same one; calling Back without an earlier To
    // would use zone 0.
    Zone = CalcNZoneByL(M.GetMetricVal(1).Y);
    return M.Trans_BL_XY(Zone);
  }
  bool Back(TPolyMetric& M) const { return M.Trans_XY_BL(Zone); }
};

}  // namespace

std::vector<std::pair<std::string, std::string>> ObjectGeneralRows(int32_t Map, int32_t Rec) {
  std::vector<std::pair<std::string, std::string>> rows;
  ISFFile* sf = SelMap(Map);
  // An object that cannot be reached, or whose metric cannot be read, gives an empty list rather
  // than rows of zeros.
  if (sf == nullptr || !sf->GetNumbObject(Rec)) return rows;
  const int32_t dim = sf->GetMetricDimension();
  int32_t loc = sf->GetLoc();
  TPolyMetric m;
  if (!GetObjMetric(sf, m)) return rows;
  if (!MetricCoords) TGaussZone{}.To(m);
  // Closed only when there is at least one part and every part is closed; one open part makes the
  // answer "Нет".
  bool closed = m.CountPoly() > 0;
  for (int k = 1; k <= m.CountPoly(); ++k) closed = closed && m.IsLocked(k);
  rows.push_back({"Размерность метрики", std::to_string(dim) + "D"});
  rows.push_back({"Кол-во подобъектов", std::to_string(m.CountPoly())});
  rows.push_back({"Кол-во точек", std::to_string(m.CountPoints())});
  rows.push_back({"Замкнутость", closed ? "Да" : "Нет"});
  const int32_t first = m.CountPoly() > 0 ? m.GetArrCountVal(1) : 0;
  // Only the first part is measured, in kilometres. A length of 850 m is 0.85 and is shown as
  // 850.0 in metres, 2500 m as 2.500 in kilometres; a zero stays in the kilometre row.
  double per = first >= 2 && loc != 1 ? CalcLengthPoints(m.GetPointerToSubObj(1), first) / 1000 : 0;
  if (per != 0 && per < 1)
    rows.push_back({"Периметр (внешний контур) [м]", Fixed(per * 1000, 1)});
  else
    rows.push_back({"Периметр (внешний контур) [км]", Fixed(per, 3)});
  // With fewer than four points in the first part the area is taken as zero; a closed triangle has
  // four, its first point being repeated. 2500 square metres is 0.0025 here, so it is shown in
  // metres.
  const double area = first >= 4 ? CalcAreaPolyMetric(m) / 1e6 : 0;
  if (area != 0 && area < 1)
    rows.push_back({"Площадь [кв.м]", Fixed(area * 1e6, 1)});
  else
    rows.push_back({"Площадь [кв.км]", Fixed(area, 8)});
  return rows;
}

void TListPage::Build(ui::TabSheet* Page, ui::PageControl* Sub) {
  SubPages = Sub;
  auto* left = new ui::Panel(Page);
  left->SetAlign(ui::Align::Left);
  left->SetWidth(540);
  Caption(left, " Список выделенных объектов ", 8, 4);
  ListObjects = new ui::ListView(left);
  ListObjects->SetBounds(8, 22, 524, 400);
  for (auto [c, w] : std::vector<std::pair<const char*, int>>{
           {"№", 60}, {"Карта", 50}, {"Запись", 70}, {"Код", 80}, {"Лок", 40}, {"Наименование", 200}})
    ListObjects->AddColumn(c, w);
  // The list holds no text of its own but asks Rows for each cell. Any change to Rows therefore
  // needs a RowsChanged with the new count, or the list would ask for rows that are gone.
  ListObjects->SetRowSource([this](int r, int c) { return Rows.Cell(r, c); }, 0);
  ButtonRefresh = new ui::Button(left, "Обновить");
  ButtonRefresh->SetBounds(8, 428, 100, 25);
  CheckFollow = new ui::CheckBox(left, "Просмотр списка сопровождать показом объектов на карте");
  CheckFollow->SetBounds(120, 432, 410, 18);
  CheckFollow->SetChecked(true);

  ui::TabSheet* attrs = Sub->Pages(kSubAttrs);
  ListAttrs = new ui::ListView(attrs);
  ListAttrs->SetBounds(8, 8, 540, 320);
  for (auto [c, w] : std::vector<std::pair<const char*, int>>{
           {"№", 40}, {"Идентификатор", 100}, {"Имя", 180}, {"Индекс", 80}, {"Значение", 130}})
    ListAttrs->AddColumn(c, w);
  Caption(attrs, " Редактирование атрибута ", 8, 336);
  ComboEdit = new ui::ComboBox(attrs, true);
  ComboEdit->SetBounds(8, 354, 540, 21);
  ComboEdit->SetEnabled(false);

  ui::TabSheet* graphics = Sub->Pages(kSubGraphics);
  Preview = new ui::PaintBox(graphics);
  Preview->SetBounds(8, 8, 540, 380);
  CheckMarks = new ui::CheckBox(graphics, "Маркировка");
  CheckMarks->SetBounds(8, 396, 120, 18);
  CheckProjected = new ui::CheckBox(graphics, "В проекции");
  CheckProjected->SetBounds(140, 396, 120, 18);

  ui::TabSheet* metric = Sub->Pages(kSubMetric);
  RadioFormat = new ui::RadioGroup(metric, " Формат отображения");
  RadioFormat->SetItems({" Исх. ", " Град. ", " Град.Мин.Сек. ", " Гаусс[м] "});
  RadioFormat->SetColumns(4);
  RadioFormat->SetItemIndex(kFmtSource);
  RadioFormat->SetBounds(8, 4, 540, 44);
  ListMetric = new ui::ListView(metric);
  ListMetric->SetBounds(8, 54, 440, 380);
  for (auto [c, w] : std::vector<std::pair<const char*, int>>{
           {"№", 50}, {"X (на север)", 140}, {"Y (на восток)", 140}, {"Z (высота)", 90}})
    ListMetric->AddColumn(c, w);
  int y = 54;
  auto push = [&](const char* Text, const char* Hint) {
    auto* b = new ui::Button(metric, Text);
    b->SetBounds(456, y, 90, 25);
    b->SetHint(Hint);
    y += 30;
    return b;
  };
  ButtonDel = push("Del", "Стереть выделенную точку");
  ButtonIns = push("Ins", "Вставить точку перед выделенной");
  ButtonAdd = push("Add", "Добавить точку в конец метрики");
  ButtonEdit = push("Edit", "Редактировать выделенную точку");
  ButtonDist = push("Dist", "Перенести выделенную точку на заданное расстояние от предыдущей");

  TPageColumn ops{Sub->Pages(kSubOps)};
  ops.W = 360;
  ButtonUnselect = ops.Push("Удалить объект из выделенных (Del)");
  ButtonKeepOnly = ops.Push("Убрать из выделенных все остальные");
  ButtonDelete = ops.Push("Удалить объект из карты");
  ButtonShow = ops.Push("Показать на карте");
  ButtonDelAttrs = ops.Push("Удалить атрибуты объекта");

  ListGeneral = new ui::ListView(Sub->Pages(kSubGeneral));
  ListGeneral->SetBounds(8, 8, 540, 200);
  ListGeneral->AddColumn("Параметр", 300);
  ListGeneral->AddColumn("Значение", 200);

  ButtonRefresh->OnClick = [this] { RefreshClick(); };
  ListObjects->OnSelectRow = [this](int, bool Selected) {
    if (Selected) RowSelected();
  };
  ListObjects->OnClick = [this] { ListClick(); };
  ListObjects->OnColumnClick = [this](int c) { ColumnClick(c); };
  ListObjects->OnKeyDown = [this](uint16_t& Key, ui::Shift) {
    if (Key == ui::VK_DELETE || Key == ui::VK_BACK) {
      // Zeroing the key marks it as handled, so the control does not act on it as well.
      Key = 0;
      UnselectObject();
    }
  };
  CheckFollow->OnClick = [this] {
    if (CheckFollow->Checked()) ShowOnMap();
  };
  ListAttrs->OnSelectItem = [this](ui::ListItem*, bool Selected) {
    if (Selected) AttrRowChosen();
  };
  ComboEdit->OnChange = [this] { EditChanged(); };
  // A change of format, marks or projection needs the same full reload, because the conversion and
  // the drawing are both worked out there.
  RadioFormat->OnClick = CheckMarks->OnClick = CheckProjected->OnClick = [this] { ShowListObject(); };
  Preview->OnPaint = [this] { PaintPreview(); };
  ListMetric->OnKeyDown = [this](uint16_t& Key, ui::Shift) {
    if (Key == ui::VK_DELETE || Key == ui::VK_BACK) {
      Key = 0;
      MetricDel();
    }
  };
  ButtonDel->OnClick = [this] { MetricDel(); };
  ButtonIns->OnClick = [this] { MetricIns(); };
  ButtonAdd->OnClick = [this] { MetricAdd(); };
  ButtonEdit->OnClick = [this] { MetricEdit(); };
  ButtonDist->OnClick = [this] { MetricDist(); };
  ButtonUnselect->OnClick = [this] { UnselectObject(); };
  ButtonKeepOnly->OnClick = [this] { KeepOnlyObject(); };
  ButtonDelete->OnClick = [this] { DeleteObjectFromMap(); };
  ButtonShow->OnClick = [this] { ShowOnMap(); };
  ButtonDelAttrs->OnClick = [this] { DeleteObjectAttributes(); };
}

// --- the list --------------------------------------------------------------------------

void TListPage::PageShown() {
  // The list is refilled only when the selection has changed since the last filling, so switching
  // pages keeps the chosen row.
  if (SelListChanged) FillList();
}

void TListPage::FillList() {
  SelListChanged = false;
  Rows.Clear();
  // The control is told of zero rows as soon as Rows is emptied, before the slower filling, and
  // this also covers the early return for an empty selection.
  ListObjects->RowsChanged(0);
  ListMetric->Clear();
  if (SelObjects == nullptr || SelObjects->Count() == 0) return;
  SelStatus(kFillingText);
  SetWaitCursor();
  Rows.Fill(*SelObjects, MainClassifier);
  ListObjects->RowsChanged(Rows.Count());
  RestoreCursor();
  SelStatus("");
}

void TListPage::ListEmptied() {
  Rows.Clear();
  ListObjects->RowsChanged(0);
}

void TListPage::RefreshClick() {
  (void)CommitListAttrEdits();  // a failed write is told, its edit dropped
  SelListChanged = true;
  FillList();
}

// Map and Rec are set only when the answer is true. The range check covers an index left over from
// a longer list.
bool TListPage::ChosenObject(int32_t& Map, int32_t& Rec) const {
  const int row = ListObjects->ItemIndex();
  if (row < 0 || row >= Rows.Count()) return false;
  Map = Rows.Row(row).Map;
  Rec = Rows.Row(row).Rec;
  return true;
}

void TListPage::ChooseRow(int32_t Row) {
  // Callers may pass -1, as after the last object has left the list; nothing is chosen then.
  if (Row >= 0 && Row < Rows.Count()) {
    ListObjects->SetItemIndex(Row);
    ListObjects->MakeVisible(Row);
  }
}

void TListPage::RowSelected() {
  // The click that comes with a new selection finds this flag in ListClick and only clears it, so
  // the object is not loaded twice. A click on the row already chosen finds no flag and shows the
  // object again.
  ListSelectPending = true;
  (void)CommitListAttrEdits();  // a failed write is told, its edit dropped
  ShowListObject();
  if (CheckFollow->Checked()) ShowOnMap();
}

void TListPage::ListClick() {
  if (ListSelectPending) {
    ListSelectPending = false;
    return;
  }
  (void)CommitListAttrEdits();  // a failed write is told, its edit dropped
  ShowListObject();
  if (CheckFollow->Checked()) ShowOnMap();
}

void TListPage::ColumnClick(int Column) {
  int32_t map = 0, rec = 0;
  // Taken before sorting, because the row index means another object afterwards.
  const bool chosen = ChosenObject(map, rec);
  Rows.Sort(Column);
  ListObjects->RowsChanged(Rows.Count());
  // The chosen object stays chosen in its new place, without a new showing.
  if (chosen) {
    const int32_t row = Rows.Find(map, rec);
    auto keep = ListObjects->OnSelectRow;
    // With the handler in place, choosing the row would commit edits, reload the object and
    // perhaps move the map. It is put back right after.
    ListObjects->OnSelectRow = nullptr;
    ChooseRow(row);
    ListObjects->OnSelectRow = keep;
  }
}

// --- showing the object --------------------------------------------------------------

void TListPage::ShowListObject() {
  // Rows of an edit that could not be written stay with their object.
  if (!EditPending()) {
    ListAttrs->Clear();
    ComboEdit->Clear();
    ComboEdit->SetEditable(true);
    ComboEdit->SetText("");
    ComboEdit->SetEnabled(false);
  }
  Preview->Canvas().brush = gdi::Brush{kPreviewBackground};
  Preview->Canvas().FillRect(gdi::Rect{0, 0, Preview->Width(), Preview->Height()});
  ListMetric->Clear();
  ListGeneral->Clear();
  // Zero means no object is shown. It stays so on the early returns below, and then EditChanged
  // and the geometry methods refuse to work for a stale record.
  shownRec_ = 0;
  int32_t map = 0, rec = 0;
  if (!ChosenObject(map, rec)) return;
  ListShownMap = map;
  ISFFile* sf = SelMap(map);
  if (sf == nullptr || !sf->GetNumbObject(rec)) return;
  shownRec_ = rec;
  // Only the active sub-page is filled; the others were cleared above and stay empty until this
  // runs for them.
  switch (SubPages->ActivePageIndex()) {
    case kSubAttrs: {
      // The rows still hold the text of an unwritten edit, and reloading them would lose it.
      if (EditPending()) break;
      TStringCont names, values;
      if (GetAttribLists(sf, names, values) && names.Count() > 0) FillAttributeList(*ListAttrs, names, values);
      break;
    }
    case kSubGraphics:
      Preview->PaintNow();  // sized to the box, then painted
      break;
    case kSubMetric: {
      if (!ReadWorkGeometry()) break;
      const int fmt = RadioFormat->ItemIndex();
      // 0 shows coordinates as stored, 1 turns stored metres into degrees, 2 turns stored degrees
      // into plane metres. A format that matches the storage needs no conversion, and the same
      // value later drives the way back from the dialog.
      ListCoordConv = 0;
      if ((fmt == kFmtDeg || fmt == kFmtDegMinSec) && MetricCoords) ListCoordConv = 1;
      if (fmt == kFmtGauss && !MetricCoords) ListCoordConv = 2;
      FillMetricTable();
      // Choosing the first point gives the point buttons a row to work on at once.
      if (ListMetric->Count() > 0) ListMetric->Item(0)->SetSelected(true);
      break;
    }
    case kSubGeneral:
      for (const auto& [c, v] : ObjectGeneralRows(map, rec)) {
        ui::ListItem* it = ListGeneral->Add();
        it->SetCaption(c);
        it->AddSubItem(v);
      }
      break;
    default:
      break;
  }
}

// --- attributes -------------------------------------------------------------------------

void TListPage::AttrRowChosen() {
  (void)CommitListAttrEdits();  // a failed write is told, its edit dropped
  PrepareEditorForChosenRow(*ListAttrs, *ComboEdit);
}

void TListPage::EditChanged() {
  ui::ListItem* it = ListAttrs->Selected();
  // Without a shown record there is nothing the edit could belong to.
  if (it == nullptr || shownRec_ == 0) return;
  if (!EditorTextToRow(*ComboEdit, *it)) return;
  // The edit remembers its own map and record, since the shown pair may move on before the commit.
  pendingMap_ = ListShownMap;
  pendingRec_ = shownRec_;
}

bool TListPage::CommitListAttrEdits() {
  // Nothing pending counts as success, so callers can commit freely before any change of object.
  if (!EditPending()) return true;
  ISFFile* sf = SelMap(pendingMap_);
  // The rows on show belong to the pending object only until another is
  // shown: an edit the map does not take is dropped, so that no other
  // object's rows are ever written for it, the person is told and the map
  // stays as it was.
  const bool written = RunMapEdit(pendingMap_, [&] {
    if (sf != nullptr && sf->GetNumbObject(pendingRec_) && WriteAttributeRows(sf, *ListAttrs)) return true;
    const std::string file = pendingMap_ >= 1 && pendingMap_ <= Project.Count
                                 ? Project.ElProject[pendingMap_].FileName
                                 : std::string();
    TellEditFailure(kCantWriteAttrsText + file);
    return false;
  });
  // Done after a failure as well; otherwise the next commit would write the rows on show to the
  // old record.
  ForgetPendingEdit();
  return written;
}

// --- the metric table -----------------------------------------------------------------

bool TListPage::ReadWorkGeometry() {
  ISFFile* sf = SelMap(ListShownMap);
  if (sf == nullptr || shownRec_ == 0 || !sf->GetNumbObject(shownRec_)) return false;
  ListShownDim = sf->GetMetricDimension();
  if (!geom_.Read(sf)) return false;
  // One height for each point of the plane metric, zero when the object has none. The two lists
  // must keep equal length and order through every insertion and deletion.
  heights_.assign(size_t(geom_.Metric.CountPoints()), 0.0);
  if (geom_.Is3D)
    for (int32_t i = 1; i <= geom_.Metric3D.CountPoints(); ++i) heights_[size_t(i - 1)] = geom_.Metric3D.GetMetricVal(i).Z;
  return true;
}

bool TListPage::WriteWorkGeometry() {
  // The geometry goes in whole, or the map stays as it was and the person
  // is told.
  return RunMapEdit(ListShownMap, [&] {
    ISFFile* sf = SelMap(ListShownMap);
    bool ok = sf != nullptr && shownRec_ != 0 && sf->GetNumbObject(shownRec_);
    // A 3D object is rebuilt from the edited plane metric and the heights; both are needed,
    // because the edits never touch Metric3D directly.
    if (ok && geom_.Is3D) {
      TDoubleCont z;
      for (double h : heights_) z.AddVal(h);
      ok = geom_.Metric3D.CopyFrom2D_Z(geom_.Metric, z);
    }
    // After a failed rebuild nothing is written; both failures lead to the same message.
    if (ok && geom_.Write(sf)) return true;
    const std::string file =
        ListShownMap >= 1 && ListShownMap <= Project.Count ? Project.ElProject[ListShownMap].FileName : std::string();
    TellEditFailure(kCantWriteObjectText + file);
    return false;
  });
}

void TListPage::FillMetricTable() {
  ListMetric->Clear();
  ListMetric->BeginUpdate();
  const bool dms = RadioFormat->ItemIndex() == kFmtDegMinSec;
  // Counts points across all parts, while the caption shows part and point. With parts of 5 and 4
  // points the row "2-1" is point 6 and has row index 5, so row r stands for point r + 1 in the
  // edit methods.
  int32_t g = 0;
  for (int p = 1; p <= geom_.Metric.CountPoly(); ++p)
    for (int i = 1; i <= geom_.Metric.GetArrCountVal(p); ++i) {
      ++g;
      TPointDouble pt = geom_.Metric.GetMetricVal(g);
      ConvertForDisplay(pt, ListCoordConv);
      ui::ListItem* it = ListMetric->Add();
      it->SetCaption(std::to_string(p) + "-" + std::to_string(i));
      it->AddSubItem(dms ? DegMinSecCell(pt.X) : GeneralFloatText(pt.X));
      it->AddSubItem(dms ? DegMinSecCell(pt.Y) : GeneralFloatText(pt.Y));
      if (ListShownDim > 2 && size_t(g) <= heights_.size()) it->AddSubItem(GeneralFloatText(heights_[size_t(g - 1)]));
    }
  ListMetric->EndUpdate();
}

// Rows count from 0, and -1 means none is chosen; callers test for that before adding 1 to get the
// point number.
int32_t TListPage::ChosenMetricRow() const {
  const ui::ListItem* it = ListMetric->Selected();
  return it != nullptr ? it->Index() : -1;
}

// The arguments come in the order Z, Y, X, the reverse of the usual one. X is the latitude or
// northing and Y the longitude or easting.
void TListPage::FillPointDialog(double Z, double Y, double X) {
  TQCoordForm& f = *QCoordForm;
  // All fields are reset first, so the panel not in use holds no numbers from an earlier point.
  for (ui::Edit* e : {f.EditX, f.EditY, f.EditZ, f.EditLatSec, f.EditLonSec, f.EditZ2}) e->SetText("0.0");
  for (ui::Edit* e : {f.EditLatDeg, f.EditLatMin, f.EditLonDeg, f.EditLonMin}) e->SetText("0");
  const bool dms = RadioFormat->ItemIndex() == kFmtDegMinSec;
  f.PanelDegrees->SetEnabled(dms);
  f.PanelPlane->SetEnabled(!dms);
  const std::string z = sys::FormatShortest(Z);
  if (dms) {
    double d = 0, m = 0, s = 0;
    // The dialog holds the seconds to full precision.
    DegToDegMinSec(std::fabs(X), d, m, s);
    // The sign goes separately from the whole degrees: -0.5 splits into 0 degrees and 30 minutes,
    // and a plain 0 could not carry the minus.
    f.EditLatDeg->SetText(DegreesText(TDegMinSec{std::signbit(X) && X != 0, int64_t(d), 0, 0}));
    f.EditLatMin->SetText(std::to_string(int64_t(m)));
    f.EditLatSec->SetText(sys::FormatShortest(s));
    DegToDegMinSec(std::fabs(Y), d, m, s);
    f.EditLonDeg->SetText(DegreesText(TDegMinSec{std::signbit(Y) && Y != 0, int64_t(d), 0, 0}));
    f.EditLonMin->SetText(std::to_string(int64_t(m)));
    f.EditLonSec->SetText(sys::FormatShortest(s));
    f.EditZ2->SetText(z);
  } else {
    f.EditX->SetText(sys::FormatShortest(X));
    f.EditY->SetText(sys::FormatShortest(Y));
    f.EditZ->SetText(z);
  }
  f.EditZ->SetEnabled(ListShownDim > 2);
  f.EditZ2->SetEnabled(ListShownDim > 2);
}

bool TListPage::ReadPointDialog(TPointDouble& Point, double& Z) {
  TQCoordForm& f = *QCoordForm;
  // For an object without heights Z stays zero and the height field is not read, so its text
  // cannot cause a refusal.
  Z = 0;
  if (RadioFormat->ItemIndex() == kFmtDegMinSec) {
    if (!ReadDegMinSec(f.EditLatDeg->Text(), f.EditLatMin->Text(), f.EditLatSec->Text(), Point.X) ||
        !ReadDegMinSec(f.EditLonDeg->Text(), f.EditLonMin->Text(), f.EditLonSec->Text(), Point.Y))
      return false;
    return ListShownDim <= 2 || sys::ParseDoubleText(f.EditZ2->Text(), Z, true);
  }
  // On false Point may already be partly filled, so callers must drop it.
  return sys::ParseDoubleText(f.EditX->Text(), Point.X, true) && sys::ParseDoubleText(f.EditY->Text(), Point.Y, true) &&
         (ListShownDim <= 2 || sys::ParseDoubleText(f.EditZ->Text(), Z, true));
}

bool TListPage::InsertWorkPoint(int32_t Index, const TPointDouble& P, double Z, bool ToLastPart) {
  // With ToLastPart the metric ignores Index, but the height list still uses it. The caller has to
  // pass the point count plus 1 to keep them in step.
  const bool ok = ToLastPart ? geom_.Metric.AddPointToLastSubObj(P) : geom_.Metric.InsertPoint(Index, P);
  if (!ok) return false;
  // Index counts from 1 and the list from 0: point 3 goes in at offset 2. The limit turns a
  // position past the end into an append.
  heights_.insert(heights_.begin() + std::min<size_t>(size_t(Index - 1), heights_.size()), Z);
  return true;
}

void TListPage::MetricDel() {
  const int32_t r = ChosenMetricRow();
  // An object keeps at least one point: the last one is not deleted.
  if (r < 0 || geom_.Metric.CountPoints() <= 1) return;
  if (!geom_.Metric.DelPoint(r + 1)) return;
  // Only after the metric has accepted the deletion, or heights and points would no longer match.
  heights_.erase(heights_.begin() + r);
  WriteAndShow(r);
}

bool TListPage::AskNewPoint(TPointDouble& P, double& Z) {
  if (QCoordForm == nullptr) return false;
  FillPointDialog(0, 0, 0);
  // A cancelled dialog and an unreadable number both end the command before the geometry is
  // touched.
  if (QCoordForm->ShowModal() != ui::mrOk || !ReadPointDialog(P, Z)) return false;
  // The person types in the displayed system; the geometry holds stored coordinates.
  ConvertFromDisplay(P, ListCoordConv);
  return true;
}

void TListPage::WriteAndShow(int32_t Row) {
  // A geometry the map refused is told and not shown as if written: the
  // map's own is shown again (none when that cannot be read either).
  if (!WriteWorkGeometry()) {
    // The working copy still carries the refused change, so it is read again from the map; failing
    // that, it is emptied together with its heights.
    if (!ReadWorkGeometry()) {
      geom_.Metric.Clear();
      heights_.clear();
    }
  }
  FillMetricTable();
  const int32_t n = ListMetric->Count();
  // After deleting the last of 5 points Row is 4 but only 4 rows remain, so row 3 is chosen.
  if (n > 0) ListMetric->Item(std::clamp(Row, 0, n - 1))->SetSelected(true);
}

void TListPage::MetricIns() {
  const int32_t r = ChosenMetricRow();
  TPointDouble p{};
  double z = 0;
  // Row r is point r + 1, so inserting at that number puts the new point before the chosen one,
  // and it then stands in row r itself.
  if (r < 0 || !AskNewPoint(p, z) || !InsertWorkPoint(r + 1, p, z, false)) return;
  WriteAndShow(r);
}

void TListPage::MetricAdd() {
  TPointDouble p{};
  double z = 0;
  // An empty table means no geometry was loaded, so there is no last part to extend.
  if (ListMetric->Count() == 0 || !AskNewPoint(p, z)) return;
  if (!InsertWorkPoint(geom_.Metric.CountPoints() + 1, p, z, true)) return;
  // The table has not been refilled yet: its old count, say 4, is exactly the row index of the new
  // fifth point.
  WriteAndShow(ListMetric->Count());
}

void TListPage::MetricEdit() {
  const int32_t r = ChosenMetricRow();
  if (r < 0 || QCoordForm == nullptr) return;
  const TPointDouble stored = geom_.Metric.GetMetricVal(r + 1);
  TPointDouble shown = stored;
  ConvertForDisplay(shown, ListCoordConv);
  const double z0 = size_t(r) < heights_.size() ? heights_[size_t(r)] : 0;
  FillPointDialog(z0, shown.Y, shown.X);
  // Left at zeros and filled from the dialog's own text, so that rounding in that text affects
  // both sides of the comparison below alike.
  TPointDouble filled{};
  double zFilled = 0;
  // The text just filled in reads back; should it not, "filled" stays apart
  // from any typed point, which is then converted as typed.
  (void)ReadPointDialog(filled, zFilled);
  if (QCoordForm->ShowModal() != ui::mrOk) return;
  TPointDouble p{};
  double z = 0;
  if (!ReadPointDialog(p, z)) return;
  // Coordinates accepted as shown keep the stored point exactly: the way
  // to the display and back is not exact.
  if (p.X == filled.X && p.Y == filled.Y) {
    p = stored;
  } else {
    ConvertFromDisplay(p, ListCoordConv);
  }
  geom_.Metric.SetMetricVal(r + 1, p);
  // Taken even when the coordinates were left alone, so a height can be changed without moving the
  // point.
  if (ListShownDim > 2 && size_t(r) < heights_.size()) heights_[size_t(r)] = z;
  WriteAndShow(r);
}

void TListPage::MetricDist() {
  const int32_t r = ChosenMetricRow();
  if (r < 0) return;
  // The first point has no previous one from which a distance could be measured.
  if (r == 0) {
    ui::MessageBox(kDistFirstPointText);
    return;
  }
  if (GetParamForm == nullptr) return;
  GetParamForm->Label1->SetCaption("Дистанция [м]");
  GetParamForm->Edit1->SetText("100");
  if (GetParamForm->ShowModal() != ui::mrOk) return;
  double d = 0;
  if (!sys::ParseDoubleText(GetParamForm->Edit1->Text(), d, true)) return;
  TPolyMetric pair;
  // In point numbers r is the previous point and r + 1 the chosen one; they become points 1 and 2
  // of the pair.
  const TPointDouble pts[2] = {geom_.Metric.GetMetricVal(r), geom_.Metric.GetMetricVal(r + 1)};
  const int32_t two = 2;
  if (!pair.SetMetric(pts, &two, 1)) return;
  TGaussZone zone;
  // The distance is in metres, so degrees are first taken to the plane, in the zone of the
  // previous point; stored metres are used as they are.
  if (!MetricCoords && !zone.To(pair)) return;
  TPointDouble moved{};
  if (!CalcPointAtDist(pair.GetMetricVal(1), pair.GetMetricVal(2), d, moved)) return;
  pair.SetMetricVal(2, moved);
  if (!MetricCoords && !zone.Back(pair)) return;
  // Only the moved point is taken from the pair. The previous point keeps its stored value,
  // untouched by the conversion there and back.
  geom_.Metric.SetMetricVal(r + 1, pair.GetMetricVal(2));
  WriteAndShow(r);
}

// --- the preview -----------------------------------------------------------------------

void TListPage::PaintPreview() {
  gdi::Canvas& c = Preview->Canvas();
  const int w = Preview->Width(), h = Preview->Height();
  c.brush = gdi::Brush{kPreviewBackground};
  c.FillRect(gdi::Rect{0, 0, w, h});
  int32_t map = 0, rec = 0;
  // The background is already painted, so each early return leaves an empty box and not the
  // drawing of another object.
  if (!ChosenObject(map, rec)) return;
  ISFFile* sf = SelMap(map);
  TPolyMetric m;
  if (sf == nullptr || !sf->GetNumbObject(rec) || !GetObjMetric(sf, m) || m.CountPoints() < 1) return;
  int32_t loc = sf->GetLoc();
  ConvertLocToBase(loc);
  const bool projected = CheckProjected->Checked();
  // Degrees that cannot be taken to the plane have no preview to draw.
  if (projected && !MetricCoords && !m.Trans_BL_XY(-1)) return;
  TGabarit g{};
  if (!m.CalcGabarit(g)) return;
  const TPointDouble p1 = m.GetMetricVal(1);
  double dx = g.Xmax - g.Xmin, dy = g.Ymax - g.Ymin;
  // These cases give a flat extent some width, since a zero side would leave no usable frame. A
  // point gets 1 unit on each side. A caption line with dx 10 and dy 100 gets X from 25 below its
  // first point to 25 above it.
  if (m.CountPoints() == 1) {
    g = TGabarit{p1.X - 1, p1.Y - 1, p1.X + 1, p1.Y + 1};
  } else if (loc == 4 && dx * 3 < dy) {
    g.Xmin = p1.X - dy / 4;
    g.Xmax = p1.X + dy / 4;
  } else if (dx == 0 && dy == 0) {
    g = TGabarit{p1.X - 1, p1.Y - 1, p1.X + 1, p1.Y + 1};
  } else if (dx == 0) {
    g.Xmin = p1.X - dy / 4;
    g.Xmax = p1.X + dy / 4;
  } else if (dy == 0) {
    g.Ymin = p1.Y - dx / 4;
    g.Ymax = p1.Y + dx / 4;
  }
  dx = g.Xmax - g.Xmin;
  dy = g.Ymax - g.Ymin;
  // X points up the box and Y across, so dx is measured against the height. The larger ratio is
  // used so that both sides fit: in a 540 by 380 box, dx 680 and dy 500 give 2 and 1, hence s = 2
  // and a drawing 250 wide and 340 high.
  const double s = std::max(dx / (h - 2 * kPreviewMargin), dy / (w - 2 * kPreviewMargin));
  // Written as a negated test so that a NaN is refused too; the divisions below need a positive
  // finite scale.
  if (!(s > 0) || !std::isfinite(s)) return;
  const double m0 = kPreviewMargin;
  TArrPointsXY target{}, source{};
  target.Count = source.Count = 4;
  // The corners run in the same order in both sets: Xmax goes with the top margin and Ymin with
  // the left one, which puts north at the top.
  const double sx[4] = {g.Xmax, g.Xmax, g.Xmin, g.Xmin}, sy[4] = {g.Ymin, g.Ymax, g.Ymax, g.Ymin};
  const double tx[4] = {m0, m0 + dy / s, m0 + dy / s, m0}, ty[4] = {m0, m0, m0 + dx / s, m0 + dx / s};
  for (int i = 0; i < 4; ++i) {
    source.X[i] = sx[i];
    source.Y[i] = sy[i];
    target.X[i] = tx[i];
    target.Y[i] = ty[i];
  }
  KoefAfType k{};
  if (!CalcKoefAf(target, source, k)) return;
  // The marking switch is shared with other drawing. It is set for this one object and put back
  // afterwards, with no return in between.
  const bool marks = VertexMarking;
  VertexMarking = CheckMarks->Checked();
  TStrokeGraph style{};
  GetObjectStyle(map, rec, MainClassifier, style);
  DrawMapObject(map, rec, k, 0, style, projected, false, false, TRect{0, 0, w, h}, 0, 0, c);
  VertexMarking = marks;
}

// --- object commands --------------------------------------------------------------------

void TListPage::UnselectObject() {
  int32_t map = 0, rec = 0;
  if (!ChosenObject(map, rec)) return;
  // Remembered before the refill so that the next object moves up into the choice: with row 4 of 5
  // removed, row 3 is chosen.
  const int32_t row = ListObjects->ItemIndex();
  (void)CommitListAttrEdits();  // a failed write is told, its edit dropped
  // The candidate list is shared by the selection commands, so leftovers must go first, or they
  // would be taken out of the selection too.
  ClearCandidates();
  AddCandidate(rec, map);
  RemoveCandidatesFromSelection();
  FillList();
  ChooseRow(std::min(row, Rows.Count() - 1));
  RequestMainWindow();
}

void TListPage::KeepOnlyObject() {
  int32_t map = 0, rec = 0;
  if (!ChosenObject(map, rec) || SelObjects == nullptr) return;
  (void)CommitListAttrEdits();  // a failed write is told, its edit dropped
  ClearCandidates();
  for (int32_t i = 1; i <= SelObjects->Count(); ++i) {
    const TPoint p = SelObjects->GetVal(i);
    // A selection entry keeps the record in X and the map in Y. Both must differ from none of the
    // chosen pair for it to stay, since record numbers repeat between maps.
    if (p.X != rec || p.Y != map) AddCandidate(p.X, p.Y);
  }
  RemoveCandidatesFromSelection();
  FillList();
  ChooseRow(0);
  RequestMainWindow();
}

void TListPage::DeleteObjectFromMap() {
  int32_t map = 0, rec = 0;
  if (!ChosenObject(map, rec)) return;
  ISFFile* sf = SelMap(map);
  if (sf == nullptr) return;
  // A deletion the map refuses is told, and the object stays listed.
  if (!RunMapEdit(map, [&] {
        if (sf->DelNumbObject(rec)) return true;
        TellEditFailure(kNotDeletedText + Project.ElProject[map].FileName);
        return false;
      }))
    return;
  // UnselectObject commits pending edits first. An edit to the object just deleted must be
  // forgotten before that, while one for another object is still written there.
  if (pendingMap_ == map && pendingRec_ == rec) ForgetPendingEdit();
  UnselectObject();
  RequestMainWindow();
}

void TListPage::ShowOnMap() {
  int32_t map = 0, rec = 0;
  // An object that cannot be reached any more shows nothing.
  if (ChosenObject(map, rec)) (void)ShowSelectedOnMap(map, rec, 1);
}

bool ShowSelectedOnMap(int32_t Map, int32_t Record, int32_t Vertex) {
  TElSpis e{};
  e.NumbMapInProject = Map;
  e.NumbZap = Record;
  e.NumbVertex = Vertex;
  // The view has to reach the object before the highlight is drawn, because the drawing uses the
  // map's current screen coefficients.
  if (!ShowObjectPoint(e, MainPaintBox)) return false;
  // The highlight goes onto the map window's surface, when there is one.
  if (MainPaintBox == nullptr) return true;
  const int32_t scale = UsableMapScale(Project.ElProject[Map].BaseSF.Scale);
  DrawMapObject(Map, Record, Project.ElProject[Map].KoefLocScr, scale, TStrokeGraph{}, false, true, true,
                TRect{0, 0, MainPaintBox->Width(), MainPaintBox->Height()}, 0, 0, MainPaintBox->Canvas());
  return true;
}

void TListPage::DeleteObjectAttributes() {
  int32_t map = 0, rec = 0;
  if (!ChosenObject(map, rec)) return;
  ISFFile* sf = SelMap(map);
  // Makes the record current, since the deletion below works on the current object.
  if (sf == nullptr || !sf->GetNumbObject(rec)) return;
  (void)RunMapEdit(map, [&] {  // false: told, and the map as it was
    if (sf->DelAllHaracter()) return true;
    TellEditFailure(kCantWriteAttrsText + Project.ElProject[map].FileName);
    return false;
  });
}
