// The main window's keys, wheel and mouse leave: the key handler tests its
// rows in one fixed order (navigation keys during a drawing pass are held
// back and replayed by the heartbeat after it), the wheel zooms at the
// cursor over rasters or about the window's centre without, and the nine
// view slots keep views for the digit keys.
#pragma once
#include <cstdint>

#include "platform/ui/application.h"

// Flags the keys toggle (the others live with the renderer and the tools).
extern bool MapsShown;     // H: the open maps are drawn
extern bool RastersShown;  // R: the open rasters are drawn
// The scroll bars' events act; cleared while the arrow keys shift the
// view, so that updating the bars does not shift it again.
extern bool ScrollBarsLive;

// The messages of the keys.
inline constexpr const char* kCodeDialogOffText = "Выключен показ окна задания кода объекта";
inline constexpr const char* kCodeDialogOnText = "Включен показ окна задания кода объекта";
inline constexpr const char* kNotCorrectedText = "Объект не исправлен!";
inline constexpr const char* kOneRasterText = " Должен быть открыт один растр! ";

struct TKoefScreenPlace;
// The current view (scales, transforms of the plane and of the open maps by
// position, the raster layer's origin and step) into V / back from it with
// a redraw; nothing (false) when V holds no view.
void StoreView(TKoefScreenPlace& V);
[[nodiscard]] bool LoadView(const TKoefScreenPlace& V);
// Copies the current view into slot 1..9 / back (redrawing); restoring an
// empty slot does nothing and gives false.
void SaveViewToSlot(int32_t Slot);
[[nodiscard]] bool RestoreViewFromSlot(int32_t Slot);

// A navigation key (plus, minus, arrows) is held back during a pass.
[[nodiscard]] bool IsNavigationKey(uint16_t Key);
// The arrow keys' steps in pixels for a paint box of W x H: a part of the
// size less some pixels (the options), three quarters with Ctrl.
void ArrowKeySteps(int32_t W, int32_t H, bool Ctrl, int32_t& StepX, int32_t& StepY);
