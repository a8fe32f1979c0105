/*
 * Tests the readers and writers of spatial, attribute and index text files, mostly on real files
 * in a temporary directory. In the round trips, records built in memory go through a writer, the
 * file text is checked or rewritten with other line ends, and a reader's answers are compared with
 * the source records. Other tests feed handwritten, damaged, random, huge or size-limited files to
 * the same classes. A writer has to be closed or destroyed before its file is read, which is why
 * writers sit in inner scopes. Pseudo-random input comes from fixed seeds, so a failure repeats on
 * the next run.
 */
#include "geokern/vector/textfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "geokern/support/utils.h"
#include "geokern/vector/spatialline.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

using topo::INDEXRECORD;
using topo::TAttributeReader;
using topo::TAttributeWriter;
using topo::TSpatialReader;
using topo::TSpatialWriter;

// Gives each test its own directory, so equal file names in different tests never meet. Path only
// builds a name, which lets tests ask for files that do not exist; Put creates the file as well.
class TextFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X characters, so the template has to be a
    // writable array and not a pointer to a literal.
    char tmpl[] = "/tmp/ls_textfiles_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Returns the path even when the write fails, because EXPECT records the failure without leaving
  // the function. Loops call this repeatedly with one name, so the write has to replace the
  // earlier content, including when the new text is shorter.
  std::string Put(const std::string& name, const std::string& data) {
    EXPECT_TRUE(sys::WriteWholeFile(Path(name), data));
    return Path(name);
  }
  static std::string Slurp(const std::string& p) {
    std::string s;
    EXPECT_TRUE(sys::ReadWholeFile(p, s));
    return s;
  }
  std::string dir_;
};

// Runs f and turns a thrown C string into a std::string that can be compared. An empty result
// means that nothing was thrown, which is how the tables of cases mark input that ends without an
// error. Exceptions of other types are not caught here and reach the test framework.
std::string Thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const char* e) {
    return e;
  }
  return "";
}

// A double as it reads back from "%.16g".
double Printed(double v) {
  // Sixteen significant digits do not identify every double; that takes seventeen. A value may
  // therefore come back from a file slightly changed, and the round trip tests have to compare
  // with this rounded value instead of the one they wrote.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.16g", v);
  return std::strtod(buf, nullptr);
}

// The source form of one spatial record. The vertices of all parts lie one after another in v, and
// counts says how many belong to each part, so the counts add up to v.size(). When z is not empty
// it runs parallel to v. The code in local is the plain one, without the 10 that marks heights.
struct TextRec {
  int32_t id;
  int32_t local;
  std::vector<int32_t> counts;
  std::vector<base::VERTEX> v;
  std::vector<double> z;  // empty: no heights
};

// Records of every kind: single and multi-part, with and without heights,
// numbers of many magnitudes.
std::vector<TextRec> MakeRecords() {
  std::vector<TextRec> recs;
  uint64_t seed = 42;
  auto rnd = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the top 53 bits, as many as a double's significand holds, and divides by 2^53, which
    // gives an exact value from 0 up to but not including 1.
    return double(seed >> 11) / double(1ULL << 53);
  };
  const double scales[] = {1, 1e-7, 123456.789, 7.5e6, 1e300, 3e-300};
  for (int i = 0; i < 60; ++i) {
    TextRec r;
    // Mixes in negative ids: i = 3 gives -4 and i = 10 gives -11. The result is never 0, which the
    // writer refuses as an id.
    r.id = i % 7 == 3 ? -(i + 1) : i + 1;
    r.local = 1 + i % 5;
    // Localization 1 is kept to one part with one vertex. The other codes get one to three parts
    // of one to nine vertices.
    int parts = r.local == 1 ? 1 : 1 + i % 3;
    for (int p = 0; p < parts; ++p) {
      int n = r.local == 1 ? 1 : 1 + (i * 7 + p * 3) % 9;
      r.counts.push_back(n);
      for (int k = 0; k < n; ++k) {
        double s = scales[(i + k) % 6];
        r.v.push_back({(rnd() - 0.5) * s, rnd() * s});
        if (i % 2) r.z.push_back((rnd() - 0.3) * 1000);
      }
    }
    if (i % 2 == 0) r.z.clear();
    recs.push_back(r);
  }
  // Both indices exist: record 5 has localization 1 and so one vertex, and record 6 has 1 + 42 % 9
  // = 7 of them. Changing the size formulas above can break this.
  recs[5].v[0] = {0.0, -0.0};
  recs[6].v[1] = {1e22, 0.1};
  return recs;
}

// Writes the records in order and returns what AddRecord gave for each, the byte offset at which
// the record begins. The tests later hand these offsets to SetPosition. Close is checked because a
// failed write shows in its result.
std::vector<int64_t> WriteRecords(const std::string& path, const std::vector<TextRec>& recs) {
  std::vector<int64_t> pos;
  TSpatialWriter w(path);
  for (const auto& r : recs)
    pos.push_back(w.AddRecord(r.id, r.local, r.counts.data(), r.v.data(), int32_t(r.counts.size()),
                              r.z.empty() ? nullptr : r.z.data()));
  EXPECT_TRUE(w.Close());
  return pos;
}

// Compares the reader's current record with its source. The counts are asserted before any array
// is indexed, so a wrong count cannot lead to a read past the end. A failed ASSERT leaves only
// this helper, and the calling test goes on.
void ExpectRecord(const TSpatialReader& rd, const TextRec& r) {
  ASSERT_EQ(rd.GetId(), r.id);
  EXPECT_EQ(rd.GetLocal(), r.local);
  EXPECT_EQ(rd.GetLocal3D(), r.z.empty() ? r.local : r.local + 10);
  ASSERT_EQ(rd.GetVectorCount(), int32_t(r.counts.size()));
  ASSERT_EQ(rd.GetVertexCount(), int32_t(r.v.size()));
  int32_t start = 0;
  for (size_t p = 0; p < r.counts.size(); ++p) {
    EXPECT_EQ(rd.GetVectorSizes()[p], r.counts[p]);
    // A part starts where the parts before it end: counts of 2, 3 and 1 give the starts 0, 2 and
    // 5.
    EXPECT_EQ(rd.GetVectorStarts()[p], start);
    start += r.counts[p];
  }
  for (size_t k = 0; k < r.v.size(); ++k) {
    EXPECT_EQ(rd.GetVertices()[k].x, Printed(r.v[k].x)) << r.id << " " << k;
    EXPECT_EQ(rd.GetVertices()[k].y, Printed(r.v[k].y)) << r.id << " " << k;
  }
  if (r.z.empty()) {
    EXPECT_EQ(rd.GetHeights(), nullptr);
  } else {
    ASSERT_NE(rd.GetHeights(), nullptr);
    for (size_t k = 0; k < r.z.size(); ++k) EXPECT_EQ(rd.GetHeights()[k], Printed(r.z[k]));
  }
}

// Rewrites a CR LF text with other line ends and puts comments and empty
// lines between all its lines.
std::string Reshape(const std::string& text, const std::string& eol, bool comments) {
  std::string out;
  size_t b = 0;
  for (;;) {
    size_t e = text.find("\r\n", b);
    // Text after the last CR LF is dropped here, so the input has to end with a line end, as the
    // writer's output does.
    if (e == std::string::npos) break;
    // The comment holds commas and digits on purpose: a reader that parsed it instead of skipping
    // it would take the numbers for data. The second line holds only blanks, which has to count as
    // empty.
    if (comments) out += "; comment, 1, 2\t" + eol + "  \t" + eol;
    out += "\t " + text.substr(b, e - b) + eol;
    b = e + 2;
  }
  return out;
}

TEST_F(TextFilesTest, SpatialRecordsRoundTrip) {
  auto recs = MakeRecords();
  std::string p = Path("set.spatial");
  auto pos = WriteRecords(p, recs);
  const std::string text = Slurp(p);
  ASSERT_EQ(text.substr(0, 7), "PNT 1\r\n");
  {
    TSpatialReader rd(p);
    for (size_t i = 0; i < recs.size(); ++i) {
      ASSERT_TRUE(rd.Next());
      EXPECT_EQ(rd.GetPosition(), pos[i]);
    }
  }

  for (const char* eol : {"\r\n", "\n", "\r", "\n\r"}) {
    for (bool comments : {false, true}) {
      std::string q = Put("v.spatial", Reshape(text, eol, comments));
      TSpatialReader rd(q);
      for (size_t i = 0; i < recs.size(); ++i) {
        ASSERT_TRUE(rd.Next()) << i;
        ExpectRecord(rd, recs[i]);
      }
      EXPECT_FALSE(rd.Next());
      // The reader has just reported the end of the file; Reset has to clear that state as well as
      // move back to the first record.
      rd.Reset();
      ASSERT_TRUE(rd.Next());
      EXPECT_EQ(rd.GetId(), recs[0].id);
    }
  }

  // Positions the writer returned lead back to their records.
  TSpatialReader rd(p);
  // The order jumps both forwards and backwards, so a reader that could only move on from its
  // current place would fail.
  for (size_t i : {size_t(17), size_t(3), size_t(59), size_t(0)}) {
    ASSERT_TRUE(rd.SetPosition(pos[i]));
    ExpectRecord(rd, recs[i]);
    EXPECT_EQ(rd.GetPosition(), pos[i]);
  }
  // An offset equal to the file size lies just past the last byte, where no record can start. It
  // is refused like a negative one, and the reader still answers GetSize afterwards.
  EXPECT_FALSE(rd.SetPosition(int64_t(text.size())));
  EXPECT_FALSE(rd.SetPosition(-1));
  EXPECT_EQ(rd.GetSize(), int64_t(text.size()));
}

TEST_F(TextFilesTest, SpatialWriterFormAndCodes) {
  std::string p = Path("f.spatial");
  base::VERTEX v[3] = {{1.5, -2}, {0.1, 1.0 / 3}, {100, 1.25e-20}};
  double z[3] = {10, 20.25, -1};
  int32_t one = 1, two[2] = {1, 2};
  {
    TSpatialWriter w(p);
    EXPECT_EQ(w.AddRecord(5, 1, &one, v, 1), 0);
    // The second record starts at 23 because the first takes 7 + 3 + 3 + 8 bytes for its four
    // lines and 2 for the empty line that closes it. Code 14 is localization 4 with heights, so
    // the header says TXT and the vertex lines carry a third number.
    EXPECT_EQ(w.AddRecord(6, 14, two, v, 2, z), 23);
    // Without heights these three codes come out alike: 15 loses its 10 and 7, which is no known
    // localization, is written as MIX too. That is why the reader below reports 5 three times.
    for (int code : {5, 15, 7}) EXPECT_GT(w.AddRecord(code, code, &one, v, 1), 0);
    // Records the reader could not take back are refused.
    EXPECT_EQ(w.AddRecord(0, 1, &one, v, 1), -1);
    EXPECT_EQ(w.AddRecord(9, 1, &one, v, 0), -1);
    int32_t bad[2] = {1, 0};
    EXPECT_EQ(w.AddRecord(9, 2, bad, v, 2), -1);
    EXPECT_EQ(w.AddRecord(9, 1, nullptr, v, 1), -1);
    EXPECT_EQ(w.AddRecord(9, 1, &one, nullptr, 1), -1);
    // A refused record does not put the writer into its failed state. It leaves nothing in the
    // file either, since the reader below finds just the five accepted records.
    EXPECT_FALSE(w.Failed());
  }
  std::string text = Slurp(p);
  const std::string want =
      "PNT 5\r\n1\r\n1\r\n1.5,-2\r\n\r\n"
      "TXT 6\r\n2\r\n1\r\n1.5,-2,10\r\n2\r\n0.1,0.3333333333333333,20.25\r\n100,1.25e-20,-1\r\n\r\n"
      "MIX 5\r\n";
  EXPECT_EQ(text.substr(0, want.size()), want);
  TSpatialReader rd(p);
  int want3d[] = {1, 14, 5, 5, 5};
  for (int w : want3d) {
    ASSERT_TRUE(rd.Next());
    EXPECT_EQ(rd.GetLocal3D(), w);
  }
  EXPECT_FALSE(rd.Next());
}

// Numbers in the files read exactly as the library's number readers read
// them, and doubles are written exactly as its formatter writes them.
TEST_F(TextFilesTest, NumbersFollowTheLibraryReadersAndFormatter) {
  const char* texts[] = {"1.5", "-0", ".5", "-.5", "5.", "1e5", "1E-5", "1e", "1e+", "+3", "-", "1.2.3", "12abc",
                         "0x10", "1e400", "-1e-400", "00012.50", "9007199254740993", "5e3.2", "3.e2",
                         "0.1000000000000000055511151231257827", "1.7976931348623157e308", "4.9e-324",
                         "2.2250738585072011e-308", "123456789012345678901234567890", "7654321.123",
                         "9007199254740992", "0.0000000000000000000001", "0.00000000000000000000001",
                         "1234567890123456789", "-123.456", "4503599627370497.5", "0.30000000000000004"};
  std::string text;
  // Each number stands three times in its vertex line, followed by a comma, a tab and a line end,
  // so the scan has to stop correctly at each of these.
  for (const char* t : texts) text += std::string("PNT 1\n1\n1\n") + t + "," + t + "\t" + t + "\n";
  TSpatialReader rd(Put("n.spatial", text));
  for (const char* t : texts) {
    ASSERT_TRUE(rd.Next()) << t;
    double want = support::ParseDouble(t);
    // The sign is compared on its own because -0 == 0 holds in floating point, so the equality
    // check alone would accept a lost minus sign.
    EXPECT_EQ(std::signbit(rd.GetVertices()[0].x), std::signbit(want)) << t;
    EXPECT_EQ(rd.GetVertices()[0].x, want) << t;
    EXPECT_EQ(rd.GetVertices()[0].y, want) << t;
    EXPECT_EQ(rd.GetHeights()[0], want) << t;
  }
  const char* ints[] = {"12", " 12", "+7", "-3x", "99999999999999999999", "4294967297", "", "x"};
  {
    TAttributeWriter w(Path("n.attribute"));
    EXPECT_GE(w.AddRecord(1, 1, "c"), 0);
    // The eight attributes share the id 1. They stay separate entries in the order they were
    // added, so the loop below can match them by index.
    for (const char* t : ints) w.AddAttribute("1", t);
  }
  TAttributeReader ar(Path("n.attribute"));
  ASSERT_TRUE(ar.Next());
  for (int i = 0; i < int(std::size(ints)); ++i)
    EXPECT_EQ(ar.GetIntAttribute(i), int32_t(support::ParseInt64(ints[i]))) << ints[i];

  std::vector<base::VERTEX> v;
  uint64_t seed = 3;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    double a, b;
    uint64_t bits = seed;
    // Uses the random bits directly as a double, which reaches exponents and digit patterns that
    // ordinary arithmetic rarely makes. Infinities and NaNs are replaced by a whole number from
    // the same seed, as only finite values are wanted here.
    std::memcpy(&a, &bits, 8);
    if (!std::isfinite(a)) a = double(seed >> 20);
    b = double(int64_t(seed >> 8)) / 1000.0;
    v.push_back({a, b});
  }
  int32_t n = int32_t(v.size());
  {
    TSpatialWriter w(Path("f.spatial"));
    EXPECT_GE(w.AddRecord(1, 2, &n, v.data(), 1), 0);
  }
  std::string want = "LIN 1\r\n1\r\n" + std::to_string(n) + "\r\n";
  for (const auto& p : v) want += support::FormatDouble(p.x) + "," + support::FormatDouble(p.y) + "\r\n";
  EXPECT_EQ(Slurp(Path("f.spatial")), want + "\r\n");
}

// A vertex line cut by the edge of the read buffer at every point, both
// terminator bytes included, reads as a whole line.
TEST_F(TextFilesTest, LinesAcrossWindowBoundaries) {
  // The step between the edges of the reader's buffer. The test takes it from the reader's own
  // constant, so it still hits the edges if the buffer size changes.
  const int64_t step = support::TTextFileReader64::kChunk;
  const std::string line = "1.25,2.5  3.75\n\r";
  const std::string head = "PNT 1\r\n1\r\n1\r\n";
  std::string text;
  int64_t boundary = step;
  int records = 0;
  for (size_t shift = 0; shift <= line.size(); ++shift, boundary += step, ++records) {
    // Sizes a comment line so that the vertex line begins exactly shift bytes before the boundary.
    // The 3 stands for the semicolon and the CR LF around the padding. The line has 16 bytes, so
    // shift 15 puts the edge between its LF and CR, and shift 16 puts it just after both.
    int64_t pad = boundary - int64_t(shift) - int64_t(text.size() + head.size()) - 3;
    // A negative pad would turn into a huge size_t in the append below, so the test stops here if
    // the buffer step ever becomes too small for a record.
    ASSERT_GE(pad, 0);
    text.append(1, ';').append(size_t(pad), 'c').append("\r\n").append(head).append(line);
  }
  TSpatialReader rd(Put("w.spatial", text));
  for (int i = 0; i < records; ++i) {
    ASSERT_TRUE(rd.Next()) << i;
    EXPECT_EQ(rd.GetVertices()[0].x, 1.25);
    EXPECT_EQ(rd.GetVertices()[0].y, 2.5);
    // 11 is localization 1 plus 10 for heights. It shows that the third number was not lost when
    // the edge fell before or inside it.
    ASSERT_EQ(rd.GetLocal3D(), 11) << i;
    EXPECT_EQ(rd.GetHeights()[0], 3.75);
  }
  EXPECT_FALSE(rd.Next());
}

// Random files of many read buffers, with every line end, comments, blanks
// and numbers of every form, read record by record exactly as their whole
// lines parse one at a time.
TEST_F(TextFilesTest, RecordsReadAsTheirWholeLinesParse) {
  using topo::spatialline::LineKind;
  using topo::spatialline::ParsedLine;
  using topo::spatialline::ParseSpatialLine;
  uint64_t seed = 17;
  auto rnd = [&](uint64_t n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Takes the upper bits because the low bits of a generator with a power of two modulus repeat
    // after short periods. n must not be 0.
    return (seed >> 33) % n;
  };
  const char* const ends[] = {"\r\n", "\n", "\r", "\n\r"};
  const char* const odd[] = {"1e5", "-.5", "5.", "00012.50", "9007199254740993", "1234567890123456789012",
                             "-0", "0.30000000000000004", "4.9e-324"};
  auto number = [&]() -> std::string {
    // Values 3 and 4 both fall to the default, so about two numbers in five are full doubles,
    // scaled by powers of ten from -20 to 19. Case 2 makes numbers with seven digits before the
    // point and three after it, such as 6012345.678.
    switch (rnd(5)) {
      case 0: return odd[rnd(std::size(odd))];
      case 1: return std::to_string(rnd(100000000));
      case 2: {
        char b[40];
        std::snprintf(b, sizeof b, "%.3f", 6e6 + double(rnd(100000000)) / 1000);
        return b;
      }
      default: {
        double v = (double(rnd(1u << 30)) - double(1u << 29)) * std::pow(10.0, double(rnd(40)) - 20);
        return support::FormatDouble(v);
      }
    }
  };
  for (int style = 0; style < 5; ++style) {  // four styles, then all mixed
    // In the mixed style a lone LF may be followed by a lone CR and then reads as one line end.
    // Only an empty line can vanish this way, and empty lines carry no data.
    auto end = [&] { return std::string(ends[style < 4 ? style : rnd(4)]); };
    std::string text;
    for (int id = 1; text.size() < size_t(3 * support::TTextFileReader64::kChunk); ++id) {
      if (rnd(8) == 0) text += "; note 1,2" + end() + (rnd(2) ? "" : " \t" + end());
      int parts = 1 + int(rnd(3));
      text += "LIN " + std::to_string(id) + end() + std::to_string(parts) + end();
      for (int k = 0; k < parts; ++k) {
        int n = 1 + int(rnd(30));
        text += std::to_string(n) + end();
        bool z = rnd(2);
        for (int v = 0; v < n; ++v) {
          if (rnd(10) == 0) text += ' ';
          text += number();
          text += rnd(4) ? "," : " , ";
          text += number();
          // About one vertex in forty loses its third number here, which takes the heights away
          // from the whole record. The flag z is drawn per part, so a single part without heights
          // has the same effect.
          if (z && rnd(40)) text += "," + number();
          text += end();
        }
      }
      text += end();
    }
    std::string p = Put("r" + std::to_string(style) + ".spatial", text);
    // The same records from the lines one at a time.
    std::vector<TextRec> want;
    {
      support::TTextFileReader64 lines(p);
      std::string_view line;
      int left = 0, parts = 0;
      bool z = true;
      while (lines.ReadWholeLine(line)) {
        ParsedLine l = ParseSpatialLine(line);
        if (l.kind == LineKind::kSkip) continue;
        if (l.kind == LineKind::kHeader) {
          want.push_back(TextRec{l.id, l.local, {}, {}, {}});
          z = true;
        } else if (left == 0 && parts == 0) {
          parts = int(l.count);
        } else if (left == 0) {
          want.back().counts.push_back(int32_t(l.count));
          left = int(l.count);
        } else {
          want.back().v.push_back({l.x, l.y});
          want.back().z.push_back(l.z);
          z = z && l.has_z;
          // The short circuit matters: parts goes down only when the current part has received its
          // last vertex. Heights are collected for every vertex and dropped at the end of the
          // record if one was missing.
          if (--left == 0 && --parts == 0 && !z) want.back().z.clear();
        }
      }
    }
    TSpatialReader rd(p);
    size_t i = 0;
    for (; rd.Next(); ++i) {
      ASSERT_LT(i, want.size());
      const TextRec& r = want[i];
      ASSERT_EQ(rd.GetId(), r.id);
      ASSERT_EQ(rd.GetVectorCount(), int32_t(r.counts.size()));
      ASSERT_EQ(rd.GetVertexCount(), int32_t(r.v.size()));
      for (size_t k = 0; k < r.counts.size(); ++k) EXPECT_EQ(rd.GetVectorSizes()[k], r.counts[k]);
      // Compares bits instead of values, so a zero with the wrong sign or a last digit rounded
      // differently is noticed.
      EXPECT_EQ(std::memcmp(rd.GetVertices(), r.v.data(), r.v.size() * sizeof(base::VERTEX)), 0) << r.id;
      ASSERT_EQ(rd.GetHeights() == nullptr, r.z.empty()) << r.id;
      if (!r.z.empty()) {
        EXPECT_EQ(std::memcmp(rd.GetHeights(), r.z.data(), r.z.size() * sizeof(double)), 0);
      }
    }
    // The loop ends when the reader stops, so without this check a reader that stopped too early
    // would pass.
    EXPECT_EQ(i, want.size()) << style;
  }
}

TEST_F(TextFilesTest, SpatialHeadersAndHeights) {
  // Headers are recognized by their first letters in either case, and the rest of the word does
  // not matter: P, pnt and PNTL all give 1. The id may follow any run of blanks and ends at a
  // semicolon or comma.
  struct Case {
    const char* header;
    int local;
  } cases[] = {{"pnt 3", 1}, {"P 3", 1}, {"PNTL 3", 1}, {"TX 3", 4}, {"t 3", 4},
               {"lin\t3;x", 2}, {"Rgn 3,4", 3}, {"MIX   3", 5}, {"mixt 3", 5}};
  for (const auto& c : cases) {
    std::string p = Put("h.spatial", std::string(c.header) + "\n1\n2\n1 2 3\n4,5,6\n");
    TSpatialReader rd(p);
    ASSERT_TRUE(rd.Next()) << c.header;
    EXPECT_EQ(rd.GetLocal(), c.local) << c.header;
    EXPECT_EQ(rd.GetId(), 3);
    EXPECT_EQ(rd.GetLocal3D(), c.local + 10);
  }
  // One vertex of two numbers makes the whole record one without heights.
  std::string p = Put("z.spatial", "LIN 8\n1\n3\n1,2,3\n4,5\n6,7,8\nPNT 9\n1\n1\n1,1,1\n");
  TSpatialReader rd(p);
  ASSERT_TRUE(rd.Next());
  EXPECT_EQ(rd.GetLocal3D(), 2);
  EXPECT_EQ(rd.GetHeights(), nullptr);
  EXPECT_EQ(rd.GetVertices()[2].y, 7);
  ASSERT_TRUE(rd.Next());
  EXPECT_EQ(rd.GetLocal3D(), 11);  // the next record has its heights again
  ASSERT_NE(rd.GetHeights(), nullptr);
}

TEST_F(TextFilesTest, BrokenSpatialFilesFailCleanly) {
  // Stands in front of every broken text, so each case first reads a whole record and the error
  // has to come from the second call of Next. The record also gives Reset something valid to
  // return to.
  const std::string good = "PNT 1\r\n1\r\n1\r\n1,2\r\n\r\n";
  std::string longline(100000, '7');
  struct Case {
    std::string text;
    std::string error;  // empty: Next returns false without an error
  } cases[] = {
      {"PNT 0\n1\n1\n1,2\n", "error in spatial file"},
      {"PNT\n1\n1\n1,2\n", "error in spatial file"},
      {"PNT ;5\n", "error in spatial file"},
      {"NT 5\n", "error in spatial file"},
      {"IN 5\n", "error in spatial file"},
      {"X 5\n", "error in spatial file"},
      {",,,\n", "error in spatial file"},
      {"PNT 1\n1\n,,\n", "error in spatial file"},
      {"1\n", "unknown localization"},
      {"1,2\n", "unknown localization"},
      {"PNT 1\nLIN 2\n", "vector count expected but not found"},
      {"PNT 1\n1,2\n", "vector count expected but not found"},
      {"PNT 1\n0\n", "vector count is null"},
      {"PNT 1\n-3\n", "vector count is null"},
      {"PNT 1\n1\n1,2\n", "vertex count expected but not found"},
      {"PNT 1\n1\n0\n", "vertex count is null"},
      {"PNT 1\n1\n2\n1,2\nLIN 3\n", "error in spatial file"},
      {"PNT 1\n1\n2\n1,2\n5\n", "error in spatial file"},
      // Cut inside a record: reported, not taken as the end of the file.
      {"PNT 1\n1\n", "error in spatial file"},
      {"PNT 1\n", "error in spatial file"},
      {"PNT 1\n2\n1\n1,2\n", "error in spatial file"},
      {"LIN 1\n1\n3\n1,2\n3,4", "error in spatial file"},
      // Counts far larger than the rest of the file can hold.
      {"PNT 1\n2000000000\n1\n1,2\n", "error in spatial file"},
      {"PNT 1\n1\n999999999\n1,2\n", "error in spatial file"},
      {"PNT 1\n1\n99999999999\n1,2\n", "error in spatial file"},
      {"PNT 1\n3\n1\n1,1\n1\n1,1\n", "error in spatial file"},
      // A line of 100,000 characters.
      {longline + "\n", "unknown localization"},
      {std::string(100000, 'P') + " 1\n", "error in spatial file"},
      {"PNT 1\n1\n1\n" + longline + "," + longline + "\n", ""},
      {"", ""},
      {"\r\n; only a comment\r\n\r\n", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string p = Put(('b' + std::to_string(n++)).append(".spatial"), good + c.text);
    TSpatialReader rd(p);
    ASSERT_TRUE(rd.Next()) << c.text.substr(0, 40);
    // Stays true if Next throws, as the assignment is then never made. It turns false only when
    // Next itself reports the end, which the cases without an error text require.
    bool more = true;
    std::string err = Thrown([&] {
      while ((more = rd.Next())) {
      }
    });
    EXPECT_EQ(err, c.error) << c.text.substr(0, 40);
    if (c.error.empty()) {
      EXPECT_FALSE(more);
    }
    // The reader stays usable: back at the start it reads the good record.
    rd.Reset();
    ASSERT_TRUE(rd.Next());
    EXPECT_EQ(rd.GetId(), 1);
  }
  // A comment of any length is one ignored line.
  std::string p = Put("c.spatial", ";" + std::string(5000, 'L') + "\n" + good);
  TSpatialReader rd(p);
  EXPECT_TRUE(rd.Next());
  EXPECT_FALSE(rd.Next());
  TSpatialReader empty(Put("e.spatial", ""));
  EXPECT_FALSE(empty.Next());
  EXPECT_FALSE(empty.SetPosition(0));
  EXPECT_EQ(Thrown([&] { TSpatialReader r(Path("missing.spatial")); }), "can't open file");
}

TEST_F(TextFilesTest, RecordsAtTheEndOfFilesBeyondFourGiB) {
  // Larger than 2^32 = 4294967296, so an offset cut to 32 bits would land near 705 million instead
  // of at the record.
  const int64_t size = 5000000000LL;
  auto sparse = [&](const std::string& name, const std::string& tail) {
    sys::File f;
    EXPECT_TRUE(f.Open(Path(name), sys::File::kCreate));
    // Setting the size first leaves a hole that reads as zeros, and only the tail is written,
    // ending at the last byte. On file systems with sparse files this takes little disk space.
    EXPECT_TRUE(f.SetSize(size));
    EXPECT_TRUE(f.WriteAt(size - int64_t(tail.size()), tail.data(), tail.size()));
    return Path(name);
  };
  const std::string rec = "RGN 77\r\n1\r\n3\r\n1,2\r\n3,4\r\n5,6\r\n\r\n";
  TSpatialReader rd(sparse("big.spatial", rec));
  EXPECT_EQ(rd.GetSize(), size);
  // Goes straight to the record, since reading from the start would have to pass through almost
  // five billion zero bytes.
  ASSERT_TRUE(rd.SetPosition(size - int64_t(rec.size())));
  EXPECT_EQ(rd.GetId(), 77);
  EXPECT_EQ(rd.GetPosition(), size - int64_t(rec.size()));
  EXPECT_EQ(rd.GetVertices()[2].y, 6);
  EXPECT_FALSE(rd.Next());
  const std::string line = "88,1,\"cls\",5,\"v\",\r\n";
  TAttributeReader ar(sparse("big.attribute", line));
  ASSERT_TRUE(ar.SetPosition(size - int64_t(line.size())));
  EXPECT_EQ(ar.GetId(), 88);
  EXPECT_EQ(ar.GetAttribute(0), "v");
}

// Damaged files of every kind end in a record, the end or a failure text,
// never in a fault (the address checker watches every read).
TEST_F(TextFilesTest, DamagedFilesNeverCrash) {
  const std::string spatial =
      "LIN 3\r\n2\r\n2\r\n1.5,2.5,3\r\n4,5,6\r\n1\r\n7 8\r\n\r\nPNT 4\r\n1\r\n1\r\n-1e3,.5\r\n";
  const std::string attribute = "1,2,\"c\\\"d\",5,\"x,y\",6,\"\",\r\n3,4,\"e\",7,\"z\"\r\n";
  const char alphabet[] = "0123456789,;. \t\r\n\"\\-eEPNTLIRGMX";
  uint64_t seed = 99;
  auto rnd = [&](uint64_t n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (seed >> 33) % n;
  };
  for (int round = 0; round < 100; ++round) {
    std::string t[2] = {spatial, attribute};
    for (auto& text : t) {
      int edits = 1 + int(rnd(4));
      // A cut at offset 0 can empty the text, and then rnd(text.size()) would divide by zero, so
      // the edits stop there.
      for (int k = 0; k < edits && !text.empty(); ++k) {
        size_t at = rnd(text.size());
        // The size is reduced by one to leave out the zero byte that ends the literal.
        char c = alphabet[rnd(sizeof alphabet - 1)];
        switch (rnd(4)) {
          case 0: text[at] = c; break;
          case 1: text.insert(at, 1, c); break;
          case 2: text.erase(at, 1 + rnd(3)); break;
          default: text.resize(at); break;
        }
      }
    }
    TSpatialReader rd(Put("d.spatial", t[0]));
    int n = 0;
    // The error text is ignored, since any failure text is a valid outcome for a damaged file. The
    // lambda also lets the ASSERT checks inside return from it without ending the whole test.
    Thrown([&] {
      while (rd.Next() && n < 100) {
        ++n;
        // Every vector lies inside the vertices handed out.
        int32_t total = 0;
        for (int32_t i = 0; i < rd.GetVectorCount(); ++i) {
          ASSERT_EQ(rd.GetVectorStarts()[i], total);
          total += rd.GetVectorSizes()[i];
        }
        ASSERT_EQ(total, rd.GetVertexCount());
        ASSERT_GT(total, 0);
        // Reads the last vertex, and below the last height, so that a count larger than the array
        // is caught. The variable is volatile so that the compiler cannot drop the reads.
        volatile double last = rd.GetVertices()[total - 1].y;
        if (rd.GetHeights()) last = rd.GetHeights()[total - 1];
        (void)last;
      }
    });
    TAttributeReader ar(Put("d.attribute", t[1]));
    // The index runs one step past both ends on purpose: -1 means the class code, and the
    // attribute count itself is the first index without an attribute.
    while (ar.Next())
      for (int32_t i = -1; i <= ar.GetAttributeCount(); ++i) ar.GetAttribute(i).size();
  }
}

TEST_F(TextFilesTest, AttributesRoundTrip) {
  std::string p = Path("set.attribute");
  const std::string big(50000, 'b');
  std::vector<int64_t> pos;
  {
    TAttributeWriter w(p);
    pos.push_back(w.AddRecord(1, 100, "A,B"));
    // Quotes and backslashes are escaped and come back as they were, while CR and LF are dropped,
    // because a record has to stay on one line. The value therefore reads back ending in
    // "breakend".
    w.AddAttribute("5", "quote\" back\\ break\r\nend");
    w.AddAttribute("6", "");
    pos.push_back(w.AddRecord(-2, -200, "q\"uote"));
    // These ids hold a comma, a quote, a leading blank and a backslash, each of which would be
    // misread if the id were written bare like 5 or 6.
    w.AddAttribute("odd,id", "v1");
    w.AddAttribute("\"q", "v2");
    w.AddAttribute(" lead", "v3");
    w.AddAttribute("x\\y", "v4");
    pos.push_back(w.AddRecord(3, 0, ""));
    w.AddAttribute("9", big);
    w.AddIntAttribute("10", -42);
    w.AddDoubleAttribute("11", 0.1);
    const unsigned char blob[] = {0x00, 0x7f, 0x80, 0xff, 0x1a};
    w.AddBlobAttribute("12", blob, 5);
    pos.push_back(w.AddRecord(4, 1, "Cls"));
    EXPECT_TRUE(w.Close());
  }
  std::string text = Slurp(p);
  const std::string line1 = R"(1,100,"A,B",5,"quote\" back\\ breakend",6,"",)" "\r\n";
  EXPECT_EQ(text.substr(0, line1.size()), line1);
  EXPECT_EQ(pos[0], 0);
  EXPECT_EQ(pos[1], int64_t(line1.size()));
  EXPECT_EQ(text.substr(line1.size(), 18), R"(-2,-200,"q\"uote",)");

  for (const char* eol : {"\r\n", "\n", "\r", "\n\r"}) {
    std::string t = text;
    // The search goes on behind the inserted text. Without that step, replacing CR LF by itself
    // would find the same place forever. The writer drops line ends inside values, so only real
    // line ends are changed.
    for (size_t i = 0; (i = t.find("\r\n", i)) != std::string::npos; i += std::strlen(eol)) t.replace(i, 2, eol);
    TAttributeReader rd(Put("v.attribute", t));
    ASSERT_TRUE(rd.Next());
    EXPECT_EQ(rd.GetId(), 1);
    EXPECT_EQ(rd.GetUserId(), 100);
    EXPECT_EQ(rd.GetClassCode(), "A,B");
    ASSERT_EQ(rd.GetAttributeCount(), 2);
    EXPECT_EQ(rd.GetAttributeId(0), "5");
    EXPECT_EQ(rd.GetAttribute(0), "quote\" back\\ breakend");
    EXPECT_EQ(rd.GetAttribute(1), "");
    EXPECT_EQ(rd.GetAttribute(-1), "A,B");
    EXPECT_EQ(rd.GetAttributeDataType(0), 5);
    ASSERT_TRUE(rd.Next());
    EXPECT_EQ(rd.GetId(), -2);
    EXPECT_EQ(rd.GetUserId(), -200);
    EXPECT_EQ(rd.GetClassCode(), "q\"uote");
    ASSERT_EQ(rd.GetAttributeCount(), 4);
    const char* ids[] = {"odd,id", "\"q", " lead", "x\\y"};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(rd.GetAttributeId(i), ids[i]);
      EXPECT_EQ(rd.GetAttribute(i), "v" + std::to_string(i + 1));
    }
    ASSERT_TRUE(rd.Next());
    ASSERT_EQ(rd.GetAttributeCount(), 4);
    EXPECT_EQ(rd.GetAttribute(0), big);  // a line far over 10,000 characters, whole
    EXPECT_EQ(rd.GetIntAttribute(1), -42);
    EXPECT_EQ(rd.GetAttribute(2), "0.1");
    EXPECT_EQ(rd.GetDoubleAttribute(2), 0.1);
    EXPECT_EQ(rd.GetAttribute(3), "007f80ff1a");
    // The nines show whether the call wrote anything. The return value is the full length of 5
    // even when the buffer holds only 4, so a caller can learn the size it needs and call again.
    unsigned char out[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(rd.GetBlobAttribute(3, out, 4), 5);  // too small: nothing copied
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(rd.GetBlobAttribute(3, out, 5), 5);
    EXPECT_EQ(out[2], 0x80);
    EXPECT_EQ(out[4], 0x1a);
    ASSERT_TRUE(rd.Next());
    EXPECT_EQ(rd.GetClassCode(), "Cls");
    EXPECT_EQ(rd.GetAttributeCount(), 0);
    EXPECT_FALSE(rd.Next());
  }
  TAttributeReader rd(p);
  for (int i : {2, 0, 3, 1}) {
    ASSERT_TRUE(rd.SetPosition(pos[size_t(i)]));
    EXPECT_EQ(rd.GetPosition(), pos[size_t(i)]);
  }
  EXPECT_EQ(rd.GetId(), -2);
  EXPECT_FALSE(rd.SetPosition(int64_t(text.size())));
}

TEST_F(TextFilesTest, AttributeLinesWithoutRecords) {
  std::string p = Put("s.attribute",
                      "0,1,\"zero\",1,\"a\",\r\n"      // id 0
                      "7,8\r\n"                         // id and user id only
                      "\r\n"
                      "12 ,5,\"cls\"\r\n"               // ends after the class code
                      "13,5,\"cls\",1,\"a\",2\r\n"     // an id without a value
                      "14,5,\"open\r\n"                 // an unclosed class code
                      "15,6,cls,1,\"unclosed\r\n");
  TAttributeReader rd(p);
  ASSERT_TRUE(rd.Next());
  EXPECT_EQ(rd.GetId(), 12);
  // The first line takes 19 bytes, the second 5 and the empty one 2, so the record with id 12
  // starts at 26. The position is that of the record found, not of the lines skipped before it.
  EXPECT_EQ(rd.GetPosition(), 26);
  EXPECT_EQ(rd.GetAttributeCount(), 0);
  ASSERT_TRUE(rd.Next());
  ASSERT_EQ(rd.GetAttributeCount(), 2);
  EXPECT_EQ(rd.GetAttributeId(1), "2");
  EXPECT_EQ(rd.GetAttribute(1), "");
  EXPECT_EQ(rd.GetAttribute(5), "");
  // The line with id 14 is passed over because its class code never closes. An unclosed value, as
  // in the record with id 15, costs only that value: the attribute is still counted and reads as
  // empty.
  ASSERT_TRUE(rd.Next());
  EXPECT_EQ(rd.GetId(), 15);
  EXPECT_EQ(rd.GetClassCode(), "cls");
  ASSERT_EQ(rd.GetAttributeCount(), 1);
  EXPECT_EQ(rd.GetAttribute(0), "");
  EXPECT_FALSE(rd.Next());
  TAttributeReader empty(Put("e.attribute", ""));
  EXPECT_FALSE(empty.Next());
  EXPECT_EQ(Thrown([&] { TAttributeReader r(Path("none.attribute")); }), "can't open file");
  EXPECT_EQ(Thrown([&] { TAttributeWriter w(Path("no/dir.attribute")); }), "can't open file");
}

TEST_F(TextFilesTest, IndexLines) {
  struct Case {
    const char* line;
    bool ok;
  } cases[] = {
      {"7,0,100,200,1.5,2.5,3.5,4.5,0", true},
      {" 7 , 0 , 100 , 200 , 1.5 , 2.5 , 3.5 , 4.5 , 0 ,", true},
      {"7,0,100,200,1.5,2.5,3.5,4.5,0,1,2,3,4,5,6", true},
      {"7,0,100,200,1.5,2.5,3.5,4.5", false},       // eight fields
      {"7,0,100,200,1.5,2.5,3.5,4.5,0,1", false},   // ten
      {"7,0,100,x,1.5,2.5,3.5,4.5,0", false},
      {"7.5,0,100,200,1.5,2.5,3.5,4.5,0", false},
      {"7,0,100,200,1.5,,3.5,4.5,0", false},
      {"", false},
      {"9999999999,0,100,200,1.5,2.5,3.5,4.5,0", false},
  };
  for (const auto& c : cases) {
    INDEXRECORD r{};
    // A line needs exactly 9 or 15 fields, and a comma at the end does not open another one.
    // Integer fields must be whole numbers that fit 32 bits for the id, so 7.5 and 9999999999 are
    // refused.
    EXPECT_EQ(topo::ParseIndexLine(c.line, r), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(r.id, 7);
      EXPECT_EQ(r.spatial_pos, 100);
      EXPECT_EQ(r.attribute_pos, 200);
      EXPECT_EQ(r.max_y, 4.5);
    }
  }
  INDEXRECORD r{};
  EXPECT_FALSE(topo::TTextIndexReader(Put("empty.index", "")).Next(r));
  std::string p = Put("set.index",
                      "3,0,10,20,0,0,1,1,0\r\nbad line\r\n1,0,30,40,0,0,1,1,0,9,8,7,6,5,4\r\n"
                      "1,0,50,60,0,0,1,1,0");
  topo::TTextIndexReader ir(p);
  ASSERT_TRUE(ir.Next(r));
  EXPECT_EQ(r.id, 3);
  EXPECT_EQ(r.left_face, 0);
  ASSERT_TRUE(ir.Next(r));
  EXPECT_EQ(r.spatial_pos, 30);
  // The six extra fields fill the record in order, from left_face with 9 to end_node with 4. The
  // line "bad line" before this one was skipped without an error.
  EXPECT_EQ(r.left_face, 9);
  EXPECT_EQ(r.end_node, 4);
  ASSERT_TRUE(ir.Next(r));
  EXPECT_EQ(r.attribute_pos, 60);
  EXPECT_FALSE(ir.Next(r));
}

TEST_F(TextFilesTest, WriteFailuresAreReported) {
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored the write fails instead, and the writer gets the chance to report it.
  auto prev = std::signal(SIGXFSZ, SIG_IGN);
  rlimit lim = old;
  // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be set
  // again below.
  lim.rlim_cur = 1048576;  // room for one window step of file
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  // Each vertex line takes 24 bytes, so a record of 40000 vertices needs 960019 bytes with its
  // other lines. One record fits under the limit of 1048576 and two do not.
  std::vector<base::VERTEX> v(40000, base::VERTEX{123456.789, 7654321.123});
  int32_t n = int32_t(v.size());
  // The start values differ from both a good offset and the -1 of a failure, so a result that was
  // never set cannot pass for either. Results are checked only after the limit is restored.
  int64_t first = -2, second = -2, apos = -2;
  bool sclosed = true, aclosed = true;
  std::string big(700000, 'x');
  {
    TSpatialWriter w(Path("full.spatial"));
    first = w.AddRecord(1, 2, &n, v.data(), 1);
    second = w.AddRecord(2, 2, &n, v.data(), 1);  // does not fit any more
    sclosed = w.Close();
    TAttributeWriter a(Path("full.attribute"));
    EXPECT_GE(a.AddRecord(1, 1, "c"), 0);
    a.AddAttribute("1", big);
    EXPECT_GE(a.AddRecord(2, 1, "c"), 0);
    a.AddAttribute("1", big);
    // An attribute record grows until the next one begins, so its write error can only show up
    // later. The second AddRecord still succeeds, as the first 700000 characters fit, and the
    // third has to report that the second record did not.
    apos = a.AddRecord(3, 1, "c");  // the record before could not be written
    aclosed = a.Close();
  }
  // The limit and the signal setting hold for the whole process, so both are put back before the
  // checks; otherwise they would affect the tests that run after this one.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, prev);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, -1);
  EXPECT_FALSE(sclosed);
  EXPECT_EQ(apos, -1);
  EXPECT_FALSE(aclosed);
  // What was written is whole: the first record reads back alone.
  TSpatialReader rd(Path("full.spatial"));
  ASSERT_TRUE(rd.Next());
  EXPECT_EQ(rd.GetVertexCount(), n);
  EXPECT_FALSE(rd.Next());
}

}  // namespace
