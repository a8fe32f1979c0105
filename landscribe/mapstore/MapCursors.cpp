#include "landscribe/mapstore/MapCursors.h"

#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"

namespace {
template <class Fn>
void ForOpenMaps(Fn F) {
  for (int32_t k = 1; k <= Project.Count && k <= kMaxProjectMaps; ++k) {
    const TElProject& el = Project.ElProject[k];
    if (el.SFFileOpen && el.SFFile != nullptr) F(el.SFFile);
  }
}
}  // namespace

TMapCursorsKeep::TMapCursorsKeep() {
  ForOpenMaps([this](ISFFile* SF) { fAt.emplace_back(SF, SF->GetNumbZap()); });
}

TMapCursorsKeep::~TMapCursorsKeep() {
  // Only maps still open are touched: one closed meanwhile has no cursor.
  ForOpenMaps([this](ISFFile* SF) {
    for (const auto& [map, at] : fAt) {
      if (map != SF || SF->GetNumbZap() == at) continue;
      // Reading the record again puts the map just after it, as the walk
      // left it; a record deleted meanwhile still places it there.
      if (at > 0)
        (void)!SF->GetNumbObject(at);  // false for a deleted record, which is placed all the same
      else
        (void)!SF->Reset();  // a map with no record read yet starts again from its first
    }
  });
}
