// Which map a file found by a mask belongs to: every name the program
// makes beside a map leads to the map's ".sf", and nothing else does; and
// the guard over a tree of many maps holds a few dozen of their locks at a
// time, not one descriptor a map.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "landscribe/mapstore/MapFilesGuard.h"
#include "map_fixture.h"

namespace {

TEST(MapOfFile, NamesTheProgramMakesBesideAMapLeadToIt) {
  struct Row {
    const char* file;
    bool lock;  // the lock file or a claim of it
  };
  const Row rows[] = {
      {"d/a.sf", false},
      {"d\\a.MF", false},
      {"d/a.hf", false},
      {"d/a$$$.sf", false},
      {"d/a$$$.HF", false},
      {"d/a$$tool.mf", false},
      {"d/a$$tool.sf.keep~", false},
      {"d/a.sf$$$.sf", false},
      {"d/a.sf$$$.sf.keep~", false},
      {"d/a.sf.keep~", false},
      {"d/a$$$.sf.keep~", false},
      {"d/a$$$.sf.keep-unapplied", false},
      {"d/a$$$.sf.keep-unapplied2", false},
      {"d/a.mf.sav~", false},
      {"d/a.sf.swap~", false},
      {"d/a.hf.new~", false},
      {"d/a.sf.cpy~123", false},
      {"d/a$$$.mf.cpy~7", false},
      {"d/a.sf.lock~", true},
      {"d/a.sf.lock~.4711", true},
  };
  for (const Row& r : rows) {
    bool lock = !r.lock;
    const std::string map = MapOfFile(r.file, lock);
    EXPECT_EQ(UpperCaseAnsiStr(map.substr(2)), "A.SF") << r.file;
    EXPECT_EQ(map.substr(0, 2), std::string(r.file).substr(0, 2)) << r.file;
    EXPECT_EQ(lock, r.lock) << r.file;
  }
}

TEST(MapOfFile, OtherFilesAreNoMaps) {
  for (const char* file : {"d/a.txt", "d/a.sf.bak", "d/a.cpy~12", "d/a.sf.cpy~", "d/a.sf.cpy~1x", "d/x.lock~",
                           "d.sf/a.txt", "d.sf/.keep~", "d/a.sfx", "d/sf"}) {
    bool lock = true;
    EXPECT_EQ(MapOfFile(file, lock), "") << file;
  }
}

// Descriptors this process has open.
int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class MapFilesGuardTest : public MapDirTest {};

// Many maps met in one operation: the locks past the few held are let go,
// the least lately used first, and a map met again is locked anew.
TEST_F(MapFilesGuardTest, ManyMapsHoldAFewDescriptors) {
  constexpr int kMaps = 3 * int(TMapFilesGuard::kMaxHeldLocks);
  // Appended, not "m" + ...: GCC 12 warns falsely of an overlap there.
  const auto file = [this](int i, const char* ext) {
    std::string n = "m";
    n += std::to_string(i);
    n += ext;
    return Path(n);
  };
  for (int i = 0; i < kMaps; ++i)
    for (const char* ext : {".sf", ".mf", ".hf"}) ASSERT_TRUE(sys::WriteWholeFile(file(i, ext), "x"));
  const int before = OpenDescriptors();
  {
    TMapFilesGuard guard;
    for (const char* ext : {".sf", ".mf", ".hf"})
      for (int i = 0; i < kMaps; ++i) {
        EXPECT_TRUE(guard.MayTouch(file(i, ext), TBulkFileOp::Delete)) << i << ext;
        EXPECT_LE(OpenDescriptors(), before + int(TMapFilesGuard::kMaxHeldLocks)) << i << ext;
      }
    EXPECT_TRUE(guard.InUse().empty());
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
