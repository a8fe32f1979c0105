// Rewriting a raster's head with no room on the disk, and killed at any
// moment: the head read back is always the old one or the new one whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <string>

#include "geokern/api/raster.h"
#include "geokern/vector/scratch.h"
#include "landscribe/mapstore/child_limit.h"

namespace {

using smalltest::Scratch;

// A head of 264 bytes whose caller part is all `fill`.
std::string Head(char fill) { return std::string(264, fill); }

// A raster whose caller part holds 'a'.
std::string MakeRaster(const Scratch& d) {
  const std::string p = d / "h.rst";
  EXPECT_TRUE(CreateRaster(p.c_str(), 40, 30, 16, 16, 1, 4096));
  EXPECT_EQ(WriteRasterHead(p.c_str(), Head('a').data(), 264), 264);
  return p;
}

// A limit inside the caller's part: the write is cut short and reported,
// and the part already written is put back.
TEST(RasterHeadSave, AWriteCutShortLeavesTheOldHead) {
  Scratch d;
  const std::string p = MakeRaster(d);
  const std::string before = Scratch::Read(p);
  EXPECT_TRUE(InChildWithFileLimit(150, [&] { return WriteRasterHead(p.c_str(), Head('b').data(), 264) == 0; }));
  EXPECT_EQ(Scratch::Read(p), before);
  EXPECT_EQ(WriteRasterHead(p.c_str(), Head('b').data(), 264), 264);
  EXPECT_EQ(Scratch::Read(p).substr(88, 176), Head('b').substr(88));
}

// A child rewriting the head with two contents in turn, killed after a
// random time, many times: the caller part read back is one of the two.
TEST(RasterHeadSave, RewritesKilledAtRandomTimesLeaveOneWholeHead) {
  Scratch d;
  const std::string p = MakeRaster(d);
  std::mt19937 rng(66);
  int sawA = 0, sawB = 0;
  for (int round = 0; round < 300 && (round < 60 || sawA == 0 || sawB == 0); ++round) {
    // The child tells when its first rewrite is done, so that on a busy
    // machine the kills still fall among the rewrites.
    int status = -1;
    const bool killed = KillWhileSaving(useconds_t(rng() % 2000), &status, [&](const std::function<void()>& Ready) {
      const std::string h[2] = {Head('a'), Head('b')};
      // The child only has to be saving when it is killed; the parent
      // checks what the file holds afterwards.
      if (WriteRasterHead(p.c_str(), h[1].data(), 264) == 0) _exit(3);
      Ready();
      for (int k = 0;; k ^= 1)
        if (WriteRasterHead(p.c_str(), h[k].data(), 264) == 0) _exit(3);
    });
    ASSERT_NE(status, -1) << round;
    ASSERT_TRUE(killed) << round << ": the child was not killed among its saves, " << status;
    std::string got(264, '\0');
    ASSERT_EQ(ReadRasterHead(p.c_str(), got.data(), 264), 264) << round;
    const std::string part = got.substr(88);
    if (part == Head('a').substr(88)) {
      ++sawA;
    } else if (part == Head('b').substr(88)) {
      ++sawB;
    } else {
      ADD_FAILURE() << "round " << round << ": a mixed head";
      break;
    }
  }
  EXPECT_GT(sawA, 0);
  EXPECT_GT(sawB, 0);
}

}  // namespace
