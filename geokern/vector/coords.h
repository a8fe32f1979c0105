// The coordinate table behind ICoords: rows of n reals, each row a block of
// its own so that a row handed out stays where it is while others come and
// go.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geokern/api/coords.h"

class TCoords final : public support::TApiObject<ICoords> {
 public:
  explicit TCoords(int32_t columns) : columns_(columns) {}

  double GetValue(int32_t row, int32_t column) override;
  double* GetRow(int32_t row) override;
  int32_t AddRow(const double* values) override;
  [[nodiscard, gnu::warn_unused_result]] bool DeleteRow(int32_t row) override;
  int32_t GetRowCount() override { return int32_t(rows_.size()); }
  int32_t GetColumnCount() override { return columns_; }
  void Clear() override { rows_.clear(); }
  [[nodiscard, gnu::warn_unused_result]] bool Load(const char* path) override;
  [[nodiscard, gnu::warn_unused_result]] bool Save(const char* path) override;
  void Destroy() override { delete this; }

 private:
  ~TCoords() = default;
  [[nodiscard]] bool ValidRow(int32_t row) const { return row >= 0 && size_t(row) < rows_.size(); }

  int32_t columns_;
  std::vector<std::unique_ptr<double[]>> rows_;
};
