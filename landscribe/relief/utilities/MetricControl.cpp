#include "landscribe/relief/utilities/MetricControl.h"

#include <string>

#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/utilities/UtilsStatus.h"

namespace {

void CountByLoc(TMetricCounts& C, int32_t Loc) {
  switch (Loc) {
    case 1:
      ++C.Point;
      break;
    case 2:
      ++C.Line;
      break;
    case 8:
      ++C.MultiLine;
      break;
    case 3:
      ++C.Area;
      break;
    case 9:
      ++C.MultiArea;
      break;
    default:
      break;
  }
}

std::string Report(const TMetricCounts& C, const char* Word) {
  const std::string w = Word;
  return " Всего " + std::to_string(C.Total) + " объектов; " + "    " + w + " в точ.=" + std::to_string(C.Point) +
         "    " + w + " в лин.=" + std::to_string(C.Line) + "    " + w + " в поли-лин.=" +
         std::to_string(C.MultiLine) + "    " + w + " в пл.=" + std::to_string(C.Area) + "    " + w +
         " в поли-пл.=" + std::to_string(C.MultiArea);
}

// Calls Fn(SF) for the current object of every open map, in project and
// record order, with the message pump between objects. A pass that writes
// (Guard, the command's) rewrites objects all over each map: the map object
// keeps its writes page by page and makes them in a few large ones when the
// map is done, a failure there told to Guard. A write into the map that
// failed (its journal's among them: the map takes no write after that)
// stops the pass at once, as does a failure Guard learns of between maps:
// the command has failed, and what it wrote goes back.
template <class Fn>
void ForEachOpenObject(Fn F, TMapGuard* Guard = nullptr) {
  for (int32_t n = 1; n <= Project.Count; ++n) {
    if (Guard != nullptr && Guard->Failing()) return;
    ISFFile* SF = Project.ElProject[n].SFFile;
    if (SF == nullptr || !SF->Reset()) continue;
    TSFFile* file = Guard != nullptr ? dynamic_cast<TSFFile*>(SF) : nullptr;
    if (file != nullptr) file->BeginDeferredWrites();
    while (SF->GetNextObject()) {
      PumpUtilsMessages();
      F(SF);
      // What the map itself knows, cheaply, at every object.
      if (file != nullptr && (file->KeptWriteFailed() || file->CutFound())) break;
    }
    if (file != nullptr && !file->EndDeferredWrites()) Guard->Failed(SF);
  }
}

}  // namespace

TMetricCounts CheckMetrics() {
  SetUtilsStatus(" Процесс запущен... ");
  TMetricCounts c;
  TPolyMetric& m = *WorkMetric;
  ForEachOpenObject([&](ISFFile* SF) {
    ++c.Total;
    const int32_t loc = SF->GetLoc();
    // A metric that cannot be read is checked as one without points.
    if (!GetObjMetric(SF, m)) m.Clear();
    if (!IsMetricValidForLoc(loc, &m)) CountByLoc(c, loc);
  });
  m.Clear();
  SetUtilsStatus(Report(c, "Ош."));
  return c;
}

TMetricCounts FixMetrics() {
  SetUtilsStatus(" Процесс запущен... ");
  TMetricCounts c;
  TObjGeom g;
  TPolyMetric before;
  TMapGuard guard(SetUtilsStatus);
  if (!guard.KeepOpenMaps()) return c;
  ForEachOpenObject([&](ISFFile* SF) {
    ++c.Total;
    const int32_t loc = SF->GetLoc();
    // A metric that cannot be read is checked as one without points, as
    // the check counts it.
    if (!g.Read(SF)) g.Metric.Clear();
    // Without the heights as they were, a 3D metric would lose them.
    if (g.Is3D && !before.CopyFrom(g.Metric)) {
      guard.Failed(SF);
      return;
    }
    if (!CorrectMetricForLoc(loc, &g.Metric)) return;
    CountByLoc(c, loc);
    const int32_t pts = g.Metric.CountPoints(), parts = g.Metric.CountPoly();
    bool keep = false;
    int32_t newLoc = loc;
    switch (loc) {
      case 1:
        keep = pts > 0;
        break;
      case 2:
        keep = pts > 1;
        break;
      case 3:
        keep = pts > 2;
        break;
      case 8:
        keep = pts > 1;
        if (parts < 2) newLoc = 2;
        break;
      case 9:
        keep = pts > 2;
        if (parts < 2) newLoc = 3;
        break;
      default:
        return;
    }
    if (!keep) {
      if (!SF->DelCurrObject()) guard.Failed(SF);
      return;
    }
    g.KeepHeights(before);
    if (!g.Write(SF)) {
      guard.Failed(SF);
      return;
    }
    if (newLoc != loc && !SF->SetLoc(newLoc)) guard.Failed(SF);
  }, &guard);
  if (!guard.Told()) SetUtilsStatus(Report(c, "Испр."));
  return c;
}

int64_t FixLoc9To3() {
  SetUtilsStatus(" Процесс запущен... ");
  int64_t count = 0;
  TPolyMetric& m = *WorkMetric;
  TMapGuard guard(SetUtilsStatus);
  if (!guard.KeepOpenMaps()) return count;
  ForEachOpenObject([&](ISFFile* SF) {
    if (SF->GetLoc() != 9 || !GetObjMetric(SF, m) || m.CountPoly() != 1) return;
    if (!SF->SetLoc(3)) {
      guard.Failed(SF);
      return;
    }
    ++count;
  }, &guard);
  m.Clear();
  if (!guard.Told()) SetUtilsStatus(" Исправлено " + std::to_string(count) + " объектов");
  return count;
}

TDuplicateCounts DeleteDuplicatePoints(double Eps) {
  if (!MetricCoords) Eps = Eps / kMetresPerArcSecond / 3600;
  SetUtilsStatus(" Процесс запущен... ");
  TDuplicateCounts c;
  TObjGeom g;
  TPolyMetric before;
  TMapGuard guard(SetUtilsStatus);
  if (!guard.KeepOpenMaps()) return c;
  ForEachOpenObject([&](ISFFile* SF) {
    const int32_t loc = SF->GetLoc();
    if (loc == 1 || !g.Read(SF) || g.Metric.CountPoints() < 1) return;
    int dbl = 0;
    if (!g.Metric.CalcDbl(Eps, dbl) || dbl < 1) return;
    // The pairs counted are not the points removed: of three points each
    // within Eps of the one before, the third may lie beyond Eps of the
    // first, which stays, and is kept. The report counts what was removed.
    const int was = g.Metric.CountPoints();
    // Without the heights as they were, a 3D metric would lose them.
    if ((g.Is3D && !before.CopyFrom(g.Metric)) || !g.Metric.DelDbl(Eps)) {
      guard.Failed(SF);
      return;
    }
    g.KeepHeights(before);
    if (!g.Write(SF)) {
      guard.Failed(SF);
      return;
    }
    c.Points += was - g.Metric.CountPoints();
    ++c.Objects;
    if (!IsMetricValidForLoc(loc, &g.Metric)) ++c.Degenerate;
  }, &guard);
  if (!guard.Told())
    SetUtilsStatus("Удалено дублир. точек " + std::to_string(c.Points) + " в " + std::to_string(c.Objects) +
                   " объектах;     Обнаружено вырожденных объектов " + std::to_string(c.Degenerate));
  return c;
}
