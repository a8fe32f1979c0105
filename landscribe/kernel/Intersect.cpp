#include "landscribe/kernel/Intersect.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "platform/sys/bigmem.h"

namespace {

constexpr int32_t kMaxFrames = 1000;
constexpr int32_t kMinMemAdd = 10;
// The lists double until they are very large: a fixed step would move the
// whole list again every step, which for millions of points costs more than
// the search.
constexpr int32_t kMaxMemAdd = 1 << 26;
constexpr double kMemKoef = 1.0;
constexpr double kDoubleMax = std::numeric_limits<double>::max();

template <class T>
[[nodiscard]] bool GrowArray(T*& arr, int32_t& mem, int32_t need) {
  if (need <= mem) return true;
  int32_t newMem = mem;
  if (!CalcCountMem(need, mem, newMem, kMinMemAdd, kMaxMemAdd, kMemKoef)) return true;
  void* p = cont_detail::ReallocBlock(arr, newMem, sizeof(T));
  if (!p && newMem > need) {  // room for the doubling refused: the least step then
    newMem = need > INT32_MAX - kMinMemAdd ? INT32_MAX : need + kMinMemAdd;
    p = cont_detail::ReallocBlock(arr, newMem, sizeof(T));
  }
  if (!p) return false;
  arr = static_cast<T*>(p);
  mem = newMem;
  return true;
}

[[nodiscard]] inline bool SameXY(const TPointDouble& a, const TPointDouble& b) { return a.X == b.X && a.Y == b.Y; }

// SameValue and ClassifyPointSegment of GeomUnit, written out here so that
// the search, which asks them up to four times a pair, has them inline; the
// arithmetic is the same to the bit.
[[nodiscard]] inline bool NearlySame(double A, double B) {
  const double eps = std::max(1e-12 * std::min(std::fabs(A), std::fabs(B)), 1e-12);
  return std::fabs(A - B) <= eps;
}
inline int32_t PointOnSegmentClass(double X, double Y, double XA, double YA, double XB, double YB) {
  if (NearlySame(X, XA) && NearlySame(Y, YA)) return 6;
  if (NearlySame(X, XB) && NearlySame(Y, YB)) return 7;
  const double s = (XB - XA) * (Y - YA) - (X - XA) * (YB - YA);
  if (s > 0) return 1;
  if (s < 0) return 2;
  if ((XB - XA) * (X - XA) < 0 || (YB - YA) * (Y - YA) < 0) return 4;
  const double ap = (X - XA) * (X - XA) + (Y - YA) * (Y - YA);
  const double ab = (XB - XA) * (XB - XA) + (YB - YA) * (YB - YA);
  return ap > ab ? 3 : 5;
}

// The 15-digit rounding read back from its text: sign, mantissa digits and
// decimal exponent, packed as CrossingCoordKey packs them.
uint64_t KeyFromText(double V) {
  char buf[40];
  const char* e = std::to_chars(buf, buf + sizeof buf, V, std::chars_format::general, 15).ptr;
  const uint64_t sign = std::signbit(V) ? 1 : 0;
  if (std::isnan(V)) return uint64_t(1) << 63 | sign << 62 | uint64_t(1023) << 50 | 2;
  if (std::isinf(V)) return uint64_t(1) << 63 | sign << 62 | uint64_t(1023) << 50 | 1;
  uint64_t m = 0;
  int digits = 0, before = 0, lead = 0, exp10 = 0;
  bool point = false;
  for (const char* c = buf; c != e; ++c) {
    if (*c == '-') continue;
    if (*c == '.') {
      point = true;
      continue;
    }
    if (*c == 'e') {
      std::from_chars(c + 1 + (c[1] == '+'), e, exp10);
      break;
    }
    if (!point) ++before;
    if (digits == 0 && *c == '0') {
      ++lead;
      continue;
    }
    m = m * 10 + uint64_t(*c - '0');
    ++digits;
  }
  if (digits == 0) return uint64_t(1) << 63 | sign << 62;  // a zero keeps its sign, as its text does
  for (; digits < 15; ++digits) m *= 10;
  const int dexp = before - 1 + exp10 - lead;
  return uint64_t(1) << 63 | sign << 62 | uint64_t(dexp + 400) << 50 | m;
}

}  // namespace

uint64_t CrossingCoordKey(double V) {
  // Powers of ten held exactly by a double.
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const double a = std::fabs(V);
  if (!(a >= 1e-7 && a < 1e22)) return KeyFromText(V);
  // The decimal exponent from the binary one (floor of log10 2 times it),
  // set right below by the scaled value itself.
  // The binary exponent as frexp gives it (a is a normal number here),
  // read from the bits.
  uint64_t abits;
  std::memcpy(&abits, &a, sizeof abits);
  const int be = int(abits >> 52 & 0x7FF) - 1022;
  int e = ((be - 1) * 78913) >> 18;
  auto scaled = [&](int d) { return 14 - d >= 0 ? a * kPow10[14 - d] : a / kPow10[d - 14]; };
  double sc = scaled(e);
  if (sc >= 1e15) sc = scaled(++e);
  else if (sc < 1e14) sc = scaled(--e);
  if (!(sc >= 1e14 && sc < 1e15)) return KeyFromText(V);
  // sc is the true scaled value rounded once; the rounding's error, which
  // a fused product gives exactly, tells on which side of sc the true value
  // lies. Its last place here is at most 1/8, so sc's distance from the
  // half-way point is a whole number of last places and outweighs that
  // error (at most half a place) unless it is zero: then the error's sign
  // decides, and an exact tie is left to the text.
  uint64_t m = uint64_t(sc);
  const double d = (sc - double(m)) - 0.5;
  double side = d;
  if (d == 0) {
    side = 14 - e >= 0 ? std::fma(a, kPow10[14 - e], -sc) : std::fma(-sc, kPow10[e - 14], a);
    if (side == 0) return KeyFromText(V);
  }
  if (side > 0) ++m;
  if (m == 1000000000000000ull) m /= 10, ++e;
  const uint64_t sign = std::signbit(V) ? 1 : 0;
  return uint64_t(1) << 63 | sign << 62 | uint64_t(e + 400) << 50 | m;
}

// The keys of the crossing points met in one run, each with the lines
// (group and the exact bytes of the line number) it has been filed for.
//
// The table holds only a tag of the hash and the number of the point's
// record. Most points are met once, and in a long line the table is far
// larger than the caches: a small bit filter (two bits a point) tells most
// new points at once, and a new point goes into the table only some points
// later, its slot fetched meanwhile; until then it waits in a short queue
// that every lookup searches first. Only what was filed is emptied between
// runs.
struct TIntersect::PointKeys {
  static constexpr size_t kQueue = 16;
  struct Rec {
    uint64_t kx, ky, hash;
    uint32_t slot;  // kNoSlot while it waits in the queue
    int32_t lines;  // first of its lines, -1 none
  };
  static constexpr uint32_t kNoSlot = 0xFFFFFFFFu;
  struct LineRec {
    uint64_t idBits;
    int32_t group;
    int32_t next;
  };
  std::vector<uint64_t> slots;  // 0 free, else tag << 32 | (record + 1)
  std::vector<Rec> recs;
  std::vector<LineRec> lines;
  std::vector<uint64_t> filter;  // bits, a power of two of them
  size_t queued = 0;             // the last `queued` records wait

  static uint64_t Hash(uint64_t kx, uint64_t ky) {
    uint64_t h = kx * 0x9E3779B97F4A7C15ull ^ (ky + 0x7F4A7C159E3779B9ull + (kx << 6) + (kx >> 2));
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
  }
  // The two filter bits of a hash (from bits the table index does not use
  // first).
  size_t Bit1(uint64_t h) const { return size_t(h >> 20) & (filter.size() * 64 - 1); }
  size_t Bit2(uint64_t h) const { return size_t(h >> 42 | h << 22) & (filter.size() * 64 - 1); }
  [[nodiscard]] bool Has(size_t b) const { return filter[b >> 6] >> (b & 63) & 1; }
  void Set(size_t b) { filter[b >> 6] |= uint64_t(1) << (b & 63); }

  void Clear() {
    for (const Rec& r : recs) {
      if (r.slot != kNoSlot) slots[r.slot] = 0;
      filter[Bit1(r.hash) >> 6] = 0;
      filter[Bit2(r.hash) >> 6] = 0;
    }
    recs.clear();
    lines.clear();
    queued = 0;
  }
  void Put(size_t r) {
    const size_t mask = slots.size() - 1;
    size_t i = size_t(recs[r].hash) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = (recs[r].hash >> 32 << 32) | uint64_t(r + 1);
    recs[r].slot = uint32_t(i);
  }
  // A table (and filter) twice as large with every record in it, the
  // waiting ones too.
  void Grow() {
    slots.assign(std::max<size_t>(slots.size() * 2, 1024), 0);
    filter.assign(slots.size() / 8, 0);  // 8 bits a slot: 16 a point at most
    for (size_t r = 0; r < recs.size(); ++r) {
      Put(r);
      Set(Bit1(recs[r].hash));
      Set(Bit2(recs[r].hash));
    }
    queued = 0;
  }
  // The record of the point; New tells whether it was made now.
  size_t Find(const TPointDouble& P, bool& New) {
    if ((recs.size() + 1) * 2 > slots.size()) Grow();
    const uint64_t kx = CrossingCoordKey(P.X), ky = CrossingCoordKey(P.Y);
    const uint64_t h = Hash(kx, ky);
    const size_t b1 = Bit1(h), b2 = Bit2(h);
    if (Has(b1) && Has(b2)) {
      for (size_t r = recs.size() - queued; r < recs.size(); ++r)
        if (recs[r].kx == kx && recs[r].ky == ky) {
          New = false;
          return r;
        }
      const uint64_t tag = h >> 32 << 32;
      const size_t mask = slots.size() - 1;
      for (size_t i = size_t(h) & mask; slots[i] != 0; i = (i + 1) & mask) {
        if ((slots[i] & ~uint64_t(0xFFFFFFFF)) != tag) continue;
        const size_t r = size_t(uint32_t(slots[i])) - 1;
        if (recs[r].kx == kx && recs[r].ky == ky) {
          New = false;
          return r;
        }
      }
    }
    Set(b1);
    Set(b2);
    __builtin_prefetch(&slots[size_t(h) & (slots.size() - 1)], 1);
    recs.push_back(Rec{kx, ky, h, kNoSlot, -1});
    if (queued == kQueue) Put(recs.size() - 1 - kQueue);
    else ++queued;
    New = true;
    return recs.size() - 1;
  }
  // Files the point of record r for the line; false when it was already.
  [[nodiscard]] bool AddLine(size_t r, int32_t group, double lineID) {
    uint64_t bits;
    std::memcpy(&bits, &lineID, sizeof bits);
    for (int32_t k = recs[r].lines; k >= 0; k = lines[size_t(k)].next)
      if (lines[size_t(k)].group == group && lines[size_t(k)].idBits == bits) return false;
    lines.push_back(LineRec{bits, group, recs[r].lines});
    recs[r].lines = int32_t(lines.size() - 1);
    return true;
  }
};

// What the search needs of one edge, read from its record when the edge is
// examined. Its ends are read from the point records (n1, n2).
struct TIntersect::EdgeInfo {
  double lineID;
  int32_t n1, n2;  // n2 is also the end point's number
  int32_t group;
  int32_t loc;  // vertex position of the end in the caller's metric
  bool endFlag;
  bool valid;
  // The pair of this edge and the next one (in that order) records
  // nothing: they follow each other along a line and neither far end lies
  // on the other's line (SettledNeighbours). Most pairs a line's edges
  // make are such; known once per edge (fWorkSettled), they are passed
  // over unread.
  bool settledNext;
};

namespace {

// The whole number a line identifier is compared by (made where it is read
// rather than kept with every edge, so that the record stays small).
[[nodiscard]] inline int64_t LineRound(double LineID) { return int64_t(std::nearbyint(LineID)); }

// Whether neighbours along one part (E1's end is E2's start or the other
// way round, edges of one line) are settled by the two cross products of
// the far ends: a point off the other edge's line (a product that is a
// number other than zero) is not strictly inside that edge, and the shared
// vertex is an end of both, so the pair records nothing. A far end equal to
// an end of the other edge makes its product exactly zero (the two terms
// are the same product), so no other test of the pair would record
// anything either.
// The first edge runs p1a-p1b, the second p2a-p2b; fwd: the first's end is
// the second's start.
[[nodiscard]] inline bool SettledNeighbours(const TPointDouble& p1a, const TPointDouble& p1b, const TPointDouble& p2a,
                                            const TPointDouble& p2b, bool fwd) {
  const TPointDouble &u = fwd ? p1a : p1b, &w = fwd ? p2b : p2a;
  const double su = (p2b.X - p2a.X) * (u.Y - p2a.Y) - (u.X - p2a.X) * (p2b.Y - p2a.Y);
  const double sw = (p1b.X - p1a.X) * (w.Y - p1a.Y) - (w.X - p1a.X) * (p1b.Y - p1a.Y);
  return su != 0 && sw != 0 && std::isfinite(su) && std::isfinite(sw);
}

// The points a pair of edges whose boxes meet has in common, once its
// settled neighbours are passed over: the edges the same (one point), ends
// shared by two line ends (none), an end of one on the other, or else the
// crossing of two edges apart. OnSeg(p, a, b, endsToo) tells whether p lies
// on a-b (its ends too when asked); Record(P) takes each point found.
template <class OnSeg, class Record>
[[gnu::always_inline]] inline void ExaminePairEnds(const TPointDouble& p1a, const TPointDouble& p1b,
                                                   const TPointDouble& p2a, const TPointDouble& p2b, bool Neighbours,
                                                   bool BothLineEnds, OnSeg onSeg, Record record) {
  if ((SameXY(p1a, p2a) && SameXY(p1b, p2b)) || (SameXY(p1a, p2b) && SameXY(p1b, p2a))) {
    record(p1a);
    return;
  }
  const bool shareEnd = SameXY(p1a, p2a) || SameXY(p1b, p2b) || SameXY(p1a, p2b) || SameXY(p1b, p2a);
  if (BothLineEnds && shareEnd) return;
  if (Neighbours) {
    // A neighbour left for these tests: a far end on the other edge's
    // line.
    if (onSeg(p1a, p2a, p2b, false)) record(p1a);
    else if (onSeg(p1b, p2a, p2b, false)) record(p1b);
    else if (onSeg(p2a, p1a, p1b, false)) record(p2a);
    else if (onSeg(p2b, p1a, p1b, false)) record(p2b);
    return;
  }
  bool any = false;
  if (onSeg(p1a, p2a, p2b, true)) any = true, record(p1a);
  if (onSeg(p1b, p2a, p2b, true)) any = true, record(p1b);
  if (onSeg(p2a, p1a, p1b, true)) any = true, record(p2a);
  if (onSeg(p2b, p1a, p1b, true)) any = true, record(p2b);
  if (!any) {
    // No end of either edge is on the other, so none equals an end of
    // the other (the ends' classes 6 and 7 are that test).
    TPointDouble P;
    if (CrossSegmentsApart(p1a, p1b, p2a, p2b, P)) record(P);
  }
}

}  // namespace

void ExchangeByte(uint8_t& A, uint8_t& B) { std::swap(A, B); }
void ExchangeInt(int32_t& A, int32_t& B) { std::swap(A, B); }
void ExchangeDouble(double& A, double& B) { std::swap(A, B); }
void ExchangePointDouble(TPointDouble& A, TPointDouble& B) {
  const TPointDouble t = A;
  A = B;
  B = t;
}
void ExchangeString(std::string& A, std::string& B) { A.swap(B); }

TIntersect::TIntersect() : fKeys(std::make_unique<PointKeys>()) { Clear(); }

TIntersect::~TIntersect() {
  Clear();
  cont_detail::FreeBlock(fSpisPoints.Point);
  cont_detail::FreeBlock(fSpisEdges.Edges);
  cont_detail::FreeBlock(fEdgeFrameBlock);
  cont_detail::FreeBlock(fFrameEdgeItems);
}

const TIntersect::PointRec* TIntersect::GetPoint(int32_t n) const {
  return (n >= 1 && n <= fSpisPoints.NumbPoints) ? &fSpisPoints.Point[n - 1] : nullptr;
}

const TIntersect::EdgeRec* TIntersect::GetEdge(int32_t n) const {
  return (n >= 1 && n <= fSpisEdges.NumbEdges) ? &fSpisEdges.Edges[n - 1] : nullptr;
}

void TIntersect::FreeGrids() {
  // The blocks stay for the next grids (the destructor frees them): a
  // finder filled and searched many times a second would otherwise map
  // fresh memory every time.
  fSpisFramesEdges = TSpisFramesEdges{};
}

void TIntersect::ClearResults() {
  fSpisCross.Clear();
  fSpisCross1.Clear();
  fSpisCross2.Clear();
  fSpisCrossBuf.Clear();
  fSpisCrossID1.Clear();
  fSpisCrossID2.Clear();
  fSpisCrossInd1.Clear();
  fSpisCrossInd2.Clear();
  fSpisCrossLoc1.Clear();
  fSpisCrossLoc2.Clear();
  fSpisCrossSort.Clear();
  fSpisCrossIndSort.Clear();
  fSpisCrossSortBuf1.Clear();
  fSpisCrossSortBuf2.Clear();
  fSpisCrossSortBufCurr.Clear();
  fKeys->Clear();
}

void TIntersect::Clear() {
  // The point and edge blocks are kept for the next lines (a finder is
  // cleared and filled again many times a second by the overlay); the
  // destructor frees them.
  fSpisPoints.NumbPoints = 0;
  fSpisEdges.NumbEdges = 0;
  fSpisEdges.NumbActEdge = 1;
  FreeGrids();
  fNfrX = fNfrY = 0;
  fLfrX = fLfrY = 0;
  fInvLfrX = fInvLfrY = 0;
  fNumbLine = 0;
  fOddPoints = false;
  fGabarit = TGabarit{kDoubleMax, kDoubleMax, -kDoubleMax, -kDoubleMax};
  ClearResults();
}

[[gnu::always_inline]] inline int32_t TIntersect::AddPoint(double X, double Y, int32_t Vertex) {
  // Room is made for a whole part ahead: the growth is only asked for when
  // that was refused.
  if (fSpisPoints.NumbPoints >= fSpisPoints.NumbPointsMem &&
      (fSpisPoints.NumbPoints == INT32_MAX ||
       !GrowArray(fSpisPoints.Point, fSpisPoints.NumbPointsMem, fSpisPoints.NumbPoints + 1)))
    return 0;
  const int32_t n = ++fSpisPoints.NumbPoints;
  fSpisPoints.Point[n - 1] = PointRec{X, Y, Vertex};
  // Far beyond any map, or not a number (which no extent holds).
  // Without branches: a point is filed for every vertex of every line.
  fOddPoints = fOddPoints | !(std::fabs(X) <= 1e150) | !(std::fabs(Y) <= 1e150);
  if (X < fGabarit.Xmin) fGabarit.Xmin = X;
  if (X > fGabarit.Xmax) fGabarit.Xmax = X;
  if (Y < fGabarit.Ymin) fGabarit.Ymin = Y;
  if (Y > fGabarit.Ymax) fGabarit.Ymax = Y;
  return n;
}

[[gnu::always_inline]] inline bool TIntersect::AddEdge(int32_t N1, int32_t N2, int32_t EndFlag, int32_t Group,
                                                      double LineID) {
  if (fSpisEdges.NumbEdges >= fSpisEdges.NumbEdgesMem &&
      (fSpisEdges.NumbEdges == INT32_MAX ||
       !GrowArray(fSpisEdges.Edges, fSpisEdges.NumbEdgesMem, fSpisEdges.NumbEdges + 1)))
    return false;
  fSpisEdges.Edges[fSpisEdges.NumbEdges++] = EdgeRec{N1, N2, Group, EndFlag, LineID};
  return true;
}

bool TIntersect::AddLine(const TPointDouble* Metric, const int32_t* ArrayCount, int32_t CountPoly,
                         [[maybe_unused]] double Attr, int32_t Group, int32_t IDObject) {
  if (CountPoly < 1 || !Metric || !ArrayCount) return false;
  fNumbLine = IDObject != 0 ? IDObject : fNumbLine + 1;
  const double lineID = fNumbLine;
  int64_t S = 0;
  for (int32_t p = 0; p < CountPoly; ++p) {
    const int32_t n = std::max(ArrayCount[p], 0);
    if (n >= 2) {
      // Room for the whole part at once (one step of the growth rule).
      if (int64_t(fSpisPoints.NumbPoints) + n <= INT32_MAX && int64_t(fSpisEdges.NumbEdges) + n <= INT32_MAX) {
        // Only room ahead: AddPoint and the edges grow and refuse on their own.
        (void)GrowArray(fSpisPoints.Point, fSpisPoints.NumbPointsMem, fSpisPoints.NumbPoints + n);
        (void)GrowArray(fSpisEdges.Edges, fSpisEdges.NumbEdgesMem, fSpisEdges.NumbEdges + n);
      }
      const TPointDouble* pts = Metric + S;
      const TPointDouble first = pts[0];
      const int32_t F = AddPoint(first.X, first.Y, int32_t(S + 1));
      if (F == 0) return false;
      int32_t prev = F;
      for (int32_t j = 2; j <= n; ++j) {
        const int32_t flag = (j == 2 || j == n) ? 1 : 0;
        const TPointDouble q = pts[j - 1];
        if (j == n && SameXY(q, first)) {
          if (!AddEdge(prev, F, flag, Group, lineID)) return false;
        } else {
          const int32_t k = AddPoint(q.X, q.Y, int32_t(S + j));
          if (k == 0 || !AddEdge(prev, k, flag, Group, lineID)) return false;
          prev = k;
        }
      }
    }
    S += n;
  }
  return true;
}

void TIntersect::ReserveForPoints(int64_t Points) {
  if (Points <= 0 || int64_t(fSpisPoints.NumbPoints) + Points > INT32_MAX ||
      int64_t(fSpisEdges.NumbEdges) + Points > INT32_MAX)
    return;
  // Only room ahead: a refusal leaves the lists as they were.
  (void)GrowArray(fSpisPoints.Point, fSpisPoints.NumbPointsMem, fSpisPoints.NumbPoints + int32_t(Points));
  (void)GrowArray(fSpisEdges.Edges, fSpisEdges.NumbEdgesMem, fSpisEdges.NumbEdges + int32_t(Points));
}

void TIntersect::SetupFrames(double cell) {
  const double w = fGabarit.Xmax - fGabarit.Xmin, h = fGabarit.Ymax - fGabarit.Ymin;
  fNfrX = int32_t(std::min(std::trunc(w / cell), double(kMaxFrames - 1))) + 1;
  fNfrY = int32_t(std::min(std::trunc(h / cell), double(kMaxFrames - 1))) + 1;
  fLfrX = w / fNfrX;
  fLfrY = h / fNfrY;
  fInvLfrX = 1 / fLfrX;
  fInvLfrY = 1 / fLfrY;
}

namespace {

// The frame (1..N) of a coordinate at distance D from the extent's start,
// frames L long: Trunc(D / L) + 1, held within 1..N (a distance that is not
// a number: 1). A product with 1 / L gives it unless that product lies
// within a hair of a whole number (or is no plain number), where the
// quotient itself decides.
inline int32_t FrameOf(double D, double L, double InvL, int32_t N) {
  const double q = D * InvL;
  if (q >= 0 && q < 2147483647.0) {
    const int64_t t = int64_t(q);
    const double f = q - double(t);
    if (f > 1e-9 && 1 - f > 1e-9) return t + 1 > N ? N : int32_t(t + 1);
  }
  const double fx = std::trunc(D / L) + 1;
  return !(fx >= 1) ? 1 : (fx > N ? N : int32_t(fx));
}

}  // namespace

[[gnu::always_inline]] inline void TIntersect::FramesOf(double X, double Y, int32_t& ix, int32_t& iy) const {
  // A coordinate that is not a number goes to the first frame.
  ix = FrameOf(X - fGabarit.Xmin, fLfrX, fInvLfrX, fNfrX);
  iy = FrameOf(Y - fGabarit.Ymin, fLfrY, fInvLfrY, fNfrY);
}

namespace {

// A block of at least Need elements, kept and grown in place of a fresh one
// for every grid; null when memory is refused (the block kept is intact).
template <class T>
T* KeptBlock(T*& Block, int64_t& Cap, int64_t Need) {
  Need = std::max<int64_t>(Need, 1);
  if (Need <= Cap) return Block;
  if (Need > INT32_MAX) return nullptr;
  void* p = cont_detail::ReallocBlock(Block, Need, sizeof(T));
  if (!p) return nullptr;
  Block = static_cast<T*>(p);
  Cap = Need;
  return Block;
}

}  // namespace

bool TIntersect::FilePoints() {
  const int32_t nf = fNfrX * fNfrY;
  const int32_t np = fSpisPoints.NumbPoints;
  std::vector<int32_t>& count = fWorkCount;
  std::vector<int32_t>& cellOf = fWorkCellOf;
  try {
    sys::ReserveLarge(count, size_t(nf));
    count.assign(size_t(nf), 0);
    sys::ReserveLarge(cellOf, size_t(np));
    cellOf.resize(size_t(np));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t i = 0; i < np; ++i) {
    int32_t ix, iy;
    FramesOf(fSpisPoints.Point[i].X, fSpisPoints.Point[i].Y, ix, iy);
    cellOf[size_t(i)] = ix - 1 + (iy - 1) * fNfrX;
    ++count[size_t(cellOf[size_t(i)])];
  }
  return true;
}

bool TIntersect::BuildEdgeGrid(bool WithInfo, bool FileEnds) {
  fSpisFramesEdges = TSpisFramesEdges{};
  const int32_t nf = fNfrX * fNfrY;
  TElFrameEdges* frames = KeptBlock(fEdgeFrameBlock, fEdgeFrameCap, nf);
  if (!frames) return false;
  std::memset(static_cast<void*>(frames), 0, size_t(nf) * sizeof(TElFrameEdges));
  for (int32_t f = 0; f < nf; ++f) {
    const int32_t ix = f % fNfrX, iy = f / fNfrX;
    frames[f].Gab = TGabarit{fGabarit.Xmin + ix * fLfrX, fGabarit.Ymin + iy * fLfrY,
                             fGabarit.Xmin + (ix + 1) * fLfrX, fGabarit.Ymin + (iy + 1) * fLfrY};
  }
  // A frame's rectangle is widened by a hair when an edge is tested against
  // it, so that rounding of the frame numbers at a frame border can never
  // leave a crossing in a frame that lacks one of its edges.
  const double hx = fLfrX * 1e-9, hy = fLfrY * 1e-9;
  // Most edges lie in one frame: those are only counted here and laid out
  // in a second walk; the edges that pass through several frames are
  // listed with their frames (frame, edge), in edge order, so that no list
  // of every entry is held.
  std::vector<std::pair<int32_t, int32_t>>& filed = fWorkFiled;
  filed.clear();
  // Only room: what is not filed is never touched.
  sys::ReserveLarge(filed, size_t(fSpisEdges.NumbEdges));
  const PointRec* pts = fSpisPoints.Point;
  int32_t* cellOf = fWorkCellOf.data();
  // The frame of a point of this grid, filed for the walk below.
  auto fileEnd = [&](int32_t n, const TPointDouble& p) {
    int32_t ix, iy;
    FramesOf(p.X, p.Y, ix, iy);
    return cellOf[n - 1] = ix - 1 + (iy - 1) * fNfrX;
  };
  // Which pairs of neighbouring edges the search may pass over is found
  // here too, while the edge and its points are at hand.
  uint8_t* settled = nullptr;
  if (WithInfo) {
    try {
      fWorkSettled.assign(size_t(fSpisEdges.NumbEdges), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    settled = fWorkSettled.data();
  }
  // The edge before: whether it is valid, its line and ends.
  bool prevValid = false;
  double prevLine = 0;
  int32_t prevN1 = 0, prevN2 = 0;
  TPointDouble prevA{}, prevB{};
  for (int32_t e = 0; e < fSpisEdges.NumbEdges; ++e) {
    const EdgeRec& E = fSpisEdges.Edges[e];
    if (E.N1 == 0 || E.N2 == 0) {
      prevValid = false;
      continue;
    }
    const TPointDouble a{pts[E.N1 - 1].X, pts[E.N1 - 1].Y}, b{pts[E.N2 - 1].X, pts[E.N2 - 1].Y};
    if (settled) {
      const double line = EdgeLineID(E);
      // The ends of the edge before are read only when it is valid, and
      // then they are those kept in prevA, prevB.
      if (e > 0)
        settled[e - 1] = prevValid && LineRound(prevLine) == LineRound(line) && (prevN2 == E.N1 || E.N2 == prevN1) &&
                         SettledNeighbours(prevA, prevB, a, b, prevN2 == E.N1);
      prevValid = true;
      prevLine = line;
      prevN1 = E.N1;
      prevN2 = E.N2;
      prevA = a;
      prevB = b;
    }
    // The frames of the ends, as the points were filed (or are here: an
    // edge along a part starts where the one before it ended).
    int32_t f1, f2;
    if (FileEnds) {
      f1 = e > 0 && fSpisEdges.Edges[e - 1].N2 == E.N1 && fSpisEdges.Edges[e - 1].N1 != 0 ? cellOf[E.N1 - 1]
                                                                                         : fileEnd(E.N1, a);
      f2 = fileEnd(E.N2, b);
    } else {
      f1 = cellOf[E.N1 - 1];
      f2 = cellOf[E.N2 - 1];
    }
    if (f1 == f2) {
      ++frames[f1].Count;
      continue;
    }
    int32_t ix1 = f1 % fNfrX + 1, iy1 = f1 / fNfrX + 1;
    int32_t ix2 = f2 % fNfrX + 1, iy2 = f2 / fNfrX + 1;
    if (ix1 > ix2) std::swap(ix1, ix2);
    if (iy1 > iy2) std::swap(iy1, iy2);
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    for (int32_t ix = ix1; ix <= ix2; ++ix) {
      // Only the frames of this column near the edge's stretch in it are
      // tried (one frame more on either side), not the whole block: a long
      // slanting edge passes through few frames of its block.
      int32_t jy1 = iy1, jy2 = iy2;
      if (dx != 0 && iy1 != iy2) {
        const double cx0 = fGabarit.Xmin + (ix - 1) * fLfrX - hx, cx1 = fGabarit.Xmin + ix * fLfrX + hx;
        double t0 = (cx0 - a.X) / dx, t1 = (cx1 - a.X) / dx;
        if (t0 > t1) std::swap(t0, t1);
        t0 = std::clamp(t0, 0.0, 1.0);
        t1 = std::clamp(t1, 0.0, 1.0);
        const double ya = a.Y + t0 * dy, yb = a.Y + t1 * dy;
        int32_t kx, ky1, ky2;
        FramesOf(cx0 + hx, std::min(ya, yb), kx, ky1);
        FramesOf(cx0 + hx, std::max(ya, yb), kx, ky2);
        jy1 = std::max(iy1, ky1 - 1);
        jy2 = std::min(iy2, ky2 + 1);
      }
      for (int32_t iy = jy1; iy <= jy2; ++iy) {
        const int32_t f = ix + (iy - 1) * fNfrX;
        const TGabarit& g = frames[f - 1].Gab;
        const double x0 = g.Xmin - hx, x1 = g.Xmax + hx, y0 = g.Ymin - hy, y1 = g.Ymax + hy;
        // The corners of the frame must not all lie strictly on one side of
        // the edge's line (the box test is met within the block).
        const double s1 = dx * (y0 - a.Y) - (x0 - a.X) * dy;
        const double s2 = dx * (y1 - a.Y) - (x0 - a.X) * dy;
        const double s3 = dx * (y0 - a.Y) - (x1 - a.X) * dy;
        const double s4 = dx * (y1 - a.Y) - (x1 - a.X) * dy;
        const bool allPos = s1 > 0 && s2 > 0 && s3 > 0 && s4 > 0;
        const bool allNeg = s1 < 0 && s2 < 0 && s3 < 0 && s4 < 0;
        if (allPos || allNeg) continue;
        filed.emplace_back(f, e + 1);
      }
    }
  }
  for (const auto& fe : filed) ++frames[fe.first - 1].Count;
  int64_t total = 0;
  for (int32_t f = 0; f < nf; ++f) total += frames[f].Count;
  int32_t* items = total > INT32_MAX ? nullptr : KeptBlock(fFrameEdgeItems, fEdgeItemCap, total);
  if (!items) return false;
  int32_t off = 0;
  for (int32_t f = 0; f < nf; ++f) {
    frames[f].CountMem = frames[f].Count;
    frames[f].Items = items + off;
    off += frames[f].Count;
    frames[f].Count = 0;
  }
  // The edges are laid out in ascending order, so each frame lists them so
  // too.
  size_t next = 0;
  for (int32_t e = 0; e < fSpisEdges.NumbEdges; ++e) {
    const EdgeRec& E = fSpisEdges.Edges[e];
    if (E.N1 == 0 || E.N2 == 0) continue;
    const int32_t c1 = cellOf[E.N1 - 1], c2 = cellOf[E.N2 - 1];
    if (c1 == c2) {
      TElFrameEdges& fr = frames[c1];
      fr.Items[fr.Count++] = e + 1;
      continue;
    }
    for (; next < filed.size() && filed[next].second == e + 1; ++next) {
      TElFrameEdges& fr = frames[filed[next].first - 1];
      fr.Items[fr.Count++] = e + 1;
    }
  }
  fSpisFramesEdges.Frames = frames;
  fSpisFramesEdges.NumbFrOb = nf;
  fSpisFramesEdges.NumbFrX = fNfrX;
  fSpisFramesEdges.NumbFrY = fNfrY;
  return true;
}

bool TIntersect::VerifyCrossMod(int32_t FlagInt, bool FlagFast, TSpisok* Spis) {
  (void)FlagFast;
  // Results of an earlier run must never be read as this run's.
  ClearResults();
  if (Spis) Spis->Clear();
  if (fSpisPoints.NumbPoints == 0) return false;
  if (!BuildGrids(false, true)) return false;
  SearchCrossings(FlagInt, Spis);
  fSpisCross1.CopyFrom(fSpisCross);
  fSpisCross2.CopyFrom(fSpisCross);
  return true;
}

bool TIntersect::BuildGrids(bool OneFrame, bool WithInfo) {
  const int32_t PointsFrame = fNumbPointsFrame;
  const int32_t np = fSpisPoints.NumbPoints;
  const int32_t n = std::max(np / PointsFrame, 1);
  const double w = fGabarit.Xmax - fGabarit.Xmin, h = fGabarit.Ymax - fGabarit.Ymin;
  const double area = w * h;
  if (area == 0 || !std::isfinite(area)) {
    if (!OneFrame) return false;
    fNfrX = fNfrY = 1;
    fLfrX = fLfrY = 1;
    fInvLfrX = fInvLfrY = 1;
    return FilePoints() && BuildEdgeGrid(WithInfo);
  }
  double cell = std::sqrt(area / n);
  SetupFrames(cell);
  // The first frames are only counted: when they hold too many points
  // each, finer ones replace them before any list is laid out.
  if (!FilePoints()) return false;
  int64_t sum = 0;
  int32_t frames2 = 0;
  for (const int32_t c : fWorkCount) {
    if (c >= 2) {
      sum += c;
      ++frames2;
    }
  }
  if (frames2 > 0) {
    const double mean = double(sum) / frames2;
    if (mean > 1.5 * PointsFrame) {
      cell = cell / ((mean / PointsFrame) / 1.3);
      SetupFrames(cell);
      // The finer frames are only needed for the edges: the points are
      // filed in them as the edges are (a second walk over every point
      // would read them all once more; on a map whose points lie beyond
      // the caches that costs as much as the first filing).
      return BuildEdgeGrid(WithInfo, true);
    }
  }
  // The search reads only the edge grid: the points' frames serve the
  // choice of frames and the filing of the edges, and no list of the points
  // of each frame is laid out.
  return BuildEdgeGrid(WithInfo);
}

namespace {

inline double Orient(const TPointDouble& a, const TPointDouble& b, const TPointDouble& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}
[[nodiscard]] inline bool InBox(const TPointDouble& p, const TPointDouble& a, const TPointDouble& b) {
  return p.X >= std::min(+a.X, +b.X) && p.X <= std::max(+a.X, +b.X) && p.Y >= std::min(+a.Y, +b.Y) &&
         p.Y <= std::max(+a.Y, +b.Y);
}

// From this many edges on, a frame's pairs come from a sweep along X.
constexpr size_t kSweepFrom = 16;

// The pairs (j, k), j < k, of a frame's edges whose boxes meet, in no
// particular order: a sweep over the edges by their left side. False (nothing
// given) when a box is not made of numbers, which the sweep cannot order.
template <class FrameEdge>
[[nodiscard]] bool SweepPairs(const std::vector<FrameEdge>& fe, std::vector<std::pair<double, int32_t>>& order,
                              std::vector<uint64_t>& pairs) {
  order.clear();
  pairs.clear();
  for (size_t j = 0; j < fe.size(); ++j) {
    const FrameEdge& b = fe[j];
    if (std::isnan(b.xmin) || std::isnan(b.xmax) || std::isnan(b.ymin) || std::isnan(b.ymax)) return false;
    order.emplace_back(b.xmin, int32_t(j));
  }
  // A frame lists its edges by number, which along a line is mostly by X
  // already: an insertion sort does little work then.
  const size_t n = order.size();
  for (size_t a = 1; a < n; ++a) {
    const std::pair<double, int32_t> v = order[a];
    size_t b = a;
    for (; b > 0 && v < order[b - 1]; --b) order[b] = order[b - 1];
    order[b] = v;
    if (a - b > 64) {  // far from sorted after all
      std::sort(order.begin(), order.end());
      break;
    }
  }
  for (size_t a = 0; a < n; ++a) {
    const FrameEdge& A = fe[size_t(order[a].second)];
    for (size_t b = a + 1; b < n && order[b].first <= A.xmax; ++b) {
      const FrameEdge& B = fe[size_t(order[b].second)];
      if (A.ymax < B.ymin || A.ymin > B.ymax) continue;
      // A pair of neighbours known to record nothing is left out.
      if (B.num == A.num + 1 ? A.settledNext : A.num == B.num + 1 && B.settledNext) continue;
      const uint32_t j = uint32_t(order[a].second), k = uint32_t(order[b].second);
      pairs.push_back(j < k ? uint64_t(j) << 32 | k : uint64_t(k) << 32 | j);
    }
  }
  return true;
}

}  // namespace

int32_t TIntersect::MeetEdges(int32_t Pairs, std::vector<TEdgeMeet>& Out) {
  Out.clear();
  if (fSpisPoints.NumbPoints == 0 || fSpisEdges.NumbEdges == 0) return 0;
  if (!BuildGrids(true, false)) return -1;
  const PointRec* pts = fSpisPoints.Point;
  const EdgeRec* edges = fSpisEdges.Edges;
  // What the search reads of an edge, gathered once; edges of no length
  // take part in nothing.
  const int32_t ne = fSpisEdges.NumbEdges;
  std::vector<double>& box = fWorkBox;
  std::vector<int32_t>& group = fWorkGroup;
  box.assign(4 * (static_cast<size_t>(ne) + 1), 0);
  group.assign(static_cast<size_t>(ne) + 1, 0);
  for (int32_t e = 1; e <= ne; ++e) {
    const EdgeRec& E = edges[e - 1];
    if (E.N1 == 0 || E.N2 == 0) continue;
    const PointRec& a = pts[E.N1 - 1];
    const PointRec& b = pts[E.N2 - 1];
    if (a.X == b.X && a.Y == b.Y) continue;
    const int32_t g = E.NumbLine;
    if (g != 1 && g != 2) continue;
    double* B = &box[4 * size_t(e)];
    B[0] = std::min(+a.X, +b.X);
    B[1] = std::min(+a.Y, +b.Y);
    B[2] = std::max(+a.X, +b.X);
    B[3] = std::max(+a.Y, +b.Y);
    group[size_t(e)] = g;
  }
  // The pairs of every frame whose boxes meet, each pair once (an edge pair
  // may share several frames).
  std::vector<uint64_t>& cand = fWorkPairs;
  std::vector<int32_t>& g1 = fWorkG1;
  std::vector<int32_t>& g2 = fWorkG2;
  cand.clear();
  for (int32_t f = 0; f < fSpisFramesEdges.NumbFrOb; ++f) {
    const TElFrameEdges& fr = fSpisFramesEdges.Frames[f];
    if (fr.Count < 2) continue;
    // The frame's edges of each group, so that pairs of unwanted kinds are
    // never looked at.
    g1.clear();
    g2.clear();
    for (int32_t j = 0; j < fr.Count; ++j) {
      const int32_t e = fr.Items[j];
      const int32_t g = group[size_t(e)];
      if (g == 1) g1.push_back(e);
      else if (g == 2) g2.push_back(e);
    }
    auto tryPair = [&](int32_t e1, int32_t e2) {
      const double* b1 = &box[4 * size_t(e1)];
      const double* b2 = &box[4 * size_t(e2)];
      if (b1[2] < b2[0] || b2[2] < b1[0] || b1[3] < b2[1] || b2[3] < b1[1]) return;
      const uint32_t lo = uint32_t(std::min(e1, e2)), hi = uint32_t(std::max(e1, e2));
      cand.push_back(uint64_t(lo) << 32 | hi);
    };
    if (Pairs & 1)
      for (size_t j = 0; j < g1.size(); ++j)
        for (size_t k = j + 1; k < g1.size(); ++k) tryPair(g1[j], g1[k]);
    if (Pairs & 4)
      for (size_t j = 0; j < g2.size(); ++j)
        for (size_t k = j + 1; k < g2.size(); ++k) tryPair(g2[j], g2[k]);
    if (Pairs & 2)
      for (const int32_t a : g1)
        for (const int32_t b : g2) tryPair(a, b);
  }
  std::sort(cand.begin(), cand.end());
  cand.erase(std::unique(cand.begin(), cand.end()), cand.end());
  auto groupOf = [&](int32_t e) { return group[size_t(e)]; };
  auto ends = [&](int32_t e, TPointDouble& a, TPointDouble& b) {
    const EdgeRec& E = edges[e - 1];
    a = TPointDouble{pts[E.N1 - 1].X, pts[E.N1 - 1].Y};
    b = TPointDouble{pts[E.N2 - 1].X, pts[E.N2 - 1].Y};
  };
  auto put = [&](int32_t e, const TPointDouble& P) {
    const EdgeRec& E = edges[e - 1];
    Out.push_back(TEdgeMeet{P, E.NumbLine, EdgeLineID(E), pts[E.N1 - 1].NumbLine});
  };
  // The pair (e, f) taken with e as the first edge.
  auto meet = [&](int32_t e, int32_t f) {
    TPointDouble ea, eb, fa, fb;
    ends(e, ea, eb);
    ends(f, fa, fb);
    if (std::max(+ea.X, +eb.X) < std::min(+fa.X, +fb.X) || std::max(+fa.X, +fb.X) < std::min(+ea.X, +eb.X) ||
        std::max(+ea.Y, +eb.Y) < std::min(+fa.Y, +fb.Y) || std::max(+fa.Y, +fb.Y) < std::min(+ea.Y, +eb.Y))
      return false;
    const double dfa = Orient(ea, eb, fa), dfb = Orient(ea, eb, fb);
    const double dea = Orient(fa, fb, ea), deb = Orient(fa, fb, eb);
    bool found = false;
    auto onF = [&](const TPointDouble& p) {
      found = true;
      if (!SameXY(p, fa) && !SameXY(p, fb)) put(f, p);
    };
    auto onE = [&](const TPointDouble& p) {
      found = true;
      if (!SameXY(p, ea) && !SameXY(p, eb)) put(e, p);
    };
    if (dea == 0 && InBox(ea, fa, fb)) onF(ea);
    if (deb == 0 && InBox(eb, fa, fb)) onF(eb);
    if (dfa == 0 && InBox(fa, ea, eb)) onE(fa);
    if (dfb == 0 && InBox(fb, ea, eb)) onE(fb);
    if (found) return true;
    if (((dfa > 0 && dfb < 0) || (dfa < 0 && dfb > 0)) && ((dea > 0 && deb < 0) || (dea < 0 && deb > 0))) {
      const long double t = static_cast<long double>(dea) / (static_cast<long double>(dea) - deb);
      TPointDouble x{static_cast<double>(ea.X + t * (static_cast<long double>(eb.X) - ea.X)),
                     static_cast<double>(ea.Y + t * (static_cast<long double>(eb.Y) - ea.Y))};
      // Held within both boxes, so that the order along each edge stays
      // sound.
      x.X = std::clamp(+x.X, std::max(std::min(+ea.X, +eb.X), std::min(+fa.X, +fb.X)),
                       std::min(std::max(+ea.X, +eb.X), std::max(+fa.X, +fb.X)));
      x.Y = std::clamp(+x.Y, std::max(std::min(+ea.Y, +eb.Y), std::min(+fa.Y, +fb.Y)),
                       std::min(std::max(+ea.Y, +eb.Y), std::max(+fa.Y, +fb.Y)));
      onE(x);
      onF(x);
      return true;
    }
    return false;
  };
  int32_t count = 0;
  for (const uint64_t c : cand) {
    int32_t e = int32_t(c >> 32), f = int32_t(c & 0xFFFFFFFFu);
    const int32_t ge = groupOf(e), gf = groupOf(f);
    if (ge == gf && ge == 1) {
      // Both ways: the crossing is computed on each edge in turn.
      const bool m1 = meet(e, f);
      const bool m2 = meet(f, e);
      count += m1 + m2;
      continue;
    }
    if (ge == 2 && gf == 1) std::swap(e, f);
    count += meet(e, f);
  }
  return count;
}

void TIntersect::SearchCrossings(int32_t FlagInt, TSpisok* Spis) {
  ClearResults();
  if (Spis) Spis->Clear();
  const int32_t ne = fSpisEdges.NumbEdges;
  if (ne == 0 || fSpisPoints.NumbPoints == 0) return;

  // Made with the edge grid.
  if (fWorkSettled.size() < size_t(ne)) return;
  const uint8_t* settled = fWorkSettled.data();
  const EdgeRec* edges = fSpisEdges.Edges;
  const PointRec* pts = fSpisPoints.Point;
  // What the search needs of edge e (0-based), valid.
  auto infoOf = [edges, pts, settled](int32_t e) {
    const EdgeRec& E = edges[e];
    EdgeInfo I;
    I.lineID = EdgeLineID(E);
    I.n1 = E.N1;
    I.n2 = E.N2;
    I.group = E.NumbLine;
    I.loc = E.N1 > E.N2 ? pts[E.N1 - 1].NumbLine + 1 : pts[E.N2 - 1].NumbLine;
    I.endFlag = E.NRight != 0;
    I.valid = true;
    I.settledNext = settled[e] != 0;
    return I;
  };

  PointKeys& keys = *fKeys;
  auto apply = [&](const TPointDouble& P, const EdgeInfo& e1, const EdgeInfo& e2) {
    bool newPoint = false;
    const size_t slot = keys.Find(P, newPoint);
    // Filed per line: the pair that meets a point first records it, and a
    // later pair records it again only for a line that has not had it yet,
    // so where three or more lines cross every one of them gets the point.
    const bool new1 = keys.AddLine(slot, e1.group, e1.lineID);
    const bool new2 = keys.AddLine(slot, e2.group, e2.lineID);
    if (!new1 && !new2) return;
    fSpisCross.AddVal(P);
    fSpisCrossID1.AddVal(TPointDouble{double(e1.group), e1.lineID});
    fSpisCrossID2.AddVal(TPointDouble{double(e2.group), e2.lineID});
    fSpisCrossInd1.AddVal(e1.n2);
    fSpisCrossInd2.AddVal(e2.n2);
    fSpisCrossLoc1.AddVal(e1.loc);
    fSpisCrossLoc2.AddVal(e2.loc);
    // A point new to the run is new to the list of places (its first record
    // is always new for its first line).
    if (Spis && newPoint) Spis->Add(TElSpis{e1.group, int32_t(e1.lineID), e1.loc, P.X, P.Y});
  };
  // In a crowded frame the pairs are met out of frame order: their points
  // wait, tagged with the pair, and go in by frame order when the frame is
  // done (the first pair to meet a point owns it).
  bool deferring = false;
  uint64_t pairTag = 0;
  int32_t num1 = 0, num2 = 0;  // the edges of the pair examined
  std::vector<Pending>& pending = fWorkPending;
  auto record = [&](const TPointDouble& P, const EdgeInfo& e1, const EdgeInfo& e2) {
    if (deferring) pending.push_back(Pending{pairTag, P, num1, num2});
    else apply(P, e1, e2);
  };
  auto endA = [pts](const EdgeInfo& e) { return TPointDouble{pts[e.n1 - 1].X, pts[e.n1 - 1].Y}; };
  auto endB = [pts](const EdgeInfo& e) { return TPointDouble{pts[e.n2 - 1].X, pts[e.n2 - 1].Y}; };
  auto onSeg = [](const TPointDouble& p, const TPointDouble& a, const TPointDouble& b, bool endsToo) {
    const int32_t c = PointOnSegmentClass(p.X, p.Y, a.X, a.Y, b.X, b.Y);
    return c == 5 || (endsToo && (c == 6 || c == 7));
  };

  std::vector<FrameEdge>& fe = fWorkFrame;
  for (int32_t f = 0; f < fSpisFramesEdges.NumbFrOb; ++f) {
    const TElFrameEdges& fr = fSpisFramesEdges.Frames[f];
    // The edges of a long line are read far apart: those of the next frame
    // are fetched while this one is searched, and this frame's own some
    // edges ahead.
    if (f + 1 < fSpisFramesEdges.NumbFrOb) {
      const TElFrameEdges& nx = fSpisFramesEdges.Frames[f + 1];
      for (int32_t j = 0, m = std::min(nx.Count, 16); j < m; ++j) __builtin_prefetch(&edges[nx.Items[j] - 1]);
    }
    if (fr.Count < 2) continue;
    // The frame's edges in their filed order, with what rules a pair out
    // packed together: most pairs of a frame fail on these alone.
    fe.clear();
    for (int32_t j = 0; j < fr.Count; ++j) {
      if (j + 16 < fr.Count) __builtin_prefetch(&edges[fr.Items[j + 16] - 1]);
      const int32_t e = fr.Items[j] - 1;
      const EdgeRec& E = edges[e];
      if (E.N1 == 0 || E.N2 == 0) continue;
      const TPointDouble a{pts[E.N1 - 1].X, pts[E.N1 - 1].Y}, b{pts[E.N2 - 1].X, pts[E.N2 - 1].Y};
      fe.push_back(FrameEdge{std::min(+a.X, +b.X), std::min(+a.Y, +b.Y), std::max(+a.X, +b.X), std::max(+a.Y, +b.Y),
                             LineRound(EdgeLineID(E)), e, settled[e] != 0});
    }
    const size_t cnt = fe.size();
    // The pair (j, k), j < k in frame order.
    auto examine = [&](size_t j, size_t k) {
      pairTag = uint64_t(j) << 32 | k;
      const FrameEdge& b1 = fe[j];
      const FrameEdge& b2 = fe[k];
      const bool sameLine = b1.lineRound == b2.lineRound;
      if (FlagInt == 1 && !sameLine) return;
      if (FlagInt >= 2 && sameLine) return;
      if (b1.xmax < b2.xmin || b1.xmin > b2.xmax || b1.ymax < b2.ymin || b1.ymin > b2.ymax) return;
      if (b2.num == b1.num + 1 && b1.settledNext) return;
      num1 = b1.num;
      num2 = b2.num;
      const EdgeInfo e1 = infoOf(b1.num);
      const EdgeInfo e2 = infoOf(b2.num);
      const TPointDouble p1a = endA(e1), p1b = endB(e1), p2a = endA(e2), p2b = endB(e2);
      // Neighbours along one part meet at their common vertex only; edges
      // that merely follow each other in number (the last of one part and
      // the first of the next) are examined in full. Most are settled
      // before the comparisons of ends below.
      const bool neighbours =
          sameLine && std::abs(b1.num - b2.num) == 1 && (e1.n2 == e2.n1 || e2.n2 == e1.n1);
      if (neighbours && SettledNeighbours(p1a, p1b, p2a, p2b, e1.n2 == e2.n1)) return;
      ExaminePairEnds(p1a, p1b, p2a, p2b, neighbours, e1.endFlag && e2.endFlag, onSeg,
                      [&](const TPointDouble& P) { record(P, e1, e2); });
    };
    if (cnt < kSweepFrom || !SweepPairs(fe, fWorkSweep, fWorkPairs)) {
      for (size_t j = 0; j < cnt; ++j)
        for (size_t k = j + 1; k < cnt; ++k) examine(j, k);
      continue;
    }
    // A crowded frame (a long thin extent gives frames of many edges): the
    // pairs whose boxes meet along X come from a sweep.
    deferring = true;
    pending.clear();
    for (const uint64_t pr : fWorkPairs) examine(size_t(pr >> 32), size_t(pr & 0xFFFFFFFFu));
    deferring = false;
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending& a, const Pending& b) { return a.pair < b.pair; });
    for (const Pending& w : pending) apply(w.P, infoOf(w.e1), infoOf(w.e2));
  }
  fKeys->Clear();
}

bool TIntersect::LineSelfCrossings(const TPointDouble* Metric, const int32_t* ArrayCount, int32_t CountPoly,
                                   std::vector<TSelfCross>& Out) {
  try {
    if (SweepLine(Metric, ArrayCount, CountPoly, Out)) return true;
  } catch (const std::bad_alloc&) {
    // Memory refused to the sweep: the frames, which tell the user when
    // they are refused it, are left to decide.
  }
  Out.clear();
  return false;
}

bool TIntersect::SweepLine(const TPointDouble* Metric, const int32_t* ArrayCount, int32_t CountPoly,
                           std::vector<TSelfCross>& Out) {
  Out.clear();
  if (CountPoly < 1 || !Metric || !ArrayCount) return false;
  // The edges as AddLine makes them: parts of fewer than 2 points give none,
  // and a part closed on its first point would end on that point's record.
  std::vector<SweepEdge>& es = fWorkSweepEdges;
  es.clear();
  int64_t total = 0;
  for (int32_t p = 0; p < CountPoly; ++p) total += std::max(ArrayCount[p], 1) - 1;
  es.reserve(size_t(total));
  double x0 = kDoubleMax, y0 = kDoubleMax, x1 = -kDoubleMax, y1 = -kDoubleMax;
  int64_t S = 0;
  for (int32_t p = 0; p < CountPoly; ++p) {
    const int32_t n = std::max(ArrayCount[p], 0);
    if (n >= 2) {
      if (SameXY(Metric[S + n - 1], Metric[S])) return false;
      for (int32_t j = 0; j < n; ++j) {
        const TPointDouble q = Metric[S + j];
        // Far beyond any map or not a number: the frames then sort their
        // entries otherwise.
        if (!(std::fabs(q.X) <= 1e150) || !(std::fabs(q.Y) <= 1e150)) return false;
        x0 = std::min(x0, q.X), x1 = std::max(x1, q.X), y0 = std::min(y0, q.Y), y1 = std::max(y1, q.Y);
      }
      // Most neighbours along the part are settled here, where their ends
      // are at hand, rather than when the sweep meets them.
      for (int32_t j = 0; j + 1 < n; ++j) {
        const TPointDouble a = Metric[S + j], b = Metric[S + j + 1];
        if (j > 0) es.back().settledNext = SettledNeighbours(Metric[S + j - 1], a, a, b, true);
        es.push_back(SweepEdge{std::min(a.X, b.X), std::max(a.X, b.X), std::min(a.Y, b.Y), std::max(a.Y, b.Y),
                               int32_t(S + j), int32_t(es.size()), j == 0 || j == n - 2, false});
      }
    }
    S += n;
    if (S > INT32_MAX - 2) return false;
  }
  const double area = (x1 - x0) * (y1 - y0);
  if (es.empty() || area == 0 || !std::isfinite(area)) return false;
  // Along the longer side: a long line then meets few boxes across it.
  if (y1 - y0 > x1 - x0)
    for (SweepEdge& e : es) std::swap(e.lo, e.acrossLo), std::swap(e.hi, e.acrossHi);
  // A line is mostly in order along its course already: an insertion sort
  // does little work then (and hands over to a full sort when it would not).
  const size_t ne = es.size();
  auto before = [](const SweepEdge& a, const SweepEdge& b) { return a.lo < b.lo || (a.lo == b.lo && a.edge < b.edge); };
  size_t moved = 0;
  for (size_t a = 1; a < ne; ++a) {
    const SweepEdge v = es[a];
    size_t b = a;
    for (; b > 0 && before(v, es[b - 1]); --b) es[b] = es[b - 1];
    es[b] = v;
    moved += a - b;
    if (moved > 8 * ne + 1024) {
      std::sort(es.begin(), es.end(), before);
      break;
    }
  }
  const TPointDouble* pts = Metric;
  bool sound = true;
  auto rec = [&](const TPointDouble& P, const SweepEdge& e1, const SweepEdge& e2) {
    Out.push_back(TSelfCross{P, e1.first + 2, e2.first + 2});
  };
  // The class of an end on the other edge, as the frames' search asks it;
  // an end matched to an end of the other edge only within the tolerance
  // may be met there in no frame both edges are filed in.
  auto onSeg = [&](const TPointDouble& p, const TPointDouble& a, const TPointDouble& b, bool endsToo) {
    const int32_t c = PointOnSegmentClass(p.X, p.Y, a.X, a.Y, b.X, b.Y);
    if (endsToo && ((c == 6 && !SameXY(p, a)) || (c == 7 && !SameXY(p, b)))) sound = false;
    return c == 5 || (endsToo && (c == 6 || c == 7));
  };
  // The pair of edges e1 < e2 (by number), as the frames' search examines
  // it once their boxes meet.
  auto examine = [&](const SweepEdge& e1, const SweepEdge& e2) {
    const TPointDouble p1a = pts[e1.first], p1b = pts[e1.first + 1], p2a = pts[e2.first], p2b = pts[e2.first + 1];
    const bool neighbours = e2.edge == e1.edge + 1 && e2.first == e1.first + 1;
    if (neighbours && SettledNeighbours(p1a, p1b, p2a, p2b, true)) return;
    ExaminePairEnds(p1a, p1b, p2a, p2b, neighbours, e1.endFlag && e2.endFlag, onSeg,
                    [&](const TPointDouble& P) { rec(P, e1, e2); });
  };
  // Every pair whose closed boxes meet, once; past the budget the line
  // folds back on itself too much along the sweep.
  int64_t budget = 32 * int64_t(ne) + 4096;
  for (size_t a = 0; a < ne; ++a) {
    const SweepEdge& A = es[a];
    for (size_t b = a + 1; b < ne && es[b].lo <= A.hi; ++b) {
      if (--budget < 0) return false;
      const SweepEdge& B = es[b];
      if (A.acrossHi < B.acrossLo || A.acrossLo > B.acrossHi) continue;
      if (B.edge == A.edge + 1 ? A.settledNext : A.edge == B.edge + 1 && B.settledNext) continue;
      if (A.edge < B.edge)
        examine(A, B);
      else
        examine(B, A);
    }
    if (!sound) return false;
  }
  // No two crossings under one key: the frames would keep only the one met
  // first. Most keys are met once: two bit tables small enough for the
  // caches mark the hash buckets met once and met again, and only the
  // crossings of buckets met again are compared by their keys.
  const size_t nr = Out.size();
  if (nr < 2) return true;
  std::vector<uint64_t>& hs = fWorkKeyHash;
  hs.resize(nr);
  size_t nb = 1024;
  while (nb < 16 * nr) nb *= 2;
  std::vector<uint64_t>& bits = fWorkKeyBits;
  bits.assign(nb / 32, 0);
  uint64_t* once = bits.data();
  uint64_t* again = once + nb / 64;
  for (size_t r = 0; r < nr; ++r) {
    const uint64_t h = PointKeys::Hash(CrossingCoordKey(Out[r].P.X), CrossingCoordKey(Out[r].P.Y));
    hs[r] = h;
    const size_t b = size_t(h) & (nb - 1);
    const uint64_t bit = uint64_t(1) << (b & 63);
    again[b >> 6] |= once[b >> 6] & bit;
    once[b >> 6] |= bit;
  }
  std::vector<std::pair<uint64_t, uint64_t>>& met = fWorkKeyPairs;
  met.clear();
  for (size_t r = 0; r < nr; ++r) {
    const size_t b = size_t(hs[r]) & (nb - 1);
    if (again[b >> 6] >> (b & 63) & 1) met.emplace_back(CrossingCoordKey(Out[r].P.X), CrossingCoordKey(Out[r].P.Y));
  }
  std::sort(met.begin(), met.end());
  return std::adjacent_find(met.begin(), met.end()) == met.end();
}

namespace {

// Steps shared by both sorts, from the collected entries on.
[[nodiscard]] bool PassEntries(T3DoubleCont& entries, const TDoubleDoubleCont& points, const TIntersect::PointRec* pts,
                               int32_t nPts, TDoubleDoubleCont& outPts, TIntCont& outInd, std::vector<TXYZ>& e,
                               std::vector<int32_t>& at, bool plainPoints) {
  if (entries.Count() == 0) return false;
  // By vertex position. Entries of one position belong to one edge, whose
  // entries are then taken by their distance from its end, so their order
  // among themselves does not show in the result: positions (whole numbers
  // within a range not much wider than the list) are counted out in one
  // pass, anything else is sorted. Distances that are not plain numbers
  // (points not made of numbers, or so far out that squares overflow) do
  // not order the entries: then the sort decides as always.
  const int32_t cnt = entries.Count();
  const TXYZ* src = entries.GetPointerToMetric();
  double zmin = src[0].Z, zmax = src[0].Z;
  bool whole = true;
  for (int32_t i = 0; i < cnt && whole; ++i) {
    const double z = src[i].Z;
    whole = z == std::trunc(z) && std::fabs(z) < 1e9;
    zmin = std::min(zmin, z);
    zmax = std::max(zmax, z);
  }
  if (whole && plainPoints && zmax - zmin <= 8.0 * cnt + 4096) {
    const size_t range = size_t(zmax - zmin) + 1;
    at.assign(range + 1, 0);
    for (int32_t i = 0; i < cnt; ++i) ++at[size_t(src[i].Z - zmin) + 1];
    for (size_t k = 0; k < range; ++k) at[k + 1] += at[k];
    e.resize(size_t(cnt));
    for (int32_t i = 0; i < cnt; ++i) e[size_t(at[size_t(src[i].Z - zmin)]++)] = src[i];
  } else {
    (void)entries.MySort(3);  // refused only for fewer than two entries, which are in order
    e.assign(src, src + cnt);
  }
  // Neighbours equal in all three values are one entry.
  e.erase(std::unique(e.begin(), e.end(),
                      [](const TXYZ& a, const TXYZ& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }),
          e.end());
  int64_t hi = int64_t(e.size()) - 1;
  std::vector<size_t> group;
  std::vector<TPointDouble> passed;
  while (hi >= 0) {
    int64_t lo = hi;
    while (lo > 0 && e[size_t(lo - 1)].Y == e[size_t(hi)].Y) --lo;
    // The edges' end points are read far apart in a long line: fetched a
    // few groups ahead.
    if (lo >= 16) {
      const double ahead = e[size_t(lo - 16)].Y;
      if (ahead >= 1 && ahead <= nPts) __builtin_prefetch(&pts[int32_t(ahead) - 1]);
    }
    group.clear();
    for (int64_t i = lo; i <= hi; ++i) group.push_back(size_t(i));
    const int32_t endPt = int32_t(e[size_t(hi)].Y);
    if (group.size() == 1) {
      const TXYZ& v = e[group[0]];
      outPts.AddVal(points.GetVal(int32_t(v.X)));
      outInd.AddVal(int32_t(v.Z));
    } else {
      const TPointDouble E = (endPt >= 1 && endPt <= nPts) ? TPointDouble{pts[endPt - 1].X, pts[endPt - 1].Y}
                                                          : TPointDouble{0, 0};
      passed.clear();
      while (!group.empty()) {
        size_t best = 0;
        double bestD = 0;
        for (size_t g = 0; g < group.size(); ++g) {
          const double d = CalcDist2Points(points.GetVal(int32_t(e[group[g]].X)), E);
          if (g == 0 || d < bestD) {
            best = g;
            bestD = d;
          }
        }
        const TXYZ v = e[group[best]];
        group.erase(group.begin() + int64_t(best));
        if (bestD == 0) continue;  // the edge's own end vertex
        const TPointDouble P = points.GetVal(int32_t(v.X));
        // Several lines through one point give one line several entries of
        // it on one edge: it is inserted once.
        bool dup = false;
        for (const TPointDouble& q : passed) dup = dup || SameXY(q, P);
        if (dup) continue;
        passed.push_back(P);
        outPts.AddVal(P);
        outInd.AddVal(int32_t(v.Z));
      }
    }
    hi = lo - 1;
  }
  return true;
}

}  // namespace

bool TIntersect::SortCrossForInsert(int32_t Group, double IDObject) {
  if (fSpisCross.Count() == 0) return false;
  fSpisCrossSort.Clear();
  fSpisCrossIndSort.Clear();
  fSpisCrossSortBuf1.Clear();
  fSpisCrossSortBuf2.Clear();
  fSpisCrossSortBufCurr.Clear();
  const double g = Group;
  for (int32_t i = 1; i <= fSpisCross.Count(); ++i) {
    // Read by value: after a consuming sort these lists are shorter.
    const TPointDouble id1 = fSpisCrossID1.GetVal(i), id2 = fSpisCrossID2.GetVal(i);
    if (id1.X == g && id1.Y == IDObject)
      fSpisCrossSortBufCurr.AddVal(TXYZ{double(i), double(fSpisCrossInd1.GetValue(i)), double(fSpisCrossLoc1.GetValue(i))});
    if (id2.X == g && id2.Y == IDObject)
      fSpisCrossSortBufCurr.AddVal(TXYZ{double(i), double(fSpisCrossInd2.GetValue(i)), double(fSpisCrossLoc2.GetValue(i))});
  }
  return PassEntries(fSpisCrossSortBufCurr, fSpisCross, fSpisPoints.Point, fSpisPoints.NumbPoints, fSpisCrossSort, fSpisCrossIndSort,
                     fWorkEntries, fWorkAt, !fOddPoints);
}

bool TIntersect::SortCrossForInsertWithDel(int32_t Group, double IDObject) {
  if (fSpisCross.Count() == 0) return false;
  fSpisCrossSort.Clear();
  fSpisCrossIndSort.Clear();
  fSpisCrossSortBuf1.Clear();
  fSpisCrossSortBuf2.Clear();
  fSpisCrossSortBufCurr.Clear();
  fSpisCrossBuf.Clear();
  const double g = Group;
  // Moves the matching entries of one consumable list to the buffer and
  // closes the gaps in one pass.
  auto consume = [&](TDoubleDoubleCont& cross, TDoubleDoubleCont& ids, TIntCont& inds, TIntCont& locs) {
    const int32_t n = cross.Count();
    TPointDouble* c = cross.GetPointerToMetric();
    TPointDouble* id = ids.GetPointerToMetric();
    int32_t* ind = inds.GetPointerToData();
    int32_t* loc = locs.GetPointerToData();
    if (ids.Count() < n || inds.Count() < n || locs.Count() < n) return;
    int32_t w = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (id[i].X == g && id[i].Y == IDObject) {
        fSpisCrossBuf.AddVal(c[i]);
        fSpisCrossSortBufCurr.AddVal(TXYZ{double(fSpisCrossBuf.Count()), double(ind[i]), double(loc[i])});
        continue;
      }
      c[w] = c[i];
      id[w] = id[i];
      ind[w] = ind[i];
      loc[w] = loc[i];
      ++w;
    }
    if (w < n) {
      // The tail w + 1 .. n of lists n long: never refused.
      (void)cross.DelPoints(w + 1, n);
      (void)ids.DelPoints(w + 1, n);
      (void)inds.DelArrVal(w + 1, n);
      (void)locs.DelArrVal(w + 1, n);
    }
  };
  consume(fSpisCross1, fSpisCrossID1, fSpisCrossInd1, fSpisCrossLoc1);
  consume(fSpisCross2, fSpisCrossID2, fSpisCrossInd2, fSpisCrossLoc2);
  return PassEntries(fSpisCrossSortBufCurr, fSpisCrossBuf, fSpisPoints.Point, fSpisPoints.NumbPoints, fSpisCrossSort, fSpisCrossIndSort,
                     fWorkEntries, fWorkAt, !fOddPoints);
}
