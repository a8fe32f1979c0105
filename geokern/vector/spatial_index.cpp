#include "geokern/vector/spatial_index.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace topo {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

template <class T>
bool ParseField(std::string_view s, T& out) {
  s = TrimBlanks(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// One line of a text index: id, an unused integer, the two positions, the
// bound, an unused real, and optionally the six topology numbers.
bool ParseIndexLine(std::string_view line, INDEXRECORD& r) {
  std::string_view f[16];
  size_t n = 0;
  while (true) {
    const size_t comma = line.find(',');
    if (n == 16) return false;
    f[n++] = line.substr(0, comma);
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  if (n != 9 && n != 15) return false;
  r = {};
  bool ok = ParseField(f[0], r.id) && ParseField(f[1], r.unused_int) && ParseField(f[2], r.spatial_pos) &&
            ParseField(f[3], r.attribute_pos) && ParseField(f[4], r.min_x) && ParseField(f[5], r.min_y) &&
            ParseField(f[6], r.max_x) && ParseField(f[7], r.max_y) && ParseField(f[8], r.unused_real);
  if (ok && n == 15)
    ok = ParseField(f[9], r.left_face) && ParseField(f[10], r.right_face) && ParseField(f[11], r.left_edge) &&
         ParseField(f[12], r.right_edge) && ParseField(f[13], r.start_node) && ParseField(f[14], r.end_node);
  return ok;
}

}  // namespace

void TSpatialIndexEx::Clear() {
  map_.clear();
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
  TFaceRecord r;
  if (!file_->ReadRecord(&r, int64_t(sizeof(TFaceRecord)) * (number + 1))) return false;
  rec_ = r;
  number_ = number;
  return true;
}

bool TFaceIndex::NextFace() {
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
