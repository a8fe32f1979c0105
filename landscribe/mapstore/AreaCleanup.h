// Map-wide repairs of areas: areas lying inside larger areas become their
// holes.
#pragma once
#include <cstdint>
#include <string>

class ISFFile;
class TSpisok;

// Every area matching Mask1 or Mask2 that lies wholly inside a larger one
// (its vertices inside or on the border, no crossing) becomes a hole of the
// larger area and is deleted; its own holes become new areas of the larger
// area's code. Pairs that cross or touch are listed in Spisok (the map's
// project slot, the inner's record, vertex 1, its first point). Count: the
// holes made. An outer area with heights keeps them; its new hole takes the
// inner's heights (a plane inner's points: the height of the outer's
// nearest vertex). False when the map cannot be reset.
[[nodiscard]] bool MakeHolesFromInnerAreas(const std::string& Mask1, const std::string& Mask2, ISFFile* SF,
                                           TSpisok& Spisok, int32_t& Count);

// Fills every hole of the multi-part areas matching HoleMask with a new area
// of code Code, unless an area of code Code already covers it; with
// OnlySelected only the selected holes of map MapNum. Count: the areas
// made. False without a map.
[[nodiscard]] bool FillHolesWithAreas(int32_t MapNum, ISFFile* SF, const std::string& HoleMask, const std::string& Code,
                                      bool OnlySelected, int32_t& Count);
// Deletes the point objects matching PointMask that lie in, on or within
// Dist of an area matching AreaMask, then those within Dist of a line
// matching LineMask (judged by the nearest three line vertices). Count: the
// points deleted. False without a map.
[[nodiscard]] bool DelPointsNearObjects(ISFFile* SF, const std::string& PointMask, const std::string& AreaMask,
                                        double Dist, const std::string& LineMask, int32_t& Count);
