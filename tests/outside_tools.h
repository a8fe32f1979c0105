// The outside programs some tests compare against: GDAL's command-line
// tools (gdal-bin, which ./test.sh installs). A test that finds one missing
// fails naming it, so that a comparison which did not run cannot pass:
//   ASSERT_TRUE(outside::Installed("gdalwarp"));
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace outside {

inline ::testing::AssertionResult Installed(const std::string& Tool) {
  if (std::system((Tool + " --version >/dev/null 2>&1").c_str()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Tool << " is not installed (apt-get install gdal-bin)";
}

}  // namespace outside
