// The map's lock in the map object: every name of a map's files and copies
// leads to one lock file; the map objects of one process share it; a map
// another program holds (flock(1) stands in for it) is neither opened, nor
// made anew, nor has its interrupted replacement settled or its copies
// touched.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "landscribe/mapstore/MapLock.h"
#include "landscribe/mapstore/MapOpen.h"
#include "map_fixture.h"
#include "platform/ui/interaction.h"

namespace {

TEST(MapLockNames, EveryNameOfAMapLeadsToTheMap) {
  const struct {
    const char* Name;
    const char* Map;
  } cases[] = {
      {"d/a.sf", "d/a.sf"},           {"d/a.mf", "d/a.sf"},          {"d/a", "d/a.sf"},
      {"d/a$$$.sf", "d/a.sf"},        {"d/a$$$.hf", "d/a.sf"},       {"d/a$$tool.sf", "d/a.sf"},
      {"d/A$$TOOL.SF", "d/A.sf"},     {"d/a.sf$$$.sf", "d/a.sf"},    {"d/a.b$$$.sf", "d/a.b.sf"},
      {"d.x\\a$$$.mf", "d.x\\a.sf"},  {"d/a$$.sf", "d/a$$.sf"},      {"d/tool.sf", "d/tool.sf"},
  };
  for (const auto& c : cases) EXPECT_EQ(MapOwningName(c.Name), c.Map) << c.Name;
}

class MapLockTest : public MapDirTest {
 protected:
  void SetUp() override {
    MapDirTest::SetUp();
    WriteMap("m.sf", {MakeObj("31110000", '2', {{0, 0, 0}, {10, 10, 0}})});
    map_ = Path("m.sf");
  }
  void TearDown() override {
    StopHolder();
    MapDirTest::TearDown();
  }
  static TSfRawObject MakeObj(const std::string& Code, char Loc, std::vector<TXYZ> Pts) {
    TSfRawObject o;
    o.Code = Code;
    o.Loc = Loc;
    o.Points = std::move(Pts);
    return o;
  }
  // Another program holding the map's lock until it is stopped.
  void StartHolder() {
    const std::string lock = sys::ToSystemPath(MapLockFileName(map_));
    holder_ = fork();
    ASSERT_GE(holder_, 0);
    if (holder_ == 0) {
      // A group of its own: flock(1) runs its command in a child that
      // holds the lock too, and the whole program is killed.
      setpgid(0, 0);
      execlp("flock", "flock", lock.c_str(), "sleep", "600", static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(holder_, holder_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const int rc = std::system(("flock -n -E 7 '" + lock + "' true").c_str());
      if (WIFEXITED(rc) && WEXITSTATUS(rc) == 7) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the other program did not take the lock";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  void StopHolder() {
    if (holder_ <= 0) return;
    kill(-holder_, SIGKILL);
    waitpid(holder_, nullptr, 0);
    // The command flock(1) ran is reaped by another parent, a moment later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (kill(-holder_, 0) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    holder_ = 0;
  }
  std::string map_;
  int32_t err_ = 0;
  pid_t holder_ = 0;
};

TEST_F(MapLockTest, EverySpellingFindsOneLockFile) {
  EXPECT_EQ(MapLockFileName(Path("M.SF")), Path("m.sf.lock~"));
  EXPECT_EQ(MapLockFileName(Path("m$$$.sf")), Path("m.sf.lock~"));
  EXPECT_EQ(MapLockFileName(Path("M$$Tool.hf")), Path("m.sf.lock~"));
  // A map not there yet, as a new one is made: its name in lower case too.
  EXPECT_EQ(MapLockFileName(Path("New.SF$$$.sf")), Path("new.sf.lock~"));
  // Open, the map is locked for every name of it.
  ASSERT_TRUE(sf_->Open(Path("M.SF").c_str(), false, err_));
  sys::FileLock again;
  EXPECT_EQ(again.Take(Path("m.sf.lock~")), sys::FileLock::Result::Again);
}

// Map objects of one program open one map together (a tool opens a copy of
// the map the window shows); the lock goes with the last of them.
TEST_F(MapLockTest, TheMapObjectsOfOneProgramShareTheLock) {
  ASSERT_TRUE(sf_->Open(map_.c_str(), true, err_));
  ISFFile* tool = nullptr;
  CreateSFFile(tool);
  ASSERT_TRUE(OpenMapObject(tool, map_, TMapOpenFor::Tool, err_));
  ASSERT_TRUE(sys::FileExists(Path("m$$tool.sf")));
  sf_->Close();
  EXPECT_TRUE(sys::FileExists(Path("m.sf.lock~")));
  FreeSFFile(tool);
  EXPECT_FALSE(sys::FileExists(Path("m.sf.lock~")));
  EXPECT_FALSE(sys::FileExists(Path("m$$tool.sf")));
}

TEST_F(MapLockTest, AMapAnotherProgramHoldsIsLeftAlone) {
  // What the other program has beside the map: its work copies with an
  // edit, a replacement it is in the middle of, a tool's copy, a spill file.
  for (const char* ext : {".sf", ".mf", ".hf"})
    ASSERT_TRUE(sys::CopyFile(ChangeFileExt(map_, ext), Path(std::string("m$$$") + ext), false));
  ASSERT_TRUE(sys::WriteWholeFile(Path("m$$$.sf"), FileBytes(Path("m$$$.sf")) + "edit"));
  for (const char* f : {"m.sf.sav~", "m.sf.swap~", "m$$tool.sf", "m$$tool.mf", "m$$tool.hf", "m$$$.sf.keep~"})
    ASSERT_TRUE(sys::WriteWholeFile(Path(f), f));
  StartHolder();
  const auto before = DirFiles();
  // Opened on its files, on work copies, for a tool, or made anew: refused.
  ASSERT_FALSE(sf_->Open(map_.c_str(), false, err_));
  EXPECT_EQ(err_, kOpenErrInUse);
  ASSERT_FALSE(sf_->Open(map_.c_str(), true, err_));
  EXPECT_EQ(err_, kOpenErrInUse);
  ASSERT_FALSE(sf_->Open(Path("m$$$.sf").c_str(), false, err_));
  EXPECT_EQ(err_, kOpenErrInUse);
  ASSERT_FALSE(OpenMapObject(sf_, map_, TMapOpenFor::Tool, err_));
  EXPECT_EQ(err_, kOpenErrInUse);
  EXPECT_EQ(MapOpenFailureText(map_, TMapOpenFor::Tool, err_, "bad "), kMapInUseText + map_);
  ui::ScriptedInteraction answers;
  ui::SetInteraction(&answers);
  EXPECT_FALSE(sf_->NewMap(map_.c_str()));
  ui::SetInteraction(nullptr);
  ASSERT_EQ(answers.Questions().size(), 1u);
  EXPECT_EQ(answers.Questions()[0].text, kMapInUseText + map_);
  EXPECT_EQ(DirChanges(before, DirFiles()), "");
  // Once the other program is gone, the map opens, and what a killed
  // program left of its tools goes (the replacement, its mark taken away
  // here, is settled as one cut short: the map's own files stand).
  StopHolder();
  ASSERT_TRUE(sys::DeleteFile(Path("m.sf.swap~")));
  ASSERT_TRUE(sf_->Open(map_.c_str(), false, err_));
  EXPECT_FALSE(sys::FileExists(Path("m$$tool.sf")));
  EXPECT_FALSE(sys::FileExists(Path("m.sf.sav~")));
  // The work copies' journal stays with them: it is theirs to settle when
  // they are offered, and the map was opened on its own files.
  EXPECT_TRUE(sys::FileExists(Path("m$$$.sf.keep~")));
  EXPECT_TRUE(sys::FileExists(Path("m$$$.sf")));
}

}  // namespace
