#include "geokern/vector/spatialline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace topo::spatialline;

// A vertex or count line read in place from a window that ends anywhere
// inside it either gives up (the long way takes it) or gives exactly what
// the whole line gives, and never reads past the window.
TEST(SpatialLineTest, InPlaceVertexAgreesWithWholeLineAtEveryCut) {
  const std::string lines[] = {
      "1.25,2.5\r\n", "1.25,2.5  \r\n", " \t1.25 , 2.5 ,3.75\n\r", "1.25,2.5,3.75,9,9\r\n",
      "-1e5,.5\n",    "1.25,2.5\r\r",   "1.25,2.5",                "1.25,2.5,3.75 ",
      "12\r\n",       "1,2,x\r\n",      "1.2.3,4\r\n",             "+1,2\r\n",
      "7\n",          "123456789\r\n",  "1234567890\r\n",          "0\r\n",
      "12 \r\n",      "12",             "-3\r\n",                 "007\n\r",
      "5\r\r",        "5\n\n",          "5;\r\n"};
  for (const auto& line : lines) {
    size_t eol = line.find_first_of("\r\n");
    std::string_view whole(line.data(), eol == std::string::npos ? line.size() : eol);
    ParsedLine ref = ParseSpatialLine(whole);
    // How far the whole line with its terminator reaches.
    size_t full = whole.size();
    if (full < line.size()) {
      ++full;
      if (full < line.size() && (line[full] == '\r' || line[full] == '\n') && line[full] != line[full - 1]) ++full;
    }
    for (size_t cut = 0; cut <= line.size(); ++cut) {
      for (bool last : {false, true}) {
        if (last && cut != line.size()) continue;
        // The window is a copy that ends at the cut, so reading past it trips
        // the address checker.
        std::string window = line.substr(0, cut);
        const char* b = window.data();
        ParsedLine got;
        if (const char* end = ParseCountInPlace(b, b + cut, last, got)) {
          SCOPED_TRACE(line + " count cut " + std::to_string(cut));
          ASSERT_EQ(ref.kind, LineKind::kCount);
          EXPECT_EQ(size_t(end - b), full);
          EXPECT_EQ(got.count, ref.count);
        }
        const char* end = ParseVertexInPlace(b, b + cut, last, got);
        if (!end) continue;
        SCOPED_TRACE(line + " cut " + std::to_string(cut));
        ASSERT_EQ(ref.kind, LineKind::kVertex);
        EXPECT_EQ(size_t(end - b), full);
        EXPECT_EQ(got.x, ref.x);
        EXPECT_EQ(got.y, ref.y);
        EXPECT_EQ(got.has_z, ref.has_z);
        EXPECT_EQ(got.z, ref.z);
      }
    }
  }
  // The plain forms the writers make are taken in place.
  ParsedLine l;
  const std::string w = "6000000.125,-7000000.5,12\r\nLIN";
  EXPECT_EQ(ParseVertexInPlace(w.data(), w.data() + w.size(), false, l), w.data() + 27);
  EXPECT_EQ(l.z, 12);
}

// The eight-at-a-time scan takes exactly the numbers the plain scan takes,
// ends at the same byte and gives the same bits, whatever follows them.
TEST(SpatialLineTest, EightDigitScanAgreesWithThePlainScan) {
  std::vector<std::string> texts = {"0", "-0", "5.", ".5", "-.5", ".", "-", "", "1.2.3", "1e5", "12abc",
                                    "9007199254740992", "9007199254740993", "900719925474099.3", "1234567890123456789",
                                    "12345678901234567890", "0000000000000000001", "00000000000000000001",
                                    "0.0000000000000000000001", "6083920.417", "-7000000.125", "12345678",
                                    "123456789", "1234567.12345678", "1234567.123456789", "99999999.99999999"};
  uint64_t seed = 11;
  auto rnd = [&](uint64_t n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (seed >> 33) % n;
  };
  for (int i = 0; i < 3000; ++i) {
    std::string t = rnd(3) == 0 ? "-" : "";
    for (uint64_t k = rnd(i % 3 ? 10 : 24); k > 0; --k) t += char('0' + rnd(10));
    if (rnd(4)) {
      t += '.';
      for (uint64_t k = rnd(i % 3 ? 10 : 24); k > 0; --k) t += char('0' + rnd(10));
    }
    texts.push_back(t);
  }
  const char after[] = {',', ' ', '\t', '\r', '\n', 'x', '.', 'e', '7', '\0', '\xff', '/', ':'};
  int taken = 0;
  for (const auto& t : texts) {
    for (char c : after) {
      std::string buf = t + c + std::string(size_t(kSwarReach), '9');
      const char* end = buf.data() + buf.size();
      const char *p = buf.data(), *q = buf.data();
      double v = -1, w = -1;
      bool fast = SwarDecimal(p, v);
      bool plain = PlainDecimal(q, end, w);
      SCOPED_TRACE(t + "|" + c);
      ASSERT_EQ(fast, plain);
      if (!fast) continue;
      ++taken;
      EXPECT_EQ(p, q);
      EXPECT_EQ(std::memcmp(&v, &w, sizeof v), 0);
    }
  }
  EXPECT_GT(taken, 5000);
}

}  // namespace
