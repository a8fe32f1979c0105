// A scratch directory for the tests of the small vector files (selections,
// coordinate tables, passports), removed with everything in it.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sys/file.h"

namespace smalltest {

class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/ls_smallfiles_XXXXXX";
    if (mkdtemp(tmpl)) dir_ = tmpl;
  }
  ~Scratch() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  std::string operator/(const std::string& name) const { return dir_ + "/" + name; }

  // Writes a file of the given bytes and returns its path.
  std::string Put(const std::string& name, const std::string& bytes) const {
    std::string p = *this / name;
    EXPECT_TRUE(sys::WriteWholeFile(p, bytes));
    return p;
  }
  static std::string Read(const std::string& path) {
    std::string s;
    if (!sys::ReadWholeFile(path, s)) return "<missing>";
    return s;
  }

 private:
  std::string dir_;
};

}  // namespace smalltest
