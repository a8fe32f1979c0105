#include <gtest/gtest.h>

#include "geokern/api/raster.h"

// A new histogram holds no heights, starts with count 0 and dies at the
// Release that matches its last AddRef (the leak check sees the rest).
TEST(DemHistogramm, NewOneIsEmptyAndCounted) {
  IDemHistogramm* h = CreateDemHistogramm();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetRecordCount(), 0);
  EXPECT_EQ(h->GetRecords(), nullptr);
  EXPECT_EQ(h->AddRef(), 1);
  EXPECT_EQ(h->AddRef(), 2);
  EXPECT_EQ(h->Release(), 1);
  EXPECT_EQ(h->Release(), 0);

  // Without an AddRef the first Release frees it.
  EXPECT_EQ(CreateDemHistogramm()->Release(), 0);
}
