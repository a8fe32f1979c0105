#include "geokern/vector/spatialline.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace topo::spatialline;

// A vertex line read in place from a window that ends anywhere inside it
// either gives up (the long way takes it) or gives exactly what the whole
// line gives, and never reads past the window.
TEST(SpatialLineTest, InPlaceVertexAgreesWithWholeLineAtEveryCut) {
  const std::string lines[] = {
      "1.25,2.5\r\n", "1.25,2.5  \r\n", " \t1.25 , 2.5 ,3.75\n\r", "1.25,2.5,3.75,9,9\r\n",
      "-1e5,.5\n",    "1.25,2.5\r\r",   "1.25,2.5",                "1.25,2.5,3.75 ",
      "12\r\n",       "1,2,x\r\n",      "1.2.3,4\r\n",             "+1,2\r\n"};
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

}  // namespace
