// The options the attribute view and the raster layer read: global
// variables with built-in initial values, shown and taken back by the
// options window.
#pragma once
#include <cstdint>
#include <string>

// Attribute view ("Специальные").
extern double FlowSensitivity;     // "Чуствительность [м]": longest outline edge indexed, metres
extern std::string FlowCodeMask;   // "Маска кода объектов": objects indexed
extern int32_t FlowCaptureZone;    // "Зона захвата": screen pixels
extern std::string FlowAttrMask;   // "Маска атрибута": "*" every attribute, else one name
extern bool FlowHighlightNodes;    // "Подсветить узлы линий"

// Raster layer (" Растр ").
extern bool RastrScalePow2;   // raster zoom steps are powers of two
extern bool DemHistoOnShift;  // the DEM palette follows the heights in view at every draw
extern bool ShowBLGrid;       // grid of geographic lines over the rasters
extern double BLGridStepV;    // its steps, degrees: between lines of equal latitude
extern double BLGridStepH;    // and between lines of equal longitude
