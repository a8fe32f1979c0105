#include "landscribe/mapview/flow/FlowInfo.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/kernel/SpatIndMod.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/sys/path.h"

bool FlowIndexStale = true;
bool FlowPrepareAbort = false;
int32_t FlowLastX = 0, FlowLastY = 0;
int32_t FlowLastRecord = 0;
TFlowForm* FlowForm = nullptr;
TPrepareFlowAttrForm* PrepareFlowAttrForm = nullptr;

namespace {

int32_t gFlowLastMap = 0;  // the map of FlowLastRecord

// Keys: the map slots fill one decimal place range above the record's last
// seven digits, and the record's multiples of 10,000,000 sit above them.
constexpr int64_t kMapSpan = kMaxProjectMaps + 1;
// Outline points per frame of the index.
constexpr int32_t kFlowPointsPerFrame = 50;
// One arc second taken as 30 metres, for maps in degrees.
constexpr double kMetresPerDegree = 30.0 * 60 * 60;
// The preparation's status line is rewritten every this many records (and
// at the last): text for every record of a large map would cost more than
// filing it.
constexpr int32_t kStatusEvery = 1024;
constexpr const char* kOutsideClassifier = "вне классификатора";

// The index as handed to the heartbeat: its point list and line numbers,
// and the key of each line number (entry e - 1 for line e). Null lists: no
// index built.
TDoubleDoubleCont* gFlowPoints = nullptr;
TIntCont* gFlowLines = nullptr;
std::vector<int64_t> gFlowKeys;

void ForgetFlowIndex() {
  if (SpatIndex != nullptr) SpatIndex->Clear();
  gFlowPoints = nullptr;
  gFlowLines = nullptr;
  std::vector<int64_t>().swap(gFlowKeys);
}

void ShowPrepareForm(bool Show) {
  if (PrepareFlowAttrForm == nullptr) return;
  if (Show)
    PrepareFlowAttrForm->Show();
  else
    PrepareFlowAttrForm->Hide();
}

void PrepareStatus(int32_t Map, int32_t Record, int32_t Records) {
  if (PrepareFlowAttrForm == nullptr) return;
  PrepareFlowAttrForm->StatusBar1->SetSimpleText("Карта " + std::to_string(Map) + "/" +
                                                 std::to_string(Project.Count) + "   Объект " +
                                                 std::to_string(Record) + "/" + std::to_string(Records));
}

// The highest record number of the map; 0 for none.
int32_t LastRecord(ISFFile* SF) {
  int32_t last = 0;
  if (!SF->Reset()) return 0;
  while (SF->GetNextObject()) last = std::max(last, SF->GetNumbZap());
  return last;
}

// The map's own coordinates into the common plane of the view, as the map
// is drawn.
bool ToPlane(int32_t Map, TPolyMetric& Metric) {
  return Metric.TransAfForw(Project.ElProject[Map].KoefLocScr) && Metric.TransAfBack(Project.KoefGaussScr);
}

enum class TFiled { Yes, No, Aborted };

// Files the outlines of map N; Aborted when "Прервать" was pressed.
TFiled FileMap(int32_t N, double Eps, TPolyMetric& Metric, TPolyMetric& Dense) {
  TElProject& el = Project.ElProject[N];
  ISFFile* sf = el.SFFile;
  if (sf == nullptr || !el.SFFileOpen) return TFiled::No;
  const int32_t records = LastRecord(sf);
  for (int32_t rec = 1; rec <= records; ++rec) {
    // Records are reached by number: handlers run at the message point
    // below may move the map's current record.
    ProcessPassMessages();
    if (FlowPrepareAbort) return TFiled::Aborted;
    if (rec % kStatusEvery == 1 || rec == records) PrepareStatus(N, rec, records);
    if (!sf->GetNumbObject(rec) || !sys::MatchMask(sf->GetCharCode(), FlowCodeMask)) continue;
    if (!GetObjMetric(sf, Metric)) continue;
    // A sensitivity that gives no densification (0 or less) files the
    // outline as it is.
    TPolyMetric* m = DensifyPolyMetric(&Metric, &Dense, Eps) ? &Dense : &Metric;
    if (!ToPlane(N, *m)) continue;
    gFlowKeys.push_back(FlowKey(N, rec));
    if (!SpatIndex->AddPolyMetric(*m, int32_t(gFlowKeys.size()))) gFlowKeys.pop_back();
  }
  return TFiled::Yes;
}

void EndPreparation() {
  ShowPrepareForm(false);
  RestoreCursor();
}

// The classification's annotation of the feature (key code + localisation
// digit) or of the attribute Name.
std::string FeatureName(const std::string& Code, int32_t Loc) {
  if (MainClassifier == nullptr) return kOutsideClassifier;
  TZFeature* f = MainClassifier->Features().Find(Code + std::to_string(Loc));
  return f != nullptr ? f->GetAnno() : kOutsideClassifier;
}

std::string AttributeName(const std::string& Name) {
  if (MainClassifier == nullptr) return kOutsideClassifier;
  TZAttribute* a = MainClassifier->Attributes().Find(Name);
  return a != nullptr ? a->GetAnno() : kOutsideClassifier;
}

std::string AttributeLine(const std::string& Name, const std::string& Value) {
  return "Атрибут " + Name + "  (" + AttributeName(Name) + ") = " + Value;
}

// The object's outline highlighted over the picture.
void HighlightObject(int32_t Map, ISFFile* SF) {
  if (EditLine2 == nullptr) return;
  TPolyMetric m;
  EditLine2->Clear();
  // An outline that cannot be taken is not highlighted; the text still lists the object.
  if (!GetObjMetric(SF, m) || !ToPlane(Map, m) || !EditLine2->SetPolyMetric(m)) return;
  (void)DrawEditLineOverlay(*EditLine2, FlowHighlightNodes);  // false only without an overlay to draw on
}

void ClearList() {
  if (FlowForm != nullptr) FlowForm->ListBox1->Clear();
}

void AddLine(const std::string& Line) {
  if (FlowForm != nullptr) FlowForm->ListBox1->AddItem(Line);
}

}  // namespace

int64_t FlowKey(int32_t Map, int32_t Record) {
  const int64_t high = Record / kFlowKeyMapStep, low = Record % kFlowKeyMapStep;
  return (high * kMapSpan + Map) * kFlowKeyMapStep + low;
}

bool DecodeFlowKey(int64_t Key, int32_t& Map, int32_t& Record) {
  Map = Record = 0;
  if (Key <= 0) return false;
  const int64_t low = Key % kFlowKeyMapStep, rest = Key / kFlowKeyMapStep;
  const int64_t map = rest % kMapSpan, record = rest / kMapSpan * kFlowKeyMapStep + low;
  if (map < 1 || record < 1 || record > INT32_MAX) return false;
  Map = int32_t(map);
  Record = int32_t(record);
  return true;
}

// --- The windows ------------------------------------------------------------

TFlowForm::TFlowForm() {
  SetClientSize(400, 160);
  ListBox1 = new ui::ListBox(this);
  ListBox1->SetAlign(ui::Align::Client);
  Realign();
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  OnClose = [this](ui::CloseAction&) { FormClose(); };
}

void DropFlowIndex() {
  ForgetFlowIndex();
  FlowIndexStale = true;
  FlowLastRecord = 0;
}

void ExchangeFlowMaps(int32_t A, int32_t B) {
  if (A == B) return;
  for (int64_t& key : gFlowKeys) {
    int32_t map = 0, record = 0;
    if (!DecodeFlowKey(key, map, record)) continue;
    if (map == A)
      key = FlowKey(B, record);
    else if (map == B)
      key = FlowKey(A, record);
  }
  FlowLastRecord = 0;
}

void TFlowForm::FormCreate() {
  FlowIndexStale = true;
  FlowInfoMode = false;
}

void TFlowForm::FormShow() {
  ShowMainFormRequest = true;
  FlowLastRecord = 0;
  ListBox1->Clear();
  // An index that could not be made stays stale, so the next showing tries again.
  FlowIndexStale = FlowIndexStale && !PrepareFlowIndex();
}

void TFlowForm::FormActivate() { ShowMainFormRequest = true; }

void TFlowForm::FormClose() {
  if (FlowInfoButton != nullptr) FlowInfoButton->SetDown(false);
  ToolsChanged = 1;
}

TPrepareFlowAttrForm::TPrepareFlowAttrForm() {
  SetCaption("Подготовка ...");
  SetClientSize(300, 110);
  Label1 = new ui::Label(this, "Идет подготовка к началу режима...");
  Label1->SetBounds(24, 16, 252, 16);
  Button1 = new ui::Button(this, "Прервать");
  Button1->SetBounds(110, 44, 80, 25);
  Button1->OnClick = [this] { Button1Click(); };
  StatusBar1 = new ui::StatusBar(this);
  StatusBar1->SetAlign(ui::Align::Bottom);
  StatusBar1->SetHeight(19);
  StatusBar1->SetSimplePanel(true);
  Realign();
  Center();
  OnCreate = [this] { FormCreate(); };
  FormCreate();
}

void TPrepareFlowAttrForm::FormCreate() { FlowPrepareAbort = false; }

void TPrepareFlowAttrForm::Button1Click() { FlowPrepareAbort = true; }

void CreateFlowForms() {
  if (FlowForm == nullptr) {
    FlowForm = new TFlowForm;
    FlowForm->Create();
  }
  if (PrepareFlowAttrForm == nullptr) PrepareFlowAttrForm = new TPrepareFlowAttrForm;
}

void FreeFlowForms() {
  delete PrepareFlowAttrForm;
  PrepareFlowAttrForm = nullptr;
  delete FlowForm;
  FlowForm = nullptr;
}

// --- The index --------------------------------------------------------------

bool PrepareFlowIndex() {
  ForgetFlowIndex();
  if (Project.Count < 1 || SpatIndex == nullptr) return false;
  ShowPrepareForm(true);
  SetWaitCursor();
  double eps = FlowSensitivity;
  if (!MetricCoords) eps /= kMetresPerDegree;
  TPolyMetric metric, dense;
  for (int32_t n = 1; n <= Project.Count; ++n) {
    if (FileMap(n, eps, metric, dense) == TFiled::Aborted) {
      ForgetFlowIndex();
      FlowPrepareAbort = false;
      EndPreparation();
      return false;
    }
  }
  TDoubleDoubleCont* points = nullptr;
  if (!SpatIndex->GetPointerToPoints(points) || points == nullptr || points->Count() < 1 ||
      !SpatIndex->FormFrames(kFlowPointsPerFrame)) {
    ForgetFlowIndex();
    EndPreparation();
    return false;
  }
  gFlowPoints = points;
  (void)SpatIndex->GetPointerToIndex2(gFlowLines);  // always true: the index's own list
  FlowIndexStale = false;
  EndPreparation();
  return true;
}

bool FlowIndexReady() { return gFlowPoints != nullptr && gFlowPoints->Count() > 0; }

bool FlowPointObject(int32_t Point, int32_t& Map, int32_t& Record) {
  Map = Record = 0;
  if (!FlowIndexReady() || Point < 1 || Point > gFlowPoints->Count() || Point > gFlowLines->Count()) return false;
  const int32_t line = gFlowLines->GetValue(Point);
  if (line < 1 || size_t(line) > gFlowKeys.size()) return false;
  return DecodeFlowKey(gFlowKeys[size_t(line) - 1], Map, Record);
}

int32_t NearestFlowPoint(double X, double Y, double Reach) {
  if (!FlowIndexReady() || SpatIndex == nullptr) return 0;
  int32_t total = 0, cols = 0, rows = 0;
  if (!SpatIndex->GetCountFrames(total, cols, rows)) return 0;
  const double frame = std::min(SpatIndex->FrameSizeX(), SpatIndex->FrameSizeY());
  if (total < 1 || !(frame > 0)) return 0;
  // Every point lies in the grid's extent: a point farther from it than
  // Reach has none within reach.
  const TGabarit& g = SpatIndex->Gabarit();
  const double outX = std::max({g.Xmin - X, X - g.Xmax, 0.0}), outY = std::max({g.Ymin - Y, Y - g.Ymax, 0.0});
  if (std::hypot(outX, outY) > Reach) return 0;
  // A block of E frames around the point's frame holds every point within
  // E frame sizes of it (the grid's border frames hold everything beyond
  // the grid). The search starts with the next frames and widens only as
  // far as the nearest point found so far demands, never beyond Reach.
  const double widest = std::min(std::ceil(std::max(Reach, 0.0) / frame), double(std::max(cols, rows)));
  const int32_t emax = std::max(1, int32_t(widest));
  const TPointDouble* p = gFlowPoints->GetPointerToMetric();
  int32_t e = 1, ind = 0;
  for (;;) {
    if (!SpatIndex->GetNearestIndex(X, Y, e, ind) || ind < 1 || ind > gFlowPoints->Count()) {
      ind = 0;
      if (e >= emax) return 0;
      e = int32_t(std::min<int64_t>(emax, 2 * int64_t(e) + 1));
      continue;
    }
    const double d = std::hypot(p[ind - 1].X - X, p[ind - 1].Y - Y);
    if (d <= e * frame || e >= emax) return ind;
    // This block holds every point within d: its nearest is the nearest.
    e = int32_t(std::min(double(emax), std::ceil(d / frame)));
  }
}

bool FindFlowObject(int32_t X, int32_t Y, int32_t& Map, int32_t& Record) {
  Map = Record = 0;
  if (!FlowIndexReady()) return false;
  const KoefAfType& k = Project.KoefGaussScr;
  double px, py;
  if (!TransPointAfBack(k, X, Y, px, py)) return false;
  // The nearest point can lie in the capture square only when it is within
  // the square's corner distance.
  const double zone = std::max(0, FlowCaptureZone);
  double reach = 0;
  for (const auto& [dx, dy] : {std::pair{1, 1}, std::pair{1, -1}}) {
    double qx, qy;
    if (!TransPointAfBack(k, X + dx * zone, Y + dy * zone, qx, qy)) return false;
    reach = std::max(reach, std::hypot(qx - px, qy - py));
  }
  const int32_t ind = NearestFlowPoint(px, py, reach);
  if (ind < 1) return false;
  const TPointDouble p = gFlowPoints->GetVal(ind);
  double sx, sy;
  TransPointAf(k, p.X, p.Y, sx, sy);
  if (!(std::fabs(sx - X) <= zone) || !(std::fabs(sy - Y) <= zone)) return false;
  return FlowPointObject(ind, Map, Record);
}

// --- The heartbeat's step ---------------------------------------------------

bool FlowInfoTick() {
  if (!FlowInfoMode) return false;
  if (!FlowIndexReady()) return true;
  if (CursorX == FlowLastX && CursorY == FlowLastY) return false;
  FlowLastX = CursorX;
  FlowLastY = CursorY;
  int32_t map = 0, record = 0;
  if (!FindFlowObject(CursorX, CursorY, map, record)) {
    FlowLastRecord = 0;
    ClearList();
    CopyBackBuffer();
    return true;
  }
  // An object is its map and its record: the same record number in another
  // map is another object, listed anew.
  if (record == FlowLastRecord && map == gFlowLastMap) return true;
  FlowLastRecord = record;
  gFlowLastMap = map;
  if (map > Project.Count) return true;
  ISFFile* sf = Project.ElProject[map].SFFile;
  if (sf == nullptr || !Project.ElProject[map].SFFileOpen || !sf->GetNumbObject(record)) return true;
  const std::string code = sf->GetCharCode();
  const int32_t loc = sf->GetLoc();
  ClearList();
  AddLine("Объект " + std::to_string(record) + "   Код = " + code + "(" + std::to_string(loc) + ")  " +
          FeatureName(code, loc));
  AddLine("");
  HighlightObject(map, sf);
  if (FlowAttrMask == "*") {
    TStringCont names, values;
    if (!GetAttribLists(sf, names, values) || names.Count() == 0) return true;
    for (int32_t i = 1; i <= names.Count() && i <= values.Count(); ++i)
      if (!values.GetVal(i).empty()) AddLine(AttributeLine(names.GetVal(i), values.GetVal(i)));
  } else {
    std::string value;
    if (GetAttrValueByName(sf, FlowAttrMask.c_str(), value) && !value.empty())
      AddLine(AttributeLine(FlowAttrMask, value));
  }
  return false;
}
