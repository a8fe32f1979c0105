#include "landscribe/mapview/pick/ObjectSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/CodeMask.h"
#include "landscribe/kernel/FileUtils.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/sys/codepage.h"
#include "platform/ui/application.h"

bool SearchLayers[11] = {false, true, true, true, true, true, true, true, true, true, true};

int32_t PickRadius = 5;

namespace {

TGabarit RecordExtent(ISFFile* SF) {
  TRectDouble r{};
  SF->GetGabarit(r);
  return TGabarit{r.Left, r.Top, r.Right, r.Bottom};
}

// The code's layer: its first digit (code div 10,000,000).
int32_t CodeLayer(ISFFile* SF) {
  const int32_t code = SF->GetCode();
  return std::abs(code / 10000000) % 10;
}

bool IsClosed(const TPolyMetric& M) {
  const int n = M.CountPoints();
  if (n < 2) return false;
  const TPointDouble a = M.GetMetricVal(1), b = M.GetMetricVal(n);
  return a.X == b.X && a.Y == b.Y;
}

// The records of a map that a pick must test: those whose extent meets the
// pick square (objects) or contains the point and are of localisation 9
// (holes). One scan of the records' extents finds both for a click; the
// holes pass that follows the objects pass at the same point takes its
// records from here while the map is unchanged.
struct TPickCandidates {
  ISFFile* SF = nullptr;
  uint64_t Edits = 0;
  double X = 0, Y = 0;
  std::vector<int32_t> Holes;
};
TPickCandidates PickMemo[kMaxProjectMaps + 1];

// Finds the records of SF for the queries (ScanExtents); false when the
// map cannot be scanned so (Visit then reads every record).
bool Candidates(ISFFile* SF, TExtentQuery* Queries, int32_t Count) {
  TSFFile* file = dynamic_cast<TSFFile*>(SF);
  return file != nullptr && file->ScanExtents(Queries, Count);
}

// Makes each record of Records current, in order, and calls Visit on it; a
// null Records: every record. Visit tests the record exactly, its extent
// included. The map is left as a finished pass leaves it.
template <class TVisit>
void VisitRecords(ISFFile* SF, const std::vector<int32_t>* Records, TVisit&& Visit) {
  TSFFile* file = dynamic_cast<TSFFile*>(SF);
  if (Records == nullptr || file == nullptr) {
    if (!SF->Reset()) return;  // a closed map has no records to visit
    while (SF->GetNextObject()) Visit();
    return;
  }
  for (int32_t rec : *Records)
    if (SF->GetNumbObject(rec)) Visit();
  file->EndPass();
}

uint64_t EditsOf(ISFFile* SF) {
  const TSFFile* file = dynamic_cast<const TSFFile*>(SF);
  return file ? file->EditCount() : 0;
}

}  // namespace

ISFFile* SlotMap(int32_t N) {
  if (N < 1 || N > Project.Count) return nullptr;
  TElProject& el = Project.ElProject[N];
  return el.SFFileOpen ? el.SFFile : nullptr;
}

std::string LocDigit(int32_t Loc, bool WithPoints) {
  if (WithPoints)
    ConvertLocToBase(Loc);
  else if (Loc == 9)
    Loc = 3;
  else if (Loc == 8)
    Loc = 2;
  else if (Loc == 7)
    Loc = 4;
  return std::to_string(Loc);
}

bool LayerIsMarked(int32_t Layer) {
  if (Layer < 0 || Layer > 9) return false;
  return SearchLayers[Layer == 0 ? 10 : Layer];
}

void GetGabaritList(const BaseSFType& BaseSF, TGabarit& Gabarit) { Gabarit = BaseSF.GabaritList; }

bool SearchObjectsInMap(const TGabarit& Gabarit, const std::string& Context, const std::string& CodeMask,
                        TSpisok& Spisok, int32_t& Count, int32_t MapNum, const std::string& AttrName,
                        const std::string& ObjNumber, const std::string& LocMask, bool (*KeepGoing)()) {
  Count = 0;
  ISFFile* SF = SlotMap(MapNum);
  if (SF == nullptr) return true;
  // An object number that is not a number finds nothing.
  int32_t number = 0;
  bool numberOk = false;
  if (!ObjNumber.empty()) {
    char* end = nullptr;
    const long v = std::strtol(ObjNumber.c_str(), &end, 10);
    numberOk = end != ObjNumber.c_str() && *end == 0;
    number = int32_t(v);
  }
  const std::string contextUp = sys::UpperCp1251(Context);
  if (!SF->Reset()) return true;  // a closed map finds nothing
  for (;;) {
    if (KeepGoing != nullptr && !KeepGoing()) return false;
    if (!SF->GetNextObject()) break;
    if (!LayerIsMarked(CodeLayer(SF))) continue;
    double cx = 0, cy = 0;
    // A record with broken metric has no centre to show; it is passed over.
    if (!SF->GetMetricCenter(cx, cy)) continue;
    const TElSpis entry{MapNum, SF->GetNumbZap(), 0, cx, cy};
    if (!ObjNumber.empty()) {
      if (numberOk && SF->GetNumbObj() == number) {
        Spisok.Add(entry);
        ++Count;
      }
      continue;
    }
    if (!CodeMask.empty()) {
      if (!MatchesMask(SF->GetCharCode(), CodeMask) || !MatchesMask(LocDigit(SF->GetLoc(), false), LocMask))
        continue;
      if (Context.empty()) {
        Spisok.Add(entry);
        ++Count;
        continue;
      }
    }
    if (!IsOverlapGabarits(RecordExtent(SF), Gabarit)) continue;
    std::string line;
    if (!Context.empty() && GetAttribLineStr(SF, line)) {
      if (sys::UpperCp1251(line).find(contextUp) != std::string::npos) {
        Spisok.Add(entry);
        ++Count;
      }
      continue;
    }
    std::string value;
    if (!AttrName.empty() && GetAttrValueByName(SF, AttrName.c_str(), value)) {
      Spisok.Add(entry);
      ++Count;
    }
  }
  return true;
}

bool ListMapObjects(int32_t MapNum, TSpisok& Spisok, bool (*KeepGoing)()) {
  Spisok.Clear();
  ISFFile* SF = SlotMap(MapNum);
  if (SF == nullptr || !SF->Reset()) return true;  // no map open there: nothing to list
  for (;;) {
    if (KeepGoing != nullptr && !KeepGoing()) return false;
    if (!SF->GetNextObject()) return true;
    Spisok.Add(TElSpis{MapNum, SF->GetNumbZap(), 0, 0, 0});
  }
}

bool ScreenBoxToMap(int32_t X, int32_t Y, int32_t R, TGabarit& Gabarit, int32_t MapNum) {
  if (MapNum < 1 || MapNum > kMaxProjectMaps) return false;
  const KoefAfType& k = Project.ElProject[MapNum].KoefLocScr;
  const int32_t cx[4] = {X - R, X + R, X + R, X - R}, cy[4] = {Y - R, Y - R, Y + R, Y + R};
  for (int i = 0; i < 4; ++i) {
    double x = 0, y = 0;
    if (!TransPointAfBack(k, cx[i], cy[i], x, y)) return false;
    if (i == 0) {
      Gabarit = TGabarit{x, y, x, y};
    } else {
      Gabarit.Xmin = std::min(Gabarit.Xmin, x);
      Gabarit.Ymin = std::min(Gabarit.Ymin, y);
      Gabarit.Xmax = std::max(Gabarit.Xmax, x);
      Gabarit.Ymax = std::max(Gabarit.Ymax, y);
    }
  }
  return true;
}

void FindObjectsAtPoint(int32_t X, int32_t Y, const std::string& CodeMask, TSpisok& Spisok, bool ByOutline,
                        int32_t PartsMode, const std::string& LocMask) {
  Spisok.Clear();
  for (TPickCandidates& c : PickMemo) c.SF = nullptr;
  TPolyMetric& m = *WorkMetric;
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* SF = SlotMap(n);
    if (SF == nullptr) continue;
    TGabarit sq{};
    double px = 0, py = 0;
    if (!ScreenBoxToMap(X, Y, PickRadius, sq, n) ||
        !TransPointAfBack(Project.ElProject[n].KoefLocScr, X, Y, px, py))
      continue;
    const double d = std::max((sq.Xmax - sq.Xmin) / 2, (sq.Ymax - sq.Ymin) / 2);
    if (!IsCrossGabaritsEps(Project.ElProject[n].BaseSF.GabaritList, sq, 0.05)) continue;
    TExtentQuery q[2];
    q[0].Box = sq;
    q[1].Box = TGabarit{px, py, px, py};
    q[1].Loc = '9';
    const bool scanned = Candidates(SF, q, 2);
    if (scanned) PickMemo[n] = TPickCandidates{SF, EditsOf(SF), px, py, std::move(q[1].Found)};
    VisitRecords(SF, scanned ? &q[0].Found : nullptr, [&] {
      // The extent first: the cheapest test (the scan made it already).
      if (!IsOverlapGabarits(RecordExtent(SF), sq)) return;
      int32_t loc = SF->GetLoc();
      ConvertLocToBase(loc);
      if (!MatchesMask(SF->GetCharCode(), CodeMask) || !MatchesMask(std::to_string(loc), LocMask)) return;
      if (!GetObjMetric(SF, m)) return;
      if ((PartsMode == 1 && m.CountPoly() < 2) || (PartsMode == 2 && m.CountPoly() != 1)) return;
      bool hit = false;
      if (loc == 3) {
        hit = IsPointInPolyMetric(m, px, py);
        if (!hit && !ByOutline) return;
      }
      if (!hit) {
        if (m.CountPoints() == 1) {
          const TPointDouble p = m.GetMetricVal(1);
          hit = IsPointInGabarit(sq, p.X, p.Y);
        } else {
          hit = IsPolyMetricCrossSquare(m, px, py, d);
        }
      }
      if (hit) Spisok.Add(TElSpis{n, SF->GetNumbZap(), 0, px, py});
    });
  }
}

bool FindHolesInMap(int32_t MapNum, int32_t& Count, double X, double Y) {
  ISFFile* SF = SlotMap(MapNum);
  if (SF == nullptr) return false;
  TGabarit sq{};
  if (!ScreenBoxToMap(0, 0, PickRadius, sq, MapNum)) return false;
  const double d = std::max(sq.Xmax - sq.Xmin, sq.Ymax - sq.Ymin) / 2;
  TPolyMetric& m = *WorkMetric;
  // The records the objects pass of this click found for it, or a scan.
  TPickCandidates& memo = PickMemo[MapNum];
  TExtentQuery q;
  const std::vector<int32_t>* records = nullptr;
  if (memo.SF == SF && memo.Edits == EditsOf(SF) && memo.X == X && memo.Y == Y) {
    records = &memo.Holes;
  } else {
    q.Box = TGabarit{X, Y, X, Y};
    q.Loc = '9';
    if (Candidates(SF, &q, 1)) records = &q.Found;
  }
  VisitRecords(SF, records, [&] {
    // The extent first: the cheapest test (the scan made it already).
    if (!IsPointInGabarit(RecordExtent(SF), X, Y) || SF->GetLoc() != 9) return;
    if (!GetObjMetric(SF, m) || m.CountPoly() < 2) return;
    for (int part = 2; part <= m.CountPoly(); ++part) {
      const int cnt = m.GetArrCountVal(part);
      const TPointDouble* pts = m.GetPointerToSubObj(part);
      if (pts == nullptr || cnt < 1) continue;
      bool hit = IsPointInPolygon(pts, cnt, X, Y);
      if (!hit) {
        TGabarit box{X - d, Y - d, X + d, Y + d};
        for (int i = 0; i + 1 < cnt && !hit; ++i)
          hit = IsCrossSegmentGabarit(box, pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y);
      }
      if (hit) {
        ObjSpisok->Add(TElSpis{MapNum, SF->GetNumbZap(), part, X, Y});
        ++Count;
      }
    }
  });
  return true;
}

bool FindHolesAtPoint(int32_t X, int32_t Y, int32_t& Count) {
  ObjSpisok->Clear();
  Count = 0;
  for (int32_t n = 1; n <= Project.Count; ++n) {
    double px = 0, py = 0;
    if (SlotMap(n) == nullptr || !TransPointAfBack(Project.ElProject[n].KoefLocScr, X, Y, px, py)) continue;
    // False only for a map the screen point cannot be placed in: its holes
    // are not under the cursor, the other maps are still searched.
    (void)FindHolesInMap(n, Count, px, py);
  }
  return true;
}

bool FilterLinesInRect(TSpisok& Spisok, const TRect& Rect) {
  if (Spisok.Count() <= 1) return false;
  int32_t lines = 0, areas = 0;
  TPolyMetric& m = *WorkMetric;
  for (int32_t i = Spisok.Count(); i >= 1; --i) {
    TElSpis e{};
    Spisok.Get(i, e);
    ISFFile* SF = SlotMap(e.NumbMapInProject);
    if (SF == nullptr || !SF->GetNumbObject(e.NumbZap)) continue;
    int32_t loc = SF->GetLoc();
    ConvertLocToBase(loc);
    if (loc == 3) {
      ++areas;
    } else if (loc == 2) {
      // The ends are compared on the screen, so the geometry goes through
      // its own map's transform.
      bool keep = GetObjMetric(SF, m) && !IsClosed(m) && m.CountPoly() == 1 &&
                  m.TransAfForw(Project.ElProject[e.NumbMapInProject].KoefLocScr) && IsLineEndInRect(Rect, m);
      if (keep)
        ++lines;
      else
        (void)Spisok.Delete(i);  // i is inside the list
    }
  }
  return lines > 1 || areas > 1;
}
