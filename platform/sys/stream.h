// The platform's stream abstraction: a byte stream with a size, reads and
// writes at a position, and the stream errors it raises.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/sys/file.h"

namespace sys {

// Failures of a stream (opening, positioning).
class EStreamError : public std::runtime_error {
 public:
  explicit EStreamError(const std::string& text) : std::runtime_error(text) {}
};
// A stream that cannot be written or resized.
class EWriteError : public EStreamError {
 public:
  explicit EWriteError(const std::string& text) : EStreamError(text) {}
};

// Origins of Seek.
enum SeekOrigin { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

// Stream modes: create a new file, or open an existing one for reading,
// writing, or both.
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;

class Stream {
 public:
  virtual ~Stream() = default;
  virtual int64_t GetSize() = 0;
  // The 32-bit setter of the abstraction reaches this one sign-extended.
  virtual void SetSize(int64_t NewSize) = 0;
  // Transfers up to Count bytes at the position, which advances by the
  // result; a short result is how a failed transfer shows.
  [[nodiscard, gnu::warn_unused_result]] virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  [[nodiscard, gnu::warn_unused_result]] virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  // Origin 0 from the beginning, 1 from the current position, any other
  // value from the end; returns the new position.
  virtual int64_t Seek(int64_t Offset, int Origin) = 0;
};

// Writes n bytes at offset, looping over short transfers; returns the bytes
// written before an error (0 when nothing could be written).
[[nodiscard]] int64_t WriteAtSome(File& f, int64_t offset, const void* buf, size_t n);

}  // namespace sys
