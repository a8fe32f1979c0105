#include "platform/sys/bigmem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(BigMem, ZeroFilledWritableAndGivenBack) {
  EXPECT_EQ(sys::AllocBig(0), nullptr);
  for (size_t bytes : {size_t(1), size_t(4096) + 3, (size_t(5) << 20) + 17}) {
    auto* p = static_cast<unsigned char*>(sys::AllocBig(bytes));
    ASSERT_NE(p, nullptr) << bytes;
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[bytes / 2], 0);
    EXPECT_EQ(p[bytes - 1], 0);
    std::memset(p, 0xAB, bytes);
    EXPECT_EQ(p[bytes - 1], 0xAB);
    sys::FreeBig(p, bytes);
  }
  EXPECT_EQ(sys::AllocBig(SIZE_MAX), nullptr);
  sys::FreeBig(nullptr, 10);  // nothing to give back
}
