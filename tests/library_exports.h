// Checks that libgeokern.so (in LS_BIN_DIR) exports functions under their
// plain names and, at the same address, under the underscore names.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace libtest {

inline void ExpectExportedUnderBothNames(std::initializer_list<const char*> names) {
  const char* bin = std::getenv("LS_BIN_DIR");
  void* lib = dlopen((std::string(bin ? bin : ".") + "/libgeokern.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* n : names) {
    void* plain = dlsym(lib, n);
    EXPECT_NE(plain, nullptr) << n;
    EXPECT_EQ(plain, dlsym(lib, (std::string("_") + n).c_str())) << n;
  }
  dlclose(lib);
}

}  // namespace libtest
