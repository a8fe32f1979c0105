#include "geokern/support/mapfile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/sys/mapextra.h"
#include "platform/sys/path.h"

namespace support {

namespace {

const char* const kCantOpen = "can't open file";
const char* const kCantMap = "can't map file";

[[nodiscard]] inline bool IsEol(unsigned char c) { return c == '\r' || c == '\n'; }

// The length of the line terminator at p, with avail bytes readable from p
// (p at a terminator, or avail 0): CR, LF, or either followed by the other.
int64_t TerminatorLength(const unsigned char* p, int64_t avail) {
  if (avail <= 0) return 0;
  return avail > 1 && IsEol(p[1]) && p[1] != p[0] ? 2 : 1;
}

// Copies one line (or a piece of at most max characters) starting at p,
// with avail bytes readable from p. Returns the bytes consumed, terminator
// included.
int64_t CopyLine(const unsigned char* p, int64_t avail, char* buffer, int64_t max) {
  int64_t n = 0;
  while (n < avail && n < max && !IsEol(p[n])) ++n;
  std::memcpy(buffer, p, size_t(n));
  buffer[n] = '\0';
  if (n >= max) return n;  // a piece of a longer line
  return n + TerminatorLength(p + n, avail - n);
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
  if (base_ && offset >= win_start_ && offset + length <= win_end_) return true;
  if (length == 0) return true;  // nothing to make addressable
  if (size_ <= kReadWhole) {
    // A small file is read whole, once: mapping and unmapping a view costs
    // more than reading all of it.
    std::unique_ptr<unsigned char[]> p(new (std::nothrow) unsigned char[size_t(size_)]);
    if (!p || file_.ReadAt(0, p.get(), size_t(size_)) != size_) return false;
    whole_ = std::move(p);
    base_ = whole_.get();
    win_start_ = 0;
    win_end_ = size_;
    return true;
  }
  view_.Unmap();
  base_ = nullptr;
  int64_t start = offset / step_ * step_;
  int64_t len = ((offset + length - start) / step_ + 1) * step_;
  if (len >= size_ - start) len = size_ - start;
  if (uint64_t(len) > SIZE_MAX || !view_.Map(file_, start, size_t(len), false)) return false;
  base_ = view_.Data();
  win_start_ = start;
  win_end_ = start + len;
  return true;
}

const unsigned char* TFileReader64::GetPointer(int64_t offset, int64_t length) {
  if (!MapRange(offset, length)) return nullptr;
  if (!base_ || offset < win_start_ || offset > win_end_) {
    static const unsigned char kNothing = 0;  // an empty range outside the window
    return &kNothing;
  }
  return base_ + (offset - win_start_);
}

bool TFileReader64::ReadRecord(void* dest, int64_t offset, size_t size) {
  if (size > uint64_t(INT64_MAX)) return false;
  const unsigned char* p = GetPointer(offset, int64_t(size));
  if (!p) return false;
  if (dest && size) std::memcpy(dest, p, size);
  return true;
}

// ---------------------------------------------------------------------------

bool TTextFileReader64::Fill(int64_t pos, int64_t need) {
  // What the buffer holds from pos on is kept; the rest is read after it.
  const bool onward = pos >= buf_start_ && pos < buf_end_;
  const int64_t have = onward ? buf_end_ : pos;
  const int64_t unit = onward || pos == buf_end_ ? kChunk : kJumpChunk;
  int64_t stop = std::max(pos + need, have + 1);
  stop = std::min((stop + unit - 1) / unit * unit, size_);
  const int64_t len = stop - pos;
  if (uint64_t(len) > SIZE_MAX / 2) return false;
  if (len > cap_) {
    // Never more than the file holds: a small file costs a small buffer.
    int64_t cap = std::max({len, cap_ * 2, std::min(kChunk + kJumpChunk, size_)});
    std::unique_ptr<char[]> p(new (std::nothrow) char[size_t(cap)]);
    if (!p) return false;
    if (have > pos) std::memcpy(p.get(), buf_.get() + (pos - buf_start_), size_t(have - pos));
    buf_ = std::move(p);
    cap_ = cap;
  } else if (have > pos && pos > buf_start_) {
    std::memmove(buf_.get(), buf_.get() + (pos - buf_start_), size_t(have - pos));
  }
  buf_start_ = buf_end_ = 0;
  if (file_.ReadAt(have, buf_.get() + (have - pos), size_t(stop - have)) != stop - have) return false;
  buf_start_ = pos;
  buf_end_ = stop;
  return true;
}

bool TTextFileReader64::ReadLine(char* buffer, int max) {
  if (!buffer || max < 0 || pos_ >= size_) return false;
  // One more byte than the piece, and one after it, so that a terminator
  // (and its pair) right behind the piece is seen.
  int64_t want = std::min<int64_t>(int64_t(max) + 2, size_ - pos_);
  if ((pos_ < buf_start_ || pos_ + want > buf_end_) && !Fill(pos_, want)) return false;
  pos_ += CopyLine(reinterpret_cast<const unsigned char*>(buf_.get()) + (pos_ - buf_start_), want, buffer, max);
  return true;
}

bool TTextFileReader64::ReadLongLine(std::string_view& line) {
  if (pos_ >= size_) return false;
  if ((pos_ < buf_start_ || pos_ >= buf_end_) && !Fill(pos_, 1)) return false;
  int64_t scan = pos_;  // bytes before scan hold no terminator
  // The address of a file offset inside the buffer.
  auto at = [this](int64_t off) { return buf_.get() + (off - buf_start_); };
  for (;;) {
    const int64_t end = buf_end_;
    const int64_t eol = scan + (FindLineEnd(at(scan), at(end)) - at(scan));
    if (eol < end || end == size_) {
      // The terminator (or the end of the file) is in the buffer; make sure
      // its pair byte is too.
      int64_t need = std::min(eol + 2, size_);
      if (need > end && !Fill(pos_, need - pos_)) return false;
      line = std::string_view(at(pos_), size_t(eol - pos_));
      pos_ = eol + TerminatorLength(reinterpret_cast<const unsigned char*>(at(eol)), size_ - eol);
      return true;
    }
    scan = end;
    // The line runs past the buffer: read on, at least as much again as the
    // line so far, so that a very long line is moved only a few times.
    int64_t grow = std::min(size_ - pos_, (end - pos_) * 2 + kChunk);
    if (grow > kLongLine) return MapLongLine(line, scan);
    if (!Fill(pos_, grow)) return false;
  }
}

// A line of many megabytes (a file that is no text at all, say) is taken
// through the mapped window rather than gathered in memory.
bool TTextFileReader64::MapLongLine(std::string_view& line, int64_t scan) {
  const int64_t start = pos_;
  if (!MapRange(start, std::min(size_ - start, scan - start + step_))) return false;
  // The address of a file offset inside the window.
  auto at = [this](int64_t off) { return reinterpret_cast<const char*>(base_) + (off - win_start_); };
  for (;;) {
    const int64_t end = win_end_;
    const int64_t eol = scan + (FindLineEnd(at(scan), at(end)) - at(scan));
    if (eol < end || end == size_) {
      // The terminator (or the end of the file) is in the window; make sure
      // its pair byte is too.
      int64_t need = std::min(eol + 2, size_);
      if (need > end && !MapRange(start, need - start)) return false;
      line = std::string_view(at(start), size_t(eol - start));
      pos_ = eol + TerminatorLength(reinterpret_cast<const unsigned char*>(at(eol)), size_ - eol);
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
  (void)sys::DeleteFile(path);  // one that stays makes the create below throw
  if (!file_.Open(path, sys::File::kCreateNew)) throw kCantOpen;
}

TFileWriter64::~TFileWriter64() { (void)Close(); }  // a writer that must know calls Close itself

bool TFileWriter64::Flush() {
  if (buf_len_ == 0) return true;
  bool ok = file_.WriteAt(buf_start_, buf_.get(), buf_len_);
  buf_len_ = 0;
  if (!ok) failed_ = true;
  return ok;
}

bool TFileWriter64::Write(const void* data, size_t length) {
  if (!data || !file_.IsOpen()) return false;
  if (length == 0) return true;
  if (pos_ < 0 || length > uint64_t(INT64_MAX - pos_)) {
    failed_ = true;
    return false;
  }
  const int64_t end = pos_ + int64_t(length);
  // A write wholly within the gathered bytes (a record head completed after
  // its body) changes them where they are, without writing anything out.
  if (buf_len_ > 0 && pos_ >= buf_start_ && end <= buf_start_ + int64_t(buf_len_)) {
    std::memcpy(buf_.get() + (pos_ - buf_start_), data, length);
    pos_ = end;
    return true;
  }
  if (end > reserved_) {
    int64_t want = (std::max(logical_, end) / step_ + 1) * step_;
    // Reserve the blocks now, so that the bytes taken can always be written
    // out later, instead of failing for want of space then.
    if (!sys::ReserveFileSpace(file_, reserved_, want - reserved_)) {
      (void)file_.SetSize(std::max(reserved_, logical_));  // give back a partial reservation, if the system lets
      failed_ = true;
      return false;
    }
    reserved_ = want;
  }
  if (buf_len_ > 0 && (pos_ != buf_start_ + int64_t(buf_len_) || buf_len_ + length > kBuffer) && !Flush()) return false;
  if (length >= kBuffer) {
    if (!file_.WriteAt(pos_, data, length)) {
      failed_ = true;
      return false;
    }
  } else {
    if (!buf_) buf_.reset(new char[kBuffer]);
    if (buf_len_ == 0) buf_start_ = pos_;
    std::memcpy(buf_.get() + buf_len_, data, length);
    buf_len_ += length;
  }
  // The logical size counts only bytes that the file has room for.
  logical_ = std::max(logical_, end);
  pos_ = end;
  return true;
}

bool TFileWriter64::Close() {
  if (!file_.IsOpen()) return !failed_;
  (void)Flush();  // a failed flush sets failed_, returned below
  if (reserved_ != logical_ && !file_.SetSize(logical_)) failed_ = true;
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
  // A destructor has no one to tell; a size left longer only pads the file.
  if (file_.IsOpen() && file_.Size() != size_) (void)file_.SetSize(size_);
}

}  // namespace support
