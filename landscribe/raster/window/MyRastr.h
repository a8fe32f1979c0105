// The raster window ("Окно растра"): opens raster files into the open-raster
// table RastrProject, shows them one above the other in raster 1's pixel
// grid, zooms and pans, reads out pixel positions, map coordinates and
// values under the cursor, fits the palette of a height raster to the view
// and hands the rasters over to the map window. OpenRasterList is the one
// way rasters are opened; the window also owns the work objects that the
// import, export and processing routines of the raster unit share.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/GeomUnit.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

class TRastrFile;
class TGetMouseRect;
class TTransSK;
class TTriangle;
namespace gdi {
class Bitmap;
class Canvas;
}  // namespace gdi

// View state of the raster window: the pixel of raster 1's grid at the
// window's top-left corner and the zoom step (n >= 1: n x n screen pixels
// per raster pixel; n <= -2: every |n|-th pixel).
extern int32_t RastrWinCol;
extern int32_t RastrWinRow;
extern int32_t RastrWinZoom;
constexpr int32_t kRastrMaxZoom = 2048;
constexpr int32_t kMaxOpenRasters = 100;
constexpr gdi::Color kRastrBackColor = 0xC0C0C0;

// Program-wide raster state that opening sets.
extern std::string TraceRastrName;  // the trace raster of line tracing, or empty
extern bool TraceRastrOpened;
extern bool RastrHasGeoRef;    // the last raster handled has a georeference
extern bool RastrHasPreviews;  // the last raster handled has reduced previews
extern std::string TraceSuffix;  // option: the trace raster's suffix, "_div_sk"
// The shared head record of the raster dialogs and operations.
extern THeadRastr WorkHead;

// Texts the window shows.
inline constexpr const char* kRastrWindowCaption = "Окно растра";
inline constexpr const char* kCantOpenRaster = "Не могу открыть растр!!!";
inline constexpr const char* kTooManyRasters = "Выбрано больше 100 растров: открыты первые 100";

// One zoom step in (-2 -> 1, n <= 0 -> n / 2, n >= 1 -> 2n) and out
// (1 -> -2, n <= 0 -> 2n, n >= 1 -> n / 2); 0 and -1 become 1. Unclamped.
int32_t RastrZoomInStep(int32_t n);
int32_t RastrZoomOutStep(int32_t n);
// The keypad keys: the same steps clamped to -2048..2048.
int32_t RastrKeyZoomIn(int32_t n);
int32_t RastrKeyZoomOut(int32_t n);
// The step after a zoom rectangle of RectW x RectH in a ViewW x ViewH window.
int32_t RastrRectZoomStep(int32_t n, bool ZoomIn, int32_t ViewW, int32_t ViewH, int32_t RectW, int32_t RectH,
                          bool Pow2);
// Screen pixels to raster-1 pixels of the view (truncated) and back.
int32_t RastrScreenToRaster(int32_t Origin, int32_t Screen, int32_t Zoom);
double RastrScreenToRasterD(int32_t Origin, double Screen, int32_t Zoom);
int32_t RastrRasterToScreen(int32_t Origin, int32_t Raster, int32_t Zoom);
// A distance of screen pixels in raster pixels (integer division for a
// positive step, times |step| for a negative one).
int32_t RastrScreenDistance(int32_t Pixels, int32_t Zoom);

// Opens the named rasters into RastrProject, replacing what was open; true
// when at least one opened. At most 100 are taken (a message says so).
[[nodiscard]] bool OpenRasterList(const TStringCont& Names);
[[nodiscard]] bool OpenRasterList(const std::vector<std::string>& Names);
// A raster whose file (or storage) cannot be written is opened for reading:
// it is shown and read out, and every edit of it is refused with
// kRasterReadOnlyText and its name. CurrRasterReadOnly tells it of raster 1,
// the current raster.
inline constexpr const char* kRasterReadOnlyText = "Растр открыт только для чтения, изменения не записываются: ";
extern bool CurrRasterReadOnly;
// True, after the message, when the current raster cannot be changed: it
// is open for reading only, or its file has been cut short (kRasterCutText).
[[nodiscard]] bool RefuseReadOnlyRaster();
// True, after the message, when open raster I (1-based) is open for
// reading only.
[[nodiscard]] bool RefuseReadOnlyRaster(int32_t I);
// Releases the rasters of the table (their views and transformed rasters;
// a slot's palette stays until the slot is reused) and the program-wide
// raster handles; no raster is counted.
void ReleaseOpenRasters();
// Writes a raster's ".histogramm" from its smallest reduced level; false
// when it has none.
[[nodiscard]] bool BuildPyramidHistogram(const std::string& FileName);
// Fills a rectangle with a solid colour, no outline.
void FillRectColor(gdi::Canvas& Canvas, const gdi::Rect& R, gdi::Color Color);

class TRastrParamForm;

class TMyRastrForm : public ui::Form {
 public:
  TMyRastrForm();
  ~TMyRastrForm() override;

  // Draws the whole table into Canvas over the paint box's area, then
  // copies it to the paint box.
  void DrawRasters(gdi::Canvas& Canvas, ui::PaintBox& Box, int32_t Col, int32_t Row, int32_t Zoom);
  // DrawRasters into the back buffer with the current view.
  void Redraw();
  [[nodiscard]] bool FitDemPaletteToView();
  void OpenPyramClick();
  // "Закрыть": the rasters closed; a map window that showed them draws
  // again without them.
  void CloseRastersClick();
  void SpeedButtonUnionClick();
  void SpeedButtonPropertyClick();
  // The status text the mouse read-out writes for screen point (X, Y).
  std::string ReadOutText(int32_t X, int32_t Y);

  void FormCreate();
  void FormDestroy();
  void FormResize();
  void FormKeyDown(uint16_t& Key, ui::Shift Shift);
  void PaintBox1Paint();
  void PaintBox1MouseDown(ui::MouseButton Button, ui::Shift Shift, int X, int Y);
  void PaintBox1MouseMove(ui::Shift Shift, int X, int Y);
  void PaintBox1MouseUp(ui::MouseButton Button, ui::Shift Shift, int X, int Y);

  // Controls.
  ui::Panel* Panel1;
  ui::SpeedButton *SpeedButtonOpen, *SpeedButtonImport, *SpeedButtonProperty, *SpeedButtonPriv,
      *SpeedButtonUnion, *SpeedButtonZoomIn, *SpeedButtonZoomOut, *SpeedButtonMove, *SpeedButton6, *SpeedButton7,
      *SpeedButton8, *SpeedButton2, *SpeedButton4, *SpeedButton10, *SpeedButton3, *SpeedButton12, *SpeedButton5;
  ui::PaintBox* PaintBox1;
  ui::StatusBar* StatusBar1;
  std::unique_ptr<ui::MainMenu> MainMenu1;
  ui::OpenDialog OpenDialog1;

  bool RastrCutMode = false;

  // Work objects, made with the window and freed with it.
  std::unique_ptr<TRastrFile> RastrFile;
  ITransformedRaster* WorkRaster = nullptr;
  ITransformedRaster* WorkRaster2 = nullptr;
  IPalette* WorkPalette = nullptr;
  std::vector<uint8_t> RastrPixBuf;
  std::unique_ptr<TTransSK> RastrCoordTrans;
  std::unique_ptr<TGetMouseRect> RastrMouseRect;
  void* ValueIndex = nullptr;  // CreateII64
  std::unique_ptr<TTriangle> RastrTriangle;
  std::unique_ptr<gdi::Bitmap> RastrBackBuffer;
  std::unique_ptr<gdi::Bitmap> RastrDragBuffer;

  // Drag and repaint state, the last cursor position.
  bool RepaintPending = false;
  bool DragActive = false;
  int32_t DragX0 = 0, DragY0 = 0, DragLastX = -1, DragLastY = -1;
  int32_t LastCursorX = 0, LastCursorY = 0;

 private:
  void BuildControls();
  void BuildMenu();
  void ZoomAtClick(int32_t X, int32_t Y, bool ZoomIn);
  void ZoomToRect(const TRect& R, bool ZoomIn);
  void EndDrag(int32_t X, int32_t Y);
  void ShowDragPreview(int32_t X, int32_t Y);
  void SetStatus(int Panel, const std::string& Text);
};

extern TMyRastrForm* MyRastrForm;
