// The object walk of the batch operations of the selected-objects window.
#pragma once
#include <cstdint>

#include "geokern/api/indices.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapview/Selection.h"

// Calls Fn(SF, Map) for each object of every open map in map and record
// order (only the selected ones when OnlySelected: one index lookup each),
// letting window messages run after each. Shows " Процесс запущен... ".
template <class F>
void WalkObjects(bool OnlySelected, F&& Fn) {
  SelStatus(kProcessStartedText);
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr || !sf->Reset()) continue;
    while (sf->GetNextObject()) {
      int32_t pos = 0;
      if (!OnlySelected || FindII64(SelObjectsIndex, SelPairKey(TPoint{sf->GetNumbZap(), n}), &pos)) Fn(sf, n);
      SelPumpMessages();
    }
  }
}
