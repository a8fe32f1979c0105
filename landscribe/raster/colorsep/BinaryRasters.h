// Binary and skeleton rasters: the input of line tracing made from a
// scanned map. CreateBinaryRaster writes a one-byte raster with 0 at the
// pixels whose colour the colour classes (CDivObj) accept and 255
// elsewhere; CreateAdaptiveBinaryRaster does it for a palette raster window
// by window, widening the class by listed palette codes where a window
// accepts too few pixels; SkeletonizeRaster thins a binary raster to a
// one-pixel skeleton with the morphology passes. Each writes a new raster
// (an existing file of that name is replaced) and copies the input's
// ".corners" beside it.
//
// Refusals and failures are shown in error boxes; each routine returns
// whether it wrote its result.
#pragma once
#include <cstdint>
#include <string>

class IRaster;
class IPalette;
class ITransformedRaster;
class TIntCont;

// The routines' handles: the input, the output and the input's palette;
// released before each is set again and at the end of every routine.
extern ITransformedRaster* CDivInRaster;
extern IRaster* CDivOutRaster;
extern IPalette* CDivPalette;

// The most bytes of image buffers the routines try to hold at once (the
// whole image twice for the skeleton); larger images get the memory
// messages instead of an allocation. Unlimited unless set.
extern int64_t CDivImageLimit;

inline constexpr const char* kCDivBytesText13 = "BytesPerPixel <> 1, 3";
inline constexpr const char* kCDivBytesText1 = "BytesPerPixel <> 1";
inline constexpr const char* kCDivCantOpenText = "Не могу открыть файл!";
inline constexpr const char* kCDivCantCreateRasterText = "Не удается создать растр с именем ";
inline constexpr const char* kCDivNoReadMemoryText = "Нехватка памяти для чтения изображения";
inline constexpr const char* kCDivNoWriteMemoryText = "Нехватка памяти для записи изображения";
// A raster that cannot be opened, and a one-byte raster whose colours are
// unknown for want of its ".palette" file (followed by the file name).
inline constexpr const char* kCDivCantOpenRasterText = "Не могу открыть растр: ";
inline constexpr const char* kCDivCantReadRasterText = "Не могу прочитать растр: ";
inline constexpr const char* kCDivCantWriteRasterText = "Не могу записать файл ";
inline constexpr const char* kCDivNoPaletteText = "Нет файла палитры растра: ";

[[nodiscard]] bool CreateBinaryRaster(const std::string& InName, const std::string& OutName);
// S: window size in pixels; Codes: palette codes tried one by one (codes
// outside 0..255 are removed from the list); Threshold: the percentage of
// accepted pixels a window should reach. Each code's palette mark is given
// back after every window, so the marks and the marked list still agree.
[[nodiscard]] bool CreateAdaptiveBinaryRaster(const std::string& InName, const std::string& OutName, int32_t S, TIntCont& Codes,
                                double Threshold);
[[nodiscard]] bool SkeletonizeRaster(const std::string& InName, const std::string& OutName);

// The skeleton stages 1 to 10 on Height x Width images A (the binary image,
// changed) and B (the result), with their captions and status lines.
void SkeletonizeBuffers(uint8_t* A, uint8_t* B, int32_t Height, int32_t Width);
