#include "landscribe/relief/tin/TinInsertion.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <utility>

namespace tin_detail {

int32_t gInsertionFromPoints = 1000;
int64_t gInsertionBuilds = 0;
int32_t gMeshOrderFromPoints = 400000;

namespace {

// ---------------------------------------------------------------- exact sums
// An expansion: doubles of increasing magnitude that do not overlap, whose
// exact sum is the value; its sign is the sign of the last one.
using TExp = std::vector<double>;

inline void TwoSum(double a, double b, double& x, double& y) {
  x = a + b;
  const double bv = x - a;
  const double av = x - bv;
  y = (a - av) + (b - bv);
}

inline void TwoProd(double a, double b, double& x, double& y) {
  x = a * b;
  y = std::fma(a, b, -x);
}

// e += b in place (each component written at or before the one it came
// from), zeros left out.
void Grow(TExp& e, double b) {
  double q = b;
  size_t j = 0;
  for (size_t i = 0; i < e.size(); ++i) {
    double qn, r;
    TwoSum(q, e[i], qn, r);
    if (r != 0) e[j++] = r;
    q = qn;
  }
  e.resize(j);
  if (q != 0 || e.empty()) e.push_back(q);
}

TExp Add(TExp e, const TExp& f) {
  for (const double x : f) Grow(e, x);
  return e;
}

TExp Neg(TExp e) {
  for (double& x : e) x = -x;
  return e;
}

TExp Mul(const TExp& e, const TExp& f) {
  TExp r;
  r.reserve(2 * e.size() * f.size() + 1);
  r.push_back(0.0);
  for (const double a : e)
    for (const double b : f) {
      double x, y;
      TwoProd(a, b, x, y);
      Grow(r, y);
      Grow(r, x);
    }
  return r;
}

// a - b as an expansion.
TExp Diff(double a, double b) {
  double x, y;
  TwoSum(a, -b, x, y);
  TExp r;
  if (y != 0) r.push_back(y);
  r.push_back(x);
  return r;
}

int Sign(const TExp& e) {
  for (size_t k = e.size(); k-- > 0;)
    if (e[k] != 0) return e[k] > 0 ? 1 : -1;
  return 0;
}

}  // namespace

int OrientExact(double ax, double ay, double bx, double by, double cx, double cy) {
  return Sign(Add(Mul(Diff(bx, ax), Diff(cy, ay)), Neg(Mul(Diff(by, ay), Diff(cx, ax)))));
}

int InCircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
  {
    // The same formula in 64-bit mantissas first: points put on one circle
    // by their maker are mostly told apart there, without exact sums.
    using L = long double;
    constexpr L eps = std::numeric_limits<L>::epsilon() / 2;  // the unit roundoff
    const L adx = L(ax) - dx, ady = L(ay) - dy, bdx = L(bx) - dx, bdy = L(by) - dy, cdx = L(cx) - dx, cdy = L(cy) - dy;
    const L bdxcdy = bdx * cdy, cdxbdy = cdx * bdy, alift = adx * adx + ady * ady;
    const L cdxady = cdx * ady, adxcdy = adx * cdy, blift = bdx * bdx + bdy * bdy;
    const L adxbdy = adx * bdy, bdxady = bdx * ady, clift = cdx * cdx + cdy * cdy;
    const L det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
    const L perm = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift + (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                   (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
    const L bound = (10 + 96 * eps) * eps * perm;
    if (det > bound) return 1;
    if (-det > bound) return -1;
  }
  return InCircleExpansion(ax, ay, bx, by, cx, cy, dx, dy);
}

int InCircleExpansion(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy) {
  const TExp eax = Diff(ax, dx), eay = Diff(ay, dy), ebx = Diff(bx, dx), eby = Diff(by, dy);
  const TExp ecx = Diff(cx, dx), ecy = Diff(cy, dy);
  const TExp la = Add(Mul(eax, eax), Mul(eay, eay));
  const TExp lb = Add(Mul(ebx, ebx), Mul(eby, eby));
  const TExp lc = Add(Mul(ecx, ecx), Mul(ecy, ecy));
  const TExp bc = Add(Mul(ebx, ecy), Neg(Mul(eby, ecx)));
  const TExp ca = Add(Mul(ecx, eay), Neg(Mul(ecy, eax)));
  const TExp ab = Add(Mul(eax, eby), Neg(Mul(eay, ebx)));
  return Sign(Add(Add(Mul(la, bc), Mul(lb, ca)), Mul(lc, ab)));
}

// ---------------------------------------------------------------- the mesh

[[gnu::always_inline]] inline int TInsertion::Orient(int32_t a, int32_t b, int32_t c) const {
  const double ax = PX(a), ay = PY(a), bx = PX(b), by = PY(b), cx = PX(c), cy = PY(c);
  const double det = (ax - cx) * (by - cy) - (ay - cy) * (bx - cx);
  if (det > fOrientStatic) return 1;
  if (-det > fOrientStatic) return -1;
  return OrientSign(ax, ay, bx, by, cx, cy);
}

// The plain in-circle determinant of a, b, c and the position (dx, dy);
// for a ghost's vertex 0 it reads the unused place 0 and means nothing.
[[gnu::always_inline]] inline double TInsertion::CircleDet(int32_t a, int32_t b, int32_t c, double dx, double dy) const {
  const double ax = PX(a), ay = PY(a), bx = PX(b), by = PY(b), cx = PX(c), cy = PY(c);
  const double adx = ax - dx, ady = ay - dy, bdx = bx - dx, bdy = by - dy, cdx = cx - dx, cdy = cy - dy;
  const double alift = adx * adx + ady * ady, blift = bdx * bdx + bdy * bdy, clift = cdx * cdx + cdy * cdy;
  return alift * (bdx * cdy - cdx * bdy) + blift * (cdx * ady - adx * cdy) + clift * (adx * bdy - bdx * ady);
}

[[gnu::always_inline]] inline int TInsertion::InCircle(int32_t a, int32_t b, int32_t c, int32_t d) const {
  const double ax = PX(a), ay = PY(a), bx = PX(b), by = PY(b), cx = PX(c), cy = PY(c), dx = PX(d), dy = PY(d);
  const double det = CircleDet(a, b, c, dx, dy);
  if (det > fCircleStatic) return 1;
  if (-det > fCircleStatic) return -1;
  return InCircleSign(ax, ay, bx, by, cx, cy, dx, dy);
}

int32_t TInsertion::NewTriangle() {
  const int32_t t = fTris++;
  if (8 * static_cast<size_t>(fTris) > H.size()) H.resize(std::max<size_t>(8 * static_cast<size_t>(fTris), 2 * H.size()));
  int32_t* r = H.data() + 8 * static_cast<size_t>(t);
  r[0] = r[2] = r[4] = 0;
  r[1] = r[3] = r[5] = -1;
  r[6] = r[7] = 0;  // no stamp, no constraint
  return t;
}

// p conflicts with triangle t: p lies strictly inside its circle, or for a
// ghost, strictly beyond its hull edge or inside that edge. Det is
// CircleDet of t's vertices and p, computed ahead by the caller.
[[gnu::always_inline]] inline bool TInsertion::Conflict(int32_t t, int32_t p, double Det) const {
  const int32_t v[3] = {H[8 * static_cast<size_t>(t)], H[8 * static_cast<size_t>(t) + 2], H[8 * static_cast<size_t>(t) + 4]};
  if (v[0] != 0 && v[1] != 0 && v[2] != 0) {
    if (Det > fCircleStatic) return true;
    if (-Det > fCircleStatic) return false;
    return InCircleSign(PX(v[0]), PY(v[0]), PX(v[1]), PY(v[1]), PX(v[2]), PY(v[2]), PX(p), PY(p)) > 0;
  }
  for (int k = 0; k < 3; ++k) {
    if (v[k] != 0) continue;
    const int32_t a = v[(k + 1) % 3], b = v[(k + 2) % 3];
    const int o = Orient(a, b, p);
    if (o != 0) return o > 0;
    const double ax = PX(a), ay = PY(a), bx = PX(b), by = PY(b);
    const double px = PX(p), py = PY(p);
    if (ax != bx) return (px > ax && px < bx) || (px < ax && px > bx);
    return (py > ay && py < by) || (py < ay && py > by);
  }
  return false;
}

int32_t TInsertion::Locate(int32_t p) {
  int32_t t = fLast;
  if (Ghost(t)) {
    for (int k = 0; k < 3; ++k)
      if (H[2 * static_cast<size_t>(Half(t, k))] == 0) {
        t = Tri(H[2 * static_cast<size_t>(Half(t, (k + 1) % 3)) + 1]);
        break;
      }
  }
  const double px = PX(p), py = PY(p);
  const size_t limit = 3 * static_cast<size_t>(fTris) + 16;  // steps
  // A visibility walk (it ends in a Delaunay triangulation); the side it
  // came in by is not tested again. Each vertex of a triangle is read once
  // and taken relative to p: the orientation of a side then is one product
  // difference, the same arithmetic as Orient's.
  int32_t entry = -1;
  for (size_t step = 0; step < limit; ++step) {
    const int32_t* r = H.data() + 8 * static_cast<size_t>(t);
    const int32_t v[3] = {r[0], r[2], r[4]};
    double dx[3], dy[3];
    for (int k = 0; k < 3; ++k) {
      dx[k] = PX(v[k]) - px;
      dy[k] = PY(v[k]) - py;
    }
    int32_t out = -1;
    for (int32_t i = 0; i < 3; ++i) {
      if (Half(t, i) == entry) continue;
      const int32_t j = i == 2 ? 0 : i + 1;
      const double det = dx[i] * dy[j] - dy[i] * dx[j];
      const int o = det > fOrientStatic    ? 1
                    : -det > fOrientStatic ? -1
                                           : OrientSign(PX(v[i]), PY(v[i]), PX(v[j]), PY(v[j]), px, py);
      if (o < 0) {
        out = i;
        break;
      }
    }
    if (out < 0) {
      for (int k = 0; k < 3; ++k)
        if (PX(v[k]) == px && PY(v[k]) == py) return -1;
      return t;
    }
    entry = r[2 * out + 1];
    t = Tri(entry);
    if (Ghost(t)) return t;
  }
  return -2;
}

// The records (with their stamps) of the three triangles around t, wanted
// soon.
[[gnu::always_inline]] inline void TInsertion::FetchNeighbours(int32_t t) const {
  const int32_t* r = H.data() + 8 * static_cast<size_t>(t);
  for (int k = 0; k < 3; ++k) __builtin_prefetch(H.data() + 8 * static_cast<size_t>(Tri(r[2 * k + 1])));
}

bool TInsertion::Insert(int32_t p) {
  const int32_t t0 = Locate(p);
  if (t0 < 0) return false;
  if (++fStamp == std::numeric_limits<int32_t>::max()) {
    for (int32_t t = 0; t < fTris; ++t) Mark(t) = 0;
    fStamp = 1;
  }
  fCavity.clear();
  fBorder.clear();
  fStack.assign(1, t0);
  Mark(t0) = fStamp;
  FetchNeighbours(t0);
  const double px = PX(p), py = PY(p);
  while (!fStack.empty()) {
    const int32_t t = fStack.back();
    fStack.pop_back();
    fCavity.push_back(t);
    // The plain circle determinants of the three neighbours first, before
    // any is acted on: their reads of points scattered over the mesh then
    // overlap instead of waiting one after the other behind each branch.
    const int32_t* r = H.data() + 8 * static_cast<size_t>(t);
    int32_t nb[3];
    double det[3];
    for (int k = 0; k < 3; ++k) {
      nb[k] = Tri(r[2 * k + 1]);
      const int32_t* q = H.data() + 8 * static_cast<size_t>(nb[k]);
      det[k] = CircleDet(q[0], q[2], q[4], px, py);
    }
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t h = Half(t, k);
      const int32_t n = nb[k];
      const int32_t m = Mark(n);
      if (m == fStamp) continue;
      if (m != -fStamp && Conflict(n, p, det[k])) {
        Mark(n) = fStamp;
        fStack.push_back(n);
        // Its neighbours are tested when it comes off the stack: their
        // records, scattered over the mesh, are fetched meanwhile.
        FetchNeighbours(n);
      } else {
        Mark(n) = -fStamp;
        fBorder.push_back(h);
      }
    }
  }
  // The border read before any slot is written over: start, end, the
  // triangle beyond and whether the edge is fixed.
  std::vector<TSide>& sides = fSides;
  sides.clear();
  for (const int32_t h : fBorder)
    sides.push_back({H[2 * static_cast<size_t>(h)], H[2 * static_cast<size_t>(Next(h))], H[2 * static_cast<size_t>(h) + 1],
                     static_cast<uint8_t>(Fixed(h))});
  std::vector<int32_t>& made = fMade;
  made.clear();
  for (size_t i = 0; i < sides.size(); ++i) {
    const int32_t s = i < fCavity.size() ? fCavity[i] : NewTriangle();
    const TSide& d = sides[i];
    const size_t b3 = static_cast<size_t>(Half(s, 0));
    H[2 * static_cast<size_t>(b3)] = d.a;
    H[2 * static_cast<size_t>(b3 + 1)] = d.b;
    H[2 * static_cast<size_t>(b3 + 2)] = p;
    H[2 * static_cast<size_t>(b3) + 1] = d.out;
    H[2 * static_cast<size_t>(d.out) + 1] = static_cast<int32_t>(b3);
    H[2 * static_cast<size_t>(b3) + 6] = 0;        // stamp
    H[2 * static_cast<size_t>(b3) + 7] = d.fixed;  // only side 0 may be a constraint
    fLink[static_cast<size_t>(d.a)] = s;
    fOut[static_cast<size_t>(d.a)] = static_cast<int32_t>(b3);
    made.push_back(s);
  }
  for (const int32_t s : made) {
    const size_t b3 = static_cast<size_t>(Half(s, 0));
    const int32_t n = fLink[static_cast<size_t>(H[2 * static_cast<size_t>(b3 + 1)])];
    H[2 * static_cast<size_t>(b3 + 1) + 1] = Half(n, 2);
    H[2 * static_cast<size_t>(Half(n, 2)) + 1] = static_cast<int32_t>(b3 + 1);
    if (H[2 * static_cast<size_t>(b3)] != 0 && H[2 * static_cast<size_t>(b3 + 1)] != 0) fLast = s;
  }
  fOut[static_cast<size_t>(p)] = Half(made.front(), 2);
  return true;
}

namespace {

// The curve's digits four levels at a time. The state says how the rest of
// the square is turned: bit 0 x and y swapped, bit 1 both mirrored. Entry
// (state, 4 bits of x, 4 bits of y) gives 8 bits of the position and the
// next state, so that no branch depends on the coordinates.
struct THilbertTable {
  uint16_t t[4 * 256] = {};
  constexpr THilbertTable() {
    for (uint32_t st = 0; st < 4; ++st)
      for (uint32_t xb = 0; xb < 16; ++xb)
        for (uint32_t yb = 0; yb < 16; ++yb) {
          uint32_t s = st, d = 0;
          for (int l = 3; l >= 0; --l) {
            uint32_t bx = (xb >> l) & 1, by = (yb >> l) & 1;
            if (s & 1) std::swap(bx, by);
            if (s & 2) {
              bx ^= 1;
              by ^= 1;
            }
            d = d << 2 | ((3 * bx) ^ by);
            if (by == 0) s ^= bx == 1 ? 3 : 1;
          }
          t[st << 8 | xb << 4 | yb] = static_cast<uint16_t>(d | s << 8);
        }
  }
};

// Made by the compiler: nothing to do at start-up.
constexpr THilbertTable kHilbert;

}  // namespace

uint32_t HilbertIndex(uint32_t x, uint32_t y) {
  uint32_t s = 0, d = 0;
  for (int sh = 12; sh >= 0; sh -= 4) {
    const uint32_t e = kHilbert.t[s << 8 | ((x >> sh) & 15) << 4 | ((y >> sh) & 15)];
    d = d << 8 | (e & 255);
    s = e >> 8;
  }
  return d;
}

bool TInsertion::Build(const TElPoint* Points, int32_t N, const std::function<bool()>& Tick) {
  Stopped = false;
  fTris = 0;
  fStamp = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool first = true;
  int32_t live = 0;
  for (int32_t p = 1; p <= N; ++p) {
    const TElPoint& q = Points[p];
    if (q.Tag <= 0) continue;
    const double x = q.X, y = q.Y;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (first) {
      x0 = x1 = x;
      y0 = y1 = y;
      first = false;
    }
    x0 = std::min(x0, x);
    x1 = std::max(x1, x);
    y0 = std::min(y0, y);
    y1 = std::max(y1, y);
    ++live;
  }
  if (live < 3) return false;
  // Half-edge numbers (four to a triangle, 2 live + 8 triangles at most)
  // stay within int32_t; beyond, the caller's front builds.
  if (live > (std::numeric_limits<int32_t>::max() / 4 - 8) / 2) return false;
  {
    // Every difference of two coordinates rounds to at most m, every
    // product of two to at most m * m (rounding keeps order), so the
    // permanents the plain formulas would bound stay below 2 m^2 and
    // 12 m^4; a little is added for the rounding of m itself.
    const double m = std::max(x1 - x0, y1 - y0);
    const double m2 = m * m;
    fOrientStatic = std::isfinite(m2) ? kOrientBound * 2 * m2 * 1.001 : std::numeric_limits<double>::infinity();
    const double m4 = 12 * m2 * m2;
    fCircleStatic = std::isfinite(m4) ? kCircleBound * m4 * 1.001 : std::numeric_limits<double>::infinity();
  }
  // Points along a Hilbert curve: each one lands next to the last.
  TStore<uint64_t> keys;
  keys.reserve(static_cast<size_t>(live));
  const double sx = x1 > x0 ? 65535.0 / (x1 - x0) : 0, sy = y1 > y0 ? 65535.0 / (y1 - y0) : 0;
  for (int32_t p = 1; p <= N; ++p) {
    if (Points[p].Tag <= 0) continue;
    const uint32_t qx = static_cast<uint32_t>((Points[p].X - x0) * sx);
    const uint32_t qy = static_cast<uint32_t>((Points[p].Y - y0) * sy);
    keys.push_back(static_cast<uint64_t>(HilbertIndex(std::min(qx, 65535u), std::min(qy, 65535u))) << 32 |
                   static_cast<uint32_t>(p));
  }
  {
    // By the curve position (the high half), two passes of 16 bits.
    TStore<uint64_t> tmp(keys.size());
    std::vector<uint32_t> count(65537);
    for (const int shift : {32, 48}) {
      std::fill(count.begin(), count.end(), 0u);
      for (const uint64_t k : keys) ++count[((k >> shift) & 0xffff) + 1];
      for (size_t i = 1; i < count.size(); ++i) count[i] += count[i - 1];
      for (const uint64_t k : keys) tmp[count[(k >> shift) & 0xffff]++] = k;
      keys.swap(tmp);
    }
  }
  // Point i (1-based) of the curve is the caller's orig[i].
  std::vector<int32_t, TNoInitAlloc<int32_t>> orig(static_cast<size_t>(live) + 1);
  orig[0] = 0;
  fXY.resize(2 * (static_cast<size_t>(live) + 1));
  fXY[0] = fXY[1] = 0;
  for (int32_t i = 1; i <= live; ++i) {
    const int32_t p = static_cast<int32_t>(keys[static_cast<size_t>(i - 1)] & 0xffffffffu);
    orig[static_cast<size_t>(i)] = p;
    fXY[2 * static_cast<size_t>(i)] = Points[p].X;
    fXY[2 * static_cast<size_t>(i) + 1] = Points[p].Y;
  }
  TStore<uint64_t>().swap(keys);
  fOut.assign(static_cast<size_t>(live) + 1, -1);
  fLink.resize(static_cast<size_t>(live) + 1);
  // The insertion order: rounds, each in the curve's order, of a sample
  // that doubles from round to round (point i joins round k with
  // probability 2^-(k+1), by a fixed hash). Each round lands in a mesh
  // that already spans the whole field, so a new point meets few, well
  // shaped triangles instead of the long ones along the hull of a region
  // half filled; within a round each point still follows the last.
  std::vector<int32_t, TNoInitAlloc<int32_t>> order(static_cast<size_t>(live));
  {
    constexpr int kRounds = 24;
    auto round = [](int32_t i) {
      const uint64_t h = (static_cast<uint64_t>(i) + 0x9e3779b97f4a7c15ull) * 0xbf58476d1ce4e5b9ull;
      const uint32_t r = static_cast<uint32_t>(h >> 32) | (1u << (kRounds - 1));
      return kRounds - 1 - __builtin_ctz(r);  // 0 first, the largest last
    };
    uint32_t count[kRounds + 1] = {};
    for (int32_t i = 1; i <= live; ++i) ++count[round(i) + 1];
    for (int k = 1; k <= kRounds; ++k) count[k] += count[k - 1];
    for (int32_t i = 1; i <= live; ++i) order[count[round(i)]++] = i;
  }
  // The first triangle: the first two points and the first one off their line.
  const int32_t a = order[0], b = order[1];
  if (PX(a) == PX(b) && PY(a) == PY(b)) return false;
  size_t third = 2;
  while (third < order.size() && Orient(a, b, order[third]) == 0) ++third;
  if (third == order.size()) return false;
  int32_t v[3] = {a, b, order[third]};
  if (Orient(a, b, v[2]) < 0) std::swap(v[1], v[2]);
  // A triangulation of n points and the point at infinity has 2n - 2
  // triangles.
  const size_t cap = 2 * static_cast<size_t>(live) + 8;
  H.resize(8 * cap);
  const int32_t t0 = NewTriangle();
  for (int k = 0; k < 3; ++k) H[2 * static_cast<size_t>(Half(t0, k))] = v[k];
  int32_t g[3];
  for (int k = 0; k < 3; ++k) g[k] = NewTriangle();
  for (int k = 0; k < 3; ++k) {
    // Ghost k holds edge v[k + 1] -> v[k], then v[k] -> 0 and 0 -> v[k + 1].
    const int32_t u = v[k], w = v[(k + 1) % 3];
    const size_t b3 = static_cast<size_t>(Half(g[k], 0));
    H[2 * static_cast<size_t>(b3)] = w;
    H[2 * static_cast<size_t>(b3 + 1)] = u;
    H[2 * static_cast<size_t>(b3 + 2)] = 0;
    H[2 * static_cast<size_t>(b3) + 1] = Half(t0, k);
    H[2 * static_cast<size_t>(Half(t0, k)) + 1] = static_cast<int32_t>(b3);
    fOut[static_cast<size_t>(u)] = Half(t0, k);
  }
  for (int k = 0; k < 3; ++k) {
    // 0 -> v[k + 1] of ghost k meets v[k + 1] -> 0 of ghost k + 1.
    const int32_t n = g[(k + 1) % 3];
    H[2 * static_cast<size_t>(Half(g[k], 2)) + 1] = Half(n, 1);
    H[2 * static_cast<size_t>(Half(n, 1)) + 1] = Half(g[k], 2);
  }
  fLast = t0;
  for (size_t i = 2; i < order.size(); ++i) {
    if (i == third) continue;
    if (!Insert(order[i])) return false;
    if ((i & 0xffff) == 0 && Tick && !Tick()) {
      Stopped = true;
      return false;
    }
  }
  // The triangles renumbered along the curve (by their first vertex on
  // it), so that those who read the mesh by neighbours find them close in
  // memory; and back to the caller's point numbers.
  const int32_t nt = fTris;
  std::vector<int32_t, TNoInitAlloc<int32_t>> slot(static_cast<size_t>(nt));
  {
    TStore<int32_t> count(static_cast<size_t>(live) + 2);
    std::fill(count.begin(), count.end(), 0);
    auto key = [&](int32_t t) {
      const int32_t* v = H.data() + 8 * static_cast<size_t>(t);
      uint32_t m = static_cast<uint32_t>(v[0]) - 1;  // 0, the point at infinity, last
      m = std::min(m, static_cast<uint32_t>(v[2]) - 1);
      m = std::min(m, static_cast<uint32_t>(v[4]) - 1);
      return static_cast<size_t>(m) + 1;
    };
    for (int32_t t = 0; t < nt; ++t) ++count[key(t)];
    int32_t at = 0;
    for (size_t k = 0; k < count.size(); ++k) {
      const int32_t c = count[k];
      count[k] = at;
      at += c;
    }
    for (int32_t t = 0; t < nt; ++t) slot[static_cast<size_t>(t)] = count[key(t)]++;
  }
  {
    TStore<int32_t> h2(H.size());
    for (int32_t t = 0; t < nt; ++t) {
      const size_t from = 8 * static_cast<size_t>(t), to = 8 * static_cast<size_t>(slot[static_cast<size_t>(t)]);
      for (int k = 0; k < 3; ++k) {
        const int32_t twin = H[from + 2 * k + 1];
        h2[to + 2 * k] = orig[static_cast<size_t>(H[from + 2 * k])];
        h2[to + 2 * k + 1] = Half(slot[static_cast<size_t>(Tri(twin))], twin & 3);
      }
      h2[to + 6] = 0;
      h2[to + 7] = H[from + 7];
    }
    H.swap(h2);
  }
  TStore<int32_t> out(static_cast<size_t>(N) + 1);
  std::fill(out.begin(), out.end(), -1);
  for (int32_t i = 1; i <= live; ++i) {
    const int32_t h = fOut[static_cast<size_t>(i)];
    out[static_cast<size_t>(orig[static_cast<size_t>(i)])] = Half(slot[static_cast<size_t>(Tri(h))], h & 3);
  }
  fOut.swap(out);
  fXY.resize(2 * (static_cast<size_t>(N) + 1));
  for (int32_t p = 1; p <= N; ++p) {
    fXY[2 * static_cast<size_t>(p)] = Points[p].X;
    fXY[2 * static_cast<size_t>(p) + 1] = Points[p].Y;
  }
  return true;
}

int32_t TInsertion::FindHalfEdge(int32_t U, int32_t V) const {
  const int32_t h0 = fOut[static_cast<size_t>(U)];
  if (h0 < 0) return -1;
  int32_t h = h0;
  for (int guard = 0; guard < 1 << 20; ++guard) {
    if (H[2 * static_cast<size_t>(Next(h))] == V) return h;
    h = H[2 * static_cast<size_t>(Prev(h)) + 1];
    if (h == h0) return -1;
  }
  return -1;
}

// Turns the diagonal of the two triangles at h (a -> b, left a b c,
// right b a d) into c - d: the triangles become c a d and d b c.
void TInsertion::Flip(int32_t h) {
  const int32_t g = H[2 * static_cast<size_t>(h) + 1];
  const int32_t t1 = Tri(h), t2 = Tri(g);
  const int32_t a = H[2 * static_cast<size_t>(h)], b = H[2 * static_cast<size_t>(Next(h))];
  const int32_t c = H[2 * static_cast<size_t>(Prev(h))], d = H[2 * static_cast<size_t>(Prev(g))];
  const int32_t obc = H[2 * static_cast<size_t>(Next(h)) + 1], oca = H[2 * static_cast<size_t>(Prev(h)) + 1];
  const int32_t oad = H[2 * static_cast<size_t>(Next(g)) + 1], odb = H[2 * static_cast<size_t>(Prev(g)) + 1];
  const bool fbc = Fixed(Next(h)), fca = Fixed(Prev(h));
  const bool fad = Fixed(Next(g)), fdb = Fixed(Prev(g));
  const int32_t p = Half(t1, 0), q = Half(t2, 0);
  auto set = [&](int32_t e, int32_t from, int32_t out, bool fixed) {
    H[2 * static_cast<size_t>(e)] = from;
    H[2 * static_cast<size_t>(e) + 1] = out;
    H[2 * static_cast<size_t>(out) + 1] = e;
    SetFixed(e, fixed);
  };
  set(p, c, oca, fca);
  set(p + 1, a, oad, fad);
  set(q, d, odb, fdb);
  set(q + 1, b, obc, fbc);
  H[2 * static_cast<size_t>(p + 2)] = d;
  H[2 * static_cast<size_t>(q + 2)] = c;
  H[2 * static_cast<size_t>(p + 2) + 1] = q + 2;
  H[2 * static_cast<size_t>(q + 2) + 1] = p + 2;
  SetFixed(p + 2, false);
  SetFixed(q + 2, false);
  fOut[static_cast<size_t>(c)] = p;
  fOut[static_cast<size_t>(a)] = p + 1;
  fOut[static_cast<size_t>(d)] = q;
  fOut[static_cast<size_t>(b)] = q + 1;
}

int32_t TInsertion::Constrain(int32_t U, int32_t V) {
  if (U == V || fOut[static_cast<size_t>(U)] < 0 || fOut[static_cast<size_t>(V)] < 0) return -1;
  auto fix = [&](int32_t h) {
    SetFixed(h, true);
    SetFixed(H[2 * static_cast<size_t>(h) + 1], true);
    return h;
  };
  if (const int32_t h = FindHalfEdge(U, V); h >= 0) return fix(h);
  // The triangle at U that the segment leaves through its far side.
  int32_t cross = -1;
  {
    const int32_t h0 = fOut[static_cast<size_t>(U)];
    int32_t h = h0;
    for (int guard = 0; guard < 1 << 20; ++guard) {
      const int32_t x = H[2 * static_cast<size_t>(Next(h))], y = H[2 * static_cast<size_t>(Prev(h))];
      if (x != 0 && y != 0) {
        const int ox = Orient(U, x, V), oy = Orient(U, y, V);
        // A vertex on the segment: the constraint would pass through it.
        if (ox == 0 && Orient(U, V, x) == 0) {
          const double dot = (PX(x) - PX(U)) * (PX(V) - PX(U)) +
                             (PY(x) - PY(U)) * (PY(V) - PY(U));
          if (dot > 0) return -1;
        }
        if (ox > 0 && oy < 0) {
          cross = Next(h);
          break;
        }
      }
      h = H[2 * static_cast<size_t>(Prev(h)) + 1];
      if (h == h0) break;
    }
  }
  if (cross < 0) return -1;
  // The edges crossed, each as its end right of U -> V and its end left.
  std::deque<std::pair<int32_t, int32_t>> crossed;
  for (int guard = 0;; ++guard) {
    if (guard > 1 << 22 || Fixed(cross)) return -1;
    crossed.push_back({H[2 * static_cast<size_t>(cross)], H[2 * static_cast<size_t>(Next(cross))]});
    const int32_t g = H[2 * static_cast<size_t>(cross) + 1];
    const int32_t w = H[2 * static_cast<size_t>(Prev(g))];
    if (w == V) break;
    if (w == 0) return -1;
    const int o = Orient(U, V, w);
    if (o == 0) return -1;
    cross = o > 0 ? Next(g) : Prev(g);
  }
  // Flip the crossed edges away (each convex pair in turn), keeping the new
  // diagonals that cross no more.
  auto properCross = [&](int32_t c, int32_t d) {
    const int o1 = Orient(U, V, c), o2 = Orient(U, V, d);
    if (!((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0))) return false;
    const int o3 = Orient(c, d, U), o4 = Orient(c, d, V);
    return (o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0);
  };
  std::vector<std::pair<int32_t, int32_t>> made;
  size_t stall = 0;
  while (!crossed.empty()) {
    const auto [u, v] = crossed.front();
    crossed.pop_front();
    const int32_t h = FindHalfEdge(u, v);
    if (h < 0) return -1;
    const int32_t c = H[2 * static_cast<size_t>(Prev(h))];
    const int32_t d = H[2 * static_cast<size_t>(Prev(H[2 * static_cast<size_t>(h) + 1]))];
    if (c == 0 || d == 0) return -1;
    const int o1 = Orient(c, d, u), o2 = Orient(c, d, v);
    if (!((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0))) {
      crossed.push_back({u, v});
      if (++stall > 4 * crossed.size() + 16) return -1;
      continue;
    }
    stall = 0;
    Flip(h);
    if (properCross(c, d))
      crossed.push_back({c, d});
    else
      made.push_back({c, d});
  }
  // Empty circles again around the new edges.
  for (int round = 0; round < 1 << 16; ++round) {
    bool again = false;
    for (auto& [u, v] : made) {
      if ((u == U && v == V) || (u == V && v == U)) continue;
      const int32_t h = FindHalfEdge(u, v);
      if (h < 0) return -1;
      if (Fixed(h)) continue;
      const int32_t c = H[2 * static_cast<size_t>(Prev(h))];
      const int32_t d = H[2 * static_cast<size_t>(Prev(H[2 * static_cast<size_t>(h) + 1]))];
      if (c == 0 || d == 0) continue;
      if (InCircle(u, v, c, d) > 0) {
        Flip(h);
        u = c;
        v = d;
        again = true;
      }
    }
    if (!again) break;
  }
  const int32_t h = FindHalfEdge(U, V);
  return h >= 0 ? fix(h) : -1;
}

}  // namespace tin_detail
