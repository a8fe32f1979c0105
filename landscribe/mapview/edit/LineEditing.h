// The mouse side of drawing and editing in the map window: the release
// branches of the creating modes, of the object and hole editing modes, of
// the end of a vertex drag and of the vertex capture from another object;
// the move feedback of these modes; and the routines that end an edit
// (write back, cancel) and switch the palette's edit buttons.
#pragma once
#include <cstdint>

#include "platform/ui/application.h"

class TPolyPolyLineM;

extern int32_t InsertedPointCount;
extern int32_t RangeStep;  // 0 the vertex follows the cursor, 1 first end fixed, 2 range fixed
extern int32_t ActiveMapBuf, ActiveObjectBuf;

// The edit written back into the active map, as an edit of it (RunMapEdit):
// a failed write is told, naming the map, leaves the map as it was and
// keeps the edit going, and gives false.
[[nodiscard]] bool FinishEditedObject();
[[nodiscard]] bool FinishEditedHole();
void CancelEdit();
// An edit the active map would not take: the person is told, naming the
// map, as the running edit's account of its failure (TellEditFailure).
void TellEditNotWritten();
void EnableEditButtons();
void DisableEditButtons();
// EditLine (common plane) appended as a hole of the active area when it
// lies wholly inside; undo step 2. Runs inside an edit of the active map.
[[nodiscard]] bool AddEditLineAsHole();

// The release branches and the move feedback called by the dispatcher.
void CreateLineClick(ui::MouseButton Button, ui::Shift Shift, int32_t X, int32_t Y);
void EditObjectClick(ui::MouseButton Button, ui::Shift Shift, int32_t X, int32_t Y);
void EditHoleClick(ui::MouseButton Button, ui::Shift Shift, int32_t X, int32_t Y);
void VertexDragEnd(int32_t X, int32_t Y);
void VertexCaptureClick(ui::MouseButton Button, int32_t X, int32_t Y);
void CreateRubber(int32_t X, int32_t Y);
void EditFeedback(int32_t X, int32_t Y);
void CaptureFeedback(int32_t X, int32_t Y);
// The right-angle end of the rubber segment while creating in RectMode.
[[nodiscard]] bool OrthoPointForNewSegment(int32_t X, int32_t Y, const TPolyPolyLineM& Line, double& Xout, double& Yout);

inline constexpr const char* kHoleOutsideText = "Дырка за пределами контура объекта!";
inline constexpr const char* kCutObjectText = "Разрезать объект ?";
