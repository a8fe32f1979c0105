// The object mover of the map window: the first click picks an object (or
// a hole), its outline follows the mouse in red over the picture, the next
// left click drops it there; another button cancels. The drop shifts the
// object's own vertices by the drag vector in map units, so that a move at
// any scale keeps the shape and a 3-D object keeps its heights; a moved hole
// becomes the object's last part. No undo step is recorded.
#pragma once
#include <cstdint>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "platform/ui/application.h"

class TMoveObjectM {
 public:
  TMoveObjectM() = default;
  TMoveObjectM(const TMoveObjectM&) = delete;
  TMoveObjectM& operator=(const TMoveObjectM&) = delete;

  // The click of the move tools: picks when idle, drops when a drag has
  // begun; true when a pick or a drop succeeded.
  [[nodiscard]] bool StartStop(bool FlagMoveHole, ui::MouseButton Button, ui::Shift Shift, int32_t X, int32_t Y);
  // The image follows the cursor.
  void Drag(int32_t X, int32_t Y);
  // Abandons the move; the picture is restored when a drag had begun.
  void Abort();

  [[nodiscard]] bool Moving() const { return fFlagMoveProcess; }
  [[nodiscard]] bool Dragging() const { return fFlagMoveProcessBeg; }
  // Pixels around the drawn image restored from the back buffer at the next
  // drag step.
  static constexpr int32_t kImageMargin = 35;
  static constexpr uint32_t kImageColor = 0x0000FF;

 private:
  [[nodiscard]] bool Pick(int32_t X, int32_t Y);
  [[nodiscard]] bool Drop(ui::MouseButton Button, int32_t X, int32_t Y);

  TPolyMetric fMetricBuf;      // the moved outline relative to the pick point
  TPolyMetricInt fMetricInt;   // the moved outline at the cursor
  bool fFlagMoveProcess = false;
  bool fFlagMoveProcessBeg = false;
  bool fFlagMoveChoice = false;
  bool fFlagMoveHole = false;
  TPoint fCursorPosBuf{-1, -1};
  TRect fGabarit{0, 0, 0, 0};
  // What was picked: map, record, contour (holes) and the click.
  int32_t fMap = 0, fRec = 0, fContour = 0;
  int32_t fPickX = 0, fPickY = 0;
};

extern TMoveObjectM ObjectMover;
