// A text file written through a buffer of about a megabyte: large files
// never sit whole in memory, and every failure to write is remembered.
#pragma once
#include <string>
#include <string_view>

#include "platform/sys/file.h"

namespace support {

class TTextOut {
 public:
  static constexpr size_t kChunk = size_t(1) << 20;

  // Creates or replaces the file.
  explicit TTextOut(std::string_view path) : ok_(file_.Open(path, sys::File::kCreate)) {
    buffer_.reserve(kChunk + 512);
  }
  virtual ~TTextOut() = default;
  TTextOut(const TTextOut&) = delete;
  TTextOut& operator=(const TTextOut&) = delete;

  [[nodiscard]] bool IsOpen() const { return file_.IsOpen(); }
  // The buffer to append to; call Flushed() after each piece of text.
  std::string& Buffer() { return buffer_; }
  void Flushed() {
    if (buffer_.size() >= kChunk) Flush();
  }
  // Writes what is left and closes the file; true when every byte reached it.
  [[nodiscard]] bool Finish() {
    Flush();
    file_.Close();
    return ok_;
  }

 private:
  void Flush() {
    if (ok_ && !buffer_.empty()) ok_ = file_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

  sys::File file_;
  bool ok_;
  std::string buffer_;
};

}  // namespace support
