/*
 * Selects, repairs and takes apart objects made of several parts, lists wrong points of holes, and
 * writes computed area, length and coordinates into attributes. The operations walk the objects,
 * load each geometry into the shared WorkMetric and count results for the closing status text.
 * Where one object becomes several, the new records are appended, the old one is deleted and the
 * drawing order is rebuilt after the walk. Searches gather candidates first and replace the
 * selection at the end.
 */
#include "landscribe/selops/special/SpecialOps.h"

#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/SheetNomenclature.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/AppendObjects.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/selops/attrs/AttrOps.h"
#include "landscribe/selops/objects/ObjectOps.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

namespace {

std::string N(int64_t V) { return std::to_string(V); }
// Fifteen significant digits, without trailing zeros: 2.5 gives "2.5".
std::string G15(double V) { return sys::FormatC("%.15g", V); }

// The walk of all (or the selected) objects with the per-map status; with
// Stop, records appended during the walk are not visited.
template <class F>
void WalkMaps(bool OnlySelected, bool Stop, F&& Fn) {
  // Highest record number of each map before any edit, filled only with Stop. It takes a full
  // extra pass over the maps, done before Fn runs for the first time.
  std::map<int32_t, int32_t> last;
  if (Stop)
    for (int32_t n = 1; n <= Project.Count; ++n)
      if (ISFFile* sf = SelMap(n); sf != nullptr && sf->Reset()) {
        int32_t r = 0;
        while (sf->GetNextObject()) {
          r = std::max(r, sf->GetNumbZap());
          // Asked to stop before the walk: nothing is visited.
          if (!SelKeepGoing()) return;
        }
        last[n] = r;
      }
  int32_t shown = 0;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t Map) {
    if (Map != shown) {
      shown = Map;
      SelStatus(" Обработка карты " + N(Map) + "/" + N(Project.Count) + " ...");
    }
    // If a map ended at record 500, the pieces appended as 501 and up are passed over, so an
    // operation never processes its own output.
    if (Stop && SF->GetNumbZap() > last[Map]) return;
    Fn(SF, Map);
  });
}

void Rerank() {
  for (int32_t n = 1; n <= Project.Count; ++n) RebuildDrawingOrder(n);
}

// Replaces the current object (record Rec) of SF by the geometries, each a
// new object of Code with Loc (0: 3 or 9 by the parts) and the attribute
// line; all or nothing. The map stands on Rec again afterwards.
bool ReplaceObject(ISFFile* SF, int32_t Rec, const std::string& Code, int32_t Loc, const std::string& Attr,
                   const std::vector<TPolyMetric*>& Parts) {
  std::vector<int32_t> written;
  // Appending comes before deleting, so a failed append leaves the original in place.
  // GetNumbObject must stand between them because DelCurrObject deletes whichever object is
  // current.
  const bool ok = AppendObjectsAllOrNone(SF, Code, Loc, Attr, Parts, written) && SF->GetNumbObject(Rec) &&
                  SF->DelCurrObject();
  if (!ok)
    // Best effort: the new objects go again; the caller counts the failure.
    for (int32_t r : written) (void)!SF->DelNumbObject(r);
  // Only the position matters: a deleted Rec reads as absent (false).
  (void)!SF->GetNumbObject(Rec);
  return ok;
}

// Geometries kept from object to object.
std::vector<TPolyMetric*> Geometries(size_t Count) {
  // The store only grows, and growth moves the unique_ptrs but not the metrics they own. The next
  // call clears and hands out the same metrics, so pointers from an earlier call must not be kept.
  static std::vector<std::unique_ptr<TPolyMetric>> store;
  while (store.size() < Count) store.push_back(std::make_unique<TPolyMetric>());
  std::vector<TPolyMetric*> v;
  for (size_t i = 0; i < Count; ++i) {
    store[i]->ClearAll();
    v.push_back(store[i].get());
  }
  return v;
}

}  // namespace

// The three numbers filled by the check are dropped; callers need only the verdict.
bool PolyPolygonCorrect(const TPolyMetric& M) {
  int h = 0, p = 0, o = 0;
  return M.CheckCorrectHoles(h, p, o);
}

void SelectPolyPolygons(bool OnlySelected, bool OnlyIncorrect) {
  ClearCandidates();
  TPolyMetric& m = *WorkMetric;
  WalkMaps(OnlySelected, false, [&](ISFFile* SF, int32_t Map) {
    if (SF->GetLoc() != 9) return;
    // Geometry is read only when incorrect objects are wanted. One that cannot be read, or has a
    // single part and so no holes to check, is not selected.
    if (OnlyIncorrect && (!GetObjMetric(SF, m) || m.CountPoly() < 2 || PolyPolygonCorrect(m))) return;
    AddCandidate(SF->GetNumbZap(), Map);
  });
  ReplaceSelectionByCandidates();
  SelSearchStatus("Отобрано " + N(SelObjects->Count()) + " объектов");
  RequestMainWindow();
}

// Rebuilds incorrect multi-part areas through the shared CrossPolygons: the parts are sorted into
// capsules, and each resulting capsule becomes one geometry. One result is written back into the
// same record, several replace the object by new ones. The walk runs with Stop because the
// replacements are appended to the map being walked.
void RepairPolyPolygons(bool OnlySelected) {
  int32_t incorrect = 0, repaired = 0, failed = 0, written = 0;
  TPolyMetric& m = *WorkMetric;
  TAttrMetric am;
  cArrAttrMetric out;
  std::string attr;
  WalkMaps(OnlySelected, true, [&](ISFFile* SF, int32_t) {
    if (SF->GetLoc() != 9 || !GetObjMetric(SF, m) || m.CountPoly() < 2 || PolyPolygonCorrect(m)) return;
    ++incorrect;
    CrossPolygons->ClearAll();
    out.Clear();
    if (!am.CopyFromPoly(m) || !CrossPolygons->SortCapsuleHoles(am, out)) return;
    if (out.Count() == 0) {
      ++failed;
      return;
    }
    std::vector<TPolyMetric*> polys = Geometries(size_t(out.Count()));
    bool copied = true;
    // Capsules are numbered from 1 and the vector from 0. The first failed copy ends the loop,
    // before anything is written to the map.
    for (int i = 1; i <= out.Count() && copied; ++i) copied = out.GetVal(i)->CopyToPoly(*polys[size_t(i - 1)]);
    if (!copied) {
      ++failed;
      return;
    }
    ++repaired;
    if (out.Count() == 1) {
      // A single result keeps its record, and so needs no new code or attribute line.
      const bool set = SetObjMetric(SF, *polys[0]);
      if (set) ++written;
      if (!set || !PolyPolygonCorrect(*polys[0])) ++failed;
      return;
    }
    // Record number, code and attributes are read while the source object is still current; the
    // new objects take them over.
    const int32_t rec = SF->GetNumbZap();
    const std::string code = SF->GetCharCode();
    (void)GetAttribLineStr(SF, attr);  // false, empty, for an object without attributes
    if (!ReplaceObject(SF, rec, code, 0, attr, polys)) {
      ++failed;
      return;
    }
    ++written;
    // Counted per part: an object replaced by three parts, two of them still incorrect, adds 1 to
    // written and 2 to failed.
    for (TPolyMetric* p : polys)
      if (!PolyPolygonCorrect(*p)) ++failed;
  });
  // Runs after a stopped walk too, since objects may already have been replaced by then.
  Rerank();
  SelEditStatus("Некорректных поли-полигонов " + N(incorrect) + "   Исправлено " + N(repaired) +
                    "   Не удалось исправить " + N(failed),
                written);
  RequestMainWindow();
}

bool FindIncorrectHolePoints(TSpisok& List) {
  List.Clear();
  if (SelectionEmpty()) return false;
  TPolyMetric& m = *WorkMetric;
  T3IntCont wrong;
  SelStatus(kProcessStartedText);
  for (int32_t i = 1; i <= SelObjects->Count(); ++i) {
    // The first object is looked at without asking, so a non-empty selection gets at least one
    // check.
    if (i > 1 && !SelKeepGoing()) break;
    const TPoint p = SelObjects->GetVal(i);
    ISFFile* sf = SelMap(p.Y);
    if (sf == nullptr || !sf->GetNumbObject(p.X) || !GetObjMetric(sf, m) || m.CountPoly() < 2) continue;
    m.FindWrongPointsInPolyPolygon(wrong);
    // TPoint holds the map in Y and the record in X. The points of one object are listed from the
    // last found to the first.
    for (int32_t k = wrong.Count(); k >= 1; --k) List.Add(TElSpis{p.Y, p.X, wrong.GetVal(k).Int3, 0, 0});
  }
  // A stopped search tells it: the points listed are those of the objects
  // looked at by then.
  SelStatus((SelStopRequested() ? std::string("Прервано: найдено ") : std::string("Найдено ")) + N(List.Count()) +
            " некорректных точек");
  return true;
}

void SelectPolyPolylines(bool OnlySelected) {
  ClearCandidates();
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t Map) {
    const int32_t l = SF->GetLoc();
    if (l == 8 || l == 7) AddCandidate(SF->GetNumbZap(), Map);
  });
  ReplaceSelectionByCandidates();
  SelSearchStatus("Отобрано " + N(SelObjects->Count()) + " объектов");
  RequestMainWindow();
}

// Takes each part of a multi-part line object out into an object of its own with localisation 2.
// An object of three parts becomes three objects with the same code and attribute line, and the
// original is deleted. Single-part objects stay as they are.
void SplitPolyPolylines(bool OnlySelected) {
  int32_t n = 0, failed = 0, split = 0;
  TPolyMetric& m = *WorkMetric;
  std::string attr;
  WalkMaps(OnlySelected, true, [&](ISFFile* SF, int32_t) {
    const int32_t l = SF->GetLoc();
    if (l != 8 && l != 7) return;
    ++n;
    if (!GetObjMetric(SF, m) || m.CountPoly() < 2) return;
    std::vector<TPolyMetric*> parts = Geometries(size_t(m.CountPoly()));
    bool copied = true;
    for (int k = 1; k <= m.CountPoly() && copied; ++k) copied = parts[size_t(k - 1)]->CopySubObjFrom(m, k);
    const int32_t rec = SF->GetNumbZap();
    const std::string code = SF->GetCharCode();
    (void)GetAttribLineStr(SF, attr);  // false, empty, for an object without attributes
    // An object that cannot be replaced whole stays as it was and is not
    // counted as taken apart.
    if (!copied || !ReplaceObject(SF, rec, code, 2, attr, parts)) {
      --n;
      ++failed;
    } else {
      // Only objects really replaced are counted here, and this count goes to SelEditStatus next
      // to the text.
      ++split;
    }
  });
  Rerank();
  SelEditStatus("Разобрано " + N(n) + " объектов" + UnchangedSuffix(failed), split);
  RequestMainWindow();
}

std::string DegreesToDmsText(double V) {
  double d = 0, mi = 0, s = 0;
  // The sign is set aside and written separately, because whole degrees of 0 could not carry it:
  // -0.5 gives "-0:30:0".
  DegToDegMinSec(std::fabs(V), d, mi, s);
  return std::string(V < 0 ? "-" : "") + sys::FormatC("%.0f", d) + ":" + sys::FormatC("%.0f", mi) + ":" + G15(s);
}

// Computes the requested values object by object and writes them as attributes. Names and
// separator are checked before the walk, so a refusal there changes nothing. The first failed
// write ends all further writing, but values stored before it remain.
bool WriteComputedParameters(const TComputedParams& P) {
  for (const std::string* a : {&P.AreaAttr, &P.PerimeterAttr, &P.CoordAttr})
    if (!CheckAttrName(*a)) return false;
  if (!CheckAttrValue(P.Separator)) return false;
  TPolyMetric& m = *WorkMetric;
  // Serves as the failure flag as well: while it is empty, writing goes on.
  std::string failedMap;  // the map an attribute could not be written into; the rest is left
  int32_t written = 0;     // objects given at least one value
  bool wrote = false;
  auto put = [&](ISFFile* SF, int32_t Map, const std::string& Value, const std::string& Name) {
    if (SF->SetHaracterByName(Value.c_str(), Name.c_str()))
      wrote = true;
    else
      failedMap = Project.ElProject[Map].FileName;
  };
  auto values = [&](ISFFile* SF, int32_t Map) {
    const int32_t l = SF->GetLoc();
    const bool area = P.Area && (l == 3 || l == 9);
    // Lines (2, 8) have a length but no area, so they take part here only.
    const bool perim = P.Perimeter && (l == 2 || l == 3 || l == 8 || l == 9);
    if (area || perim) {
      TMetres g;
      if (!GetObjMetric(SF, m) || !g.ToMetres(m)) return;
      if (area) {
        const double a = CalcAreaPolyMetric(m) / (P.AreaInKm2 ? 1e6 : 1);
        if (!P.AreaAttr.empty()) put(SF, Map, G15(a), P.AreaAttr);
      }
      if (perim && m.CountPoly() >= 1) {
        // Measures the first part alone, so holes add nothing to the perimeter. With PerimeterInKm
        // 2500 m is written as 2.5.
        const double len = CalcLengthPoints(m.GetPointerToSubObj(1), m.GetArrCountVal(1)) / (P.PerimeterInKm ? 1000 : 1);
        // The area write just above may have failed for this same object.
        if (!P.PerimeterAttr.empty() && failedMap.empty()) put(SF, Map, G15(len), P.PerimeterAttr);
      }
    }
    if (!P.Coordinate) return;
    // Read afresh, because ToMetres may have converted m in place for the area or perimeter.
    if (!GetObjMetric(SF, m) || m.CountPoints() < 1) return;
    // Format 2 writes metres. The others write degrees, so a map in metric coordinates is
    // converted back first, while a geodetic one is used as read.
    if (P.Format == 2) {
      TMetres g;
      if (!g.ToMetres(m)) return;
    } else if (MetricCoords && !m.Trans_XY_BL(-1)) {
      return;
    }
    // N counts from 1 and is forced into range: for 10 points, 0 gives the first and 50 the tenth.
    // The check for at least one point above is needed, as std::clamp requires its lower bound not
    // to exceed the upper.
    const TPointDouble pt = m.GetMetricVal(std::clamp(P.N, 1, m.CountPoints()));
    const std::string text = P.Format == 1 ? DegreesToDmsText(pt.Y) + P.Separator + DegreesToDmsText(pt.X)
                                           : G15(pt.Y) + P.Separator + G15(pt.X);
    if (!P.CoordAttr.empty() && failedMap.empty()) put(SF, Map, text, P.CoordAttr);
  };
  WalkObjects(P.OnlySelected, [&](ISFFile* SF, int32_t Map) {
    // The walk cannot be ended from inside, so after a failure the remaining objects are visited
    // without effect.
    if (!failedMap.empty()) return;
    wrote = false;
    values(SF, Map);
    // Adds 1 per object, however many of its values were written.
    written += wrote;
  });
  if (!failedMap.empty()) {
    TellSelWriteFailure("Не могу записать атрибуты объекта в файл " + failedMap);
    return false;
  }
  SelEditStatus(" Выполнено ", written);
  return true;
}
