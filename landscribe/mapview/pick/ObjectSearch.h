// Finding objects: the objects or holes under a screen point (picking, the
// information tool, the union and cut tools) and the search of a whole map
// by layer, object number, code and localisation masks, extent, a text of
// the attribute line or an attribute name (the find dialog and the object
// lists). Results are TSpisok entries of map, record, vertex (the contour
// number for holes) and a point.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/mapstore/SF_Types.h"

class ISFFile;
class TSpisok;
class TPolyMetric;

// The map of project slot N when one is open there, else none.
ISFFile* SlotMap(int32_t N);

// The layers of the find dialog, "Мат. основа" .. "Спец. слой", "Нулевой
// слой": entry L (1..9) is the layer of codes beginning with digit L, entry
// 10 the layer of codes beginning with 0. All marked at start.
extern bool SearchLayers[11];  // [1..10]
// Layer 0..9 (the code's first digit): its entry is marked.
[[nodiscard]] bool LayerIsMarked(int32_t Layer);
void GetGabaritList(const BaseSFType& BaseSF, TGabarit& Gabarit);

// Lists the records of map MapNum that pass the search's rules into
// Spisok (vertex 0, the object's centre) and counts them; false when the
// operator stopped it. KeepGoing is the message point of the command the
// search runs in, asked before each record: it lets pending window messages
// run and answers whether the search goes on (false once the person has
// stopped the command with its own request; what merely stops a drawing
// pass does not stop a search). Without one the search runs to its end.
[[nodiscard]] bool SearchObjectsInMap(const TGabarit& Gabarit, const std::string& Context, const std::string& CodeMask,
                        TSpisok& Spisok, int32_t& Count, int32_t MapNum, const std::string& AttrName,
                        const std::string& ObjNumber, const std::string& LocMask, bool (*KeepGoing)() = nullptr);
// Every record of the map, vertex 0 and a zero point. KeepGoing, when
// given, is asked before each record as SearchObjectsInMap asks it; false
// when it stopped the listing (the records before stay listed).
[[nodiscard]] bool ListMapObjects(int32_t MapNum, TSpisok& Spisok, bool (*KeepGoing)() = nullptr);
// The square of half side R pixels about (X, Y) in map MapNum's own
// coordinates; false when a corner cannot be converted.
[[nodiscard]] bool ScreenBoxToMap(int32_t X, int32_t Y, int32_t R, TGabarit& Gabarit, int32_t MapNum);
// Half the side, in screen pixels, of the square a click picks in.
extern int32_t PickRadius;

// The objects of every open map under the screen point: PickRadius square,
// areas by inside (and with ByOutline by their border too), PartsMode 1 only
// objects of several parts, 2 only of one part, 0 all.
void FindObjectsAtPoint(int32_t X, int32_t Y, const std::string& CodeMask, TSpisok& Spisok, bool ByOutline,
                        int32_t PartsMode, const std::string& LocMask);
// The holes (contours 2.. of areas of localisation 9) under the screen
// point into ObjSpisok (vertex = contour number); always true: what was
// found is in ObjSpisok and Count, so the answer is not one to act on.
bool FindHolesAtPoint(int32_t X, int32_t Y, int32_t& Count);
[[nodiscard]] bool FindHolesInMap(int32_t MapNum, int32_t& Count, double X, double Y);
// Keeps the areas and the open one-part lines with an end in Rect (screen
// pixels); false for fewer than two entries, else true when more than one
// line or more than one area remains.
[[nodiscard]] bool FilterLinesInRect(TSpisok& Spisok, const TRect& Rect);

// The localisation digit as the masks see it: 9 as 3, 8 as 2, 7 as 4 (and
// with WithPoints 6 as 1).
std::string LocDigit(int32_t Loc, bool WithPoints);
