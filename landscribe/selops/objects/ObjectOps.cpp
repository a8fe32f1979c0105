#include "landscribe/selops/objects/ObjectOps.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/AppendObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

namespace {

std::string N(int32_t V) { return std::to_string(V); }

void OpenOrClose(bool Close) {
  int32_t viewed = 0, done = 0, failed = 0;
  TPolyMetric& m = *WorkMetric;
  WalkObjects(true, [&](ISFFile* SF, int32_t) {
    ++viewed;
    if (!GetObjMetric(SF, m) || m.CountPoints() < (Close ? 3 : 2)) return;
    bool change = false;
    for (int k = 1; k <= m.CountPoly() && !change; ++k) change = m.IsLocked(k) != Close;
    if (!change) return;
    if ((Close ? m.LockMetric() : m.UnLockMetric()) && SetObjMetric(SF, m))
      ++done;
    else
      ++failed;
  });
  SelEditStatus(" Просмотрено " + N(viewed) + (Close ? " объектов;   Замкнуто " : " объектов;   Разомкнуто ") +
                    N(done) + UnchangedSuffix(failed),
                done);
  RequestMainWindow();
}

// The localisation that target T gives an object of localisation L with
// metric M, 0 when the object is left as it is.
int32_t NewLocalisation(int32_t T, int32_t L, const TPolyMetric& M) {
  const int32_t pts = M.CountPoints();
  switch (T) {
    case 1: return (M.CountPoly() > 1 || pts > 2) ? 0 : 1;
    case 2: return (pts < 2 || L == 8) ? 0 : (L == 9 || L == 7) ? 8 : 2;
    case 3: return (pts < 3 || L == 9) ? 0 : (L == 8 || L == 7) ? 9 : 3;
    case 4: return (pts < 1 || L == 9) ? 0 : (L == 8 || L == 7) ? 7 : 4;
    default: return 0;
  }
}

// Walks the objects that read a metric and satisfy Want, lets Edit change
// the metric (false: leave the object), writes it back and counts.
template <class W, class E>
void EditMetrics(bool OnlySelected, W&& Want, E&& Edit, int32_t& Done, int32_t& Failed) {
  Done = Failed = 0;
  TPolyMetric& m = *WorkMetric;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t) {
    if (!Want(SF) || !GetObjMetric(SF, m) || !Edit(m)) return;
    if (SetObjMetric(SF, m))
      ++Done;
    else
      ++Failed;
  });
}

}  // namespace

bool TMetres::ToMetres(TPolyMetric& M) {
  if (MetricCoords) return true;
  if (M.CountPoints() < 1) return false;
  zone = CalcNZoneByL(M.GetMetricVal(1).Y);
  return M.Trans_BL_XY(zone);
}
bool TMetres::Back(TPolyMetric& M) const { return MetricCoords || M.Trans_XY_BL(zone); }

std::string UnchangedSuffix(int32_t W) { return W > 0 ? ";   не изменено " + N(W) + " объектов" : std::string(); }

int32_t DeleteSelectedObjects() {
  int32_t n = 0;
  for (int32_t i = 1; SelObjects != nullptr && i <= SelObjects->Count(); ++i) {
    const TPoint p = SelObjects->GetVal(i);
    ISFFile* sf = SelMap(p.Y);
    if (sf != nullptr && sf->DelNumbObject(p.X)) ++n;
  }
  ClearObjectSelection();
  SelStatus("Из карты удалено " + N(n) + " объектов");
  RequestMainWindow();
  return n;
}

void OpenSelectedObjects() { OpenOrClose(false); }
void CloseSelectedObjects() { OpenOrClose(true); }

bool ChangeCodeAndLoc(bool OnlySelected, const std::string& CodeText, const std::string& LocText) {
  // The field is empty by default: left so, it keeps the codes rather than
  // blanking them.
  const bool keepCode = CodeText == "*" || CodeText.empty(), keepLoc = LocText == "*";
  int64_t t = 0;
  if (!keepLoc && !sys::ParseIntText(LocText, t)) return false;
  // Nothing of this can be undone: a change of every object of every map
  // is made only when the person agrees.
  if (!OnlySelected && !(keepCode && keepLoc) &&
      ui::MessageBox(kChangeAllCodesQuestion, "", ui::MsgKind::Confirmation, ui::MsgButtons::OkCancel) != ui::mrOk)
    return false;
  int32_t objects = 0, locs = 0, failed = 0, changed = 0;
  TPolyMetric& m = *WorkMetric;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t) {
    const bool coded = !keepCode && SF->SetCharCode(CodeText.c_str());
    bool ok = keepCode || coded, relocated = false;
    if (ok) ++objects;
    if (!keepLoc && GetObjMetric(SF, m)) {
      const int32_t l = NewLocalisation(int32_t(t), SF->GetLoc(), m);
      if (l != 0) {
        relocated = SF->SetLoc(l) && (l != 1 || SetObjMetric(SF, m));
        if (relocated) ++locs;
        ok = ok && relocated;
      }
    }
    if (coded || relocated) ++changed;
    if (!ok) ++failed;
  });
  SelEditStatus(" Перекодировано " + N(objects) + " объектов и " + N(locs) + " локализаций " + UnchangedSuffix(failed),
                changed);
  RequestMainWindow();
  return true;
}

void DensifyObjects(bool OnlySelected, double D) {
  int32_t visited = 0, failed = 0, written = 0;
  TPolyMetric& m = *WorkMetric;
  TPolyMetric& out = *WorkMetric3;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t) {
    ++visited;
    const int32_t loc = SF->GetLoc();
    if (loc != 2 && loc != 3 && loc != 8 && loc != 9) return;
    TMetres g;
    if (!GetObjMetric(SF, m) || !g.ToMetres(m) || !DensifyPolyMetric(&m, &out, D) || !g.Back(out)) return;
    if (SetObjMetric(SF, out))
      ++written;
    else
      ++failed;
  });
  SelEditStatus(" Обработано " + N(visited - failed) + " объектов" + UnchangedSuffix(failed), written);
}

void ThinObjects(bool OnlySelected, double Eps) {
  int32_t n = 0, changed = 0;
  SelStatus(kProcessStartedText);
  // Always true: n counts the objects written or left as they were.
  (void)FilterObjectsMetric(OnlySelected, n, Eps, SelKeepGoing, &changed);
  SelEditStatus(" Обработано " + N(n) + " объектов", changed);
  RequestMainWindow();
}

void ShiftObjects(bool OnlySelected, double Right, double Up) {
  SelStatus(kProcessStartedText);
  int32_t moved = 0;
  std::string failedMap;  // the map an object could not be written back into: the shift ends there
  for (int32_t n = 1; n <= Project.Count && failedMap.empty() && !SelStopRequested(); ++n) {
    ISFFile* sf = SelMap(n);
    int32_t m = 0;
    if (sf != nullptr && !ShiftMapObjects(sf, OnlySelected ? n : 0, Up, Right, &m, SelKeepGoing))
      failedMap = Project.ElProject[n].FileName;
    moved += m;
  }
  if (!failedMap.empty()) {
    // The maps before it are shifted, this one up to the object refused.
    const std::string text = "Не могу записать файл " + failedMap;
    SelStatus(text);
    TellSelWriteFailure(text);
  } else {
    SelEditStatus(" Выполнено", moved);
  }
  RequestMainWindow();
}

void ReverseObjects(bool OnlySelected) {
  int32_t done = 0, failed = 0;
  EditMetrics(
      OnlySelected, [](ISFFile*) { return true; },
      [](TPolyMetric& M) {
        if (M.CountPoints() <= 1) return false;
        M.ReversMetric();
        return true;
      },
      done, failed);
  SelEditStatus(" Обработано " + N(done) + " объектов" + UnchangedSuffix(failed), done);
}

void SmoothObjectsBezier(bool OnlySelected, int32_t PointsPerInterval, int32_t& Count, double Angle) {
  int32_t failed = 0;
  EditMetrics(
      OnlySelected, [](ISFFile*) { return true; },
      [&](TPolyMetric& M) {
        if (M.CountPoints() <= 3) return false;
        SmoothBSplineAnglePolyMetric(PointsPerInterval, M, Angle);
        return true;
      },
      Count, failed);
  SelEditStatus(" Обработано " + N(Count) + " объектов" + UnchangedSuffix(failed), Count);
  RequestMainWindow();
}

bool SplitObjectsIntoPieces(bool OnlySelected, int32_t N) {
  if (N < 2) return false;
  TPolyMetric& m = *WorkMetric;
  // The pieces' geometries, kept from object to object.
  static std::vector<std::unique_ptr<TPolyMetric>> store;
  std::vector<TPolyMetric*> pieces;
  // A piece that cannot be taken leaves its source whole (counted unchanged).
  bool refused = false;
  auto piece = [&](const TPointDouble* P, int32_t Count) {
    if (pieces.size() == store.size()) store.push_back(std::make_unique<TPolyMetric>());
    TPolyMetric* g = store[pieces.size()].get();
    g->Clear();
    if (!g->AddSubObj(P, Count)) {
      refused = true;
      return;
    }
    pieces.push_back(g);
  };
  std::vector<int32_t> written;
  int32_t failed = 0, split = 0;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t) {
    int32_t loc = SF->GetLoc();
    ConvertLocToBase(loc);
    if (loc != 2) return;
    const int32_t rec = SF->GetNumbZap();
    const std::string code = SF->GetCharCode();
    std::string attr;
    (void)GetAttribLineStr(SF, attr);  // false, empty, for an object without attributes
    if (!GetObjMetric(SF, m)) return;
    pieces.clear();
    refused = false;
    bool longer = false;
    for (int32_t k = 1; k <= m.CountPoly(); ++k) {
      const int32_t cnt = m.GetArrCountVal(k);
      const TPointDouble* p = m.GetPointerToSubObj(k);
      if (p == nullptr || cnt < 1) continue;
      if (cnt <= N) {
        piece(p, cnt);
        continue;
      }
      longer = true;
      for (int32_t b = 0; b < cnt - 1; b += N - 1) piece(p + b, std::min(N, cnt - b));
    }
    if (!longer) return;
    if (refused) {
      ++failed;
      return;
    }
    // Every piece first; the source goes only when all were written, and
    // its pieces go again when the source cannot be deleted.
    const bool ok = AppendObjectsAllOrNone(SF, code, 2, attr, pieces, written) && SF->GetNumbObject(rec) &&
                    SF->DelCurrObject();
    if (ok) {
      ++split;
    } else {
      // Best effort: the pieces go again; the failure is counted and told.
      for (int32_t r : written) (void)!SF->DelNumbObject(r);
      ++failed;
    }
    // Only the position matters: the walk goes on after the source, which
    // reads as absent (false) once it is deleted.
    (void)!SF->GetNumbObject(rec);
  });
  for (int32_t n = 1; n <= Project.Count; ++n) RebuildDrawingOrder(n);
  SelEditStatus(std::string(" Выполнено") + UnchangedSuffix(failed), split);
  SelRedrawMap();
  return true;
}
