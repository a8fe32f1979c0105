// The guard of a command over the open maps, where one command runs inside
// another (a step of the hydrography run as part of a utility, say): the
// inner guard over a map the outer one keeps leaves the keep to the outer
// one, and a failure of the inner command puts the map back to where it
// was before the outer command, not to where the inner one found it (a
// second keep of the map would have forgotten the first, and the outer
// command's work before the inner one would have stayed). A close of the
// window beneath the commands puts their maps back at once and keeps them
// again, so that what the command still writes goes back when it ends.
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Types.h"
#include "map_fixture.h"
#include "platform/sys/clock.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include "command_guard.h"

namespace {

class MapGuardTest : public MapDirTest {
 protected:
  void SetUp() override {
    MapDirTest::SetUp();
    CreateProjectSlots();
    OpenAnew();
    Project.ElProject[1].FileName = Path("a.sf");
    Project.Count = 1;
  }
  // The map of three lines written and opened anew, its files whole.
  void OpenAnew() {
    WriteMap("a.sf", {MakeObj("31110000", '2', Line(3)), MakeObj("31110000", '2', Line(3, 10)),
                      MakeObj("31110000", '2', Line(3, 20))});
    int32_t err = 0;
    ASSERT_TRUE(Map()->Open(Path("a.sf").c_str(), true, err));
    Project.ElProject[1].SFFileOpen = true;
  }
  void TearDown() override {
    FreeProjectSlots();
    MapDirTest::TearDown();
  }
  static ISFFile* Map() { return Project.ElProject[1].SFFile; }
  static void Delete(int32_t Rec) { ASSERT_TRUE(Map()->GetNumbObject(Rec) && Map()->DelCurrObject()); }
  static std::vector<int32_t> There() {
    std::vector<int32_t> r;
    for (int32_t rec = 1; rec <= 3; ++rec)
      if (Map()->GetNumbObject(rec)) r.push_back(rec);
    return r;
  }
  size_t Told(const ui::ScriptedInteraction& Si, const std::string& Text) const {
    size_t n = 0;
    for (const auto& q : Si.Questions()) n += q.text == Text;
    return n;
  }
};

TEST_F(MapGuardTest, AnInnerCommandThatFailsPutsTheMapBackToBeforeTheOuterOne) {
  ui::ScriptedInteraction si;
  TMapGuard outer;
  ASSERT_TRUE(outer.KeepOpenMaps());
  Delete(1);
  {
    TMapGuard inner;
    ASSERT_TRUE(inner.Keep(Project.ElProject[1]));
    Delete(2);
    inner.PutBack();
    // Left to the outer command: it has failed now, and still keeps the map.
    EXPECT_EQ(There(), std::vector<int32_t>{3});
    EXPECT_TRUE(outer.Failing());
  }
  EXPECT_TRUE(outer.Told());
  EXPECT_EQ(There(), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_FALSE(Map()->GetChanged());
  EXPECT_EQ(Told(si, std::string(TMapGuard::kMapEditsNotWrittenText) + Path("a.sf")), 1u);
}

TEST_F(MapGuardTest, AnInnerCommandThatSucceedsLeavesTheOuterOneDone) {
  ui::ScriptedInteraction si;
  TMapGuard outer;
  ASSERT_TRUE(outer.KeepOpenMaps());
  Delete(1);
  {
    TMapGuard inner;
    ASSERT_TRUE(inner.Keep(Project.ElProject[1]));
    Delete(2);
    EXPECT_FALSE(inner.Told());
  }
  EXPECT_FALSE(outer.Failing());
  outer.Done();
  EXPECT_EQ(There(), std::vector<int32_t>{3});
  EXPECT_TRUE(si.Questions().empty());
}

TEST_F(MapGuardTest, ACloseBeneathTheCommandPutsItsMapsBackNowAndAtItsEnd) {
  ui::ScriptedInteraction si;
  // An edit before the command (a command of its own) stays throughout.
  testguard::AsCommand([] { Delete(3); });
  TMapGuard guard;
  ASSERT_TRUE(guard.KeepOpenMaps());
  Delete(1);
  EXPECT_TRUE(TMapGuard::PutBackRunningCommands().empty());
  EXPECT_EQ(There(), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(Map()->GetChanged());
  EXPECT_TRUE(guard.Stopped());
  EXPECT_TRUE(guard.Failing());
  // The command does not stop: what it writes after goes back at its end,
  // also when it ends as if done, and nothing more is told.
  Delete(2);
  guard.Done();
  EXPECT_EQ(There(), (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(si.Questions().empty());
  EXPECT_FALSE(guard.Failing());
}

// The end of a command looks at the files it wrote: one cut short by
// another program meanwhile fails it. A file it did not write has taken no
// write past a cut, and does not fail it; its cut is found by the next look
// at every file (a few milliseconds after the last one), told once, and
// refuses the next command.
TEST_F(MapGuardTest, TheCommandsEndLooksAtTheFilesItWrote) {
  ui::ScriptedInteraction si;
  auto* file = dynamic_cast<TSFFile*>(Map());
  ASSERT_NE(file, nullptr);
  const TMapFileNames work = MapFileNames(file->WorkingFileName());
  const auto cut = [](const std::string& Name) {
    const std::string p = sys::ToSystemPath(Name);
    ASSERT_GT(sys::FileSize(Name), 1);
    ASSERT_EQ(::truncate(p.c_str(), sys::FileSize(Name) / 2), 0);
  };
  {
    TMapGuard guard;
    ASSERT_TRUE(guard.Keep(Project.ElProject[1]));
    // A look at every file now: the next is not due before the command ends.
    ASSERT_TRUE(file->CutFile().empty());
    Delete(2);
    cut(work.MF);  // a deletion writes the record alone
    EXPECT_FALSE(guard.Failing());
    guard.Done();
  }
  EXPECT_EQ(There(), (std::vector<int32_t>{1, 3}));
  // The next command comes after the next look at every file is due.
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * TSFFile::kCutCheckMicros / 1000));
  TMapGuard next;
  EXPECT_FALSE(next.Keep(Project.ElProject[1]));
  EXPECT_EQ(Told(si, kMapCutText + work.MF), 1u);
}

// The clock the looks at a map's file sizes are timed by, in the test's
// hands: it stands where the test puts it.
struct TLookClock {
  TLookClock() : Saved(TSFFile::LookClock) {
    Now = sys::PerformanceCounter();
    TSFFile::LookClock = [] { return Now; };
  }
  ~TLookClock() { TSFFile::LookClock = Saved; }
  static void Advance(int64_t Micros) { Now += Micros * sys::PerformanceFrequency() / 1000000; }
  int64_t (*Saved)();
  static inline int64_t Now = 0;
};

// A file cut short by another program after the command began is looked at
// by the command's first write into it, unless the command itself looked at
// it less than a millisecond before and the write ends inside the file: the
// write then goes, the file stays short, and the cut is found by the look at
// the command's end, which puts the map back and tells. Looked at longer
// ago, by a clock gone back, or only before the command (by no look of its
// own), or by a write that reaches the file's end (which would give the file
// its length back over a hole of zeros, hiding the cut from any look at its
// size), the write is refused and no byte of it lands past the cut; the end
// puts the map back and tells the same.
TEST_F(MapGuardTest, ACutJustAfterALookIsFoundByTheWriteOrAtTheCommandsEnd) {
  struct TCase {
    const char* Name;
    bool LookBefore;  // the look made just before the command, not by it
    int64_t Micros;   // from the look to the write
    int32_t Rec;      // the object recoded in place (the last one ends the file)
    bool Written;
  } cases[] = {
      {"the clock standing still", false, 0, 2, true},          {"half a millisecond later", false, 500, 2, true},
      {"a millisecond later", false, 1000, 2, false},           {"the clock gone back", false, -1, 2, false},
      {"looked at just before the command", true, 0, 2, false}, {"a write reaching the file's end", false, 0, 3, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ui::ScriptedInteraction si;
    auto* file = dynamic_cast<TSFFile*>(Map());
    ASSERT_NE(file, nullptr);
    const std::string sf = file->WorkingFileName();
    {
      TLookClock clock;
      TMapGuard guard;
      if (c.LookBefore) {
        ASSERT_TRUE(file->CutFile().empty());
        TLookClock::Now += 1;
      }
      ASSERT_TRUE(guard.Keep(Project.ElProject[1]));
      if (!c.LookBefore) {
        ASSERT_TRUE(file->CutFile().empty());
      }
      ASSERT_TRUE(Map()->GetNumbObject(c.Rec));
      // Cut inside the first record, short of the object's.
      const int64_t cut = sys::FileSize(sf) - 3 * kSizeRecNew + 10;
      ASSERT_EQ(::truncate(sys::ToSystemPath(sf).c_str(), off_t(cut)), 0);
      TLookClock::Now += c.Micros < 0 ? -1 : 0;
      TLookClock::Advance(std::max<int64_t>(c.Micros, 0));
      EXPECT_EQ(Map()->SetCharCode("31120000"), c.Written);
      if (c.Written) {
        EXPECT_GT(sys::FileSize(sf), cut);
      } else {
        EXPECT_EQ(sys::FileSize(sf), cut);
      }
      EXPECT_TRUE(guard.Told());
    }
    EXPECT_EQ(Told(si, std::string(TMapGuard::kMapEditsNotWrittenText) + Path("a.sf") + ": " + sf + " — " +
                           TSFFile::kCutByOtherText),
              1u);
    // The map anew, its files whole.
    Map()->Close();
    Project.ElProject[1].SFFileOpen = false;
    OpenAnew();
  }
}

// The system call that appends at a file's real end, in the test's hands:
// it refuses the append flag, as an old kernel or a file system without it
// does, and counts the tries.
struct TAppendRefused {
  TAppendRefused() : Saved(sys::File::AppendCall) {
    Tries = 0;
    sys::File::AppendCall = [](int, const iovec*, int, int64_t, int) -> long {
      ++Tries;
      errno = EOPNOTSUPP;
      return -1;
    };
  }
  ~TAppendRefused() { sys::File::AppendCall = Saved; }
  sys::File::AppendCallFn Saved;
  static inline int Tries = 0;
};

// A new object's record goes to the end of the map's file by an append at
// the file's real end, with no look at its size before it: a cut or a
// growth by another program after the last look leaves the file another
// length than the map's, which the record's rewrites (filled in, ending at
// the file's end) do not undo, and the look at the command's end finds it:
// the map is put back and the person told what the other program did; no
// byte lands past a cut over a hole of zeros. Where the system refuses the
// append flag, the write looks first, as before, and is refused.
TEST_F(MapGuardTest, AnAppendAfterACutOrAGrowthByAnotherProgramIsFoundAtTheCommandsEnd) {
  struct TCase {
    const char* Name;
    int64_t Change;  // bytes the other program adds to the file (less than 0: takes away)
    bool Refused;    // the system refuses the append flag
    const char* Reason;
  } cases[] = {
      {"a cut", -3 * kSizeRecNew + 10, false, TSFFile::kCutByOtherText},
      {"a growth", 100, false, TSFFile::kLongerByOtherText},
      {"a cut, the append flag refused", -3 * kSizeRecNew + 10, true, TSFFile::kCutByOtherText},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ui::ScriptedInteraction si;
    auto* file = dynamic_cast<TSFFile*>(Map());
    ASSERT_NE(file, nullptr);
    const std::string sf = file->WorkingFileName();
    const std::string p = sys::ToSystemPath(sf);
    std::optional<TAppendRefused> refused;
    if (c.Refused) refused.emplace();
    {
      TMapGuard guard;
      ASSERT_TRUE(guard.Keep(Project.ElProject[1]));
      ASSERT_TRUE(file->CutFile().empty());
      const int64_t mapSize = sys::FileSize(sf), size = mapSize + c.Change;
      if (c.Change < 0) {
        ASSERT_EQ(::truncate(p.c_str(), off_t(size)), 0);
      } else {
        std::FILE* f = std::fopen(p.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        const std::string bytes(size_t(c.Change), 'x');
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
      }
      const bool added = Map()->AddNewObject(0) && Map()->SetCharCode("31120000") && Map()->SetLoc(1);
      if (c.Refused) {
        // Looked at first: nothing of the object went into the file.
        EXPECT_FALSE(added);
        EXPECT_GE(TAppendRefused::Tries, 1);
        EXPECT_EQ(sys::FileSize(sf), size);
      } else {
        // At the file's real end: its length stays other than the map's.
        EXPECT_TRUE(added);
        EXPECT_NE(sys::FileSize(sf), mapSize + kSizeRecNew);
      }
      EXPECT_TRUE(guard.Told());
    }
    EXPECT_EQ(Told(si, std::string(TMapGuard::kMapEditsNotWrittenText) + Path("a.sf") + ": " + sf + " — " + c.Reason),
              1u);
    // The map takes no more writes until it is opened anew.
    EXPECT_EQ(file->CutFile(), sf);
    EXPECT_FALSE(Map()->GetNumbObject(1) && Map()->SetCharCode("31130000"));
    // The map anew, its files whole.
    Map()->Close();
    Project.ElProject[1].SFFileOpen = false;
    OpenAnew();
  }
}

}  // namespace

// The check is the test build's (built with the sanitizers); a release
// build of the tests has none to try.
#ifdef LS_CHECK_GUARDED_WRITES
namespace {

// The test build ends the process at a write into an open map of the
// project that no command keeps, and at a write into a kept map that goes
// before its old bytes are in the journal, naming the map and the caller:
// a command that skips the guard, or a change that writes a map before its
// record, fails every test that runs it, the kill table's among them.
TEST_F(MapGuardTest, AWriteOutsideTheGuardOrBeforeItsRecordEndsTheTestBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(Delete(1), "a write into \\.sf .*a\\$\\$\\$\\.sf.* open in slot 1, with no command guard.*the caller:.*TestBody");
  auto* file = dynamic_cast<TSFFile*>(Map());
  ASSERT_NE(file, nullptr);
  EXPECT_DEATH(
      {
        TMapGuard guard;
        if (guard.Keep(Project.ElProject[1])) {
          file->WriteBeforeItsRecordOnce = true;
          Delete(2);
        }
      },
      "a write into \\.sf .*reaches bytes whose old contents are not in the journal yet.*the caller:.*TestBody");
  // As a command writes, neither ends it.
  {
    TMapGuard guard;
    ASSERT_TRUE(guard.Keep(Project.ElProject[1]));
    Delete(2);
    guard.Done();
  }
  EXPECT_EQ(There(), (std::vector<int32_t>{1, 3}));
}

}  // namespace
#endif
