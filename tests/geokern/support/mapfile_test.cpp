#include "geokern/support/mapfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

using support::TFileMap;
using support::TFileReader;
using support::TFileReader64;
using support::TFileWriter64;
using support::TTextFileReader;
using support::TTextFileReader64;

constexpr int64_t kStep = 1048576;

class MapFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ls_mapfile_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string Put(const std::string& name, const std::string& data) {
    std::string p = dir_ + "/" + name;
    EXPECT_TRUE(sys::WriteWholeFile(p, data));
    return p;
  }
  static std::string Slurp(const std::string& p) {
    std::string s;
    EXPECT_TRUE(sys::ReadWholeFile(p, s));
    return s;
  }
  std::string dir_;
};

template <class F>
std::string ThrownText(F&& f) {
  try {
    f();
  } catch (const char* e) {
    return e;
  }
  return "";
}

// The three line readers must agree on every kind of line end.
std::vector<std::string> LinesPieces(const std::string& path) {
  TTextFileReader r(path);
  std::vector<std::string> out;
  char buf[2048];
  while (r.ReadLine(buf)) out.push_back(buf);
  return out;
}
std::vector<std::string> Lines64(const std::string& path, int max) {
  TTextFileReader64 r(path);
  std::vector<std::string> out;
  std::vector<char> buf(size_t(max) + 1);
  while (r.ReadLine(buf.data(), max)) out.push_back(buf.data());
  return out;
}
std::vector<std::string> LinesWhole(const std::string& path) {
  TTextFileReader64 r(path);
  std::vector<std::string> out;
  std::string_view line;
  while (r.ReadWholeLine(line)) out.emplace_back(line);
  return out;
}

TEST_F(MapFileTest, LineEndsReadAlike) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    V lines;
  } cases[] = {
      {"ab\r\ncd\r\n", {"ab", "cd"}},
      {"ab\ncd\n", {"ab", "cd"}},
      {"ab\rcd\r", {"ab", "cd"}},
      {"ab\n\rcd\n\r", {"ab", "cd"}},
      {"ab\r\ncd", {"ab", "cd"}},          // no final terminator
      {"ab\n\ncd\n", {"ab", "", "cd"}},    // two line feeds: an empty line
      {"ab\r\rcd", {"ab", "", "cd"}},      // two carriage returns likewise
      {"ab\r\n\r\ncd", {"ab", "", "cd"}},  // pairs are one terminator each
      {"\n", {""}},
      {"", {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string p = Put('f' + std::to_string(n++), c.text);
    EXPECT_EQ(LinesPieces(p), c.lines) << c.text;
    EXPECT_EQ(Lines64(p, 256), c.lines) << c.text;
    EXPECT_EQ(LinesWhole(p), c.lines) << c.text;
  }
}

TEST_F(MapFileTest, LongLinesComeInPiecesOrWhole) {
  std::string longline(3000, 'x');
  longline[2046] = 'A';
  longline[2047] = 'B';
  std::string p = Put("long.txt", longline + "\r\nz\r\n");
  auto pieces = LinesPieces(p);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0], longline.substr(0, 2047));
  EXPECT_EQ(pieces[1], longline.substr(2047));
  EXPECT_EQ(pieces[2], "z");
  auto p64 = Lines64(p, 1200);
  ASSERT_EQ(p64.size(), 4u);
  EXPECT_EQ(p64[0] + p64[1] + p64[2], longline);
  EXPECT_EQ(p64[3], "z");
  EXPECT_EQ(LinesWhole(p), (std::vector<std::string>{longline, "z"}));
}

TEST_F(MapFileTest, WholeLinesAcrossWindows) {
  // A 3 MB line that spans several windows, then lines whose terminator pair
  // is split by a window boundary.
  std::string big(3 * kStep + 123, 'q');
  std::string text = big + "\r\n";
  std::string second(kStep - int64_t(text.size() % kStep) - 1, 'w');  // its CR ends a step
  text += second + "\r\nlast";
  std::string p = Put("big.txt", text);
  TTextFileReader64 r(p);
  std::string_view line;
  ASSERT_TRUE(r.ReadWholeLine(line));
  EXPECT_EQ(line.size(), big.size());
  EXPECT_EQ(line, big);
  ASSERT_TRUE(r.ReadWholeLine(line));
  EXPECT_EQ(line, second);
  EXPECT_EQ(r.GetPosition() % kStep, 1);  // both terminator bytes consumed
  ASSERT_TRUE(r.ReadWholeLine(line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(r.ReadWholeLine(line));
}

// The lines of a text as the line readers must give them: any of CR, LF,
// CR LF and LF CR ends a line; two equal terminators end two lines.
std::vector<std::string> SplitLines(const std::string& t, std::vector<int64_t>* starts = nullptr) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < t.size()) {
    if (starts) starts->push_back(int64_t(i));
    size_t e = t.find_first_of("\r\n", i);
    if (e == std::string::npos) e = t.size();
    out.push_back(t.substr(i, e - i));
    i = e;
    if (i < t.size()) {
      char c = t[i++];
      if (i < t.size() && (t[i] == '\r' || t[i] == '\n') && t[i] != c) ++i;
    }
  }
  return out;
}

// Whole lines taken in place from Peek where the buffer holds them with
// their terminator, as the text parsers do, and by ReadWholeLine elsewhere.
std::vector<std::string> LinesInPlace(TTextFileReader64& r) {
  std::vector<std::string> out;
  for (;;) {
    const char *b, *e;
    bool last;
    if (!r.Peek(b, e, last)) break;
    const char* q = support::FindLineEnd(b, e);
    if (q + 1 < e && !(*q == '\r' && q[1] == '\n') && !(*q == '\n' && q[1] == '\r')) {
      out.emplace_back(b, q);
      r.Skip(q + 1 - b);
      continue;
    }
    std::string_view line;
    if (!r.ReadWholeLine(line)) break;
    out.emplace_back(line);
  }
  return out;
}

// Random texts of many buffers, with every line end, lines far longer than
// a buffer, and terminators and their pairs placed right at the buffer
// edges: the buffered readers give exactly the lines of the text, from the
// start and after jumps to any line.
TEST_F(MapFileTest, BufferedLinesMatchThePlainSplit) {
  const int64_t chunk = TTextFileReader64::kChunk;
  const char* const ends[] = {"\r\n", "\n", "\r", "\n\r"};
  uint64_t seed = 5;
  auto rnd = [&](uint64_t n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (seed >> 33) % n;
  };
  int file = 0;
  for (int style = 0; style < 5; ++style) {  // four styles, then all mixed
    std::string text;
    auto end = [&] { return std::string(ends[style < 4 ? style : rnd(4)]); };
    // A line boundary at every spot around the first three buffer edges.
    for (int64_t shift = -2; shift <= 1; ++shift) {
      const int64_t edge = (shift + 3) * chunk;
      while (int64_t(text.size()) < edge - 300) text += std::string(rnd(250), char('a' + rnd(26))) + end();
      int64_t pad = edge + shift - int64_t(text.size()) - 2;
      text += std::string(size_t(pad), 'p') + end() + end();
    }
    text += std::string(size_t(chunk * 5 / 2), 'L') + end();  // longer than a buffer
    while (text.size() < size_t(7 * chunk)) text += std::string(rnd(40), char('A' + rnd(26))) + end();
    text += "no terminator";
    std::vector<int64_t> starts;
    const auto want = SplitLines(text, &starts);
    std::string p = Put("buf" + std::to_string(file++), text);
    SCOPED_TRACE(style);
    EXPECT_EQ(LinesWhole(p), want);
    TTextFileReader64 r(p);
    EXPECT_EQ(LinesInPlace(r), want);
    // Pieces of at most max characters join up to the lines.
    for (int max : {3, 256}) {
      std::vector<std::string> joined;
      TTextFileReader64 t(p);
      std::vector<char> buf(size_t(max) + 1);
      size_t at = 0;
      int64_t before = t.GetPosition();
      while (t.ReadLine(buf.data(), max)) {
        if (at < starts.size() && before == starts[at]) {
          joined.emplace_back();
          ++at;
        }
        ASSERT_FALSE(joined.empty());
        joined.back() += buf.data();
        before = t.GetPosition();
      }
      EXPECT_EQ(joined, want) << max;
    }
    // Jumps back and forth to line starts read on correctly from there.
    for (int k = 0; k < 40; ++k) {
      size_t i = rnd(want.size());
      ASSERT_TRUE(r.SetPosition(starts[i]));
      std::string_view line;
      for (size_t j = i; j < std::min(want.size(), i + 3); ++j) {
        ASSERT_TRUE(r.ReadWholeLine(line));
        EXPECT_EQ(line, want[j]) << j;
      }
    }
  }
}

// A line of tens of megabytes (a file with no line breaks) is handed out
// whole, and reading goes on normally after it.
TEST_F(MapFileTest, HugeLineReadWhole) {
  std::string huge(20 << 20, 'h');
  huge[12345678] = 'X';
  std::string p = Put("huge.txt", "a\n" + huge + "\r\nb\n\r");
  TTextFileReader64 r(p);
  std::string_view line;
  ASSERT_TRUE(r.ReadWholeLine(line));
  EXPECT_EQ(line, "a");
  ASSERT_TRUE(r.ReadWholeLine(line));
  EXPECT_TRUE(line == huge);
  ASSERT_TRUE(r.ReadWholeLine(line));
  EXPECT_EQ(line, "b");
  EXPECT_FALSE(r.ReadWholeLine(line));
  EXPECT_EQ(r.GetPosition(), r.Size());
}

TEST_F(MapFileTest, PositionsAndRanges) {
  std::string data(2 * kStep + 100, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
  std::string p = Put("bin", data);
  TFileReader64 r(p);
  const int64_t size = int64_t(data.size());
  EXPECT_EQ(r.Size(), size);
  EXPECT_EQ(r.Step(), kStep);
  EXPECT_TRUE(r.MapRange(size - 10, 10));
  EXPECT_EQ(r.WindowStart(), 2 * kStep);
  EXPECT_EQ(r.WindowEnd(), size);  // the window stops at the end of the file
  EXPECT_FALSE(r.MapRange(size - 10, 11));
  EXPECT_FALSE(r.MapRange(-1, 1));
  EXPECT_FALSE(r.MapRange(1, INT64_MAX));
  EXPECT_EQ(r.GetPointer(size, 1), nullptr);
  // A range across a step boundary gets a window of two steps from the
  // step below it; a range inside the window does not move it.
  const unsigned char* q = r.GetPointer(kStep - 5, 10);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(r.WindowStart(), 0);
  EXPECT_EQ(r.WindowEnd(), 2 * kStep);
  EXPECT_EQ(std::memcmp(q, data.data() + kStep - 5, 10), 0);
  EXPECT_TRUE(r.MapRange(100, 5));
  EXPECT_EQ(r.WindowStart(), 0);
  // A range from the middle of the second step to the end gives the rest.
  ASSERT_TRUE(r.MapRange(kStep + 7, size - kStep - 7));
  EXPECT_EQ(r.WindowStart(), kStep);
  EXPECT_EQ(r.WindowEnd(), size);
  uint32_t rec = 0;
  ASSERT_TRUE(r.ReadRecord(&rec, size - 4));
  uint32_t want;
  std::memcpy(&want, data.data() + size - 4, 4);
  EXPECT_EQ(rec, want);
  EXPECT_FALSE(r.ReadRecord(&rec, size - 3));
  EXPECT_TRUE(r.ReadRecord(static_cast<uint32_t*>(nullptr), 0));

  TTextFileReader64 t(p);
  EXPECT_FALSE(t.SetPosition(size));
  EXPECT_TRUE(t.SetPosition(size - 1));
  EXPECT_EQ(t.GetPosition(), size - 1);
  EXPECT_FALSE(t.SetPosition(-1));
}

TEST_F(MapFileTest, SparseFileBeyondFourGiBReadAtItsEnd) {
  std::string p = dir_ + "/sparse";
  const int64_t size = 5000000000LL;
  const std::string tail = "tail line\r\n";
  {
    sys::File f;
    ASSERT_TRUE(f.Open(p, sys::File::kCreate));
    ASSERT_TRUE(f.SetSize(size));
    ASSERT_TRUE(f.WriteAt(size - int64_t(tail.size()), tail.data(), tail.size()));
  }
  TTextFileReader64 r(p);
  EXPECT_EQ(r.Size(), size);
  ASSERT_TRUE(r.SetPosition(size - int64_t(tail.size())));
  char buf[257];
  ASSERT_TRUE(r.ReadLine(buf, 256));
  EXPECT_STREQ(buf, "tail line");
  EXPECT_FALSE(r.ReadLine(buf, 256));
  // Whole lines and lines in place, read on from a point far into the file.
  std::string_view line;
  ASSERT_TRUE(r.SetPosition(size - int64_t(tail.size()) - 3));
  ASSERT_TRUE(r.ReadWholeLine(line));
  EXPECT_EQ(line, std::string(3, '\0') + "tail line");
  EXPECT_FALSE(r.ReadWholeLine(line));
  ASSERT_TRUE(r.SetPosition(size - 3 * TTextFileReader64::kChunk - 5));
  const char *b, *e;
  bool last;
  int64_t seen = 0;
  while (r.Peek(b, e, last)) {
    seen += e - b;
    r.Skip(e - b);
  }
  EXPECT_EQ(seen, 3 * TTextFileReader64::kChunk + 5);
  EXPECT_TRUE(last);
  char c = 0;
  ASSERT_TRUE(r.ReadRecord(&c, size - 2));
  EXPECT_EQ(c, '\r');
  EXPECT_GE(r.WindowStart(), int64_t(1) << 32);
  ASSERT_TRUE(r.ReadRecord(&c, 1));  // back to the start: the window moves
  EXPECT_EQ(c, '\0');
  EXPECT_EQ(r.WindowStart(), 0);
}

TEST_F(MapFileTest, WriterSizesAndContent) {
  std::string p = Put("out.bin", std::string(5000, 'o'));  // replaced
  std::string a(48, 'h'), b(1000, 'b'), c(48, 'H');
  {
    TFileWriter64 w(p);
    EXPECT_TRUE(w.Write(a.data(), a.size()));
    EXPECT_TRUE(w.Write(b.data(), b.size()));
    w.SetPosition(0);
    EXPECT_TRUE(w.Write(c.data(), c.size()));
    EXPECT_EQ(w.GetPosition(), 48);
    EXPECT_FALSE(w.Write(nullptr, 3));
    EXPECT_EQ(w.LogicalSize(), 1048);
  }
  EXPECT_EQ(Slurp(p), c + b);

  // Writes of odd sizes across many steps, one bigger than a step, and a
  // rewrite of a spot in an early step.
  std::string expect;
  {
    TFileWriter64 w(p);
    uint32_t seed = 1;
    for (int i = 0; i < 400; ++i) {
      seed = seed * 1664525u + 1013904223u;
      std::string chunk(i == 200 ? size_t(kStep + 17) : size_t(seed % 20000), char('a' + i % 26));
      ASSERT_TRUE(w.Write(chunk.data(), chunk.size()));
      expect += chunk;
    }
    w.SetPosition(10);
    ASSERT_TRUE(w.Write("XYZ", 3));
    expect.replace(10, 3, "XYZ");
    EXPECT_TRUE(w.Close());
  }
  EXPECT_EQ(Slurp(p), expect);

  { TFileWriter64 w(p); }  // nothing written: an empty file
  EXPECT_EQ(sys::FileSize(p), 0);
  EXPECT_EQ(ThrownText([&] { TFileWriter64 w(dir_ + "/missing/x.bin"); }), "can't open file");
}

// Writes of every size, running on, going back over written bytes and
// jumping ahead past the end, leave the file a plain model of them gives.
TEST_F(MapFileTest, WriterMatchesAModelOfItsWrites) {
  const size_t buffer = TFileWriter64::kBuffer;
  std::string p = dir_ + "/model.bin";
  std::string model;
  uint64_t seed = 31;
  auto rnd = [&](uint64_t n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (seed >> 33) % n;
  };
  {
    TFileWriter64 w(p);
    for (int i = 0; i < 300; ++i) {
      switch (rnd(6)) {
        case 0: w.SetPosition(int64_t(rnd(model.size() + 1))); break;               // back over written bytes
        case 1: w.SetPosition(int64_t(model.size() + rnd(3 * buffer))); break;      // ahead: a gap of zeros
        default: break;
      }
      size_t n = rnd(8) == 0 ? buffer - 3 + rnd(2 * buffer) : rnd(5000);
      std::string data(n, char('a' + i % 26));
      for (size_t k = 0; k < n; k += 1 + rnd(997)) data[k] = char('A' + rnd(26));
      const size_t at = size_t(w.GetPosition());
      ASSERT_TRUE(w.Write(data.data(), data.size()));
      if (model.size() < at + n) model.resize(at + n, '\0');
      model.replace(at, n, data);
      ASSERT_EQ(w.LogicalSize(), int64_t(model.size()));
    }
    EXPECT_TRUE(w.Close());
  }
  EXPECT_TRUE(Slurp(p) == model);
}

TEST_F(MapFileTest, WriterFailureIsStickyAndReported) {
  std::string p = dir_ + "/limited.bin";
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto prev = std::signal(SIGXFSZ, SIG_IGN);
  rlimit lim = old;
  lim.rlim_cur = 3 * kStep;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  bool first = false, second = true, after = false, closed = true, failed = false;
  int64_t logical = -1;
  {
    TFileWriter64 w(p);
    std::string chunk(kStep, 'c');
    first = w.Write(chunk.data(), chunk.size());  // fits
    second = w.Write(chunk.data(), chunk.size()) && w.Write(chunk.data(), chunk.size());
    logical = w.LogicalSize();
    after = w.Write("x", 1);  // the writer stays usable
    failed = w.Failed();
    closed = w.Close();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, prev);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(logical, 2 * kStep);  // the lost write did not raise the size
  EXPECT_TRUE(after);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(closed);
  EXPECT_EQ(sys::FileSize(p), 2 * kStep + 1);
}

TEST_F(MapFileTest, EmptyAndMissingFiles) {
  std::string e = Put("empty", "");
  {
    TFileReader r(e);
    EXPECT_EQ(r.Size(), 0);
    EXPECT_EQ(r.Data(), nullptr);
    TTextFileReader t(e);
    char buf[2048];
    EXPECT_FALSE(t.ReadLine(buf));
    TFileReader64 r64(e);
    EXPECT_FALSE(r64.MapRange(0, 1));
    EXPECT_TRUE(r64.MapRange(0, 0));
    TFileMap m(e);
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Data(), nullptr);
  }
  std::string missing = dir_ + "/nope";
  EXPECT_EQ(ThrownText([&] { TFileReader r(missing); }), "can't open file");
  EXPECT_EQ(ThrownText([&] { TTextFileReader64 r(missing); }), "can't open file");
  EXPECT_EQ(ThrownText([&] { TFileMap m(dir_ + "/no/such"); }), "can't open file");
  TTextFileReader t(Put("one", "x"));
  EXPECT_FALSE(t.ReadLine(nullptr));
}

TEST_F(MapFileTest, FileMapReadsAndWritesInPlace) {
  std::string p = Put("tile", "0123456789");
  {
    TFileMap m(p);
    ASSERT_EQ(m.Size(), 10);
    ASSERT_NE(m.Data(), nullptr);
    EXPECT_EQ(m.Data()[3], '3');
    m.Data()[0] = 'A';
  }
  EXPECT_EQ(Slurp(p), "A123456789");
  std::string fresh = dir_ + "/fresh";
  { TFileMap m(fresh); }
  EXPECT_TRUE(sys::FileExists(fresh));
  EXPECT_EQ(sys::FileSize(fresh), 0);
}

}  // namespace
