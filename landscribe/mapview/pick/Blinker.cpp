/*
 * Shows and hides a copied outline over the map picture by XOR, driven by the clock value passed
 * in and not by a timer of its own. Start and StartM end any earlier blinking and store the new
 * outline; showing it is left to Continue. fFlagMigalkaOn records whether the outline is on the
 * screen, and Continue and Stop keep it in step with their calls of Draw.
 */
#include "landscribe/mapview/pick/Blinker.h"

#include <vector>

#include "landscribe/mapview/render/Redraw.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/controls.h"

TMigalka Blinker;

TMigalka::TMigalka() = default;

TMigalka::~TMigalka() {
  fFlagMigalka = fFlagMigalkaOn = false;
  fMetricInt.Clear();
}

void TMigalka::Start(const TPolyMetricInt& PolyMetricInt, int64_t Time, gdi::Canvas& Canvas) {
  Stop(Canvas);
  fFlagMigalka = true;
  fTimeStartMig = Time;
  fNumbIntervMig = 0;
  // Nothing to blink without the outline.
  if (!fMetricInt.CopyFrom(PolyMetricInt)) fFlagMigalka = false;
}

void TMigalka::StartM(const TPoint* Metric, const int32_t* ArrCount, int32_t CountPoly, int64_t Time,
                      gdi::Canvas& Canvas) {
  Stop(Canvas);
  fFlagMigalka = true;
  fTimeStartMig = Time;
  fNumbIntervMig = 0;
  if (!fMetricInt.SetMetric(Metric, ArrCount, CountPoly)) fFlagMigalka = false;  // as in Start
}

void TMigalka::Continue(int64_t Time, gdi::Canvas& Canvas) {
  if (!fFlagMigalka || fZadMig <= 0) return;
  // Halves are counted from 1: with 250 ms, 0 to 249 ms after the start give 1 (shown), 250 to 499
  // give 2 (hidden).
  const int64_t n = (Time - fTimeStartMig) / fZadMig + 1;
  if (n == fNumbIntervMig) return;
  // Only the parity matters to what is on the screen: a jump of an even
  // number of halves (a clock that skipped) leaves the outline as it is.
  const bool on = n % 2 != 0;
  fNumbIntervMig = n;
  if (on != fFlagMigalkaOn) Draw(Canvas);
  fFlagMigalkaOn = on;
}

void TMigalka::Stop(gdi::Canvas& Canvas) {
  if (!fFlagMigalka) return;
  fFlagMigalka = false;
  // Draw must run before Clear, because the second XOR needs the same points to erase the first.
  if (fFlagMigalkaOn) Draw(Canvas);
  fFlagMigalkaOn = false;
  fMetricInt.Clear();
}

void TMigalka::Draw(gdi::Canvas& Canvas) {
  const int parts = fMetricInt.CountPoly();
  if (parts < 1) return;
  const gdi::Pen oldPen = Canvas.pen;
  const gdi::Brush oldBrush = Canvas.brush;
  Canvas.brush.style = gdi::BrushStyle::Clear;
  Canvas.pen = gdi::Pen{};
  Canvas.pen.color = kColor;
  // 5000 points still get width 2, 5001 get 1; the erasing pass picks the same width because the
  // outline is unchanged.
  Canvas.pen.width = fMetricInt.CountPoints() > kThinPenPoints ? 1 : 2;
  Canvas.pen.mode = gdi::PenMode::Xor;
  std::vector<gdi::Point> pts(size_t(fMetricInt.CountPoints()));
  const TPoint* src = fMetricInt.GetPointerToPoints();
  for (size_t i = 0; i < pts.size(); ++i) pts[i] = gdi::Point{src[i].X, src[i].Y};
  Canvas.PolyPolyline(pts.data(), fMetricInt.GetPointerToArrCount(), parts);
  Canvas.pen = oldPen;
  Canvas.brush = oldBrush;
}

// The heartbeat's and the mode changes' calls.
void BlinkerTick() {
  if (MainPaintBox != nullptr) Blinker.Continue(MainClock, MainPaintBox->Canvas());
}
void BlinkerStop() {
  if (MainPaintBox != nullptr) Blinker.Stop(MainPaintBox->Canvas());
}
