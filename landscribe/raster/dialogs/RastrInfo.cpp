/*
 * Moves a raster's head between its file, the global WorkHead and the fields of one dialog.
 * Selecting a row reads that raster's head into WorkHead and the fields; the write button parses
 * the editable fields, puts them into WorkHead and sends it to the file. A read therefore has to
 * come before a write, because the parts of WorkHead that the dialog does not edit stay as last
 * read. For a raster that is ready, reading also works out the ground size of one pixel. The
 * parsing and message helpers here serve other raster dialogs too.
 */
#include "landscribe/raster/dialogs/RastrInfo.h"

#include <cmath>
#include <cstring>

#include "geokern/api/raster.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

TRastrInfoForm* RastrInfoForm = nullptr;

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// Capacity of the annotation in the head; it limits both the edit field and the copy in
// WriteRasterInfo.
constexpr size_t kContextBytes = sizeof(THeadRastr::Context);

std::string FileNameOnly(const std::string& Path) {
  size_t s = Path.find_last_of("/\\");
  return s == std::string::npos ? Path : Path.substr(s + 1);
}

}  // namespace

bool ParseTypedDouble(const std::string& Text, double& Value) { return sys::ParseDoubleText(Text, Value, true); }

bool ParseTypedInt(const std::string& Text, int64_t& Value) { return sys::ParseIntText(Text, Value); }

std::string NotAFloatText(const std::string& Text) { return "'" + Text + "' is not a valid floating point value"; }

std::string NotAnIntText(const std::string& Text) { return "'" + Text + "' is not a valid integer value"; }

TRastrInfoForm::TRastrInfoForm() {
  SetCaption("Rastr Info");
  SetClientSize(640, 470);
  ListView1 = new ui::ListView(this);
  ListView1->SetBounds(8, 8, 200, 410);
  ListView1->AddColumn("№", 30);
  ListView1->AddColumn("Файл", 160);
  ListView1->OnSelectItem = [this](ui::ListItem* i, bool s) { ListView1SelectItem(i, s); };
  // Makes one labelled field. Those passed readOnly = true only display values: WriteRasterInfo
  // takes nothing from them.
  auto edit = [this](const char* label, int x, int y, int w, bool readOnly) {
    auto* e = new ui::LabeledEdit(this, label);
    e->SetBounds(x, y, w, 21);
    e->SetReadOnly(readOnly);
    return e;
  };
  Edit1 = edit("Аннотация", 220, 24, 410, false);
  Edit1->SetMaxLength(int(kContextBytes));
  Edit2 = edit("Ширина  X = ", 220, 70, 125, true);
  Edit3 = edit("Высота  Y = ", 355, 70, 125, true);
  Edit6 = edit("Байт на пиксел", 490, 70, 140, true);
  Edit4 = edit("Фрагмент  X = ", 220, 116, 125, true);
  Edit5 = edit("Фрагмент  Y = ", 355, 116, 125, true);
  Edit7 = edit("Разрешение по Х ", 220, 162, 125, false);
  Edit8 = edit("Разрешение по Y  ", 355, 162, 125, false);
  Edit9 = edit("Единицы разрешения", 490, 162, 140, false);
  auto* legend = new ui::Label(this, "1 - не изв.   2 - дюйм   3 - см   4 - м");
  legend->SetBounds(220, 186, 410, 16);
  Edit11 = edit("Гл. точка   по X ", 220, 226, 125, false);
  Edit12 = edit("по Y ", 355, 226, 125, false);
  auto* pix = new ui::Label(this, "[pix]");
  pix->SetBounds(485, 229, 40, 16);
  auto* l1 = new ui::Label(this, "Система координат");
  l1->SetBounds(220, 256, 200, 16);
  ComboBox1 = new ui::ComboBox(this, false);
  ComboBox1->SetBounds(220, 274, 200, 21);
  // The position in this list is the number kept in the head's SistCoord: 1 is "СК42", 2 is
  // "WGS84". Reordering or inserting items would change the meaning of files already written.
  ComboBox1->SetItems({"Неизвестно", "СК42", "WGS84", "ПЗ90", "СК95", "NAD27 (США)", "European 1950",
                       "OSGB36 (Англия)", "Kalianpur 1962 (Индия)", "WGS72"});
  auto* l2 = new ui::Label(this, "Проекция");
  l2->SetBounds(430, 256, 200, 16);
  ComboBox2 = new ui::ComboBox(this, false);
  ComboBox2->SetBounds(430, 274, 200, 21);
  // The position is stored as the head's Projection, so the order is fixed in the same way; new
  // items can only go at the end.
  ComboBox2->SetItems({"Неизвестно", "Гаусса-Крюгера", "UTM", "B,L (Шир.-Долг.)", "Цилиндр. Меркатора",
                       "Конич. Ламберта 1 паралл.", "Конич. Ламберта 2 паралл."});
  auto* ground = new ui::Label(this, " На местности ");
  ground->SetBounds(220, 306, 200, 16);
  LabeledEdit1 = edit("1 эл. по Х [ед] = ", 220, 342, 150, true);
  LabeledEdit3 = edit("[м] = ", 380, 342, 150, true);
  LabeledEdit2 = edit("1 эл. по Y [ед] = ", 220, 388, 150, true);
  LabeledEdit4 = edit("[м] = ", 380, 388, 150, true);
  BitBtn1 = new ui::BitBtn(this, "Записать");
  BitBtn1->SetBounds(380, 430, 120, 28);
  BitBtn1->OnClick = [this] { BitBtn1Click(); };
  BitBtn2 = new ui::BitBtn(this, "Выйти без записи");
  BitBtn2->SetBounds(510, 430, 120, 28);
  BitBtn2->ModalResult = ui::mrCancel;
  Center();
}

// A row losing its selection also comes here with Selected false; only the row gaining it loads a
// head. Rows count from 0, raster numbers from 1.
void TRastrInfoForm::ListView1SelectItem(ui::ListItem* Item, bool Selected) {
  if (Item != nullptr && Selected) (void)ReadRasterInfo(Item->Index() + 1);  // a head that cannot be read is told inside
}

// With no row selected the write goes to raster 1.
void TRastrInfoForm::BitBtn1Click() {
  ui::ListItem* sel = ListView1->Selected();
  (void)WriteRasterInfo(sel != nullptr ? sel->Index() + 1 : 1);  // every refusal is told inside
}

// The rows must stay in table order without gaps, because both handlers turn a row index into a
// raster number by adding 1.
void FillRasterInfoList() {
  if (RastrInfoForm == nullptr) return;
  ui::ListView* lv = RastrInfoForm->ListView1;
  lv->Clear();
  for (int32_t i = 1; i <= std::min(RastrProject.CountRastrs, kMaxProjectRastrs); ++i) {
    ui::ListItem* it = lv->Add();
    it->SetCaption(std::to_string(i));
    it->AddSubItem(FileNameOnly(RastrProject.ElRastrs[i].FileName));
  }
}

// Reads into a local head first, so a failed read leaves WorkHead and the fields as they were. The
// number is checked against both the open count and the table's capacity before ElRastrs is
// indexed.
bool ReadRasterInfo(int32_t n) {
  if (RastrInfoForm == nullptr || n < 1 || n > std::min(RastrProject.CountRastrs, kMaxProjectRastrs)) return false;
  const TElRastrs& e = RastrProject.ElRastrs[n];
  THeadRastr h{};
  if (ReadRasterHead(e.FileName.c_str(), &h, int32_t(sizeof(h))) <= 0) {
    // The fields would keep another raster's values as if they were this one's.
    ui::MessageBox("Не могу прочитать файл " + e.FileName, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  WorkHead = h;
  TRastrInfoForm& f = *RastrInfoForm;
  std::string context;
  // Context is a fixed array that may be full and then has no terminating zero, so it is gathered
  // byte by byte up to its size, leaving zeros out.
  for (char c : h.Context)
    if (c != 0) context += c;
  f.Edit1->SetText(context);
  f.Edit2->SetText(std::to_string(h.ImageWidth));
  f.Edit3->SetText(std::to_string(h.ImageHeight));
  f.Edit4->SetText(std::to_string(h.FrameWidth));
  f.Edit5->SetText(std::to_string(h.FrameHeight));
  f.Edit6->SetText(std::to_string(h.BytePerPixel));
  f.Edit7->SetText(GeneralFloatText(h.XResolution));
  f.Edit8->SetText(GeneralFloatText(h.YResolution));
  f.Edit9->SetText(std::to_string(h.ResolutionUnit));
  f.Edit11->SetText(std::to_string(h.xCenter));
  f.Edit12->SetText(std::to_string(h.yCenter));
  // A stored number outside the list selects nothing (-1) and does not index past the items.
  f.ComboBox1->SetItemIndex(h.SistCoord >= 0 && h.SistCoord < f.ComboBox1->Count() ? h.SistCoord : -1);
  f.ComboBox2->SetItemIndex(h.Projection >= 0 && h.Projection < f.ComboBox2->Count() ? h.Projection : -1);
  if (e.FRaster != nullptr && e.FRaster->IsReady()) {
    // The first pixel corner and its neighbours one column and one row away. Their distances on
    // the map are the pixel's width and height.
    const base::VERTEX px[3] = {{0, 0}, {1, 0}, {0, 1}};
    base::VERTEX p[3];
    if (e.FRaster->ColRow2XY(p, px, 3)) {
      // The full distance is taken, not just the X difference, so a rotated raster is measured
      // correctly: a step of 0.3 in X and 0.4 in Y gives 0.5.
      f.LabeledEdit1->SetText(GeneralFloatText(std::hypot(p[1].x - p[0].x, p[1].y - p[0].y)));
      f.LabeledEdit2->SetText(GeneralFloatText(std::hypot(p[2].x - p[0].x, p[2].y - p[0].y)));
      // Map X and Y taken as latitude and longitude in degrees, projected in
      // the Gauss-Krüger setting on WGS-84 in the zone of P0.
      const int zone = int(std::trunc(p[0].y / 6 + 1));
      // All three points are projected in one zone, as coordinates from different zones could not
      // be subtracted. Zones are 6 degrees wide and count from 1: p[0].y = 39 gives 39 / 6 + 1 =
      // 7.5, cut to zone 7.
      double x[3], y[3];
      for (int i = 0; i < 3; ++i)
        TransBL_XY_TMZone(zone, ParEllWGS84, true, p[i].x * kDegToRad, p[i].y * kDegToRad, x[i], y[i]);
      f.LabeledEdit3->SetText(GeneralFloatText(std::hypot(x[1] - x[0], y[1] - y[0])));
      f.LabeledEdit4->SetText(GeneralFloatText(std::hypot(x[2] - x[0], y[2] - y[0])));
    }
  }
  return true;
}

// Works in two stages: parse all numeric fields into locals, then change WorkHead and write. The
// first bad text ends the call before WorkHead is touched.
bool WriteRasterInfo(int32_t n) {
  if (RastrInfoForm == nullptr || n < 1 || n > std::min(RastrProject.CountRastrs, kMaxProjectRastrs)) return false;
  TRastrInfoForm& f = *RastrInfoForm;
  double xres = 0, yres = 0;
  int64_t unit = 0, xc = 0, yc = 0;
  // Every number is read before anything is written: a text that is not one
  // is reported and the file stays as it was.
  struct {
    // Exactly one of d and i is set in each row; which one decides both the parser and the wording
    // of the message.
    ui::Edit* edit;
    double* d;
    int64_t* i;
  } fields[] = {{f.Edit7, &xres, nullptr}, {f.Edit8, &yres, nullptr}, {f.Edit9, nullptr, &unit},
                {f.Edit11, nullptr, &xc},  {f.Edit12, nullptr, &yc}};
  for (auto& fl : fields) {
    const std::string t = fl.edit->Text();
    if (fl.d != nullptr ? !ParseTypedDouble(t, *fl.d) : !ParseTypedInt(t, *fl.i)) {
      ui::MessageBox(fl.d != nullptr ? NotAFloatText(t) : NotAnIntText(t), "", ui::MsgKind::Error,
                     ui::MsgButtons::Ok);
      return false;
    }
  }
  THeadRastr& h = WorkHead;
  const std::string context = f.Edit1->Text();
  // Cleared first, so that a shorter annotation leaves no tail of the old one behind.
  std::memset(h.Context, 0, kContextBytes);
  // Cut to the field's size. An annotation that fills it has no terminating zero, which
  // ReadRasterInfo allows for.
  std::memcpy(h.Context, context.data(), std::min(context.size(), kContextBytes));
  h.XResolution = xres;
  h.YResolution = yres;
  h.ResolutionUnit = unit;
  h.SistCoord = f.ComboBox1->ItemIndex();
  h.Projection = f.ComboBox2->ItemIndex();
  h.xCenter = xc;
  h.yCenter = yc;
  const std::string& name = RastrProject.ElRastrs[n].FileName;
  if (WriteRasterHead(name.c_str(), &h, int32_t(sizeof(h))) > 0) return true;
  ui::MessageBox("Не могу записать файл " + name, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  return false;
}
