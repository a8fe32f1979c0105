// Coordinate tables: rows of a fixed number of reals, kept in a text file of
// one row a line (a raster's ".corners" file is one).
#pragma once
#include <cstdint>

#include "geokern/api/support.h"
#include "geokern/export.h"

class ICoords : public IApiObject {
 public:
  // A row outside 0 .. count - 1 or a column outside 0 .. n - 1 gives 0.
  virtual double GetValue(int32_t row, int32_t column) = 0;
  // The row's n values, owned by the table, valid until the row is deleted
  // or the table cleared or destroyed; null for a row that does not exist.
  virtual double* GetRow(int32_t row) = 0;
  // Copies n values; returns the new row's index.
  virtual int32_t AddRow(const double* values) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual bool DeleteRow(int32_t row) = 0;
  virtual int32_t GetRowCount() = 0;
  virtual int32_t GetColumnCount() = 0;
  virtual void Clear() = 0;
  // Appends the rows of a file; false when it cannot be opened or a line
  // holds fewer than n numbers (the rows before it stay).
  [[nodiscard, gnu::warn_unused_result]] virtual bool Load(const char* path) = 0;
  // Writes every row as "%20.10f " fields; false unless all was written.
  [[nodiscard, gnu::warn_unused_result]] virtual bool Save(const char* path) = 0;
  virtual void Destroy() = 0;

 protected:
  ~ICoords() = default;
};

// A new table of n columns (reference count 0), loaded from path when it is
// not null; null when the file cannot be loaded or n is below 1.
GK_API ICoords* CreateCoords(const char* path, int32_t n);
