// Saves from work copies killed at any point: when the map is next opened
// its three files are the old set or the new one, whole, and never a
// mixture; no temporary or mark is left behind.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <random>

#include "killed_lock.h"
#include "landscribe/mapstore/child_limit.h"
#include "platform/sys/filesteps.h"
#include "map_fixture.h"

namespace {

struct TSet {
  std::string sf, mf, hf;
  bool operator==(const TSet& o) const { return sf == o.sf && mf == o.mf && hf == o.hf; }
};

int32_t gKillAt = 0;
void KillAtStep(int32_t Step) {
  if (Step == gKillAt) raise(SIGKILL);
}

// The steps of the file layer in one folder, counted; the process is killed
// before the gKillAtFile-th (none when 0).
std::string gStepDir;
std::vector<std::string> gStepPaths;
size_t gKillAtFile = 0;
bool KillAtFileStep(sys::FileStep, const std::string& SystemPath) {
  if (SystemPath.rfind(gStepDir, 0) != 0) return true;
  gStepPaths.push_back(SystemPath);
  if (gStepPaths.size() == gKillAtFile) raise(SIGKILL);
  return true;
}

class KillSaveTest : public MapDirTest {
 protected:
  void SetUp() override {
    MapDirTest::SetUp();
    std::vector<TSfRawObject> objs;
    for (int i = 0; i < 300; ++i) objs.push_back(MakeObj("31110000", '2', Line(20, i), "9:xxxx/"));
    WriteMap("k", objs);
  }
  TSet Files() const {
    TSet s;
    EXPECT_TRUE(sys::ReadWholeFile(Path("k.sf"), s.sf));
    EXPECT_TRUE(sys::ReadWholeFile(Path("k.mf"), s.mf));
    EXPECT_TRUE(sys::ReadWholeFile(Path("k.hf"), s.hf));
    return s;
  }
  // Rewrites objects 1..300 in place as variant k: code, metric and
  // attribute line of the same sizes, so that each of the three files
  // differs between the variants and nothing grows.
  bool Edit(int k) {
    std::vector<TPointDouble> p(20);
    int32_t c[1] = {20};
    for (int32_t n = 1; n <= 300; ++n) {
      for (int i = 0; i < 20; ++i) p[size_t(i)] = TPointDouble{double(i + k), double(n)};
      if (!sf_->GetNumbObject(n) || !sf_->SetCharCode(k ? "32220000" : "31110000") || !sf_->SetMetric(p.data(), c, 1) ||
          !sf_->SetAttribLine(k ? "9:bbbb/" : "9:aaaa/"))
        return false;
    }
    return true;
  }
  bool Save() { return sf_->SaveToFile(Path("k.sf").c_str()); }
  // Opens the map (which settles an interrupted replacement), reads every
  // object, closes it and returns the files.
  TSet Settled() { return Settled("k.sf", 300); }
  TSet Settled(const std::string& Name, int Objects) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    EXPECT_TRUE(sf->Open(Path(Name).c_str(), false, err));
    int n = 0;
    EXPECT_TRUE(sf->Reset());
    while (sf->GetNextObject()) ++n;
    EXPECT_EQ(n, Objects);
    sf->Close();
    FreeSFFile(sf);
    const TMapFileNames m = MapFileNames(Path(Name));
    for (const std::string& f : {m.SF + ".sav~", m.MF + ".sav~", m.HF + ".sav~", m.SF + ".swap~", m.SF + ".built~"})
      EXPECT_FALSE(sys::FileExists(f)) << f;
    return Set(Name);
  }
  TSet Set(const std::string& Name) const {
    const TMapFileNames m = MapFileNames(Path(Name));
    TSet s;
    EXPECT_TRUE(sys::ReadWholeFile(m.SF, s.sf));
    EXPECT_TRUE(sys::ReadWholeFile(m.MF, s.mf));
    EXPECT_TRUE(sys::ReadWholeFile(m.HF, s.hf));
    return s;
  }
  // A new map "h.sf" of five height points at Z, built beside its name and
  // moved over the map there.
  bool BuildHeights(double Z) {
    T3DoubleCont xyz;
    for (int i = 0; i < 5; ++i) xyz.AddVal(TXYZ{double(i), double(2 * i), Z});
    return CreateHeightPointsMap(sf_, "12500000", &xyz, Path("h.sf"));
  }
  // The maps BuildHeights(1) and (2) make, in A and B; the map left is A.
  void Heights(TSet& A, TSet& B) {
    ASSERT_TRUE(BuildHeights(2));
    B = Set("h.sf");
    ASSERT_TRUE(BuildHeights(1));
    A = Set("h.sf");
    ASSERT_FALSE(A == B);
  }
  // The two variants as saved.
  void Variants(TSet& a, TSet& b) {
    ASSERT_TRUE(OpenMap("k.sf", true));
    ASSERT_TRUE(Edit(0) && Save());
    a = Files();
    ASSERT_TRUE(Edit(1) && Save());
    b = Files();
    ASSERT_TRUE(Edit(0) && Save());
    ASSERT_TRUE(Files() == a);
    ASSERT_NE(a.sf, b.sf);
    ASSERT_NE(a.mf, b.mf);
    ASSERT_NE(a.hf, b.hf);
  }
};

// Killed after each step of the replacement: before the mark the old set
// stays (the temporaries are removed), from the mark on the new set is
// finished.
TEST_F(KillSaveTest, KilledAtEachStepIsUndoneOrFinishedAtTheNextOpen) {
  TSet a, b;
  Variants(a, b);
  for (int32_t step = 1; step <= 7; ++step) {
    ASSERT_TRUE(Edit(0) && Save());
    ASSERT_TRUE(Edit(1));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      gKillAt = step;
      MapReplaceHook = KillAtStep;
      Save();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << step;
    // The killed save left a mixture or pieces on disk from step 5 on.
    if (step >= 5) {
      EXPECT_TRUE(sys::FileExists(Path("k.sf.swap~"))) << step;
    }
    const TSet got = Settled();
    EXPECT_TRUE(got == (step < 4 ? a : b)) << "killed after step " << step;
  }
  sf_->Close();
}

// A new map built beside a map of its name and moved over it, killed after
// each step of the move (4 the build's ".sf" renamed to the mark's name,
// 5-7 the ".mf", the ".hf" and last the ".sf" each put in its file's
// place): before the mark the old map stays, from it on the next open puts
// the new one in place; and a mark of a move whose names were cut short is
// no point of no return. Nothing of the move is left.
TEST_F(KillSaveTest, ABuildKilledWhileMovedOverItsNameIsUndoneOrFinished) {
  const auto build = [&](double Z) { return BuildHeights(Z); };
  TSet a, b;
  ASSERT_NO_FATAL_FAILURE(Heights(a, b));
  for (int32_t step = 4; step <= 8; ++step) {
    ASSERT_TRUE(Set("h.sf") == a) << step;
    if (step == 8) {
      // A mark cut short while its names were written: no file was put.
      ASSERT_TRUE(sys::WriteWholeFile(Path("h.sf.swap~"), "h.sf$$$.sf\nh.sf$$"));
      ASSERT_TRUE(killedlock::Leave(Path("h.sf")));
    } else {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        gKillAt = step;
        MapReplaceHook = KillAtStep;
        (void)build(2);  // killed in it
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << step;
      // The build's ".sf" stands under the mark's name until it is put last.
      EXPECT_EQ(sys::FileExists(Path("h.sf.built~")), step < 7) << step;
      EXPECT_FALSE(sys::FileExists(Path("h.sf.swap~"))) << step;
    }
    const TSet got = Settled("h.sf", 5);
    EXPECT_TRUE(got == (step == 8 ? a : b)) << "killed after step " << step;
    if (got == b) {
      ASSERT_TRUE(build(1));
    }
    for (const char* f : {"h.sf$$$.sf", "h.sf$$$.mf", "h.sf$$$.hf"}) EXPECT_FALSE(sys::FileExists(Path(f))) << step << " " << f;
  }
}

// The same move killed before each step the file layer takes in the folder
// (each file made, written or renamed; a rename that follows the removal of
// the file it replaces is killed between the two): the next open finds the
// old map whole up to the rename that makes the mark, the new one whole
// from it on, and then nothing of the build left.
TEST_F(KillSaveTest, ABuildKilledBeforeEachFileStepLeavesOneWholeMap) {
  const auto build = [&](double Z) { return BuildHeights(Z); };
  TSet a, b;
  ASSERT_NO_FATAL_FAILURE(Heights(a, b));
  const std::string sf = sys::ToSystemPath(Path("h.sf"));
  gStepDir = sf.substr(0, sf.rfind('/') + 1);
  // One build over the map, counted: where its mark is made.
  gStepPaths.clear();
  gKillAtFile = 0;
  sys::FileStepHook = KillAtFileStep;
  const bool counted = build(2);
  sys::FileStepHook = nullptr;
  ASSERT_TRUE(counted);
  const std::vector<std::string> steps = gStepPaths;
  size_t mark = 0;
  for (size_t i = 0; i < steps.size(); ++i)
    if (steps[i] == sf + ".built~") mark = i + 1;
  ASSERT_GT(mark, 0u);
  ASSERT_EQ(steps.back(), sf);  // the ".sf" is put last
  ASSERT_TRUE(build(1));
  for (size_t k = 1; k <= steps.size(); ++k) {
    ASSERT_TRUE(Set("h.sf") == a) << k;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      gStepPaths.clear();
      gKillAtFile = k;
      sys::FileStepHook = KillAtFileStep;
      (void)build(2);  // killed in it
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << k;
    const TSet got = Settled("h.sf", 5);
    EXPECT_TRUE(got == (k <= mark ? a : b)) << "killed before step " << k << " " << steps[k - 1];
    if (k > mark) {
      for (const char* f : {"h.sf$$$.sf", "h.sf$$$.mf", "h.sf$$$.hf"})
        EXPECT_FALSE(sys::FileExists(Path(f))) << k << " " << f;
    }
    // A build killed before its mark leaves its own files, which the next
    // build of the name makes anew.
    ASSERT_TRUE(build(1));
    for (const char* f : {"h.sf$$$.sf", "h.sf$$$.mf", "h.sf$$$.hf", "h.sf.built~", "h.sf.lock~"})
      EXPECT_FALSE(sys::FileExists(Path(f))) << k << " " << f;
  }
}

// A child saving the two variants in turn is killed after a random time,
// many times: each time the next open finds one variant whole.
TEST_F(KillSaveTest, SavesKilledAtRandomTimesLeaveOneWholeSet) {
  TSet a, b;
  Variants(a, b);
  // The kills fall anywhere in the first three rounds of edits and saves.
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(Edit(1) && Save() && Edit(0) && Save());
  const int64_t cycle =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count() / 2;
  std::mt19937 rng(66);
  int sawA = 0, sawB = 0;
  for (int round = 0; round < 400 && (round < 100 || sawA == 0 || sawB == 0); ++round) {
    // The child tells when its first save is done, so that on a busy
    // machine the kills still fall among the saves.
    int status = -1;
    const bool killed =
        KillWhileSaving(useconds_t(rng() % uint64_t(3 * cycle + 1)), &status, [&](const std::function<void()>& Ready) {
          if (Edit(1)) Save();
          Ready();
          for (int k = 0;; k ^= 1)
            if (Edit(k)) Save();
        });
    ASSERT_NE(status, -1) << round;
    ASSERT_TRUE(killed) << round << ": the child was not killed among its saves, " << status;
    const TSet got = Settled();
    if (got == a) {
      ++sawA;
    } else if (got == b) {
      ++sawB;
    } else {
      ADD_FAILURE() << "round " << round << ": a mixed or damaged set";
      break;
    }
  }
  EXPECT_GT(sawA, 0);
  EXPECT_GT(sawB, 0);
  sf_->Close();
}

// The mark and the temporaries are named after the map's files as the
// folder spells them and looked for as spelled; a map opened by another
// spelling than its files' has its folder listed, which finds them under
// any spelling: with the mark the new set is finished, without it the
// temporaries go and the old set stays.
TEST_F(KillSaveTest, LeftoversSpelledOtherwiseAreSettledAtTheNextOpen) {
  TSet a, b;
  Variants(a, b);
  sf_->Close();
  for (const char* f : {"sf", "mf", "hf"})
    std::filesystem::rename(sys::ToSystemPath(Path(std::string("k.") + f)),
                            sys::ToSystemPath(dir_) + "/K." + f);
  for (bool mark : {true, false}) {
    ASSERT_TRUE(Files() == a);
    ASSERT_TRUE(sys::WriteWholeFile(Path("K.SF.SAV~"), b.sf));
    ASSERT_TRUE(sys::WriteWholeFile(Path("k.Mf.sav~"), b.mf));
    ASSERT_TRUE(sys::WriteWholeFile(Path("k.hf.SAV~"), b.hf));
    if (mark) {
      ASSERT_TRUE(sys::WriteWholeFile(Path("K.sf.Swap~"), ""));
    }
    ASSERT_TRUE(killedlock::Leave(Path("k.sf")));
    EXPECT_TRUE(Settled() == (mark ? b : a)) << mark;
    if (mark) {
      // Back to the old set for the round without the mark.
      ASSERT_TRUE(sys::WriteWholeFile(Path("k.sf"), a.sf) && sys::WriteWholeFile(Path("k.mf"), a.mf) &&
                  sys::WriteWholeFile(Path("k.hf"), a.hf));
    }
  }
}

}  // namespace
