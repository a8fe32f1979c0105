#include "geokern/support/mapfile.h"

#include <algorithm>
#include <cstring>

#include "platform/sys/mapextra.h"
#include "platform/sys/path.h"

namespace support {

namespace {

const char* const kCantOpen = "can't open file";
const char* const kCantMap = "can't map file";

inline bool IsEol(unsigned char c) { return c == '\r' || c == '\n'; }

// Copies one line (or a piece of at most max characters) starting at p,
// with avail bytes readable from p. Returns the bytes consumed, terminator
// included.
int64_t CopyLine(const unsigned char* p, int64_t avail, char* buffer, int64_t max) {
  int64_t n = 0;
  while (n < avail && n < max && !IsEol(p[n])) ++n;
  std::memcpy(buffer, p, size_t(n));
  buffer[n] = '\0';
  int64_t used = n;
  if (n < avail && n < max) {  // stopped at a terminator
    unsigned char c = p[n];
    ++used;
    if (used < avail && IsEol(p[used]) && p[used] != c) ++used;
  }
  return used;
}

}  // namespace

int64_t MapWindowStep() { return (1000000 / sys::kMapGranularity + 1) * sys::kMapGranularity; }

// ---------------------------------------------------------------------------

TFileReader::TFileReader(std::string_view path) {
  if (!file_.Open(path, sys::File::kRead)) throw kCantOpen;
  size_ = file_.Size();
  if (size_ < 0) throw kCantOpen;
  if (size_ > 0) {
    if (uint64_t(size_) > SIZE_MAX || !view_.Map(file_, 0, size_t(size_), false)) throw kCantMap;
    data_ = view_.Data();
  }
}

TFileReader::~TFileReader() = default;

bool TTextFileReader::ReadLine(char* buffer) {
  if (!buffer || pos_ >= size_) return false;
  pos_ += CopyLine(data_ + pos_, size_ - pos_, buffer, kLineLimit);
  return true;
}

// ---------------------------------------------------------------------------

TFileReader64::TFileReader64(std::string_view path) : step_(MapWindowStep()) {
  if (!file_.Open(path, sys::File::kRead)) throw kCantOpen;
  size_ = file_.Size();
  if (size_ < 0) throw kCantOpen;
}

TFileReader64::~TFileReader64() = default;

bool TFileReader64::MapRange(int64_t offset, int64_t length) {
  if (offset < 0 || length < 0 || offset > size_ || length > size_ - offset) return false;
  if (view_.IsMapped() && offset >= win_start_ && offset + length <= win_end_) return true;
  if (length == 0) return true;  // nothing to make addressable
  view_.Unmap();
  int64_t start = offset / step_ * step_;
  int64_t len = ((offset + length - start) / step_ + 1) * step_;
  if (len >= size_ - start) len = size_ - start;
  if (uint64_t(len) > SIZE_MAX || !view_.Map(file_, start, size_t(len), false)) return false;
  win_start_ = start;
  win_end_ = start + len;
  return true;
}

const unsigned char* TFileReader64::GetPointer(int64_t offset, int64_t length) {
  if (!MapRange(offset, length)) return nullptr;
  if (!view_.IsMapped() || offset < win_start_ || offset > win_end_) {
    static const unsigned char kNothing = 0;  // an empty range outside the window
    return &kNothing;
  }
  return view_.Data() + (offset - win_start_);
}

bool TFileReader64::ReadRecord(void* dest, int64_t offset, size_t size) {
  if (size > uint64_t(INT64_MAX)) return false;
  const unsigned char* p = GetPointer(offset, int64_t(size));
  if (!p) return false;
  if (dest && size) std::memcpy(dest, p, size);
  return true;
}

// ---------------------------------------------------------------------------

bool TTextFileReader64::ReadLine(char* buffer, int max) {
  if (!buffer || max < 0 || pos_ >= size_) return false;
  // One more byte than the piece, and one after it, so that a terminator
  // (and its pair) right behind the piece is seen.
  int64_t want = std::min<int64_t>(int64_t(max) + 2, size_ - pos_);
  const unsigned char* p = GetPointer(pos_, want);
  if (!p) return false;
  pos_ += CopyLine(p, want, buffer, max);
  return true;
}

bool TTextFileReader64::ReadLongLine(std::string_view& line) {
  if (pos_ >= size_) return false;
  if (!MapRange(pos_, 1)) return false;
  const int64_t start = pos_;
  int64_t scan = start;  // bytes before scan hold no terminator
  // The address of a file offset inside the window.
  auto at = [this](int64_t off) { return reinterpret_cast<const char*>(view_.Data()) + (off - win_start_); };
  for (;;) {
    const int64_t end = win_end_;
    const int64_t eol = scan + (FindLineEnd(at(scan), at(end)) - at(scan));
    if (eol < end || end == size_) {
      // The terminator (or the end of the file) is in the window; make sure
      // its pair byte is too.
      int64_t need = std::min(eol + 2, size_);
      if (need > end && !MapRange(start, need - start)) return false;
      line = std::string_view(at(start), size_t(eol - start));
      int64_t next = eol;
      if (eol < size_) {
        char c = *at(eol);
        ++next;
        if (next < size_ && IsEol(*at(next)) && *at(next) != c) ++next;
      }
      pos_ = next;
      return true;
    }
    // The line runs past the window: widen it over the whole line so far.
    scan = end;
    int64_t grow = std::min(size_ - start, (end - start) * 2 + step_);
    if (!MapRange(start, grow)) return false;
  }
}

bool TTextFileReader64::SetPosition(int64_t offset) {
  if (offset < 0 || offset >= size_) return false;
  pos_ = offset;
  return true;
}

// ---------------------------------------------------------------------------

TFileWriter64::TFileWriter64(std::string_view path) : step_(MapWindowStep()) {
  sys::DeleteFile(path);
  if (!file_.Open(path, sys::File::kCreateNew)) throw kCantOpen;
}

TFileWriter64::~TFileWriter64() { Close(); }

bool TFileWriter64::Prepare(int64_t end) {
  if (view_.IsMapped() && pos_ >= win_start_ && end <= win_end_) return true;
  view_.Unmap();
  if (end > map_size_) {
    int64_t want = (std::max(logical_, end) / step_ + 1) * step_;
    // Reserve the blocks now: a page of a shared mapping that the disk cannot
    // hold would fault when written, instead of failing here.
    if (!sys::ReserveFileSpace(file_, map_size_, want - map_size_)) {
      file_.SetSize(map_size_);  // give back a partial reservation
      return false;
    }
    map_size_ = want;
  }
  int64_t start = pos_ / step_ * step_;
  int64_t len = ((end - start) / step_ + 1) * step_;
  if (start + len > map_size_) len = map_size_ - start;
  if (uint64_t(len) > SIZE_MAX || !view_.Map(file_, start, size_t(len), true)) return false;
  win_start_ = start;
  win_end_ = start + len;
  // The window is about to be filled: its pages are made writable in one
  // go rather than one fault at a time.
  sys::PrefaultView(view_, size_t(pos_ - start), size_t(end - pos_) + size_t(step_), true);
  return true;
}

bool TFileWriter64::Write(const void* data, size_t length) {
  if (!data || !file_.IsOpen()) return false;
  if (length == 0) return true;
  if (pos_ < 0 || length > uint64_t(INT64_MAX - pos_)) {
    failed_ = true;
    return false;
  }
  int64_t end = pos_ + int64_t(length);
  if (!Prepare(end)) {
    failed_ = true;
    return false;
  }
  std::memcpy(view_.Data() + (pos_ - win_start_), data, length);
  // The logical size counts only bytes that reached the file.
  logical_ = std::max(logical_, end);
  pos_ = end;
  return true;
}

bool TFileWriter64::Close() {
  if (!file_.IsOpen()) return !failed_;
  view_.Unmap();
  if (map_size_ != logical_ && !file_.SetSize(logical_)) failed_ = true;
  file_.Close();
  return !failed_;
}

// ---------------------------------------------------------------------------

TFileMap::TFileMap(std::string_view path) {
  if (!file_.Open(path, sys::File::kOpenOrCreate)) throw kCantOpen;
  size_ = file_.Size();
  if (size_ < 0) throw kCantOpen;
  if (size_ > 0 && (uint64_t(size_) > SIZE_MAX || !view_.Map(file_, 0, size_t(size_), true))) throw kCantMap;
}

TFileMap::~TFileMap() {
  view_.Unmap();
  if (file_.IsOpen() && file_.Size() != size_) file_.SetSize(size_);
}

}  // namespace support
