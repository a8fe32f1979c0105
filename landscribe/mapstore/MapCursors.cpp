#include "landscribe/mapstore/MapCursors.h"

#include <algorithm>

#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"

// Runs around every pass of window messages: a look at each open map,
// and a record read again only for a map whose place was moved.
TMapCursorsKeep::TMapCursorsKeep() {
  fAt.reserve(size_t(std::max(Project.Count, 0)));
  for (int32_t k = 1; k <= Project.Count && k <= kMaxProjectMaps; ++k) {
    const TElProject& el = Project.ElProject[k];
    if (el.SFFileOpen && el.SFFile != nullptr) fAt.push_back({k, el.SFFile, el.SFFile->GetNumbZap()});
  }
}

TMapCursorsKeep::~TMapCursorsKeep() {
  for (const TAt& a : fAt) {
    // Only a map still open in its slot is touched: one closed meanwhile
    // has no place to keep.
    if (a.Slot > Project.Count) continue;
    const TElProject& el = Project.ElProject[a.Slot];
    if (!el.SFFileOpen || el.SFFile != a.Map || a.Map->GetNumbZap() == a.Record) continue;
    // Reading the record again puts the map just after it, as the walk
    // left it; a record deleted meanwhile still places it there.
    if (a.Record > 0)
      (void)!a.Map->GetNumbObject(a.Record);  // false for a deleted record, which is placed all the same
    else
      (void)!a.Map->Reset();  // a map with no record read yet starts again from its first
  }
}
