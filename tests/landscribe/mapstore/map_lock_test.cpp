// The map's lock in the map object: the lock is on the map's own ".sf" and
// an open that only reads makes no file; every name of a map's files and
// copies leads to one lock; the map objects of one process share it; a map
// another program holds (flock(1) stands in for it, on the map or on its
// lock file) is neither opened, nor made anew, nor has its interrupted
// replacement settled or its copies touched; the lock goes with the new
// files a save or a new map puts under the map's name; what a program
// killed holding the map left beside it goes at the next open, and a live
// process's temporary stays.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "landscribe/kernel/RefusalText.h"
#include "landscribe/mapstore/MapLock.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/NewMapBuild.h"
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
  // Whether another program (flock(1)) finds the map's ".sf" Name free.
  static bool FreeForOthers(const std::string& Name) {
    const int rc = std::system(("flock -n -E 7 '" + sys::ToSystemPath(Name) + "' true").c_str());
    EXPECT_TRUE(WIFEXITED(rc) && (WEXITSTATUS(rc) == 0 || WEXITSTATUS(rc) == 7)) << rc;
    return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
  }
  // Another program holding the map's lock until it is stopped: a lock on
  // the map's ".sf", or on its lock file (an older program's lock, or one
  // that marks what it made beside the map).
  void StartHolder(bool OnLockFile) {
    const std::string lock = sys::ToSystemPath(OnLockFile ? MapLockFileName(map_) : map_);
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
  void LeftAloneWhileHeld(bool OnLockFile);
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
  EXPECT_EQ(again.Take(sys::ToSystemPath(map_), sys::ToSystemPath(Path("m.sf.lock~"))), sys::FileLock::Result::Again);
  again.Release();
  for (const char* name : {"m$$$.sf", "M$$TOOL.hf"}) {
    sys::FileLock other;
    EXPECT_TRUE(TakeMapLock(other, Path(name))) << name;
    EXPECT_TRUE(sys::FileLock::HeldHere(sys::ToSystemPath(Path("m.sf.lock~")))) << name;
  }
}

// An open that only reads the map takes its lock on the map's own ".sf":
// another program is stopped, and no file is made or removed beside it.
TEST_F(MapLockTest, AReadingOpenLocksTheMapAndMakesNoFile) {
  const auto before = DirFiles();
  ASSERT_TRUE(sf_->Open(map_.c_str(), false, err_));
  EXPECT_FALSE(FreeForOthers(map_));
  EXPECT_EQ(DirChanges(before, DirFiles()), "");
  ASSERT_TRUE(sf_->Reset() && sf_->GetNextObject());
  sf_->Close();
  EXPECT_TRUE(FreeForOthers(map_));
  EXPECT_EQ(DirChanges(before, DirFiles()), "");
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
  for (bool onLockFile : {false, true}) {
    SCOPED_TRACE(onLockFile ? "held by its lock file" : "held by the map's .sf");
    LeftAloneWhileHeld(onLockFile);
  }
}

void MapLockTest::LeftAloneWhileHeld(bool OnLockFile) {
  // What the other program has beside the map: its work copies with an
  // edit, a replacement it is in the middle of, a tool's copy, a spill file.
  for (const char* ext : {".sf", ".mf", ".hf"})
    ASSERT_TRUE(sys::CopyFile(ChangeFileExt(map_, ext), Path(std::string("m$$$") + ext), false));
  ASSERT_TRUE(sys::WriteWholeFile(Path("m$$$.sf"), FileBytes(Path("m$$$.sf")) + "edit"));
  for (const char* f : {"m.sf.sav~", "m.sf.swap~", "m$$tool.sf", "m$$tool.mf", "m$$tool.hf", "m$$$.sf.keep~"})
    ASSERT_TRUE(sys::WriteWholeFile(Path(f), f));
  // The lock file it made before it made anything beside the map (flock(1)
  // makes it empty, as an older program did).
  if (!OnLockFile) {
    ASSERT_TRUE(sys::WriteWholeFile(MapLockFileName(map_), ""));
  }
  StartHolder(OnLockFile);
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
  EXPECT_EQ(MapOpenFailureText(sf_, map_, TMapOpenFor::Tool, err_, "bad "), kMapInUseText + map_);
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
  sf_->Close();
  EXPECT_FALSE(sys::FileExists(MapLockFileName(map_)));
  for (const char* f : {"m$$$.sf", "m$$$.mf", "m$$$.hf", "m$$$.sf.keep~"}) ASSERT_TRUE(sys::DeleteFile(Path(f)));
}

// What a program killed while it held the map left beside it goes at the
// next open, found by the lock file it left (the names spelled otherwise
// than the map, as a person may have typed it): its tools' copies and
// journals, the copy routine's temporaries of its process (of every file
// of the map, a save's included), the ".new~" files; a temporary of a
// process that runs, and the work copies with their journal, which may
// hold the person's edits, stay.
TEST_F(MapLockTest, WhatAKilledProgramLeftGoesAtTheNextOpen) {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string d = "." + std::to_string(dead), live = "." + std::to_string(getpid());
  const std::vector<std::string> gone = {"M$$TOOL.SF", "m$$tool.mf", "m$$tool.hf", "m$$tool.sf.keep~",
                                         "m.sf$$$.sf.keep~", "m.sf.cpy~" + d.substr(1), "M.MF.SAV~.cpy~" + d.substr(1),
                                         "m$$$.hf.cpy~" + d.substr(1), "m$$tool.sf.cpy~" + d.substr(1),
                                         "m.sf$$$.mf.cpy~" + d.substr(1), "m.hf.new~", "m.sf.lock~" + d};
  const std::vector<std::string> stay = {"m$$$.sf", "m$$$.mf", "m$$$.hf", "m$$$.sf.keep~",
                                         "m.mf.sav~.cpy~" + live.substr(1), "other.sf.cpy~" + d.substr(1),
                                         "m.sf.cpy~x" + d.substr(1), "m.sfx.new~"};
  for (const std::string& f : gone) ASSERT_TRUE(sys::WriteWholeFile(Path(f), "left"));
  for (const std::string& f : stay) ASSERT_TRUE(sys::WriteWholeFile(Path(f), "stays"));
  // Without the lock file nothing was left by a killed program, and
  // nothing is looked for.
  ASSERT_TRUE(sf_->Open(map_.c_str(), false, err_));
  sf_->Close();
  for (const std::string& f : gone) EXPECT_TRUE(sys::FileExists(Path(f))) << f;
  sys::LockHolder killed = sys::ThisHolder();
  killed.Pid = dead;
  ASSERT_TRUE(sys::WriteWholeFile(MapLockFileName(map_), sys::HolderText(killed)));
  ASSERT_TRUE(sf_->Open(map_.c_str(), false, err_));
  for (const std::string& f : gone) EXPECT_FALSE(sys::FileExists(Path(f))) << f;
  for (const std::string& f : stay) EXPECT_TRUE(sys::FileExists(Path(f))) << f;
  // The lock file is this program's now, and goes with the map.
  std::string text;
  sys::LockHolder now;
  ASSERT_TRUE(sys::ReadWholeFile(MapLockFileName(map_), text) && sys::ParseHolder(text, now));
  EXPECT_EQ(now.Pid, getpid());
  sf_->Close();
  EXPECT_FALSE(sys::FileExists(MapLockFileName(map_)));
}

// The lock goes with the files a save, a new map and a result put under
// the map's name: no moment passes in which another program could take the
// name's new file. And a save onto a map another program has open is
// refused, its files as they were.
TEST_F(MapLockTest, TheLockGoesWithTheNewFilesUnderTheMapsName) {
  const auto node = [](const std::string& Name) {
    struct stat st;
    return ::stat(sys::ToSystemPath(Name).c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  ASSERT_TRUE(OpenMap("m.sf", true));
  const ino_t was = node(map_);
  ASSERT_TRUE(sf_->GetNumbObject(1) && sf_->SetCharCode("31120000"));
  ASSERT_TRUE(sf_->SaveToFile(map_.c_str()));
  ASSERT_NE(node(map_), was);  // saved through new files renamed over the map's
  EXPECT_FALSE(FreeForOthers(map_));
  sf_->Close();
  EXPECT_TRUE(FreeForOthers(map_));

  ASSERT_TRUE(sf_->NewMap(map_.c_str()));
  EXPECT_FALSE(FreeForOthers(map_));
  sf_->Close();

  // A result built beside its name and moved over an earlier one: the new
  // ".sf" is locked from its rename on (steps 5-7), until the build is done.
  static std::string name;
  static std::vector<bool> free;
  name = Path("h.sf");
  free.clear();
  T3DoubleCont xyz;
  for (int i = 0; i < 5; ++i) xyz.AddVal(TXYZ{double(i), double(2 * i), 1});
  ASSERT_TRUE(CreateHeightPointsMap(sf_, "12500000", &xyz, name));
  MapReplaceHook = [](int32_t Step) {
    if (Step >= 5) free.push_back(FreeForOthers(name));
  };
  const ino_t earlier = node(name);
  const bool made = CreateHeightPointsMap(sf_, "12500000", &xyz, name);
  MapReplaceHook = nullptr;
  ASSERT_TRUE(made);
  ASSERT_NE(node(name), earlier);
  EXPECT_EQ(free, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(FreeForOthers(name));

  // Saved onto a map another program has open: refused.
  map_ = name;
  StartHolder(false);
  const std::string other = SetBytes(name);
  ASSERT_TRUE(OpenMap("m.sf", true));
  EXPECT_FALSE(sf_->SaveToFile(name.c_str()));
  EXPECT_EQ(SetBytes(name), other);
}

sys::FileSystemKind OnAShare(const std::string&) { return sys::FileSystemKind::Share; }

// On a share, a name a new map is about to be built for, whose lock file
// names a program of another computer: nothing is being opened, so nobody
// is asked; the name is left as a held one is, and the holder is noted for
// the failure told later. Opening a map of the name asks, and "Да" takes
// the lock file over, this program's then; "Нет" locks nothing.
TEST_F(MapLockTest, ANameLockedFromAnotherComputerIsTakenOverOnlyAtAnOpen) {
  const std::string name = Path("n.sf");
  sys::LockHolder elsewhere = sys::ThisHolder();
  elsewhere.Host += ".elsewhere";
  sys::FileSystemKindHook = OnAShare;
  ASSERT_TRUE(sys::WriteWholeFile(MapLockFileName(name), sys::HolderText(elsewhere)));
  {
    ui::ScriptedInteraction answers;
    sys::FileLock lock;
    const uint64_t mark = sys::LastRefusalNumber();
    EXPECT_FALSE(TakeMapNameLock(lock, name));
    EXPECT_TRUE(answers.Questions().empty());
    EXPECT_NE(RefusalText(sys::RefusalSince(mark)).find("программа на компьютере " + elsewhere.Host),
              std::string::npos);
  }
  WriteMap("n.sf", {MakeObj("31110000", '2', {{0, 0, 0}, {10, 10, 0}})});
  for (const int answer : {ui::mrNo, ui::mrYes}) {
    SCOPED_TRACE(answer);
    ASSERT_TRUE(sys::WriteWholeFile(MapLockFileName(name), sys::HolderText(elsewhere)));
    ui::ScriptedInteraction answers;
    answers.AnswerMessage(answer);
    EXPECT_EQ(sf_->Open(name.c_str(), false, err_), answer == ui::mrYes);
    ASSERT_EQ(answers.Questions().size(), 1u);
    EXPECT_NE(answers.Questions()[0].text.find(" открыта на компьютере " + elsewhere.Host), std::string::npos);
    std::string text;
    sys::LockHolder now;
    ASSERT_TRUE(sys::ReadWholeFile(MapLockFileName(name), text) && sys::ParseHolder(text, now));
    EXPECT_EQ(now.Host == elsewhere.Host, answer == ui::mrNo);
    sf_->Close();
  }
  sys::FileSystemKindHook = nullptr;
}

// The builds of a batch (the cuts into sheets) wait beside their names,
// which stay locked, their lock files standing, until the batch places
// them through temporaries there.
TEST_F(MapLockTest, ABatchKeepsItsNamesLockedUntilItPlacesThem) {
  T3DoubleCont xyz;
  for (int i = 0; i < 5; ++i) xyz.AddVal(TXYZ{double(i), double(2 * i), 1});
  const std::string names[2] = {Path("b1.sf"), Path("b2.sf")};
  TNewMapBatch batch;
  for (const std::string& name : names) ASSERT_TRUE(CreateHeightPointsMap(sf_, "12500000", &xyz, name));
  for (const std::string& name : names) {
    EXPECT_FALSE(sys::FileExists(name));
    EXPECT_TRUE(sys::FileLock::HeldHere(MapLockSystemPath(name))) << name;
    EXPECT_FALSE(FreeForOthers(MapLockFileName(name))) << name;
  }
  std::string failed;
  ASSERT_TRUE(batch.Place(failed)) << failed;
  for (const std::string& name : names) {
    EXPECT_TRUE(sys::FileExists(name));
    EXPECT_FALSE(sys::FileLock::HeldHere(MapLockSystemPath(name))) << name;
    EXPECT_FALSE(sys::FileExists(MapLockFileName(name))) << name;
  }
}

}  // namespace
