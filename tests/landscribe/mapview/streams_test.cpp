/*
 * Checks how a list of named byte strings is saved, loaded, edited and searched. The helpers build
 * files byte by byte: a 16-byte magic, then records of name length, name block, data size and
 * data. Because these bytes are made without Save, the tests pin the file layout itself and can
 * also feed Load input that Save would not produce. Load has three outcomes here: true, false when
 * it ends without a record, and EStreamError when a record is broken off or has an impossible
 * length.
 */
#include <gtest/gtest.h>

#include "landscribe/mapview/symbols/Streams.h"
#include "symbol_test_util.h"

namespace {

using symtest::WriteFile;

// The length must be given: the magic holds a zero byte, at which a plain C string would end.
std::string Magic() { return std::string(reinterpret_cast<const char*>(TStreams::kMagic), 16); }

// Copies the integer in the byte order of the machine running the test.
std::string I32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// A record written by hand: name block (with its own length) and data.
std::string Rec(const std::string& nameBlock, const std::string& data) {
  // No terminating zero is added here; callers put it in the name block, and the length counts it,
  // so "Z0" is stored with length 3.
  return I32(int32_t(nameBlock.size())) + nameBlock + I32(int32_t(data.size())) + data;
}

TEST(Streams, MagicIsTheGuidInItsStoredByteOrder) {
  // The first three GUID fields are stored low byte first: 62 EF B6 7F is the field 7FB6EF62.
  const uint8_t want[16] = {0x62, 0xEF, 0xB6, 0x7F, 0xB1, 0xBE, 0xD3, 0x11,
                            0xA9, 0xAB, 0x00, 0x80, 0x48, 0xE6, 0xF9, 0xE3};
  EXPECT_EQ(0, std::memcmp(TStreams::kMagic, want, 16));
}

TEST(Streams, SaveThenLoadReproducesNamesAndContentsInOrder) {
  // Add and Insert return the new stream, which is filled through the pointer. Inserting at 0
  // makes Z0 the first record in the file, though it is created last.
  TStreams a;
  *a.Add("Z1") = "first";
  *a.Add("Знак") = std::string("\0\1\2", 3);
  a.Add("empty");
  *a.Insert("Z0", 0) = std::string(70000, 'x');
  const std::string path = symtest::ScratchPath("roundtrip.pgm");
  ASSERT_TRUE(a.Save(path));
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(path, bytes));
  EXPECT_EQ(Magic(), bytes.substr(0, 16));
  EXPECT_EQ(Rec(std::string("Z0\0", 3), std::string(70000, 'x')), bytes.substr(16, 4 + 3 + 4 + 70000));

  TStreams b;
  ASSERT_TRUE(b.Load(path));
  ASSERT_EQ(4, b.Count());
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(a.GetName(i), b.GetName(i));
    EXPECT_EQ(*a.GetStream(i), *b.GetStream(i));
  }
  // A second load appends.
  ASSERT_TRUE(b.Load(path));
  EXPECT_EQ(8, b.Count());
  EXPECT_EQ("Z0", b.GetName(4));
}

TEST(Streams, SavingAnEmptyContainerWritesTheMagicOnly) {
  TStreams a;
  const std::string path = symtest::ScratchPath("empty.lin");
  EXPECT_TRUE(a.Save(path));
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(path, bytes));
  EXPECT_EQ(Magic(), bytes);
  TStreams b;
  // Saving nothing succeeds, but loading the result answers false, since no record was found.
  EXPECT_FALSE(b.Load(path));
  EXPECT_EQ(0, b.Count());
  EXPECT_THROW((void)!a.Save(symtest::ScratchPath("no/such/dir/x.lin")), EStreamError);  // throws, never answers
}

TEST(Streams, LoadEdgeCases) {
  struct Row {
    const char* what;
    std::string bytes;
    bool result;
    std::vector<std::string> names;
    std::vector<std::string> data;
  };
  // In these rows the result is true exactly when at least one record was read. An empty name
  // stops the reading, so the record "C" behind it is never reached.
  const std::vector<Row> rows = {
      {"only the magic", Magic(), false, {}, {}},
      {"shorter than the magic", Magic().substr(0, 15), false, {}, {}},
      {"wrong magic", std::string(16, 'x') + Rec(std::string("A\0", 2), "d"), false, {}, {}},
      {"name ends at its first zero", Magic() + Rec(std::string("AB\0junk", 7), "d"), true, {"AB"}, {"d"}},
      {"empty name ends the container",
       Magic() + Rec(std::string("A\0", 2), "1") + Rec(std::string("\0", 1), "2") + Rec(std::string("C\0", 2), "3"),
       true, {"A"}, {"1"}},
      {"name length 0 is an empty name", Magic() + I32(0) + Rec(std::string("C\0", 2), "3"), false, {}, {}},
      {"size 0 gives an empty stream, the next is read",
       Magic() + Rec(std::string("A\0", 2), "") + Rec(std::string("B\0", 2), "xy"), true, {"A", "B"}, {"", "xy"}},
      {"end exactly at a record boundary", Magic() + Rec(std::string("A\0", 2), "12"), true, {"A"}, {"12"}},
      {"fewer than 4 bytes after a record end it", Magic() + Rec(std::string("A\0", 2), "12") + "ab", true, {"A"},
       {"12"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TStreams s;
    EXPECT_EQ(r.result, s.Load(WriteFile("edge.pgm", r.bytes)));
    // Must stop the test on a mismatch, as the loop below indexes the container by the expected
    // count.
    ASSERT_EQ(int32_t(r.names.size()), s.Count());
    for (size_t i = 0; i < r.names.size(); ++i) {
      EXPECT_EQ(r.names[i], s.GetName(int32_t(i)));
      EXPECT_EQ(r.data[i], *s.GetStream(int32_t(i)));
    }
  }
  TStreams s;
  EXPECT_FALSE(s.Load(symtest::ScratchPath("missing.pgm")));
}

TEST(Streams, DamagedRecordsRaiseTheReadErrorAndKeepWhatCameBefore) {
  const std::string good = Magic() + Rec(std::string("A\0", 2), "12");
  // Where the damage lies matters: two stray bytes in place of a name length end the file quietly,
  // but the same two in place of a data size, after the name "B", raise the error.
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"data cut short", good + I32(2) + std::string("B\0", 2) + I32(10) + "abc"},
      {"negative size", good + I32(2) + std::string("B\0", 2) + I32(-1) + "abc"},
      {"huge size", good + I32(2) + std::string("B\0", 2) + I32(INT32_MAX) + "abc"},
      {"negative name length", good + I32(-5) + "abcdefgh"},
      {"huge name length", good + I32(INT32_MAX) + "abcdefgh"},
      {"name without its size", good + I32(2) + std::string("B\0", 2) + "ab"},
  };
  for (const auto& [what, bytes] : rows) {
    SCOPED_TRACE(what);
    TStreams s;
    EXPECT_THROW((void)!s.Load(WriteFile("damaged.pgm", bytes)), EStreamError);  // throws before a result
    // The exception does not roll back: "A" stays and the broken "B" is not left half added.
    ASSERT_EQ(1, s.Count());
    EXPECT_EQ("A", s.GetName(0));
  }
}

TEST(Streams, ListOperationsKeepNamesWithTheirStreams) {
  TStreams s;
  for (const char* n : {"a", "b", "c", "d"}) *s.Add(n) = std::string("data-") + n;
  s.Exchange(0, 3);  // d b c a
  s.Move(0, 2);      // b c d a
  s.Delete(1);       // b d a
  s.SetName(2, "A2");
  ASSERT_EQ(3, s.Count());
  const char* names[] = {"b", "d", "A2"};
  const char* data[] = {"data-b", "data-d", "data-a"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(names[i], s.GetName(i));
    EXPECT_EQ(data[i], *s.GetStream(i));
  }
  // After the deletion three entries remain, so 3 is the first index past the end.
  for (int32_t bad : {-1, 3}) {
    EXPECT_THROW(s.GetStream(bad), EStreamError);
    EXPECT_THROW(s.GetName(bad), EStreamError);
    EXPECT_THROW(s.SetName(bad, "x"), EStreamError);
    EXPECT_THROW(s.Delete(bad), EStreamError);
    EXPECT_THROW(s.Exchange(0, bad), EStreamError);
    EXPECT_THROW(s.Move(bad, 0), EStreamError);
  }
  s.Clear();
  EXPECT_EQ(0, s.Count());
}

TEST(Streams, FindByNameFoldsLatinLettersOnlyAndTakesTheFirst) {
  TStreams s;
  s.Add("other");
  s.Add("Road");
  s.Add("ROAD");
  s.Add("Дорога");
  // "ROAD" also gives 1, not 2: an exact match later in the list does not win over an earlier
  // folded one.
  EXPECT_EQ(1, s.FindByName("road"));
  EXPECT_EQ(1, s.FindByName("ROAD"));
  EXPECT_EQ(3, s.FindByName("Дорога"));
  EXPECT_EQ(-1, s.FindByName("ДОРОГА"));
  EXPECT_EQ(-1, s.FindByName("roa"));
}

}  // namespace
