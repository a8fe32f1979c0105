// Object geometry objects: parts of vertices with a localisation code and a
// bound kept up to date, and the arc approximated by a polyline.
#pragma once
#include <cstdint>

#include "geokern/api/bound.h"
#include "geokern/api/support.h"
#include "geokern/export.h"
#include "geokern/vector/records.h"

// Parts, vertices within a part and indices are 0-based. Pointers handed out
// stay valid until the next operation that changes the geometry.
class IMetric : public IApiObject {
 public:
  virtual int32_t GetVertexCount() = 0;
  virtual base::VERTEX* GetVertices() = 0;
  virtual int32_t GetPartCount() = 0;
  // Null for a part that does not exist.
  virtual base::VERTEX* GetPartVertices(int32_t part) = 0;
  virtual int32_t* GetPartSizes() = 0;
  virtual void GetBound(BOUND* bound) = 0;
  virtual int32_t GetLocal() = 0;
  virtual void SetLocal(int32_t local) = 0;
  // Index of the new part; -1 for null vertices or a count below 1.
  virtual int32_t AddPart(const base::VERTEX* vertices, int32_t count) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool DeletePart(int32_t part) = 0;
  // The part's former vertex count; -1 for a bad part, null vertices or a
  // count below 1.
  virtual int32_t AddPoints(int32_t part, const base::VERTEX* vertices, int32_t count) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool DeletePoints(int32_t part, int32_t first, int32_t last) = 0;
  // Inserts before vertex index of the part; false when nothing was
  // inserted (bad part or index, null vertices, a count below 1).
  [[nodiscard, gnu::warn_unused_result]] virtual bool InsertPoints(int32_t part, int32_t index, const base::VERTEX* vertices, int32_t count) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool Assign(IMetric* other) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool Set(int32_t local, const base::VERTEX* vertices, const int32_t* sizes, int32_t partCount) = 0;
  virtual void Clear() = 0;
  virtual void UpdateBound() = 0;
  virtual void Destroy() = 0;

 protected:
  ~IMetric() = default;
};

// A circular arc about the centre, counter-clockwise from the start point to
// the end point, as a polyline whose segments are seen from the centre under
// the angle of one step: a line (code 2) of one part, reference count 0.
// Null when no object could be made, among others when the arc would need
// more than kMaxArcSegments segments.
//
// The name carries the underscore alone: the library's one export without a
// plain twin (its Windows form also bore a calling-convention decoration that
// an ELF symbol cannot hold).
GK_API IMetric* _CreateArc(const base::VERTEX* centre, const base::VERTEX* start, const base::VERTEX* end,
                           double step);
constexpr int32_t kMaxArcSegments = 10000000;
