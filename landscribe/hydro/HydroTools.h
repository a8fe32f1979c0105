// The hydrography window's tools: one button per conditioning step on the
// work map (so that each stage can be run and looked at on its own), the
// simple-river driver, and the batch runs over the map files of AttrNames.
// Every button goes through RunHydroCommand: a click while a run pumps
// messages is refused, and an error escaping a routine is shown and ends
// the run with the files written so far kept.
#pragma once
#include <string>

class TGidroForm;

// Connects the window's step buttons to the routines below.
void WireHydroTools(TGidroForm& Form);

// "Монотонность отдельных рек" on WorkMap.
void RunSimpleRivers();
// The batch runs below end with "Закончено" only when every file of
// AttrNames was processed; a file that does not open is skipped, the status
// then says how many of all were processed, and one message names every
// skipped file (each on a line of its own after this text).
inline constexpr const char* kHydroCantOpenFilesText = "Не могу открыть файлы:";
inline constexpr const char* kHydroBatchIncompleteText = "Обработано файлов ";

// "Монотонность - EXT": the whole conditioning of every map file of
// AttrNames, saved beside it as "_hydro.sf" with its "_hydro.spi".
void RunExtConditioning();
// "Монотонность по Contours": all water objects as one group, heights
// filled per group and written, saved as "_hydro.sf".
void RunContourMonotonicity();
