// Pixels of a raster changed or read in place: the eraser and the colour
// pick of the map window's raster tools, the filling of undefined DEM cells
// from what their eight rays see, the replacement of values inside the
// closed objects of the open maps, the opening of one raster by name, the
// 16-bit cells of row-major buffers, and the wiring of the map window's
// raster hooks and the raster window's editing commands.
//
// The fill tool itself is in FloodFill.h.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/GeomUnit.h"

class IRaster;
class ITransformedRaster;
class T3DoubleCont;
class TDoubleDoubleCont;
class TByteCont;
class TMyRastrForm;

inline constexpr const char* kNoMemoryOperationText = "Не хватает памяти для операции";
inline constexpr const char* kEditCantReadRasterText = "Не могу прочитать растр";
inline constexpr const char* kEditCantWriteRasterText = "Не могу записать растр";
inline constexpr const char* kNoObjectBufferText = "Не хватает памяти для буфера растра на объект №";

// The eraser's kinds of source values (option RastrEraserMode).
enum TEraserMode : int32_t { kEraseValue = 0, kEraseRange = 1, kEraseAny = 2 };

// The raster pixel under screen point (X, Y) of the map window's raster
// layer (origin XRastrBeg, YRastrBeg, zoom step RastrScale).
void ScreenToRasterPixel(int32_t X, int32_t Y, int32_t& Col, int32_t& Row);

// Replaces pixels of CurrRaster inside screen rectangle Rect: every pixel
// (mode 2), those equal to Value (mode 0) or those in Min .. Max (mode 1)
// take NewValue; 1-byte pixels compared 0..255 and given NewValue's low
// byte, 2-byte pixels signed. False, nothing written, for rasters of more
// than 2 bytes a pixel, a rectangle of one pixel (a click) and a rectangle
// that does not meet the image.
[[nodiscard]] bool ReplaceValuesInRect(int32_t Mode, int32_t Value, int32_t Min, int32_t Max, int32_t NewValue, const TRect& Rect);

// The colour of the first open raster under screen point (X, Y), packed
// low byte first: a 1-byte raster's palette entry (red, green, blue) or a
// 3-byte raster's bytes as stored. False in map mode without rasters, for
// other rasters, a 1-byte raster without palette or a point off the image.
[[nodiscard]] bool GetRasterColorAtScreen(int32_t X, int32_t Y, uint32_t& Color);

// One ray of the hole filling from 1-based (Col, Row) at Angle degrees (0
// down the rows, 90 to the right): the first defined value and its distance
// in pixels. False when the ray leaves the image first.
[[nodiscard]] bool RayFindDefined(IRaster* Raster, int32_t Col, int32_t Row, double& Dist, double& Value, double Angle);
// Fills the listed pixels (1-based column, row, value) of a DEM with the
// weighted mean of what at least four of their eight rays see (the ocean
// counting 0); all are computed before any is written, and those still
// undefined are not written. Count: the pixels written. Work is scratch.
void FillHolesByRays(IRaster* Raster, T3DoubleCont& Points, TDoubleDoubleCont& Work, int32_t& Count);

// In every closed object (not points or captions) of every open map, the
// pixels whose value lies in Low .. High (1-byte pixels 0..255) and differs
// from NewValue take NewValue; the border counts as inside, holes do not.
// Count: pixels changed. False for a missing raster or one of more than 2
// bytes a pixel.
[[nodiscard]] bool ReplaceValuesInPolygons(ITransformedRaster* Raster, int32_t Low, int32_t High, int64_t& Count,
                             int32_t NewValue);

// Opens one raster file into the raster window, puts rasters under the open
// maps and redraws; false when it does not open.
[[nodiscard]] bool OpenRasterByName(const std::string& FileName);

// The 16-bit value at 1-based (Col, Row) of a row-major buffer Width cells
// wide; the callers keep the position inside their buffer.
int16_t GetInt16FromBuffer(const void* Buffer, int32_t Width, int32_t Col, int32_t Row);
int16_t GetInt16FromByteCont(const TByteCont& Cont, int32_t Width, int32_t Col, int32_t Row);
void SetInt16InBuffer(void* Buffer, int32_t Width, int32_t Col, int32_t Row, int16_t Value);

// Gives the raster window its editing commands (the cut mode, the memory
// test, the renaming to ".frm"); the program's wiring calls it once.
void WireRasterEditCommands(TMyRastrForm& Form);

// The raster tools of the map surface, which the map window's mouse release
// calls: the bytes per cell of the current raster (0 none); the flood fill
// of the current raster at a pixel; the eraser's replacement in a screen
// rectangle; the fragment of the first raster between two pixels cut into a
// file with the suffix "_cut".
int32_t CurrentRasterBytes();
[[nodiscard]] bool FloodFillCurrentRaster(int32_t Col, int32_t Row, int32_t Value);
[[nodiscard]] bool EraseValuesInRect(const TRect& R);
[[nodiscard]] bool CutFirstRasterFragment(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
