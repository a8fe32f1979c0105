// TExtentQuery: what one pass over a map's record extents looks for
// (TSFFile::ScanExtents). Lookups that keep only the records whose extent
// meets a box (the pick under the cursor, which looks for objects and for
// holes at one click) would read every record through the map object, one
// call after another; the scan reads the records in large blocks, compares
// the extents where they lie and answers several such questions at once.
#pragma once
#include <cstdint>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

struct TExtentQuery {
  TGabarit Box{};  // records whose extent meets Box, borders included
  char Loc = 0;    // of this localisation character; 0: any
  std::vector<int32_t> Found;  // their record numbers, ascending
};
