#include "landscribe/mapview/edit/CommitLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "geokern/api/raster.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/ClassifierChecks.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/RasterPlace.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/UnDo.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/view/Navigation.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/edit/CodeForm.h"
#include "landscribe/mapview/edit/CreateList.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/MouseState.h"
#include "landscribe/mapview/pick/ObjectSearch.h"
#include "landscribe/mapview/pick/Pickers.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"

bool AskObjectCode(std::string& Code, int32_t& LocIndex) { return AskCodeThroughDialog(Code, LocIndex); }

TCommitHooks& CommitHooks() {
  static TCommitHooks hooks;
  return hooks;
}

namespace {
// Made at the program's start, so that its seams are listed before anything
// asks for them (Seam.h).
[[maybe_unused]] const TCommitHooks& kListedAtStart = CommitHooks();
}  // namespace

namespace {

bool InRange(int32_t Map) { return Map >= 1 && Map <= Project.Count && SlotMap(Map) != nullptr; }

// The map of a new object at a plane point: the chosen map, else the one
// whose extent holds it; map 1 whenever it is the only one.
int32_t TargetMap(double X, double Y) {
  if (Project.Count == 1) return 1;
  if (NewObjectMap != 0) return NewObjectMap;
  return FindMapAtPoint(X, Y);
}

int32_t TargetMapForActive() {
  if (Project.Count == 1) return 1;
  return NewObjectMap != 0 ? NewObjectMap : Project.ActiveMap;
}

bool ToMap(TPolyMetric& Line, int32_t Map) {
  // Tested first, so that a map transform that cannot be inverted leaves
  // the line as drawn.
  const KoefAfType& k = Project.ElProject[Map].KoefLocScr;
  if (k.a * k.e - k.b * k.d == 0) return false;
  return Line.TransAfForw(Project.KoefGaussScr) && Line.TransAfBack(k);
}

void ShowFound(int32_t Map, ISFFile* SF, int32_t& Result) {
  ClearFoundObjects();
  (void)AddFoundObject(Map, SF->GetNumbZap());  // only fills the list the window shows; cannot fail
  Result = ShowObjectInfoWindow();
}

// A new point object of code Code at P with attribute AttrName := Value,
// written into map Map as part of an edit (RunMapEdit): false, the failure
// told naming the map, when a step fails (the edit then puts the map back).
bool AddNewPoint(int32_t Map, ISFFile* SF, const TPointDouble& P, const std::string& Code, const std::string& AttrName,
                 const std::string& Value) {
  TPolyMetric m;
  const int32_t one = 1;
  if (SF->AddNewObject(0) && SF->SetCharCode(Code.c_str()) && SF->SetLoc(1) && m.SetMetric(&P, &one, 1) &&
      SetObjMetric(SF, m) && SF->SetHaracterByName(Value.c_str(), AttrName.c_str()))
    return true;
  TellEditFailure(kObjectNotWrittenText + Project.ElProject[Map].FileName);
  return false;
}

void HandEscToKeyHandler() { SendKeyToMainForm(ui::VK_ESCAPE); }

}  // namespace

void FileNewObject(int32_t Map, ISFFile* SF) {
  const int32_t rec = SF->GetNumbZap();
  if (Project.ElProject[Map].RankOut != nullptr) Project.ElProject[Map].RankOut->Rank(SF, false);
  Project.ActiveMap = Map;
  Project.ActiveObject = rec;
  if (MapUnDo != nullptr && MapUnDo->AddObj(kUnDoCreated, Map, rec)) {
    if (UndoButton != nullptr) UndoButton->SetEnabled(true);
    if (RedoButton != nullptr) RedoButton->SetEnabled(false);
  }
}

bool CommitEditedLine(double dX, double dY) {
  VertexCaptureOn = false;
  CommitHooks().ClearLineTrace();
  if (DrawBusy || EditLine == nullptr) return false;
  TPolyPolyLineM& line = *EditLine;
  if (DistanceMode) {
    MeasureSum = MeasureLength = 0;
    line.Clear();
    CopyBackBuffer();
    return true;
  }
  int32_t b = 0, e = 0;
  if (line.GetActiveVertexes(true, b, e) && b >= 1 && e > b && EditLine2 != nullptr &&
      line.CopyActiveMetricTo(*EditLine2)) {
    // Only the active stretch is written; without it nothing is.
    if (!line.CopyFrom(*EditLine2)) return false;
    EditLine2->Clear();
  }
  if (line.CountPoints() < 1) return false;
  const TPointDouble first = line.GetMetricVal(1);
  const int32_t nmap = TargetMap(first.X, first.Y);
  // The line stays as drawn, so that Esc abandons it; the person is told
  // why nothing was written.
  if (!InRange(nmap)) {
    ui::MessageBox(kFirstPointOutsideText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  // The line as drawn (in the common plane), put back when the map does
  // not take it, so that it stays on screen for Esc as it was.
  TPolyMetric drawn;
  if (!drawn.CopyFrom(line)) return false;
  if (!CreateHoleMode && !ToMap(line, nmap)) {
    if (!line.SetPolyMetric(drawn)) line.Clear();
    ui::MessageBox(kNotInMapCoordsText + Project.ElProject[nmap].FileName, "", ui::MsgKind::Error,
                   ui::MsgButtons::Ok);
    return false;
  }
  ISFFile* SF = SlotMap(nmap);
  if (SelectInAreaMode) {
    SelectInAreaMode = false;
    CreatingLine = false;
    const bool copied = WorkMetric4 != nullptr && WorkMetric4->CopyFrom(line);
    line.Clear();
    if (copied && WorkMetric4->CountPoints() >= 3) {
      CommitHooks().CaptureObjectsInPolygon(nmap);
      RedrawMap();
    }
    return false;
  }
  if (SmoothOnFinish && line.CountPoints() > 3) SmoothBSplineAnglePolyMetric(SmoothInsertCount, line, SmoothThinAngle);
  if (CreateHoleMode) {
    double x = 0, y = 0;
    TransPointAf(Project.KoefGaussScr, first.X, first.Y, x, y);
    // A hole that could not be cut (told inside) is not reported as made;
    // the area takes it whole or stays as it was.
    bool made = true;
    if (!line.LockMetric())
      made = false;
    else if (PickObjectAtCursor(int32_t(std::lround(x)), int32_t(std::lround(y)), "*", false, "3") == 1)
      made = RunMapEdit(Project.ActiveMap, [] { return AddEditLineAsHole(); });
    line.Clear();
    RedrawMap();
    return made;
  }
  std::string code;
  int32_t loc = 0;
  std::string listId;
  if (IzolineMode || SlaveLineMode) {
    if (line.CountPoints() < 2) {
      line.Clear();
      return false;
    }
    code = IzolineMode ? IsolineCode : AuxLineCode;
    loc = 2;
  } else if (CreateByListMode) {
    const std::string entry = CreateListLine();
    const size_t s = entry.find_first_not_of(' ');
    if (s == std::string::npos) return false;
    listId = entry.substr(s, entry.find(' ', s) - s);
    const char last = listId.back();
    if (last < '0' || last > '9') return false;
    loc = last - '0';
    code = listId.substr(0, listId.size() - 1);
  } else {
    int32_t index = 0;
    if (!AskObjectCode(code, index)) {
      line.Clear();
      RedrawMap();
      return false;
    }
    loc = index + 1;
  }
  const int32_t need = loc == 3 ? 3 : (loc == 2 || loc == 4) ? 2 : 1;
  if (loc < 1 || loc > 4 || line.CountPoints() < need) {
    HandEscToKeyHandler();
    return false;
  }
  const auto refused = [&] {
    if (!line.SetPolyMetric(drawn)) line.Clear();
    TellEditFailure(kObjectNotWrittenText + Project.ElProject[nmap].FileName);
    return false;
  };
  // The object goes into the map whole, with its attributes, or not at all:
  // a write refused half way, or the person turning the object down in the
  // information window, puts the map back as it was before the line.
  int32_t rec = 0;
  bool turnedDown = false;
  const bool written = RunMapEdit(nmap, [&] {
    if (loc == 3 && !line.LockMetric()) return refused();
    if (!SF->AddNewObject(0) || !SF->SetCharCode(code.c_str()) || !SF->SetLoc(loc) || !line.ShiftMetric(dX, dY) ||
        !SetObjMetric(SF, line))
      return refused();
    rec = SF->GetNumbZap();
    line.Clear();
    if (IzolineMode) {
      if (!SF->SetHaracterByName("0", IsolineAttr.c_str())) return refused();
      int32_t r = 0;
      ShowFound(nmap, SF, r);
      if (r == ui::mrCancel) {
        turnedDown = true;
        return false;
      }
    } else if (CreateByListMode) {
      std::string name2;
      std::vector<std::string> attrs;
      if (CreateListFeature(listId, name2, attrs) && !attrs.empty()) {
        for (const std::string& a : attrs)
          if (!SF->SetHaracterByName("0", a.c_str())) return refused();
        int32_t r = 0;
        ShowFound(nmap, SF, r);
      }
    }
    return SF->GetNumbObject(rec);
  });
  if (!written) {
    if (turnedDown) RedrawMap();
    return false;
  }
  if (!SF->GetNumbObject(rec)) return false;
  FileNewObject(nmap, SF);
  RedrawMap();
  return true;
}

bool SetWaterEdge(TPolyPolyLineM& Line, int32_t Vertex, const std::string& Code, const std::string& AttrName) {
  if (DrawBusy || Vertex < 1 || Vertex > Line.CountPoints()) return false;
  const int32_t nmap = TargetMapForActive();
  if (!InRange(nmap) || !ToMap(Line, nmap)) return false;
  const TPointDouble p = Line.GetMetricVal(Vertex);
  Line.ClearAll();
  ISFFile* SF = SlotMap(nmap);
  int32_t rec = 0;
  if (!RunMapEdit(nmap, [&] {
        if (!AddNewPoint(nmap, SF, p, Code, AttrName, "0")) return false;
        rec = SF->GetNumbZap();
        int32_t r = 0;
        ShowFound(nmap, SF, r);
        return SF->GetNumbObject(rec);
      }))
    return false;
  FileNewObject(nmap, SF);
  return true;
}

bool SetWaterEdgeFromDem(TPolyPolyLineM& Line, int32_t Vertex, ITransformedRaster* Raster, const std::string& Code,
                         const std::string& AttrName) {
  if (DrawBusy || Raster == nullptr || Vertex < 1 || Vertex > Line.CountPoints()) return false;
  int32_t width = 0, height = 0;
  try {
    if (Raster->GetCellSize() != 2) return false;
    width = Raster->GetImageWidth();
    height = Raster->GetImageHeight();
  } catch (...) {
    return false;
  }
  if (width < 5 || height < 5) return false;
  const int32_t nmap = TargetMapForActive();
  if (!InRange(nmap) || !ToMap(Line, nmap)) return false;
  const TPointDouble p = Line.GetMetricVal(Vertex);
  Line.ClearAll();
  base::VERTEX cr{0, 0};
  int32_t low = 1000000;
  try {
    if (!MapToRasterPos(Raster, p, cr) || !(std::fabs(cr.x) < 1e9) || !(std::fabs(cr.y) < 1e9)) return false;
    const int32_t c = int32_t(std::nearbyint(cr.x)), r = int32_t(std::nearbyint(cr.y));
    if (c < 0 || c >= width || r < 0 || r >= height) return false;
    const int32_t c1 = std::max(0, c - 5), c2 = std::min(width - 1, c + 5);
    const int32_t r1 = std::max(0, r - 5), r2 = std::min(height - 1, r + 5);
    if (c2 - c1 < 2 || r2 - r1 < 2) return false;
    for (int32_t y = r1; y <= r2; ++y)
      for (int32_t x = c1; x <= c2; ++x) {
        int16_t cell = 0;
        if (!Raster->GetPixel(x, y, &cell)) continue;
        int32_t v = cell;
        if (v == 9999) continue;
        if (v == 9998) v = 0;
        low = std::min(low, v);
      }
  } catch (...) {
    return false;  // a tile that cannot be read
  }
  if (low == 1000000) return false;
  ISFFile* SF = SlotMap(nmap);
  if (!RunMapEdit(nmap, [&] { return AddNewPoint(nmap, SF, p, Code, AttrName, std::to_string(low)); })) return false;
  FileNewObject(nmap, SF);
  return true;
}

bool CreateHeightPoint(int32_t X, int32_t Y, const std::string& Code, const std::string& AttrName,
                       const std::string& Value) {
  if (DrawBusy) return false;
  double px = 0, py = 0;
  if (!TransPointAfBack(Project.KoefGaussScr, X, Y, px, py)) return false;
  const int32_t nmap = TargetMap(px, py);
  if (!InRange(nmap)) return false;
  TPointDouble p{};
  if (!TransPointAfBack(Project.ElProject[nmap].KoefLocScr, X, Y, p.X, p.Y)) return false;
  ISFFile* SF = SlotMap(nmap);
  // The point goes into the map with its attribute, or not at all: the
  // person turning it down in the information window puts the map back.
  int32_t rec = 0;
  if (!RunMapEdit(nmap, [&] {
        if (!AddNewPoint(nmap, SF, p, Code, AttrName, Value)) return false;
        rec = SF->GetNumbZap();
        int32_t r = 0;
        ShowFound(nmap, SF, r);
        return r != ui::mrCancel && SF->GetNumbObject(rec);
      }))
    return false;
  if (!SF->GetNumbObject(rec)) return false;
  FileNewObject(nmap, SF);
  return true;
}
