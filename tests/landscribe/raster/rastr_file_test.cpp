// The program's raster writer: the file layout it makes, its refusals, the
// line regime against the library's reader, the reader side and damaged
// files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/raster/Rastr_API.h"
#include "raster_test_util.h"

namespace {

using rtest::TempDirTest;

class RastrFileTest : public TempDirTest {};

THeadRastr ReadHead(const std::string& path) {
  THeadRastr h{};
  std::ifstream f(path, std::ios::binary);
  f.read(reinterpret_cast<char*>(&h), sizeof(h));
  return h;
}

// Reads the whole image through the raster library.
std::vector<uint8_t> ReadThroughLibrary(const std::string& path, int& w, int& h, int& bpp) {
  IRaster* r = OpenRaster(path.c_str(), 10, 1);
  if (r == nullptr) return {};
  r->AddRef();
  w = r->GetImageWidth();
  h = r->GetImageHeight();
  bpp = r->GetCellSize();
  std::vector<uint8_t> px(size_t(w) * h * bpp);
  if (!r->GetPixelBlock(0, 0, w, h, px.data())) px.clear();
  r->Release();
  return px;
}

TEST_F(RastrFileTest, OneFrameAtItsPlaceAndFileSizeInTheHead) {
  const std::string p = Path("one.raster");
  TRastrFile f;
  ASSERT_TRUE(f.NewRastr(p, 1, false, nullptr, 1000, 1000, 1024, 1024));
  EXPECT_EQ(f.NumbFrameWidth(), 1u);
  EXPECT_EQ(f.NumbFrameHeight(), 1u);
  EXPECT_EQ(f.SizeBuf(), 1048576);
  std::vector<uint8_t> line(1024);
  for (uint32_t r = 1; r <= 1000; ++r) {
    std::fill(line.begin(), line.end(), uint8_t(r));
    ASSERT_TRUE(f.SetLine(r, line.data()));
  }
  f.CloseNewNoInitRegime();
  ASSERT_TRUE(f.Close());
  THeadRastr h = ReadHead(p);
  EXPECT_EQ(std::memcmp(h.Code, "_raster_", 8), 0);
  EXPECT_EQ(h.Version, 100);
  EXPECT_EQ(h.HeadSize, 264);
  EXPECT_EQ(h.DataOffset, 4268);
  EXPECT_EQ(h.TableOffset, 0);
  EXPECT_EQ(h.FileSize, sys::FileSize(p));
  EXPECT_EQ(h.FileSize, 4268 + 1048576);
  // Row 7 of the frame lies at 4268 + 7 * 1024.
  std::ifstream in(p, std::ios::binary);
  in.seekg(4268 + 7 * 1024);
  EXPECT_EQ(in.get(), 8);
}

TEST_F(RastrFileTest, Width1025GivesTwoFrameColumns) {
  const std::string p = Path("wide.raster");
  TRastrFile f;
  ASSERT_TRUE(f.NewRastr(p, 1, false, nullptr, 1025, 2, 1024, 1024));
  EXPECT_EQ(f.NumbFrameWidth(), 2u);
  EXPECT_EQ(f.FileWidth(), 2048u);
  std::vector<uint8_t> line(2048, 0xEE);  // padding bytes must not reach the file
  for (int i = 0; i < 1025; ++i) line[size_t(i)] = uint8_t(i % 251);
  ASSERT_TRUE(f.SetLine(1, line.data()));
  ASSERT_TRUE(f.SetLine(2, line.data()));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(sys::FileSize(p), 4268 + 2 * 1048576);
  std::ifstream in(p, std::ios::binary);
  in.seekg(4268 + 1048576);  // frame (2, 1): pixel 1025, then padding
  EXPECT_EQ(in.get(), 1024 % 251);
  EXPECT_NE(in.get(), 0xEE);
  int w = 0, h = 0, bpp = 0;
  std::vector<uint8_t> px = ReadThroughLibrary(p, w, h, bpp);
  ASSERT_EQ(px.size(), 2050u);
  EXPECT_EQ(px[1024], 1024 % 251);
  EXPECT_EQ(px[1025 + 1024], 1024 % 251);
}

TEST_F(RastrFileTest, RefusalsCreateNoFile) {
  struct Case {
    const char* name;
    uint8_t bpp;
    uint32_t w, h, fw, fh;
  } cases[] = {
      {"bpp0.raster", 0, 10, 10, 8, 8},       {"bpp5.raster", 5, 10, 10, 8, 8},
      {"", 1, 10, 10, 8, 8},                  {"w0.raster", 1, 0, 10, 8, 8},
      {"fh0.raster", 1, 10, 10, 8, 0},        {"huge.raster", 4, 10, 10, 65536, 65536},
      {"wideline.raster", 4, 0xFFFFFFFF, 1, 1024, 1},
  };
  for (const Case& c : cases) {
    TRastrFile f;
    std::string p = c.name[0] ? Path(c.name) : std::string();
    EXPECT_FALSE(f.NewRastr(p, c.bpp, true, nullptr, c.w, c.h, c.fw, c.fh)) << c.name;
    EXPECT_FALSE(f.IsOpen());
    if (!p.empty()) {
      EXPECT_FALSE(sys::FileExists(p)) << c.name;
    }
  }
}

TEST_F(RastrFileTest, InitFillsEveryPixelPaddingIncluded) {
  const std::string p = Path("dem.raster");
  const int16_t undef = 9999;
  TRastrFile f;
  ASSERT_TRUE(f.NewRastr(p, 2, true, &undef, 30, 20, 16, 16));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(sys::FileSize(p), 4268 + 4 * 16 * 16 * 2);
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(p, bytes));
  for (size_t i = 4268; i < bytes.size(); i += 2) {
    int16_t v;
    std::memcpy(&v, &bytes[i], 2);
    ASSERT_EQ(v, 9999) << i;
  }
  int w = 0, h = 0, bpp = 0;
  std::vector<uint8_t> px = ReadThroughLibrary(p, w, h, bpp);
  ASSERT_EQ(w * h * bpp, 1200);
  EXPECT_EQ(px[0] | px[1] << 8, 9999);
}

TEST_F(RastrFileTest, HeadSizeIsAlways264) {
  const std::string p = Path("head.raster");
  TRastrFile f;
  ASSERT_TRUE(f.NewRastr(p, 3, true, nullptr, 4, 4, 4, 4));
  THeadRastr* h = nullptr;
  ASSERT_TRUE(f.GetRastrHdr(h));
  h->HeadSize = 999;
  h->XResolution = 2.5;
  std::memcpy(h->Context, "note", 4);
  ASSERT_TRUE(f.WriteRastrHdr());
  ASSERT_TRUE(f.Close());
  THeadRastr back = ReadHead(p);
  EXPECT_EQ(back.HeadSize, 264);
  EXPECT_EQ(back.XResolution, 2.5);
  EXPECT_EQ(std::memcmp(back.Context, "note", 4), 0);
}

// A 3-byte raster of several frame rows and columns with partial edge
// frames, written line by line, reads back identical through the library;
// the reader side gives the same pixels, lines and rectangles.
TEST_F(RastrFileTest, RgbLineByLineReadsBackThroughTheLibrary) {
  const std::string p = Path("rgb.raster");
  const uint32_t W = 2500, H = 1300;
  auto pix = [](uint32_t c, uint32_t r, uint8_t* b) {
    b[0] = uint8_t(c * 7 + r);
    b[1] = uint8_t(r * 3 + (c >> 8));
    b[2] = uint8_t(c ^ r);
  };
  ASSERT_TRUE(rtest::WriteRaster(p, 3, W, H, pix));
  int w = 0, h = 0, bpp = 0;
  std::vector<uint8_t> px = ReadThroughLibrary(p, w, h, bpp);
  ASSERT_EQ(w, int(W));
  ASSERT_EQ(h, int(H));
  ASSERT_EQ(bpp, 3);
  std::vector<uint8_t> expect(size_t(W) * H * 3);
  for (uint32_t r = 0; r < H; ++r)
    for (uint32_t c = 0; c < W; ++c) pix(c, r, &expect[(size_t(r) * W + c) * 3]);
  EXPECT_TRUE(px == expect);

  TRastrFile f;
  ASSERT_TRUE(f.Open(p));
  uint8_t* b = nullptr;
  ASSERT_TRUE(f.GetPixel(2500, 1300, b));
  EXPECT_EQ(std::memcmp(b, &expect[(size_t(1299) * W + 2499) * 3], 3), 0);
  ASSERT_TRUE(f.GetLine(1025, b));
  EXPECT_EQ(std::memcmp(b, &expect[size_t(1024) * W * 3], W * 3), 0);
  uint32_t cx = 0, cy = 0;
  ASSERT_TRUE(f.GetRectangle(1000, 1000, 100, 400, b, cx, cy));  // clipped at the bottom
  EXPECT_EQ(cx, 100u);
  EXPECT_EQ(cy, 301u);
  for (uint32_t r = 0; r < cy; ++r)
    ASSERT_EQ(std::memcmp(b + size_t(r) * cx * 3, &expect[((size_t(999) + r) * W + 999) * 3], cx * 3), 0) << r;
  EXPECT_FALSE(f.GetPixel(2501, 1, b));
  EXPECT_FALSE(f.GetFrame(4, 1, b));
  EXPECT_TRUE(f.GetFrame(3, 2, b));
  EXPECT_TRUE(f.Close());
}

TEST_F(RastrFileTest, RectangleAndPixelWritesReachTheFile) {
  const std::string p = Path("rect.raster");
  TRastrFile f;
  ASSERT_TRUE(f.NewRastr(p, 1, true, nullptr, 50, 40, 16, 16));
  std::vector<uint8_t> block(20 * 10);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i + 1);
  ASSERT_TRUE(f.SetRectangle(40, 35, block.data(), 20, 10));  // clipped to 11 x 6
  uint8_t v = 77;
  ASSERT_TRUE(f.SetPixel(1, 1, &v));
  ASSERT_TRUE(f.Close());
  IRaster* r = OpenRaster(p.c_str(), 10, 1);
  ASSERT_NE(r, nullptr);
  r->AddRef();
  uint8_t got = 0;
  ASSERT_TRUE(r->GetPixel(0, 0, &got));
  EXPECT_EQ(got, 77);
  ASSERT_TRUE(r->GetPixel(39, 34, &got));
  EXPECT_EQ(got, 1);
  ASSERT_TRUE(r->GetPixel(49, 39, &got));  // row 6, column 11 of the block
  EXPECT_EQ(got, 5 * 20 + 10 + 1);
  r->Release();
}

TEST_F(RastrFileTest, InterpolationAndReferencePoints) {
  const std::string p = Path("interp.raster");
  TRastrFile f;
  ASSERT_TRUE(f.NewRastr(p, 1, true, nullptr, 3, 2, 8, 8));
  const uint8_t v[4] = {0, 100, 100, 200};
  ASSERT_TRUE(f.SetPixel(1, 1, &v[0]));
  ASSERT_TRUE(f.SetPixel(2, 1, &v[1]));
  ASSERT_TRUE(f.SetPixel(1, 2, &v[2]));
  ASSERT_TRUE(f.SetPixel(2, 2, &v[3]));
  const uint8_t edge = 42;
  ASSERT_TRUE(f.SetPixel(3, 1, &edge));
  uint8_t out = 0;
  ASSERT_TRUE(f.GetPixelInterp1(1.5, 1.5, out));
  EXPECT_EQ(out, 100);
  ASSERT_TRUE(f.GetPixelInterp1(3, 1, out));
  EXPECT_EQ(out, 42);
  EXPECT_FALSE(f.GetPixelInterp1(0.5, 1, out));
  // Two points give no transform.
  TOpoznPriv pr{};
  pr.Numb = 2;
  pr.ArrPriv[0] = {0, 0, 100, 200, 0};
  pr.ArrPriv[1] = {3, 0, 103, 200, 0};
  ASSERT_TRUE(f.WriteRastrPriv(pr));
  ASSERT_TRUE(f.Close());
  ASSERT_TRUE(f.Open(p));
  double x = 1, y = 1;
  EXPECT_FALSE(f.GetCoord(1, 1, x, y));
  EXPECT_EQ(x, 0);
  // Three points fit the affine transform.
  pr.Numb = 3;
  pr.ArrPriv[2] = {0, 2, 100, 196, 0};
  ASSERT_TRUE(f.WriteRastrPriv(pr));
  ASSERT_TRUE(f.Close());
  ASSERT_TRUE(f.Open(p));
  ASSERT_TRUE(f.GetCoord(2, 1, x, y));
  EXPECT_NEAR(x, 102, 1e-9);
  EXPECT_NEAR(y, 198, 1e-9);
  double c = 0, r = 0;
  ASSERT_TRUE(f.GetElem(101, 194, c, r));
  EXPECT_NEAR(c, 1, 1e-9);
  EXPECT_NEAR(r, 3, 1e-9);
  ASSERT_TRUE(f.Close());
}

// Damaged files: cut inside the frames, a head claiming sizes far beyond
// the file, wrong magic, sizes the library can't hold. Open refuses each.
TEST_F(RastrFileTest, BrokenFilesAreRefusedByOpen) {
  const std::string good = Path("good.raster");
  ASSERT_TRUE(rtest::WriteRaster(good, 2, 100, 70, [](uint32_t c, uint32_t, uint8_t* b) { b[0] = uint8_t(c), b[1] = 0; }, 64));
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(good, bytes));
  auto withHead = [&](auto change) {
    std::string b = bytes;
    THeadRastr h;
    std::memcpy(&h, b.data(), sizeof(h));
    change(h);
    std::memcpy(b.data(), &h, sizeof(h));
    return b;
  };
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"cut.raster", bytes.substr(0, bytes.size() - 100)},
      {"headonly.raster", bytes.substr(0, 200)},
      {"empty.raster", std::string()},
      {"magic.raster", withHead([](THeadRastr& h) { h.Code[0] = 'X'; })},
      {"wide.raster", withHead([](THeadRastr& h) { h.ImageWidth = int64_t(1) << 40; })},
      {"tall.raster", withHead([](THeadRastr& h) { h.ImageHeight = 2000000000; })},
      {"bpp.raster", withHead([](THeadRastr& h) { h.BytePerPixel = 9; })},
      {"frame0.raster", withHead([](THeadRastr& h) { h.FrameWidth = 0; })},
      {"negframe.raster", withHead([](THeadRastr& h) { h.FrameHeight = -64; })},
      {"hugeframe.raster", withHead([](THeadRastr& h) { h.FrameWidth = h.FrameHeight = 1 << 20; })},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(sys::WriteWholeFile(Path(c.name), c.content));
    TRastrFile f;
    EXPECT_FALSE(f.Open(Path(c.name))) << c.name;
    EXPECT_FALSE(f.IsOpen()) << c.name;
  }
  TRastrFile f;
  EXPECT_TRUE(f.Open(good));
  EXPECT_FALSE(f.Open(Path("missing.raster")));
}

// Offsets are 64-bit: frames of a raster beyond 4 GiB keep their own places
// (sparse file: only a few frames are written).
TEST_F(RastrFileTest, FramesBeyondFourGiBDoNotWrap) {
  const std::string p = Path("big.raster");
  TRastrFile f;
  ASSERT_TRUE(f.NewRastr(p, 3, false, nullptr, 40000, 40000, 1024, 1024));
  const uint32_t nfw = f.NumbFrameWidth();
  ASSERT_EQ(nfw, 40u);
  const int64_t sizeBuf = f.SizeBuf();
  std::vector<uint8_t> frame(size_t(sizeBuf), 0x11);
  ASSERT_TRUE(f.WriteFrame(1, 1, frame.data()));
  std::fill(frame.begin(), frame.end(), 0x22);
  // Frame (10, 35) starts past 4 GiB; a 32-bit offset would wrap it onto
  // the first frames.
  ASSERT_TRUE(f.WriteFrame(10, 35, frame.data()));
  ASSERT_TRUE(f.Close());
  const int64_t pos = 4268 + int64_t(10 + 40 * 34 - 1) * sizeBuf;
  ASSERT_GT(pos, int64_t(1) << 32);
  EXPECT_EQ(sys::FileSize(p), pos + sizeBuf);
  std::ifstream in(p, std::ios::binary);
  in.seekg(4268);
  EXPECT_EQ(in.get(), 0x11);
  in.seekg(pos);
  EXPECT_EQ(in.get(), 0x22);
  in.seekg(pos % (int64_t(1) << 32));
  EXPECT_EQ(in.get(), 0);
  EXPECT_FALSE(f.Open(p));  // the frames after (10, 35) are missing from the file
}

// A write that falls short (the file-size limit) is not hidden: Close
// reports it.
TEST_F(RastrFileTest, ShortWritesAreReportedByClose) {
  const std::string p = Path("limited.raster");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{200000, 200000};
    setrlimit(RLIMIT_FSIZE, &lim);
    std::vector<uint8_t> lines(1000 * 100, 5);
    for (const bool bands : {false, true}) {  // line by line, and in bands of 100 lines
      TRastrFile f;
      if (!f.NewRastr(p, 1, false, nullptr, 1000, 1000, 256, 256)) _exit(3);
      bool refused = false;
      for (uint32_t r = 1; r <= 1000; r += bands ? 100 : 1)
        refused = !(bands ? f.WriteLines(r, 100, lines.data()) : f.SetLine(r, lines.data())) || refused;
      const bool failed = f.WriteFailed();
      const bool closed = f.Close();
      if (!failed || closed || (bands && !refused)) _exit(4);
      if (!sys::DeleteFile(p)) _exit(5);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Lines written in bands straight into the frames make the file the line
// regime makes, byte for byte, but for the padding rows of the last frame
// row: the line regime leaves there the rows its buffers held before,
// WriteLines zeros, as it leaves the padding columns. Bands of every size
// (one line, across frame rows, the whole image) and a start through
// SetLine, held in the line regime when WriteLines takes over.
TEST_F(RastrFileTest, WriteLinesGivesTheLineRegimesFrames) {
  for (const uint32_t bpp : {1u, 3u}) {
    const uint32_t W = 150, H = 107, fw = 64, fh = 48;  // 3 x 3 frames, both paddings
    std::vector<uint8_t> image(size_t(W) * H * bpp);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t((i * 2654435761u) >> 13);
    const size_t line = size_t(W) * bpp;
    // The file as it should be: the head, a zero reference-point block, the
    // frames with the image's pixels and zero padding.
    const uint32_t nfw = 3, nfh = 3;
    std::string want(4268 + size_t(nfw) * nfh * fw * fh * bpp, '\0');
    for (uint32_t y = 0; y < H; ++y)
      for (uint32_t x = 0; x < W; ++x)
        std::memcpy(&want[4268 + ((size_t(y / fh) * nfw + x / fw) * fh * fw + size_t(y % fh) * fw + x % fw) * bpp],
                    &image[size_t(y) * line + size_t(x) * bpp], bpp);
    const auto padRow = [&](size_t at) {  // a byte of the last frame row's rows past the image
      if (at < 4268) return false;
      const size_t cell = (at - 4268) / bpp, frame = cell / (size_t(fw) * fh);
      return frame / nfw == nfh - 1 && (cell % (size_t(fw) * fh)) / fw >= H - (nfh - 1) * fh;
    };
    const std::string old = Path("old.raster");
    {
      TRastrFile f;
      ASSERT_TRUE(f.NewRastr(old, uint8_t(bpp), false, nullptr, W, H, fw, fh));
      for (uint32_t r = 1; r <= H; ++r) ASSERT_TRUE(f.SetLine(r, &image[size_t(r - 1) * line]));
      f.CloseNewNoInitRegime();
      ASSERT_TRUE(f.Close());
    }
    std::string oldBytes;
    ASSERT_TRUE(sys::ReadWholeFile(old, oldBytes));
    ASSERT_EQ(oldBytes.size(), want.size());
    for (size_t at = 264; at < want.size(); ++at) {
      if (!padRow(at)) {
        ASSERT_EQ(oldBytes[at], want[at]) << "line regime, byte " << at;
      }
    }
    want.replace(0, 264, oldBytes, 0, 264);  // the head as the line regime writes it
    for (const uint32_t band : {1u, 5u, 48u, 50u, 107u}) {
      for (const uint32_t first : {0u, 3u}) {  // lines written through SetLine first
        SCOPED_TRACE(sys::FormatC("%d bytes a pixel, bands of %d after %d lines", int(bpp), int(band), int(first)));
        const std::string p = Path("bands.raster");
        {
          TRastrFile f;
          ASSERT_TRUE(f.NewRastr(p, uint8_t(bpp), false, nullptr, W, H, fw, fh));
          for (uint32_t r = 1; r <= first; ++r) ASSERT_TRUE(f.SetLine(r, &image[size_t(r - 1) * line]));
          for (uint32_t r = first + 1; r <= H; r += band) {
            const uint32_t n = std::min(band, H - r + 1);
            ASSERT_TRUE(f.WriteLines(r, n, &image[size_t(r - 1) * line]));
          }
          EXPECT_FALSE(f.WriteLines(H, 2, image.data()));  // past the last line
          f.CloseNewNoInitRegime();
          ASSERT_TRUE(f.Close());
        }
        std::string bytes;
        ASSERT_TRUE(sys::ReadWholeFile(p, bytes));
        EXPECT_TRUE(bytes == want);
      }
    }
  }
}

}  // namespace
