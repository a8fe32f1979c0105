/*
 * Runs the experiments of a test window: smoothing lines of a map, building height profiles, and a
 * few fixed checks of kernel routines. Button handlers collect file names and call the routines,
 * which open maps through the one shared WorkSF and close it again before they return. Source and
 * smoothed lines stay in SrcCont, ResCont and PathCont between clicks. Pictures come in two kinds
 * that share the paint box: curves drawn straight on its canvas, and the BezierGraph chart.
 * fChartShown tells which one is up, and zooming, keys and resizing act on the chart alone.
 */
#include "landscribe/relief/profile/BezierUnit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/NewMapBuild.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/profile/ProfilUnit.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

TBezierForm* BezierForm = nullptr;

namespace {

// Multiplying by this turns radians into degrees; dividing by it turns degrees into radians, as
// the Mercator check does.
constexpr double kRadToDeg = 180 / std::numbers::pi;
// Heights below this are no data in a profile.
constexpr double kNoHeight = -1000;
// What a DEM cell that cannot be sampled gives the profile.
constexpr double kNoSample = -9999;
// The object code given to the lines this window adds, both in "aaa_smooth.sf" and in "a_path.sf".
constexpr int32_t kTestCode = 11111111;
// The smoothing of each tool: samples per span and angle limit.
constexpr int32_t kLineSteps = 5;
constexpr double kLineAngle = 170;
constexpr double kBatchAngle = 155;
constexpr int32_t kPathSteps = 10;
constexpr double kPathAngle = 176;

// The distance along the polyline to each of its points.
std::vector<double> DistancesAlong(const TDoubleDoubleCont& C) {
  // The result has one entry per point and begins with 0, so point k (from 1) is at index k - 1.
  // The points (0,0), (3,4), (3,10) give 0, 5, 11. An empty polyline gives an empty vector, which
  // callers must test before using back().
  std::vector<double> d;
  double s = 0;
  for (int32_t k = 1; k <= C.Count(); ++k) {
    if (k > 1) {
      const TPointDouble a = C.GetVal(k - 1), b = C.GetVal(k);
      s += std::hypot(b.X - a.X, b.Y - a.Y);
    }
    d.push_back(s);
  }
  return d;
}

// The first line object of the map with exactly one part into Points.
bool FirstSinglePartLine(ISFFile* SF, TDoubleDoubleCont& Points, bool OnlyFirst) {
  // OnlyFirst settles what a line of several parts means: with it the search fails at once,
  // without it the search goes on to the next line. Objects that are not lines, or whose metric
  // cannot be read, are passed over in both cases.
  TPolyMetric m;
  if (!SF->Reset()) return false;
  while (SF->GetNextObject()) {
    if (SF->GetLoc() != 2 || !GetObjMetric(SF, m)) continue;
    if (m.CountPoly() != 1) {
      if (OnlyFirst) return false;
      continue;
    }
    return Points.SetSimpleMetric(m.GetPointerToPoints(), m.CountPoints()) && Points.Count() > 0;
  }
  return false;
}

}  // namespace

// Blends four cells, first along the row and then between the two rows. H is written only on
// success, so a caller keeps its own value for a point that has no height.
bool SampleDemBilinear(IRaster* Raster, uint16_t& H, double X, double Y) {
  if (!Raster) return false;
  const int32_t w = Raster->GetImageWidth(), h = Raster->GetImageHeight();
  // Written as a negated range test so that a NaN position is refused too, before it is converted
  // to an integer. The cell size must be two bytes because GetPixel writes straight into uint16_t
  // variables.
  if (!(X >= 1 && X <= w && Y >= 1 && Y <= h) || Raster->GetCellSize() != 2) return false;
  // Pixel c (1-based) is cell c - 1 of the library; its right and lower
  // neighbours are taken from the last column and row at the edge.
  const int32_t c = static_cast<int32_t>(X), r = static_cast<int32_t>(Y);
  // For X = 3.25 the pixel is 3 and fx is 0.25, so the cells are 2 and 3 and the right one weighs
  // a quarter. At X = w both columns become w - 1 and fx is 0, so nothing is read past the edge.
  const double fx = X - c, fy = Y - r;
  const int32_t c0 = c - 1, r0 = r - 1, c1 = std::min(c, w - 1), r1 = std::min(r, h - 1);
  uint16_t v00 = 0, v10 = 0, v01 = 0, v11 = 0;
  if (!Raster->GetPixel(c0, r0, &v00) || !Raster->GetPixel(c1, r0, &v10) || !Raster->GetPixel(c0, r1, &v01) ||
      !Raster->GetPixel(c1, r1, &v11))
    return false;
  const double top = v00 + (double(v10) - v00) * fx, bottom = v01 + (double(v11) - v01) * fx;
  // nearbyint follows the current rounding mode, by default half to even: 100.5 becomes 100 and
  // 101.5 becomes 102.
  const double v = std::nearbyint(top + (bottom - top) * fy);
  H = static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
  return true;
}

// XYZ is emptied first, so after a failed read it holds no points of an earlier file. True says
// only that the file was read; it may still have given no points, and the caller has to count
// them.
bool LoadXYHText(const std::string& FileName, T3DoubleCont& XYZ) {
  XYZ.Clear();
  std::string text;
  if (!sys::ReadWholeFile(FileName, text)) {
    ui::MessageBox("Ошибка чтения файла " + FileName, "Test", ui::MsgKind::Error);
    return false;
  }
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = NormalizeSeparators(std::string_view(text).substr(pos, end - pos));
    // Stepping over one character is enough for both line endings: with CR LF the LF is met next
    // and gives an empty line, which yields no three numbers and adds nothing.
    pos = end + 1;
    std::string w[3];
    double v[3];
    bool ok = true;
    // The loop stops at the first word that is missing or not a number, and the line then adds no
    // point. What follows the third word is not looked at, so a line with a fourth column is still
    // taken.
    for (int i = 0; i < 3 && ok; ++i) ok = CutFirstWord(line, w[i]) && sys::ParseDoubleText(w[i], v[i], true);
    if (ok) XYZ.AddVal(TXYZ{v[0], v[1], v[2]});
  }
  return true;
}

// Out is cleared before Profile is read, so the two must be different containers. An empty
// profile, or a step that is zero, negative or NaN, leaves Out empty.
void ResampleProfile(TDoubleDoubleCont& Profile, double Step, TDoubleDoubleCont& Out) {
  Out.Clear();
  const int32_t n = Profile.Count();
  if (n == 0 || !(Step > 0)) return;
  const double x0 = Profile.GetVal(1).X, x1 = Profile.GetVal(n).X;
  // The end is excluded here because the last point is added after the loop, and would otherwise
  // appear twice. A profile from 0 to 250 with step 100 gives 0, 100, 200 and 250; the last
  // interval may thus be shorter than the step.
  for (double d = x0; d < x1; d += Step) {
    double y = 0;
    if (Profile.GetInterpolateVal(d, y)) Out.AddVal(TPointDouble{d, y});
  }
  Out.AddVal(Profile.GetVal(n));
}

TBezierForm::TBezierForm() {
  SetCaption("Test");
  SetClientSize(760, 520);
  KeyPreview = true;
  MainMenu1 = new ui::MainMenu(this);
  File1 = MainMenu1->Items().Add("File");
  Open1 = File1->Add("Open", [this] { Open1Click(); });
  Panel1 = new ui::Panel(this);
  Panel1->SetAlign(ui::Align::Top);
  Panel1->SetHeight(28);
  struct TButton {
    ui::SpeedButton*& B;
    const char* Caption;
    void (TBezierForm::*Click)();
  };
  // Each row ties a button member, held by reference, to its caption and handler, so the loop
  // below both creates the button and fills the member. A new button needs its row here, its
  // member and its method.
  const TButton buttons[] = {
      {SpeedButton1, "ж\\д Google", &TBezierForm::SpeedButton1Click},
      {SpeedButton2, "ж/д Map", &TBezierForm::SpeedButton2Click},
      {SButt1, "тест сглаж.Безье", &TBezierForm::SButt1Click},
      {SButt2, "View", &TBezierForm::SButt2Click},
      {SButt3, "Cliping", &TBezierForm::SButt3Click},
      {SButt4, "Меркатор", &TBezierForm::SButt4Click},
      {SButt5, "Inside", &TBezierForm::SButt5Click},
      {SButt6, "Test", &TBezierForm::SButt6Click},
      {SButt7, "сглаж.Безье", &TBezierForm::SButt7Click},
  };
  int left = 2;
  for (const TButton& b : buttons) {
    b.B = new ui::SpeedButton(Panel1);
    b.B->SetCaption(b.Caption);
    // The width follows the caption's length in bytes, not letters, so Cyrillic captions in a
    // multi-byte encoding get wider buttons. "View" gives 18 + 7 * 4 = 46, and the next button
    // starts 48 further right.
    const int w = 18 + 7 * int(std::string(b.Caption).size());
    b.B->SetBounds(left, 2, w, 24);
    left += w + 2;
    // The method pointer is copied because the handler outlives both b and the table, which are
    // local to the constructor.
    auto click = b.Click;
    b.B->OnClick = [this, click] { (this->*click)(); };
  }
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->SetHeight(19);
  StatusBar1->SetSimplePanel(true);
  PaintBox1 = new ui::PaintBox(this);
  PaintBox1->SetAlign(ui::Align::Client);
  Realign();
  OpenDialog1.Filter = "SF|*.SF|ALL|*.*";
  OpenDialog1.MultiSelect = true;
  OpenDialog2.Filter = "FRM|*.frm|Raster|*.raster|ALL|*.*";
  OpenDialog3.Filter = "TEXT|*.txt|ALL|*.*";
  PaintBox1->OnPaint = [this] { PaintBox1Paint(); };
  PaintBox1->OnMouseUp = [this](ui::MouseButton b, ui::Shift s, int x, int y) { PaintBox1MouseUp(b, s, x, y); };
  OnKeyDown = [this](uint16_t& k, ui::Shift s) { FormKeyDown(k, s); };
  OnResize = [this] { FormResize(); };
  // Comes last, after the controls exist. The handlers set above may rely on BezierGraph only once
  // this has run; until then fChartShown is false and keeps them away from it.
  FormCreate();
}

TBezierForm::~TBezierForm() { FormDestroy(); }

void TBezierForm::FormCreate() {
  SrcCont = new TDoubleDoubleCont;
  ResCont = new TDoubleDoubleCont;
  PathCont = new TDoubleDoubleCont;
  XYZCont = new T3DoubleCont;
  DoubleCont = new TDoubleCont;
  IntCont = new TIntCont;
  WorkGeom = new TPolyMetric;
  Clipping = new TClipping;
  TransSK = new TTransSK;
  BezierGraph = new GeomUnit::TGraph;
  CreateSFFile(WorkSF);
}

// The form owns all of these objects, and the raster is given back through Release rather than
// delete. Whatever FormCreate gains must be freed here as well.
void TBezierForm::FormDestroy() {
  if (DemRaster) DemRaster->Release();
  DemRaster = nullptr;
  FreeSFFile(WorkSF);
  delete BezierGraph;
  delete TransSK;
  delete Clipping;
  delete WorkGeom;
  delete IntCont;
  delete DoubleCont;
  delete XYZCont;
  delete PathCont;
  delete ResCont;
  delete SrcCont;
  BezierGraph = nullptr;
  TransSK = nullptr;
  Clipping = nullptr;
  WorkGeom = nullptr;
  IntCont = nullptr;
  DoubleCont = nullptr;
  XYZCont = nullptr;
  PathCont = ResCont = SrcCont = nullptr;
}

// Fits the image to the paint box before giving its canvas, so drawing code takes the size from
// the canvas it gets here.
gdi::Canvas& TBezierForm::Surface() { return FittedCanvas(*PaintBox1); }

bool TBezierForm::ChooseOneMap(std::string& Name) {
  // The dialog is shared with the batch smoothing, which takes several files. Multiple choice is
  // therefore switched off for this one call and put back whether or not a file was chosen.
  OpenDialog1.MultiSelect = false;
  const bool chosen = OpenDialog1.Execute();
  OpenDialog1.MultiSelect = true;
  Name = OpenDialog1.FileName;
  return chosen;
}

void TBezierForm::ClearSurface() {
  gdi::Canvas& c = Surface();
  c.brush = gdi::Brush{gdi::clBtnFace, gdi::BrushStyle::Solid};
  c.FillRect(gdi::Rect{0, 0, c.Width(), c.Height()});
  // Without this the next repaint or resize would draw the chart over what is about to be drawn
  // directly.
  fChartShown = false;
  PaintBox1->Invalidate();
}

void TBezierForm::DrawChart() {
  gdi::Canvas& c = Surface();
  BezierGraph->SetRectDraw(c.Width(), c.Height());
  // A chart that could not be drawn does not count as shown, so keys, mouse and resizing leave it
  // alone until a later DrawChart succeeds.
  fChartShown = BezierGraph->Draw(c);
  PaintBox1->Invalidate();
}

// Scale is both input and output: 0 asks for a fit and receives the scale found, any other value
// is used as it is. This lets a second curve be drawn at the scale of the first. The offset is not
// kept; it comes from the extent of the points given. Y grows downwards, as on the screen.
bool TBezierForm::DrawCurveFitted(double& Scale, const TDoubleDoubleCont& Points, gdi::Color Color) {
  if (Points.Count() < 2) return false;
  gdi::Canvas& c = Surface();
  fChartShown = false;
  TGabarit g{};
  if (!Points.CalcGabarit(g)) return false;
  if (Scale == 0) {
    const double sx = g.Xmax > g.Xmin ? c.Width() / (g.Xmax - g.Xmin) : 0;
    const double sy = g.Ymax > g.Ymin ? c.Height() / (g.Ymax - g.Ymin) : 0;
    // An extent without width or height leaves the other axis to decide, so a straight vertical or
    // horizontal line still fits; coinciding points give 0 and are refused. For a canvas of 700 by
    // 400 and an extent of 1000 by 500, sx is 0.7 and sy is 0.8; the smaller is taken and Scale
    // becomes 0.665.
    const double s = sx == 0 ? sy : sy == 0 ? sx : std::min(sx, sy);
    if (!(s > 0) || !std::isfinite(s)) return false;
    Scale = 0.95 * s;
  }
  c.pen = gdi::Pen{Color, 1, gdi::PenStyle::Solid};
  c.brush.style = gdi::BrushStyle::Clear;
  for (int32_t k = 1; k <= Points.Count(); ++k) {
    const TPointDouble p = Points.GetVal(k);
    const int x = int(std::nearbyint(Scale * (p.X - g.Xmin))) + 5;
    const int y = int(std::nearbyint(Scale * (p.Y - g.Ymin))) + 5;
    if (k == 1)
      c.MoveTo(x, y);
    else
      c.LineTo(x, y);
    c.Rectangle(x - 2, y - 2, x + 3, y + 3);
    // Puts the pen back on the vertex after its mark, so the next segment starts there.
    c.MoveTo(x, y);
  }
  PaintBox1->Invalidate();
  return true;
}

// Shows the map's first readable line in black and its smoothing in red, then saves the map with
// the smoothing added as an object of its own; the source line is not replaced. From the
// successful open on, each way out closes WorkSF.
bool TBezierForm::SmoothFirstLineOfMap(const std::string& MapFile) {
  int32_t err = 0;
  if (!OpenMapObject(WorkSF, MapFile, TMapOpenFor::Tool, err)) return false;
  SrcCont->Clear();
  if (!FirstSinglePartLine(WorkSF, *SrcCont, true)) {
    WorkSF->Close();
    return false;
  }
  ClearSurface();
  // Forces a new fit to the source line; the smoothed line then uses the same scale. If the source
  // was too short to draw, the scale is still 0 and the result is fitted by itself.
  FitScale = 0;
  (void)DrawCurveFitted(FitScale, *SrcCont, gdi::clBlack);  // a line too short to draw is just not drawn
  ResCont->Clear();
  if (!SmoothBSplineContAuto(kLineSteps, *SrcCont, *ResCont, kLineAngle)) {
    WorkSF->Close();
    return false;
  }
  (void)DrawCurveFitted(FitScale, *ResCont, gdi::clRed);  // likewise; the result is still written
  bool ok = false;
  if (ResCont->Count() > 0 && WorkSF->AddNewObject(0)) {
    // SetMetric takes an array of point counts, one for each part; for a single part the address
    // of one number serves as that array.
    int32_t n = ResCont->Count();
    ok = WorkSF->SetCode(kTestCode) && WorkSF->SetLoc(2) && WorkSF->SetMetric(ResCont->GetPointerToMetric(), &n, 1) &&
         WorkSF->SaveToFile("aaa_smooth.sf");
  }
  WorkSF->Close();
  return ok;
}

// Works through the files in order and stops at the first one that cannot be opened or written,
// with a message. Results already saved for earlier files remain.
void TBezierForm::SmoothLinesOfMap(const std::vector<std::string>& Files) {
  const int32_t count = static_cast<int32_t>(Files.size());
  TPolyMetric m;
  TDoubleDoubleCont src, dst;
  for (int32_t i = 0; i < count; ++i) {
    const std::string& name = Files[size_t(i)];
    StatusBar1->SetSimpleText("Обрабатывается файл " + name + "  " + std::to_string(i + 1) + "/" +
                              std::to_string(count));
    // Lets the window handle its messages, so the status text can appear before the long work on
    // this file begins.
    ui::ProcessMessages();
    int32_t err = 0;
    if (!OpenMapObject(WorkSF, name, TMapOpenFor::Tool, err)) {
      // A map that cannot be opened (nor its work copy made) is not passed
      // over in silence under a closing "Закончено"; one whose journal could
      // not be put back has been told so by the open, and is not told again.
      StatusBar1->SetSimpleText("");
      const std::string why = MapOpenFailureText(WorkSF, name, TMapOpenFor::Tool, err, "Ошибка чтения файла ");
      if (!why.empty()) ui::MessageBox(why, "Test", ui::MsgKind::Error);
      return;
    }
    // A line whose smoothing could not be written would leave the result
    // with the line as it was, under the name of a smoothed map.
    bool written = true;
    if (WorkSF->Reset())
      while (written && WorkSF->GetNextObject()) {
        if (SinglePartLoc(WorkSF->GetLoc()) == 1) continue;
        // Takes the objects whose code begins with 2. Those skipped here or below, including lines
        // the smoothing refuses, stay in the saved map with their geometry unchanged.
        if (!sys::MatchMask(WorkSF->GetCharCode(), "2*")) continue;
        if (!GetObjMetric(WorkSF, m) || m.CountPoly() != 1) continue;
        if (!src.SetSimpleMetric(m.GetPointerToPoints(), m.CountPoints())) continue;
        dst.Clear();
        if (!SmoothBSplineContAuto(kLineSteps, src, dst, kBatchAngle) || dst.Count() < 2) continue;
        int32_t n = dst.Count();
        written = WorkSF->SetMetric(dst.GetPointerToMetric(), &n, 1);
      }
    const std::string out = ChangeFileExt(name, "") + "_smooth.sf";
    // When a line could not be put back, written is false and the save is not even tried, so no
    // incomplete result is produced under the new name. "a.sf" is saved as "a_smooth.sf".
    const bool saved = written && WorkSF->SaveToFile(out.c_str());
    // The source map was opened on work copies: closing drops the smoothing
    // and leaves the source as it was, whatever the save did.
    WorkSF->Close();
    if (!saved) {
      StatusBar1->SetSimpleText("");
      ui::MessageBox("Не могу записать файл " + out, "Test", ui::MsgKind::Error);
      return;
    }
  }
  StatusBar1->SetSimpleText("Закончено");
}

// With Fit the scale and origin are worked out from these points, kept in the fProf fields, and
// the surface is cleared. Without it the curve is laid over the earlier one at the kept scale, so
// a call with Fit must come first.
void TBezierForm::DrawProfileCurve(const TDoubleDoubleCont& Points, bool Fit) {
  gdi::Canvas& c = Surface();
  const int32_t n = Points.Count();
  if (n == 0) return;
  if (Fit) {
    double xmin = Points.GetVal(1).X, xmax = xmin, hmin = 0, hmax = 0;
    bool any = false;
    for (int32_t k = 1; k <= n; ++k) {
      const TPointDouble p = Points.GetVal(k);
      xmin = std::min(xmin, p.X);
      xmax = std::max(xmax, p.X);
      // Points without data count for the width but not for the heights; a value such as -9999
      // would otherwise squeeze the real relief into a thin strip.
      if (p.Y < kNoHeight) continue;
      hmin = any ? std::min(hmin, p.Y) : p.Y;
      hmax = any ? std::max(hmax, p.Y) : p.Y;
      any = true;
    }
    fProfXmin = xmin;
    fProfHmin = hmin;
    fProfScaleX = xmax > xmin ? 0.95 * c.Width() / (xmax - xmin) : 1;
    // A flat profile gets scale 1 instead of a division by zero. Heights from 100 to 300 on a
    // canvas 400 high give 380 / 200 = 1.9, so the highest point lands at 400 - 380 - 2 = 18 from
    // the top.
    fProfScaleY = hmax > hmin ? 0.95 * c.Height() / (hmax - hmin) : 1;
    StatusBar1->SetSimpleText("Count= " + std::to_string(n) + "  Hmin= " + GeneralFloatText(hmin) +
                              "  Hmax= " + GeneralFloatText(hmax));
    ClearSurface();
  }
  fChartShown = false;
  const int w = c.Width(), h = c.Height();
  auto place = [&](const TPointDouble& p, int& x, int& y) {
    const double fx = std::nearbyint((p.X - fProfXmin) * fProfScaleX) + 2;
    const double fy = h - std::nearbyint((p.Y - fProfHmin) * fProfScaleY) - 2;
    // A curve drawn at another's scale may leave its range; it is then held to the canvas edge.
    // Clamping before the conversion also keeps large values from overflowing int.
    x = int(std::clamp(fx, 0.0, double(w - 1)));
    y = int(std::clamp(fy, 0.0, double(h - 1)));
  };
  bool open = false;
  for (int32_t k = 1; k <= n; ++k) {
    const TPointDouble p = Points.GetVal(k);
    int x = 0, y = 0;
    if (p.Y < kNoHeight) {
      // Only x is used from this; the red mark always sits at the bottom of the canvas. Clearing
      // open afterwards breaks the curve, so no line is drawn across the gap.
      place(TPointDouble{p.X, fProfHmin}, x, y);
      c.brush = gdi::Brush{gdi::clRed, gdi::BrushStyle::Solid};
      c.pen = gdi::Pen{gdi::clRed, 1, gdi::PenStyle::Solid};
      c.Rectangle(x - 5, h - 12, x + 5, h - 2);
      open = false;
      continue;
    }
    place(p, x, y);
    c.pen = gdi::Pen{gdi::clBlue, 1, gdi::PenStyle::Solid};
    if (open)
      c.LineTo(x, y);
    else
      c.MoveTo(x, y);
    open = true;
    c.brush = gdi::Brush{gdi::clLime, gdi::BrushStyle::Solid};
    c.pen = gdi::Pen{gdi::clLime, 1, gdi::PenStyle::Solid};
    c.Rectangle(x - 1, y - 1, x + 2, y + 2);
    c.MoveTo(x, y);
  }
  PaintBox1->Invalidate();
}

// Takes heights at the vertices of the original line, evens them out along the distance, and hands
// them to the vertices of the smoothed path. The result goes to "a_path.spatial" and "a_path.sf".
// True requires both, but a failure of the first does not prevent the second.
bool TBezierForm::RailwayProfileFromDem(const std::string& MapFile, const std::string& RasterFile) {
  int32_t err = 0;
  // The map as the person sees it: a map open in the window is read with
  // its unsaved edits, from a copy of the tool's own.
  if (!OpenMapObject(WorkSF, MapFile, TMapOpenFor::Tool, err)) return false;
  SrcCont->Clear();
  const bool havePath = FirstSinglePartLine(WorkSF, *SrcCont, false);
  WorkSF->Close();
  if (!havePath || SrcCont->Count() < 2) return false;
  // The form keeps one raster. It stays open after this call, even a failed one, until the next
  // call or FormDestroy releases it.
  if (DemRaster) DemRaster->Release();
  DemRaster = OpenTransformedRaster(RasterFile.c_str(), true, true);
  if (!DemRaster || !DemRaster->IsReady()) return false;
  PathCont->Clear();
  if (!SmoothBSplineContAuto(kPathSteps, *SrcCont, *PathCont, kPathAngle)) return false;
  // The profile of the path as drawn: distance and the DEM's height at
  // every vertex.
  TDoubleDoubleCont profile;
  const std::vector<double> along = DistancesAlong(*SrcCont);
  for (int32_t k = 1; k <= SrcCont->Count(); ++k) {
    const TPointDouble p = SrcCont->GetVal(k);
    double B = 0, L = 0;
    // The map position goes to geodetic coordinates, then from SK-42 to WGS 84, and then to
    // degrees, B first and L second, before the raster turns it into a column and row. The datum
    // step must stay between the two, or the heights would be read beside the path.
    TransXY_BL_Gauss(p.X, p.Y, B, L);
    TBLH wgs{};
    TransSK->TransBLHSK42_WGS84(TBLH{B, L, 0}, wgs);
    const base::VERTEX geo{wgs.B * kRadToDeg, wgs.L * kRadToDeg};
    base::VERTEX px{0, 0};
    uint16_t h = 0;
    double height = kNoSample;
    // XY2ColRow counts from 0 and SampleDemBilinear from 1, hence the added 1. A vertex outside
    // the raster keeps -9999, which is below kNoHeight; the vertex is still added, so the
    // distances stay complete.
    if (DemRaster->XY2ColRow(&px, &geo, 1) && SampleDemBilinear(DemRaster, h, px.x + 1, px.y + 1)) height = h;
    profile.AddVal(TPointDouble{along[size_t(k - 1)], height});
  }
  TDoubleDoubleCont resampled, mean;
  ResampleProfile(profile, 100, resampled);
  DrawProfileCurve(resampled, true);
  if (!resampled.RunningAverage(2, true, mean)) return false;
  DrawProfileCurve(mean, false);
  // Heights of the smoothed path from the smoothed profile, the two lengths
  // matched end to end.
  const std::vector<double> pathAlong = DistancesAlong(*PathCont);
  const double pathLen = pathAlong.empty() ? 0 : pathAlong.back();
  const double profLen = mean.Count() ? mean.GetVal(mean.Count()).X : 0;
  std::vector<base::VERTEX> v;
  std::vector<double> z;
  for (int32_t k = 1; k <= PathCont->Count(); ++k) {
    const TPointDouble p = PathCont->GetVal(k);
    const double t = pathAlong[size_t(k - 1)];
    double h = 0;
    // A height not found would be written as 0.
    if (!mean.GetInterpolateVal(pathLen > 0 ? std::min(t * profLen / pathLen, profLen) : 0, h)) return false;
    v.push_back(base::VERTEX{p.X, p.Y});
    z.push_back(h);
  }
  if (v.empty()) return false;
  int32_t n = static_cast<int32_t>(v.size());
  SpatialWriter1.SetFileName("a_path.spatial");
  const bool spatialOk = SpatialWriter1.AddRecord3D(1, 2, &n, v.data(), 1, z.data()) >= 0;
  SpatialWriter1.SetFileName("");
  std::vector<TXYZ> xyz;
  for (size_t k = 0; k < v.size(); ++k) xyz.push_back(TXYZ{v[k].x, v[k].y, z[k]});
  // Built beside its name: an earlier path map stays until this one is whole.
  TNewMapBuild build(WorkSF, "a_path.sf");
  bool mapOk = build.Start() && WorkSF->AddNewObject(0);
  if (mapOk) {
    // The chain stops at the first failure, so Commit is reached only when the object is complete
    // and the map's frame has been recalculated.
    mapOk = WorkSF->SetCode(kTestCode) && WorkSF->SetLoc(2) && WorkSF->SetMetric3D(xyz.data(), &n, 1) &&
            RecalcMapFrame(WorkSF) && build.Commit();
  }
  build.Drop();
  WorkSF->Close();
  return spatialOk && mapOk;
}

// Draws the profile of a text file on the chart; no map is involved. Distances are measured in
// plan, from X and Y alone, so (0,0) and (3,4) lie 5 apart whatever their heights.
bool TBezierForm::RailwayProfileFromText(const std::string& TextFile) {
  if (!LoadXYHText(TextFile, *XYZCont)) return false;  // told
  if (XYZCont->Count() < 2) {
    ui::MessageBox("Мало точек в файле " + TextFile, "Test", ui::MsgKind::Error);
    return false;
  }
  TDoubleDoubleCont path, heights;
  for (int32_t k = 1; k <= XYZCont->Count(); ++k) path.AddVal(TPointDouble{XYZCont->GetVal(k).X, XYZCont->GetVal(k).Y});
  const std::vector<double> along = DistancesAlong(path);
  for (int32_t k = 1; k <= XYZCont->Count(); ++k) heights.AddVal(TPointDouble{along[size_t(k - 1)], XYZCont->GetVal(k).Z});
  BezierGraph->ClearAll();
  BezierGraph->SetIndent(10);
  BezierGraph->AddGraph(path, gdi::clRed, 0, 1);
  BezierGraph->AddGraph(heights, gdi::clGreen, 0, 1);
  (void)BezierGraph->SwapGraphs();  // false only without curves; two were just added
  DrawChart();
  TDoubleDoubleCont resampled, mean;
  // Points 50 units apart, followed by a mean over 50 of them, so the running mean needs a profile
  // of roughly 2500 units or more.
  ResampleProfile(heights, 50, resampled);
  // A profile of fewer points than the window has no running mean: the
  // status line says so; the profile itself is still drawn.
  const bool smoothed = resampled.RunningAverage(50, true, mean);
  StatusBar1->SetSimpleText(smoothed ? std::string() : kProfileNotSmoothedText);
  BezierGraph->ClearGraphs();
  BezierGraph->AddGraph(resampled, gdi::clRed, 0, 1);
  BezierGraph->AddGraph(mean, gdi::clGreen, 0, 1);
  DrawChart();
  return true;
}

void TBezierForm::SButt1Click() {
  std::string map;
  // A cancelled dialog ends the condition early, so the message appears for a failed smoothing and
  // not for a change of mind.
  if (ChooseOneMap(map) && !SmoothFirstLineOfMap(map))
    ui::MessageBox("Не могу сгладить линию карты " + map, "Test", ui::MsgKind::Error);
}

void TBezierForm::SButt2Click() {
  // Curves not yet built (or too short) are just not drawn.
  (void)DrawCurveFitted(FitScale, *SrcCont, gdi::clBlack);  // see above
  (void)DrawCurveFitted(FitScale, *ResCont, gdi::clRed);  // see above
}

void TBezierForm::SButt3Click() {
  static const TPointDouble poly[] = {{5, 13}, {11, 4}, {9, 4}, {4, 9}, {4, 7}, {6, 6}, {7, 4}, {1, 5}};
  constexpr double kScale = 50;
  ClearSurface();
  gdi::Canvas& c = Surface();
  auto draw = [&](const TPolyMetric& m, gdi::Color col, int width) {
    c.pen = gdi::Pen{col, width, gdi::PenStyle::Solid};
    for (int32_t p = 1; p <= m.CountPoly(); ++p) {
      const int32_t n = m.GetArrCountVal(p);
      const TPointDouble* pts = const_cast<TPolyMetric&>(m).GetPointerToSubObj(p);
      // Runs one step past the last point, and the remainder brings it back to the first, which
      // closes the outline.
      for (int32_t k = 0; k <= n; ++k) {
        const TPointDouble q = pts[k % n];
        const int x = int(std::nearbyint(q.X * kScale)), y = int(std::nearbyint(q.Y * kScale));
        if (k == 0)
          c.MoveTo(x, y);
        else
          c.LineTo(x, y);
      }
    }
  };
  WorkGeom->ClearAll();
  if (!WorkGeom->AddSubObj(poly, 8)) return;
  draw(*WorkGeom, gdi::clRed, 3);
  // Clips to the square from 5 to 10, which is 250 to 500 in pixels. The result is drawn thin and
  // white over the thick red outline, so both can be compared.
  if (Clipping->SetOgrRect(TGabarit{5, 5, 10, 10}) && Clipping->SetMetricPolygon(*WorkGeom) &&
      Clipping->ClippingPolygonRect())
    draw(*Clipping->GetPointerToMetricOut(), gdi::clWhite, 1);
  PaintBox1->Invalidate();
}

void TBezierForm::SButt4Click() {
  // A fixed point of the WGS 84 Mercator projection and the values it is
  // known to give.
  const double B = 55.75 / kRadToDeg, L = 37.616666666666667 / kRadToDeg;
  double E = 0, N = 0;
  TransBL_XY_Merc(ParEllWGS84, B, L, E, N);
  // Nothing is shown on the screen; the differences stay in the two fields for whoever called
  // this.
  MercDiffE = E - 4187468.1787;
  MercDiffN = N - 7473460.4345;
}

void TBezierForm::SButt5Click() {
  std::vector<TPointDouble> circle;
  for (int k = 0; k < 100; ++k) {
    const double a = 2 * std::numbers::pi * k / 100;
    circle.push_back(TPointDouble{300 + 300 * std::cos(a), 300 + 300 * std::sin(a)});
  }
  const auto t0 = std::chrono::steady_clock::now();
  int32_t res = 0;
  // The circle has radius 300 around (300, 300). The point (1, 1) is within its bounding square
  // but about 423 from the centre, so it lies outside and a test of the extent alone cannot settle
  // it.
  for (int k = 0; k < 500000; ++k) res = PointInPolygon(circle.data(), 100, 1, 1);
  const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  StatusBar1->SetSimpleText(GeneralFloatText(sec) + "  res = " + std::to_string(res));
}

void TBezierForm::SButt6Click() {
  TDoubleDoubleCont src, dst;
  for (const TPointDouble p : {TPointDouble{-91, 520}, {-33, 560}, {33, 560}, {94, 520}}) src.AddVal(p);
  BezierGraph->ClearAll();
  BezierGraph->SetKeepAspectRatio(true);
  BezierGraph->SetIndent(10);
  BezierGraph->SetSizeMarkPoint(2);
  BezierGraph->SetMarking(6);
  BezierGraph->AddGraph(src, 255, 0, 1);
  // When the smoothing is refused, the chart still shows the four source points.
  if (SmoothBezierCont(src, dst, 1, 180)) BezierGraph->AddGraph(dst, 0x008000, 0, 1);
  DrawChart();
}

void TBezierForm::SButt7Click() {
  if (OpenDialog1.Execute()) SmoothLinesOfMap(OpenDialog1.Files);
}

void TBezierForm::SpeedButton1Click() {
  std::string map;
  // The map is asked for first, then the raster; cancelling either ends quietly. The message
  // covers any failure of the build.
  if (ChooseOneMap(map) && OpenDialog2.Execute() && !RailwayProfileFromDem(map, OpenDialog2.FileName))
    ui::MessageBox("Не могу построить профиль по файлам " + map + " и " + OpenDialog2.FileName, "Test",
                   ui::MsgKind::Error);
}

void TBezierForm::SpeedButton2Click() {
  // Each failure is told inside (a file not read, too few points).
  if (OpenDialog3.Execute()) (void)RailwayProfileFromText(OpenDialog3.FileName);  // told inside
}

void TBezierForm::FormKeyDown(uint16_t& Key, ui::Shift Shift) {
  if (!fChartShown) return;
  // The last argument turns on the axis keys: with Alt a key zoom stretches the horizontal axis
  // alone, with Ctrl the vertical one. The chart is redrawn only when the key changed it.
  if (ChartKey(*BezierGraph, Key, Shift, PaintBox1->Width(), PaintBox1->Height(), true)) DrawChart();
}

void TBezierForm::PaintBox1MouseUp(ui::MouseButton Button, ui::Shift Shift, int X, int Y) {
  if (fChartShown && ChartMouseZoom(*BezierGraph, Button, Shift, X, Y)) DrawChart();
}

void TBezierForm::PaintBox1Paint() {
  if (fChartShown) DrawChart();
}

void TBezierForm::FormResize() {
  if (fChartShown) DrawChart();
}
