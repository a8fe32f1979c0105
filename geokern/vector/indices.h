// Int64-keyed and string-keyed indices: key to 32-bit value, no replacement
// of a present key. Only equality of keys matters to callers, so they are
// hash tables.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

namespace topo {

class TInt64Index {
 public:
  virtual ~TInt64Index() = default;
  std::unordered_map<uint64_t, int32_t> map;
};

class TStringIndex {
 public:
  virtual ~TStringIndex() = default;
  std::unordered_map<std::string, int32_t> map;
};

}  // namespace topo
