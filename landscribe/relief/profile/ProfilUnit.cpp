#include "landscribe/relief/profile/ProfilUnit.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/MouseState.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/TriangulationHooks.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

TProfilForm* ProfilForm = nullptr;

namespace {

// The profile's pen: green, solid, one pixel; the chart's margin; marks and
// grid lines when switched on.
constexpr int32_t kProfileColor = 0x008000;
constexpr int32_t kProfileIndent = 10;
constexpr int32_t kMarkSize = 2;
constexpr int32_t kGridLines = 5;

std::string EdgesFileOf(const std::string& MapFile) { return ChangeFileExt(MapFile, ".edg"); }

// The status line of the profile window, when there is one.
void ProfileStatus(const std::string& Text) {
  if (ProfilForm) ProfilForm->SetStatus(Text);
}

bool ActiveMapOk(int32_t N) {
  return N >= 1 && N <= Project.Count && N <= kMaxProjectMaps && Project.ElProject[N].SFFile &&
         Project.ElProject[N].SFFileOpen;
}

// The state of a map's files: a new number at every write (0 for a map
// object that does not count its writes).
uint64_t EditsOf(const ISFFile* SF) {
  const TSFFile* file = dynamic_cast<const TSFFile*>(SF);
  return file ? file->EditCount() : 0;
}

// What the program-wide triangulation was last made from here: the map
// object and the state of its files then. A map edited since (a contour
// moved, its height changed) is triangulated again, not taken from memory.
struct TTinSource {
  const ISFFile* SF = nullptr;
  uint64_t Edits = 0;
};
TTinSource TinSource;

void NoteTinSource(int32_t N) {
  TinSource.SF = Project.ElProject[N].SFFile;
  TinSource.Edits = EditsOf(TinSource.SF);
}

// The triangulation holds no map's whole relief (emptied, partly built).
void ForgetTinSource() { TinSource = TTinSource{}; }

// Edits kept in work copies are not yet in the map's files.
bool UnsavedInWorkCopies(ISFFile* SF) {
  const TSFFile* file = dynamic_cast<const TSFFile*>(SF);
  return file != nullptr && file->OnWorkCopies() && SF->GetChanged();
}

// The edges file describes map N only when it was written after every one
// of the map's three files (to the second, so a tie does not count) and
// the open map holds no change that is not in them.
bool EdgesFileCurrent(int32_t N, const std::string& Edg) {
  const TElProject& el = Project.ElProject[N];
  const int64_t t = sys::FileTime(Edg);
  if (t < 0 || el.SFFile->GetChanged()) return false;
  const TMapFileNames names = MapFileNames(el.FileName);
  for (const std::string* f : {&names.SF, &names.MF, &names.HF}) {
    const int64_t m = sys::FileTime(*f);
    if (m < 0 || m >= t) return false;
  }
  return true;
}

// Triangulates map N afresh in the program-wide triangulation, NoEqAttr
// the flat-triangle avoidance; the edges file is written when it succeeds,
// unless the triangulation holds edits that are only in work copies (the
// file would outlive them when they are dropped). False when no
// triangulation was built: the triangulation busy with another operation,
// the map's heights not loaded, the build failed or was stopped. Only a
// finished build is recorded as the map's: after any other the next
// profile triangulates again rather than take what is left for the map's
// relief. An edges file that cannot be written is told (none is left) and
// EdgesFailed set; the triangulation still serves.
[[nodiscard]] bool TriangulateMap(int32_t N, bool NoEqAttr, bool& EdgesFailed) {
  EdgesFailed = false;
  TTriangle& tin = *Triangulation;
  ProfileStatus("Триангуляция");
  if (!tin.ClearSpisPoints() || !tin.ClearSpisEdges()) return false;
  ForgetTinSource();
  ISFFile* sf = Project.ElProject[N].SFFile;
  // The state of the map's files the relief is built from.
  const uint64_t edits = EditsOf(sf);
  if (!LoadHeightsShowingErrors(tin, sf, false)) return false;
  if (GlobalProgress) GlobalProgress->SetFlagStop(false);
  int32_t perFrame = 0, expand = 0;
  bool noEq = false, verify = false, ignor = false;
  if (!tin.GetParam(perFrame, expand, noEq, verify, ignor) || !tin.SetParam(perFrame, expand, NoEqAttr, verify, ignor))
    return false;
  int32_t cross = 0;
  if (!tin.TriangleFrame(cross, GlobalProgress)) return false;
  NoteTinSource(N);
  TinSource.Edits = edits;
  if (!UnsavedInWorkCopies(sf)) {
    const std::string edg = EdgesFileOf(Project.ElProject[N].FileName);
    if (!tin.SaveEdgesToFile(edg)) {
      EdgesFailed = true;
      ui::MessageBox("Не могу записать файл " + edg, std::string(), ui::MsgKind::Error);
    }
  }
  return true;
}

}  // namespace

bool BuildProfileFromTin(TTriangle& Tin, const TPolyMetric& Line, TDoubleDoubleCont& Curve, T3DoubleCont& Points,
                         TIntCont& NoData) {
  Curve.Clear();
  Points.Clear();
  NoData.Clear();
  const int32_t n = Line.CountPoints();
  if (n < 1) return false;
  double s = 0, h = 0;
  TPointDouble prev = Line.GetMetricVal(1);
  for (int32_t k = 1; k <= n; ++k) {
    const TPointDouble p = Line.GetMetricVal(k);
    double got = 0;
    const bool ok = Tin.GetH(p.X, p.Y, got);
    if (ok) h = got;
    NoData.AddVal(ok ? 0 : 1);
    s += std::hypot(p.X - prev.X, p.Y - prev.Y);
    Curve.AddVal(TPointDouble{s, h});
    Points.AddVal(TXYZ{p.X, p.Y, h});
    prev = p;
  }
  return true;
}

bool BuildProfileFromTin(const TPolyMetric& Line, TDoubleDoubleCont& Curve, T3DoubleCont& Points, TIntCont& NoData) {
  if (!Triangulation) {
    Curve.Clear();
    Points.Clear();
    NoData.Clear();
    return false;
  }
  return BuildProfileFromTin(*Triangulation, Line, Curve, Points, NoData);
}

bool SaveProfileText(const std::string& FileName, const T3DoubleCont& Points) {
  if (FileName.empty() || Points.Count() == 0) return false;
  const std::string name = ChangeFileExt(FileName, ".txt");
  std::string text;
  for (int32_t k = 1; k <= Points.Count(); ++k) {
    const TXYZ p = Points.GetVal(k);
    text += sys::FormatExp23(p.X) + "  " + sys::FormatExp23(p.Y) + "  " + sys::FormatExp23(p.Z) + "\r\n";
  }
  sys::File f;
  if (!f.Open(name, sys::File::kCreate)) return false;
  const bool ok = f.Write(text.data(), text.size());
  f.Close();
  if (!ok) (void)sys::DeleteFile(name);  // the write has failed either way
  return ok;
}

int32_t ProfilePointAt(const TDoubleDoubleCont& Curve, double D) {
  const int32_t n = Curve.Count();
  if (n == 0) return 0;
  for (int32_t k = 1; k <= n; ++k) {
    if (!(Curve.GetVal(k).X > D)) continue;
    if (k == 1) return 1;
    const double before = D - Curve.GetVal(k - 1).X, after = Curve.GetVal(k).X - D;
    return before <= after ? k - 1 : k;
  }
  return n;
}

bool PrepareProfileTriangulation(int32_t MapNumber, int32_t& LastTinMap) {
  if (!Triangulation || !ActiveMapOk(MapNumber)) return false;
  TTriangle& tin = *Triangulation;
  if (MapNumber == LastTinMap && TriangulationIsOfMap(MapNumber)) return true;
  // An edges file older than the map (its contours edited, its coordinates
  // recalculated, the map tidied since) or one that does not load would
  // give heights of another relief, or none: the map is triangulated again
  // and the file written anew.
  const std::string edg = EdgesFileOf(Project.ElProject[MapNumber].FileName);
  bool loaded = false;
  if (sys::FileExists(edg) && EdgesFileCurrent(MapNumber, edg)) {
    ProfileStatus("Загрузка данных из файла .EDG");
    loaded = tin.LoadEdgesFromFile(edg);
    if (loaded) {
      ProfileStatus("Подготовка данных");
      tin.CreateAndFillEdgeFrame(tin.NfrX, tin.NfrY);
      NoteTinSource(MapNumber);
    } else {
      ForgetTinSource();  // what the file left behind is not the map's
    }
  }
  bool edgesFailed = false;  // told inside
  // A failed or stopped build still gives this profile, from what the
  // triangulation holds: vertices it cannot answer are shown without
  // height. It is not taken as the map's: the next profile builds again.
  const bool whole = loaded || TriangulateMap(MapNumber, ProfilForm && ProfilForm->NoDelone->Checked(), edgesFailed);
  LastTinMap = whole ? MapNumber : 0;
  return true;
}

bool TriangulationIsOfMap(int32_t N) {
  if (!Triangulation || !ActiveMapOk(N) || Triangulation->GetSpisPoints()->NumbPoints <= 0) return false;
  const ISFFile* sf = Project.ElProject[N].SFFile;
  return TinSource.SF == sf && TinSource.Edits == EditsOf(sf);
}

bool ShowHeightProfile(int32_t Map, bool SameMap) {
  if (!ProfilForm || !EditLine || !ProfileCurve || !ProfilePoints || !ProfilForm->NoDataCont) return false;
  // The edited line is already the new one: whatever fails, the profile of
  // the line before must go, or the window would show it and the mouse would
  // mark the new line's vertices by its point numbers. Without a map, a
  // triangulation or a point to follow the window is not even opened.
  if (!Triangulation || !ActiveMapOk(Map) || EditLine->CountPoints() < 1) {
    ProfilForm->ClearProfile();
    return false;
  }
  // Shown first, so that its status line tells the triangulation's steps
  // and its paint box has its size when the profile is drawn.
  ProfilForm->Show();
  int32_t last = SameMap ? Map : 0;
  if (!PrepareProfileTriangulation(Map, last) ||
      !BuildProfileFromTin(*EditLine, *ProfileCurve, *ProfilePoints, *ProfilForm->NoDataCont)) {
    ProfilForm->ClearProfile();
    return false;
  }
  ProfilForm->FormShow();
  return true;
}


bool ChartMouseZoom(GeomUnit::TGraph& Graph, ui::MouseButton Button, ui::Shift Shift, int X, int Y) {
  if (Button != ui::MouseButton::Left && Button != ui::MouseButton::Right) return false;
  const double k = Button == ui::MouseButton::Left ? 2 : 0.5;
  const ui::Shift mods = Shift & (ui::ssShift | ui::ssAlt | ui::ssCtrl);
  double kx = k, ky = k;
  if (mods == ui::ssAlt) ky = 1;
  if (mods == ui::ssCtrl) kx = 1;
  return Graph.Zoom(kx, ky, X, Y);
}

bool ChartKey(GeomUnit::TGraph& Graph, uint16_t Key, ui::Shift Shift, int Width, int Height, bool AxisKeys) {
  const ui::Shift mods = Shift & (ui::ssShift | ui::ssAlt | ui::ssCtrl);
  auto zoom = [&](double k) {
    double kx = k, ky = k;
    if (AxisKeys && mods == ui::ssAlt) ky = 1;
    if (AxisKeys && mods == ui::ssCtrl) kx = 1;
    return Graph.Zoom(kx, ky, Width / 2, Height / 2);
  };
  switch (Key) {
    case ui::VK_ADD:
    case ui::VK_OEM_PLUS:
      return zoom(2);
    case ui::VK_SUBTRACT:
    case ui::VK_OEM_MINUS:
      return zoom(0.5);
    case ui::VK_LEFT:
      return Graph.Shift(-Width / 3, 0);
    case ui::VK_RIGHT:
      return Graph.Shift(Width / 3, 0);
    case ui::VK_UP:
      return Graph.Shift(0, Height / 3);
    case ui::VK_DOWN:
      return Graph.Shift(0, -Height / 3);
    case 'M':
      Graph.SetSizeMarkPoint(Graph.SizeMarkPoint() == 0 ? kMarkSize : 0);
      return true;
    case 'A':
      return Graph.CalcInitCoeff();
    default:
      return false;
  }
}

TProfilForm::TProfilForm() {
  SetCaption("ProfilForm");
  SetClientSize(640, 400);
  SetStayOnTop(true);
  KeyPreview = true;
  MainMenu1 = new ui::MainMenu(this);
  File1 = MainMenu1->Items().Add("File");
  N1 = File1->Add("Сохранить как текст", [this] { N1Click(); });
  N2 = File1->Add("Выйти", [this] { N2Click(); });
  Options1 = MainMenu1->Items().Add("Опции");
  N4 = Options1->Add("Весь график в окне", [this] { N4Click(); });
  Delone = Options1->Add("Делоне", [this] { DeloneClick(); });
  Delone->SetChecked(true);
  NoDelone = Options1->Add("Спец. метод", [this] { NoDeloneClick(); });
  N7 = Options1->Add("Повторная триангуляция", [this] { N7Click(); });
  N5 = Options1->Add("Разметка", [this] { N5Click(); });
  N5->SetChecked(true);
  N6 = Options1->Add("Маркировка", [this] { N6Click(); });
  N6->SetChecked(true);
  ShowOnMap = Options1->Add("Индикация на карте", [this] { ShowOnMapClick(); });
  ShowOnMap->SetChecked(true);
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->SetHeight(19);
  StatusBar1->SetSimplePanel(true);
  PaintBox1 = new ui::PaintBox(this);
  PaintBox1->SetAlign(ui::Align::Client);
  SaveDialog1.Filter = "Текст|*.txt|ALL|*.*";
  Realign();
  PaintBox1->OnPaint = [this] { PaintBox1Paint(); };
  PaintBox1->OnMouseMove = [this](ui::Shift s, int x, int y) { PaintBox1MouseMove(s, x, y); };
  PaintBox1->OnMouseUp = [this](ui::MouseButton b, ui::Shift s, int x, int y) { PaintBox1MouseUp(b, s, x, y); };
  OnKeyDown = [this](uint16_t& k, ui::Shift s) { FormKeyDown(k, s); };
  OnResize = [this] { FormResize(); };
  ProfileGraph = nullptr;
  NoDataCont = nullptr;
  FormCreate();
}

TProfilForm::~TProfilForm() { FormDestroy(); }

void TProfilForm::FormCreate() {
  NoDataCont = new TIntCont;
  ProfileGraph = new GeomUnit::TGraph;
  if (Triangulation) {
    int32_t perFrame = 0, expand = 0;
    bool noEq = false, verify = false, ignor = false;
    // Both are refused only while an operation runs on the triangulation
    // (none does while the windows are made): the parameters then stay.
    if (Triangulation->GetParam(perFrame, expand, noEq, verify, ignor))
      (void)Triangulation->SetParam(perFrame, expand, false, verify, true);  // see above
  }
}

void TProfilForm::FormDestroy() {
  delete ProfileGraph;
  ProfileGraph = nullptr;
  delete NoDataCont;
  NoDataCont = nullptr;
}

void TProfilForm::SetStatus(const std::string& Text) { StatusBar1->SetSimpleText(Text); }

gdi::Canvas& FittedCanvas(ui::PaintBox& Box) {
  gdi::Bitmap& img = Box.ScreenImage();
  const int w = std::max(1, Box.Width()), h = std::max(1, Box.Height());
  if (img.Width() != w || img.Height() != h) (void)img.SetSize(w, h);  // short of memory the box stays blank
  return Box.Canvas();
}

void TProfilForm::Redraw() {
  gdi::Canvas& c = FittedCanvas(*PaintBox1);
  ProfileGraph->SetRectDraw(c.Width(), c.Height());
  if (ProfileGraph->Count() == 0 || !ProfileGraph->Draw(c)) {
    // No profile, or one that cannot be fitted (a single point, drawn
    // nothing): the chart's own background, nothing on it.
    c.brush.color = gdi::clBtnFace;
    c.brush.style = gdi::BrushStyle::Solid;
    c.FillRect(gdi::Rect{-1, -1, c.Width(), c.Height()});
  }
  PaintBox1->Invalidate();
}

void TProfilForm::ClearProfile() {
  if (ProfileCurve) ProfileCurve->Clear();
  if (ProfilePoints) ProfilePoints->Clear();
  NoDataCont->Clear();
  ProfileGraph->ClearGraphs();
  fCurrent = 0;
  SetStatus("");
  Redraw();
}

void TProfilForm::FormShow() {
  if (!ProfileCurve || ProfileCurve->Count() == 0) return;
  ProfileGraph->ClearGraphs();
  ProfileGraph->AddGraphWithNoData(*ProfileCurve, *NoDataCont, kProfileColor, 0, 1);
  ProfileGraph->SetIndent(kProfileIndent);
  ProfileGraph->SetSizeMarkPoint(N6->Checked() ? kMarkSize : 0);
  ProfileGraph->SetMarking(N5->Checked() ? kGridLines : 0);
  Redraw();
}

void TProfilForm::FormResize() { Redraw(); }

void TProfilForm::PaintBox1Paint() { Redraw(); }

void TProfilForm::PaintBox1MouseMove(ui::Shift, int X, int Y) {
  if (!ProfileCurve || ProfileCurve->Count() == 0) return;
  double d = 0, y = 0;
  if (!ProfileGraph->ScrToGraph(X, Y, d, y)) return;
  const int32_t n = ProfilePointAt(*ProfileCurve, d);
  if (n < 1) return;
  fCurrent = n;
  // The vertex is marked on the map unless the mouse lies before the first
  // point or beyond the last.
  bool mark = ShowOnMap->Checked();
  if (ProfileCurve->GetVal(1).X > d || !(ProfileCurve->GetVal(ProfileCurve->Count()).X > d)) mark = false;
  // A vertex the edited line does not have (the line changed since the
  // profile) is not marked.
  if (mark && EditLine && EditLine->SetActiveVertex(n)) {
    if (EditLine2) EditLine2->SetFlagDrawVector(false);
    // The map shows the edited line with the vertex under the mouse active;
    // without a map picture there is nothing to mark it on.
    (void)DrawEditLineOverlay(*EditLine, false);
  }
  const double h = ProfileCurve->GetVal(n).Y;
  SetStatus(" Точка № " + std::to_string(n) + ";   Высота = " + sys::FormatC("%.2f", h));
}

void TProfilForm::PaintBox1MouseUp(ui::MouseButton Button, ui::Shift Shift, int X, int Y) {
  if (ChartMouseZoom(*ProfileGraph, Button, Shift, X, Y)) Redraw();
}

void TProfilForm::FormKeyDown(uint16_t& Key, ui::Shift Shift) {
  // The profile window's keys zoom both axes whatever is held; every key
  // redraws, whether the chart changed or not.
  (void)ChartKey(*ProfileGraph, Key, Shift, PaintBox1->Width(), PaintBox1->Height(), false);
  // "M" switches the marks the menu item "Маркировка" shows, so the item
  // keeps telling what the chart draws.
  if (Key == 'M') N6->SetChecked(ProfileGraph->SizeMarkPoint() != 0);
  Redraw();
}

void TProfilForm::N1Click() {
  if (!ProfilePoints || ProfilePoints->Count() == 0) return;
  if (!SaveDialog1.Execute()) return;
  const std::string name = ChangeFileExt(SaveDialog1.FileName, ".txt");
  if (!SaveProfileText(name, *ProfilePoints))
    ui::MessageBox("Не удалось записать файл " + name, std::string(), ui::MsgKind::Error);
}

void TProfilForm::N2Click() { Close(); }

void TProfilForm::N4Click() {
  // A chart that cannot be fitted (no profile) is left as drawn.
  if (ProfileGraph->CalcInitCoeff()) Redraw();
}

void TProfilForm::N5Click() {
  N5->SetChecked(!N5->Checked());
  ProfileGraph->SetMarking(N5->Checked() ? kGridLines : 0);
  Redraw();
}

void TProfilForm::N6Click() {
  N6->SetChecked(!N6->Checked());
  ProfileGraph->SetSizeMarkPoint(N6->Checked() ? kMarkSize : 0);
  Redraw();
}

void TProfilForm::N7Click() {
  const int32_t n = Project.ActiveMap;
  if (!Triangulation || !ActiveMapOk(n)) return;
  // A build that failed or was stopped is not told as done; the profile is
  // still built from what the triangulation holds.
  bool edgesFailed = false;
  const bool built = TriangulateMap(n, NoDelone->Checked(), edgesFailed);
  SetStatus(!built ? "Триангуляция не построена" : edgesFailed ? "Файл .EDG не записан" : "Выполнено");
  if (EditLine && ProfileCurve && ProfilePoints &&
      BuildProfileFromTin(*EditLine, *ProfileCurve, *ProfilePoints, *NoDataCont))
    FormShow();
  else
    ClearProfile();
}

void TProfilForm::DeloneClick() {
  Delone->SetChecked(true);
  NoDelone->SetChecked(false);
}

void TProfilForm::NoDeloneClick() {
  NoDelone->SetChecked(true);
  Delone->SetChecked(false);
}

void TProfilForm::ShowOnMapClick() { ShowOnMap->SetChecked(!ShowOnMap->Checked()); }
