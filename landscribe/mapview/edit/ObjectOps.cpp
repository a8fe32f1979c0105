#include "landscribe/mapview/edit/ObjectOps.h"

#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/mapstore/AppendObjects.h"
#include "landscribe/mapstore/AttribLine.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/edit/EditHeights.h"
#include "landscribe/mapview/MouseState.h"
#include "landscribe/mapview/pick/ObjectSearch.h"
#include "platform/ui/interaction.h"

namespace {

void Error(const std::string& Text) { ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok); }

// Ok as it is; a write to map Map that failed is told, naming its file, as
// the edit's own account of its failure (the map then goes back as it was).
bool ToldWrite(bool Ok, int32_t Map) {
  if (!Ok)
    TellEditFailure(kCantSaveObjectMapText +
                    (Map >= 1 && Map <= Project.Count ? Project.ElProject[Map].FileName : std::string()));
  return Ok;
}

struct TSource {
  std::string Code, Attr;
  int32_t Loc = 0;
  TPolyMetric Metric;
  // The heights of an object stored with them (one a point), else empty.
  std::vector<double> Z;
};

// Record Rec of SF: code, localisation, attribute line and geometry.
bool ReadSource(ISFFile* SF, int32_t Rec, TSource& S) {
  if (SF == nullptr || Rec < 1 || !SF->GetNumbObject(Rec)) return false;
  S.Code = SF->GetCharCode();
  S.Loc = SF->GetLoc();
  const int32_t n = SF->GetSizeAttribLine();
  std::vector<char> buf(size_t(n > 0 ? n : 0) + 1, '\0');
  if (n > 0 && !SF->GetAttribLine(buf.data())) return false;
  S.Attr.assign(buf.data());
  TObjGeom g;
  if (!g.Read(SF)) return false;
  S.Metric.Exchange(g.Metric);
  S.Z.clear();
  for (int i = 1; g.Is3D && i <= g.Metric3D.CountPoints(); ++i) S.Z.push_back(g.Metric3D.GetMetricVal(i).Z);
  return true;
}

// Heights for Line (in the map's coordinates) from the source's points
// within rounding of them; empty for a plane source. False when heights
// there are cannot be carried over (the pieces are then not written flat).
bool HeightsFrom(const TSource& S, const TPolyMetric& Line, std::vector<double>& Z) {
  Z.clear();
  if (S.Z.empty()) return true;
  THeightRef ref;
  ref.AssignRounded(S.Metric, S.Z);
  return ref.HeightsFor(Line, Z);
}

bool WriteMetric(ISFFile* SF, TPolyMetric& M, const std::vector<double>* Z) {
  return Z != nullptr && !Z->empty() ? SetObjMetricZ(SF, M, *Z) : SetObjMetric(SF, M);
}

bool IsArea(const TSource& S) { return (S.Loc == 3 || S.Loc == 9) && S.Metric.CountPoints() > 2; }

void RankLast(int32_t Map, ISFFile* SF) {
  if (Map >= 1 && Map <= Project.Count && Project.ElProject[Map].RankOut != nullptr)
    Project.ElProject[Map].RankOut->Rank(SF, false);
}

// Appends the geometries as new objects of SF, each filed into the
// drawing order; on any failure the records written so far are deleted
// again and false returned. Loc 0: an area by its number of parts (3 one,
// 9 several).
bool WriteResults(int32_t Map, ISFFile* SF, const std::string& Code, int32_t Loc, const std::string& Attr,
                  const std::vector<TPolyMetric*>& Parts, std::vector<int32_t>& Written,
                  const std::vector<const std::vector<double>*>& Heights = {}) {
  return AppendObjectsAllOrNone(
      SF, Code, Loc, Attr, Parts, Written, [&] { RankLast(Map, SF); },
      [&](size_t K, TPolyMetric& M) { return WriteMetric(SF, M, K < Heights.size() ? Heights[K] : nullptr); });
}

// Deletes the sources after their results were written. When the first
// source cannot be deleted the results are removed again, so that nothing
// is doubled; a later failure leaves the results, which hold the deleted
// source's geometry.
bool DeleteRecords(ISFFile* SF, std::initializer_list<int32_t> Recs, const std::vector<int32_t>& Written) {
  bool ok = true, first = true;
  for (int32_t r : Recs) {
    const bool done = SF->DelNumbObject(r);
    if (!done && first) {
      for (int32_t w : Written)
        if (SF->GetNumbObject(w)) (void)!SF->DelCurrObject();  // best effort: the failed deletion is reported
      return false;
    }
    first = false;
    ok = done && ok;
  }
  return ok;
}

std::vector<TPolyMetric*> Results(cArrPolyMetric* Arr, int32_t MinPoints) {
  std::vector<TPolyMetric*> r;
  for (int i = 1; Arr != nullptr && i <= Arr->Count(); ++i)
    if (TPolyMetric* m = Arr->GetVal(i); m != nullptr && m->CountPoints() > MinPoints) r.push_back(m);
  return r;
}

}  // namespace

static bool ReverseActiveObjectEdit() {
  ISFFile* SF = SlotMap(Project.ActiveMap);
  TObjGeom g;
  if (SF == nullptr || !SF->GetNumbObject(Project.ActiveObject) || !g.Read(SF)) return false;
  g.Metric.ReversMetric();
  for (int k = 1; g.Is3D && k <= g.Metric3D.CountPoly(); ++k)
    if (!g.Metric3D.ReversMetricSubObj(k)) return ToldWrite(false, Project.ActiveMap);
  return ToldWrite(g.Write(SF), Project.ActiveMap);
}

static bool SplitActiveLineAtVertexEdit() {
  int32_t v = 0;
  if (EditLine == nullptr || !EditLine->GetActiveVertex(v)) return false;
  const int32_t n = EditLine->CountPoints();
  if (EditLine->CountPoly() != 1 || v <= 1 || v >= n) {
    Error(kCannotSplitText);
    return false;
  }
  const int32_t map = Project.ActiveMap;
  ISFFile* SF = SlotMap(map);
  TSource s;
  if (!ReadSource(SF, Project.ActiveObject, s)) return false;
  TPolyMetric head, tail;
  const TPointDouble* p = EditLine->GetPointerToPoints();
  const int32_t nh = v, nt = n - v + 1;
  if (!head.SetMetric(p, &nh, 1) || !tail.SetMetric(p + (v - 1), &nt, 1)) return false;
  // Heights of a 3-D line go with its two pieces.
  std::vector<double> zHead, zTail;
  if (!HeightsFrom(s, head, zHead) || !HeightsFrom(s, tail, zTail)) return ToldWrite(false, map);
  // The new piece goes in first; the active object is shortened only then.
  std::vector<int32_t> written;
  if (!ToldWrite(WriteResults(map, SF, s.Code, s.Loc, s.Attr, {&tail}, written, {&zTail}), map)) return false;
  if (!SF->GetNumbObject(Project.ActiveObject) || !WriteMetric(SF, head, &zHead)) {
    if (SF->GetNumbObject(written[0])) (void)!SF->DelCurrObject();  // best effort: the failure is told next
    return ToldWrite(false, map);
  }
  return true;
}

namespace {
// Areas Rec1 and Rec2 of SF through the polygon engine (Rec1 the source):
// the difference or the union into Arr (null when empty). False, with the
// engine's error shown when it fails, for anything but two areas.
bool Overlay(ISFFile* SF, int32_t Rec1, int32_t Rec2, bool Union, TSource& A, TSource& B, cArrPolyMetric*& Arr) {
  Arr = nullptr;
  if (Rec1 <= 0 || Rec2 <= 0 || Rec1 == Rec2 || SF == nullptr || CrossPolygons == nullptr) return false;
  if (!ReadSource(SF, Rec1, A) || !ReadSource(SF, Rec2, B) || !IsArea(A) || !IsArea(B)) return false;
  CrossPolygons->ClearAll();
  int err = 0;
  if (!CrossPolygons->SetIsxMetric(A.Metric) || !CrossPolygons->SetProMetric(B.Metric) ||
      !(Union ? CrossPolygons->UnionPolyPolygon(err) : CrossPolygons->OutsidePolyPolygon(err))) {
    CrossPolygons->ClearAll();
    Error(kEngineErrorText + std::to_string(err));
    return false;
  }
  (void)CrossPolygons->GetNewPolyMetric(Arr);  // false with Arr null: the result is empty
  return true;
}
}  // namespace

static bool SubtractAreaObjectsEdit(int32_t Map, int32_t Rec1, int32_t Rec2) {
  ISFFile* SF = SlotMap(Map);
  TSource a, b;
  cArrPolyMetric* arr = nullptr;
  if (!Overlay(SF, Rec1, Rec2, false, a, b, arr)) return false;
  std::vector<int32_t> written;
  const bool ok =
      ToldWrite(WriteResults(Map, SF, a.Code, 0, a.Attr, Results(arr, 0), written) && DeleteRecords(SF, {Rec1}, written), Map);
  CrossPolygons->ClearAll();
  return ok;
}

static bool UnionAreaObjectsEdit(int32_t Map, int32_t Rec1, int32_t Rec2) {
  ISFFile* SF = SlotMap(Map);
  TSource a, b;
  cArrPolyMetric* arr = nullptr;
  if (!Overlay(SF, Rec1, Rec2, true, a, b, arr)) return false;
  const std::vector<TPolyMetric*> res = Results(arr, 0);
  bool ok = false;
  if (res.size() > 1) {
    Error(kUnionApartText);
  } else if (res.size() == 1) {
    std::string attr;
    (void)MergeAttribLines(a.Attr, b.Attr, attr);  // always true
    std::vector<int32_t> written;
    ok = ToldWrite(WriteResults(Map, SF, a.Code, 0, attr, res, written) && DeleteRecords(SF, {Rec1, Rec2}, written), Map);
    // The result is written; making it current only selects it for the person.
    if (ok) (void)!SF->GetNumbObject(written[0]);
  }
  CrossPolygons->ClearAll();
  return ok;
}

static bool CutAreaByLineObjectEdit(int32_t Map, int32_t RecArea, int32_t RecLine) {
  ISFFile* SF = SlotMap(Map);
  TSource a, l;
  if (!ReadSource(SF, RecArea, a) || !ReadSource(SF, RecLine, l)) return false;
  if ((a.Loc != 3 && a.Loc != 9) || a.Metric.CountPoints() <= 1 || l.Loc != 2 || l.Metric.CountPoints() <= 1)
    return false;
  TDoubleDoubleCont line;
  for (int i = 1; i <= l.Metric.CountPoints(); ++i) line.AddVal(l.Metric.GetMetricVal(i));
  cArrPolyMetric parts;
  if (!CutPolyMetricByLine(a.Metric, line, parts)) {
    Error(kOpErrorText);
    return false;
  }
  const std::vector<TPolyMetric*> res = Results(&parts, 2);
  if (parts.Count() < 1 || res.empty()) return false;
  std::vector<int32_t> written;
  return ToldWrite(WriteResults(Map, SF, a.Code, 0, a.Attr, res, written) && DeleteRecords(SF, {RecArea}, written), Map);
}

static bool JoinLineObjectsEdit(int32_t Map, int32_t Rec1, int32_t Rec2) {
  ISFFile* SF = SlotMap(Map);
  TSource a, b;
  if (EditLine == nullptr || !ReadSource(SF, Rec1, a) || !ReadSource(SF, Rec2, b)) return false;
  if ((a.Loc != 2 && a.Loc != 8) || (b.Loc != 2 && b.Loc != 8) || a.Metric.CountPoints() <= 1 ||
      b.Metric.CountPoints() <= 1)
    return false;
  EditLine->Clear();
  if (!EditLine->SetPolyMetric(a.Metric) || !EditLine->UnionPolyMetric(b.Metric)) {
    EditLine->Clear();
    Error(kOpErrorText);
    return false;
  }
  bool ok = false;
  if (EditLine->CountPoints() > 1) {
    std::string attr;
    (void)MergeAttribLines(a.Attr, b.Attr, attr);  // always true
    std::vector<int32_t> written;
    ok = ToldWrite(WriteResults(Map, SF, a.Code, 2, attr, {EditLine}, written) && DeleteRecords(SF, {Rec1, Rec2}, written), Map);
    // The result is written; making it current only selects it for the person.
    if (ok) (void)!SF->GetNumbObject(written[0]);
  }
  EditLine->Clear();
  return ok;
}

bool SaveActiveObjectAsMap(const std::string& FileName) {
  std::string name = FileName;
  const size_t slash = name.find_last_of("/\\"), dot = name.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  name += ".sf";
  // An open map is never written over; the new map is built beside its
  // name and moved over it only when whole, so that a refusal leaves an
  // earlier map of the name as it was. Every refusal names the file.
  const auto refuse = [&name] {
    ui::MessageBox(kCantSaveObjectMapText + name, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  };
  if (IsOpenMapName(name) || WorkMap == nullptr) return refuse();
  TSource s;
  if (!ReadSource(SlotMap(Project.ActiveMap), Project.ActiveObject, s)) return refuse();
  const std::string part = NewMapTempName(name);
  bool ok = WorkMap->NewMap(part.c_str());
  if (ok) {
    std::vector<int32_t> written;
    ok = WriteResults(0, WorkMap, s.Code, s.Loc, s.Attr, {&s.Metric}, written, {&s.Z}) && RecalcMapFrame(WorkMap) &&
         WorkMap->SaveToFile(part.c_str());
  }
  WorkMap->Close();
  ok = ok && MoveMapFiles(part, name);
  (void)DeleteMapFiles(part);  // what is left of the temporary is no result
  return ok || refuse();
}

// Each edit runs with its map kept: a write that fails half way puts the
// map back as it was, whatever the edit had written before it.
bool ReverseActiveObject() {
  return RunMapEdit(Project.ActiveMap, [] { return ReverseActiveObjectEdit(); });
}

bool SplitActiveLineAtVertex() {
  return RunMapEdit(Project.ActiveMap, [] { return SplitActiveLineAtVertexEdit(); });
}

bool SubtractAreaObjects(int32_t Map, int32_t Rec1, int32_t Rec2) {
  return RunMapEdit(Map, [&] { return SubtractAreaObjectsEdit(Map, Rec1, Rec2); });
}

bool UnionAreaObjects(int32_t Map, int32_t Rec1, int32_t Rec2) {
  return RunMapEdit(Map, [&] { return UnionAreaObjectsEdit(Map, Rec1, Rec2); });
}

bool CutAreaByLineObject(int32_t Map, int32_t RecArea, int32_t RecLine) {
  return RunMapEdit(Map, [&] { return CutAreaByLineObjectEdit(Map, RecArea, RecLine); });
}

bool JoinLineObjects(int32_t Map, int32_t Rec1, int32_t Rec2) {
  return RunMapEdit(Map, [&] { return JoinLineObjectsEdit(Map, Rec1, Rec2); });
}
