// The map passport of a Spatial data set: alias, bound and an ordered list of
// named attributes, kept in an INI-style ".passport" file.
#pragma once
#include <string>
#include <vector>

#include "geokern/api/bound.h"

namespace topo {

class TMapPassport {
 public:
  TMapPassport() = default;
  virtual ~TMapPassport() = default;
  TMapPassport(const TMapPassport&) = delete;
  TMapPassport& operator=(const TMapPassport&) = delete;

  // The path without its extension.
  void SetFileName(const std::string& path);
  const std::string& FileName() const { return fileName_; }
  void SetAlias(const std::string& alias) { alias_ = alias; }
  const std::string& Alias() const { return alias_; }
  // Each axis put in order.
  void SetBound(const BOUND& bound);
  const BOUND& Bound() const { return bound_; }

  // Names are trimmed and upper-cased (a-z), values trimmed. False for
  // BOUND, ALIAS and anything the file could not hold.
  [[nodiscard]] bool AddAttribute(const std::string& name, const std::string& value);
  [[nodiscard]] bool RemoveAttribute(const std::string& name);
  // The value, or the empty text when the name is absent.
  std::string GetAttribute(const std::string& name) const;
  int Count() const { return int(names_.size()); }
  std::string NameAt(int index) const;
  std::string ValueAt(int index) const;

  [[nodiscard]] bool Load(const std::string& path);
  [[nodiscard]] bool Save() const;
  [[nodiscard]] bool Find(const std::string& path, bool binary);

  static std::string NormalName(const std::string& name);
  [[nodiscard]] static bool FitName(const std::string& normalName);
  [[nodiscard]] static bool FitValue(const std::string& value);

 private:
  int IndexOf(const std::string& normalName) const;

  BOUND bound_{0, 0, 0, 0};
  std::string fileName_;
  std::string alias_;
  std::vector<std::string> names_;
  std::vector<std::string> values_;
};

}  // namespace topo
