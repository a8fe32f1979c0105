/*
 * Maps the command name a button gives to a function and calls it with the window's form; the
 * table is a function-local static, built on the first call and reused afterwards.
 */
#include "landscribe/raster/utils/dem/DemTools.h"

#include <map>
#include <string>

#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/raster/utils/dem/CoastCorrection.h"
#include "landscribe/raster/utils/dem/CoastStrokes.h"
#include "landscribe/raster/utils/dem/DemSpots.h"

void RunDemTool(TRastrUtilsForm& Form, const std::string& Command) {
  static const std::map<std::string, void (*)(TRastrUtilsForm&)> commands = {
      {"FindUnset", FindUnsetCommand},     {"MendDem", MendDemCommand},         {"SpotsFromDem", SpotsFromDemCommand},
      {"SpotsRange", SpotsRangeCommand},   {"SpotsIntoDem", SpotsIntoDemCommand}, {"ThinSpots", ThinSpotsCommand},
      {"RectValues", RectValuesCommand},
      {"Strokes", [](TRastrUtilsForm& F) { StrokesCommand(F); }},
      {"Assemble", AssembleCommand},
      {"Split", SplitCommand},
      {"CoastAll", CoastBatchCommand},
      {"DemCorrect", DemCorrectCommand},
      {"ShiftSearch", ShiftSearchCommand},
  };
  const auto it = commands.find(Command);
  if (it != commands.end()) it->second(Form);
}
