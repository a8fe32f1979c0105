// Writing an object's parts back in a new order, one of them (or all)
// shifted, so that the contour change, the hole removal and the mover keep
// a 3-D object's heights with their points.
#pragma once
#include <cstdint>
#include <vector>

class ISFFile;
struct TObjGeom;

// The current object of SF gets the parts of G listed in Order (1-based
// part numbers); ShiftPart k > 0 moves part k by (dX, dY), -1 moves every
// part, 0 none. False when a part number is out of range or the write fails.
[[nodiscard]] bool WriteObjectParts(ISFFile* SF, TObjGeom& G, const std::vector<int32_t>& Order, int32_t ShiftPart, double dX,
                      double dY);
