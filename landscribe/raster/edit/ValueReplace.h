// Three small operations of the raster utilities and the raster window: a
// range of cell values replaced in place, two DEMs compared into a copy of
// the first ("_comp_repl.frm"), and rasters renamed between the ".raster"
// and ".frm" families with the map columns of their ".corners" swapped.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/mapstore/RasterPlace.h"

class IRaster;

// The extension of a file name with its dot, as written; empty without one.
std::string RasterExtension(const std::string& Name);

// Every cell of Raster (1 or 2 bytes; others are left alone) whose value
// lies in Lower .. Upper (bytes 0..255, 2-byte cells signed) takes NewValue
// (its low byte for bytes), tile by tile; Count: the cells replaced.
[[nodiscard]] bool ReplaceValueRange(IRaster* Raster, int32_t Lower, int32_t Upper, int64_t& Count, int32_t NewValue);

// "a_comp_repl.frm" beside First: a copy of First in which, for 2-byte
// cells, a 0 becomes 1 where Second holds 1 .. 100 at the same cell; First's
// head and side files go with it. Earlier results (the result's name with
// any extension) are deleted first. False when an input does not open or
// the result cannot be made.
[[nodiscard]] bool CompareRastersReplace(const std::string& First, const std::string& Second);
std::string CompareResultName(const std::string& First);

// a.frm <-> a.raster, the map columns of a.corners exchanged. A name of
// another extension is left alone; a file of the new name is not replaced
// (a message says so). False when nothing was renamed.
[[nodiscard]] bool RenameRasterFrm(const std::string& FileName);
inline constexpr const char* kRenameTargetExists = "Файл с новым именем уже существует, переименование пропущено: ";

// The raster window's "Raster <==> FRM": closes the rasters, asks for files
// and renames each.
void RenameRastersFrmCommand();
