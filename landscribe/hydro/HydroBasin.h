// The hydro-basin tabs of the utilities window: "Гидробасс. элем." runs one
// conditioning step over every open map, "Гидробасс. компл." the network
// stages or the whole basin construction, map after map, saving each
// conditioned map beside its own files as "<name>_hydro.sf" with the group
// report "<name>.txt" and the track list "<name>_hydro.spi". The open map
// stays changed (its own files do not hold the conditioning), and the
// multi-stage runs end with one message naming every file they wrote.
//
// Every handler goes through RunHydroCommand: the routines pump window
// messages, and a second click meanwhile would start another run on the
// same work state; it is refused. An error that escapes a routine (an
// attribute value that is not a number) is shown as a message and ends the
// run; the files written before it stay.
#pragma once
#include <string>

class TUtilsForm;

// Connects the eight buttons of the two tabs to the handlers below.
void WireUtilsHydroTabs(TUtilsForm& Form);

// "Гидробасс. элем.": steps 1 to 4 over all open maps.
void UtilsHydroFilterClick(TUtilsForm& Form);     // step 1, SpeedButton10
void UtilsHydroSeasClick(TUtilsForm& Form);       // step 2, SpeedButton8
void UtilsHydroLakesClick(TUtilsForm& Form);      // step 3, SpeedButton7
void UtilsHydroAdjacencyClick(TUtilsForm& Form);  // step 4, SpeedButton9
// "Гидробасс. компл.".
void UtilsHydroStage1Click(TUtilsForm& Form);     // SpeedButton14
void UtilsHydroStages12Click(TUtilsForm& Form);   // SpeedButton12
void UtilsHydroStages123Click(TUtilsForm& Form);  // SpeedButton13
void UtilsHydroBasinClick(TUtilsForm& Form);      // SpeedButtonAll

// A map file name with its extension replaced by Suffix ("a/m.sf", "_hydro.sf"
// gives "a/m_hydro.sf").
std::string HydroSiblingName(const std::string& MapFile, const std::string& Suffix);
