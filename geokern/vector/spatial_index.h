// The record index of a Spatial data set (.index text, .bindex binary) and
// the face file (.face) of a polygon topology.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "geokern/support/mapfile.h"
#include "geokern/vector/binlayout.h"
#include "geokern/vector/records.h"
#include "geokern/api/bound.h"

namespace topo {

class TSpatialIndexEx {
 public:
  TSpatialIndexEx() = default;
  virtual ~TSpatialIndexEx() = default;

  // Empty the index and read the file; false, with an empty index, when the
  // file cannot be opened or is not an index. Lines or records that do not
  // parse are skipped and counted in Rejected(); of several records of one
  // id the first counts.
  [[nodiscard]] bool LoadText(std::string_view path);
  [[nodiscard]] bool LoadBinary(std::string_view path);

  void Reset() { rewind_ = true; }
  [[nodiscard]] bool Next();
  [[nodiscard]] bool Find(int64_t id);
  // The record under the cursor; valid only after a successful Next or Find.
  [[nodiscard]] bool HasCurrent() const { return cursor_ != map_.end(); }
  const INDEXRECORD& Current() const { return cursor_->second; }

  size_t Count() const { return map_.size(); }
  int64_t Rejected() const { return rejected_; }
  const std::map<int64_t, INDEXRECORD>& Records() const { return map_; }
  const BOUND& Bound() const { return bound_; }

 private:
  void Clear();
  void Add(const INDEXRECORD& r) { map_.try_emplace(int64_t(r.id), r); }

  std::map<int64_t, INDEXRECORD> map_;
  std::map<int64_t, INDEXRECORD>::const_iterator cursor_ = map_.end();
  bool rewind_ = true;
  int64_t rejected_ = 0;
  BOUND bound_{};
};

class TFaceIndex {
 public:
  // Throws "can't open file" and "bad face file format".
  explicit TFaceIndex(std::string_view path);
  virtual ~TFaceIndex() = default;

  void ResetFaces();
  [[nodiscard]] bool NextFace();
  [[nodiscard]] bool NextFaceEdge();
  const TFaceRecord& Current() const { return rec_; }
  int64_t CurrentNumber() const { return number_; }
  int64_t Count() const { return head_.Count; }

 private:
  [[nodiscard]] bool Read(int64_t number);

  std::unique_ptr<support::TFileReader64> file_;
  TFaceHead head_{};
  TFaceRecord rec_{};
  int64_t number_ = -1;
};

}  // namespace topo
