// Helpers of the map-store tests: a scratch folder per test and byte patches
// of written files.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

class MapDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    dir_ = sys::TempDir() + "/ls_mapstore_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
    ASSERT_TRUE(sys::CreateDir(dir_));
    CreateSFFile(sf_);
  }
  void TearDown() override {
    FreeSFFile(sf_);
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string FileBytes(const std::string& file) {
    std::string s;
    EXPECT_TRUE(sys::ReadWholeFile(file, s)) << file;
    return s;
  }
  // The bytes of the three files of a map set.
  static std::string SetBytes(const std::string& file) {
    const TMapFileNames n = MapFileNames(file);
    return FileBytes(n.SF) + "|" + FileBytes(n.MF) + "|" + FileBytes(n.HF);
  }

  // Overwrites bytes of a file in place.
  static void Patch(const std::string& file, int64_t offset, const void* data, size_t n) {
    sys::File f;
    ASSERT_TRUE(f.Open(file, sys::File::kReadWrite));
    ASSERT_TRUE(f.WriteAt(offset, data, n));
  }
  template <class T>
  static void PatchValue(const std::string& file, int64_t offset, T v) {
    Patch(file, offset, &v, sizeof(v));
  }
  static void Truncate(const std::string& file, int64_t size) {
    sys::File f;
    ASSERT_TRUE(f.Open(file, sys::File::kReadWrite));
    ASSERT_TRUE(f.SetSize(size));
  }

  // Writes a new-generation map (or an old one) of the given objects.
  std::vector<TSfRawPlaced> WriteMap(const std::string& name, const std::vector<TSfRawObject>& objs,
                                     bool NewFormat = true) {
    TSfRawWriter w;
    std::vector<TSfRawPlaced> placed;
    EXPECT_TRUE(w.Create(Path(name), NewFormat));
    for (const TSfRawObject& o : objs) placed.push_back(w.Add(o));
    EXPECT_TRUE(w.Finish());
    return placed;
  }
  // Every file of the folder by name, with its bytes: a failed command that
  // must leave the folder as it was compares two of these.
  std::map<std::string, std::string> DirFiles() const {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(sys::ToSystemPath(dir_))) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(sys::ReadWholeFile(Path(name), out[name])) << name;
    }
    return out;
  }
  // The names of the files added, removed or changed between two of these
  // ("" when none): the contents themselves are too big for a message.
  static std::string DirChanges(const std::map<std::string, std::string>& Before,
                                const std::map<std::string, std::string>& After) {
    std::string out;
    for (const auto& f : Before) {
      auto a = After.find(f.first);
      if (a == After.end()) out += " -" + f.first;
      else if (a->second != f.second) out += " *" + f.first;
    }
    for (const auto& f : After)
      if (Before.count(f.first) == 0) out += " +" + f.first;
    return out;
  }
  bool OpenMap(const std::string& name, bool FileBuf = false) {
    int32_t err = -1;
    return sf_->Open(Path(name).c_str(), FileBuf, err) && err == 0;
  }

  std::string dir_;
  ISFFile* sf_ = nullptr;
};

inline TSfRawObject MakeObj(const char* code, char loc, std::vector<TXYZ> pts, std::string attr = std::string(),
                            std::vector<int32_t> parts = {}) {
  TSfRawObject o;
  o.Code = std::string(code);  // not assigned from the pointer: GCC 12 warns falsely of an overlap there
  o.Loc = loc;
  o.Points = std::move(pts);
  o.Parts = std::move(parts);
  o.AttribLine = std::move(attr);
  return o;
}

// n points along a line.
inline std::vector<TXYZ> Line(int n, double x0 = 0, double step = 1) {
  std::vector<TXYZ> v;
  for (int i = 0; i < n; ++i) v.push_back(TXYZ{x0 + i * step, x0 + 2 * i * step, 0});
  return v;
}
