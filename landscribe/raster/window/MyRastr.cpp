#include "landscribe/raster/window/MyRastr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "geokern/api/indices.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/MessagePump.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapview/render/RasterLayer.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/Rastr_API.h"
#include "landscribe/raster/dem/Pyramids.h"
#include "landscribe/raster/dialogs/RastrInfo.h"
#include "landscribe/raster/dialogs/TableRastr.h"
#include "landscribe/raster/edit/Fragments.h"
#include "landscribe/raster/edit/MergeInsert.h"
#include "landscribe/raster/georef/RastrPrivForm.h"
#include "landscribe/raster/import/ImportRasters.h"
#include "landscribe/raster/tiff/ExportRasters.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/raster/window/RastrParamForm.h"
#include "landscribe/relief/TriangleUnit.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

TMyRastrForm* MyRastrForm = nullptr;

namespace {

// Palette fitting without previews reads the visible window in one block.
constexpr int64_t kMaxFitBytes = 100000000;

std::string Num(int64_t v) { return std::to_string(v); }

}  // namespace

TMyRastrForm::TMyRastrForm() {
  SetCaption(kRastrWindowCaption);
  SetClientSize(800, 600);
  KeyPreview = true;
  BuildControls();
  BuildMenu();
  OnKeyDown = [this](uint16_t& Key, ui::Shift Shift) { FormKeyDown(Key, Shift); };
  OnResize = [this] { FormResize(); };
  FormCreate();
  FormResize();
}

TMyRastrForm::~TMyRastrForm() {
  FormDestroy();
  if (MyRastrForm == this) MyRastrForm = nullptr;
}

void TMyRastrForm::BuildControls() {
  Panel1 = new ui::Panel(this);
  Panel1->SetAlign(ui::Align::Top);
  Panel1->SetHeight(30);
  struct B {
    ui::SpeedButton** Button;
    const char* Hint;
    const char* Caption;
  } buttons[] = {
      // Short captions stand in for pictures, as on the main window.
      {&SpeedButtonOpen, "Открыть расты для просмотра", "O"},
      {&SpeedButtonImport, "Импорт растров", "Im"},
      {&SpeedButtonProperty, "Свойства", "i"},
      {&SpeedButtonPriv, "Точки привязки", "P"},
      {&SpeedButtonUnion, "Объединить с картой", "U"},
      {&SpeedButtonZoomIn, "Увеличение", "+"},
      {&SpeedButtonZoomOut, "Уменьшение", "-"},
      {&SpeedButtonMove, "Перетаскивание", "<>"},
      {&SpeedButton6, "Экспорт растров", "Ex"},
      {&SpeedButton7, "Подстроить палитру", "Pal"},
      {&SpeedButton8, "Построение пирамиды", "Пирам."},
      {&SpeedButton2, "Исходная палитра", "P0"},
      {&SpeedButton4, "Нарезка", "Cut"},
      {&SpeedButton10, "Показать растр целиком", "All"},
      {&SpeedButton3, "BL->XY(СК42)", "BL>XY"},
      {&SpeedButton12, "XY(CK42)->BL", "XY>BL"},
      {&SpeedButton5, "тест", "тест"},
  };
  int x = 4;
  for (const B& b : buttons) {
    *b.Button = new ui::SpeedButton(Panel1);
    (*b.Button)->SetBounds(x, 3, std::strlen(b.Caption) > 2 ? 46 : 26, 25);
    (*b.Button)->SetHint(b.Hint);
    (*b.Button)->SetCaption(b.Caption);
    x += (*b.Button)->Width() + 2;
  }
  SpeedButton5->SetVisible(false);
  SpeedButtonUnion->SetEnabled(false);
  for (ui::SpeedButton* b : {SpeedButtonZoomIn, SpeedButtonZoomOut, SpeedButtonMove}) b->SetGroupIndex(1);
  SpeedButtonZoomIn->SetDown(true);

  // What opens, closes, replaces, builds or writes the rasters waits, as in
  // the main window's raster menu, for a command of a tool window that runs
  // beneath (it lets the window messages through and may be working on
  // the open rasters): pressed meanwhile it says so and does nothing. The
  // routines stay free for the commands that call them themselves.
  SpeedButtonOpen->OnClick = WhenNoCommandRuns([this] { OpenPyramClick(); });
  // A refused or cancelled import has told the person why, or was theirs.
  SpeedButtonImport->OnClick = WhenNoCommandRuns([] { (void)ImportRasters(); });
  SpeedButtonProperty->OnClick = [this] { SpeedButtonPropertyClick(); };
  SpeedButtonPriv->OnClick = [] { ShowRefPoints(); };
  SpeedButtonUnion->OnClick = [this] { SpeedButtonUnionClick(); };
  SpeedButton6->OnClick = WhenNoCommandRuns([] { ExportRastersClick(); });
  // A view that is not of a height raster, or too large to read, keeps its
  // palette: the fit is an adjustment, and nothing else changes either.
  SpeedButton7->OnClick = [this] { (void)FitDemPaletteToView(); };
  SpeedButton8->OnClick = WhenNoCommandRuns([] { BuildPyramidsForRasters(); });
  SpeedButton2->OnClick = [] { RestorePalette(); };
  SpeedButton4->OnClick = [this] { RastrCutMode = true; };
  SpeedButton10->OnClick = [this] { ShowWholeRasters(*this); };

  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->SetHeight(20);
  StatusBar1->AddPanel("", 160);
  StatusBar1->AddPanel("", 640);

  PaintBox1 = new ui::PaintBox(this);
  PaintBox1->SetAlign(ui::Align::Client);
  PaintBox1->OnPaint = [this] { PaintBox1Paint(); };
  PaintBox1->OnMouseDown = [this](ui::MouseButton b, ui::Shift s, int x, int y) { PaintBox1MouseDown(b, s, x, y); };
  PaintBox1->OnMouseMove = [this](ui::Shift s, int x, int y) { PaintBox1MouseMove(s, x, y); };
  PaintBox1->OnMouseUp = [this](ui::MouseButton b, ui::Shift s, int x, int y) { PaintBox1MouseUp(b, s, x, y); };

  OpenDialog1.Title = "Открыть растр";
  OpenDialog1.Filter =
      "Raster|*.raster|Frame|*.frm|RLF|*.RLF|Diffuse (.a3d)|*.A3D|Heights (.a3h)|*.A3H|TAWSES|*.tawses|ALL|*.*";
  OpenDialog1.MultiSelect = true;
}

void TMyRastrForm::BuildMenu() {
  MainMenu1 = std::make_unique<ui::MainMenu>(this);
  ui::MenuItem& m = MainMenu1->Items();
  // The items that repeat a button wait as it does.
  m.Add("Открыть растр", WhenNoCommandRuns([this] { OpenPyramClick(); }));
  m.Add("Импорт", WhenNoCommandRuns([] { (void)ImportRasters(); }));  // as the button
  m.Add("Информация", [this] { SpeedButtonPropertyClick(); });
  m.Add("Привязка", [] { ShowRefPoints(); });
  m.Add("Объединить с картой", [this] { SpeedButtonUnionClick(); });
  m.Add("Экспорт", WhenNoCommandRuns([] { ExportRastersClick(); }));
  ui::MenuItem* pal = m.Add("Палитра");
  pal->Add("Подстроить автоматически", [this] { (void)FitDemPaletteToView(); });  // as the button above
  pal->Add("Подстроить вручную");
  pal->Add("Вернуться к начальной", [] { RestorePalette(); });
  m.Add("Закрыть", WhenNoCommandRuns([this] { CloseRastersClick(); }));
  m.Add("Выход", [this] { Close(); });
  ui::MenuItem* utils = m.Add("Утилиты");
  utils->Add("Открыть окно утилит", [] {
    if (RastrUtilsForm != nullptr) RastrUtilsForm->Show();
  });
  ui::MenuItem* opts = m.Add("Опции ");
  opts->Add("Отображение сетки...", [this] {
    if (RastrParamForm == nullptr) return;
    RastrParamForm->PageControl1->SetActivePageIndex(0);
    RastrParamForm->ShowModal();
    Redraw();
  });
  opts->Add("Интерполяция...");
}

void TMyRastrForm::FormCreate() {
  RastrFile = std::make_unique<TRastrFile>();
  RastrCoordTrans = std::make_unique<TTransSK>();
  RastrMouseRect = std::make_unique<TGetMouseRect>();
  ValueIndex = CreateII64();
  RastrTriangle = std::make_unique<TTriangle>();
  int32_t perFrame = 0, expantion = 0;
  bool noEq = false, verify = false, ignor = false;
  // A triangulation just made is not busy, the one case both refuse.
  (void)RastrTriangle->GetParam(perFrame, expantion, noEq, verify, ignor);
  (void)RastrTriangle->SetParam(perFrame, expantion, false, verify, true);
  RastrBackBuffer = std::make_unique<gdi::Bitmap>(1, 1, gdi::PixelFormat::pf24bit, kRastrBackColor);
  RastrDragBuffer = std::make_unique<gdi::Bitmap>(1, 1, gdi::PixelFormat::pf24bit, kRastrBackColor);
}

void TMyRastrForm::FormDestroy() {
  ReleaseInterface(WorkRaster);
  ReleaseInterface(WorkRaster2);
  ReleaseInterface(WorkPalette);
  std::vector<uint8_t>().swap(RastrPixBuf);
  RastrFile.reset();
  RastrCoordTrans.reset();
  RastrMouseRect.reset();
  if (ValueIndex != nullptr) FreeII64(ValueIndex);
  ValueIndex = nullptr;
  RastrTriangle.reset();
}

void TMyRastrForm::FormResize() {
  Realign();
  int w = std::max(PaintBox1->Width(), 1), h = std::max(PaintBox1->Height(), 1);
  if (RastrBackBuffer->Width() != w || RastrBackBuffer->Height() != h) {
    // Short of memory a buffer stays empty and the raster window blank.
    (void)RastrBackBuffer->SetSize(w, h);
    (void)RastrDragBuffer->SetSize(w, h);
  }
  RepaintPending = true;
}

void TMyRastrForm::SetStatus(int Panel, const std::string& Text) { StatusBar1->SetPanelText(Panel, Text); }

void TMyRastrForm::DrawRasters(gdi::Canvas& Canvas, ui::PaintBox& Box, int32_t Col, int32_t Row, int32_t Zoom) {
  SetStatus(0, "Вывод ...");
  const int W = Box.Width(), H = Box.Height();
  FillRectColor(Canvas, gdi::Rect{0, 0, W, H}, kRastrBackColor);
  TRastrProject& rp = RastrProject;
  for (int32_t i = 1; i <= std::min(rp.CountRastrs, kMaxOpenRasters); ++i) {
    TElRastrs& e = rp.ElRastrs[i];
    // A file cut short under it is told once and leaves the grey.
    if (SkipCutRaster(e)) continue;
    try {
      // Later rasters cover earlier ones; previews serve the reductions.
      // A part that cannot be drawn leaves the grey beneath, as below.
      if (e.FlagPiramid && e.RasterView != nullptr)
        (void)!e.RasterView->Raster2Dc(&Canvas, 0, 0, W, H, Col - e.XrastrBeg,  // as said above
                                      Row - e.YrastrBeg, Zoom, e.FPalette, gdi::SRCCOPY);
      else if (e.FRaster != nullptr)
        (void)!Raster2Dc(&Canvas, 0, 0, W, H, e.FRaster, Col - e.XrastrBeg,  // as said above
                        Row - e.YrastrBeg, Zoom, e.FPalette, gdi::SRCCOPY);
    } catch (const mt::MtException&) {
      // A window the library cannot draw leaves the grey beneath.
    }
  }
  // The grid of geographic lines (the grid dialog's "Отображать").
  double v = 0, h = 0;
  if (RastrParamForm != nullptr && RastrParamForm->GridSteps(v, h)) {
    // The grid is placed by the map window's raster origin, zoom and buffer
    // offset: this window's view stands in for them while it is drawn.
    const auto saved = std::tuple(XRastrBeg, YRastrBeg, RastrScale, BufOffsetX, BufOffsetY);
    XRastrBeg = Col;
    YRastrBeg = Row;
    RastrScale = Zoom;
    BufOffsetX = BufOffsetY = 0;
    DrawRasterGrid(Canvas, v, h);
    std::tie(XRastrBeg, YRastrBeg, RastrScale, BufOffsetX, BufOffsetY) = saved;
  }
  Box.Canvas().Draw(0, 0, Canvas.bitmap());
  Box.Invalidate();
  SetStatus(0, "Масштаб = " + Num(Zoom));
}

void TMyRastrForm::Redraw() {
  gdi::Canvas c(*RastrBackBuffer);
  DrawRasters(c, *PaintBox1, RastrWinCol, RastrWinRow, RastrWinZoom);
  RepaintPending = false;
}

void TMyRastrForm::PaintBox1Paint() {
  if (RepaintPending) {
    Redraw();
  } else {
    PaintBox1->Canvas().Draw(0, 0, *RastrBackBuffer);
  }
  RepaintPending = false;
}

void TMyRastrForm::OpenPyramClick() {
  if (!OpenDialog1.Execute() || OpenDialog1.FileName.empty()) return;
  // A raster that does not open is told by the opening itself.
  (void)OpenRasterList(OpenDialog1.Files.empty() ? std::vector<std::string>{OpenDialog1.FileName}
                                                 : OpenDialog1.Files);
}

void TMyRastrForm::CloseRastersClick() {
  // Rasters the map window showed under its maps are gone from its picture
  // at its next tick, whichever window closed them.
  if (RastrMode) RedrawState = 0;
  ReleaseOpenRasters();
  // The caption names the raster the window's commands (the cut among them)
  // work on: with none open it names none.
  SetCaption(kRastrWindowCaption);
  RastrBackBuffer->Fill(kRastrBackColor);
  FillRectColor(PaintBox1->Canvas(), gdi::Rect{0, 0, PaintBox1->Width(), PaintBox1->Height()}, kRastrBackColor);
  PaintBox1->Invalidate();
  RastrMode = false;
  // The main window's caption names no raster that is gone.
  UpdateMainCaption();
}

void TMyRastrForm::SpeedButtonUnionClick() {
  if (Project.Count <= 0) return;
  RastrMode = true;
  Close();
  FitMapToWindow(1);
}

void TMyRastrForm::SpeedButtonPropertyClick() {
  if (RastrProject.CountRastrs < 1 || RastrInfoForm == nullptr) return;
  FillRasterInfoList();
  ui::ListItem* sel = RastrInfoForm->ListView1->Selected();
  (void)ReadRasterInfo(sel != nullptr ? sel->Index() + 1 : 1);  // a head that cannot be read is told inside
  RastrInfoForm->ShowModal();
}

bool TMyRastrForm::FitDemPaletteToView() {
  TRastrProject& rp = RastrProject;
  if (CurrRaster == nullptr || CurrRaster->GetCellSize() != 2 || rp.CountRastrs < 1 || DemHisto == nullptr)
    return false;
  const int32_t W = PaintBox1->Width(), H = PaintBox1->Height();
  const int32_t n = RastrWinZoom;
  int64_t w = n >= 1 ? W / n : int64_t(W) * -n;
  int64_t h = n >= 1 ? H / n : int64_t(H) * -n;
  TElRastrs& e = rp.ElRastrs[1];
  IPalette* pal = nullptr;
  if (!e.FlagPiramid) {
    const int64_t bytes = w * h * 2;
    if (w <= 0 || h <= 0 || bytes > kMaxFitBytes) return false;
    // Cells outside the image stay undefined, so they take no part.
    RastrPixBuf.resize(size_t(bytes));
    const int16_t undef = int16_t(DemUndefValue);
    for (size_t i = 0; i < RastrPixBuf.size(); i += 2) std::memcpy(&RastrPixBuf[i], &undef, 2);
    bool ok = CurrRaster->GetPixelBlock(RastrWinCol, RastrWinRow, int32_t(w), int32_t(h), RastrPixBuf.data()) &&
              DemHisto->BuildFromValues(reinterpret_cast<const int16_t*>(RastrPixBuf.data()), int32_t(bytes / 2));
    std::vector<uint8_t>().swap(RastrPixBuf);
    if (!ok) return false;
    pal = DemHisto2LimitedPalette(DemHisto, DemHisto->GetMin(), nullptr, DemHisto->GetMax(), nullptr, nullptr,
                                  nullptr, nullptr, nullptr);
  } else {
    if (e.RasterView == nullptr) return false;
    gdi::Canvas c(*RastrBackBuffer);
    if (!e.RasterView->Prepare(&c, W, H, RastrWinCol, RastrWinRow, n) ||
        !DemHisto->BuildFromView(e.RasterView, W, H, RastrWinCol, RastrWinRow, n))
      return false;
    const PALETTERGB black{0, 0, 0}, white{255, 255, 255};
    pal = DemHisto2LimitedPalette(DemHisto, DemHisto->GetMin(), &black, DemHisto->GetMax(), &white, nullptr, nullptr,
                                  nullptr, nullptr);
  }
  if (pal == nullptr) return false;
  pal->AddRef();
  ReleaseInterface(e.FPalette);
  e.FPalette = pal;
  Redraw();
  return true;
}

std::string TMyRastrForm::ReadOutText(int32_t X, int32_t Y) {
  const int32_t col = RastrScreenToRaster(RastrWinCol, X, RastrWinZoom);
  const int32_t row = RastrScreenToRaster(RastrWinRow, Y, RastrWinZoom);
  std::string s = "Scale = " + Num(RastrWinZoom) + "   Xp = " + Num(col) + "   Yp = " + Num(row);
  if (RastrProject.CountRastrs < 1) return s;
  ITransformedRaster* r = RastrProject.ElRastrs[1].FRaster;
  if (r == nullptr) return s;
  if (RastrHasGeoRef) {
    base::VERTEX in{double(col), double(row)}, out{};
    if (r->ColRow2XY(&out, &in, 1))
      s += "   Xmap = " + sys::FormatC("%.6f", out.x) + "   Ymap = " + sys::FormatC("%.6f", out.y);
  }
  // Only the cell sizes shown below are read: GetPixel writes a whole cell,
  // and a head may claim cells of any width.
  const int32_t cs = r->GetCellSize();
  if (cs < 1 || cs > 4) return s;
  uint8_t v[4] = {0, 0, 0, 0};
  if (!r->GetPixel(col, row, v)) std::memset(v, 0, sizeof(v));
  switch (cs) {
    case 1:
      s += "   Ярк = " + Num(v[0]);
      break;
    case 2: {
      int16_t z;
      std::memcpy(&z, v, 2);
      s += "   Z = " + Num(z);
      break;
    }
    case 3:
      s += "   R = " + Num(v[0]) + "   G = " + Num(v[1]) + "   B = " + Num(v[2]);
      break;
    case 4: {
      float f;
      std::memcpy(&f, v, 4);
      s += "   Z = " + sys::FormatC("%.2f", double(f));
      break;
    }
    default:
      break;
  }
  return s;
}

void TMyRastrForm::FormKeyDown(uint16_t& Key, ui::Shift Shift) {
  const int32_t W = PaintBox1->Width(), H = PaintBox1->Height();
  switch (Key) {
    case ui::VK_SUBTRACT:
      RastrWinZoom = RastrKeyZoomOut(RastrWinZoom);
      Redraw();
      break;
    case ui::VK_ADD:
      RastrWinZoom = RastrKeyZoomIn(RastrWinZoom);
      Redraw();
      break;
    case ui::VK_UP:
    case ui::VK_DOWN:
    case ui::VK_LEFT:
    case ui::VK_RIGHT: {
      const bool vertical = Key == ui::VK_UP || Key == ui::VK_DOWN;
      const double part = Shift == ui::ssCtrl ? 2.0 / 3.0 : 1.0 / 3.0;
      const int32_t d = RastrScreenDistance(int32_t(std::nearbyint((vertical ? H : W) * part)), RastrWinZoom);
      const int32_t sign = Key == ui::VK_UP || Key == ui::VK_LEFT ? -1 : 1;
      (vertical ? RastrWinRow : RastrWinCol) += sign * d;
      Redraw();
      break;
    }
    case ui::VK_SPACE:
      (void)FitDemPaletteToView();  // as the button: a view it cannot fit keeps its palette
      break;
    case 'T':
      if (RastrProject.CountRastrs > 0 && TableRastrForm != nullptr) {
        // The table view counts pixels from 1.
        TableRastrCol = int32_t(std::nearbyint(RastrScreenToRasterD(RastrWinCol, LastCursorX, RastrWinZoom))) + 1;
        TableRastrRow = int32_t(std::nearbyint(RastrScreenToRasterD(RastrWinRow, LastCursorY, RastrWinZoom))) + 1;
        TableRastrForm->Show();
        TableRastrForm->FormActivate();
      }
      break;
    default:
      break;
  }
}

void TMyRastrForm::PaintBox1MouseDown(ui::MouseButton Button, ui::Shift, int X, int Y) {
  if (RastrProject.CountRastrs < 1 || Button != ui::MouseButton::Left) return;
  if (SpeedButtonZoomIn->Down() || SpeedButtonZoomOut->Down() || RastrCutMode) {
    RastrMouseRect->Start();
    (void)RastrMouseRect->Beg(X, Y, &PaintBox1->Canvas());  // armed just above; the result says no more
  } else if (SpeedButtonMove->Down()) {
    DragActive = true;
    DragX0 = DragLastX = X;
    DragY0 = DragLastY = Y;
  }
}

void TMyRastrForm::PaintBox1MouseMove(ui::Shift, int X, int Y) {
  LastCursorX = X;
  LastCursorY = Y;
  if (RastrProject.CountRastrs < 1) return;
  SetStatus(1, ReadOutText(X, Y));
  (void)RastrMouseRect->Continue(X, Y);  // says only whether a rectangle is being drawn
  if (!RastrMouseRect->InUse() && !RastrCutMode) ShowDragPreview(X, Y);
}

void TMyRastrForm::ShowDragPreview(int32_t X, int32_t Y) {
  if (!DragActive || (X == DragLastX && Y == DragLastY)) return;
  DragLastX = X;
  DragLastY = Y;
  RastrDragBuffer->Fill(kRastrBackColor);
  gdi::Canvas c(*RastrDragBuffer);
  c.Draw(X - DragX0, Y - DragY0, *RastrBackBuffer);
  PaintBox1->Canvas().Draw(0, 0, *RastrDragBuffer);
  PaintBox1->Invalidate();
}

void TMyRastrForm::EndDrag(int32_t X, int32_t Y) {
  DragActive = false;
  const int32_t z = RastrWinZoom >= 1 ? RastrWinZoom : std::min(RastrWinZoom, -2);
  auto toRaster = [z](int32_t d) {
    return z > 0 ? int32_t(std::nearbyint(double(d) / z)) : d * -z;
  };
  RastrWinCol -= toRaster(X - DragX0);
  RastrWinRow -= toRaster(Y - DragY0);
  Redraw();
}

void TMyRastrForm::ZoomAtClick(int32_t X, int32_t Y, bool ZoomIn) {
  const double W = PaintBox1->Width(), H = PaintBox1->Height();
  const double sx = ZoomIn ? X - W / 4 : X - W;
  const double sy = ZoomIn ? Y - H / 4 : Y - H;
  RastrWinCol = int32_t(std::nearbyint(RastrScreenToRasterD(RastrWinCol, sx, RastrWinZoom)));
  RastrWinRow = int32_t(std::nearbyint(RastrScreenToRasterD(RastrWinRow, sy, RastrWinZoom)));
  RastrWinZoom = std::clamp(ZoomIn ? RastrZoomInStep(RastrWinZoom) : RastrZoomOutStep(RastrWinZoom),
                            -kRastrMaxZoom, kRastrMaxZoom);
  Redraw();
}

void TMyRastrForm::ZoomToRect(const TRect& R, bool ZoomIn) {
  const int32_t W = PaintBox1->Width(), H = PaintBox1->Height();
  const int32_t rw = R.Right - R.Left, rh = R.Bottom - R.Top;
  const int32_t step = RastrRectZoomStep(RastrWinZoom, ZoomIn, W, H, rw, rh, RastrScalePow2);
  if (ZoomIn) {
    RastrWinCol = int32_t(std::nearbyint(RastrScreenToRasterD(RastrWinCol, R.Left, RastrWinZoom)));
    RastrWinRow = int32_t(std::nearbyint(RastrScreenToRasterD(RastrWinRow, R.Top, RastrWinZoom)));
  } else {
    // The rectangle's centre becomes the centre of the wider view.
    const double cx = RastrScreenToRasterD(RastrWinCol, (R.Left + R.Right) / 2.0, RastrWinZoom);
    const double cy = RastrScreenToRasterD(RastrWinRow, (R.Top + R.Bottom) / 2.0, RastrWinZoom);
    const double halfW = step > 0 ? W / 2.0 / step : W / 2.0 * -step;
    const double halfH = step > 0 ? H / 2.0 / step : H / 2.0 * -step;
    RastrWinCol = int32_t(std::nearbyint(cx - halfW));
    RastrWinRow = int32_t(std::nearbyint(cy - halfH));
  }
  RastrWinZoom = step;
  Redraw();
}

void TMyRastrForm::PaintBox1MouseUp(ui::MouseButton Button, ui::Shift, int X, int Y) {
  if (RastrProject.CountRastrs < 1 || Button != ui::MouseButton::Left) return;
  TRect r{0, 0, 0, 0};
  const bool hadRect = RastrMouseRect->InUse();
  // Not armed, the rectangle is all 0 and the steps below take it as none.
  if (hadRect) (void)RastrMouseRect->Continue(X, Y);
  (void)RastrMouseRect->Finish(r);
  TRect n{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
          std::max(r.Top, r.Bottom)};
  if (RastrCutMode) {
    RastrCutMode = false;
    const TRect px{RastrScreenToRaster(RastrWinCol, n.Left, RastrWinZoom),
                   RastrScreenToRaster(RastrWinRow, n.Top, RastrWinZoom),
                   RastrScreenToRaster(RastrWinCol, n.Right, RastrWinZoom),
                   RastrScreenToRaster(RastrWinRow, n.Bottom, RastrWinZoom)};
    // A refused cut has told the person why; a cut one is shown by its own
    // progress and status, so there is nothing more to do either way.
    (void)CutRasterFragment(px, RastrProject.ElRastrs[1].FileName, "_cut", true);
    return;
  }
  // The reference-point dialog's pick takes the click while it waits for one.
  if (RastrPrivForm != nullptr &&
      RastrPrivForm->PickOnRaster(int32_t(std::nearbyint(RastrScreenToRasterD(RastrWinCol, X, RastrWinZoom))),
                                  int32_t(std::nearbyint(RastrScreenToRasterD(RastrWinRow, Y, RastrWinZoom)))))
    return;
  if (DragActive) {
    EndDrag(X, Y);
    return;
  }
  if (!hadRect) return;
  const bool zoomIn = SpeedButtonZoomIn->Down();
  if (!zoomIn && !SpeedButtonZoomOut->Down()) return;
  const int32_t w = n.Right - n.Left, h = n.Bottom - n.Top;
  if (w <= 2 && h <= 2)
    ZoomAtClick(X, Y, zoomIn);
  else if (w > 9 && h > 9)
    ZoomToRect(n, zoomIn);
}
