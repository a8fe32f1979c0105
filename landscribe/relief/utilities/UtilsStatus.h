// What the map utilities share: the status line of the utilities window
// (kept as text too, so that the routines run and report without the
// window), the message pump of their long loops, the reading of numbers a
// person typed, and the raster window's services that the utilities call.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/kernel/Seam.h"
#include "landscribe/mapstore/MapGuard.h"

namespace ui {
class StatusBar;
}
class ISFFile;

// The status bar the utilities write to (the window sets it); null: text
// only.
extern ui::StatusBar* UtilsStatusBar;
void SetUtilsStatus(const std::string& Text);
// The last text written.
const std::string& UtilsStatus();

// Pending window messages are handled, at most every few milliseconds, so
// that loops over a million objects do not spend their time in the pump.
void PumpUtilsMessages();

// A modal error box through the interaction seam.
void UtilsError(const std::string& Text);

// Inside a catch of a command that a window's button ran: the text that
// tells the person the command stopped on the exception being handled.
inline constexpr const char* kCommandNoMemoryText = TMapGuard::kNoMemoryText;
inline constexpr const char* kCommandFailedText = "Команда прервана ошибкой";
std::string CommandFailureText();

// A result file that could not be written: the person is told its name
// and, when a write into a map the running command keeps was refused on the
// way, the file that refused and why (TMapGuard::WhyOfRunning). The text
// alone, for a command that puts its maps back before it tells (the guard
// forgets why then).
void UtilsWriteError(const std::string& File);
std::string UtilsWriteErrorText(const std::string& File);

// The map's frame recomputed from its objects (RecalcMapFrame); a map
// without objects keeps its header and is no failure. False when the map
// cannot be read or the header cannot be written.
[[nodiscard]] bool RecalcFrameOfObjects(ISFFile* SF);

// A number typed into an edit: blanks around it allowed, "," as well as
// "." for the decimal point. False when the text is not one.
[[nodiscard]] bool ReadTypedReal(const std::string& Text, double& Value);
[[nodiscard]] bool ReadTypedInt(const std::string& Text, int32_t& Value);
// The same, with the conversion's message ("'x' is not a valid floating
// point value", "'x' is not a valid integer value") shown when it is not.
[[nodiscard]] bool ConvertTypedReal(const std::string& Text, double& Value);
[[nodiscard]] bool ConvertTypedInt(const std::string& Text, int32_t& Value);

// The raster window's services the utilities use, filled by the shell's
// wiring (the raster window sits above the utilities): reopening rasters
// by file name, and closing every open raster.
struct TUtilsRasterHooks {
  TSeam<void(std::vector<std::string>& Files)> OpenRasterList{"UtilsRasterHooks.OpenRasterList"};
  TSeam<void()> CloseAllRasters{"UtilsRasterHooks.CloseAllRasters"};
};
TUtilsRasterHooks& UtilsRasterHooks();
