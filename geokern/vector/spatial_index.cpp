/*
 * Loads a record index into a map keyed by id, from text lines or a fixed-size binary layout, and
 * walks a face file on disk. Both loaders empty the map, then fill it through Add; Next and Find
 * share one cursor over it. TFaceIndex holds just the header and one record in memory and fetches
 * others from file_ as number_ moves.
 */
#include "geokern/vector/spatial_index.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "geokern/vector/textfiles.h"

namespace topo {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

void TSpatialIndexEx::Clear() {
  map_.clear();
  // Clearing the map invalidates an iterator to any of its records.
  cursor_ = map_.end();
  rewind_ = true;
  rejected_ = 0;
  bound_ = {};
}

bool TSpatialIndexEx::LoadText(std::string_view path) {
  Clear();
  try {
    support::TTextFileReader64 file(path);
    std::string_view line;
    while (file.ReadWholeLine(line)) {
      if (TrimBlanks(line).empty()) continue;
      INDEXRECORD r;
      if (ParseIndexLine(line, r))
        Add(r);
      else
        ++rejected_;
    }
  } catch (...) {
    Clear();
    return false;
  }
  return true;
}

bool TSpatialIndexEx::LoadBinary(std::string_view path) {
  Clear();
  try {
    support::TFileReader64 file(path);
    const int64_t size = file.Size();
    TBinaryIndexHead head;
    if (size < int64_t(sizeof head) || !file.ReadRecord(&head, 0)) return false;
    if (head.Length != size || std::memcmp(head.Tag, "__sd", 4) != 0 || head.Zero != 0) return false;
    const int64_t count = (size - int64_t(sizeof head)) / int64_t(sizeof(INDEXRECORD));
    if ((size - int64_t(sizeof head)) % int64_t(sizeof(INDEXRECORD)) != 0) rejected_ = 1;  // a cut record
    for (int64_t i = 0; i < count; ++i) {
      INDEXRECORD r;
      if (!file.ReadRecord(&r, int64_t(sizeof head) + i * int64_t(sizeof r))) {
        Clear();
        return false;
      }
      // The first record seeds the box; starting from zeros would stretch it to the origin, so a
      // lone record spanning 5 to 8 would get a minimum of 0.
      if (i == 0) {
        bound_ = {r.min_x, r.min_y, r.max_x, r.max_y};
      } else {
        bound_.minx = MinOf(bound_.minx, r.min_x);
        bound_.miny = MinOf(bound_.miny, r.min_y);
        bound_.maxx = MaxOf(bound_.maxx, r.max_x);
        bound_.maxy = MaxOf(bound_.maxy, r.max_y);
      }
      Add(r);
    }
  } catch (...) {
    Clear();
    return false;
  }
  return true;
}

bool TSpatialIndexEx::Next() {
  // Reset only raises the flag; the move to the first record happens here. At the end the cursor
  // stays put, since end() must not be incremented.
  if (rewind_) {
    rewind_ = false;
    cursor_ = map_.begin();
  } else if (cursor_ != map_.end()) {
    ++cursor_;
  }
  return cursor_ != map_.end();
}

bool TSpatialIndexEx::Find(int64_t id) {
  auto it = map_.find(id);
  if (it == map_.end()) return false;
  cursor_ = it;
  return true;
}

// ---------------------------------------------------------------------------

TFaceIndex::TFaceIndex(std::string_view path) : file_(std::make_unique<support::TFileReader64>(path)) {
  const int64_t size = file_->Size();
  if (size < int64_t(sizeof head_) || !file_->ReadRecord(&head_, 0)) throw "bad face file format";
  const int64_t unit = int64_t(sizeof(TFaceRecord));
  // The header fills one record slot, so a Count of 3 needs 4 units. Bounding Count first keeps
  // the product from overflowing.
  if (head_.Length != size || head_.Count < 0 || head_.Count > size / unit || unit * (head_.Count + 1) != size)
    throw "bad face file format";
  ResetFaces();
}

void TFaceIndex::ResetFaces() {
  number_ = -1;
  rec_ = {};
  rec_.FaceId = -1;
}

bool TFaceIndex::Read(int64_t number) {
  // Read into a local, so that a failure leaves rec_ and number_ matching.
  TFaceRecord r;
  if (!file_->ReadRecord(&r, int64_t(sizeof(TFaceRecord)) * (number + 1))) return false;
  rec_ = r;
  number_ = number;
  return true;
}

bool TFaceIndex::NextFace() {
  // Copied because Read overwrites rec_.
  const int32_t face = rec_.FaceId;
  for (int64_t k = number_ + 1; k < head_.Count; ++k) {
    if (!Read(k)) return false;
    if (rec_.FaceId != face) return true;
  }
  return false;
}

bool TFaceIndex::NextFaceEdge() {
  if (number_ + 1 >= head_.Count) return false;
  return Read(number_ + 1);
}

}  // namespace topo
