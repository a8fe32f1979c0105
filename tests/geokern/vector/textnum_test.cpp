#include "geokern/vector/textnum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Printf16(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%-.16g", v);
  return buf;
}

std::string Fast16(double v) {
  char buf[40];
  return std::string(buf, topo::textnum::FormatG16(v, buf));
}

// The direct conversion writes what printf writes: every magnitude, the
// neighbours of powers of ten, values that round up to one, and exact halves
// between two 16-digit texts (rounded to the even one).
TEST(TextNumTest, FormatG16WritesWhatPrintfWrites) {
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 0.3, 9.1, 1e-4, 1e15, 1e16, 1e-5, 123.0, 1e300,
                                4.9e-324, INFINITY, -INFINITY, NAN, 6083920.417, 7000000.125,
                                9.9999999999999995e-5, 0.99999999999999995, 99999999999999.995,
                                999999999999999.9, 123456789012345.25, 123456789012345.75, 12345678901234.125};
  for (int p = -6; p <= 17; ++p) {
    double t = std::pow(10.0, p);
    for (double v : {t, std::nextafter(t, 0.0), std::nextafter(t, 1e300), t * 0.99999999999999994})
      values.push_back(v);
  }
  uint64_t seed = 23;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return seed;
  };
  for (int i = 0; i < 20000; ++i) {
    double mant = double(next() >> 11) / double(1ULL << 53);
    values.push_back((i % 2 ? -1 : 1) * mant * std::pow(10.0, double(int(next() % 24) - 6)));
    // Dyadic values with many digits, among them exact halves.
    values.push_back(double(next() >> 14) / double(1ULL << (next() % 12)));
    values.push_back(std::nearbyint(double(next() >> 11) / double(1ULL << 53) * 1e11) / 1000 + 6e6);
    uint64_t bits = next();
    double r;
    std::memcpy(&r, &bits, sizeof r);
    values.push_back(r);
  }
  for (double v : values) ASSERT_EQ(Fast16(v), Printf16(v)) << Printf16(v);
}

}  // namespace
