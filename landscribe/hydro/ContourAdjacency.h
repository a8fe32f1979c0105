// Heights of compact water bodies from the contours that cross their
// shore: a lake or pond without a height whose outline is crossed only by
// contours of one and the same height gets that height.
//
// A height attribute that is not a number stops the routine with
// EConvertError (the command that started it shows it).
#pragma once
#include <cstdint>
#include <string>

class ISFFile;
class TIntCont;
class TGroupLink;

// Writes into AttrH of every areal object of AreaMask without a height
// whose compactness lies in FormFactor..1 the one height of the contours
// ("2*" lines with AttrH) crossing its outline. Count: the water bodies
// given a height. False when the map cannot be reset, there is no contour
// or candidate, or no outline can be built; True otherwise, also when no
// height was found. AreaOutlines keeps the outlines that gave a height.
[[nodiscard]] bool FindContourAdjacency(ISFFile* SF, const std::string& AreaMask, const std::string& AttrH, int32_t& Count,
                          double Eps, double FormFactor);
// Adds every listed line or area with at least two points to
// HydroIntersect under Group and its record number. False when the map
// cannot be reset.
[[nodiscard]] bool AddLinesToIntersect(int32_t Group, ISFFile* SF, const TIntCont& List);
// Group := one simple link per readable listed record: the points of its
// first part, LinkObj the record, ID its position in List. False when the
// map cannot be reset or List is empty.
[[nodiscard]] bool BuildOutlineLinks(ISFFile* SF, const TIntCont& List, TGroupLink& Group);
