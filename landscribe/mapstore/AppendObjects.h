// Appends new objects to a map all or none: a batch edit that replaces one
// object by several must not leave half of them written when a write fails.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ISFFile;
class TPolyMetric;

// Each geometry becomes a new object of SF with the code, localisation (0:
// an area by its parts, 3 for one, 9 for several) and attribute line (none
// when empty); Written receives their record numbers, and AfterEach runs
// after each object is written, on it as the current record. On any
// failure the records written so far are deleted again, Written is emptied
// and the result is false. WriteGeometry, when given, writes the K-th
// geometry onto the current record in place of a plane metric (callers
// that carry heights).
[[nodiscard]] bool AppendObjectsAllOrNone(ISFFile* SF, const std::string& Code, int32_t Loc, const std::string& Attr,
                                          const std::vector<TPolyMetric*>& Metrics, std::vector<int32_t>& Written,
                                          const std::function<void()>& AfterEach = {},
                                          const std::function<bool(size_t K, TPolyMetric& M)>& WriteGeometry = {});
