// A persistent set of integers (record numbers or object ids) and its text
// file: one decimal number a line, ascending.
#pragma once
#include <cstdint>
#include <set>
#include <string>

namespace topo {

class TSelection {
 public:
  TSelection() = default;
  virtual ~TSelection() = default;
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;

  void Clear() { values_.clear(); }
  void Add(int32_t value) { values_.insert(value); }
  void Erase(int32_t value) { values_.erase(value); }
  [[nodiscard]] bool Find(int32_t value) const { return values_.count(value) != 0; }
  const std::set<int32_t>& Values() const { return values_; }

  // Replaces the file; false when it cannot be created or written whole.
  [[nodiscard]] bool Save(const std::string& path) const;
  // Adds the numbers of the file; false when it cannot be opened. A line
  // counts when its first token (split at '.', ',', ';', tab and line ends)
  // begins, after blanks and a sign, with a digit; the low 32 bits of the
  // number are taken. Other lines add nothing.
  [[nodiscard]] bool Load(const std::string& path);

 private:
  std::set<int32_t> values_;
};

}  // namespace topo
