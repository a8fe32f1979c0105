/*
 * Writes small geometry and attribute files through the SW and AW exports and reads them back
 * through SR and AR, in text and in binary form, comparing whole records. The helpers copy the
 * reader's current record into plain structs, because the reader holds one record at a time. Index
 * and face files are put together from the positions the writers return. The order is therefore
 * fixed: write the geometry, free the writer, spit the side files, then open the reader, which
 * looks for them as it opens. The last test checks the exported names in the library itself.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bin_fixture.h"
#include "geokern/geokern.h"
#include "geokern/vector/spatial_index.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace base {
// Vertices compare field by field in these tests.
inline bool operator==(const VERTEX& a, const VERTEX& b) { return a.x == b.x && a.y == b.y; }
}  // namespace base

namespace {

using bintest::FaceEntry;
using bintest::IndexEntry;
using bintest::ScratchDir;
using bintest::Spit;

// ---------------------------------------------------------------------------
// A small data set and what reading it back gives.

struct Geo {
  int32_t id;
  int32_t code;  // 1..5, plus 10 with heights
  // Vertices in each vector; their sum is the length of v.
  std::vector<int32_t> counts;
  std::vector<base::VERTEX> v;
  // Empty for a record without heights, otherwise one height for each vertex. WriteGeometry picks
  // the writer function by this.
  std::vector<double> z;
  // Compares field by field, with doubles exact. It relies on the operator for VERTEX above, which
  // has to stand in namespace base to be found from inside std::vector.
  bool operator==(const Geo&) const = default;
};

struct ExportedAttr {
  int32_t id, user;
  std::string code;
  // Attribute id and value, both as text, in the order written.
  std::vector<std::pair<std::string, std::string>> values;
  bool operator==(const ExportedAttr&) const = default;
};

// Mixes records with and without heights and with one or two vectors. The ids do not ascend, so
// file order and id order can be told apart.
std::vector<Geo> SampleGeometry() {
  return {
      {7, 1, {1}, {{5, 6}}, {}},
      {3, 2, {3}, {{1, 2}, {3.25, -4}, {-5, 6e6}}, {}},
      {5, 13, {4, 4}, {{0, 0}, {0, 10}, {10, 10}, {0, 0}, {2, 2}, {2, 3}, {3, 3}, {2, 2}}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {9, 14, {2}, {{0.5, 0.25}, {100, 200}}, {-1.5, 2.5}},
      {4, 11, {1}, {{1, 1}}, {150.75}},
      {8, 5, {1, 2}, {{1, 1}, {2, 2}, {3, 3}}, {}},
  };
}

// Appends the records to an open writer and, if asked, collects the position of each, which later
// leads SetPositionSR or an index entry to it.
void WriteGeometry(void* sw, const std::vector<Geo>& recs, std::vector<int64_t>* positions = nullptr) {
  for (const Geo& g : recs) {
    int64_t p;
    // The 3D writer takes the plain code and marks the heights itself: 13 is passed as 3 and read
    // back as 13.
    if (g.z.empty())
      p = AddRecordSW(sw, g.id, g.code, g.counts.data(), g.v.data(), int32_t(g.counts.size()));
    else
      p = AddRecord3DSW(sw, g.id, g.code % 10, g.counts.data(), g.v.data(), int32_t(g.counts.size()), g.z.data());
    // Leaves only this function when it fails, so the caller goes on with fewer positions.
    ASSERT_GE(p, 0);
    if (positions) positions->push_back(p);
  }
}

// The reader must stand on a record. All arrays are copied, so the result outlives the next step
// of the reader.
Geo Current(void* sr) {
  Geo g;
  g.id = GetIdSR(sr);
  g.code = GetLocal3DSR(sr);
  // The plain code is the last digit, 13 giving 3; a multiple of ten has no such digit and is
  // expected unchanged.
  EXPECT_EQ(GetLocalSR(sr), g.code % 10 ? g.code % 10 : g.code);
  const int32_t n = GetVectorCountSR(sr), nv = GetVertexCountSR(sr);
  const int32_t* sizes = GetVectorSizeSR(sr);
  const int32_t* starts = GetVectorPosSR(sr);
  int32_t start = 0;
  for (int32_t i = 0; i < n; ++i) {
    g.counts.push_back(sizes[i]);
    // Each vector starts where the one before it ends: counts 4 and 4 give starts 0 and 4.
    EXPECT_EQ(starts[i], start);
    start += sizes[i];
  }
  const base::VERTEX* v = GetMetricSR(sr);
  g.v.assign(v, v + nv);
  // A null pointer means a record without heights, and z then stays empty.
  if (const double* z = GetZSR(sr)) g.z.assign(z, z + nv);
  return g;
}

std::vector<Geo> ReadAll(void* sr) {
  std::vector<Geo> out;
  while (NextSR(sr)) out.push_back(Current(sr));
  return out;
}

// Reads from where the reader stands to the end, so a second call needs a ResetSR first.
std::vector<int32_t> Ids(void* sr) {
  std::vector<int32_t> ids;
  while (NextSR(sr)) ids.push_back(GetIdSR(sr));
  return ids;
}

// The getters write no terminator when the text fills the size given. Clearing 2048 bytes and
// offering 2047 keeps the last one zero.
std::string Text(auto getter) {
  char buf[2048];
  std::memset(buf, 0, sizeof buf);
  EXPECT_TRUE(getter(buf, 2047));
  return buf;
}

// Reads to the end of the file and takes every value as text, whatever type it was written with,
// so both forms can be held against one table.
std::vector<ExportedAttr> ReadAttributes(void* ar) {
  std::vector<ExportedAttr> out;
  while (NextAR(ar)) {
    ExportedAttr a{
        GetIdAR(ar), GetUserIdAR(ar), Text([&](char* b, int32_t n) { return GetClassCodeAR(ar, b, n); }), {}};
    for (int32_t i = 0; i < GetAttributeCountAR(ar); ++i)
      a.values.emplace_back(Text([&](char* b, int32_t n) { return GetAttributeIdAR(ar, i, b, n); }),
                            Text([&](char* b, int32_t n) { return GetAttributeAR(ar, i, b, n); }));
    out.push_back(a);
  }
  return out;
}

// The Add calls after AddRecordAW belong to the record it began. The third record has neither a
// code nor attributes.
void WriteAttributes(void* aw) {
  const unsigned char blob[] = {0xde, 0xad, 0x00, 0x01};
  EXPECT_GE(AddRecordAW(aw, 7, 70, "12500000"), 0);
  AddAttributeAW(aw, "9", "Подпись, с запятой");
  AddIntAttributeAW(aw, "4", -42);
  EXPECT_GE(AddRecordAW(aw, 3, 30, "31110000"), 0);
  AddDoubleAttributeAW(aw, "5", 1234.25);
  // The blob holds a zero byte, so its length is given and not found from its contents.
  AddBlobAttributeAW(aw, "6", blob, 4);
  EXPECT_GE(AddRecordAW(aw, 5, 50, ""), 0);
}

// What both forms must give as text; the blob appears as two hexadecimal digits for each byte.
const std::vector<ExportedAttr> kAttributes = {
    {7, 70, "12500000", {{"9", "Подпись, с запятой"}, {"4", "-42"}}},
    {3, 30, "31110000", {{"5", "1234.25"}, {"6", "dead0001"}}},
    {5, 50, "", {}},
};

// ---------------------------------------------------------------------------

TEST(SpatialExports, DataSetsRoundTripAndBothFormsReadTheSame) {
  ScratchDir dir;
  const std::vector<Geo> geo = SampleGeometry();
  // Kept beyond the loop so that the two forms can also be compared with each other.
  std::vector<Geo> read[2];
  for (int binary = 0; binary < 2; ++binary) {
    const std::string base = dir / (binary ? "bin" : "txt");
    const std::string name = base + (binary ? ".bspatial" : ".spatial");
    void* sw = CreateSW(name.c_str());
    ASSERT_NE(sw, nullptr);
    std::vector<int64_t> pos;
    WriteGeometry(sw, geo, &pos);
    FreeSW(sw);
    // The attribute writer gets the name of the geometry file and derives its own, .attribute or
    // .battribute, from it.
    void* aw = CreateAW(name.c_str());
    ASSERT_NE(aw, nullptr);
    WriteAttributes(aw);
    FreeAW(aw);

    void* sr = CreateSR(name.c_str());
    ASSERT_NE(sr, nullptr) << binary;
    // No .index or .bindex and no face file was written, so the set opens as plain records.
    EXPECT_FALSE(IsNetworkSR(sr));
    EXPECT_FALSE(IsFacesSR(sr));
    EXPECT_EQ(GetSizeSR(sr), sys::FileSize(name));
    read[binary] = ReadAll(sr);
    EXPECT_EQ(read[binary], geo) << binary;
    // Positions given by the writer lead back to their records.
    ASSERT_TRUE(SetPositionSR(sr, pos[3]));
    EXPECT_EQ(GetIdSR(sr), 9);
    EXPECT_EQ(GetPositionSR(sr), pos[3]);
    // The record with id 9 has the vertices (0.5, 0.25) and (100, 200), which are also the corners
    // of its bound.
    BOUND b{};
    GetBoundSR(sr, &b);
    EXPECT_EQ(b.minx, 0.5);
    EXPECT_EQ(b.miny, 0.25);
    EXPECT_EQ(b.maxx, 100);
    EXPECT_EQ(b.maxy, 200);
    GetBoundSR(sr, nullptr);
    ResetSR(sr);
    // After a reset the reader starts over from the first record, although it stood on the fourth.
    EXPECT_EQ(Ids(sr), (std::vector<int32_t>{7, 3, 5, 9, 4, 8}));
    // The end of the file is a position where no record begins.
    EXPECT_FALSE(SetPositionSR(sr, GetSizeSR(sr)));
    FreeSR(sr);

    void* ar = CreateAR(name.c_str());
    ASSERT_NE(ar, nullptr);
    EXPECT_EQ(ReadAttributes(ar), kAttributes) << binary;
    ResetAR(ar);
    ASSERT_TRUE(NextAR(ar));
    EXPECT_EQ(GetIntAttributeAR(ar, 1), -42);
    ASSERT_TRUE(NextAR(ar));
    EXPECT_EQ(GetDoubleAttributeAR(ar, 0), 1234.25);
    // The binary file stores a type with each value, while the text form reports 5 for the number
    // and the blob alike.
    EXPECT_EQ(GetAttributeDataTypeAR(ar, 0), binary ? 2 : 5);
    EXPECT_EQ(GetAttributeDataTypeAR(ar, 1), binary ? 6 : 5);
    unsigned char small[3] = {9, 9, 9}, big[8] = {};
    // The result is the full length of the blob, so a caller can learn the size it needs. With too
    // small a buffer nothing is copied.
    EXPECT_EQ(GetBlobAttributeAR(ar, 1, small, 3), 4);
    EXPECT_EQ(small[0], 9);
    EXPECT_EQ(GetBlobAttributeAR(ar, 1, big, 8), 4);
    EXPECT_EQ(big[0], 0xde);
    EXPECT_EQ(big[3], 0x01);
    // The index -1 is the class code in a text file only.
    char code[16] = {};
    EXPECT_EQ(GetAttributeAR(ar, -1, code, 15), !binary);
    EXPECT_STREQ(code, binary ? "" : "31110000");
    // Copy-truncate: exactly size characters and no terminator.
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    EXPECT_TRUE(GetClassCodeAR(ar, buf, 5));
    EXPECT_EQ(std::string(buf, 8), "31110###");
    // The reader stands on the second record, id 3, after the two steps above.
    const int64_t second = GetPositionAR(ar);
    ResetAR(ar);
    ASSERT_TRUE(SetPositionAR(ar, second));
    EXPECT_EQ(GetIdAR(ar), 3);
    EXPECT_EQ(GetSizeAR(ar), sys::FileSize(base + (binary ? ".battribute" : ".attribute")));
    FreeAR(ar);
  }
  EXPECT_EQ(read[0], read[1]);
}

TEST(SpatialExports, FactoriesChooseFormAndNamesFromAnyFileOfTheSet) {
  ScratchDir dir;
  const std::vector<Geo> geo = {{1, 2, {2}, {{0, 0}, {1, 1}}, {}}};
  // The extension decides only between binary and text, in any letter case; the function called
  // decides between geometry and attributes. A name with another extension or with none becomes
  // text. Only the last extension is replaced, so c.d.bspatial keeps its inner point.
  struct Case {
    const char* given;
    bool spatial;  // SW else AW
    const char* created;
  } cases[] = {
      {"a", true, "a.spatial"},          {"a.txt", true, "a.spatial"},
      {"a.Spatial", false, "a.attribute"}, {"a.BATTRIBUTE", true, "a.bspatial"},
      {"a.bspatial", false, "a.battribute"}, {"c.d.bspatial", true, "c.d.bspatial"},
  };
  for (const Case& c : cases) {
    const std::string given = dir / c.given;
    void* w = c.spatial ? CreateSW(given.c_str()) : CreateAW(given.c_str());
    ASSERT_NE(w, nullptr) << c.given;
    if (c.spatial) {
      WriteGeometry(w, geo);
      FreeSW(w);
    } else {
      EXPECT_GE(AddRecordAW(w, 1, 0, "X"), 0);
      FreeAW(w);
    }
    EXPECT_TRUE(sys::FileExists(dir / c.created)) << c.given;
  }
  // Readers find the files of the set under any of its names, in any case.
  const struct {
    const char* name;
    bool found;
  } reads[] = {{"a.BATTRIBUTE", true}, {"A.bspatial", true}, {"A.BSPATIAL", true}, {"b.xyz", false}};
  for (const auto& r : reads) {
    const std::string path = dir / r.name;
    void* sr = CreateSR(path.c_str());
    void* ar = CreateAR(path.c_str());
    if (r.found) {
      ASSERT_NE(sr, nullptr) << r.name;
      ASSERT_NE(ar, nullptr) << r.name;
      EXPECT_EQ(Ids(sr), std::vector<int32_t>{1}) << r.name;
      ASSERT_TRUE(NextAR(ar)) << r.name;
      EXPECT_EQ(GetIdAR(ar), 1);
    } else {
      EXPECT_EQ(sr, nullptr) << r.name;  // b.spatial and b.attribute do not exist
      EXPECT_EQ(ar, nullptr) << r.name;
    }
    // For b.xyz both handles are null here, and the Free functions take that.
    FreeSR(sr);
    FreeAR(ar);
  }
  // The Ex factories take the very file named, in the form given.
  const std::string odd = dir / "odd.dat";
  // The name ends in .dat, so only the flag can tell writer and reader that the form is binary.
  void* sw = CreateExSW(odd.c_str(), true);
  WriteGeometry(sw, geo);
  FreeSW(sw);
  void* aw = CreateExAW((dir / "odd.txt").c_str(), false);
  EXPECT_GE(AddRecordAW(aw, 1, 2, "Z"), 0);
  FreeAW(aw);
  void* sr = CreateExSR(odd.c_str(), true);
  ASSERT_NE(sr, nullptr);
  EXPECT_EQ(Ids(sr), std::vector<int32_t>{1});
  FreeSR(sr);
  void* ar = CreateExAR((dir / "odd.txt").c_str(), false);
  ASSERT_NE(ar, nullptr);
  ASSERT_TRUE(NextAR(ar));
  EXPECT_EQ(GetUserIdAR(ar), 2);
  FreeAR(ar);
}

TEST(SpatialExports, NullHandlesAndBrokenFiles) {
  // With a null handle the functions that return a position give -1, and the others do nothing.
  EXPECT_EQ(AddRecordSW(nullptr, 1, 1, nullptr, nullptr, 0), -1);
  EXPECT_EQ(AddRecord3DSW(nullptr, 1, 1, nullptr, nullptr, 0, nullptr), -1);
  EXPECT_EQ(AddRecordAW(nullptr, 1, 1, "x"), -1);
  AddAttributeAW(nullptr, "1", "x");
  AddIntAttributeAW(nullptr, "1", 1);
  AddDoubleAttributeAW(nullptr, "1", 1);
  AddBlobAttributeAW(nullptr, "1", "x", 1);
  FreeSW(nullptr);
  FreeAW(nullptr);
  FreeSR(nullptr);
  FreeAR(nullptr);

  ScratchDir dir;
  EXPECT_EQ(CreateSR((dir / "none.bspatial").c_str()), nullptr);
  EXPECT_EQ(CreateAR((dir / "none.battribute").c_str()), nullptr);
  EXPECT_EQ(CreateSW((dir / "no/such/dir/x.bspatial").c_str()), nullptr);
  EXPECT_EQ(CreateAW((dir / "no/such/dir/x.spatial").c_str()), nullptr);

  // A .bspatial cut short does not open; one whose record is broken opens
  // and stops reading there.
  const std::string name = dir / "cut.bspatial";
  void* sw = CreateSW(name.c_str());
  WriteGeometry(sw, SampleGeometry());
  FreeSW(sw);
  std::string bytes = bintest::Slurp(name);
  // The head of the file stores its total length, which no longer agrees once 5 bytes are gone.
  Spit(name, bytes.substr(0, bytes.size() - 5));
  EXPECT_EQ(CreateSR(name.c_str()), nullptr);
  // Bytes still holds the uncut file, so its length is right and it opens. The first record has
  // one vertex; 1000 would run far past the end.
  bintest::Put<int32_t>(bytes, 48 + 44, 1000);  // the first record's vertex count
  Spit(name, bytes);
  void* sr = CreateSR(name.c_str());
  ASSERT_NE(sr, nullptr);
  EXPECT_FALSE(NextSR(sr));
  EXPECT_FALSE(NextEdgeSR(sr));
  // A failed step leaves no current record, so there are no vertices to point to.
  EXPECT_EQ(GetMetricSR(sr), nullptr);
  FreeSR(sr);

  // A huge sparse geometry file reports its size.
  const std::string big = dir / "big.bspatial";
  {
    sys::File f;
    ASSERT_TRUE(f.Open(big, sys::File::kCreate));
    // Larger than 2^32: a size kept in 32 bits would come back as 705032704.
    const int64_t size = 5000000000;
    if (!f.SetSize(size)) GTEST_SKIP() << "no sparse files here";
    // The stored length must agree with the size of the file for the reader to open it; the rest
    // stays unwritten and reads as zeros.
    ASSERT_TRUE(f.WriteAt(0, &size, 8));
  }
  sr = CreateSR(big.c_str());
  ASSERT_NE(sr, nullptr);
  EXPECT_EQ(GetSizeSR(sr), 5000000000);
  EXPECT_FALSE(NextSR(sr));  // the zero bytes after the head are no record
  FreeSR(sr);
}

// ---------------------------------------------------------------------------
// Index and faces

class IndexedSet : public ::testing::Test {
 public:
  // Records 7, 3, 5 (a point, a line, an area) and 8 (a line), written in
  // that order in the form asked for.
  void Write(bool binary, const std::string& base = "n") {
    binary_ = binary;
    base_ = dir_ / base;
    geo_ = {{7, 1, {1}, {{5, 6}}, {}},
            {3, 2, {2}, {{1, 2}, {3, 4}}, {}},
            {5, 3, {4}, {{0, 0}, {0, 1}, {1, 1}, {0, 0}}, {}},
            {8, 2, {2}, {{9, 9}, {8, 8}}, {}}};
    void* sw = CreateSW(Name(binary ? ".bspatial" : ".spatial").c_str());
    ASSERT_NE(sw, nullptr);
    // Tests call Write more than once, and old positions would shift the pairing with geo_.
    pos_.clear();
    WriteGeometry(sw, geo_, &pos_);
    FreeSW(sw);
  }
  // Appends to the base name and replaces nothing, so the base may contain points itself.
  std::string Name(const std::string& ext) const { return base_ + ext; }
  // Write must have run first. Each value is the id with an offset of its own, so two fields taken
  // for each other show up: for id 5 the left face is 15, the right one 25 and the end node 65.
  IndexEntry Entry(size_t i) const {
    IndexEntry e{geo_[i].id, pos_[i]};
    e.attribute = 1000 + geo_[i].id;
    e.minx = geo_[i].id;
    e.maxy = -geo_[i].id;
    e.leftFace = 10 + geo_[i].id;
    e.rightFace = 20 + geo_[i].id;
    e.leftEdge = 30 + geo_[i].id;
    e.rightEdge = 40 + geo_[i].id;
    e.startNode = 50 + geo_[i].id;
    e.endNode = 60 + geo_[i].id;
    return e;
  }
  std::vector<IndexEntry> AllEntries() const { return {Entry(0), Entry(1), Entry(2), Entry(3)}; }
  void* Open() const { return CreateSR(Name(binary_ ? ".bspatial" : ".spatial").c_str()); }

  ScratchDir dir_;
  bool binary_ = false;
  std::string base_;
  std::vector<Geo> geo_;
  // Runs parallel to geo_: pos_[i] is where the writer put geo_[i].
  std::vector<int64_t> pos_;
};

TEST_F(IndexedSet, RecordsComeInIdOrderWithTheirTopology) {
  for (int binary = 0; binary < 2; ++binary) {
    Write(binary);
    if (binary)
      Spit(Name(".bindex"), bintest::BinaryIndex(AllEntries()));
    else
      Spit(Name(".index"), bintest::TextIndex(AllEntries()));
    void* sr = Open();
    ASSERT_NE(sr, nullptr);
    ASSERT_TRUE(IsNetworkSR(sr)) << binary;
    EXPECT_FALSE(GetIndexRecordSR(sr, nullptr));
    // With an index the records come by id, although the file holds 7, 3, 5, 8.
    EXPECT_EQ(Ids(sr), (std::vector<int32_t>{3, 5, 7, 8})) << binary;
    ResetSR(sr);
    ASSERT_TRUE(NextSR(sr));
    ASSERT_TRUE(NextSR(sr));
    EXPECT_EQ(GetIdSR(sr), 5);
    // Id 5 was written third, so its position is the third one returned.
    EXPECT_EQ(GetSpatialPositionSR(sr), pos_[2]);
    EXPECT_EQ(GetAttributePositionSR(sr), 1005);
    INDEXRECORDVIEW view;
    ASSERT_TRUE(GetIndexRecordSR(sr, &view));
    EXPECT_EQ(view.local, 3);
    if (binary) {
      EXPECT_EQ(GetLeftFaceSR(sr), 15);
      EXPECT_EQ(GetRightFaceSR(sr), 25);
      EXPECT_EQ(GetLeftEdgeSR(sr), 35);
      EXPECT_EQ(GetRightEdgeSR(sr), 45);
      EXPECT_EQ(GetStartPointSR(sr), 55);
      EXPECT_EQ(GetEndPointSR(sr), 65);
      EXPECT_EQ(view.leftEdge, 35);
      EXPECT_EQ(view.endNode, 65);
      EXPECT_EQ(view.rightFace, 25);
      EXPECT_EQ(view.minx, 5);
      EXPECT_EQ(view.maxy, -5);
    } else {
      EXPECT_EQ(GetLeftFaceSR(sr), 0);  // a text index carries no topology
      // The bound, unlike the faces and edges, is part of a text index too.
      EXPECT_EQ(view.minx, 5);
    }

    // Right after a reset a found record does not move where reading starts;
    // after a step it does.
    ResetSR(sr);
    ASSERT_TRUE(FindPositionSR(sr, 5));
    EXPECT_EQ(GetIdSR(sr), 5);
    // The reset is still pending, so this step goes to the first record, 3, and not to the one
    // after 5.
    ASSERT_TRUE(NextSR(sr));
    EXPECT_EQ(GetIdSR(sr), 3);
    ASSERT_TRUE(FindPositionSR(sr, 5));
    // Here a step has already been taken, so reading goes on from the found 5 to 7.
    ASSERT_TRUE(NextSR(sr));
    EXPECT_EQ(GetIdSR(sr), 7);
    EXPECT_FALSE(FindPositionSR(sr, 4));
    EXPECT_EQ(GetIdSR(sr), 7);  // unchanged

    // Edges and nodes in id order.
    ResetSR(sr);
    std::vector<int32_t> edges;
    while (NextEdgeSR(sr)) edges.push_back(GetIdSR(sr));
    // Edges are the records with code 2; the area 5 and the point 7 are passed over.
    EXPECT_EQ(edges, (std::vector<int32_t>{3, 8}));
    // The edge loop has run to the end, so the nodes need a fresh start.
    ResetSR(sr);
    ASSERT_TRUE(NextNodeSR(sr));
    EXPECT_EQ(GetIdSR(sr), 7);
    EXPECT_FALSE(NextNodeSR(sr));
    FreeSR(sr);
  }
}

TEST_F(IndexedSet, UnusableIndexIsNoIndex) {
  // Each index would hide records or lead nowhere; the reader then reads
  // every record in file order, as without an index.
  struct Case {
    const char* what;
    bool binary;
    // Gets the fixture after Write, so the entries start from real positions. The lambdas capture
    // nothing, which lets them convert to this plain pointer.
    std::string (*make)(const IndexedSet&);
  } cases[] = {
      {"tag missing", true,
       [](const IndexedSet& s) { return bintest::BinaryIndex(s.AllEntries(), "__xx"); }},
      {"length field wrong", true,
       [](const IndexedSet& s) {
         std::string b = bintest::BinaryIndex(s.AllEntries());
         // The first eight bytes hold the length of the whole index file.
         bintest::Put<int64_t>(b, 0, 1);
         return b;
       }},
      {"word after the tag not 0", true,
       [](const IndexedSet& s) {
         std::string b = bintest::BinaryIndex(s.AllEntries());
         bintest::Put<int32_t>(b, 20, 1);
         return b;
       }},
      {"a record missing", true,
       [](const IndexedSet& s) { return bintest::BinaryIndex({s.Entry(0), s.Entry(2), s.Entry(3)}); }},
      {"a record cut short", true,
       [](const IndexedSet& s) {
         std::string b = bintest::BinaryIndex(s.AllEntries());
         b.resize(b.size() - 8);
         // The length is set to match the shortened file, so that the incomplete last record is
         // the only thing wrong.
         bintest::Put<int64_t>(b, 0, int64_t(b.size()));
         return b;
       }},
      {"a position inside a record", true,
       [](const IndexedSet& s) {
         std::vector<IndexEntry> e = s.AllEntries();
         // Four bytes into the record with id 3, within the file but not where a record begins.
         e[1].spatial += 4;
         return bintest::BinaryIndex(e);
       }},
      {"a position past the end", true,
       [](const IndexedSet& s) {
         std::vector<IndexEntry> e = s.AllEntries();
         e[3].spatial = 1 << 30;
         return bintest::BinaryIndex(e);
       }},
      {"no records", true, [](const IndexedSet&) { return bintest::BinaryIndex({}); }},
      {"every line unreadable", false, [](const IndexedSet&) { return std::string("x,y\r\n1,2,3\r\n;;;\r\n"); }},
      {"one line unreadable", false,
       [](const IndexedSet& s) {
         return bintest::TextIndex({s.Entry(0), s.Entry(1), s.Entry(2)}) + "8,0,abc,0,0,0,0,0,0\r\n";
       }},
      {"a line of eight fields", false,
       [](const IndexedSet& s) { return bintest::TextIndex({s.Entry(0), s.Entry(1), s.Entry(2)}) + "8,0,1,2,3,4,5,6\r\n"; }},
  };
  for (const Case& c : cases) {
    // The geometry is written anew in the form of the case, and the positions that c.make needs
    // are set by it.
    Write(c.binary);
    Spit(Name(c.binary ? ".bindex" : ".index"), c.make(*this));
    void* sr = Open();
    ASSERT_NE(sr, nullptr) << c.what;
    EXPECT_FALSE(IsNetworkSR(sr)) << c.what;
    EXPECT_EQ(Ids(sr), (std::vector<int32_t>{7, 3, 5, 8})) << c.what;
    // Finding by id works only through the index, so it fails although record 3 is in the file.
    EXPECT_FALSE(FindPositionSR(sr, 3)) << c.what;
    EXPECT_EQ(GetAttributePositionSR(sr), 0) << c.what;
    EXPECT_EQ(GetLeftFaceSR(sr), 0) << c.what;
    FreeSR(sr);
  }
}

TEST_F(IndexedSet, SideFilesKeepTheWholeBaseName) {
  // "a.b" is a data set of its own beside "a": its index is a.b.bindex,
  // never a.bindex.
  Write(true, "a");
  Spit(Name(".bindex"), bintest::BinaryIndex(AllEntries()));
  const std::vector<int64_t> posA = pos_;
  // From here Name gives a.b.*, while a.bindex still lies beside it.
  Write(true, "a.b");
  void* sr = Open();
  ASSERT_NE(sr, nullptr);
  // Would be true if the reader cut "a.b" at the point and took the index of "a".
  EXPECT_FALSE(IsNetworkSR(sr));
  FreeSR(sr);
  Spit(Name(".bindex"), bintest::BinaryIndex(AllEntries()));
  Spit(Name(".face"), bintest::FaceFile({{4}}));
  sr = Open();
  ASSERT_NE(sr, nullptr);
  EXPECT_TRUE(IsNetworkSR(sr));
  EXPECT_TRUE(IsFacesSR(sr));
  FreeSR(sr);

  // The Ex reader looks for d/x.bindex and d/x.bspatial.face.
  ASSERT_TRUE(sys::CreateDir(dir_ / "d"));
  Write(true, "d/x");
  Spit(Name(".bindex"), bintest::BinaryIndex(AllEntries()));
  Spit(Name(".bspatial.face"), bintest::FaceFile({{1}}));
  sr = CreateExSR(Name(".bspatial").c_str(), true);
  ASSERT_NE(sr, nullptr);
  EXPECT_TRUE(IsNetworkSR(sr));
  EXPECT_TRUE(IsFacesSR(sr));
  FreeSR(sr);
}

TEST_F(IndexedSet, FacesIterateByFaceAndOpenTheirAttributes) {
  Write(true);
  void* aw = CreateExAW(Name(".face.battribute").c_str(), true);
  // The face attributes are written first, since the face records store the positions returned
  // here.
  const int64_t at4 = AddRecordAW(aw, 4, 0, "F4");
  const int64_t at9 = AddRecordAW(aw, 9, 0, "F9");
  FreeAW(aw);
  // The leading numbers are the face id, start edge, role and attribute position; the last four,
  // where given, are the bound. Face 4 has two records and face 9 has one.
  Spit(Name(".face"), bintest::FaceFile({{4, 31, 1, at4, 1, 2, 3, 4}, {4, 32, 2, at4}, {9, 33, 1, at9, -1, -2, 5, 6}}));

  void* sr = Open();
  ASSERT_NE(sr, nullptr);
  ASSERT_TRUE(IsFacesSR(sr));
  ResetFaceSR(sr);
  ASSERT_TRUE(NextFaceSR(sr));
  EXPECT_EQ(GetFaceIdSR(sr), 4);
  EXPECT_EQ(GetFaceStartEdgeSR(sr), 31);
  EXPECT_EQ(GetFaceRoleSR(sr), 1);
  BOUND b;
  ASSERT_TRUE(GetFaceBoundSR(sr, &b));
  EXPECT_EQ(b.maxy, 4);
  EXPECT_FALSE(GetFaceBoundSR(sr, nullptr));
  // Moves to the next record of the same face, from edge 31 to 32, while NextFaceSR goes on to
  // another face.
  ASSERT_TRUE(NextFaceEdgeSR(sr));
  EXPECT_EQ(GetFaceIdSR(sr), 4);
  EXPECT_EQ(GetFaceStartEdgeSR(sr), 32);
  ResetFaceSR(sr);
  ASSERT_TRUE(NextFaceSR(sr));
  EXPECT_EQ(GetFaceStartEdgeSR(sr), 31);
  // Leaves the second record of face 4 out and lands on face 9.
  ASSERT_TRUE(NextFaceSR(sr));
  EXPECT_EQ(GetFaceIdSR(sr), 9);
  EXPECT_EQ(GetFaceStartEdgeSR(sr), 33);
  const int64_t at = GetFaceAttributePositionSR(sr);
  EXPECT_EQ(at, at9);
  EXPECT_FALSE(NextFaceSR(sr));
  // Face 9 has a single record, so there is no further edge either.
  EXPECT_FALSE(NextFaceEdgeSR(sr));

  // Opens the attribute file that belongs to the faces; the position taken from the face record
  // leads straight to its attributes.
  void* ar = CreateFaceAR(sr);
  ASSERT_NE(ar, nullptr);
  ASSERT_TRUE(SetPositionAR(ar, at));
  EXPECT_EQ(GetIdAR(ar), 9);
  FreeAR(ar);
  FreeSR(sr);

  // A face file with no face records opens; one of 100 bytes does not, and
  // the reader is then without faces.
  Spit(Name(".face"), bintest::FaceFile({}));
  sr = Open();
  ASSERT_TRUE(IsFacesSR(sr));
  ResetFaceSR(sr);
  EXPECT_FALSE(NextFaceSR(sr));
  FreeSR(sr);
  std::string hundred = bintest::FaceFile({{1}});
  hundred.resize(100);
  // The length agrees with the 100 bytes, so the refusal comes from the face record that is not
  // whole.
  bintest::Put<int64_t>(hundred, 0, 100);
  Spit(Name(".face"), hundred);
  sr = Open();
  ASSERT_NE(sr, nullptr);
  EXPECT_FALSE(IsFacesSR(sr));
  // Without faces the functions still accept the reader: steps fail, the id is 0 and no attribute
  // reader is made.
  EXPECT_FALSE(NextFaceSR(sr));
  EXPECT_EQ(GetFaceIdSR(sr), 0);
  EXPECT_EQ(CreateFaceAR(sr), nullptr);
  FreeSR(sr);
}

TEST(SpatialIndex, FirstRecordOfAnIdCounts) {
  ScratchDir dir;
  const std::string path = dir / "dup.bindex";
  Spit(path, bintest::BinaryIndex({{3, 100}, {3, 200}, {1, 300}}));
  topo::TSpatialIndexEx index;
  ASSERT_TRUE(index.LoadBinary(path));
  // Three records but two ids, as the second record of id 3 is dropped.
  EXPECT_EQ(index.Count(), 2u);
  ASSERT_TRUE(index.Find(3));
  EXPECT_EQ(index.Current().spatial_pos, 100);
  ASSERT_TRUE(index.Next());
  EXPECT_EQ(index.Current().spatial_pos, 300);  // the rewind flag was still set: first record
  // The step after id 1 reaches id 3, the last one; from then on Next keeps failing until a reset.
  ASSERT_TRUE(index.Next());
  EXPECT_FALSE(index.Next());
  EXPECT_FALSE(index.Next());
  index.Reset();
  ASSERT_TRUE(index.Next());
  EXPECT_EQ(index.Current().id, 1);
  // Records of a binary index begin at byte 56, so 55 bytes do not even hold what comes before
  // them.
  Spit(path, bintest::BinaryIndex({{3, 100}}).substr(0, 55));
  EXPECT_FALSE(index.LoadBinary(path));
  // A failed load also empties what the index held before, which was two records.
  EXPECT_EQ(index.Count(), 0u);
}

TEST(SpatialExports, NodesWithHeightsInATextSet) {
  ScratchDir dir;
  const std::string name = dir / "h.spatial";
  void* sw = CreateSW(name.c_str());
  WriteGeometry(sw, SampleGeometry());
  FreeSW(sw);
  void* sr = CreateSR(name.c_str());
  std::vector<int32_t> nodes;
  while (NextNodeSR(sr)) nodes.push_back(GetLocal3DSR(sr));
  // Both kinds of node count, plain and with heights: ids 7 and 4 of the sample. No index was
  // written, so stepping by kind works in file order too.
  EXPECT_EQ(nodes, (std::vector<int32_t>{1, 11}));
  FreeSR(sr);
}

// ---------------------------------------------------------------------------

TEST(SpatialExports, EveryFunctionUnderBothNames) {
  // The directory of the built library, or the current one when the variable is not set.
  const char* bin = std::getenv("LS_BIN_DIR");
  const std::string path = std::string(bin ? bin : ".") + "/libgeokern.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  const char* names[] = {
      "CreateSR", "CreateExSR", "FreeSR", "ResetSR", "NextSR", "SetPositionSR", "GetPositionSR", "GetSizeSR",
      "GetIdSR", "GetLocalSR", "GetLocal3DSR", "GetVertexCountSR", "GetVectorCountSR", "GetVectorSizeSR",
      "GetVectorPosSR", "GetMetricSR", "GetZSR", "GetBoundSR", "IsNetworkSR", "IsFacesSR", "FindPositionSR",
      "NextEdgeSR", "NextNodeSR", "GetIndexRecordSR", "GetSpatialPositionSR", "GetAttributePositionSR",
      "GetLeftFaceSR", "GetRightFaceSR", "GetLeftEdgeSR", "GetRightEdgeSR", "GetStartPointSR", "GetEndPointSR",
      "ResetFaceSR", "NextFaceSR", "NextFaceEdgeSR", "GetFaceIdSR", "GetFaceRoleSR", "GetFaceStartEdgeSR",
      "GetFaceAttributePositionSR", "GetFaceBoundSR", "CreateFaceAR", "CreateAR", "CreateExAR", "FreeAR",
      "ResetAR", "NextAR", "SetPositionAR", "GetPositionAR", "GetSizeAR", "GetIdAR", "GetUserIdAR",
      "GetClassCodeAR", "GetAttributeCountAR", "GetAttributeIdAR", "GetAttributeAR", "GetAttributeDataTypeAR",
      "GetIntAttributeAR", "GetDoubleAttributeAR", "GetBlobAttributeAR", "CreateSW", "CreateExSW", "FreeSW",
      "AddRecordSW", "AddRecord3DSW", "WriteBoundsSW", "WriteTicksSW", "CreateAW", "CreateExAW", "FreeAW",
      "AddRecordAW", "AddAttributeAW", "AddIntAttributeAW", "AddDoubleAttributeAW", "AddBlobAttributeAW"};
  for (const char* n : names) {
    void* plain = dlsym(lib, n);
    // The same name with a leading underscore must lead to the same address, so it is a second
    // name for one function and not a wrapper.
    void* under = dlsym(lib, (std::string("_") + n).c_str());
    EXPECT_NE(plain, nullptr) << n;
    EXPECT_EQ(plain, under) << n;
  }
  // The library's classes stay hidden.
  EXPECT_EQ(dlsym(lib, "_ZN4topo22TBinarySpatialReader644NextEv"), nullptr);
  dlclose(lib);
}

}  // namespace
