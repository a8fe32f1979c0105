// Stand-ins for the options window and the tool modes until they are
// built: the values the attribute view and the raster layer read, with the
// options' initial values. RastrScalePow2 is the map view's own.
#include "landscribe/mapwindow/OptionEditUnit.h"
#include "landscribe/mapwindow/Tools.h"

double FlowSensitivity = 100;
std::string FlowCodeMask = "*";
int32_t FlowCaptureZone = 20;
std::string FlowAttrMask = "*";
bool FlowHighlightNodes = false;
bool DemHistoOnShift = true;
bool ShowBLGrid = false;
double BLGridStepV = 1.0;
double BLGridStepH = 1.0;

int32_t ToolsChanged = 0;
bool FlowInfoMode = false;
bool ShowMainFormRequest = false;
