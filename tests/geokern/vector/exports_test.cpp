#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The shared library is loaded by name, as a program binding it would, and
// every exported function is found under both of its names at one address.
class Exports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* bin = std::getenv("LS_BIN_DIR");
    std::string path = std::string(bin ? bin : ".") + "/libgeokern.so";
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  static void TearDownTestSuite() {
    if (handle_) dlclose(handle_);
  }
  static void* handle_;
};
void* Exports::handle_ = nullptr;

TEST_F(Exports, IndexFamiliesUnderBothNames) {
  const char* names[] = {"CreateII64", "FreeII64", "ClearII64", "InsertII64", "FindII64", "DeleteII64", "CountII64",
                         "CreateSI",   "FreeSI",   "ClearSI",   "InsertSI",   "FindSI",   "DeleteSI",   "CountSI"};
  for (const char* n : names) {
    void* plain = dlsym(handle_, n);
    void* under = dlsym(handle_, (std::string("_") + n).c_str());
    EXPECT_NE(plain, nullptr) << n;
    EXPECT_EQ(plain, under) << n;
  }
}

}  // namespace
