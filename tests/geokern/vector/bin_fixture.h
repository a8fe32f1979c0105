// Test-side helpers for the binary Spatial files: a scratch directory, byte
// patching, and writers of the side files the library only reads (.bindex,
// .face, .index), laid out field by field as the files hold them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sys/file.h"

namespace bintest {

class ScratchDir {
 public:
  ScratchDir() {
    char tmpl[] = "/tmp/ls_binfiles_XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  std::string operator/(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& path() const { return dir_; }

 private:
  std::string dir_;
};

inline std::string Slurp(const std::string& path) {
  std::string s;
  EXPECT_TRUE(sys::ReadWholeFile(path, s)) << path;
  return s;
}

inline void Spit(const std::string& path, const std::string& data) {
  ASSERT_TRUE(sys::WriteWholeFile(path, data)) << path;
}

template <class T>
void Put(std::string& bytes, size_t offset, T value) {
  ASSERT_LE(offset + sizeof value, bytes.size());
  std::memcpy(&bytes[offset], &value, sizeof value);
}

template <class T>
T Get(const std::string& bytes, size_t offset) {
  T v{};
  if (offset + sizeof v <= bytes.size()) std::memcpy(&v, &bytes[offset], sizeof v);
  return v;
}

// Overwrites a value inside a file, leaving its length as it is.
template <class T>
void Patch(const std::string& path, size_t offset, T value) {
  std::string b = Slurp(path);
  Put(b, offset, value);
  Spit(path, b);
}

template <class T>
void Append(std::string& bytes, T value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

struct IndexEntry {
  int32_t id;
  int64_t spatial;
  int64_t attribute = 0;
  double minx = 0, miny = 0, maxx = 0, maxy = 0;
  int32_t leftFace = 0, rightFace = 0, leftEdge = 0, rightEdge = 0, startNode = 0, endNode = 0;
};

// A .bindex: 56-byte head (length, 8 unread bytes, "__sd", 0, 32 unread
// bytes), then one 88-byte record per entry.
inline std::string BinaryIndex(const std::vector<IndexEntry>& entries, const char* tag = "__sd") {
  std::string b;
  Append<int64_t>(b, int64_t(56 + 88 * entries.size()));
  Append<int64_t>(b, 0);
  b.append(tag, 4);
  Append<int32_t>(b, 0);
  b.append(32, '\0');
  for (const IndexEntry& e : entries) {
    Append<int32_t>(b, e.id);
    Append<int32_t>(b, 0);
    Append<int64_t>(b, e.spatial);
    Append<int64_t>(b, e.attribute);
    Append<double>(b, e.minx);
    Append<double>(b, e.miny);
    Append<double>(b, e.maxx);
    Append<double>(b, e.maxy);
    Append<double>(b, 0.0);
    for (int32_t t : {e.leftFace, e.rightFace, e.leftEdge, e.rightEdge, e.startNode, e.endNode}) Append<int32_t>(b, t);
  }
  return b;
}

// A text .index: nine comma-separated fields a line.
inline std::string TextIndex(const std::vector<IndexEntry>& entries) {
  std::string s;
  for (const IndexEntry& e : entries) {
    s += std::to_string(e.id) + ",0," + std::to_string(e.spatial) + "," + std::to_string(e.attribute) + "," +
         std::to_string(int(e.minx)) + "," + std::to_string(int(e.miny)) + "," + std::to_string(int(e.maxx)) + "," +
         std::to_string(int(e.maxy)) + ",0\r\n";
  }
  return s;
}

struct FaceEntry {
  int32_t face;
  int32_t startEdge = 0;
  int32_t role = 0;
  int64_t attribute = 0;
  double minx = 0, miny = 0, maxx = 0, maxy = 0;
};

// A .face: 56-byte head (length, count, 40 unread bytes), then one 56-byte
// record per entry.
inline std::string FaceFile(const std::vector<FaceEntry>& entries) {
  std::string b;
  Append<int64_t>(b, int64_t(56 * (entries.size() + 1)));
  Append<int64_t>(b, int64_t(entries.size()));
  b.append(40, '\0');
  for (const FaceEntry& e : entries) {
    Append<int32_t>(b, 0);
    Append<int32_t>(b, e.face);
    Append<int32_t>(b, e.startEdge);
    Append<int32_t>(b, e.role);
    Append<int64_t>(b, e.attribute);
    Append<double>(b, e.minx);
    Append<double>(b, e.miny);
    Append<double>(b, e.maxx);
    Append<double>(b, e.maxy);
  }
  return b;
}

}  // namespace bintest
