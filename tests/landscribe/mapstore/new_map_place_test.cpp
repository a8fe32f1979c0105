// How a finished map takes its names. A set whose names are free replaces
// nothing: one rename per file, the ".sf" last, no mark and no temporaries,
// and its folder listed no more than the free names need; a set replacing
// one that is there goes through the replacement's mark, the build's own
// ".sf" renamed to the mark's name, then each of the build's files renamed
// onto its name once the old file is gone, the ".sf" last (no rename over a
// file that is there, no temporaries, no mark file made), the name locked
// throughout. Names that are there as spelled are found without listing
// their folder.
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "landscribe/mapstore/MapLock.h"
#include "map_fixture.h"
#include "platform/sys/filelock.h"
#include "tests/file_steps.h"

namespace {
std::atomic<int64_t> gListingCalls{0};
}  // namespace

// Folder listings of this test program counted: its own getdents64 stands in
// for the C library's, as strace would count them.
extern "C" ssize_t getdents64(int Fd, void* Buf, size_t N) noexcept {
  ++gListingCalls;
  return ::syscall(SYS_getdents64, Fd, Buf, N);
}

namespace {

class NewMapPlaceTest : public MapDirTest {
 protected:
  static T3DoubleCont Points(double Z) {
    T3DoubleCont xyz;
    xyz.AddVal(TXYZ{1, 2, Z});
    xyz.AddVal(TXYZ{5, 7, Z + 1});
    return xyz;
  }
  // The steps CreateHeightPointsMap takes into Name, with the number of
  // listings it makes (each reads a folder to its end: two calls at least).
  std::vector<teststeps::TStep> Create(const std::string& Name, double Z, int64_t& Listings, bool& Ok) {
    T3DoubleCont xyz = Points(Z);
    teststeps::TRefusedStep rec(sys::ToSystemPath(dir_), 0);
    const int64_t before = gListingCalls;
    Ok = CreateHeightPointsMap(sf_, "12500000", &xyz, Path(Name));
    Listings = gListingCalls - before;
    return rec.Steps();
  }
  static std::vector<std::string> Renames(const std::vector<teststeps::TStep>& Steps) {
    std::vector<std::string> out;
    for (const teststeps::TStep& s : Steps)
      if (s.Kind == sys::FileStep::Rename) out.push_back(s.Path.substr(s.Path.rfind('/') + 1));
    return out;
  }
  double FirstHeight(const std::string& Name) {
    int32_t err = 0;
    EXPECT_TRUE(sf_->Open(Path(Name).c_str(), false, err)) << err;
    EXPECT_TRUE(sf_->GetNumbObject(1));
    std::string line;
    EXPECT_TRUE(GetAttribLineStr(sf_, line));
    sf_->Close();
    return std::stod(line.substr(4));
  }
};

TEST_F(NewMapPlaceTest, FreeNamesTakeTheSetByOneRenameEachTheSfLast) {
  int64_t listings = 0;
  bool ok = false;
  const std::vector<teststeps::TStep> steps = Create("hp.sf", 3.25, listings, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Renames(steps), (std::vector<std::string>{"hp.hf", "hp.mf", "hp.sf"}));
  for (const teststeps::TStep& s : steps) EXPECT_NE(s.Path.back(), '~') << teststeps::KindName(s.Kind) << " " << s.Path;
  // The work name's leftovers and the free names: a listing each at most.
  EXPECT_LE(listings, 4);
  EXPECT_EQ(FirstHeight("hp.sf"), 3.25);
  EXPECT_EQ(DirFiles().size(), 3u);
  // Every step of it refused in turn: nothing of the set is left, under its
  // names or the work name, unless it is there whole.
  ASSERT_TRUE(DeleteMapFiles(Path("hp.sf")));
  const int64_t count = int64_t(steps.size());
  ASSERT_GT(count, 3);
  for (int64_t k = 1; k <= count; ++k) {
    T3DoubleCont xyz = Points(1);
    bool made = false;
    std::string refused;
    {
      teststeps::TRefusedStep rec(sys::ToSystemPath(dir_), k);
      made = CreateHeightPointsMap(sf_, "12500000", &xyz, Path("hp.sf"));
      refused = rec.RefusedText();
    }
    // A refused rename is made good by a copy: then the map is there whole.
    EXPECT_EQ(DirFiles().size(), made ? 3u : 0u) << refused;
    if (!made) continue;
    EXPECT_EQ(FirstHeight("hp.sf"), 1) << refused;
    ASSERT_TRUE(DeleteMapFiles(Path("hp.sf")));
  }
}

TEST_F(NewMapPlaceTest, ASetThatIsThereIsReplacedWithTheBuildsSfAsTheMark) {
  int64_t listings = 0;
  bool ok = false;
  (void)Create("hp.sf", 3.25, listings, ok);
  ASSERT_TRUE(ok);
  static std::vector<int32_t> seen;
  static std::string lock;
  static bool unlocked;
  seen.clear();
  lock = MapLockSystemPath(Path("hp.sf"));
  unlocked = false;
  // The name stays locked until the set is in place: no other program
  // opens the map whose files are being replaced.
  MapReplaceHook = [](int32_t Step) {
    seen.push_back(Step);
    unlocked = unlocked || !sys::FileLock::HeldHere(lock);
  };
  const std::vector<teststeps::TStep> steps = Create("hp.sf", 9.5, listings, ok);
  MapReplaceHook = nullptr;
  ASSERT_TRUE(ok);
  EXPECT_FALSE(unlocked);
  EXPECT_FALSE(sys::FileLock::HeldHere(lock));
  // No temporaries (steps 1-3) and no mark of its own: the build's ".sf"
  // renamed to the mark's name, then the three renames, the ".sf" last.
  EXPECT_EQ(seen, (std::vector<int32_t>{4, 5, 6, 7}));
  EXPECT_EQ(Renames(steps), (std::vector<std::string>{"hp.sf.built~", "hp.mf", "hp.hf", "hp.sf"}));
  for (const teststeps::TStep& s : steps)
    EXPECT_FALSE(s.Kind == sys::FileStep::Create && s.Path.back() == '~') << s.Path;
  EXPECT_EQ(FirstHeight("hp.sf"), 9.5);
  EXPECT_EQ(DirFiles().size(), 3u);
  // Every name is there as spelled, or is the program's own: no listing.
  EXPECT_EQ(listings, 0);
}

// Every step of a replacement refused in turn, and refused again when tried
// again at once (a failing device): the map of the name is the old one
// whole, or the new one whole, or, where the placing stopped past its mark,
// the new one's files wait beside the name, and the next settling (by turns
// the replacement's own, and the next build of the name, which shares
// their work names) puts it in place; nothing of the builds is left after.
TEST_F(NewMapPlaceTest, AReplacementRefusedAtEachStepLeavesOneWholeMapOrOneToFinish) {
  int64_t listings = 0;
  bool ok = false;
  (void)Create("hp.sf", 3.25, listings, ok);
  ASSERT_TRUE(ok);
  const int64_t count = int64_t(Create("hp.sf", 9.5, listings, ok).size());
  ASSERT_TRUE(ok);
  (void)Create("hp.sf", 3.25, listings, ok);
  ASSERT_TRUE(ok);
  int pending = 0;
  for (int64_t k = 1; k <= count; ++k) {
    T3DoubleCont xyz = Points(9.5);
    bool made = false;
    std::string refused;
    {
      teststeps::TRefusedStep rec(sys::ToSystemPath(dir_), k, true);
      made = CreateHeightPointsMap(sf_, "12500000", &xyz, Path("hp.sf"));
      refused = rec.RefusedText();
    }
    double want = made ? 9.5 : 3.25;
    if (!made && MapReplacePending(Path("hp.sf"))) {
      if (++pending % 2 == 1) {
        EXPECT_TRUE(FinishMapReplace(Path("hp.sf"))) << refused;
        want = 9.5;
      } else {
        EXPECT_TRUE(BuildPlacingPending(Path("hp.sf"))) << refused;
        (void)Create("hp.sf", want = 7.25, listings, ok);
        EXPECT_TRUE(ok) << refused;
      }
      made = true;
    }
    EXPECT_EQ(FirstHeight("hp.sf"), made ? want : 3.25) << refused;
    EXPECT_EQ(DirFiles().size(), 3u) << refused;
    if (made) {
      (void)Create("hp.sf", 3.25, listings, ok);
      ASSERT_TRUE(ok);
    }
  }
  // The renames past the mark, each refused twice, leave it standing: both
  // settlings are walked.
  EXPECT_GE(pending, 2);
}

// A name spelled otherwise is still a name that is there: the set replacing
// it goes through the whole replacement and takes the name as given.
TEST_F(NewMapPlaceTest, ANameThereUnderAnotherSpellingIsReplacedWhole) {
  int64_t listings = 0;
  bool ok = false;
  (void)Create("HP.SF", 3.25, listings, ok);
  ASSERT_TRUE(ok);
  const std::vector<teststeps::TStep> steps = Create("hp.sf", 9.5, listings, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Renames(steps).size(), 4u);  // the build's ".sf" to the mark, its files onto the names found
  const auto files = DirFiles();
  EXPECT_EQ(files.size(), 3u);
  EXPECT_TRUE(files.count("hp.sf") && files.count("hp.mf") && files.count("hp.hf"));
  EXPECT_EQ(FirstHeight("hp.sf"), 9.5);
  // Besides those of a replacement, the one that finds the other spelling.
  EXPECT_LE(listings, 6);
}

// Names there as spelled are found by their stat alone; the folder is
// listed, once, only for those that are not, and only for the first
// ListedFor names (the others, names made after those, are then found by
// the listing too, and otherwise only as spelled).
TEST(FindFilesIn, ListsTheFolderOnlyForNamesNotThereAsSpelled) {
  const std::string dir = sys::TempDir() + "/ls_findfiles_" + std::to_string(getpid());
  std::filesystem::remove_all(sys::ToSystemPath(dir));
  ASSERT_TRUE(sys::CreateDir(dir));
  for (const char* n : {"a.sf", "b.MF", "c.hf"}) ASSERT_TRUE(sys::WriteWholeFile(dir + "/" + n, "x"));
  ASSERT_TRUE(sys::CreateDir(dir + "/d.sf"));
  struct TCase {
    std::vector<std::string> Names;
    std::vector<std::string> Found;
    bool Listed;
    size_t ListedFor = SIZE_MAX;
    std::vector<bool> Taken = {};  // when given: something there as spelled
  };
  const TCase cases[] = {
      {{"a.sf", "c.hf"}, {"a.sf", "c.hf"}, false},
      {{"a.sf", "d.sf"}, {"a.sf", ""}, false, SIZE_MAX, {true, true}},  // a folder is there as spelled: no file
      {{"a.sf", "b.mf"}, {"a.sf", "b.MF"}, true},
      {{"A.SF", "x.sf", "c.hf"}, {"a.sf", "", "c.hf"}, true},
      {{"a.sf", "B.MF", "x.sf"}, {"a.sf", "", ""}, false, 1, {true, false, false}},
      {{"A.SF", "B.mf"}, {"a.sf", "b.MF"}, true, 1},
  };
  for (const TCase& c : cases) {
    const int64_t before = gListingCalls;
    const sys::FilesInDir f = sys::FindFilesIn(dir, c.Names, c.ListedFor);
    EXPECT_EQ(f.Found, c.Found) << c.Names[1];
    EXPECT_EQ(gListingCalls > before, c.Listed) << c.Names[1];
    if (!c.Taken.empty()) {
      EXPECT_EQ(f.Taken, c.Taken) << c.Names[1];
    }
  }
  std::filesystem::remove_all(sys::ToSystemPath(dir));
}

}  // namespace
