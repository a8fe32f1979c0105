// Object lists: places in the open maps (map, record, vertex, point) found
// by one of the criteria of the dialog "Параметры отбора", gathered into
// ObjSpisok2 and walked through in the list window.
#pragma once
#include <cstdint>
#include <string>

class ISFFile;
class TSpisok;

// The criteria, numbered as the dialog's items.
enum TListItem : int32_t {
  kListEmpty = 0,
  kListAll = 1,
  kListContourHeights = 2,
  kListSelfCrossings = 3,
  kListContourCrossings = 4,
  kListHoles = 5,
  kListClassifier = 6,
  kListCode = 7,
  kListRivers = 8,
  kListRiverChains = 9,
  kListAttrValue = 10,
  kListOutliers = 11,
  kListSelected = 12,
};

struct TListCriterion {
  int32_t Item = kListContourCrossings;
  std::string ContourMask = "2*";  // "Маска кода = "
  std::string Code = "31111*";      // "Код"
  std::string Loc = "*";            // "Лок."
  std::string Attr = "141";         // "Атрибут"
  std::string Value = "*560";       // "Знач.(маска)"
};

// The four below always give true (a map that cannot be read lists
// nothing): their result reports nothing and may be dropped.
bool ListUnsetContourHeights(int32_t Map, TSpisok& L);
bool ListSelfIntersections(int32_t Map, TSpisok& L);
// Each crossing is listed with the record of a contour through it.
bool ListContourIntersections(int32_t Map, const std::string& Mask, TSpisok& L);
bool ListIncorrectHoles(int32_t Map, TSpisok& L);
// The error points of the river chains of the map after its heights are
// gathered by the hydrography steps (which write heights into the map).
// False, after kRiverChainsFailedText, when no chain is formed; false also
// when the steps cannot run or a height is not a number (shown): the build
// ends there.
[[nodiscard]] bool ListNonMonotonicRivers(int32_t Map, TSpisok& L);
// False when the walk was stopped (SelStopRequested).
[[nodiscard]] bool ListByAttributeValue(const std::string& Mask, const std::string& Attr, int32_t Map, TSpisok& L, int32_t& Count);
// A map without points adds nothing; a coordinate whose spread is nil
// lists no outlier.
void ListCoordinateOutliers(ISFFile* SF, int32_t Map, TSpisok& L);
void ListSelectedObjects(TSpisok& L);
// Copies the listed objects into the selection as SelectOnSearch says.
void SelectList(const TSpisok& L);
// Fills ObjSpisok2 by the criterion over every open map, selects, and
// reports the count; the number of entries.
int32_t BuildObjectList(const TListCriterion& C);

inline constexpr const char* kListEmptyText = "Список пуст";
// A build the person stopped: the number of entries found by then follows.
inline constexpr const char* kStoppedListText = "Прервано: в списке записей ";
inline constexpr const char* kRiverChainsFailedText = "Неверный формат или проекция карты!";
