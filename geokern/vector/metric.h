// The geometry object behind IMetric: all vertices of all parts in one
// array, the size and first-vertex index of each part, a localisation code
// and a bound kept up to date.
#pragma once
#include <cstdint>

#include "geokern/api/metric.h"
#include "geokern/support/templates.h"

class TMetric final : public support::TApiObject<IMetric> {
 public:
  TMetric() = default;

  int32_t GetVertexCount() override { return vertices_.Count(); }
  base::VERTEX* GetVertices() override { return vertices_.Data(); }
  int32_t GetPartCount() override { return sizes_.Count(); }
  base::VERTEX* GetPartVertices(int32_t part) override;
  int32_t* GetPartSizes() override { return sizes_.Data(); }
  void GetBound(BOUND* bound) override;
  int32_t GetLocal() override { return local_; }
  void SetLocal(int32_t local) override { local_ = local; }
  int32_t AddPart(const base::VERTEX* vertices, int32_t count) override;
  [[nodiscard, gnu::warn_unused_result]] bool DeletePart(int32_t part) override;
  int32_t AddPoints(int32_t part, const base::VERTEX* vertices, int32_t count) override;
  [[nodiscard, gnu::warn_unused_result]] bool DeletePoints(int32_t part, int32_t first, int32_t last) override;
  [[nodiscard, gnu::warn_unused_result]] bool InsertPoints(int32_t part, int32_t index, const base::VERTEX* vertices, int32_t count) override;
  [[nodiscard, gnu::warn_unused_result]] bool Assign(IMetric* other) override;
  [[nodiscard, gnu::warn_unused_result]] bool Set(int32_t local, const base::VERTEX* vertices, const int32_t* sizes, int32_t partCount) override;
  void Clear() override;
  void UpdateBound() override;
  void Destroy() override { delete this; }

  int32_t* GetPartStarts() { return starts_.Data(); }
  // Replaces the geometry by one part of count vertices left for the caller
  // to fill (then UpdateBound); returns them.
  base::VERTEX* MakeOnePart(int32_t local, int32_t count);

 private:
  ~TMetric() = default;
  [[nodiscard]] bool ValidPart(int32_t part) const { return part >= 0 && part < sizes_.Count(); }
  // Whether n more vertices fit the 32-bit counts.
  [[nodiscard]] bool RoomFor(int32_t n) const { return int64_t(vertices_.Count()) + n <= INT32_MAX; }
  void RemoveVertices(int32_t at, int32_t count);
  void ShiftStarts(int32_t afterPart, int32_t delta);
  // Makes room for count vertices at position at of the vertex array; the
  // caller's vertices are copied first when they lie in the array itself.
  void InsertVertices(int32_t at, const base::VERTEX* vertices, int32_t count);
  void Widen(const base::VERTEX* vertices, int32_t count, bool start);

  support::TArray<base::VERTEX> vertices_;
  support::TArray<int32_t> sizes_;
  support::TArray<int32_t> starts_;
  int32_t local_ = -1;
  BOUND bound_{0, 0, 0, 0};
};

namespace topo {
// The direction of the vector (dx, dy) in [0, 2 pi), exact on the axes.
double Direction(double dx, double dy);
// An angle reduced into [0, 2 pi).
double NormalizeAngle(double a);
}  // namespace topo
