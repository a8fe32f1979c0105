#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "landscribe/kernel/MappedStream64.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

#include "immutable_file.h"

namespace {

constexpr int64_t MB = 1048576;
constexpr int64_t G = 65536;

class MappedStream : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sys::TempDir() + "/ls_mstream_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(sys::CreateDir(dir_));
  }
  void TearDown() override {
    for (const auto& e : sys::ListDirectory(dir_)) ASSERT_TRUE(sys::DeleteFile(dir_ + "/" + e.name));
    ASSERT_TRUE(sys::RemoveDir(dir_));
  }
  // A file of n bytes where byte i is Byte(i).
  std::string MakeFile(const std::string& name, int64_t n) {
    std::string path = dir_ + "/" + name;
    std::string data(size_t(n), '\0');
    for (int64_t i = 0; i < n; ++i) data[size_t(i)] = Byte(i);
    EXPECT_TRUE(sys::WriteWholeFile(path, data));
    return path;
  }
  static char Byte(int64_t i) { return char((i * 7 + i / 251) & 0xFF); }
  std::string dir_;
};

TEST_F(MappedStream, ReadsStopAtTheSize) {
  std::string path = MakeFile("a.bin", 1000);
  TMappedStream64 s(path, sys::fmOpenReadWrite, 1);
  EXPECT_EQ(s.Size(), 1000);
  char buf[100];
  s.SetPosition(1000);
  EXPECT_EQ(s.Read(buf, 10), 0);
  EXPECT_EQ(s.Position(), 1000);
  s.SetPosition(990);
  EXPECT_EQ(s.Read(buf, 100), 10);
  EXPECT_EQ(s.Position(), 1000);
  EXPECT_EQ(buf[9], Byte(999));
  EXPECT_EQ(s.Read(buf, 0), 0);
  EXPECT_EQ(s.Read(buf, -5), 0);
}

TEST_F(MappedStream, ViewsSlideOverAlignedWindows) {
  std::string path = MakeFile("b.bin", 10 * MB);
  char buf[4];
  {
    TMappedStream64 s(path, sys::fmOpenReadWrite, 1);
    EXPECT_EQ(s.MaxBufferSize(), MB);
    s.SetPosition(65537);
    EXPECT_EQ(s.Read(buf, 4), 4);
    ASSERT_NE(s.Buffer(), nullptr);
    EXPECT_EQ(s.BufferPosition(), 65536);
    EXPECT_EQ(s.BufferSize(), MB);
    EXPECT_EQ(buf[3], Byte(65540));
    // The same window serves a request that begins on a granularity unit.
    s.SetPosition(131072);
    EXPECT_EQ(s.Read(buf, 4), 4);
    EXPECT_EQ(s.BufferPosition(), 65536);
    EXPECT_EQ(buf[0], Byte(131072));
    // A request running past the window moves it on.
    s.SetPosition(65536 + MB - 2);
    EXPECT_EQ(s.Read(buf, 4), 4);
    EXPECT_EQ(s.BufferPosition(), 65536 + MB - G);
    EXPECT_EQ(buf[3], Byte(65536 + MB + 1));
    // The last window is cut at the end of the file.
    s.SetPosition(10 * MB - 3);
    EXPECT_EQ(s.Read(buf, 4), 3);
    EXPECT_EQ(s.BufferPosition(), 10 * MB - G);
    EXPECT_EQ(s.BufferSize(), G);
  }
  {
    // With no view, a request beginning on a granularity unit is read plainly.
    TMappedStream64 s(path, sys::fmOpenReadWrite, 1);
    s.SetPosition(131072);
    EXPECT_EQ(s.Read(buf, 4), 4);
    EXPECT_EQ(s.Buffer(), nullptr);
    EXPECT_EQ(s.BufferSize(), 0);
    EXPECT_EQ(buf[0], Byte(131072));
    // Longer than a view: plain too, and the current view goes.
    s.SetPosition(70000);
    s.Read(buf, 4);
    ASSERT_NE(s.Buffer(), nullptr);
    std::vector<char> big(size_t(MB + 10));
    s.SetPosition(5);
    EXPECT_EQ(s.Read(big.data(), int32_t(big.size())), int32_t(big.size()));
    EXPECT_EQ(s.Buffer(), nullptr);
    EXPECT_EQ(big.back(), Byte(5 + MB + 9));
  }
}

TEST_F(MappedStream, ASmallFileIsMappedWhole) {
  std::string path = MakeFile("c.bin", 512 * 1024);
  TMappedStream64 s(path, sys::fmOpenReadWrite, 1);
  char buf[8];
  for (int64_t pos : {int64_t(0), int64_t(65536), int64_t(512 * 1024 - 8), int64_t(3)}) {
    s.SetPosition(pos);
    EXPECT_EQ(s.Read(buf, 8), 8);
    EXPECT_EQ(s.BufferPosition(), 0);
    EXPECT_EQ(s.BufferSize(), 512 * 1024);
    EXPECT_EQ(buf[0], Byte(pos));
  }
}

TEST_F(MappedStream, ViewSizes) {
  std::string path = MakeFile("d.bin", 10);
  struct Case {
    int32_t mb;
    int32_t size;
  };
  for (const Case& c : std::vector<Case>{{0, int32_t(G)}, {-3, int32_t(G)}, {1, int32_t(MB)}, {10, int32_t(10 * MB)},
                                         {2047, int32_t(2047 * MB)}, {5000, int32_t(2047 * MB)}}) {
    TMappedStream64 s(path, sys::fmOpenRead, c.mb);
    EXPECT_EQ(s.MaxBufferSize(), c.size) << c.mb;
  }
}

// Writes the file refuses (made immutable while the stream is open, as a
// full disk refuses a block) are short writes, inside the stream where a
// view is mapped as well as past its end: the process goes on, nothing
// reaches the file, and the stream reads what the file holds.
TEST_F(MappedStream, WritesTheFileRefusesAreShort) {
  const std::string path = MakeFile("r.bin", 3 * MB);
  TMappedStream64 s(path, sys::fmOpenReadWrite, 1);
  char b[4] = {};
  s.SetPosition(100);
  ASSERT_EQ(s.Read(b, 4), 4);
  ASSERT_NE(s.Buffer(), nullptr);  // a view over the start, only read so far
  testfolder::TImmutableFiles fixed({sys::ToSystemPath(path)});
  if (!fixed.Made())
    GTEST_SKIP() << "the file system of " << dir_ << " or the process's rights (CAP_LINUX_IMMUTABLE) refuse the immutable flag";
  for (int64_t at : {int64_t(200), 2 * MB + 5, 3 * MB - 2, 3 * MB}) {
    s.SetPosition(at);
    EXPECT_EQ(s.Write("abcd", 4), 0) << at;
    EXPECT_EQ(s.Position(), at);
  }
  EXPECT_EQ(s.Size(), 3 * MB);
  s.SetPosition(200);
  ASSERT_EQ(s.Read(b, 4), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], Byte(200 + i));
}

TEST_F(MappedStream, WritesThroughViewsAndExtendingWrites) {
  std::string path = dir_ + "/e.bin";
  {
    TMappedStream64 s(path, sys::fmCreate, 1);
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(s.Read(nullptr, 0), 0);
    std::string data(3 * MB, 'a');
    EXPECT_EQ(s.Write(data.data(), int32_t(data.size())), int32_t(data.size()));
    EXPECT_EQ(s.Size(), 3 * MB);
    EXPECT_EQ(s.Buffer(), nullptr);
    // Inside the stream: through the file too, never through a view (a
    // block the file system refused there would end the process); a view
    // mapped for a read sees the bytes at once.
    s.SetPosition(100);
    EXPECT_EQ(s.Write("hello", 5), 5);
    EXPECT_EQ(s.Buffer(), nullptr);
    EXPECT_EQ(s.Position(), 105);
    {
      char h[6] = {};
      s.SetPosition(100);
      EXPECT_EQ(s.Read(h, 5), 5);
      EXPECT_NE(s.Buffer(), nullptr);
      EXPECT_STREQ(h, "hello");
      s.SetPosition(101);
      EXPECT_EQ(s.Write("EL", 2), 2);
      s.SetPosition(100);
      EXPECT_EQ(s.Read(h, 5), 5);
      EXPECT_NE(s.Buffer(), nullptr);  // the same view, which sees the write
      EXPECT_STREQ(h, "hELlo");
      s.SetPosition(101);
      EXPECT_EQ(s.Write("el", 2), 2);
    }
    // Ending past the size: plain, the view dropped, the size grown.
    s.SetPosition(3 * MB - 2);
    EXPECT_EQ(s.Write("world", 5), 5);
    EXPECT_EQ(s.Buffer(), nullptr);
    EXPECT_EQ(s.Size(), 3 * MB + 3);
    char buf[6] = {};
    s.SetPosition(3 * MB - 2);
    EXPECT_EQ(s.Read(buf, 5), 5);
    EXPECT_STREQ(buf, "world");
    // What the view holds is what a plain reader of the file sees.
    s.SetPosition(98);
    EXPECT_EQ(s.Read(buf, 5), 5);
    sys::File f;
    ASSERT_TRUE(f.Open(path, sys::File::kRead));
    char fb[6] = {};
    EXPECT_EQ(f.ReadAt(100, fb, 5), 5);
    EXPECT_STREQ(fb, "hello");
    // Writing from a position past the end leaves a hole of zeros.
    s.SetPosition(4 * MB);
    EXPECT_EQ(s.Write("z", 1), 1);
    EXPECT_EQ(s.Size(), 4 * MB + 1);
    s.SetPosition(4 * MB - 1);
    EXPECT_EQ(s.Read(buf, 2), 2);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], 'z');
  }
  EXPECT_EQ(sys::FileSize(path), 4 * MB + 1);
  std::string all;
  ASSERT_TRUE(sys::ReadWholeFile(path, all));
  EXPECT_EQ(all.substr(100, 5), "hello");
  EXPECT_EQ(all.substr(3 * MB - 2, 5), "world");
}

TEST_F(MappedStream, SizeChanges) {
  std::string path = MakeFile("f.bin", 2 * MB);
  {
    TMappedStream64 s(path, sys::fmOpenReadWrite, 1);
    char buf[4];
    s.SetPosition(10);
    s.Read(buf, 4);
    s.SetSize(3 * MB);  // extends at once
    EXPECT_EQ(sys::FileSize(path), 3 * MB);
    EXPECT_EQ(s.Buffer(), nullptr);
    s.SetSize(MB);  // only the stream, until it is destroyed
    EXPECT_EQ(sys::FileSize(path), 3 * MB);
    s.SetPosition(MB - 2);
    EXPECT_EQ(s.Read(buf, 4), 2);
    EXPECT_EQ(s.GetSize(), MB);
    EXPECT_THROW(s.SetSize(-1), sys::EWriteError);
  }
  EXPECT_EQ(sys::FileSize(path), MB);
}

// A stream that never lowered its size leaves the file as it finds it when
// destroyed, even when the file changed on disk meanwhile (a map file
// completed after a failed open must not be cut back to what the stream saw).
TEST_F(MappedStream, DestroyingCutsOnlyASizeTheStreamLowered) {
  std::string path = MakeFile("grown.bin", 10);
  {
    TMappedStream64 s(path, sys::fmOpenReadWrite, 1);
    EXPECT_EQ(s.Size(), 10);
    MakeFile("grown.bin", 5000);
  }
  EXPECT_EQ(sys::FileSize(path), 5000);
  {
    TMappedStream64 s(path, sys::fmOpenReadWrite, 1);
    MakeFile("grown.bin", 100);
  }
  EXPECT_EQ(sys::FileSize(path), 100);  // not extended back either
  {
    TMappedStream64 s(path, sys::fmOpenReadWrite, 1);
    s.SetSize(40);
    s.SetSize(60);
  }
  EXPECT_EQ(sys::FileSize(path), 60);
}

TEST_F(MappedStream, PositionsAreNeverNegativeAndSeekKeepsSixtyFourBits) {
  std::string path = MakeFile("g.bin", 100);
  TMappedStream64 s(path, sys::fmOpenReadWrite, 1);
  s.SetPosition(50);
  // A negative position is an error, not its magnitude.
  EXPECT_THROW(s.SetPosition(-8), sys::EStreamError);
  EXPECT_EQ(s.Position(), 50);
  EXPECT_THROW(s.Seek(-51, sys::soFromCurrent), sys::EStreamError);
  EXPECT_THROW(s.Seek(-1, sys::soFromBeginning), sys::EStreamError);
  EXPECT_THROW(s.Seek(INT64_MAX, sys::soFromEnd), sys::EStreamError);
  EXPECT_EQ(s.Position(), 50);
  EXPECT_EQ(s.Seek(-10, sys::soFromEnd), 90);
  EXPECT_EQ(s.Seek(5, sys::soFromCurrent), 95);
  EXPECT_EQ(s.Seek(5, 7), 105);  // any other origin counts from the end
  // Past 4 GiB the result is the full position.
  const int64_t far = 5 * 1024 * MB + 3;
  EXPECT_EQ(s.Seek(far, sys::soFromBeginning), far);
  EXPECT_EQ(s.Position(), far);
  char c;
  EXPECT_EQ(s.Read(&c, 1), 0);
  s.SetPosition(200);  // a writable stream keeps a position past the end
  EXPECT_EQ(s.Position(), 200);
  // Huge positions with a view in place transfer nothing and overflow nothing.
  char buf[100] = {};
  s.SetPosition(10);
  EXPECT_EQ(s.Read(buf, 10), 10);
  ASSERT_NE(s.Buffer(), nullptr);
  EXPECT_EQ(s.Seek(INT64_MAX - 5, sys::soFromBeginning), INT64_MAX - 5);
  EXPECT_EQ(s.Read(buf, 100), 0);
  EXPECT_EQ(s.Write(buf, 100), 0);
  EXPECT_EQ(s.Size(), 100);
}

TEST_F(MappedStream, ReadOnlyStreams) {
  std::string path = MakeFile("h.bin", 100);
  TMappedStream64 s(path, sys::fmOpenRead, 1);
  EXPECT_FALSE(s.Writable());
  EXPECT_EQ(s.Write("x", 1), 0);
  EXPECT_EQ(s.Position(), 0);
  try {
    s.SetSize(10);
    FAIL() << "no error";
  } catch (const sys::EWriteError& e) {
    EXPECT_STREQ(e.what(), "Can not change file size");
  }
  s.SetPosition(500);
  EXPECT_EQ(s.Position(), 99);
  char c;
  EXPECT_EQ(s.Read(&c, 1), 1);
  EXPECT_EQ(c, Byte(99));

  std::string empty = MakeFile("empty.bin", 0);
  TMappedStream64 e(empty, sys::fmOpenRead, 1);
  e.SetPosition(10);
  EXPECT_EQ(e.Position(), 0);
  EXPECT_EQ(e.Read(&c, 1), 0);
}

TEST_F(MappedStream, OpeningFailures) {
  std::string path = MakeFile("i.bin", 10);
  for (auto [name, mode] : std::vector<std::pair<std::string, uint16_t>>{{path, sys::fmCreate},
                                                                          {dir_ + "/missing.bin", sys::fmOpenRead},
                                                                          {dir_ + "/missing.bin", sys::fmOpenReadWrite},
                                                                          {dir_, sys::fmOpenRead}}) {
    try {
      TMappedStream64 s(name, mode, 1);
      ADD_FAILURE() << name << " opened";
    } catch (const sys::EStreamError& e) {
      EXPECT_STREQ(e.what(), "Can't open file");
    }
  }
  EXPECT_EQ(sys::FileSize(path), 10);  // untouched
}

TEST_F(MappedStream, AShortWriteNeverLowersTheSize) {
  std::string path = MakeFile("j.bin", 5000);
  {
    TMappedStream64 s(path, sys::fmOpenReadWrite, 1);
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldSig = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = 3000;  // no byte may be written past 3000
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    std::string data(7000, 'q');
    s.SetPosition(500);
    int32_t w = s.Write(data.data(), int32_t(data.size()));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSig);
    EXPECT_EQ(w, 2500);
    EXPECT_EQ(s.Position(), 3000);
    EXPECT_EQ(s.Size(), 5000);  // the bytes beyond the short write are still there
  }
  EXPECT_EQ(sys::FileSize(path), 5000);
}

// A sparse file larger than 4 GiB, written and read at offsets above 4 GiB
// through views, across view boundaries and by plain transfers.
TEST_F(MappedStream, SparseFileAboveFourGiB) {
  const std::string path = dir_ + "/sparse.bin";
  const int64_t base = 4 * 1024 * MB + 12345;  // above 4 GiB, unaligned
  const int64_t total = base + 4 * MB;
  auto pattern = [](int64_t pos, size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((pos + int64_t(i)) % 251);
    return s;
  };
  // Writes of various lengths: small ones inside windows, some on granularity
  // units, some across the end of a 1 MB window, one longer than a view.
  struct Piece {
    int64_t pos;
    size_t n;
  };
  std::vector<Piece> pieces;
  for (int64_t off = 0; off < 3 * MB; off += 200000) pieces.push_back({base + off, 64});
  for (int64_t k = 1; k <= 3; ++k) {
    int64_t edge = (base / G) * G + k * MB;  // where a window that began at base's unit ends
    pieces.push_back({edge - 10, 20});
    pieces.push_back({edge, 16});
  }
  pieces.push_back({base + 3 * MB - 100, size_t(MB + 50)});
  {
    TMappedStream64 s(path, sys::fmCreate, 1);
    s.SetSize(total);
    EXPECT_EQ(sys::FileSize(path), total);
    for (const Piece& p : pieces) {
      std::string d = pattern(p.pos, p.n);
      EXPECT_EQ(s.Seek(p.pos, sys::soFromBeginning), p.pos);
      ASSERT_EQ(s.Write(d.data(), int32_t(d.size())), int32_t(d.size())) << p.pos;
      EXPECT_EQ(s.Position(), p.pos + int64_t(p.n));
    }
    s.SetPosition(base + 100);
    EXPECT_EQ(s.Write("x", 1), 1);
    char x = 0;
    s.SetPosition(base + 100);
    EXPECT_EQ(s.Read(&x, 1), 1);
    EXPECT_EQ(x, 'x');
    EXPECT_GE(s.BufferPosition(), 4 * 1024 * MB);
    EXPECT_EQ(s.Size(), total);
    // A write that extends the file above 4 GiB.
    s.SetPosition(total);
    EXPECT_EQ(s.Write("end", 3), 3);
    EXPECT_EQ(s.Size(), total + 3);
  }
  ASSERT_EQ(sys::FileSize(path), total + 3);
  {
    TMappedStream64 s(path, sys::fmOpenRead, 1);
    for (const Piece& p : pieces) {
      if (p.pos <= base + 100 && base + 100 < p.pos + int64_t(p.n)) continue;
      std::string got(p.n, '\0');
      s.SetPosition(p.pos);
      ASSERT_EQ(s.Read(got.data(), int32_t(got.size())), int32_t(got.size()));
      EXPECT_TRUE(got == pattern(p.pos, p.n)) << p.pos;
      // Byte by byte across the first 40 bytes: each from a view or plainly.
      s.SetPosition(p.pos);
      for (size_t i = 0; i < std::min<size_t>(p.n, 40); ++i) {
        char c;
        ASSERT_EQ(s.Read(&c, 1), 1);
        ASSERT_EQ(c, got[i]);
      }
    }
    char c;
    s.SetPosition(base + 100);
    s.Read(&c, 1);
    EXPECT_EQ(c, 'x');
    char tail[3];
    s.SetPosition(total);
    EXPECT_EQ(s.Read(tail, 3), 3);
    EXPECT_EQ(std::string(tail, 3), "end");
    // The hole between reads as zeros.
    s.SetPosition(base - 10);
    char z[10];
    EXPECT_EQ(s.Read(z, 10), 10);
    EXPECT_EQ(std::string(z, 10), std::string(10, '\0'));
  }
}

}  // namespace
