/*
 * Stores the vertices of all parts end to end in one array, beside parallel arrays of part sizes
 * and first-vertex indices. An edit moves vertices, then adjusts the part's size and the starts of
 * the later parts, so that each start stays the sum of the sizes before it. Appending vertices
 * only widens the bound; deleting, inserting and replacing recompute it from all vertices. The arc
 * builder at the end uses the angle helpers, fills a single part and updates the bound last.
 */
#include "geokern/vector/metric.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <numbers>
#include <vector>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// std::less orders pointers even when they belong to different arrays, where a plain < promises
// nothing. The range covers the capacity, so unused room behind the last element counts as inside
// too.
template <class T>
[[nodiscard]] bool Inside(const T* p, const support::TArray<T>& a) {
  std::less<const T*> before;
  return a.Data() && !before(p, a.Data()) && before(p, a.Data() + a.Capacity());
}

}  // namespace

namespace topo {

double NormalizeAngle(double a) {
  // Truncation drops whole turns but keeps the sign, so a negative rest needs one more turn: -5
  // pi/2 becomes -pi/2, then 3 pi/2.
  a -= std::trunc(a / kTwoPi) * kTwoPi;
  if (a < 0) a += kTwoPi;
  return a;
}

double Direction(double dx, double dy) {
  if (dx == 0) {
    if (dy > 0) return std::numbers::pi / 2;
    if (dy < 0) return 3 * std::numbers::pi / 2;
    return 0;
  }
  if (dy == 0) return dx > 0 ? 0 : std::numbers::pi;
  // atan2 answers from -pi to pi, so the lower half plane is lifted by a turn: (1, -1) gives
  // -pi/4, then 7 pi/4.
  return NormalizeAngle(std::atan2(dy, dx));
}

}  // namespace topo

// ---------------------------------------------------------------------------

base::VERTEX* TMetric::GetPartVertices(int32_t part) {
  return ValidPart(part) ? vertices_.Data() + starts_[part] : nullptr;
}

void TMetric::GetBound(BOUND* bound) {
  if (bound) *bound = bound_;
}

void TMetric::InsertVertices(int32_t at, const base::VERTEX* vertices, int32_t count) {
  std::vector<base::VERTEX> copy;
  if (Inside(vertices, vertices_)) {  // the array may move while it grows
    copy.assign(vertices, vertices + count);
    vertices = copy.data();
  }
  int32_t old = vertices_.Count();
  vertices_.Resize(old + count);
  base::VERTEX* d = vertices_.Data();
  // The tail must move before the new vertices are written over its old place. With 5 vertices, at
  // 2 and count 3, vertices 2 to 4 go to 5 to 7. Sizes and starts are left to the caller.
  std::memmove(d + at + count, d + at, sizeof(base::VERTEX) * size_t(old - at));
  std::memcpy(d + at, vertices, sizeof(base::VERTEX) * size_t(count));
}

void TMetric::RemoveVertices(int32_t at, int32_t count) {
  base::VERTEX* d = vertices_.Data();
  int32_t old = vertices_.Count();
  std::memmove(d + at, d + at + count, sizeof(base::VERTEX) * size_t(old - at - count));
  vertices_.Resize(old - count);
}

void TMetric::ShiftStarts(int32_t afterPart, int32_t delta) {
  // The edited part keeps its own start. With starts 0, 3, 5, adding two vertices to part 1
  // changes only the last start, to 7.
  for (int32_t i = afterPart + 1; i < starts_.Count(); ++i) starts_[i] += delta;
}

void TMetric::Widen(const base::VERTEX* v, int32_t count, bool start) {
  if (count <= 0) return;
  // Seeding from the first vertex keeps the zeros of an empty bound from counting as a point at
  // the origin.
  if (start) bound_ = BOUND{v[0].x, v[0].y, v[0].x, v[0].y};
  for (int32_t i = 0; i < count; ++i) {
    bound_.minx = std::min(bound_.minx, v[i].x);
    bound_.miny = std::min(bound_.miny, v[i].y);
    bound_.maxx = std::max(bound_.maxx, v[i].x);
    bound_.maxy = std::max(bound_.maxy, v[i].y);
  }
}

void TMetric::UpdateBound() {
  bound_ = BOUND{0, 0, 0, 0};
  Widen(vertices_.Data(), vertices_.Count(), true);
}

int32_t TMetric::AddPart(const base::VERTEX* vertices, int32_t count) {
  if (!vertices || count < 1 || !RoomFor(count)) return -1;
  // Asked before the append below, because afterwards the part count is no longer 0.
  bool first = sizes_.Count() == 0;
  int32_t at = vertices_.Count();
  InsertVertices(at, vertices, count);
  starts_.Append(at);
  int32_t part = sizes_.Append(count);
  Widen(vertices_.Data() + at, count, first);
  return part;
}

bool TMetric::DeletePart(int32_t part) {
  if (!ValidPart(part)) return false;
  int32_t size = sizes_[part];
  RemoveVertices(starts_[part], size);
  // ShiftStarts goes by the old part numbers, so it has to run before the entries of the deleted
  // part are closed up.
  ShiftStarts(part, -size);
  int32_t parts = sizes_.Count();
  std::memmove(sizes_.Data() + part, sizes_.Data() + part + 1, sizeof(int32_t) * size_t(parts - part - 1));
  std::memmove(starts_.Data() + part, starts_.Data() + part + 1, sizeof(int32_t) * size_t(parts - part - 1));
  sizes_.Resize(parts - 1);
  starts_.Resize(parts - 1);
  UpdateBound();
  return true;
}

int32_t TMetric::AddPoints(int32_t part, const base::VERTEX* vertices, int32_t count) {
  if (!ValidPart(part) || !vertices || count < 1 || !RoomFor(count)) return -1;
  bool first = vertices_.Count() == 0;
  int32_t former = sizes_[part];
  int32_t at = starts_[part] + former;
  InsertVertices(at, vertices, count);
  sizes_[part] += count;
  ShiftStarts(part, count);
  Widen(vertices_.Data() + at, count, first);
  // The former size is also the index, within the part, of the first vertex added.
  return former;
}

bool TMetric::DeletePoints(int32_t part, int32_t first, int32_t last) {
  if (!ValidPart(part)) return false;
  int32_t size = sizes_[part];
  if (first >= size || last < first) return false;
  // Both ends are inclusive and are clamped to the part: in a part of 5, the range -2 to 1 removes
  // vertices 0 and 1.
  last = std::min(last, size - 1);
  first = std::max(first, 0);
  if (last < first) return false;  // the range lies wholly before the part
  // Removing every vertex removes the part itself, so the parts after it move down by one number.
  if (first == 0 && last == size - 1) return DeletePart(part);
  int32_t count = last - first + 1;
  RemoveVertices(starts_[part] + first, count);
  sizes_[part] -= count;
  ShiftStarts(part, -count);
  UpdateBound();
  return true;
}

bool TMetric::InsertPoints(int32_t part, int32_t index, const base::VERTEX* vertices, int32_t count) {
  // The new vertices go before an existing one, so index may not equal the size; AddPoints does
  // the appending.
  if (!ValidPart(part) || index < 0 || index >= sizes_[part]) return false;
  if (!vertices || count < 1 || !RoomFor(count)) return false;
  InsertVertices(starts_[part] + index, vertices, count);
  sizes_[part] += count;
  ShiftStarts(part, count);
  UpdateBound();
  return true;
}

bool TMetric::Assign(IMetric* other) {
  if (!other) return false;
  int32_t parts = other->GetPartCount();
  const int32_t* sizes = other->GetPartSizes();
  int64_t total = 0;
  for (int32_t i = 0; i < parts && sizes; ++i) total += sizes[i];
  // The other object's vertex array holds exactly what its sizes add up to.
  if (total != other->GetVertexCount()) return false;
  return Set(other->GetLocal(), other->GetVertices(), sizes, parts);
}

bool TMetric::Set(int32_t local, const base::VERTEX* vertices, const int32_t* sizes, int32_t partCount) {
  // Every check comes before the first change, so a refused call leaves the geometry as it was.
  if (partCount < 0 || (partCount > 0 && !sizes)) return false;
  int64_t total = 0;
  for (int32_t i = 0; i < partCount; ++i) {
    if (sizes[i] < 0) return false;
    total += sizes[i];
  }
  if (total > INT32_MAX || (total > 0 && !vertices)) return false;

  // The input may be this object's own arrays (Assign of itself).
  std::vector<base::VERTEX> vcopy;
  std::vector<int32_t> scopy;
  if (Inside(vertices, vertices_)) {
    vcopy.assign(vertices, vertices + total);
    vertices = vcopy.data();
  }
  if (Inside(sizes, sizes_) || Inside(sizes, starts_)) {
    scopy.assign(sizes, sizes + partCount);
    sizes = scopy.data();
  }
  vertices_.Resize(int32_t(total));
  if (total > 0) std::memcpy(vertices_.Data(), vertices, sizeof(base::VERTEX) * size_t(total));
  sizes_.Resize(partCount);
  starts_.Resize(partCount);
  int32_t start = 0;
  // Starts are rebuilt as a running sum: sizes 3, 0, 2 give starts 0, 3, 3.
  for (int32_t i = 0; i < partCount; ++i) {
    sizes_[i] = sizes[i];
    starts_[i] = start;
    start += sizes[i];
  }
  local_ = local;
  UpdateBound();
  return true;
}

void TMetric::Clear() {
  vertices_.Clear();
  sizes_.Clear();
  starts_.Clear();
  local_ = -1;
  bound_ = BOUND{0, 0, 0, 0};
}

base::VERTEX* TMetric::MakeOnePart(int32_t local, int32_t count) {
  vertices_.Resize(count);
  sizes_.Resize(1);
  starts_.Resize(1);
  sizes_[0] = count;
  starts_[0] = 0;
  local_ = local;
  return vertices_.Data();
}

// ---------------------------------------------------------------------------

GK_API IMetric* _CreateArc(const base::VERTEX* centre, const base::VERTEX* start, const base::VERTEX* end,
                           double step) {
  // The arc runs from start to end by increasing angle, with the radius taken from start. The end
  // point sets only the direction, yet is stored unchanged as the last vertex.
  if (!centre || !start || !end) return nullptr;
  const base::VERTEX c = *centre, s = *start, e = *end;
  TMetric* m = nullptr;
  try {
    m = new TMetric();
    const double dx = s.x - c.x, dy = s.y - c.y;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r == 0) {
      *m->MakeOnePart(2, 1) = c;
    } else {
      const double a0 = topo::Direction(dx, dy);
      const double a1 = topo::Direction(e.x - c.x, e.y - c.y);
      // An end angle below the start angle is taken one turn further: from 3 pi/2 to pi/2 the
      // sweep is pi. Equal directions give 0 and so a single vertex, not a full circle.
      double sweep = a1 >= a0 ? a1 - a0 : a1 + kTwoPi - a0;
      sweep = topo::NormalizeAngle(sweep);
      // The step is measured along the tangent: a step equal to the radius gives pi/4, so a sweep
      // of pi takes 4 segments and 5 vertices.
      const double da = sweep == 0 || step == 0 ? 0 : topo::NormalizeAngle(std::atan2(step, r));
      if (da == 0) {
        *m->MakeOnePart(2, 1) = s;
      } else {
        // A tiny step would ask for any number of vertices: past the cap
        // (and for coordinates that give no number at all) there is no arc.
        double segments = std::ceil(std::fabs(sweep) / da);
        // Written as a negation because a comparison with NaN is false, which sends NaN down this
        // branch too.
        if (!(segments <= kMaxArcSegments)) {
          m->Destroy();
          return nullptr;
        }
        const int32_t n = segments < 1 ? 1 : int32_t(segments);
        base::VERTEX* v = m->MakeOnePart(2, n + 1);
        v[0] = s;
        for (int32_t t = 1; t < n; ++t) {
          const double a = a0 + t * sweep / n;
          v[t] = base::VERTEX{c.x + r * std::cos(a), c.y + r * std::sin(a)};
        }
        v[n] = e;
      }
    }
    m->UpdateBound();
    return m;
  } catch (...) {
    // The destructor is private, so a half-built object can only be released through Destroy.
    if (m) m->Destroy();
    return nullptr;
  }
}
