/*
 * Checks the binary spatial and attribute files from both sides: the writers' output is compared
 * byte by byte at fixed offsets, and the readers must give back the values that went in. In the
 * spatial tests WriteRecords stores a list of Rec and ExpectRecord compares the reader's current
 * record with one of them. The positions returned by AddRecord then serve as targets for
 * SetPosition and as base offsets for damaging a stored record. Each writer lives in its own
 * scope, so that it is destroyed before the file is opened or inspected. Readers report damage by
 * throwing a C string, which ErrorOf turns into a comparable text.
 */
#include "geokern/vector/binfiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "bin_fixture.h"

namespace {

using bintest::Get;
using bintest::Patch;
using bintest::Slurp;
using bintest::Spit;
using topo::TBinaryAttributeReader64;
using topo::TBinaryAttributeWriter;
using topo::TBinarySpatialReader64;
using topo::TBinarySpatialWriter;

// Gives the text of a thrown C string, or an empty string when nothing was thrown, so a single
// EXPECT_EQ catches both a wrong message and a missing error. Exceptions of another type pass
// through and fail the test in gtest.
std::string ErrorOf(auto&& f) {
  try {
    f();
  } catch (const char* e) {
    return e;
  }
  return "";
}

// One spatial record as the tests pass it to the writer and expect it back from the reader.
struct Rec {
  int32_t id;
  int32_t code;
  // Vertices per vector; they must add up to vertices.size(), because the writer gets no separate
  // vertex count.
  std::vector<int32_t> counts;
  std::vector<base::VERTEX> vertices;
  // One height per vertex, or empty for a record without heights, which WriteRecords passes to the
  // writer as a null pointer.
  std::vector<double> heights;
};

// The mix covers one and several vectors, records with and without heights, negative and very
// large coordinates, and fractions such as 1/3 that show any loss of precision. Other tests count
// on the order and the ids: record 2 has vectors of 4 and 3 vertices, and the extremes of the
// file's bound come from different records.
std::vector<Rec> SampleRecords() {
  return {
      {7, 1, {1}, {{5, 6}}, {}},
      {3, 2, {3}, {{1, 2}, {3, -4}, {-5, 6}}, {}},
      {9, 3, {4, 3}, {{0, 0}, {0, 10}, {10, 10}, {0, 0}, {2, 2}, {2, 3}, {2, 2}}, {1, 2, 3, 4, 5, 6, 7}},
      {11, 4, {2}, {{1e10, -1e-10}, {0.1, 1.0 / 3}}, {}},
      {12, 5, {1, 1, 2}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {9, 8, 7, 6}},
  };
}

// Returns the file position of each record, in the order of recs. The writer is destroyed on
// return, so callers can open the file at once.
std::vector<int64_t> WriteRecords(const std::string& path, const std::vector<Rec>& recs) {
  std::vector<int64_t> pos;
  TBinarySpatialWriter w(path);
  for (const Rec& r : recs)
    pos.push_back(w.AddRecord(r.id, r.code, r.counts.data(), r.vertices.data(), int32_t(r.counts.size()),
                              r.heights.empty() ? nullptr : r.heights.data()));
  return pos;
}

// Compares the reader's current record with r without moving the reader. An ASSERT that fails here
// leaves only this helper, and the calling test goes on; the two count checks come first because
// the loops below index the reader's arrays by the expected counts.
void ExpectRecord(TBinarySpatialReader64& rd, const Rec& r) {
  const bool hz = !r.heights.empty();
  EXPECT_EQ(rd.GetId(), r.id);
  EXPECT_EQ(rd.GetLocal(), r.code);
  // Heights raise the code by ten: 3 is stored as 13, GetLocal gives 3 and GetLocal3D gives 13.
  // This holds for codes below 10 as used with this helper; a code of 14 is stored unchanged.
  EXPECT_EQ(rd.GetLocal3D(), hz ? r.code + 10 : r.code);
  ASSERT_EQ(rd.GetVectorCount(), int32_t(r.counts.size()));
  ASSERT_EQ(rd.GetVertexCount(), int32_t(r.vertices.size()));
  const int32_t* sizes = rd.GetVectorSize();
  const int32_t* starts = rd.GetVectorPos();
  // The file keeps one start per vector and no sizes, so the reader derives them: with 7 vertices,
  // starts 0 and 4 give sizes 4 - 0 = 4 and 7 - 4 = 3.
  int32_t start = 0;
  for (size_t i = 0; i < r.counts.size(); ++i) {
    EXPECT_EQ(sizes[i], r.counts[i]);
    EXPECT_EQ(starts[i], start);
    start += r.counts[i];
  }
  const base::VERTEX* v = rd.GetMetric();
  // The stored vertices may lie at any 4-byte offset, yet the pointer handed out must be usable as
  // an array of doubles.
  ASSERT_EQ(reinterpret_cast<uintptr_t>(v) % alignof(double), 0u);
  for (size_t i = 0; i < r.vertices.size(); ++i) {
    EXPECT_EQ(v[i].x, r.vertices[i].x);
    EXPECT_EQ(v[i].y, r.vertices[i].y);
  }
  if (hz) {
    const double* z = rd.GetZ();
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(z) % alignof(double), 0u);
    for (size_t i = 0; i < r.heights.size(); ++i) EXPECT_EQ(z[i], r.heights[i]);
  } else {
    EXPECT_EQ(rd.GetZ(), nullptr);
  }
}

TEST(BinarySpatial, EmptyFileIsItsHeadAndReadsNoRecord) {
  bintest::ScratchDir dir;
  const std::string path = dir / "e.bspatial";
  { TBinarySpatialWriter w(path); }
  const std::string b = Slurp(path);
  // Without records the file is just its 48-byte head: length, record count, then a bound of four
  // doubles that stays zero.
  ASSERT_EQ(b.size(), 48u);
  EXPECT_EQ(Get<int64_t>(b, 0), 48);
  EXPECT_EQ(Get<int64_t>(b, 8), 0);
  for (size_t o = 16; o < 48; o += 8) EXPECT_EQ(Get<double>(b, o), 0.0);
  TBinarySpatialReader64 rd(path);
  EXPECT_FALSE(rd.Next());
}

// Checks the length and the stored code of a single record for several codes, with and without
// heights.
TEST(BinarySpatial, RecordLengthsAndCodes) {
  // A 3-vertex, 1-vector record is 52 + 4 + 48 bytes; heights add 16 + 24.
  struct Case {
    int32_t code;
    bool heights;
    uint32_t length;
    // The code expected in the file: with heights 1 becomes 11, while 12 and 14 already carry the
    // ten and stay as they are.
    int32_t stored;
  } cases[] = {{2, false, 104, 2}, {1, true, 144, 11}, {14, true, 144, 14}, {12, true, 144, 12}, {3, false, 104, 3}};
  bintest::ScratchDir dir;
  for (const Case& c : cases) {
    const std::string path = dir / "r.bspatial";
    const int32_t counts[] = {3};
    const base::VERTEX v[] = {{1, 2}, {3, 4}, {5, 6}};
    const double z[] = {7, 8, 9};
    int64_t pos;
    {
      TBinarySpatialWriter w(path);
      pos = w.AddRecord(42, c.code, counts, v, 1, c.heights ? z : nullptr);
    }
    EXPECT_EQ(pos, 48);
    const std::string b = Slurp(path);
    ASSERT_EQ(b.size(), 48u + c.length) << c.code;
    EXPECT_EQ(Get<int64_t>(b, 0), int64_t(b.size()));
    EXPECT_EQ(Get<int64_t>(b, 8), 1);
    EXPECT_EQ(Get<uint32_t>(b, 48), c.length);
    EXPECT_EQ(Get<int32_t>(b, 48 + 40), c.stored);
    if (c.heights) {
      // The two extremes follow the vertices, at 52 + 4 + 48 = 104 bytes into the record, and the
      // heights themselves come after them.
      EXPECT_EQ(Get<double>(b, 48 + 52 + 4 + 48), 7.0);  // minimum height
      EXPECT_EQ(Get<double>(b, 48 + 60 + 4 + 48), 9.0);  // maximum height
    }
  }
}

TEST(BinarySpatial, RoundTripKeepsEveryFieldAndTheHead) {
  bintest::ScratchDir dir;
  const std::string path = dir / "rt.bspatial";
  const std::vector<Rec> recs = SampleRecords();
  const std::vector<int64_t> pos = WriteRecords(path, recs);
  const std::string b = Slurp(path);
  EXPECT_EQ(Get<int64_t>(b, 0), int64_t(b.size()));
  EXPECT_EQ(Get<int64_t>(b, 8), int64_t(recs.size()));
  // Each extreme comes from another vertex: -5 from (-5, 6) and -4 from (3, -4) in the second
  // record, 1e10 from the fourth and 10 from the third. A bound taken from just the first or last
  // record would fail.
  EXPECT_EQ(Get<double>(b, 16), -5.0);   // min x
  EXPECT_EQ(Get<double>(b, 24), -4.0);   // min y
  EXPECT_EQ(Get<double>(b, 32), 1e10);   // max x
  EXPECT_EQ(Get<double>(b, 40), 10.0);   // max y

  TBinarySpatialReader64 rd(path);
  for (size_t i = 0; i < recs.size(); ++i) {
    ASSERT_TRUE(rd.Next()) << i;
    EXPECT_EQ(rd.GetPosition(), pos[i]);
    ExpectRecord(rd, recs[i]);
  }
  EXPECT_FALSE(rd.Next());
  // The stored bound of the area record, and positions lead back to records.
  ASSERT_TRUE(rd.SetPosition(pos[2]));
  // The bound and the height range belong to the current record, so the reader must stand on it
  // before they are asked for.
  const BOUND bd = rd.GetBound();
  EXPECT_EQ(bd.minx, 0);
  EXPECT_EQ(bd.maxx, 10);
  EXPECT_EQ(bd.maxy, 10);
  EXPECT_EQ(rd.GetMinZ(), 1);
  EXPECT_EQ(rd.GetMaxZ(), 7);
  ASSERT_TRUE(rd.SetPosition(pos[4]));
  ExpectRecord(rd, recs[4]);
  rd.Reset();
  ASSERT_TRUE(rd.Next());
  EXPECT_EQ(rd.GetId(), 7);
  // Neither position can start a record: 0 lies in the file's head and the file's size is one past
  // its last byte.
  EXPECT_FALSE(rd.SetPosition(0));
  EXPECT_FALSE(rd.SetPosition(int64_t(b.size())));
}

TEST(BinarySpatial, DeletedRecordIsSkipped) {
  bintest::ScratchDir dir;
  const std::string path = dir / "d.bspatial";
  const std::vector<Rec> recs = SampleRecords();
  const std::vector<int64_t> pos = WriteRecords(path, recs);
  // A zero in the 32-bit field at offset 36 marks the record as deleted; its length stays intact,
  // so the reader can still step over it.
  Patch<int32_t>(path, size_t(pos[1]) + 36, 0);
  TBinarySpatialReader64 rd(path);
  std::vector<int32_t> ids;
  while (rd.Next()) ids.push_back(rd.GetId());
  EXPECT_EQ(ids, (std::vector<int32_t>{7, 9, 11, 12}));
  // A position on a deleted record is not refused: the reader moves on to the next live one, here
  // from the second record to the third, and GetPosition tells where it landed.
  ASSERT_TRUE(rd.SetPosition(pos[1]));
  EXPECT_EQ(rd.GetId(), 9);
  EXPECT_EQ(rd.GetPosition(), pos[2]);
}

TEST(BinarySpatial, BrokenFilesFailWithTheirMessages) {
  bintest::ScratchDir dir;
  const std::string good = dir / "g.bspatial";
  const std::vector<int64_t> pos = WriteRecords(good, SampleRecords());
  const std::string bytes = Slurp(good);
  const size_t r2 = size_t(pos[2]);  // two vectors of 4 and 3 vertices, with heights

  // Opening.
  const std::string path = dir / "b.bspatial";
  // Three bytes are gone while the head still states the full length, so the mismatch is found on
  // opening. A file under 48 bytes has no whole head and gives the other message.
  Spit(path, bytes.substr(0, bytes.size() - 3));
  EXPECT_EQ(ErrorOf([&] { TBinarySpatialReader64 r(path); }), "bad bspatial file format");
  Spit(path, bytes.substr(0, 47));
  EXPECT_EQ(ErrorOf([&] { TBinarySpatialReader64 r(path); }), "can't open file");
  Spit(path, "");
  EXPECT_EQ(ErrorOf([&] { TBinarySpatialReader64 r(path); }), "can't open file");
  EXPECT_EQ(ErrorOf([&] { TBinarySpatialReader64 r(dir / "missing.bspatial"); }), "can't open file");
  {
    std::string b = bytes;
    bintest::Put<int64_t>(b, 0, int64_t(b.size()) + 1);  // wrong head length
    Spit(path, b);
    EXPECT_EQ(ErrorOf([&] { TBinarySpatialReader64 r(path); }), "bad bspatial file format");
  }

  // Reading: each patch breaks record 2; the records before it still read,
  // and the reader stays on the broken record.
  struct Case {
    // Names the damage in failure messages, since all cases share the same checks.
    const char* what;
    // Counted from the start of the file. Within a record the length is at 0, the vertex count at
    // 44, the vector count at 48 and the starts from 52, 4 bytes each. Record 2 holds 7 vertices
    // with starts 0 and 4, so a first start of 5 runs backwards and a second start of 8 passes the
    // end.
    size_t offset;
    int64_t value;  // written as 32 bits
  } cases[] = {
      {"length below the record head", r2, 51},
      {"length past the end of the file", r2, int64_t(bytes.size())},
      {"vertex count beyond the record", r2 + 44, 8},
      {"huge vertex count", r2 + 44, 0x7fffffff},
      {"negative vertex count", r2 + 44, -1},
      {"vector count beyond the record", r2 + 48, 1000},
      {"negative vector count", r2 + 48, -2},
      {"start beyond the vertices", r2 + 56, 8},
      {"starts going back", r2 + 52, 5},
      {"negative start", r2 + 52, -1},
  };
  for (const Case& c : cases) {
    std::string b = bytes;
    bintest::Put<int32_t>(b, c.offset, int32_t(c.value));
    Spit(path, b);
    TBinarySpatialReader64 rd(path);
    ASSERT_TRUE(rd.Next()) << c.what;
    ASSERT_TRUE(rd.Next()) << c.what;
    // Next has to throw; merely returning false, as at a proper end of file, would fail the inner
    // EXPECT_TRUE.
    EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(rd.Next()); }), "error in bspatial file") << c.what;
    EXPECT_EQ(rd.GetPosition(), pos[2]) << c.what;
    // No vertices of the refused record, nor those of the record before it, may remain reachable.
    EXPECT_EQ(rd.GetMetric(), nullptr) << c.what;
    // Calling again must fail the same way instead of skipping the damage and carrying on with the
    // records behind it.
    EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(rd.Next()); }), "error in bspatial file") << c.what;
  }
  // A record head cut by the end of the file (head length kept consistent).
  {
    // Leaves 20 of the second record's 52 head bytes. Without the corrected length the constructor
    // would already refuse the file and Next would not be reached.
    std::string b = bytes.substr(0, size_t(pos[1]) + 20);
    bintest::Put<int64_t>(b, 0, int64_t(b.size()));
    Spit(path, b);
    TBinarySpatialReader64 rd(path);
    ASSERT_TRUE(rd.Next());
    EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(rd.Next()); }), "error in bspatial file");
  }
}

TEST(BinarySpatial, VerticesAtAnyAlignmentReadSafely) {
  // Records of 2 vectors leave their vertices 4 bytes off an 8-byte
  // boundary; a record of 1 vector follows at a 4-byte offset as well.
  bintest::ScratchDir dir;
  const std::string path = dir / "a.bspatial";
  // The first record starts at 48 and its vertices 52 + 8 = 60 bytes later, at 108, which is 4
  // past a multiple of 8. It is 60 + 32 + 16 + 16 = 124 bytes long, so the second starts at 172
  // and has its vertices at 228, again 4 off.
  const std::vector<Rec> recs = {
      {1, 2, {1, 1}, {{1.5, 2.5}, {3.5, 4.5}}, {10, 20}},
      {2, 2, {2}, {{-1, -2}, {-3, -4}}, {}},
      {3, 5, {1, 2}, {{7, 8}, {9, 10}, {11, 12}}, {}},
  };
  WriteRecords(path, recs);
  TBinarySpatialReader64 rd(path);
  for (const Rec& r : recs) {
    ASSERT_TRUE(rd.Next());
    ExpectRecord(rd, r);
  }
}

TEST(BinarySpatial, RecordsAcrossReadChunksAndLargerThanThem) {
  // A few megabytes of records of varying size, one of them larger than
  // the reader's chunk, read back whole in order and by position.
  bintest::ScratchDir dir;
  const std::string path = dir / "big.bspatial";
  std::vector<Rec> recs;
  for (int32_t i = 0; i < 4000; ++i) {
    // Sizes run from 1 to 90 vertices in an uneven pattern, so that records fall across chunk
    // borders at varying places. Record 1234 alone takes 52 + 4 + 50000 * 16 = 800056 bytes.
    const int32_t n = i == 1234 ? 50000 : 1 + (i * 37) % 90;
    Rec r{i + 1, 2, {n}, {}, {}};
    for (int32_t k = 0; k < n; ++k) r.vertices.push_back({double(i), double(k)});
    if (i % 3 == 0) r.heights.assign(size_t(n), double(i) + 0.5);
    recs.push_back(std::move(r));
  }
  const std::vector<int64_t> pos = WriteRecords(path, recs);
  TBinarySpatialReader64 rd(path);
  for (const Rec& r : recs) {
    ASSERT_TRUE(rd.Next());
    ASSERT_EQ(rd.GetId(), r.id);
    ASSERT_EQ(rd.GetVertexCount(), int32_t(r.vertices.size()));
    const base::VERTEX* v = rd.GetMetric();
    // The last vertex and height are checked because the end of a record is what goes wrong first
    // when it is put together from two reads.
    const size_t last = r.vertices.size() - 1;
    ASSERT_EQ(v[last].y, r.vertices[last].y);
    if (!r.heights.empty()) {
      ASSERT_EQ(rd.GetZ()[last], r.heights[last]);
    }
  }
  EXPECT_FALSE(rd.Next());
  // Jumps from the last record to the large one, back to the first, and then to the one right
  // behind the large one, so that earlier buffer contents are of no help.
  for (size_t i : {size_t(3999), size_t(1234), size_t(0), size_t(1235)}) {
    ASSERT_TRUE(rd.SetPosition(pos[i]));
    ExpectRecord(rd, recs[i]);
  }
}

TEST(BinarySpatial, WriterRefusesRecordsItCannotStore) {
  bintest::ScratchDir dir;
  const std::string path = dir / "w.bspatial";
  {
    TBinarySpatialWriter w(path);
    // The counts add up to 1, which would look valid as a total; each count has to be checked by
    // itself.
    const int32_t bad[] = {2, -1};
    const base::VERTEX v[] = {{0, 0}, {1, 1}};
    EXPECT_EQ(w.AddRecord(1, 2, bad, v, 2, nullptr), -1);
    EXPECT_EQ(w.AddRecord(1, 2, bad, v, -1, nullptr), -1);
    // 0x7fffffff vertices of 16 bytes do not fit the 32-bit record length. The array v holds two
    // vertices, so the refusal must come before the vertices are read.
    const int32_t huge[] = {0x7fffffff};
    EXPECT_EQ(w.AddRecord(1, 2, huge, v, 1, nullptr), -1);  // over 4 GB
    const int32_t one[] = {2};
    // Position 48 shows that the refused calls left no bytes behind.
    EXPECT_EQ(w.AddRecord(1, 2, one, v, 1, nullptr), 48);
  }
  TBinarySpatialReader64 rd(path);
  ASSERT_TRUE(rd.Next());
  EXPECT_EQ(rd.GetVertexCount(), 2);
  EXPECT_FALSE(rd.Next());
}

TEST(BinarySpatial, LostWritesAreReportedNotHidden) {
  // With the file size limited, records that no longer fit give -1; what is
  // left either reads back exactly the records that were accepted or is
  // refused as a whole, never a torn record.
  bintest::ScratchDir dir;
  const std::string path = dir / "full.bspatial";
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process when a write passes the limit; ignored, the write fails
  // and the writer gets to see the error.
  auto prev = std::signal(SIGXFSZ, SIG_IGN);
  rlimit lim = old;
  // Only the soft limit is lowered, so that it can be raised again afterwards. A record takes 52 +
  // 4 + 1600 = 1656 bytes, so at most 1266 of the 2000 fit into 2 MiB.
  lim.rlim_cur = 2 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
  std::vector<int32_t> accepted;
  int32_t refused = 0;
  {
    TBinarySpatialWriter w(path);
    std::vector<base::VERTEX> v(100, base::VERTEX{1, 2});
    const int32_t counts[] = {100};
    for (int32_t id = 1; id <= 2000; ++id) {
      if (w.AddRecord(id, 2, counts, v.data(), 1, nullptr) >= 0)
        accepted.push_back(id);
      else
        ++refused;
    }
  }
  // Restored only after the writer is destroyed, so that whatever it writes while closing still
  // meets the limit.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, prev);
  EXPECT_GT(refused, 0);
  EXPECT_GT(accepted.size(), 0u);
  try {
    TBinarySpatialReader64 rd(path);
    std::vector<int32_t> ids;
    while (rd.Next()) ids.push_back(rd.GetId());
    EXPECT_EQ(ids, accepted);
  } catch (const char* e) {
    // Only a refusal of the whole file passes; a torn record would raise "error in bspatial file"
    // from Next and fail here.
    EXPECT_STREQ(e, "bad bspatial file format");
  }
}

// ---------------------------------------------------------------------------

TEST(BinaryAttribute, RecordLayoutOfTheSmallestExample) {
  bintest::ScratchDir dir;
  const std::string path = dir / "s.battribute";
  {
    TBinaryAttributeWriter w(path);
    EXPECT_EQ(w.AddRecord(5, 6, "A"), 16);
    // Attributes go to the record added last. This one makes an entry of 12 bytes plus "141" with
    // its zero byte, 16 in all; with the 20-byte record head and the 2 bytes of "A" the record is
    // 38 long.
    w.AddAttribute("141", int32_t(-3));
  }
  const std::string b = Slurp(path);
  ASSERT_EQ(b.size(), 16u + 38u);
  EXPECT_EQ(Get<int64_t>(b, 0), 54);
  EXPECT_EQ(Get<int64_t>(b, 8), 1);
  EXPECT_EQ(Get<uint32_t>(b, 16), 38u);
  EXPECT_EQ(Get<int32_t>(b, 16 + 12), 1);  // entries
  EXPECT_EQ(Get<int32_t>(b, 16 + 16), 2);  // class-code area
  TBinaryAttributeReader64 rd(path);
  ASSERT_TRUE(rd.Next());
  EXPECT_EQ(rd.GetClassCode(), "A");
  ASSERT_EQ(rd.GetAttributeCount(), 1);
  EXPECT_EQ(rd.GetType(0), 1);
  EXPECT_EQ(rd.GetAttributeId(0), "141");
  EXPECT_EQ(rd.GetInt(0), -3);
  EXPECT_EQ(rd.GetText(0), "-3");
}

// Stores a text, a double, an integer, a blob and an empty text in one record, followed by a
// record without attributes. Type and text form of each entry are checked, then the typed getters.
TEST(BinaryAttribute, AllEntryKindsRoundTrip) {
  bintest::ScratchDir dir;
  const std::string path = dir / "t.battribute";
  const unsigned char blob[] = {0x00, 0x7f, 0x80, 0xff, 0x0a};
  int64_t p1, p2, p3;
  {
    TBinaryAttributeWriter w(path);
    p1 = w.AddRecord(1, 10, "31110000");
    w.AddAttribute("9", "Текст \"в\" кавычках");
    w.AddAttribute("4", 0.1);
    w.AddAttribute("5", int32_t(2147483647));
    w.AddAttribute("6", blob, 5);
    w.AddAttribute("7", "");
    p2 = w.AddRecord(2, 20, "");
    p3 = w.AddRecord(3, 30, "x");
    w.AddAttribute("1", 1e300);
  }
  const std::string b = Slurp(path);
  EXPECT_EQ(Get<int64_t>(b, 0), int64_t(b.size()));
  EXPECT_EQ(Get<int64_t>(b, 8), 3);

  TBinaryAttributeReader64 rd(path);
  // Before the first Next the reader stands behind the 16-byte head without a current record,
  // which GetId shows as 0; the same 0 comes back after the last record.
  EXPECT_EQ(rd.GetPosition(), 16);
  EXPECT_EQ(rd.GetId(), 0);
  ASSERT_TRUE(rd.Next());
  EXPECT_EQ(rd.GetPosition(), p1);
  EXPECT_EQ(rd.GetId(), 1);
  EXPECT_EQ(rd.GetUserId(), 10);
  EXPECT_EQ(rd.GetClassCode(), "31110000");
  ASSERT_EQ(rd.GetAttributeCount(), 5);
  // What the reader should report for each entry, in the order of adding. A blob's text is its
  // bytes in lower-case hex, and an empty text keeps type 5.
  struct Want {
    int32_t type;
    const char* id;
    std::string text;
  } want[] = {{5, "9", "Текст \"в\" кавычках"}, {2, "4", "0.1"}, {1, "5", "2147483647"}, {6, "6", "007f80ff0a"},
              {5, "7", ""}};
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rd.GetType(i), want[i].type) << i;
    EXPECT_EQ(rd.GetAttributeId(i), want[i].id) << i;
    EXPECT_EQ(rd.GetText(i), want[i].text) << i;
  }
  EXPECT_EQ(rd.GetDouble(1), 0.1);
  EXPECT_EQ(rd.GetInt(2), 2147483647);
  unsigned char out[8] = {};
  EXPECT_EQ(rd.GetBlob(3, out, 4), 5);  // too small: nothing copied
  // The second byte is tested because the blob's first byte is zero and would look the same
  // whether copied or not.
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(rd.GetBlob(3, out, 8), 5);
  EXPECT_EQ(std::memcmp(out, blob, 5), 0);
  EXPECT_EQ(ErrorOf([&] { rd.GetType(5); }), "can't read attribute file");
  EXPECT_EQ(ErrorOf([&] { rd.GetType(-1); }), "can't read attribute file");

  ASSERT_TRUE(rd.Next());
  EXPECT_EQ(rd.GetPosition(), p2);
  EXPECT_EQ(rd.GetClassCode(), "");
  EXPECT_EQ(rd.GetAttributeCount(), 0);
  ASSERT_TRUE(rd.Next());
  EXPECT_EQ(rd.GetDouble(0), 1e300);
  EXPECT_FALSE(rd.Next());
  EXPECT_EQ(rd.GetId(), 0);

  // Deleted records are skipped, also when a position lands on one.
  Patch<int32_t>(path, size_t(p2) + 4, 0);
  // A new reader is opened because the file has changed on disk since rd was created.
  TBinaryAttributeReader64 rd2(path);
  ASSERT_TRUE(rd2.SetPosition(p2));
  EXPECT_EQ(rd2.GetId(), 3);
  EXPECT_EQ(rd2.GetPosition(), p3);
}

TEST(BinaryAttribute, BrokenRecordsNeverReadOutsideThemselves) {
  bintest::ScratchDir dir;
  const std::string good = dir / "g.battribute";
  int64_t p2;
  {
    TBinaryAttributeWriter w(good);
    EXPECT_GE(w.AddRecord(1, 0, "AB"), 0);
    w.AddAttribute("1", "x");
    p2 = w.AddRecord(2, 0, "CD");  // code area at +20, entry at +23
    w.AddAttribute("12", "value");
    w.AddAttribute("13", int32_t(5));
  }
  const std::string bytes = Slurp(good);
  const size_t r = size_t(p2), e = r + 23;
  const std::string path = dir / "b.battribute";
  // Each case damages one 32-bit field of the second record. The first record stays whole and must
  // still read.
  struct Case {
    const char* what;
    size_t offset;
    int32_t value;
  } cases[] = {
      {"record length below its head", r, 19},
      {"record length past the end", r, 1000},
      {"class-code area beyond the record", r + 16, 100},
      {"negative class-code area", r + 16, -1},
      {"entry count beyond the record", r + 12, 1000000},
      {"negative entry count", r + 12, -1},
      {"entry length beyond the record", e, 500},
      {"entry length below its head", e, 4},
      {"text length beyond its entry", e + 8, 1000},
  };
  for (const Case& c : cases) {
    std::string b = bytes;
    bintest::Put<int32_t>(b, c.offset, c.value);
    Spit(path, b);
    TBinaryAttributeReader64 rd(path);
    ASSERT_TRUE(rd.Next()) << c.what;
    EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(rd.Next()); }), "can't read attribute file") << c.what;
    // After the error there is no current record: id and count are 0, so nothing of the first
    // record shows through either.
    EXPECT_EQ(rd.GetId(), 0) << c.what;
    EXPECT_EQ(rd.GetAttributeCount(), 0) << c.what;
  }
  // Texts without their zero byte end at the end of their area.
  {
    std::string b = bytes;
    b[r + 22] = 'E';  // the class code "CD" loses its zero byte
    const size_t idAt = e + 12 + 6;  // after the value "value\0"
    b[idAt + 2] = 'Z';              // the id "12" loses its zero byte
    Spit(path, b);
    TBinaryAttributeReader64 rd(path);
    ASSERT_TRUE(rd.Next());
    ASSERT_TRUE(rd.Next());
    // The class-code area is 3 bytes long, so the text stops after "CDE" and does not run into the
    // entry behind it. The id is held in by the end of its entry in the same way, and the
    // following entry still reads.
    EXPECT_EQ(rd.GetClassCode(), "CDE");
    EXPECT_EQ(rd.GetAttributeId(0), "12Z");
    EXPECT_EQ(rd.GetText(0), "value");
    EXPECT_EQ(rd.GetAttributeId(1), "13");
  }
  // Files shorter than their head do not open.
  Spit(path, bytes.substr(0, 15));
  EXPECT_EQ(ErrorOf([&] { TBinaryAttributeReader64 rd(path); }), "can't open file");
}

}  // namespace
