/*
 * Follows thin lines through a byte raster held in memory. The neighbours of a pixel are read into
 * a record, the slots that must not be taken are closed, and the open slots left decide the next
 * step. The ring and sector searches share one candidate test and differ in the pixels they offer
 * it. Passing a crossing combines the mask search with trial walks down two branches; jumping a
 * gap combines the chain's end direction with a sector search. Trial walks keep their own chain,
 * while TraceChain supplies the pixels already walked and receives a crossing found beside the
 * current pixel.
 */
#include "landscribe/raster/trace/TraceSearch.h"

#include <cmath>
#include <vector>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/raster/colorsep/Morph.h"

namespace {

constexpr uint8_t kLinePixel = 0;

bool Inside(int32_t X, int32_t Y, int32_t Height, int32_t Width) {
  return X >= 1 && X <= Width && Y >= 1 && Y <= Height;
}

bool IsOpen(const TPixelTrace& P, int i) { return P.Neighbors[i] == 1 && P.Closed[i] == 0; }

bool Visited(const TTraceObj* Index, int32_t X, int32_t Y) { return Index != nullptr && Index->IsXYPresent(X, Y); }

// The candidate test shared by the ring and sector searches.
bool Candidate(int32_t X, int32_t Y, const TTraceObj* Index, int32_t Mode, int32_t Height, int32_t Width,
               const uint8_t* Data) {
  // Modes 1 to 3 count neighbours in a record built afresh from the raster, where walked pixels
  // are not closed. A line end whose one neighbour is already in Index therefore still counts 1.
  if (GetTracePixel(X, Y, Width, Data) != kLinePixel || Visited(Index, X, Y)) return false;
  if (Mode == 0) return true;
  TPixelTrace p;
  (void)BuildPixelTrace(X, Y, Data, p, Height, Width);  // a line pixel lies inside: never refused
  const int32_t n = CountOpenNeighbours(p);
  switch (Mode) {
    case 1:
      return n == 1;
    case 2:
      return n == 2;
    case 3:
      return n == 1 || n == 2;
    default:
      return false;
  }
}

// Calls Test for the border of every ring 1..R around (X, Y) in the scan
// order until it says stop.
template <class F>
bool ScanRings(int32_t X, int32_t Y, int32_t R, int32_t Height, int32_t Width, F&& Test) {
  // Corners belong to two sides and are offered twice. Where the raster border cuts a ring, a
  // clamped side runs through inner pixels: with X = 1 the left column of ring 2 is column 1 and
  // passes (X, Y) itself, which is why the sector test has to refuse that pixel.
  for (int32_t k = 1; k <= R; ++k) {
    const int32_t x1 = std::max(1, X - k), x2 = std::min(Width, X + k);
    const int32_t y1 = std::max(1, Y - k), y2 = std::min(Height, Y + k);
    for (int32_t x = x1; x <= x2; ++x)
      if (Test(x, y1)) return true;
    for (int32_t y = y1; y <= y2; ++y)
      if (Test(x2, y)) return true;
    for (int32_t x = x2; x >= x1; --x)
      if (Test(x, y2)) return true;
    for (int32_t y = y2; y >= y1; --y)
      if (Test(x1, y)) return true;
  }
  return false;
}

const TMorph& CrossMasks() {
  if (MorphObj != nullptr) return *MorphObj;
  static const TMorph own;  // the colour-separation window has not made its engine yet
  return own;
}

}  // namespace

// Offsets of (0, 0) mark an unused slot; the closing functions check for them, so that such a slot
// is not taken for the centre pixel.
void InitPixelTrace(TPixelTrace& P) {
  P.X = 0;
  P.Y = 0;
  for (int i = 0; i < 8; ++i) {
    P.Neighbors[i] = 0;
    P.Closed[i] = 1;
    P.dX[i] = 0;
    P.dY[i] = 0;
  }
}

bool BuildPixelTrace(int32_t X, int32_t Y, const uint8_t* Data, TPixelTrace& P, int32_t Height, int32_t Width) {
  InitPixelTrace(P);
  if (Data == nullptr || !Inside(X, Y, Height, Width)) return false;
  P.X = X;
  P.Y = Y;
  // Slots are packed, so at the border a slot number is no fixed direction. Inside the raster slot
  // 0 is (-1, -1) and slot 7 is (1, 1); at pixel (1, 1) just slots 0 to 2 are filled, with (1, 0),
  // (0, 1) and (1, 1).
  int slot = 0;
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx) {
      if ((dx == 0 && dy == 0) || !Inside(X + dx, Y + dy, Height, Width)) continue;
      P.dX[slot] = int8_t(dx);
      P.dY[slot] = int8_t(dy);
      const bool line = GetTracePixel(X + dx, Y + dy, Width, Data) == kLinePixel;
      P.Neighbors[slot] = line ? 1 : 0;
      P.Closed[slot] = line ? 0 : 1;
      ++slot;
    }
  return true;
}

int32_t CountOpenNeighbours(const TPixelTrace& P) {
  int32_t n = 0;
  for (int i = 0; i < 8; ++i) n += IsOpen(P, i) ? 1 : 0;
  return n;
}

int32_t NextTracePixel(const TPixelTrace& P, int32_t& X, int32_t& Y) {
  int32_t lines = 0;
  for (int i = 0; i < 8; ++i) {
    if (IsOpen(P, i)) {
      X = P.X + P.dX[i];
      Y = P.Y + P.dY[i];
      return 0;
    }
    // Closed slots count too, since at a line end the one line pixel is the closed one the walk
    // came from. A pixel without line neighbours counts 0 and so returns 2.
    lines += P.Neighbors[i] == 1 ? 1 : 0;
  }
  return lines == 1 ? 1 : 2;
}

void CloseNeighbourAt(int32_t X, int32_t Y, TPixelTrace& P) {
  for (int i = 0; i < 8; ++i)
    if ((P.dX[i] != 0 || P.dY[i] != 0) && P.X + P.dX[i] == X && P.Y + P.dY[i] == Y) {
      P.Closed[i] = 1;
      return;
    }
}

void CloseVisitedNeighbours(const TTraceObj* Index, TPixelTrace& P) {
  if (Index == nullptr) return;
  for (int i = 0; i < 8; ++i)
    if ((P.dX[i] != 0 || P.dY[i] != 0) && Index->IsXYPresent(P.X + P.dX[i], P.Y + P.dY[i])) P.Closed[i] = 1;
}

bool TakeOpenNeighbour(int32_t N, TPixelTrace& P, TPoint& XY) {
  int32_t k = 0;
  for (int i = 0; i < 8; ++i)
    if (IsOpen(P, i) && ++k == N) {
      P.Closed[i] = 1;
      XY = TPoint{P.X + P.dX[i], P.Y + P.dY[i]};
      return true;
    }
  return false;
}

bool KeepOnlyNeighbour(int32_t K, TPixelTrace& P) {
  if (K < 1 || K > 8) return false;
  for (int i = 0; i < 8; ++i) P.Closed[i] = i == K - 1 ? 0 : 1;
  return true;
}

bool CloseNeighbourNearest(int32_t TX, int32_t TY, TPixelTrace& P) {
  if (CountOpenNeighbours(P) < 2) return false;
  int best = -1;
  int64_t bestD = 0;
  for (int i = 0; i < 8; ++i) {
    if (!IsOpen(P, i)) continue;
    const int64_t dx = int64_t(P.X) + P.dX[i] - TX, dy = int64_t(P.Y) + P.dY[i] - TY;
    const int64_t d = dx * dx + dy * dy;
    if (best < 0 || d < bestD) {
      best = i;
      bestD = d;
    }
  }
  P.Closed[best] = 1;
  return true;
}

bool CloseNeighbourTowardsBack(int32_t CX, int32_t CY, TPixelTrace& P) {
  if (CountOpenNeighbours(P) < 2) return false;
  // A cursor on the pixel itself has no side, so the slot nearest to (0, 0) is closed instead.
  // Otherwise, with P at (10, 10) and the cursor at (14, 10), the target is (6, 10): slot (9, 10)
  // is closed and (11, 10) stays open.
  if (CX == P.X && CY == P.Y) return CloseNeighbourNearest(0, 0, P);
  // The cursor reflected through P.
  return CloseNeighbourNearest(2 * P.X - CX, 2 * P.Y - CY, P);
}

void TraceDirection(int32_t AX, int32_t AY, int32_t BX, int32_t BY, double& Angle, int32_t& Quarter) {
  const double dx = double(BX) - AX, dy = double(BY) - AY;
  if (dx == 0 && dy == 0) {
    Angle = 0;
    Quarter = 0;
    return;
  }
  // The negated dx puts 0 at the left: a pixel to the left gives atan2(0, 1) = 0, one below 90,
  // one to the right 180, and one above -90, which becomes 270.
  Angle = std::atan2(dy, -dx) * 180.0 / M_PI;
  if (Angle < 0) Angle += 360.0;
  if (Angle >= 360.0) Angle = 0;
  Quarter = std::min(4, int32_t(Angle / 90.0) + 1);
}

bool FindTracePixelInRings(int32_t X, int32_t Y, int32_t R, const TTraceObj* Index, int32_t Mode, int32_t Height,
                           int32_t Width, const uint8_t* Data, TPoint& Res) {
  Res = TPoint{0, 0};
  if (R < 1 || Data == nullptr || !Inside(X, Y, Height, Width)) return false;
  auto test = [&](int32_t x, int32_t y) {
    if (!Candidate(x, y, Index, Mode, Height, Width, Data)) return false;
    Res = TPoint{x, y};
    return true;
  };
  return test(X, Y) || ScanRings(X, Y, R, Height, Width, test);
}

bool FindTracePixelInSector(int32_t X, int32_t Y, int32_t R, const TTraceObj* Index, int32_t Mode, int32_t Height,
                            int32_t Width, const uint8_t* Data, double HalfAngle, double Direction, TPoint& Res) {
  Res = TPoint{0, 0};
  if (R < 1 || Data == nullptr || !Inside(X, Y, Height, Width)) return false;
  // A sector across 0 is moved to a range that starts below 0. Direction 350 with half angle 30
  // gives 320..380, then -40..20; a pixel at 330 is read as -30 and one at 10 stays 10, so both
  // are inside.
  double low = Direction - HalfAngle, high = Direction + HalfAngle;
  const bool wraps = low < 0 || high > 360;
  if (high > 360) {
    low -= 360;
    high -= 360;
  }
  return ScanRings(X, Y, R, Height, Width, [&](int32_t x, int32_t y) {
    if (x == X && y == Y) return false;
    double a = 0;
    int32_t q = 0;
    TraceDirection(X, Y, x, y, a, q);
    if (wraps && a >= 270) a -= 360;
    if (a < low || a > high) return false;
    if (!Candidate(x, y, Index, Mode, Height, Width, Data)) return false;
    Res = TPoint{x, y};
    return true;
  });
}

bool FindCrossingNear(int32_t X, int32_t Y, int32_t R, const TTraceObj* Index, const uint8_t* Data, int32_t Width,
                      int32_t Height, TPoint& Res) {
  Res = TPoint{0, 0};
  if (Data == nullptr || R < 0) return false;
  const TMorph& m = CrossMasks();
  int sx = 0, sy = 0;
  m.MaskFindCross[0].GetMatrSize(sx, sy);
  if (sx < 1 || sy < 1) return false;
  // The window is copied so that its pixels outside the raster read as
  // background rather than as bytes beyond the buffer.
  std::vector<uint8_t> window(size_t(sx) * size_t(sy));
  for (int32_t py = Y - R; py <= Y + R; ++py)
    for (int32_t px = X - R; px <= X + R; ++px) {
      if (!Inside(px, py, Height, Width) || Visited(Index, px, py)) continue;
      // Centres the window on the pixel: with sx = 3, left = px - 2 + 1 = px - 1, so px lands in
      // column 1 of 0..2.
      const int32_t left = px - (sx + 1) / 2 + 1, top = py - (sy + 1) / 2 + 1;
      for (int32_t j = 0; j < sy; ++j)
        for (int32_t i = 0; i < sx; ++i)
          window[size_t(j) * size_t(sx) + size_t(i)] =
              Inside(left + i, top + j, Height, Width) ? GetTracePixel(left + i, top + j, Width, Data) : 255;
      for (const TMatrByteCont& mask : m.MaskFindCross) {
        int mx = 0, my = 0;
        mask.GetMatrSize(mx, my);
        if (mx != sx || my != sy) continue;
        if (TMorph::HitOrMiss(mask.GetPointerToData(), window.data(), sx, sy, sx)) {
          Res = TPoint{px, py};
          return true;
        }
      }
    }
  return false;
}

int32_t ProbeBranch(TPixelTrace P, TPoint Exclude, int32_t MaxLen, int32_t Height, int32_t Width,
                    const uint8_t* Data) {
  TTraceObj t;
  if (!t.AddValue(P)) return 2;  // memory refused: taken as a branch that closes, as below
  int32_t cx = P.X, cy = P.Y;
  for (;;) {
    const int32_t px = cx, py = cy;
    const int32_t r = NextTracePixel(P, cx, cy);
    if (r != 0) return r;
    (void)BuildPixelTrace(cx, cy, Data, P, Height, Width);  // the next pixel lies inside the raster
    // Without this call the probe would turn straight back. Exclude, the first pixel of the other
    // branch, can touch this one near the fork and would draw the probe over to it.
    CloseNeighbourAt(px, py, P);
    CloseNeighbourAt(Exclude.X, Exclude.Y, P);
    CloseVisitedNeighbours(TraceChain, P);
    if (!t.AddValue(P)) return 2;
    // The count includes the starting pixel: with MaxLen = 5 the fifth pixel of the branch makes 6
    // and returns 3. Length is tested before forking, so a fork at that pixel is reported as 3
    // too.
    if (t.Count() > MaxLen) return 3;
    if (CountOpenNeighbours(P) >= 2) return 4;
  }
}

bool PassCrossing(const TPixelTrace& P, int32_t MaxDeadLen, const uint8_t* Data, TPoint& Exit, TPixelTrace& Res,
                  int32_t Height, int32_t Width) {
  InitPixelTrace(Res);
  Exit = TPoint{0, 0};
  const int32_t open = CountOpenNeighbours(P);
  if (open != 2 && open != 3) return false;
  TPoint c{};
  if (!FindCrossingNear(P.X, P.Y, 0, nullptr, Data, Width, Height, c) &&
      !FindCrossingNear(P.X, P.Y, 1, TraceChain, Data, Width, Height, c))
    return false;
  TPixelTrace q = P;
  if (c.X != P.X || c.Y != P.Y) {
    (void)BuildPixelTrace(c.X, c.Y, Data, q, Height, Width);  // the crossing found lies inside the raster
    CloseNeighbourAt(P.X, P.Y, q);
    // Already in the chain (the search may return one of its pixels) is as good.
    if (TraceChain != nullptr) (void)TraceChain->AddValue(q);
  }
  // Taking a slot in w closes it, so ProbeBranch sets off through the other one. q itself stays
  // whole, for the second probe and for the result.
  TPixelTrace w = q;
  TPoint a{}, b{};
  // Fewer than two branches left: nothing to choose between.
  if (!TakeOpenNeighbour(1, w, a)) return false;
  const int32_t r1 = ProbeBranch(w, a, MaxDeadLen, Height, Width, Data);  // the second open slot's branch
  w = q;
  if (!TakeOpenNeighbour(2, w, b)) return false;
  const int32_t r2 = ProbeBranch(w, b, MaxDeadLen, Height, Width, Data);  // the first open slot's branch
  Res = q;
  // A branch is dropped when it ends freely and the other does not; results 2, 3 and 4 all count
  // as leading on. Two dead ends, or none, leave nothing to decide by.
  if (r1 == 1 && r2 != 1) return TakeOpenNeighbour(2, Res, Exit);
  if (r2 == 1 && r1 != 1) return TakeOpenNeighbour(1, Res, Exit);
  InitPixelTrace(Res);
  return false;
}

bool CalcTraceEndDirection(const TTraceObj& T, int32_t N, double& Angle) {
  const int32_t n = T.Count();
  if (n < 3 || N < 1) return false;
  const TPixelTrace& e = T.Rec(n);
  double angles[64];
  int32_t quarters[64];
  int32_t k = 0;
  bool middle = false;  // some angle in quadrant 2 or 3
  // Starts two pixels back, since the direction from an adjoining pixel can take just eight
  // values. With n = 10 and N = 5 the pixels 8 down to 4 are used.
  for (int32_t i = n - 2; i >= n - N - 1 && i >= 1 && k < 64; --i) {
    const TPixelTrace& p = T.Rec(i);
    if (p.X == e.X && p.Y == e.Y) continue;
    TraceDirection(p.X, p.Y, e.X, e.Y, angles[k], quarters[k]);
    middle = middle || quarters[k] == 2 || quarters[k] == 3;
    ++k;
  }
  double sum = 0;
  int32_t used = 0;
  for (int32_t i = 0; i < k; ++i) {
    if (middle) {
      if (quarters[i] != 2 && quarters[i] != 3) continue;
      sum += angles[i];
    } else {
      // Angles on both sides of 0 would average to the opposite direction: 350 and 10 give 180 as
      // they stand, but -10 and 10 give 0.
      sum += angles[i] >= 270 ? angles[i] - 360 : angles[i];
    }
    ++used;
  }
  if (used == 0) return false;
  Angle = sum / used;
  if (Angle < 0) Angle += 360;
  return true;
}

bool JumpTraceGap(TTraceObj& T, int32_t Radius, const uint8_t* Data, TPixelTrace& Res, int32_t Height, int32_t Width,
                  double HalfAngle) {
  InitPixelTrace(Res);
  double dir = 0;
  if (T.Count() < 2 || !CalcTraceEndDirection(T, 5, dir)) return false;
  const TPixelTrace& e = T.Rec(T.Count());
  TPoint to{};
  if (!FindTracePixelInSector(e.X, e.Y, Radius, &T, 1, Height, Width, Data, HalfAngle, dir, to)) return false;
  (void)BuildPixelTrace(to.X, to.Y, Data, Res, Height, Width);  // the pixel found lies inside the raster
  // The pixel found is not the walk's (the search skips those): refused
  // only for memory, which ends the walk as a gap not jumped.
  if (!T.AddValue(Res)) {
    InitPixelTrace(Res);
    return false;
  }
  return true;
}

bool ChooseForcedSide(int32_t Side, int32_t PrevX, int32_t PrevY, TPixelTrace& Res, const TPixelTrace& P) {
  Res = P;
  if (Side == 0 || CountOpenNeighbours(P) == 0 || (P.X == PrevX && P.Y == PrevY)) return false;
  const double vx = double(P.X) - PrevX, vy = double(P.Y) - PrevY, len = std::hypot(vx, vy);
  const TPointDouble a{P.X + vx / len, P.Y + vy / len}, m{double(P.X), double(P.Y)};
  int best = -1;
  double bestA = 0;
  for (int i = 0; i < 8; ++i) {
    if (!IsOpen(P, i)) continue;
    const TPointDouble n{double(P.X + P.dX[i]), double(P.Y + P.dY[i])};
    double turn = 0;
    (void)CalcAngleAtVertex(a, m, n, turn);  // a point on m measures 0
    // Rows grow downwards, so a positive cross product is a left turn.
    const double cross = (m.X - a.X) * (n.Y - a.Y) - (m.Y - a.Y) * (n.X - a.X);
    // Right turns stay positive and left ones become negative, so the largest is the rightmost.
    // Going from (9, 10) to (10, 10), the neighbour (10, 11) gives cross = -1 and (10, 9) gives 1.
    // Side 2 flips the signs to pick the leftmost.
    if (cross > 0) turn = -turn;
    if (Side == 2) turn = -turn;
    if (best < 0 || turn > bestA) {
      best = i;
      bestA = turn;
    }
  }
  return KeepOnlyNeighbour(best + 1, Res);
}
