// What every exported family shares: interface objects with their reference
// count, the parser's exception, and the two ways texts come out through a
// caller's buffer.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "geokern/export.h"

// Slot 0 AddRef, slot 1 Release. Each family's interface derives from it,
// declares its operations in order and, last, `virtual void Destroy() = 0`,
// which only Release calls. Objects are never deleted through this type.
class IApiObject {
 public:
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;

 protected:
  ~IApiObject() = default;
};

namespace support {

// The reference count of an interface object: a plain integer that starts at
// 0, so a new object dies at its first Release, and an object given n AddRef
// calls dies at the n-th Release.
template <class Interface>
class TApiObject : public Interface {
 public:
  int32_t AddRef() override { return ++ref_count_; }
  int32_t Release() override {
    if (--ref_count_ <= 0) {
      this->Destroy();
      return 0;
    }
    return ref_count_;
  }

 protected:
  int32_t ref_count_ = 0;
};

// Copy-truncate rule (classification getters, attribute-reader texts): as
// strncpy with size bytes; a text of size characters or more fills the
// buffer with no terminator. Always true.
[[nodiscard]] inline bool TextOutTruncate(const char* text, char* buffer, int32_t size) {
  if (size <= 0) return true;
  size_t n = std::strlen(text);
  size_t cap = size_t(size);
  if (n >= cap) {
    std::memcpy(buffer, text, cap);
  } else {
    std::memcpy(buffer, text, n);
    std::memset(buffer + n, 0, cap - n);
  }
  return true;
}
[[nodiscard]] inline bool TextOutTruncate(const std::string& text, char* buffer, int32_t size) {
  return TextOutTruncate(text.c_str(), buffer, size);
}

// Fit-or-fail rule (passport getters): copied with its terminator only when
// shorter than size; otherwise the buffer is left untouched and the result
// is false.
[[nodiscard]] inline bool TextOutFit(const char* text, char* buffer, int32_t size) {
  size_t n = std::strlen(text);
  if (size <= 0 || n >= size_t(size)) return false;
  std::memcpy(buffer, text, n + 1);
  return true;
}
[[nodiscard]] inline bool TextOutFit(const std::string& text, char* buffer, int32_t size) {
  return TextOutFit(text.c_str(), buffer, size);
}

}  // namespace support

// The INI parser's error: one formatted message. It crosses the library
// boundary (the classification loaders let it through), so it keeps default
// visibility; it shares no base with the library's other errors.
class GK_CLASS DataException {
 public:
  explicit DataException(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  const char* what() const noexcept { return message_.c_str(); }

 private:
  std::string message_;
};
