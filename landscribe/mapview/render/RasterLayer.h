// The raster layer of the map window's picture: the open rasters (or the
// trace raster alone) drawn into the back buffer under the maps at the
// raster view's origin and zoom step, the DEM palette stretched over the
// heights in view, the colour-separation preview and the grid of
// geographic lines over them. A drawing pass draws it first; it does
// nothing outside raster mode or with no raster open.
//
// Drawing failures of the raster library (a bitmap or context that cannot
// be made, a view that cannot read its window) leave the grey background
// in that raster's area: they never leave the pass.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"

namespace gdi {
class Bitmap;
class Canvas;
}  // namespace gdi

// Switches of the raster layer, toggled by keys of the map window.
extern bool TraceRasterShown;  // B: the trace raster alone, instead of the rasters
extern bool CDivShowResult;    // D: the colour-separation preview over the rasters
extern bool CDivShowNoRaster;  // Ctrl+D: the preview on grey, without the rasters
extern gdi::Color CDivPreviewColor;  // colour of the accepted pixels, 0x0000FF
// Percentage of the pixels the last preview accepted.
extern long double CDivPixelShare;
// The reference-point dialog's pick mode, read by the raster window and the
// map window: while RefPointPickMode is set a click hands its point to the
// dialog; RefPointPickRaster says whether a map-window click gives the
// raster pixel (true) or the map coordinates (false).
extern bool RefPointPickMode;
extern bool RefPointPickRaster;

// What the preview asks of the colour classes of the separation: the
// membership test and the palette statistics. Colours are 0x00BBGGRR.
class ICDivClasses {
 public:
  [[nodiscard, gnu::warn_unused_result]] virtual bool IsColorIn(uint32_t Color) = 0;
  // The palette index of exactly this colour; false (Index -1) when the
  // loaded palette has none.
  [[nodiscard, gnu::warn_unused_result]] virtual bool Color_Pal(int32_t& Index, uint32_t Color) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool AddStatPal(int32_t Index) = 0;
  virtual void ClearStatPal() = 0;

 protected:
  ~ICDivClasses() = default;
};
// The classes of the raster window's colour separation; null while it has
// none (the preview then draws nothing).
extern ICDivClasses* CDivClasses;

// Where the raster windows go in the back buffer: raster-layer column and
// row shifts of its origin and the pixel of the first one.
struct TRasterSplit {
  int32_t DestX = 0, DestY = 0;
  int32_t ColShift = 0, RowShift = 0;
};
// Splits the back-buffer offset by the zoom step. With RastrScalePow2 the
// step is first snapped to a power of two (at most 2048), which changes
// RastrScale itself. Steps 0 and -1 count as 1.
TRasterSplit SplitBufferOffset();

void DrawRasterLayer();
// Raster N of the raster table into Bitmap: through its view when it has
// previews, otherwise through its transformed raster, with its palette.
void DrawRaster(int32_t N, gdi::Bitmap& Bitmap, int32_t DestX, int32_t DestY, int32_t ColShift, int32_t RowShift);
// Raster 1's palette made from the heights of the window in view; false
// outside raster mode, for a current raster that is no DEM or when the view
// or histogram fails (the palette then stays). True at once when raster 1
// has no view.
[[nodiscard]] bool FitDemPalette();
// The accepted pixels of Bitmap painted in CDivPreviewColor (over grey,
// without the raster, under CDivShowNoRaster); counts CDivPixelShare and,
// with a current palette, the palette statistics of the classes.
void DrawCDivPreview(gdi::Bitmap& Bitmap);
// Dotted yellow lines of equal latitude StepX degrees apart and of equal
// longitude StepY apart over the visible window, placed through the
// current raster's georeference; nothing without a ready current raster.
void DrawRasterGrid(gdi::Canvas& Canvas, double StepX, double StepY);
