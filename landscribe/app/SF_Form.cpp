#include "landscribe/app/SF_Form.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>
#include <initializer_list>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/MessagePump.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/ExchangeForms.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/GraphData.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/MapCursors.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/Workspace.h"
#include "landscribe/app/Heartbeat.h"
#include "landscribe/mapview/pick/ObjectSearch.h"
#include "landscribe/app/MapList.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/app/commands/KeyBindings.h"
#include "landscribe/mapview/flow/FlowInfo.h"
#include "landscribe/mapview/tools/ToolsForm.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/CreateList.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/app/mouse/MouseTools.h"
#include "landscribe/mapview/pick/Blinker.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/selops/window/SelectedWorkForm.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/codepage.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/idle.h"
#include "platform/ui/interaction.h"

bool FirstTick = true;
bool ClosingFlag = false;
bool ResizeRedrawPending = false;
int64_t ResizeMarkTime = 0;
std::vector<std::string> CommandLineParams;
TSF_Form* SF_Form = nullptr;

void SetProgramPaths(const std::string& ExePath) {
  size_t s = ExePath.find_last_of("/\\");
  ExeDir = s == std::string::npos ? std::string() : ExePath.substr(0, s + 1);
  std::string name = s == std::string::npos ? ExePath : ExePath.substr(s + 1);
  size_t d = name.find_last_of('.');
  ExeName = d == std::string::npos ? name : name.substr(0, d);
  IniDir = ExeDir + "Ini";
  if (!sys::DirectoryExists(IniDir)) (void)sys::CreateDir(IniDir);  // without it a settings save fails, and says so
}

void ReadCommandLine(const std::vector<std::string>& Params, std::vector<std::string>& Names) {
  Names.clear();
  bool open = false;
  for (size_t i = 0; i < Params.size(); ++i) {
    const std::string& p = Params[i];
    if (i == 0 || !open)
      Names.push_back(p);
    else
      Names.back() += " " + p;
    // The join is decided on upper-cased text; the entry keeps the name as
    // given, since on this system letter case tells files apart. A Spatial
    // data set ends its entry as a map does, so that a name after it is not
    // glued onto it.
    const std::string up = sys::UpperCp1251(p);
    const auto endsIn = [&up](std::string_view E) {
      return up.size() >= E.size() && up.compare(up.size() - E.size(), E.size(), E) == 0;
    };
    open = !(endsIn("SF") || endsIn(".SPATIAL") || endsIn(".BSPATIAL"));
  }
  for (size_t i = Names.size(); i-- > 0;)
    if (!sys::FileExists(Names[i])) Names.erase(Names.begin() + long(i));
}

void LoadMainClassification(TZClassification& Classif, const std::string& FileName) {
  Classif.Clear();
  try {
    // A missing or unreadable file leaves the classification empty and the
    // program runs on with it, as at every start without one.
    (void)!Classif.Load(FileName);
  } catch (...) {
    // A malformed classification leaves it empty; the program runs on.
    Classif.Clear();
  }
}

namespace {

using Pts = std::initializer_list<gdi::Point>;

void Poly(gdi::Canvas& C, Pts P, bool Closed) {
  std::vector<gdi::Point> v(P);
  if (Closed)
    C.Polygon(v.data(), int(v.size()));
  else
    C.Polyline(v.data(), int(v.size()));
}

// An arrow from the centre's side outwards: shaft from (x1, y1) to the tip
// (x2, y2), its head two short strokes.
void Arrow(gdi::Canvas& C, int x1, int y1, int x2, int y2) {
  C.MoveTo(x1, y1);
  C.LineTo(x2, y2);
  const int dx = x2 > x1 ? -1 : x2 < x1 ? 1 : 0, dy = y2 > y1 ? -1 : y2 < y1 ? 1 : 0;
  // The head's strokes go back from the tip at right angles to each other.
  Poly(C, {{x2 + 3 * dx - 3 * dy, y2 + 3 * dy - 3 * dx}, {x2, y2}, {x2 + 3 * dx + 3 * dy, y2 + 3 * dy + 3 * dx}}, false);
}

// A short cross marking the hot spot.
void HotCross(gdi::Canvas& C, int x, int y, int r) {
  C.MoveTo(x - r, y);
  C.LineTo(x + r + 1, y);
  C.MoveTo(x, y - r);
  C.LineTo(x, y + r + 1);
}

// The sign of cursor N (3..11), drawn with the canvas's pen and brush; the
// halo pass draws it wide in a near-white colour, so that the black sign
// shows on dark maps too.
void CursorSign(gdi::Canvas& C, int N, bool Halo) {
  const gdi::Color ink = C.pen.color;
  auto fill = [&](gdi::Color c) {
    C.brush.style = gdi::BrushStyle::Solid;
    C.brush.color = Halo ? ink : c;
  };
  auto hollow = [&] { C.brush.style = gdi::BrushStyle::Clear; };
  switch (N) {
    case 3:  // creating: a pencil whose point is the hot spot
      fill(0x40C0F0);
      Poly(C, {{8, 19}, {23, 4}, {27, 8}, {12, 23}}, true);
      fill(0x000000);
      Poly(C, {{2, 29}, {8, 19}, {12, 23}}, true);
      C.MoveTo(20, 7);
      C.LineTo(24, 11);
      break;
    case 4:  // deleting: a red cross over the hot spot
      if (!Halo) C.pen.color = 0x0000D0;
      C.pen.width = Halo ? 5 : 3;
      C.MoveTo(7, 7);
      C.LineTo(25, 25);
      C.MoveTo(25, 7);
      C.LineTo(7, 25);
      break;
    case 5:  // moving a vertex: the vertex with four arrows
      fill(0x000000);
      C.Rectangle(13, 13, 20, 20);
      Arrow(C, 16, 11, 16, 2);
      Arrow(C, 16, 21, 16, 30);
      Arrow(C, 11, 16, 2, 16);
      Arrow(C, 21, 16, 30, 16);
      break;
    case 6:  // measuring: the hot spot's cross and a ruler
      HotCross(C, 16, 16, 6);
      fill(0x80F0F0);
      C.Rectangle(2, 22, 31, 30);
      for (int x = 5; x < 30; x += 3) {
        C.MoveTo(x, 22);
        C.LineTo(x, x % 2 ? 25 : 27);
      }
      break;
    case 7:  // the big arrow, its point the hot spot
      fill(0x000000);
      Poly(C, {{1, 1}, {1, 25}, {7, 19}, {12, 30}, {17, 28}, {12, 17}, {20, 17}}, true);
      break;
    case 8:  // editing a line: its vertices and the hot spot's cross
      HotCross(C, 16, 16, 5);
      hollow();
      Poly(C, {{2, 29}, {8, 22}, {20, 27}, {29, 21}}, false);
      fill(0x000000);
      for (gdi::Point p : {gdi::Point{2, 29}, gdi::Point{8, 22}, gdi::Point{20, 27}, gdi::Point{29, 21}})
        C.Rectangle(p.x - 2, p.y - 2, p.x + 3, p.y + 3);
      break;
    case 9:  // cutting: scissors, the blades crossing at the hot spot
      hollow();
      C.pen.width = Halo ? 4 : 2;
      C.Ellipse(4, 21, 14, 31);
      C.Ellipse(18, 21, 28, 31);
      C.MoveTo(11, 22);
      C.LineTo(21, 2);
      C.MoveTo(21, 22);
      C.LineTo(11, 2);
      break;
    case 10:  // moving an object: the object with four arrows
      fill(0xA0A0A0);
      C.Rectangle(9, 9, 24, 24);
      Arrow(C, 16, 8, 16, 1);
      Arrow(C, 16, 24, 16, 31);
      Arrow(C, 8, 16, 1, 16);
      Arrow(C, 24, 16, 31, 16);
      break;
    case 11:  // capturing vertices: the hot spot's cross and a magnet
      HotCross(C, 16, 16, 5);
      hollow();
      if (!Halo) C.pen.color = 0x0000D0;
      C.pen.width = Halo ? 5 : 3;
      Poly(C, {{20, 2}, {20, 9}, {22, 12}, {26, 12}, {28, 9}, {28, 2}}, false);
      if (!Halo) {
        C.pen.color = 0x000000;
        C.MoveTo(19, 2);
        C.LineTo(22, 2);
        C.MoveTo(27, 2);
        C.LineTo(30, 2);
      }
      break;
    default:
      break;
  }
}

}  // namespace

void RegisterMapCursors() {
  // Each cursor: a 32 x 32 picture on white (transparent) telling its tool.
  // Zooming in and out: a cross with a magnifier; the other tools: their
  // own sign, the hot spot where the sign points.
  static const gdi::Point kHot[kCustomCursors + 1] = {{0, 0},   {16, 16}, {16, 16}, {2, 29},  {16, 16}, {16, 16},
                                                      {16, 16}, {1, 1},   {16, 16}, {16, 12}, {16, 16}, {16, 16}};
  for (int n = 1; n <= kCustomCursors; ++n) {
    gdi::Bitmap b(32, 32);
    b.Fill(gdi::clWhite);
    gdi::Canvas& c = b.canvas();
    c.pen = gdi::Pen{};
    c.pen.color = gdi::clBlack;
    c.brush.style = gdi::BrushStyle::Clear;
    if (n <= 2) {
      c.MoveTo(16, 4);
      c.LineTo(16, 29);
      c.MoveTo(4, 16);
      c.LineTo(29, 16);
      c.Ellipse(18, 18, 30, 30);
      c.MoveTo(20, 24);
      c.LineTo(29, 24);
      if (n == 1) {  // plus
        c.MoveTo(24, 20);
        c.LineTo(24, 29);
      }
    } else {
      for (bool halo : {true, false}) {
        c.pen = gdi::Pen{};
        c.pen.color = halo ? gdi::Color(0xF8F8F8) : gdi::clBlack;
        c.pen.width = halo ? 3 : 1;
        c.pen.geometric = halo;
        CursorSign(c, n, halo);
      }
    }
    (void)ui::RegisterCursor(n, b, gdi::clWhite, kHot[n].x, kHot[n].y);  // one not registered shows as the arrow
  }
}

TSF_Form::TSF_Form() {
  SetCaption("Map Viewer");
  KeyPreview = true;
  Panel1 = new ui::Panel(this);
  auto button = [&](const char* cap) {
    auto* b = new ui::SpeedButton(Panel1);
    b->SetCaption(cap);
    return b;
  };
  ZoomIn = button("+");
  ZoomOut = button("-");
  MoveOut = button("<>");
  SpeedButtonDistance = button("L");
  SBSetSelect = button("S");
  SBFlowInfo = button("A");
  InfoNew = button("i");
  int x = 2;
  for (ui::SpeedButton* b : {ZoomIn, ZoomOut, MoveOut, SpeedButtonDistance, SBSetSelect, SBFlowInfo, InfoNew}) {
    b->SetGroupIndex(1);
    b->SetBounds(x, 2, 26, 26);
    x += 28;
  }
  ZoomIn->SetAllowAllUp(true);
  ZoomIn->SetDown(true);
  SpeedButtonGen = button("Gen");
  SpeedButtonGen->SetGroupIndex(2);
  SpeedButtonGen->SetAllowAllUp(true);
  SpeedButtonGen->SetBounds(x + 8, 2, 36, 26);
  x += 52;
  sbSave = button("Зап.");
  sbUnDo = button("<-");
  sbReDo = button("->");
  for (ui::SpeedButton* b : {sbSave, sbUnDo, sbReDo}) {
    b->SetBounds(x, 2, 32, 26);
    b->SetEnabled(false);
    x += 34;
  }
  ZoomIn->OnClick = [this] { ZoomInClick(); };
  ZoomOut->OnClick = [this] { ZoomButtonClick(ZoomOut); };
  MoveOut->OnClick = [this] { MoveOutClick(); };
  SpeedButtonDistance->OnClick = [this] { SpeedButtonDistanceClick(); };
  InfoNew->OnClick = [this] { InfoNewClick(); };
  SBSetSelect->OnClick = [this] { SBSetSelectClick(); };
  SBFlowInfo->OnClick = [this] { SBFlowInfoClick(); };
  Panel1->SetHeight(30);
  Panel1->SetAlign(ui::Align::Top);
  PanelDraw = new ui::Panel(this);
  PaintBox = new ui::PaintBox(PanelDraw);
  ScrollBarH = new ui::ScrollBar(this, false);
  ScrollBarV = new ui::ScrollBar(this, true);
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->AddPanel("карта", 120);
  StatusBar1->AddPanel("Kув", 70);
  StatusBar1->AddPanel("Гаусс", 215);
  StatusBar1->AddPanel("Геодезия", 225);
  StatusBar1->AddPanel("Локальн.-растр ", 230);
  StatusBar1->AddPanel("Edit", 110);
  StatusBar1->SetHeight(22);
  StatusBar1->SetAlign(ui::Align::Bottom);
  MainMenu1 = std::make_unique<ui::MainMenu>(this);
  BuildCommands(x + 8);
  OpenSFDialog.Filter = "Внутренний|*.SF|Обменный текст|*.Spatial|Обменный бин.|*.bSpatial|All|*.*";
  SaveSFDialog.Filter = "SF|*.sf";
  OpenDialogRastr.Filter = "файлы .sqr|*.sqr";
  SaveDialogBMP.Filter = "BMP-files|*.BMP";
  OpenClassifyDialog.Filter = "Classify|*.CLS|All|*.*";
  OpenSXFDialog.Filter = "SXF бинарный|*.SXF|SXF текстовый|*.TXF|текстовый|*.txt";
  OpenTXFDialog.Filter = "TXF|*.txf|SIT|*.sit|SXF|*.sxf|ALL|*.*";

  OnResize = [this] { FormResize(); };
  OnCloseQuery = [this](bool& can) { FormCloseQuery(can); };
  OnClose = [this](ui::CloseAction&) { FormClose(); };
  OnKeyDown = [this](uint16_t& k, ui::Shift s) { FormKeyDown(k, s); };
  PaintBox->OnPaint = [this] { PaintBoxPaint(); };
  PaintBox->OnMouseDown = [this](ui::MouseButton b, ui::Shift s, int x, int y) { PaintBoxMouseDown(b, s, x, y); };
  PaintBox->OnMouseUp = [this](ui::MouseButton b, ui::Shift s, int x, int y) { PaintBoxMouseUp(b, s, x, y); };
  PaintBox->OnMouseMove = [this](ui::Shift s, int x, int y) { PaintBoxMouseMove(s, x, y); };
  PaintBox->OnMouseWheel = [this](ui::Shift s, int d, int x, int y, bool& h) { FormMouseWheel(s, d, x, y, h); };
  PaintBox->OnMouseLeave = [this] { PaintBoxMouseLeave(); };
  ScrollBarH->OnScroll = [this](ui::ScrollCode c, int& p) { ScrollBarScroll(false, c, p); };
  ScrollBarV->OnScroll = [this](ui::ScrollCode c, int& p) { ScrollBarScroll(true, c, p); };
  TimerMig.SetInterval(50);
  TimerMig.OnTimer = [this] { TimerMigTimer(); };
  FormCreate();
}

TSF_Form::~TSF_Form() { FormDestroy(); }

void TSF_Form::FormCreate() {
  SetProgramPaths(sys::ProgramPath());
  RegisterMapCursors();
  LoadMainClassification(ZClassification1, ExeDir + "main_RSC.cls");
  FirstTick = true;
  ClosingFlag = false;
  PickRadius = 5;
  PaintBox->SetCursor(1);
  MainWindow = this;
  // The messages a walk over the maps lets through leave the maps' current
  // records where the walk had them, whatever they run.
  ui::SetMessagesAround([](const std::function<void()>& Handle) {
    const TMapCursorsKeep cursors;
    Handle();
  });
  // Whenever the program waits for the person, the maps' files hold every
  // edit made: a session killed then leaves a state the person had.
  ui::SetWhenIdle(WriteOutOpenMaps);
  MainPaintBox = PaintBox;
  MainScrollBarH = ScrollBarH;
  MainScrollBarV = ScrollBarV;
  MainStatusBar = StatusBar1;
  MainClassifier = &ZClassification1;
  CreateListClassifier = &ZClassificationSpis;
  FlowInfoButton = SBFlowInfo;
  MainModeButtons[0] = MoveOut;
  MainModeButtons[1] = ZoomIn;
  MainModeButtons[2] = ZoomOut;
  MainModeButtons[3] = SpeedButtonDistance;
  MainModeButtons[4] = InfoNew;
  MainModeButtons[5] = SBSetSelect;
  MainModeButtons[6] = SBFlowInfo;
  SaveButton = sbSave;
  UndoButton = sbUnDo;
  RedoButton = sbReDo;
  MainCursor = 1;
  ToolsChanged = 1;
  WorkspaceViewSource = &MapWindowViewSource;
}

void TSF_Form::StartUp() {
  FirstTick = false;
  if (GraphStyles != nullptr) (void)GraphStyles->LoadFromClassif(&ZClassification1);  // not null: never refused
  LoadCreateList(ZClassification1, ZClassificationSpis, IniDir + "/ClassList.cls");
  // The file dialogs open where the person last chose files, also after a
  // start.
  LoadDialogFolders();
  for (ui::MenuItem** item : {&N7, &R1}) {
    ui::MenuItem* parent = *item != nullptr ? (*item)->Parent() : nullptr;
    for (int i = 0; parent != nullptr && i < parent->Count(); ++i)
      if (parent->Items(i) == *item) {
        parent->Delete(i);
        break;
      }
    *item = nullptr;
  }
  OpenSFDialog.Filter = "Внутр. формат (SF)|*.sf";
  if (SelectedWorkForm != nullptr) SelectedWorkForm->RemoveBuildingPage();
  SpeedButtonCheck->SetEnabled(false);
  // Maps stay on work copies from the start (the option in "Опции" turns
  // them off): edits reach the user's files only when saved, so declining
  // the save, or saving under another name, leaves the files as opened.
  // Without the file (a first start) the user's panel is empty.
  if (ToolsForm != nullptr) (void)ToolsForm->LoadUserPanel(IniDir + "/" + kUserPanelFile);
  std::vector<std::string> names;
  ReadCommandLine(CommandLineParams, names);
  if (names.empty()) {
    // No workspace (the first start, or the last session closed its maps)
    // is the usual case and opens nothing; the empty window shows it.
    (void)RestoreWorkspace();
    return;
  }
  // The files that did not open have been named; the hydrography's batch
  // runs are not handed a list of which no map opens.
  if (OpenMapList(names) == 0) return;
  // The hydrography's batch runs take the maps of the command line: the
  // Spatial data sets among them as the maps they were imported into.
  if (AttrNames != nullptr) {
    AttrNames->Clear();
    for (const std::string& n : names) AttrNames->AddVal(n);
  }
}

void TSF_Form::N7Click() {
  if (FormConvToObm != nullptr) FormConvToObm->ShowModal();
}

void TSF_Form::R1Click() {
  if (Form_Sp_SXF != nullptr) Form_Sp_SXF->ShowModal();
}

void TSF_Form::TimerMigTimer() {
  MainClock += TimerMig.Interval();
  if (ClosingFlag || AutosaveBusy) return;
  if (FirstTick) {
    StartUp();
    return;
  }
  PollToolModes();
  BlinkerTick();
  if (RedrawState == 0) {
    RedrawState = 1;
    RedrawMap();
  }
  if (DrawBusy && MainClock - LastCopyTime >= 250) {
    CopyBackBuffer();
    LastCopyTime = MainClock;
  }
  if (!ResizeRedrawPending) {
    ResizeMarkTime = MainClock;
  } else if (Project.Count < 1) {
    ClearPaintBox();
  } else if (MainClock - ResizeMarkTime >= 200 && !DrawBusy) {
    ResizeRedrawPending = false;
    if (OverlayBitmap != nullptr) OverlayBitmap->Fill(kMapBackground);
    if (RastrMode)
      (void)RedrawWithRasters();  // false: no view extent to fit yet; the next resize redraws
    else
      RedrawVectorMaps();
  }
  if (HeldKeyPending) {
    HeldKeyPending = false;
    uint16_t key = HeldKey;
    FormKeyDown(key, HeldShift);
  }
  RefreshSaveState();
  AutosaveStep();
  // The attribute view's early ends leave the pending copy to a later tick.
  if (FlowInfoMode && FlowInfoTick()) return;
  if (CopyPending) PendingCopyStep();
}

// The mode buttons act only while a map is open (the selection button
// always); a press raises ToolsChanged := 1 for the next mode poll. The
// zoom, pan, distance and information buttons stay down when pressed again.
void TSF_Form::ZoomInClick() { ZoomButtonClick(ZoomIn); }

void TSF_Form::ZoomButtonClick(ui::SpeedButton* B) {
  if (Project.Count < 1) return;
  B->SetDown(true);
  RubberSegment = gdi::Rect{0, 0, 0, 0};
  ToolsChanged = 1;
}

void TSF_Form::MoveOutClick() {
  if (Project.Count < 1) return;
  MoveOut->SetDown(true);
  if (PanMode) return;
  PanStart(0, 0);
  ToolsChanged = 1;
}

void TSF_Form::SpeedButtonDistanceClick() {
  if (Project.Count < 1) return;
  SpeedButtonDistance->SetDown(true);
  ToolsChanged = 1;
}

void TSF_Form::InfoNewClick() {
  if (Project.Count < 1) return;
  InfoNew->SetDown(true);
  if (!InfoMode) ToolsChanged = 1;
}

void TSF_Form::SBSetSelectClick() {
  PanStart(0, 0);
  ToolsChanged = 1;
}

void TSF_Form::SBFlowInfoClick() {
  if (Project.Count < 1) return;
  ToolsChanged = 1;
  // Shown whether the button went down or up: a button that went up makes
  // the next poll hide the window again.
  if (FlowIndexStale && !PrepareFlowIndex()) {
    SBFlowInfo->SetDown(false);
    PaintBox->SetCursor(ui::crArrow);
    return;
  }
  if (FlowForm != nullptr && !FlowForm->Visible()) FlowForm->Show();
}

void TSF_Form::FormResize() {
  if (ClosingFlag) return;
  if (DrawBusy) {
    // Never under a running pass: stop it and lay out once it has unwound.
    AbortRequested = true;
    AfterPass([this] { FormResize(); });
    return;
  }
  // The tool bar and the status bar keep to the top and the bottom; the
  // status bar's top is where the client area ends (the menu bar may take
  // part of the window's height).
  Realign();
  const int cw = ClientWidth(), tool = Panel1->Height(), bottom = StatusBar1->Top();
  const int sb = 16;
  const int pw = std::max(0, cw - sb - 4), ph = std::max(0, bottom - tool - sb - 4);
  PanelDraw->SetBounds(0, tool, pw, ph);
  PaintBox->SetBounds(0, 0, pw, ph);
  ScrollBarV->SetBounds(pw + 2, tool, sb, ph);
  ScrollBarH->SetBounds(0, tool + ph + 2, pw, sb);
  InitScrollBars(ScrollBarH, ScrollBarV);
  UpdateScrollBars(ScrollBarH, ScrollBarV, pw, ph);
  // False during a pass: the size is taken once the pass has unwound.
  (void)ResizeViewBuffers(pw, ph);
  RedrawState = 2;
  ResizeRedrawPending = true;
  ClearBackBuffer();
  CopyBackBuffer();
}

void TSF_Form::PaintBoxPaint() {
  if (ClosingFlag || Project.Count < 1) return;
  if (RedrawState == 0) {
    RedrawState = 1;
    RedrawMap();
  } else if (RedrawState == 1) {
    // The line being created or edited is drawn over the picture.
    const bool line = (CreateMode || RedMode || EditHoleMode) && EditLine != nullptr && EditLine->CountPoints() > 0;
    if (!line || !DrawEditedLine(CreateMode, *EditLine, Project.KoefGaussScr)) {
      CopyBackBuffer();
    } else if (CreateMode && CreatingLine && PaintBox != nullptr) {
      // The repaint would hide the rubber segment drawn by the last move:
      // it runs again from the last point to the cursor, where the next
      // move erases it.
      RubberSegment.right = CursorX;
      RubberSegment.bottom = CursorY;
      RubberSegmentNew = RubberSegment;
      DrawXorSegment(PaintBox->Canvas(), RubberSegment, 2);
    }
  }
}

void TSF_Form::FormCloseQuery(bool& CanClose) {
  CanClose = true;
  // Ending the program closes its windows once more, this one among them:
  // the close agreed to already is not asked for again.
  if (ClosingFlag) return;
  if (!DrawBusy && !CommandRuns()) {
    // The save offer of closing; a chosen save that fails, or a prompt
    // closed without an answer, keeps the program and its maps open.
    CanClose = OfferToSaveChangedMaps(PutBackRunningCommand());
    return;
  }
  if (ui::MessageBox(kCloseDuringPassText, "", ui::MsgKind::Confirmation, ui::MsgButtons::OkCancel) != 1) {
    CanClose = false;
    return;
  }
  if (CommandRuns() && !CloseAfterCommand) {
    // A command of a tool window runs beneath: the maps are asked about
    // and closed once it has ended (a batch edit is asked to stop, and
    // keeps what it did), never in the middle of its writes. Asked again
    // while it still runs (one waiting for an outside program that does
    // not end), the close goes on at once, with the command's maps put
    // back first (below).
    CanClose = false;
    RequestSelStop();
    if (DrawBusy) AbortRequested = true;
    CloseAfterCommand = true;
    AfterCommands([] {
      if (SF_Form == nullptr || !SF_Form->CloseAfterCommand) return;
      SF_Form->CloseAfterCommand = false;
      SF_Form->Close();
    });
    return;
  }
  if (!DrawBusy) {
    CloseAfterCommand = false;
    CanClose = OfferToSaveChangedMaps(PutBackRunningCommand());
    return;
  }
  // The pass still runs beneath this dialog: stop it, let it unwind and
  // close afterwards, so nothing it uses is freed under it.
  AbortRequested = true;
  CanClose = false;
  if (!CloseAfterPass) {
    CloseAfterPass = true;
    AfterPass([this] { ui::PostCall([this] { Close(); }); });
  }
}

std::vector<ISFFile*> TSF_Form::PutBackRunningCommand() {
  if (!CommandRuns()) return {};
  // The command is stopped, and its half-done work must not reach the
  // user's files: its maps go back as they were before it (what it still
  // writes before it ends goes back when it ends), and the save question
  // is about the maps as they were. A map that cannot be put back is not
  // offered for saving, and the person is told why.
  RequestSelStop();
  std::vector<ISFFile*> notBack = TMapGuard::PutBackRunningCommands();
  // One whose put back failed half way is left to its journal, which puts
  // it back at the next open: told so, with why.
  std::string names, left;
  for (ISFFile* sf : notBack)
    for (int32_t k = 1; k <= Project.Count; ++k) {
      if (Project.ElProject[k].SFFile != sf) continue;
      const auto* file = dynamic_cast<const TSFFile*>(sf);
      if (file == nullptr || file->PutBackFailure().empty()) {
        names += (names.empty() ? "" : ", ") + Project.ElProject[k].FileName;
        continue;
      }
      if (!left.empty()) left += '\n';
      left += NotPutBackText(Project.ElProject[k].FileName, *file);
    }
  if (!names.empty()) ui::MessageBox(kMapNotSavedText + names, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  if (!left.empty()) ui::MessageBox(left, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  return notBack;
}

void TSF_Form::FormClose() {
  if (ClosingFlag) return;
  if (!SaveWorkspace() && Project.Count > 0)
    ui::MessageBox("Не могу записать файл " + WorkspaceFileName(), std::string(), ui::MsgKind::Error);
  SaveCreateList(IniDir + "/ClassList.cls");
  // Only where the dialogs open is lost if this fails: nothing to tell.
  (void)SaveDialogFolders();
  ClosingFlag = true;
}

void TSF_Form::FormDestroy() {
  if (CreateListClassifier == &ZClassificationSpis) CreateListClassifier = nullptr;
  ClosingFlag = true;
  TimerMig.SetEnabled(false);
  if (MainWindow == this) {
    MainWindow = nullptr;
    ui::SetMessagesAround(nullptr);
    ui::SetWhenIdle(nullptr);
    MainPaintBox = nullptr;
    MainScrollBarH = MainScrollBarV = nullptr;
    MainStatusBar = nullptr;
    MainClassifier = nullptr;
    // The buttons go with the window: nothing below may touch them after.
    FlowInfoButton = nullptr;
    for (ui::SpeedButton*& b : MainModeButtons) b = nullptr;
    SaveButton = UndoButton = RedoButton = nullptr;
  }
  if (WorkspaceViewSource == &MapWindowViewSource) WorkspaceViewSource = nullptr;
}

void TSF_Form::ScrollBarScroll(bool Vertical, ui::ScrollCode Code, int& Pos) {
  if (ClosingFlag || !ScrollBarsLive || Project.Count < 1) return;
  BlinkerStop();
  if (Code != ui::ScrollCode::EndScroll) return;
  const int32_t old = Vertical ? ScrollPosV : ScrollPosH;
  const int32_t now = Vertical ? ScrollBarV->Position() : ScrollBarH->Position();
  (void)Pos;
  if (now == old) return;
  const double d = (now - old) * ScrollUnit;
  double x0, y0, x1, y1;
  TransPointAf(Project.KoefGaussScr, 0, 0, x0, y0);
  if (Vertical) {
    TransPointAf(Project.KoefGaussScr, -d, 0, x1, y1);
    ShiftViewY(y1 - y0);
    ScrollPosV = now;
  } else {
    TransPointAf(Project.KoefGaussScr, 0, d, x1, y1);
    ShiftViewX(x1 - x0);
    ScrollPosH = now;
  }
  RedrawMap();
}

void TSF_Form::PaintBoxMouseDown(ui::MouseButton Button, ui::Shift Shift, int X, int Y) {
  MapMouseDown(Button, Shift, X, Y);
}

void TSF_Form::PaintBoxMouseUp(ui::MouseButton Button, ui::Shift Shift, int X, int Y) {
  MapMouseUp(Button, Shift, X, Y);
}

void TSF_Form::PaintBoxMouseMove(ui::Shift Shift, int X, int Y) { MapMouseMove(Shift, X, Y); }
