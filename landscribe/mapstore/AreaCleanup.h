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
// holes made. False when the map cannot be reset.
bool MakeHolesFromInnerAreas(const std::string& Mask1, const std::string& Mask2, ISFFile* SF, TSpisok& Spisok,
                             int32_t& Count);
