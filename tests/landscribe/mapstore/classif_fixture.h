// Helpers of the classification tests: a scratch folder and classification
// files written by the tests themselves.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "geokern/api/classify.h"
#include "landscribe/mapstore/ZClassification.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

class ClassifDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    dir_ = sys::TempDir() + "/ls_classif_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
    ASSERT_TRUE(sys::CreateDir(dir_));
  }
  void TearDown() override { std::filesystem::remove_all(sys::ToSystemPath(dir_)); }

  // Writes Text (CP1251 bytes, LF line ends) as the file Name in the folder.
  std::string WriteFile(const std::string& Name, const std::string& Text) {
    const std::string path = dir_ + "/" + Name;
    std::ofstream(sys::ToSystemPath(path), std::ios::binary) << Text;
    return path;
  }

  std::string dir_;
};

// Adds a graph with its annotation and style text straight to the library.
inline void AddGraph(void* cs, const char* Id, const char* Std, const char* Anno = "") {
  ASSERT_TRUE(AddGraphCS(cs, Id)) << Id;
  void* rt = GetGraphCS(cs, Id);
  SetStdSymbolRT(rt, Std);
  SetAnnoRT(rt, Anno);
}

// The message of the error an item access raised, "" when none.
template <class Fn>
std::string ErrorOf(Fn&& Access) {
  try {
    Access();
  } catch (const EZObjectMissing& e) {
    return e.what();
  }
  return "";
}
