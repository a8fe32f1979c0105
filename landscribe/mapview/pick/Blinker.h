// The blinking outline of the map window: an object, a hole's contour or a
// small square is drawn in XOR over the picture, shown and hidden every
// half period of the heartbeat clock, so that drawing it again erases it
// exactly without a redraw. One instance, Blinker, drawn on the paint box.
#pragma once
#include <cstdint>

#include "landscribe/kernel/PolyMetricVariants.h"

namespace gdi {
class Canvas;
}

class TMigalka {
 public:
  TMigalka();
  ~TMigalka();
  TMigalka(const TMigalka&) = delete;
  TMigalka& operator=(const TMigalka&) = delete;

  // Starts blinking a copy of the outline (screen pixels) at clock Time.
  void Start(const TPolyMetricInt& PolyMetricInt, int64_t Time, gdi::Canvas& Canvas);
  // The same from raw contours: CountPoly parts of ArrCount[i] points.
  void StartM(const TPoint* Metric, const int32_t* ArrCount, int32_t CountPoly, int64_t Time, gdi::Canvas& Canvas);
  // Advances to clock Time: the outline flips at every new half period.
  void Continue(int64_t Time, gdi::Canvas& Canvas);
  // Ends the blinking; a shown outline is erased.
  void Stop(gdi::Canvas& Canvas);
  // The outline once in XOR: grey 0xAAAAAA, width 2 (1 beyond 5000 points).
  void Draw(gdi::Canvas& Canvas);

  [[nodiscard]] bool Blinking() const { return fFlagMigalka; }
  [[nodiscard]] bool Shown() const { return fFlagMigalkaOn; }
  const TPolyMetricInt& Outline() const { return fMetricInt; }

  // Half period in milliseconds of the clock.
  static constexpr int32_t kHalfPeriod = 250;
  // Outlines of more points are drawn with a thin pen.
  static constexpr int32_t kThinPenPoints = 5000;
  static constexpr uint32_t kColor = 0xAAAAAA;

 private:
  bool fFlagMigalka = false;
  bool fFlagMigalkaOn = false;
  int32_t fZadMig = kHalfPeriod;
  int64_t fTimeStartMig = 0;
  int64_t fNumbIntervMig = 0;
  TPolyMetricInt fMetricInt;
};

extern TMigalka Blinker;
// The blinker advances with the heartbeat's clock / stops, on the paint box.
void BlinkerTick();
void BlinkerStop();
