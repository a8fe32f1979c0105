// The redraw pipeline of the map window: the back buffer (twice the paint
// box, the visible window at BufOffsetX, BufOffsetY), the busy and abort
// flags of a drawing pass, the copies to the paint box, the map anchors and
// the main window's caption.
//
// A pass processes window messages between objects, so handlers run
// beneath it. None of them may start a second pass or change the buffer
// being drawn: a redraw asked for during a pass stops the pass and is done
// by the next heartbeat tick, and a new window size waits until the pass has
// unwound.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/gdi/gdi.h"

namespace ui {
class PaintBox;
class ScrollBar;
class StatusBar;
class Form;
}  // namespace ui
namespace gdi {
class Canvas;
}
class TZClassification;
class TPolyPolyLineM;
struct KoefAfType;

extern bool DrawBusy;        // a drawing pass is running
extern bool AbortRequested;  // the pass is asked to stop
extern uint8_t RedrawState;  // 0 redraw due, 1 picture current, 2 resized
extern int64_t MainClock;    // heartbeat clock, ms
extern int64_t LastCopyTime;
extern int32_t BufOffsetX;
extern int32_t BufOffsetY;
extern int32_t CursorX, CursorY;  // last mouse position over the paint box
extern bool ShowMapAnchors;
constexpr gdi::Color kMapBackground = 0xC0C0C0;

// The main window's parts other windows reach without knowing its class.
extern ui::Form* MainWindow;
extern ui::PaintBox* MainPaintBox;
extern ui::ScrollBar* MainScrollBarH;
extern ui::ScrollBar* MainScrollBarV;
extern ui::StatusBar* MainStatusBar;
extern TZClassification* MainClassifier;

// Sets the paint-box size and makes the back buffer twice as large, the
// overlay as large. During a pass the pass is stopped and the new size is
// taken once it has unwound (the return is then false).
[[nodiscard]] bool ResizeViewBuffers(int32_t W, int32_t H);
// What runs once a pass has unwound (the resize that waited for it, a
// close); each runs once.
void AfterPass(std::function<void()> Fn);

// The message point of a pass, between objects and between maps: pending
// window messages are processed (when 5 ms have passed since they last
// were), then OnPassMessages (when set) is called, so that what happens
// beneath a pass can be observed and provoked.
void ProcessPassMessages();
extern std::function<void()> OnPassMessages;

// The end of a pass that draws nothing (the main window's search holds the
// busy flag so that nothing draws or lays out beneath it): ClearDrawBusy,
// then what waited for the pass (AfterPass) runs.
void EndPass();

void RedrawMap();
void RedrawVectorMaps();
[[nodiscard]] bool RedrawWithRasters();
void DrawMapsToPaintBox(ui::PaintBox* PaintBox, TZClassification* Classification);
void SetDrawBusy();
void ClearDrawBusy();
void ClearBackBuffer();
void ClearPaintBox();
void FillBitmap(gdi::Bitmap& Bitmap, gdi::Color Color);
// The visible window of the back buffer onto the paint box.
void CopyBackBuffer();
void DrawMapAnchors();
// The line being created or edited over the picture. Options: the look of
// a line being created (0 XOR, 1 coloured, 2 coloured with vertex marks),
// its colour and width; the look of a line being edited (0 coloured, 1 with
// marks), its colour and width.
extern int32_t CreateLineKind;
extern gdi::Color CreateLineColor;
extern int32_t CreateLineWidth;
extern int32_t EditLineKind;
extern gdi::Color EditLineColor;
extern int32_t EditLineWidth;
// The rubber-band segments the mouse handlers draw from the last vertex.
extern gdi::Rect RubberSegment;
extern gdi::Rect RubberSegmentNew;
// The back buffer's window copied into the overlay, the line drawn on it
// (through Koef, plane to screen), the overlay shown; false for a line
// without points (nothing to draw, not a failure).
bool DrawEditedLine(bool Creating, TPolyPolyLineM& Line, const KoefAfType& Koef);
// The line highlighted yellow, width 2, over a copy of the picture; every
// vertex marked when AllVertices or when it has one point.
[[nodiscard]] bool DrawEditLineOverlay(TPolyPolyLineM& Line, bool AllVertices);
void SetXorPen(int32_t Width, gdi::Canvas& Canvas);
void DrawXorSegment(gdi::Canvas& Canvas, const gdi::Rect& Segment, int32_t Width);

// "file of map 1" + "..." when more maps, then "   " + raster 1 (+ "...").
std::string MainCaptionText();
void UpdateMainCaption();
