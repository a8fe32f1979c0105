/*
 * Checks that big blocks come zeroed and writable, that sizes of 0 and SIZE_MAX yield null, and
 * that large-page advice leaves malloc blocks intact. The expected contents are recomputed from
 * the index, so no second copy is kept.
 */
#include "platform/sys/bigmem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

TEST(BigMem, ZeroFilledWritableAndGivenBack) {
  EXPECT_EQ(sys::AllocBig(0), nullptr);
  // The sizes end off a page boundary, such as 4099 bytes, so the last byte probed lies in a
  // partly used page. At size 1 all the probes hit p[0].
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

// Advice on blocks of malloc changes no byte of them, and realloc still
// grows and shrinks an advised block with its contents, however it lies.
TEST(BigMem, AdvisedBlocksKeepTheirBytesThroughRealloc) {
  sys::AdviseLargePages(nullptr, size_t(64) << 20);
  for (size_t bytes : {size_t(100), (size_t(4) << 20) + 5, (size_t(24) << 20) + 4093}) {
    auto* p = static_cast<uint32_t*>(std::malloc(bytes));
    ASSERT_NE(p, nullptr);
    const size_t n = bytes / 4;
    for (size_t i = 0; i < n; ++i) p[i] = uint32_t(i * 2654435761u);
    sys::AdviseLargePages(p, bytes);
    auto* q = static_cast<uint32_t*>(std::realloc(p, bytes * 3));
    ASSERT_NE(q, nullptr);
    sys::AdviseLargePages(q, bytes * 3);
    size_t bad = 0;
    for (size_t i = 0; i < n; ++i) bad += q[i] != uint32_t(i * 2654435761u);
    EXPECT_EQ(bad, 0u) << bytes;
    q = static_cast<uint32_t*>(std::realloc(q, bytes / 2));
    ASSERT_NE(q, nullptr);
    // The loop stays inside the halved block: for 100 bytes n is 25, and 12 words take 48 of the
    // 50 bytes left.
    for (size_t i = 0; i < n / 2; ++i) bad += q[i] != uint32_t(i * 2654435761u);
    EXPECT_EQ(bad, 0u) << bytes;
    std::free(q);
  }
}
