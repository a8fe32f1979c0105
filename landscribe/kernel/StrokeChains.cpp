#include "landscribe/kernel/StrokeChains.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/StrokeWalk.h"

namespace {

using strokewalk::Dist2;
using strokewalk::Same;

// Two different numbers of which one is at least T in size lie at least
// T 2^-53 apart, and that gap squared is beyond Eps squared: two ends
// within Eps that are not equal then both have a coordinate below T.
double NearZeroBelow(double E2) {
  double t = 0x1p-1022;
  for (int k = 0; k < 2100 && t < 0x1p1000; ++k, t *= 2) {
    const double g = t * 0x1p-53;
    if (g * g > E2) return t;
  }
  return HUGE_VAL;
}

// A coordinate as a hash key: both zeros are one point.
inline uint64_t KeyBits(double v) {
  v += 0.0;
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

inline uint64_t HashPoint(const TPointDouble& p) {
  uint64_t h = KeyBits(p.X) * 0x9E3779B97F4A7C15ULL;
  h ^= KeyBits(p.Y) * 0xC2B2AE3D27D4EB4FULL + (h >> 29);
  h ^= h >> 32;
  return h * 0xD6E8FEB86659FD93ULL;
}

// Extents below this leave the index of JoinStrokesToLines frames of no
// size, which then meet nothing: such strokes are not taken here.
constexpr double kTinyExtent = 1e-290;

}  // namespace

bool TStrokeChains::Join(const TPointDouble* Ends, int32_t NStrokes, double Eps) {
  fPoints.clear();
  fCounts.clear();
  if (NStrokes <= 0) return true;
  if (!Ends || NStrokes > INT32_MAX / 4) return false;
  if (!(Eps > 0)) Eps = 0;
  try {
    if (!Match(Ends, 2 * NStrokes, Eps)) return false;
    Walk(Ends, 2 * NStrokes, Eps);
  } catch (const std::bad_alloc&) {
    fPoints.clear();
    fCounts.clear();
    return false;
  }
  return true;
}

// Each end's twin: the one other end at its point. False when the strokes
// are not clean.
bool TStrokeChains::Match(const TPointDouble* Ends, int32_t NEnds, double Eps) {
  const double e2 = Eps * Eps;
  const double below = NearZeroBelow(e2);
  int bits = 4;
  while ((int64_t(1) << bits) < 2 * int64_t(NEnds)) ++bits;
  const uint64_t mask = (uint64_t(1) << bits) - 1;
  // A slot holds an end's number + 1 (0 for none) and, above it, the low
  // half of its point's hash: most points met on the way differ there,
  // and their coordinates are not read.
  fTable.assign(size_t(mask) + 1, 0);
  fTwin.assign(size_t(NEnds), -1);
  fNearZero.clear();
  double x0 = Ends[0].X, x1 = x0, y0 = Ends[0].Y, y1 = y0;
  uint64_t* table = fTable.data();
  int32_t* twin = fTwin.data();
  // The slots of the ends a few ahead are fetched early: the table is
  // read at random.
  constexpr int32_t kAhead = 8;
  uint64_t hashes[kAhead];
  for (int32_t e = 0; e < std::min(NEnds, kAhead); ++e) {
    hashes[e] = HashPoint(Ends[e]);
    __builtin_prefetch(table + (hashes[e] >> (64 - bits)));
  }
  for (int32_t e = 0; e < NEnds; ++e) {
    const TPointDouble p = Ends[e];
    const uint64_t hash = hashes[e % kAhead];
    if (e + kAhead < NEnds) {
      const uint64_t ahead = HashPoint(Ends[e + kAhead]);
      hashes[e % kAhead] = ahead;
      __builtin_prefetch(table + (ahead >> (64 - bits)));
    }
    if (!(std::isfinite(p.X) && std::isfinite(p.Y))) return false;
    x0 = std::min(x0, p.X), x1 = std::max(x1, p.X), y0 = std::min(y0, p.Y), y1 = std::max(y1, p.Y);
    if (std::fabs(p.X) < below || std::fabs(p.Y) < below) fNearZero.push_back(e);
    const uint64_t tag = hash << 32;
    for (uint64_t s = hash >> (64 - bits);; s = (s + 1) & mask) {
      const uint64_t slot = table[s];
      if (slot == 0) {
        table[s] = tag | uint32_t(e + 1);
        break;
      }
      if ((slot ^ tag) >> 32 != 0) continue;
      const int32_t o = int32_t(uint32_t(slot)) - 1;
      if (!Same(Ends[o], p)) continue;
      // A third end at the point, or both ends of one stroke.
      if (twin[o] >= 0 || o == (e ^ 1)) return false;
      twin[o] = e;
      twin[e] = o;
      break;
    }
  }
  const double w = x1 - x0, h = y1 - y0;
  if ((w > 0 && w < kTinyExtent) || (h > 0 && h < kTinyExtent)) return false;
  if (fNearZero.empty()) return true;
  // Ends near zero may lie within Eps of each other without being equal.
  // Those of one X lie in a row by Y; the others within Eps differ in X.
  std::vector<int32_t>& nz = fNearZero;
  std::sort(nz.begin(), nz.end(), [Ends](int32_t a, int32_t b) {
    return Ends[a].X != Ends[b].X ? Ends[a].X < Ends[b].X : Ends[a].Y < Ends[b].Y;
  });
  const size_t n = nz.size();
  int64_t budget = 64 * int64_t(n) + 4096;
  size_t groupEnd = 0;  // the first entry past the run of entry i's X
  for (size_t i = 0; i < n; ++i) {
    const TPointDouble a = Ends[nz[i]];
    if (groupEnd <= i) {
      groupEnd = i + 1;
      while (groupEnd < n && Ends[nz[groupEnd]].X == a.X) ++groupEnd;
    }
    if (i + 1 < groupEnd) {
      const TPointDouble b = Ends[nz[i + 1]];
      if (b.Y != a.Y && Dist2(a, b) <= e2) return false;
    }
    for (size_t j = groupEnd; j < n; ++j) {
      const TPointDouble b = Ends[nz[j]];
      const double dx = b.X - a.X;
      if (dx * dx > e2) break;
      if (--budget < 0 || Dist2(a, b) <= e2) return false;
    }
  }
  return true;
}

// JoinStrokesToLines' walk where every end meets its twin or nothing.
void TStrokeChains::Walk(const TPointDouble* Ends, int32_t NEnds, double Eps) {
  fUsed.resize(size_t(NEnds / 2));
  fPoints.resize(size_t(NEnds));
  // Twins are equal points: a ring always runs on from its first free end,
  // from the stroke before it.
  const size_t n = strokewalk::Walk(
      Ends, fTwin.data(), fUsed.data(), NEnds, Eps, fPoints.data(), fCounts, [](int32_t, int32_t) { return true; },
      [] {});
  fPoints.resize(n);
}
