// The reader and writer components over the library's Spatial data set
// handles: names, caches of the current record, whole texts, writers
// without a file.
#include "platform/sys/stream.h"
#include "spatial_fixture.h"

namespace {

using ComponentsTest = SpatialSetTest;

TEST_F(ComponentsTest, ReaderNames) {
  TSetRecord r;
  r.Id = 1;
  r.Parts = {{{1, 2}}};
  r.ClassCode = "P1";
  WriteSet(Path("c"), true, {r});
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind ? "spatial" : "attribute");
    auto set = [&](const std::string& n) { kind ? sreader_.SetFileName(n) : reader_.SetFileName(n); };
    auto api = [&] { return kind ? sreader_.Api() : reader_.Api(); };
    auto name = [&] { return kind ? sreader_.FileName() : reader_.FileName(); };
    const std::string good = Path(kind ? "c.bspatial" : "c.battribute");
    set(good);
    ASSERT_NE(api(), nullptr);
    EXPECT_EQ(name(), good);
    // Blanks close the reader and keep the name.
    set("  \t ");
    EXPECT_EQ(api(), nullptr);
    EXPECT_EQ(name(), good);
    // A missing file raises, and the old name stays.
    try {
      set(Path("missing.bspatial"));
      ADD_FAILURE() << "no exception";
    } catch (const sys::EStreamError& e) {
      EXPECT_STREQ(e.what(), "Can't open file");
    }
    EXPECT_EQ(api(), nullptr);
    EXPECT_EQ(name(), good);
  }
  // While the window is read, the name is only stored; Loaded opens it.
  TSpatialReader late;
  late.Reading = true;
  late.SetFileName(Path("c.bspatial"));
  EXPECT_EQ(late.Api(), nullptr);
  late.Loaded();
  ASSERT_NE(late.Api(), nullptr);
  EXPECT_TRUE(late.Next());
  EXPECT_EQ(late.Id(), 1);
}

TEST_F(ComponentsTest, CachesDescribeTheCurrentRecord) {
  TSetRecord a, b;
  a.Id = 7;
  a.Local = 3;
  a.Parts = {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}, {{1, 1}, {2, 1}, {2, 2}, {1, 1}}};
  a.Z = {1, 2, 3, 4, 5, 6, 7, 8};
  a.ClassCode = "A3";
  b.Id = 8;
  b.Local = 2;
  b.Parts = {{{10, 10}, {11, 11}, {12, 10}}};
  b.ClassCode = "L2";
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    WriteSet(Path("k"), binary, {a, b});
    sreader_.SetFileName(Path(binary ? "k.bspatial" : "k.spatial"));
    ASSERT_TRUE(sreader_.Next());
    ASSERT_EQ(sreader_.VectorCount(), 2);
    EXPECT_EQ(sreader_.GetVectorSize(1), 4);
    ASSERT_NE(sreader_.Z(), nullptr);
    EXPECT_EQ(sreader_.Z()[7], 8);
    EXPECT_EQ(sreader_.Metric()[4].x, 1);
    // Outside the parts: 0, never a read past the cache.
    EXPECT_EQ(sreader_.GetVectorSize(2), 0);
    EXPECT_EQ(sreader_.GetVectorSize(-1), 0);

    ASSERT_TRUE(sreader_.Next());
    EXPECT_EQ(sreader_.Id(), 8);
    EXPECT_EQ(sreader_.VectorCount(), 1);
    EXPECT_EQ(sreader_.GetVectorSize(0), 3);
    EXPECT_EQ(sreader_.GetVectorSize(1), 0);
    EXPECT_EQ(sreader_.Z(), nullptr);
    EXPECT_EQ(sreader_.Metric()[2].x, 12);

    // Reset forgets them as well.
    sreader_.Reset();
    ASSERT_TRUE(sreader_.Next());
    EXPECT_EQ(sreader_.VectorCount(), 2);
    ASSERT_NE(sreader_.Z(), nullptr);
    EXPECT_EQ(sreader_.Metric()[1].x, 4);
    sreader_.SetFileName(" ");
  }
}

// Class codes, attribute ids and values come out whole, however long.
TEST_F(ComponentsTest, LongTextsComeWhole) {
  TSetRecord r;
  r.Id = 1;
  r.Parts = {{{1, 2}}};
  r.ClassCode = std::string(300, 'C') + "1";
  r.Attrs = {{std::string(256, 'i'), std::string(5000, 'v')}, {"short", ""}};
  for (bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    WriteSet(Path("l"), binary, {r});
    reader_.SetFileName(Path(binary ? "l.battribute" : "l.attribute"));
    ASSERT_TRUE(reader_.Next());
    EXPECT_EQ(reader_.ClassCode(), r.ClassCode);
    ASSERT_EQ(reader_.AttributeCount(), 2);
    EXPECT_EQ(reader_.GetAttributeId(0), r.Attrs[0].first);
    EXPECT_EQ(reader_.GetAttribute(0), r.Attrs[0].second);
    EXPECT_EQ(reader_.GetAttributeId(1), "short");
    EXPECT_EQ(reader_.GetAttribute(1), "");
    reader_.SetFileName(" ");
  }
}

// A writer on a path that cannot be created has no handle and drops its
// records without an error; the name is kept.
TEST_F(ComponentsTest, WriterWithoutFile) {
  const std::string bad = Path("no/such/dir/w.spatial");
  swriter_.SetFileName(bad);
  writer_.SetFileName(bad);
  EXPECT_FALSE(swriter_.HasHandle());
  EXPECT_FALSE(writer_.HasHandle());
  EXPECT_EQ(swriter_.FileName(), bad);
  EXPECT_EQ(writer_.FileName(), bad);
  const int32_t counts[] = {1};
  const base::VERTEX v[] = {{1, 2}};
  const double z[] = {3};
  EXPECT_EQ(swriter_.AddRecord(1, 1, counts, v, 1), -1);
  EXPECT_EQ(swriter_.AddRecord3D(1, 1, counts, v, 1, z), -1);
  EXPECT_EQ(writer_.AddRecord(1, 1, "P1"), -1);
  writer_.AddAtribute("a", "b");
  // A usable name makes a writer again.
  swriter_.SetFileName(Path("w.spatial"));
  EXPECT_TRUE(swriter_.HasHandle());
  EXPECT_GE(swriter_.AddRecord(1, 1, counts, v, 1), 0);
  swriter_.SetFileName("");
  EXPECT_FALSE(swriter_.HasHandle());
  EXPECT_GT(sys::FileSize(Path("w.spatial")), 0);
}

}  // namespace
