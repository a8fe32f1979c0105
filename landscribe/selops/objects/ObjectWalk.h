// The object walk of the batch operations of the selected-objects window.
#pragma once
#include <cstdint>

#include "geokern/api/indices.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/mapview/render/Redraw.h"

inline constexpr const char* kNoSelectedObjectsText = "Нет выделенных объектов!";

// Whether a walk takes the current object of SF, map Map: every object, or
// with OnlySelected the selected ones (one index lookup).
[[nodiscard]] inline bool WalkTakes(bool OnlySelected, ISFFile* SF, int32_t Map) {
  return !OnlySelected || IsSelected(Map, SF->GetNumbZap());
}

// Empties map Map's drawing order and ranks all its objects again, after a
// batch edit added or removed objects.
inline void RebuildDrawingOrder(int32_t Map) {
  ISFFile* sf = SelMap(Map);
  TRankOut* r = Project.ElProject[Map].RankOut;
  if (sf == nullptr || r == nullptr) return;
  r->Clear();
  r->Rank(sf, true);
}

// Calls Fn(SF, Map) for each object of every open map in map and record
// order (only the selected ones when OnlySelected: one index lookup each),
// letting window messages run after each, and stops there when the person
// asked the operation to stop (SelStopRequested). Shows " Процесс запущен... ".
template <class F>
void WalkObjects(bool OnlySelected, F&& Fn) {
  SelStatus(kProcessStartedText);
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr || !sf->Reset()) continue;
    while (sf->GetNextObject()) {
      if (WalkTakes(OnlySelected, sf, n)) Fn(sf, n);
      if (!SelKeepGoing()) return;
    }
  }
}
