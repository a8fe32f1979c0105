#include "landscribe/raster/utils/dem/DemTools.h"

#include <functional>
#include <map>
#include <string>

#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/raster/utils/dem/CoastCorrection.h"
#include "landscribe/raster/utils/dem/CoastStrokes.h"
#include "landscribe/raster/utils/dem/DemSpots.h"

void WireDemTools(TRastrUtilsForm& Form) {
  TRastrUtilsForm* f = &Form;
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
  RastrUtilsHooks().DemTool = [f](const std::string& Command) {
    const auto it = commands.find(Command);
    if (it != commands.end()) it->second(*f);
  };
}
