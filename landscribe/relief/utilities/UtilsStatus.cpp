/*
 * Keeps the latest status text, shows error boxes and reads typed numbers for the utility
 * commands. A status is stored before it is shown, so it can be read back even when no status bar
 * is attached. The Read functions only report success, while the Convert ones call them and add an
 * error box on failure.
 */
#include "landscribe/relief/utilities/UtilsStatus.h"

#include <cmath>
#include <limits>
#include <new>

#include "landscribe/kernel/MessagePump.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/clock.h"
#include "platform/sys/numtext.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"

ui::StatusBar* UtilsStatusBar = nullptr;

namespace {
// Built on first call, so a status set during another file's static initialisation still finds a
// constructed string.
std::string& LastStatus() {
  static std::string s;
  return s;
}
}  // namespace

void SetUtilsStatus(const std::string& Text) {
  LastStatus() = Text;
  if (UtilsStatusBar != nullptr) UtilsStatusBar->SetSimpleText(Text);
}

const std::string& UtilsStatus() { return LastStatus(); }

// Rethrows the exception being handled to sort it by type. Call it only inside a catch handler:
// with no active exception, the bare throw terminates the program.
std::string CommandFailureText() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return kCommandNoMemoryText;
  } catch (...) {
    return kCommandFailedText;
  }
}

void PumpUtilsMessages() { PumpMessagesSometimes(); }

// The program's name over the box, as over its other error boxes.
void UtilsError(const std::string& Text) { ui::MessageBox(Text, std::string(), ui::MsgKind::Error, ui::MsgButtons::Ok); }

std::string UtilsWriteErrorText(const std::string& File) {
  const std::string text = "Не могу записать файл " + File;
  return text + TMapGuard::WhyOfRunning(text);
}

void UtilsWriteError(const std::string& File) { UtilsError(UtilsWriteErrorText(File)); }

bool RecalcFrameOfObjects(ISFFile* SF) {
  TMapFrameSum frame;
  if (!frame.AddMap(SF)) return false;
  // With nothing counted there is no frame to write, and that still counts as success.
  return frame.Count == 0 || frame.Write(SF);
}

bool ReadTypedReal(const std::string& Text, double& Value) {
  double v = 0;
  // Value changes only on success; infinities and NaN are refused.
  if (!sys::ParseDoubleText(Text, v, true) || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

bool ReadTypedInt(const std::string& Text, int32_t& Value) {
  int64_t v = 0;
  // Parsed in 64 bits so that 2147483648 is refused here instead of wrapping negative in the cast.
  if (!sys::ParseIntText(Text, v) || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max())
    return false;
  Value = int32_t(v);
  return true;
}

bool ConvertTypedReal(const std::string& Text, double& Value) {
  if (ReadTypedReal(Text, Value)) return true;
  UtilsError("'" + Text + "' is not a valid floating point value");
  return false;
}

bool ConvertTypedInt(const std::string& Text, int32_t& Value) {
  if (ReadTypedInt(Text, Value)) return true;
  UtilsError("'" + Text + "' is not a valid integer value");
  return false;
}

TUtilsRasterHooks& UtilsRasterHooks() {
  static TUtilsRasterHooks h;
  return h;
}

namespace {
// Made at the program's start, so that its seams are listed before anything
// asks for them (Seam.h).
[[maybe_unused]] const TUtilsRasterHooks& kListedAtStart = UtilsRasterHooks();
}  // namespace
