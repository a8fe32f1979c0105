// File input and output of the library's data files: whole-file mapped
// readers, readers with 64-bit offsets through a sliding mapped window (the
// line reader among them reads through a buffer), a writer that grows its
// file, and a whole-file read-write mapping. Construction failures throw a
// constant message text.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/sys/file.h"

namespace support {

// The first carriage return or line feed in [p, e), or e. The blocks are
// read one after the other whatever they hold, so the search does not wait
// on what came before it.
inline const char* FindLineEnd(const char* p, const char* e) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  while (e - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)));
    if (hit) return p + __builtin_ctz(unsigned(hit));
    p += 16;
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  constexpr uint64_t kCr = 0x0D * kOnes, kLf = 0x0A * kOnes;
  while (e - p >= 8) {  // eight bytes at a time
    uint64_t x;
    std::memcpy(&x, p, 8);
    uint64_t a = x ^ kCr, b = x ^ kLf;
    // Flags every terminator byte (and maybe bytes after one): the lowest
    // flag is the first terminator.
    uint64_t hit = ((a - kOnes) & ~a & kHigh) | ((b - kOnes) & ~b & kHigh);
    if (hit && std::endian::native == std::endian::little) return p + (__builtin_ctzll(hit) >> 3);
    if (hit) break;
    p += 8;
  }
  while (p < e && *p != '\r' && *p != '\n') ++p;
  return p;
}

// The window step: the smallest multiple of the allocation granularity above
// 1,000,000 bytes (1,048,576 with the granularity of 65,536).
int64_t MapWindowStep();

// Reads a whole file through one read-only mapping.
class TFileReader {
 public:
  explicit TFileReader(std::string_view path);  // throws "can't open file"
  virtual ~TFileReader();
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;

  const unsigned char* Data() const { return data_; }  // null for an empty file
  int64_t Size() const { return size_; }

 protected:
  sys::File file_;
  sys::MappedView view_;
  const unsigned char* data_ = nullptr;
  int64_t size_ = 0;
};

// Line reader over a whole mapped file.
class TTextFileReader : public TFileReader {
 public:
  static constexpr int kLineLimit = 2047;
  explicit TTextFileReader(std::string_view path) : TFileReader(path) {}

  // Reads the next line into buffer (room for kLineLimit + 1 bytes). Any of
  // CR, LF, CR LF and LF CR ends a line; a longer line comes in pieces.
  // False at the end of the file or for a null buffer.
  [[nodiscard]] bool ReadLine(char* buffer);
  int64_t GetPosition() const { return pos_; }

 private:
  int64_t pos_ = 0;
};

// Reads a file of any size through a sliding read-only window (a small file
// through a copy of it in memory).
class TFileReader64 {
 public:
  explicit TFileReader64(std::string_view path);  // throws "can't open file"
  virtual ~TFileReader64();
  TFileReader64(const TFileReader64&) = delete;
  TFileReader64& operator=(const TFileReader64&) = delete;

  int64_t Size() const { return size_; }
  int64_t Step() const { return step_; }

  // Makes [offset, offset + length) addressable; false when the range does
  // not lie inside the file or cannot be mapped (then no window is held).
  [[nodiscard]] bool MapRange(int64_t offset, int64_t length);
  // Address of the byte at offset after MapRange, null when that fails. Valid
  // until the next call that moves the window.
  const unsigned char* GetPointer(int64_t offset, int64_t length);
  // Copies size bytes at offset into dest (when dest is not null).
  [[nodiscard]] bool ReadRecord(void* dest, int64_t offset, size_t size);
  template <class T>
  [[nodiscard]] bool ReadRecord(T* dest, int64_t offset) {
    return ReadRecord(static_cast<void*>(dest), offset, sizeof(T));
  }

  // The current window, for tests and callers that scan it.
  int64_t WindowStart() const { return base_ ? win_start_ : 0; }
  int64_t WindowEnd() const { return base_ ? win_end_ : 0; }

  // A file of at most this many bytes is read into memory whole instead of
  // being mapped; its window is the whole file.
  static constexpr int64_t kReadWhole = int64_t(1) << 16;

 protected:
  sys::File file_;
  sys::MappedView view_;
  std::unique_ptr<unsigned char[]> whole_;  // a small file's bytes
  const unsigned char* base_ = nullptr;     // the window's first byte; null while none is held
  int64_t size_ = 0;
  int64_t win_start_ = 0;
  int64_t win_end_ = 0;
  int64_t step_;
};

// Line reader over a file of any size. Lines are read through a reused
// buffer filled by positional reads rather than through the mapped window:
// a file read once from start to end would otherwise pay a page fault for
// every page, which costs as much as parsing what is on it. The mapped
// window of TFileReader64 stays for the range and record reads.
class TTextFileReader64 : public TFileReader64 {
 public:
  // Reading on through the file fills the buffer up to the next multiple of
  // this many bytes; a jump elsewhere reads only up to the next multiple of
  // kJumpChunk, since it is often followed by another jump.
  static constexpr int64_t kChunk = int64_t(1) << 18;
  static constexpr int64_t kJumpChunk = int64_t(1) << 14;

  explicit TTextFileReader64(std::string_view path) : TFileReader64(path) {}

  // Reads the next line, at most max characters of it, into buffer (room for
  // max + 1 bytes); the rest of a longer line comes with the next call. False
  // at the end of the file or when the file cannot be read.
  [[nodiscard]] bool ReadLine(char* buffer, int max);
  // Reads the next whole line, however long, without copying: line points
  // into the read buffer (into the mapped window for a line of many
  // megabytes) and stays valid until the next read. The terminator
  // is consumed and not part of the line. False at the end of the file or
  // when the file cannot be read.
  [[nodiscard]] bool ReadWholeLine(std::string_view& line) {
    const char *b, *e;
    bool last;
    if (!Peek(b, e, last)) return false;
    const char* q = FindLineEnd(b, e);
    // Taken here when the line and its whole terminator are in the buffer.
    if (q + 1 < e || (last && q <= e)) {
      line = std::string_view(b, size_t(q - b));
      if (q < e) {
        char c = *q++;
        if (q < e && (*q == '\r' || *q == '\n') && *q != c) ++q;
      }
      pos_ += q - b;
      return true;
    }
    return ReadLongLine(line);
  }

  // For callers that parse lines in place: the bytes from the read position
  // to the end of what the buffer holds (last tells whether that is the end
  // of the file), reading on at the position first when the buffer does not
  // hold it. False at the end of the file or when nothing can be read. Skip
  // moves the position past what the caller took; the bytes stay valid until
  // the next read.
  [[nodiscard]] bool Peek(const char*& begin, const char*& end, bool& last) {
    if (pos_ >= size_) return false;
    if (pos_ < buf_start_ || pos_ >= buf_end_) {
      if (!Fill(pos_, 1)) return false;
    }
    begin = buf_.get() + (pos_ - buf_start_);
    end = buf_.get() + (buf_end_ - buf_start_);
    last = buf_end_ == size_;
    return true;
  }
  void Skip(int64_t n) { pos_ += n; }

  // False when offset is not inside the file.
  [[nodiscard]] bool SetPosition(int64_t offset);
  int64_t GetPosition() const { return pos_; }

 private:
  [[nodiscard]] bool ReadLongLine(std::string_view& line);
  // A line that would take a buffer of more than kLongLine bytes, from the
  // read position through the mapped window; the bytes before scan hold no
  // terminator.
  [[nodiscard]] bool MapLongLine(std::string_view& line, int64_t scan);
  static constexpr int64_t kLongLine = int64_t(1) << 24;
  // Makes the buffer hold [pos, pos + need), which must lie inside the file,
  // keeping what it holds from pos on and reading on to a chunk boundary.
  [[nodiscard]] bool Fill(int64_t pos, int64_t need);

  int64_t pos_ = 0;
  std::unique_ptr<char[]> buf_;
  int64_t cap_ = 0;
  int64_t buf_start_ = 0, buf_end_ = 0;  // file range the buffer holds
};

// Writes a new file of any size, growing it a step at a time; at the end the
// file is cut to the furthest byte written. The disk space of each step is
// reserved before any byte of it is taken, so a write that the file cannot
// hold fails at once; the bytes are gathered in a reused buffer and written
// with positional writes, which costs far less than filling fresh pages of
// a mapped window. A write that fails leaves a sticky error, reported by
// Failed() and Close().
class TFileWriter64 {
 public:
  // Bytes gathered before they are written out.
  static constexpr size_t kBuffer = size_t(1) << 18;

  // Replaces any file of that name; throws "can't open file".
  explicit TFileWriter64(std::string_view path);
  virtual ~TFileWriter64();
  TFileWriter64(const TFileWriter64&) = delete;
  TFileWriter64& operator=(const TFileWriter64&) = delete;

  // Copies length bytes at the write position and advances it. False for
  // null data or when the bytes cannot be placed in the file; nothing of
  // them counts as written then.
  [[nodiscard]] bool Write(const void* data, size_t length);
  void SetPosition(int64_t offset) { pos_ = offset; }
  int64_t GetPosition() const { return pos_; }
  int64_t LogicalSize() const { return logical_; }

  // True once any write has failed.
  [[nodiscard]] bool Failed() const { return failed_; }
  // Completes the file (writes out what is gathered, cuts the file at the
  // logical size) and closes it; false when that or any earlier write
  // failed.
  [[nodiscard]] bool Close();

 private:
  // Writes out the gathered bytes; false when they could not be written.
  [[nodiscard]] bool Flush();

  sys::File file_;
  std::unique_ptr<char[]> buf_;
  int64_t buf_start_ = 0;  // file offset of the gathered bytes
  size_t buf_len_ = 0;
  int64_t logical_ = 0;
  int64_t reserved_ = 0;  // a multiple of the step; 0 before the first write
  int64_t step_;
  int64_t pos_ = 0;
  bool failed_ = false;
};

// Maps a whole existing or new file for reading and writing.
class TFileMap {
 public:
  // Creates the file when missing; throws "can't open file" or
  // "can't map file".
  explicit TFileMap(std::string_view path);
  virtual ~TFileMap();
  TFileMap(const TFileMap&) = delete;
  TFileMap& operator=(const TFileMap&) = delete;

  unsigned char* Data() const { return view_.Data(); }  // null while empty
  int64_t Size() const { return size_; }

 private:
  sys::File file_;
  sys::MappedView view_;
  int64_t size_ = 0;
};

}  // namespace support
