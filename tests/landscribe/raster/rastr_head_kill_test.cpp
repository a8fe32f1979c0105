// The program's own raster file rewriting its head in place while the
// process is killed at any moment: the head on disk is always the old one or
// the new one, whole, and the file opens.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "geokern/api/raster.h"
#include "landscribe/mapstore/child_limit.h"
#include "landscribe/raster/Rastr_API.h"
#include "raster_test_util.h"

namespace {

using rtest::TempDirTest;

class RastrHeadKillTest : public TempDirTest {};

// What the caller sets in head k (0 or 1): resolutions, centre, context.
void SetUserPart(THeadRastr& h, int k) {
  h.XResolution = k ? 2.5 : 1.25;
  h.YResolution = k ? -7.75 : 3.5;
  h.ResolutionUnit = k ? 3 : 2;
  h.SistCoord = k ? 42 : 7;
  h.Projection = k ? 9 : 1;
  h.xCenter = k ? 6123456 : 111;
  h.yCenter = k ? 412789 : 222;
  std::memset(h.Context, k ? 'b' : 'a', sizeof(h.Context));
}

// Which user part the head holds: 0, 1, or -1 for a mix of both or neither.
int UserPartOf(const THeadRastr& got) {
  for (int k : {0, 1}) {
    THeadRastr want = got;
    SetUserPart(want, k);
    if (std::memcmp(&want, &got, sizeof(got)) == 0) return k;
  }
  return -1;
}

THeadRastr ReadRastrHead(const std::string& path) {
  THeadRastr h{};
  std::ifstream f(path, std::ios::binary);
  f.read(reinterpret_cast<char*>(&h), sizeof(h));
  return h;
}

// A child opening the raster and rewriting its head in place with the two
// user parts in turn (closing and opening again now and then, which writes
// the head once more), killed after a random time, many times over.
TEST_F(RastrHeadKillTest, HeadRewritesKilledAtRandomTimesLeaveOneWholeHeadThatOpens) {
  const std::string p = Path("k.raster");
  {
    const uint8_t fill = 77;
    TRastrFile f;
    ASSERT_TRUE(f.NewRastr(p, 1, true, &fill, 40, 30, 16, 16));
    THeadRastr* h = nullptr;
    ASSERT_TRUE(f.GetRastrHdr(h));
    SetUserPart(*h, 0);
    ASSERT_TRUE(f.WriteRastrHdr());
    ASSERT_TRUE(f.Close());
  }
  const THeadRastr first = ReadRastrHead(p);
  ASSERT_EQ(UserPartOf(first), 0);
  std::mt19937 rng(66);
  int seen[2] = {0, 0};
  for (int round = 0; round < 300 && (round < 80 || seen[0] == 0 || seen[1] == 0); ++round) {
    int status = -1;
    const bool killed = KillWhileSaving(useconds_t(rng() % 3000), &status, [&](const std::function<void()>& Ready) {
      bool told = false;
      for (int k = 1;; k ^= 1) {
        TRastrFile f;
        THeadRastr* h = nullptr;
        if (!f.Open(p) || !f.GetRastrHdr(h)) _exit(2);
        for (int i = 0; i < 64; ++i, k ^= 1) {
          SetUserPart(*h, k);
          if (!f.WriteRastrHdr()) _exit(3);
          if (!told) Ready();
          told = true;
        }
        if (!f.Close()) _exit(4);
      }
    });
    ASSERT_TRUE(status != -1 && WIFSIGNALED(status)) << "round " << round << ": the child stopped by itself, " << status;
    ASSERT_TRUE(killed) << "round " << round << ": the child was not killed among its saves, " << status;
    const THeadRastr got = ReadRastrHead(p);
    const int k = UserPartOf(got);
    ASSERT_NE(k, -1) << "round " << round << ": a mixed head";
    ++seen[k];
    // The rest of the head is the one the file was made with, and the file
    // opens as the program's and as the library's.
    THeadRastr rest = got;
    SetUserPart(rest, 0);
    ASSERT_EQ(std::memcmp(&rest, &first, sizeof(rest)), 0) << round;
    TRastrFile f;
    ASSERT_TRUE(f.Open(p)) << round;
    uint8_t* px = nullptr;
    ASSERT_TRUE(f.GetPixel(40, 30, px));
    EXPECT_EQ(*px, 77);
    ASSERT_TRUE(f.Close());
    ASSERT_EQ(UserPartOf(ReadRastrHead(p)), k);  // closing wrote the same head back
    IRaster* r = OpenRaster(p.c_str(), 0, 1);
    ASSERT_NE(r, nullptr) << round;
    r->AddRef();
    EXPECT_EQ(r->GetImageWidth(), 40);
    r->Release();
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
}

}  // namespace
