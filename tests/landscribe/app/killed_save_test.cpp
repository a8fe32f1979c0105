// A save ("Зап.") killed at each of the steps it takes on disk (a child
// session dies by SIGKILL before the K-th step the file layer takes in its
// folder: the copies into temporaries beside the map's files, their renames,
// the mark, the renames over the map's files): the map opened again as the
// person opens it is whole, the set before the save or the one saved, and
// nothing the killed save made beside it is left (the copy routine's
// temporaries, the save's temporaries and mark); a temporary of a process
// that still runs is left alone.
#include <filesystem>
#include <set>

#include "kill_fixture.h"
#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapLock.h"
#include "platform/sys/filelock.h"
#include "work_copy_fixture.h"

namespace mwtest {
namespace {

constexpr const char* kSaveChild = "KilledSaveTest.DISABLED_Child";
constexpr int kObjects = 300;

class KilledSaveTest : public WorkCopyTest {
 protected:
  // Enough objects for each file to take a few pages.
  std::string MakeMap() {
    std::vector<TSfRawObject> objs;
    for (int i = 0; i < kObjects; ++i)
      objs.push_back(Obj("21110000", '2', {{10.0 + i, 10, 0}, {10.0 + i, 400, 0}}, {}, "9:n" + std::to_string(i) + "/"));
    return HeaderMap("k.sf", objs, TFrame{0, 0, 500, 500}, 1, 1);
  }
  // The files of Folder that are neither the map's nor the open map's own
  // (its work copies, its lock file, its idle journal) nor Kept.
  static std::vector<std::string> Others(const std::string& Folder, const std::string& Kept) {
    const std::set<std::string> map = {"k.sf", "k.mf", "k.hf", "k$$$.sf", "k$$$.mf", "k$$$.hf"};
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(sys::ToSystemPath(Folder))) {
      if (!e.is_regular_file()) continue;  // the program's settings folder
      const std::string name = e.path().filename().string();
      const bool own = name == "k.sf.lock~" ? sys::FileLock::HeldHere(e.path().string())
                       : name == "k$$$.sf.keep~" ? !JournalHoldsACommand(WorkCopyNames(Folder + "/k.sf").SF)
                                                 : false;
      if (map.count(name) == 0 && name != Kept && !own) out.push_back(name);
    }
    return out;
  }
};

// Run by the test below in a child process, which is killed in it.
TEST_F(KilledSaveTest, DISABLED_Child) {
  StartWith(MakeMap());
  SetView(1.0, 20, 540);
  DrawLine();
  killtest::TKilledChild child(dir_);
  child.Arm();
  form_->sbSave->SetEnabled(true);
  form_->sbSave->Click();
}

TEST_F(KilledSaveTest, ASaveKilledAtEachStepLeavesNoTemporaryAfterTheNextOpen) {
  const killtest::TChildRun whole = killtest::RunChild(kSaveChild, 0);
  ASSERT_TRUE(whole.Passed);
  ASSERT_GE(whole.Steps, 7);  // three copies and their renames at least, the mark, three renames
  std::filesystem::remove_all(sys::ToSystemPath(whole.Folder));
  int copiesLeft = 0;
  for (int64_t k = 1; k <= whole.Steps; ++k) {
    SCOPED_TRACE("killed at step " + std::to_string(k) + " of " + std::to_string(whole.Steps));
    const killtest::TChildRun run = killtest::RunChild(kSaveChild, k);
    ASSERT_TRUE(run.Killed);
    const std::string map = run.Folder + "/k.sf";
    for (const auto& e : std::filesystem::directory_iterator(sys::ToSystemPath(run.Folder)))
      copiesLeft += e.path().filename().string().find(".cpy~") != std::string::npos;
    // A copy this running process is making beside the map.
    const std::string running = "k.mf.sav~.cpy~" + std::to_string(getpid());
    ASSERT_TRUE(sys::WriteWholeFile(run.Folder + "/" + running, "a copy being made"));
    StartWith(map);
    EXPECT_EQ(Others(run.Folder, running), std::vector<std::string>{});
    EXPECT_TRUE(sys::FileExists(run.Folder + "/" + running));
    // The map's own files: one whole set, before the save or saved.
    const int objects = Objects(map);
    EXPECT_TRUE(objects == kObjects || objects == kObjects + 1) << objects;
    CloseAllMapFiles();
    Project.Count = 0;
    std::filesystem::remove_all(sys::ToSystemPath(run.Folder));
  }
  // The kills fell among the copies the save makes.
  EXPECT_GT(copiesLeft, 0);
}

}  // namespace
}  // namespace mwtest
