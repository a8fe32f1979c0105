/*
 * Holds the reference points of one chosen raster and moves them between its ".corners" file, the
 * list rows, the edit fields and the solver OrientPriv. The row texts are the working data: typed
 * or picked values land in the fields, go into the row through SpeedButton1Click and reach the
 * file through SaveRefPointsToCorners, which parses the rows again. Residuals compare the row
 * texts with CurrRaster, so after a save the raster is reloaded before they are computed anew.
 * Pick mode and the kind of point expected next are kept outside the form, in RefPointPickMode and
 * RefPointPickRaster.
 */
#include "landscribe/raster/georef/RastrPrivForm.h"

#include <array>
#include <cmath>
#include <vector>

#include "geokern/api/coords.h"
#include "geokern/api/raster.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapview/render/RasterLayer.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/RasterWorkObjects.h"
#include "landscribe/raster/dialogs/RastrDialogs.h"
#include "landscribe/raster/georef/SideFiles.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

TRastrPrivForm* RastrPrivForm = nullptr;

namespace {

// List columns after the caption: Xmap, Ymap, Zmap, Xрастр, Yрастр, Q, del X, del Y.
enum { kSubXmap = 0, kSubYmap, kSubZmap, kSubXr, kSubYr, kSubQ, kSubDelX, kSubDelY };

bool Number(const std::string& Text, double& V) { return sys::ParseDoubleText(Text, V, true); }

void NotANumber(const std::string& Text) {
  ui::MessageBox("'" + Text + "' is not a valid floating point value", "", ui::MsgKind::Error, ui::MsgButtons::Ok);
}

// The four values of a row (Xmap, Ymap, Xрастр, Yрастр); false after the
// message when one is not a number.
bool RowValues(const ui::ListItem& It, double V[4]) {
  // Zmap and Q are left out, since neither the residuals nor the four-column file uses them; a bad
  // text there stops neither.
  const int subs[4] = {kSubXmap, kSubYmap, kSubXr, kSubYr};
  for (int i = 0; i < 4; ++i)
    if (!Number(It.SubItem(subs[i]), V[i])) {
      NotANumber(It.SubItem(subs[i]));
      return false;
    }
  return true;
}

// Two decimals; a residual that rounds to nothing shows no sign.
std::string Residual(double v) {
  // For example, -0.004 prints as "-0.00" and becomes "0.00", while -0.006 stays "-0.01".
  std::string t = sys::FormatC("%.2f", v);
  return t == "-0.00" ? "0.00" : t;
}

// Gives back the one reference held on the corners table and clears the pointer, so a second call
// does nothing.
void ReleaseCorners() {
  if (RasterCorners != nullptr) RasterCorners->Release();
  RasterCorners = nullptr;
}

// The opened georeference gives (northing, easting) for every raster; the
// ".corners" of a raster other than ".frm" holds easting first, and so do
// the dialog's rows.
bool CornersSwapped() { return RastrProject.CountRastrs >= 1 && !RastrProject.ElRastrs[1].FlagFrm; }

}  // namespace

TRastrPrivForm::TRastrPrivForm() {
  SetCaption("Привязочные точки");
  SetClientSize(780, 420);
  ListView1 = new ui::ListView(this);
  ListView1->SetBounds(0, 0, 780, 230);
  const std::pair<const char*, int> cols[] = {{"ID", 40},     {"Xmap", 110},   {"Ymap", 110},
                                              {"Zmap", 70},   {"Xрастр ", 70}, {"Yрастр", 70},
                                              {"Q", 50},      {"del X", 70},   {"del Y", 70}};
  for (auto [c, w] : cols) ListView1->AddColumn(c, w);
  ListView1->OnSelectItem = [this](ui::ListItem*, bool sel) {
    if (sel) ListView1Change();
  };
  // The table holds the addresses of the member pointers, so the loop both creates each control
  // and stores it in its member.
  const std::pair<ui::LabeledEdit**, const char*> edits[] = {{&ID, "ID"},         {&Xmap, "Xmap"},     {&Ymap, "Ymap"},
                                                             {&Zmap, "Zmap"},     {&Xrastr, "Xrastr"}, {&Yrastr, "Yrastr"},
                                                             {&Q, "Q"}};
  int x = 8;
  for (auto [e, label] : edits) {
    *e = new ui::LabeledEdit(this, label);
    // ID and Q get 50 pixels, the map coordinates 120 and the rest 80, with 8 between them: ID
    // starts at 8, Xmap at 8 + 50 + 8 = 66, Ymap at 66 + 120 + 8 = 194.
    const int w = (e == &ID || e == &Q) ? 50 : (e == &Xmap || e == &Ymap) ? 120 : 80;
    (*e)->SetBounds(x, 252, w, 21);
    x += w + 8;
  }
  ID->SetReadOnly(true);
  const std::pair<ui::SpeedButton**, const char*> buttons[] = {{&SpeedButton1, "Внести исправления"},
                                                               {&SpeedButton2, "Удалить точку"},
                                                               {&SpeedButton3, "Добавить точку"},
                                                               {&SpeedButton6, "Показать точку"},
                                                               {&SpeedButton7, "Пересчитать привязку"}};
  x = 8;
  for (auto [b, caption] : buttons) {
    *b = new ui::SpeedButton(this);
    (*b)->SetCaption(caption);
    (*b)->SetBounds(x, 284, 148, 25);
    x += 154;
  }
  SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
  SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
  SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
  SpeedButton6->OnClick = [this] { SpeedButton6Click(); };
  SpeedButton7->OnClick = [this] { SpeedButton7Click(); };
  CheckBox1 = new ui::CheckBox(this, "Режим указания");
  CheckBox1->SetBounds(8, 326, 140, 17);
  CheckBox1->OnClick = [this] { CheckBox1Click(); };
  RadioGroup1 = new ui::RadioGroup(this, " Текущее указание ");
  RadioGroup1->SetBounds(156, 316, 200, 70);
  RadioGroup1->SetItems({"на карте", "на растре"});
  RadioGroup1->SetItemIndex(0);
  RadioGroup1->SetEnabled(false);
  RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
  RadioGroup2 = new ui::RadioGroup(this, " del X, del Y ");
  RadioGroup2->SetBounds(366, 316, 200, 70);
  RadioGroup2->SetItems({"[м] местн.", "[pix] растра"});
  // The index is set before the handler is attached, so this first choice cannot start a residual
  // computation on a half-built form.
  RadioGroup2->SetItemIndex(0);
  RadioGroup2->OnClick = [this] { RadioGroup2Click(); };
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->AddPanel("", 300);
  OnShow = [this] { FormShow(); };
  // The CloseAction is ignored, so FormClose can ask about saving but cannot keep the dialog open.
  OnClose = [this](ui::CloseAction&) { FormClose(); };
}

void ShowRefPoints() {
  if (RastrPrivForm != nullptr) RastrPrivForm->SpeedButtonPrivClick();
}

// RefPointPickRaster still has its old value here, so the group is set to the opposite choice, the
// one for the next click: after a raster pick (flag true) it shows index 0, "на карте". PickOnMap
// turns the flag over first and therefore maps it to the index the other way round.
void TRastrPrivForm::SetRefPointFromMapWindow(bool RasterPoint, double A, double B) {
  WriteMapWindowPick(RasterPoint, A, B);
  RadioGroup1->SetItemIndex(RefPointPickRaster ? 0 : 1);
}

// Nothing is touched until a valid raster number, counted from 1, has been chosen. Then the
// corners table, RasterName, OrientPriv and the list are replaced in turn, so that they all
// describe the same raster when the dialog appears.
void TRastrPrivForm::SpeedButtonPrivClick() {
  if (RastrProject.CountRastrs < 1) return;
  int32_t n = 0;
  if (!ChooseRaster(n) || n < 1 || n > RastrProject.CountRastrs) return;
  const TElRastrs& e = RastrProject.ElRastrs[n];
  // Released before the question below: answering No leaves no corners table, but the old list and
  // RasterName stay, and saving needs only those because it builds a new table.
  ReleaseCorners();
  if (e.FRaster != nullptr && e.FRaster->IsReady()) {
    RasterCorners = CreateCoords(CornersName(e.FileName).c_str(), 4);
  } else if (ui::MessageBox(kNoRefPointsCreate, "", ui::MsgKind::Confirmation, ui::MsgButtons::YesNo) != ui::mrYes) {
    return;
  }
  // Null here means either a Yes to the question or no table for the file; both start from an
  // empty four-column table.
  if (RasterCorners == nullptr) RasterCorners = CreateCoords(nullptr, 4);
  // This is the reference that ReleaseCorners later gives back.
  if (RasterCorners != nullptr) RasterCorners->AddRef();
  RasterName = e.FileName;
  OrientPriv->ClearAll();
  const int32_t rows = RasterCorners != nullptr ? RasterCorners->GetRowCount() : 0;
  for (int32_t i = 0; i < rows; ++i) {
    // A row holds Xmap, Ymap, Xрастр, Yрастр, while OpoznRec takes the photo pair first, hence the
    // order 2, 3, 0, 1. The file has no column for height or weight, so each loaded point starts
    // with Zmap 0 and Q 1.
    const double* r = RasterCorners->GetRow(i);
    (void)OrientPriv->AddOpozn(OpoznRec{i + 1, r[2], r[3], r[0], r[1], 0.0, 1.0});  // appends; never refused
  }
  ListView1->BeginUpdate();
  ListView1->Clear();
  for (const OpoznRec& p : OrientPriv->OpoznTable.OpoznArr) {
    ui::ListItem* it = ListView1->Add();
    it->SetCaption(std::to_string(p.ID));
    it->AddSubItem(sys::FormatC("%.7f", p.Xmap));
    it->AddSubItem(sys::FormatC("%.7f", p.Ymap));
    it->AddSubItem(sys::FormatC("%.3f", p.Zmap));
    it->AddSubItem(sys::FormatC("%.3f", p.Xfoto));
    it->AddSubItem(sys::FormatC("%.3f", p.Yfoto));
    it->AddSubItem(sys::FormatC("%.3f", p.Q));
    // Placeholders for del X and del Y, so that the row has its eight subitems before
    // ComputeRefPointResiduals writes to indices 6 and 7.
    it->AddSubItem("  ");
    it->AddSubItem("  ");
  }
  ListView1->EndUpdate();
  Show();
}

// A list just shown counts as unchanged; selecting its first row also fills the fields and
// computes the residuals through ListView1Change.
void TRastrPrivForm::FormShow() {
  Changed = false;
  SelectRow(0);
}

// An index outside the list only clears the selection and leaves the edit fields alone. That
// happens with -1 after the first row is deleted, and with 0 on an empty list.
void TRastrPrivForm::SelectRow(int32_t Index) {
  for (int i = 0; i < ListView1->Count(); ++i) ListView1->Item(i)->SetSelected(i == Index);
  if (Index >= 0 && Index < ListView1->Count()) {
    ListView1Change();
    ListView1->SetFocus();
  }
}

void TRastrPrivForm::ListView1Change() {
  ui::ListItem* it = ListView1->Selected();
  if (it == nullptr) return;
  ID->SetText(it->Caption());
  // The order must match kSubXmap to kSubQ (0 to 5), because the loop index is also the column;
  // SpeedButton1Click relies on the same order to write back.
  ui::LabeledEdit* e[6] = {Xmap, Ymap, Zmap, Xrastr, Yrastr, Q};
  for (int i = 0; i < 6; ++i) e[i]->SetText(it->SubItem(i));
  (void)ComputeRefPointResiduals();  // a text that is not a number was told
}

// A residual is the row's value minus the one the georeference predicts from the row's other pair.
// Without a ready, georeferenced raster the result is true and the columns stay as they are. A
// text that is not a number ends the loop at its row, with the rows above already updated.
bool TRastrPrivForm::ComputeRefPointResiduals() {
  if (!RastrHasGeoRef || CurrRaster == nullptr || !CurrRaster->IsReady()) return true;
  const bool swap = CornersSwapped();
  for (int i = 0; i < ListView1->Count(); ++i) {
    ui::ListItem& it = *ListView1->Item(i);
    if (it.SubItems().size() <= 4) continue;
    double v[4];
    if (!RowValues(it, v)) return false;
    double dx = 0, dy = 0;
    if (RadioGroup2->ItemIndex() == 1) {  // "[pix] растра"
      // The row's pair is put into the georeference's axis order before the call: with swap, Xmap
      // 500 and Ymap 9000 go in as (9000, 500).
      base::VERTEX m{swap ? v[1] : v[0], swap ? v[0] : v[1]}, px{};
      if (!CurrRaster->XY2ColRow(&px, &m, 1)) continue;
      dx = v[2] - px.x, dy = v[3] - px.y;
    } else {
      base::VERTEX px{v[2], v[3]}, m{};
      // A row that cannot be transformed keeps its previous residual texts, and the loop goes on
      // with the next.
      if (!CurrRaster->ColRow2XY(&m, &px, 1)) continue;
      // Here the swap follows the transform and brings the result into the row's order: (9000,
      // 498) becomes (498, 9000), so a row with Xmap 500 shows del X 2.00.
      if (swap) std::swap(m.x, m.y);
      dx = v[0] - m.x, dy = v[1] - m.y;
    }
    it.SetSubItem(kSubDelX, Residual(dx));
    it.SetSubItem(kSubDelY, Residual(dy));
  }
  return true;
}

// Writes the rows in list order into a new table and then refills OrientPriv from the same values.
// If a text is bad or the file cannot be written, RastrHasGeoRef and OrientPriv stay unchanged.
bool TRastrPrivForm::SaveRefPointsToCorners() {
  if (RasterName.empty()) return false;
  // Every row is read first, so that a bad text leaves the file as it was.
  std::vector<std::array<double, 4>> rows;
  for (int i = 0; i < ListView1->Count(); ++i) {
    double v[4];
    if (!RowValues(*ListView1->Item(i), v)) return false;
    rows.push_back({v[0], v[1], v[2], v[3]});
  }
  ReleaseCorners();
  RasterCorners = CreateCoords(nullptr, 4);
  if (RasterCorners == nullptr) return false;
  RasterCorners->AddRef();
  RasterCorners->Clear();
  for (const auto& r : rows) RasterCorners->AddRow(r.data());
  if (!RasterCorners->Save(CornersName(RasterName).c_str())) {
    ui::MessageBox("Не могу записать файл " + CornersName(RasterName), "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  RastrHasGeoRef = true;
  if (MyRastrForm != nullptr) MyRastrForm->SpeedButtonUnion->SetEnabled(true);
  // The orientation solver works with the points as saved.
  OrientPriv->ClearOpozn();
  // Points are numbered afresh from 1 by position, whatever their captions say, and take height
  // and weight from the list, since the file does not carry them.
  for (int i = 0; i < ListView1->Count(); ++i) {
    const ui::ListItem& it = *ListView1->Item(i);
    double z = 0, q = 1;
    Number(it.SubItem(kSubZmap), z);
    Number(it.SubItem(kSubQ), q);
    const auto& r = rows[size_t(i)];
    (void)OrientPriv->AddOpozn(OpoznRec{i + 1, r[2], r[3], r[0], r[1], z, q});  // appends; never refused
  }
  return true;
}

// Typed or picked values stay in the fields until this copies them, and selecting another row
// first overwrites them. The texts are copied unparsed, so a wrong number is reported only by the
// next residual computation or save.
void TRastrPrivForm::SpeedButton1Click() {
  ui::ListItem* it = ListView1->Selected();
  if (it == nullptr) return;
  ui::LabeledEdit* e[6] = {Xmap, Ymap, Zmap, Xrastr, Yrastr, Q};
  for (int i = 0; i < 6; ++i) it->SetSubItem(i, e[i]->Text());
  Changed = true;
}

void TRastrPrivForm::SpeedButton2Click() {
  ui::ListItem* it = ListView1->Selected();
  if (it == nullptr) return;
  const int idx = it->Index();
  ListView1->Delete(idx);
  SelectRow(idx - 1);
  Changed = true;
}

void TRastrPrivForm::SpeedButton3Click() {
  ui::ListItem* it = ListView1->Add();
  // The count already includes the new row, so the first point of an empty list gets "1".
  it->SetCaption(std::to_string(ListView1->Count()));
  for (const char* v : {"0.0", "0.0", "0.0", "0", "0", "1.0", "0", "0"}) it->AddSubItem(v);
  SelectRow(ListView1->Count() - 1);
  Changed = true;
}

// Centres the selected point in the raster window if that is visible, otherwise in the main map
// window, and marks the centre of the box. The frames are drawn last, because the picture would
// cover them.
void TRastrPrivForm::SpeedButton6Click() {
  ui::ListItem* it = ListView1->Selected();
  if (it == nullptr) return;
  double xr, yr;
  if (!Number(it->SubItem(kSubXr), xr)) return NotANumber(it->SubItem(kSubXr));
  if (!Number(it->SubItem(kSubYr), yr)) return NotANumber(it->SubItem(kSubYr));
  const double px = std::nearbyint(xr), py = std::nearbyint(yr);
  const bool inRaster = MyRastrForm != nullptr && MyRastrForm->Visible();
  ui::PaintBox* box = inRaster ? MyRastrForm->PaintBox1 : MainPaintBox;
  if (box == nullptr) return;
  const int32_t hw = box->Width() / 2, hh = box->Height() / 2;
  auto Origin = [](double p, int32_t half, int32_t step) {
    // Turns the wanted centre p into the first pixel shown. A positive step is screen pixels per
    // raster pixel, a negative one raster pixels per screen pixel, and 0 and -1 count as one to
    // one. With p = 1000 and half = 200, step 2 gives 1000 - 100 = 900 and step -4 gives 1000 -
    // 800 = 200.
    if (step == 0 || step == -1) step = 1;
    return int32_t(step > 0 ? p - half / step : p - double(half) * -step);
  };
  if (inRaster) {
    // The raster window's own view follows, so that it stays in step.
    RastrWinCol = Origin(px, hw, RastrWinZoom);
    RastrWinRow = Origin(py, hh, RastrWinZoom);
    MyRastrForm->Redraw();
    box->Canvas().Draw(0, 0, *MyRastrForm->RastrBackBuffer);
  } else {
    const int32_t oldX = XRastrBeg, oldY = YRastrBeg;
    XRastrBeg = Origin(px, hw, RastrScale);
    YRastrBeg = Origin(py, hh, RastrScale);
    if (!CalcRasterViewCoefs()) {
      // The plane transform stays as it was, so the raster stays with it.
      XRastrBeg = oldX;
      YRastrBeg = oldY;
    }
    // Fails only for a map whose corners are degenerate, whatever the view.
    (void)CalcMapCoefs();
    // False only outside raster mode or for a window of no size: nothing to draw then.
    (void)RedrawWithRasters();
  }
  gdi::Canvas& c = box->Canvas();
  c.brush.color = gdi::clRed;
  c.FrameRect(gdi::Rect{hw - 1, hh - 1, hw + 2, hh + 2});
  c.brush.color = gdi::clLime;
  c.FrameRect(gdi::Rect{hw - 2, hh - 2, hw + 3, hh + 3});
  ShownX = hw, ShownY = hh;
}

// The order matters: the file is written first, the raster then reloads, and only after that do
// the residuals and the picture use the new georeference. A failed save stops before any of this.
void TRastrPrivForm::SpeedButton7Click() {
  if (!SaveRefPointsToCorners()) return;
  // False when the points saved give no georeference yet (too few of them):
  // the raster's IsReady then says so to everything that places it.
  if (CurrRaster != nullptr) (void)!CurrRaster->Reload();
  (void)ComputeRefPointResiduals();  // the texts were read as numbers by the save just made
  // False only outside raster mode or for a window of no size: nothing to draw then.
  (void)RedrawWithRasters();
}

void TRastrPrivForm::CheckBox1Click() {
  RefPointPickMode = CheckBox1->Checked();
  RadioGroup1->SetEnabled(RefPointPickMode);
  if (RefPointPickMode && RadioGroup1->ItemIndex() == 1) RefPointPickRaster = true;
}

// Pick mode ends before the question is asked, so the dialog takes no picks from then on.
// Answering No drops only the Changed mark; the edited rows stay in the list until points are
// loaded again.
void TRastrPrivForm::FormClose() {
  RefPointPickMode = false;
  CheckBox1->SetChecked(false);
  if (Changed && ui::MessageBox(kRefPointsChangedSave, "", ui::MsgKind::Confirmation, ui::MsgButtons::YesNo) == ui::mrYes)
    (void)SaveRefPointsToCorners();  // a failure was told by the save itself
  Changed = false;
}

TRastrPrivForm::~TRastrPrivForm() = default;

bool TRastrPrivForm::PickOnRaster(int32_t Col, int32_t Row) {
  if (!RefPointPickMode) return false;
  Xrastr->SetText(std::to_string(Col));
  Yrastr->SetText(std::to_string(Row));
  RefPointPickRaster = true;
  return true;
}

// One click fills one pair of fields and the flag turns over, so the next click fills the other.
// Starting with the flag false, the first click writes Xmap and Ymap and selects index 1, the
// second writes Xrastr and Yrastr and selects index 0.
bool TRastrPrivForm::PickOnMap(double X, double Y, double Col, double Row) {
  if (!RefPointPickMode) return false;
  if (RefPointPickRaster)
    WriteMapWindowPick(true, Col, Row);
  else
    WriteMapWindowPick(false, X, Y);
  RefPointPickRaster = !RefPointPickRaster;
  RadioGroup1->SetItemIndex(RefPointPickRaster ? 1 : 0);
  return true;
}

void TRastrPrivForm::WriteMapWindowPick(bool RasterPoint, double A, double B) {
  if (RasterPoint) {
    // The cast to an integer makes the text a plain whole number, without the decimals that
    // to_string gives a double.
    Xrastr->SetText(std::to_string(int64_t(std::nearbyint(A))));
    Yrastr->SetText(std::to_string(int64_t(std::nearbyint(B))));
  } else {
    Xmap->SetText(sys::FormatC("%.2f", A));
    Ymap->SetText(sys::FormatC("%.2f", B));
  }
}
