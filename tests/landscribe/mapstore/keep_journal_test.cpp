// The rollback journal of a kept map: each byte a command overwrites is
// recorded once, before the write that replaces it; a process stopped at any
// step of the command leaves working files and a journal that go back to the
// state at the keep (unsaved edits included); a record cut short is ignored;
// a journal that is not the files' own is refused and never written from.
// A process killed at step K is stood in for by refusing every step from K
// on: nothing after it reaches the disk, as nothing after a kill does.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <tuple>

#include "file_facts.h"
#include "file_steps.h"
#include "killed_lock.h"
#include "landscribe/kernel/RefusalText.h"
#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/mapstore/read_objects.h"
#include "map_fixture.h"
#include "platform/sys/filesteps.h"
#include "platform/ui/interaction.h"

namespace {

// Refuses every step of the file layer from the K-th on (0: none), counting
// them all.
struct TStopAt {
  explicit TStopAt(int64_t K) {
    k = K;
    n = 0;
    sys::FileStepHook = &Hook;
  }
  ~TStopAt() { sys::FileStepHook = nullptr; }
  static bool Hook(sys::FileStep, const std::string&) { return ++n < k || k == 0; }
  static inline int64_t k = 0, n = 0;
};

// Ends the process (SIGKILL) before its kill-th step on disk (0: never),
// counting them all.
struct TKilledAtStep {
  static bool Hook(sys::FileStep, const std::string&) {
    if (++steps == kill) ::kill(::getpid(), SIGKILL);
    return true;
  }
  static inline int64_t steps = 0, kill = 0;
};

class JournalTest : public MapDirTest {
 protected:
  TSFFile& Map() { return *static_cast<TSFFile*>(sf_); }
  // After a pass that kept the open map: its journal keeps no byte twice,
  // and the files go back to Before both ways, put back by the map itself
  // and, the map left as a killed program leaves it, by the journal.
  void ExpectEachByteOnceAndBothWaysBack(const std::string& Before) {
    auto recs = Records(Map().KeepFileName());
    std::sort(recs.begin(), recs.end());
    for (size_t r = 1; r < recs.size(); ++r)
      if (std::get<0>(recs[r]) == std::get<0>(recs[r - 1])) {
        ASSERT_LE(std::get<2>(recs[r - 1]), std::get<1>(recs[r])) << "file " << std::get<0>(recs[r]);
      }
    ExpectBothWaysBack(Before);
  }
  void ExpectBothWaysBack(const std::string& Before) {
    const TLeft left = Leave();
    ASSERT_TRUE(Map().RestoreKept());
    EXPECT_TRUE(SetBytes(Map().WorkingFileName()) == Before);
    sf_->Close();
    Abandon(left);
    EXPECT_EQ(RollBackJournal(left.SF), TRollBack::Done);
    EXPECT_TRUE(SetBytes(left.SF) == Before);
  }
  void MakeMap(const std::string& name, int n) {
    std::vector<TSfRawObject> objs;
    for (int i = 0; i < n; ++i) objs.push_back(MakeObj("31110000", '2', Line(40, i), "9:x" + std::to_string(i) + "/"));
    WriteMap(name, objs);
  }
  // The map "k.sf" of N lines of two points on its work copies; the working
  // files' bytes.
  std::string OpenShortLines(int N) {
    std::vector<TSfRawObject> objs;
    for (int i = 0; i < N; ++i) objs.push_back(MakeObj("31110000", '2', Line(2, i)));
    WriteMap("k.sf", objs);
    EXPECT_TRUE(OpenMap("k.sf", true));
    return SetBytes(Map().WorkingFileName());
  }
  // The map "k.sf" on its work copies with an unsaved edit; the working
  // files' bytes then.
  std::string OpenEdited() {
    MakeMap("k.sf", 1500);
    EXPECT_TRUE(OpenMap("k.sf", true));
    EXPECT_TRUE(sf_->GetNumbObject(2) && sf_->SetHaracterByName("edited", "9"));
    return SetBytes(Map().WorkingFileName());
  }
  // Rewrites every metric and a few attribute lines (some grow and move),
  // deletes one object, appends some, with writes deferred on Deferred.
  void Command(bool Deferred) {
    if (Deferred) Map().BeginDeferredWrites();
    ASSERT_TRUE(sf_->Reset());
    TPolyMetric m;
    int k = 0;
    while (sf_->GetNextObject()) {
      if (!GetObjMetric(sf_, m)) return;
      for (int i = 1; i <= m.CountPoints(); ++i) {
        TPointDouble p = m.GetMetricVal(i);
        m.SetMetricVal(i, TPointDouble{p.X + 1000, p.Y - 7});
      }
      if (!SetObjMetric(sf_, m)) return;
      if (++k % 300 == 0 && !sf_->SetHaracterByName(std::string(300, 'z').c_str(), "9")) return;
    }
    if (!sf_->DelNumbObject(3)) return;
    T3DoubleCont xyz;
    for (int i = 0; i < 500; ++i) xyz.AddVal(TXYZ{double(i), 1, 2});
    if (!sf_->AddNewHeightPointObjects("125", &xyz)) return;
    if (Deferred && !Map().EndDeferredWrites()) return;
  }
  // What a process killed now leaves: the working files as they are, and
  // the journal. The files go on under the name "c$$$" beside (linked, so
  // that they stay the very files the journal names); Abandon, once the map
  // object is closed (its close writes what a killed process never wrote,
  // and deletes the work copies' names), puts back the bytes they had and
  // the journal. Its ".sf".
  struct TLeft {
    std::string SF;
    std::string Bytes[3];
    bool Journal = false;
    std::string JournalBytes;
  };
  TLeft Leave() {
    const TMapFileNames w = MapFileNames(Map().WorkingFileName()), c = MapFileNames(Path("c$$$.sf"));
    TLeft l;
    l.SF = c.SF;
    for (int f = 0; f < 3; ++f) {
      const std::string& from = f == 0 ? w.SF : f == 1 ? w.MF : w.HF;
      const std::string& to = f == 0 ? c.SF : f == 1 ? c.MF : c.HF;
      std::filesystem::remove(sys::ToSystemPath(to));
      std::filesystem::create_hard_link(sys::ToSystemPath(from), sys::ToSystemPath(to));
      l.Bytes[f] = FileBytes(from);
    }
    l.Journal = sys::FileExists(Map().KeepFileName());
    if (l.Journal) l.JournalBytes = FileBytes(Map().KeepFileName());
    return l;
  }
  static void Abandon(const TLeft& L) {
    const TMapFileNames c = MapFileNames(L.SF);
    for (int f = 0; f < 3; ++f) {
      sys::File file;
      ASSERT_TRUE(file.Open(f == 0 ? c.SF : f == 1 ? c.MF : c.HF, sys::File::kReadWrite));
      ASSERT_TRUE(file.SetSize(int64_t(L.Bytes[f].size())) && file.WriteAt(0, L.Bytes[f].data(), L.Bytes[f].size()));
    }
    if (L.Journal) {
      ASSERT_TRUE(sys::WriteWholeFile(JournalName(L.SF), L.JournalBytes));
    }
  }
  // The map File (own files, opened as they are) as a process killed in a
  // command on it leaves it: an object recoded and one added, the journal
  // beside. The bytes of its files before the command.
  std::string KilledOnOwnFiles(const std::string& File) {
    EXPECT_TRUE(OpenMap(File));
    const std::string before = SetBytes(Path(File));
    // Each file as it was, with its write time, as a backup that keeps the
    // times holds it.
    const TMapFileNames n = MapFileNames(Path(File));
    for (int f = 0; f < 3; ++f) {
      const std::string& name = f == 0 ? n.SF : f == 1 ? n.MF : n.HF;
      kept_[f].Bytes = FileBytes(name);
      struct stat st {};
      EXPECT_EQ(::stat(sys::ToSystemPath(name).c_str(), &st), 0);
      kept_[f].Written = st.st_mtim;
    }
    EXPECT_TRUE(Map().BeginKeep());
    EXPECT_TRUE(sf_->GetNumbObject(1) && sf_->SetCharCode("777"));
    EXPECT_TRUE(sf_->AddNewObject(0) && sf_->SetCharCode("778") && sf_->SetLoc(1));
    const std::string name = Map().KeepFileName(), journal = FileBytes(name);
    EXPECT_TRUE(JournalHoldsACommand(Path(File)));
    // The journal stays the very file it was (linked aside while the close
    // idles and deletes it), its bytes as the command left them.
    const std::string held = sys::ToSystemPath(name) + ".held";
    std::filesystem::create_hard_link(sys::ToSystemPath(name), held);
    sf_->Close();
    sys::File j;
    EXPECT_TRUE(j.OpenSystemPath(held, sys::File::kReadWrite) && j.SetSize(int64_t(journal.size())) &&
                j.WriteAt(0, journal.data(), journal.size()));
    j.Close();
    std::filesystem::rename(held, sys::ToSystemPath(name));
    EXPECT_FALSE(SetBytes(Path(File)) == before);
    return before;
  }
  // The three files of Name put in their place anew, with the same bytes,
  // as a program saving a map writes it beside and renames it over.
  void ReplaceFiles(const std::string& Name) {
    const TMapFileNames n = MapFileNames(Name);
    for (const std::string* f : {&n.SF, &n.MF, &n.HF}) {
      ASSERT_TRUE(sys::WriteWholeFile(*f + ".new", FileBytes(*f)));
      ASSERT_TRUE(sys::MoveFile(*f + ".new", *f, true));
    }
  }
  // The runs the records of a journal hold, in the journal's order: (file,
  // start, end) each.
  static std::vector<std::tuple<int, int64_t, int64_t>> Records(const std::string& Journal) {
    std::vector<std::tuple<int, int64_t, int64_t>> r;
    const std::string j = FileBytes(Journal);
    for (size_t at = sizeof(TJournalHead); at + sizeof(TJournalRecord) <= j.size();) {
      TJournalRecord rec{};
      std::memcpy(&rec, j.data() + at, sizeof rec);
      if (at + sizeof rec + rec.Count > j.size() ||
          !ForEachJournalRun(rec, reinterpret_cast<const uint8_t*>(j.data() + at + sizeof rec),
                             [&](int64_t Start, const uint8_t*, int64_t Len) {
                               r.emplace_back(int(rec.File), Start, Start + Len);
                             }))
        break;
      at += sizeof rec + rec.Count;
    }
    return r;
  }
  // The files of the map KilledOnOwnFiles left, as they were before the
  // command, put back in place with their write times (a backup of that
  // state restored as "cp -p" restores it).
  void PutBackAsBefore(const std::string& File) {
    const TMapFileNames n = MapFileNames(Path(File));
    for (int f = 0; f < 3; ++f) {
      const std::string& name = f == 0 ? n.SF : f == 1 ? n.MF : n.HF;
      sys::File file;
      ASSERT_TRUE(file.Open(name, sys::File::kReadWrite));
      ASSERT_TRUE(file.SetSize(0) && file.WriteAt(0, kept_[f].Bytes.data(), kept_[f].Bytes.size()));
      file.Close();
      const struct timespec times[2] = {{0, UTIME_OMIT}, kept_[f].Written};
      ASSERT_EQ(::utimensat(AT_FDCWD, sys::ToSystemPath(name).c_str(), times, 0), 0);
    }
  }
  struct TKept {
    std::string Bytes;
    struct timespec Written {};
  } kept_[3];
  static TJournalHead Head(const std::string& J) {
    TJournalHead h{};
    std::memcpy(&h, J.data(), std::min(J.size(), sizeof h));
    return h;
  }
  // Where the command's records end in journal J.
  static size_t RecordsEnd(const std::string& J) {
    size_t at = sizeof(TJournalHead);
    for (TJournalRecord rec{}; at + sizeof rec <= J.size(); at += sizeof rec + rec.Count) {
      std::memcpy(&rec, J.data() + at, sizeof rec);
      if (rec.Tag != kJournalTag && rec.Tag != kJournalRunsTag) break;
    }
    return at;
  }
  static std::string Bytes(const void* P, size_t N) { return std::string(static_cast<const char*>(P), N); }
};

// Stopped at every step of a command (a spread of them), with plain and
// deferred writes: the files left go back to the state at the keep, the
// unsaved edit included, and the journal goes. Run through, the journal
// holds every byte overwritten once, and ending the keep leaves it idle.
TEST_F(JournalTest, AStopAtAnyStepGoesBackToTheKeep) {
  for (const bool deferred : {false, true}) {
    SCOPED_TRACE(deferred ? "deferred" : "plain");
    const std::string before = OpenEdited();
    int64_t steps = 0;
    {
      ASSERT_TRUE(Map().BeginKeep());
      TStopAt count(0);
      Command(deferred);
      steps = TStopAt::n;
      const auto recs = Records(Map().KeepFileName());
      EXPECT_GT(recs.size(), 10u);
      // No byte is kept twice.
      auto sorted = recs;
      std::sort(sorted.begin(), sorted.end());
      for (size_t k = 1; k < sorted.size(); ++k) {
        if (std::get<0>(sorted[k]) == std::get<0>(sorted[k - 1])) {
          EXPECT_LE(std::get<2>(sorted[k - 1]), std::get<1>(sorted[k])) << "file " << std::get<0>(sorted[k]);
        }
      }
    }
    const TLeft left = Leave();
    EXPECT_TRUE(JournalHoldsACommand(Map().WorkingFileName()));
    Map().EndKeep();
    // The journal stays for the next command, guarding nothing.
    EXPECT_FALSE(JournalHoldsACommand(Map().WorkingFileName()));
    EXPECT_FALSE(SetBytes(Map().WorkingFileName()) == before);
    sf_->Close();
    Abandon(left);
    const std::string c = left.SF;
    EXPECT_EQ(RollBackJournal(c), TRollBack::Done);
    EXPECT_TRUE(SetBytes(c) == before);
    EXPECT_FALSE(sys::FileExists(JournalName(c)));

    for (int64_t k = 1; k <= steps; k += std::max<int64_t>(1, steps / 16)) {
      SCOPED_TRACE("stopped at step " + std::to_string(k) + " of " + std::to_string(steps));
      EXPECT_EQ(OpenEdited(), before);
      ASSERT_TRUE(Map().BeginKeep());
      {
        TStopAt stop(k);
        Command(deferred);
      }
      const TLeft l = Leave();
      sf_->Close();
      Abandon(l);
      const std::string left = l.SF;
      const TRollBack r = RollBackJournal(left);
      EXPECT_TRUE(r == TRollBack::Done || r == TRollBack::None);
      EXPECT_TRUE(SetBytes(left) == before);
      EXPECT_FALSE(sys::FileExists(JournalName(left)));
      // Going back again finds nothing to do.
      EXPECT_EQ(RollBackJournal(left), TRollBack::None);
    }
  }
}

// What a kill can leave of the journal itself, and journals that are not
// the files' own.
TEST_F(JournalTest, JournalsLeftAsTheyAre) {
  struct TCase {
    const char* Name;
    // Changes the journal J (or the files of C) as the case has them.
    std::function<void(const std::string& J, const std::string& C, std::string& Left)> Damage;
    TRollBack Expect;
    bool Before;  // the files end as before the command (else as left)
  } cases[] = {
      {"whole", [](const std::string&, const std::string&, std::string&) {}, TRollBack::Done, true},
      {"last record cut short: its write never came",
       [](const std::string& J, const std::string&, std::string&) {
         // A record for the start of ".sf" whose bytes were never written
         // over the file, cut in the middle of them.
         std::string j = FileBytes(J);
         const std::vector<uint8_t> old(4000, 7);
         const TJournalRecord r = MakeJournalRecord(0, 0, old.data(), uint32_t(old.size()), Head(j).Serial);
         j.replace(RecordsEnd(j), sizeof r + 1000, Bytes(&r, sizeof r) + std::string(1000, 7));
         ASSERT_TRUE(sys::WriteWholeFile(J, j));
       },
       TRollBack::Done, true},
      {"a whole record of an earlier command after the last one",
       [](const std::string& J, const std::string&, std::string&) {
         std::string j = FileBytes(J);
         const std::vector<uint8_t> old(4000, 7);
         const TJournalRecord r = MakeJournalRecord(0, 0, old.data(), uint32_t(old.size()), Head(j).Serial - 1);
         j.replace(RecordsEnd(j), sizeof r + old.size(), Bytes(&r, sizeof r) + Bytes(old.data(), old.size()));
         ASSERT_TRUE(sys::WriteWholeFile(J, j));
       },
       TRollBack::Done, true},
      {"idle: the command's work stands",
       [](const std::string& J, const std::string& C, std::string& Left) {
         std::string j = FileBytes(J);
         j.replace(offsetof(TJournalHead, Sum), 8, std::string(8, '\0'));
         ASSERT_TRUE(sys::WriteWholeFile(J, j));
         Left = SetBytes(C);
       },
       TRollBack::None, false},
      {"head cut short: nothing was written",
       [](const std::string& J, const std::string& C, std::string& Left) {
         ASSERT_TRUE(sys::WriteWholeFile(J, std::string(kJournalMark, 5)));
         Left = SetBytes(C);
       },
       TRollBack::Done, false},
      {"not a journal (an old keep file)",
       [](const std::string& J, const std::string& C, std::string& Left) {
         ASSERT_TRUE(sys::WriteWholeFile(J, std::string(70000, 'q')));
         Left = SetBytes(C);
       },
       TRollBack::Refused, false},
      {"a whole record past the file's old end",
       [](const std::string& J, const std::string& C, std::string& Left) {
         std::string j = FileBytes(J);
         std::vector<uint8_t> page(65536, 7);
         const TJournalRecord r =
             MakeJournalRecord(2, int64_t(4000) * 65536, page.data(), uint32_t(page.size()), Head(j).Serial);
         j.insert(sizeof(TJournalHead), Bytes(&r, sizeof r) + Bytes(page.data(), page.size()));
         ASSERT_TRUE(sys::WriteWholeFile(J, j));
         Left = SetBytes(C);
       },
       TRollBack::Refused, false},
      {"another map's: a file was longer than these, and no record holds the bytes beyond",
       [](const std::string& J, const std::string& C, std::string& Left) {
         const TMapFileNames n = MapFileNames(C);
         const int64_t sizes[3] = {sys::FileSize(n.SF), sys::FileSize(n.MF), sys::FileSize(n.HF) + 10 * 65536};
         std::string j = FileBytes(J);
         const TJournalHead h = MakeJournalHead(sizes, Head(j).Serial, Head(j).File);
         j.replace(0, sizeof h, Bytes(&h, sizeof h));
         ASSERT_TRUE(sys::WriteWholeFile(J, j));
         Left = SetBytes(C);
       },
       TRollBack::Refused, false},
      {"the files saved over since: others in their place, even with the same bytes and sizes",
       [this](const std::string&, const std::string& C, std::string& Left) {
         ReplaceFiles(C);
         Left = SetBytes(C);
       },
       TRollBack::Refused, false},
      {"one file saved over since",
       [this](const std::string&, const std::string& C, std::string& Left) {
         const std::string mf = MapFileNames(C).MF;
         ASSERT_TRUE(sys::WriteWholeFile(mf + ".new", FileBytes(mf)));
         ASSERT_TRUE(sys::MoveFile(mf + ".new", mf, true));
         Left = SetBytes(C);
       },
       TRollBack::Refused, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string before = OpenEdited();
    ASSERT_TRUE(Map().BeginKeep());
    Command(false);
    const TLeft l = Leave();
    Map().EndKeep();
    sf_->Close();
    Abandon(l);
    const std::string left = l.SF;
    std::string asLeft = SetBytes(left);
    c.Damage(JournalName(left), left, asLeft);
    EXPECT_EQ(RollBackJournal(left), c.Expect);
    EXPECT_TRUE(SetBytes(left) == (c.Before ? before : asLeft));
    // Only a refused journal stays (for the person to be told).
    EXPECT_EQ(sys::FileExists(JournalName(left)), c.Expect == TRollBack::Refused);
  }
  // A journal without the files it was kept for goes.
  ASSERT_TRUE(sys::WriteWholeFile(Path("none$$$.sf.keep~"), "x"));
  EXPECT_EQ(RollBackJournal(Path("none$$$.sf")), TRollBack::None);
  EXPECT_FALSE(sys::FileExists(Path("none$$$.sf.keep~")));
}

// A command put back while its writes are still deferred: its pages never
// went out, nor did the records past the journal's front that guard them,
// which wait for the pages; the files are as at the keep, and putting back
// says so.
TEST_F(JournalTest, APutBackBeforeTheDeferredPagesGoOutIsWhole) {
  const std::string before = OpenEdited();
  TPolyMetric m;
  ASSERT_TRUE(sf_->GetNumbObject(2) && GetObjMetric(sf_, m));
  const TPointDouble first = m.GetMetricVal(1);
  ASSERT_TRUE(Map().BeginKeep());
  Map().BeginDeferredWrites();
  ASSERT_TRUE(sf_->Reset());
  while (sf_->GetNextObject()) {
    ASSERT_TRUE(GetObjMetric(sf_, m));
    for (int i = 1; i <= m.CountPoints(); ++i) m.SetMetricVal(i, TPointDouble{m.GetMetricVal(i).X + 5, 1});
    ASSERT_TRUE(SetObjMetric(sf_, m));
  }
  // Nothing of the command is in the files yet.
  EXPECT_TRUE(SetBytes(Map().WorkingFileName()) == before);
  EXPECT_TRUE(Map().RestoreKept());
  EXPECT_TRUE(SetBytes(Map().WorkingFileName()) == before);
  ASSERT_TRUE(sf_->GetNumbObject(2) && GetObjMetric(sf_, m));
  EXPECT_EQ(m.GetMetricVal(1).X, first.X);
}

// A pass over a whole map whose writes are deferred, as the whole-map
// utilities make one, holds what it needs to go back in memory that does not
// grow with the map (every object, every third, every third a point
// shorter, which leaves the old record's last point unwritten): a map ten
// times larger holds no more. Its journal keeps the bytes the pass
// overwrites and no others, none twice, not the bytes between the objects it
// rewrites; killed before the keep ends, the files go back whole from it;
// put back, too.
TEST_F(JournalTest, APassOverAWholeMapHoldsWhatDoesNotGrowWithTheMap) {
  struct TCase {
    const char* Name;
    int Every;
    bool Shorter;
  } cases[] = {
      {"every object", 1, false},
      {"every third object", 3, false},
      {"every third object a point shorter", 3, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int64_t held[2] = {0, 0};
    const int objects[2] = {3000, 30000};
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(std::to_string(objects[k]) + " objects");
      // Lines of 8 points: the journal's front holds the first few hundred
      // objects' records, each its own run, the rest are joined.
      std::vector<TSfRawObject> objs;
      for (int i = 0; i < objects[k]; ++i) objs.push_back(MakeObj("31110000", '2', Line(8, i)));
      WriteMap("k.sf", objs);
      ASSERT_TRUE(OpenMap("k.sf", true));
      const std::string before = SetBytes(Map().WorkingFileName());
      ASSERT_TRUE(Map().BeginKeep());
      Map().BeginDeferredWrites();
      ASSERT_TRUE(sf_->Reset());
      TPolyMetric m;
      std::vector<TPointDouble> p;
      for (int i = 0; sf_->GetNextObject(); ++i) {
        if (i % c.Every != 0) continue;
        ASSERT_TRUE(GetObjMetric(sf_, m));
        p.clear();
        for (int j = 1; j <= m.CountPoints() - (c.Shorter ? 1 : 0); ++j)
          p.push_back({m.GetMetricVal(j).X + 1000, m.GetMetricVal(j).Y - 7});
        const int32_t parts[1] = {int32_t(p.size())};
        ASSERT_TRUE(sf_->SetMetric(p.data(), parts, 1));
      }
      ASSERT_TRUE(Map().EndDeferredWrites());
      held[k] = Map().KeptRunsBytes();
      // What the pass wrote over: each rewritten object's record and the
      // points of its metric.
      const int64_t rewritten = (objects[k] + c.Every - 1) / c.Every;
      const int64_t points = 8 - (c.Shorter ? 1 : 0);
      int64_t kept[3] = {0, 0, 0};
      for (const auto& [file, from, to] : Records(Map().KeepFileName())) kept[file] += to - from;
      EXPECT_EQ(kept[0], rewritten * kSizeRecNew);
      EXPECT_EQ(kept[1], rewritten * (int64_t(sizeof(RecHeadNew)) + 16 * points));
      EXPECT_EQ(kept[2], 0);
      ExpectEachByteOnceAndBothWaysBack(before);
      std::filesystem::remove_all(sys::ToSystemPath(dir_));
      ASSERT_TRUE(sys::CreateDir(dir_));
    }
    EXPECT_GT(held[0], 0);
    EXPECT_LE(held[1], held[0]);
  }
}

// Runs that a pass cannot join as it goes (objects rewritten from the last
// back, every other one) past TSFFile::kHeldRuns of them are forgotten by
// memory, never widened: memory holds no more than that, the journal keeps
// the rewritten records' bytes and none between them, none twice, and the
// files go back whole, killed before the keep ends or put back.
TEST_F(JournalTest, RunsPastTheBudgetAreForgottenNotWidened) {
  const int n = int(2 * TSFFile::kHeldRuns) + 200;
  const std::string before = OpenShortLines(n);
  ASSERT_TRUE(Map().BeginKeep());
  Map().BeginDeferredWrites();
  for (int32_t rec = n; rec >= 1; rec -= 2) ASSERT_TRUE(sf_->GetNumbObject(rec) && sf_->SetCharCode("555"));
  ASSERT_TRUE(Map().EndDeferredWrites());
  EXPECT_LE(Map().KeptRunsBytes(), int64_t(TSFFile::kHeldRuns * sizeof(std::pair<int64_t, int64_t>)));
  int64_t kept = 0;
  for (const auto& [file, from, to] : Records(Map().KeepFileName())) {
    EXPECT_EQ(file, 0);
    // Within one record (a record across a page's end is kept in two).
    EXPECT_EQ((from - kSizeHeadSF) / kSizeRecNew, (to - 1 - kSizeHeadSF) / kSizeRecNew);
    kept += to - from;
  }
  EXPECT_EQ(kept, int64_t((n + 1) / 2) * kSizeRecNew);
  ExpectEachByteOnceAndBothWaysBack(before);
}

// A command that comes back to bytes whose run memory has forgotten keeps
// them again, as they are then (the command's own): the header written
// whole, then enough records that its run is forgotten, then a few of its
// bytes again (the extent an object widened), so that part of it is held
// once more, then the header whole again, which reaches bytes held in
// memory and bytes only the journal's file holds. Its records overlap, and
// they go back from the last to the first: the files are as at the keep
// both ways (put back in the journal's order they would end with the
// command's first header).
TEST_F(JournalTest, BytesKeptAgainAfterTheirRunIsForgottenGoBackToTheKeep) {
  const int n = int(2 * TSFFile::kHeldRuns) + 100;
  const std::string before = OpenShortLines(n);
  BaseSFType h{};
  ASSERT_TRUE(sf_->GetSFHdr(h));
  ASSERT_TRUE(Map().BeginKeep());
  std::memcpy(h.Name, "first", 6);
  ASSERT_TRUE(sf_->SetSFHdr(h));
  // Deferred, as a pass writes them: a run each, not whole pages.
  Map().BeginDeferredWrites();
  for (int32_t rec = 1; rec <= n; rec += 2) ASSERT_TRUE(sf_->GetNumbObject(rec) && sf_->SetCharCode("555"));
  ASSERT_TRUE(Map().EndDeferredWrites());
  TPolyMetric m;
  ASSERT_TRUE(sf_->GetNumbObject(2) && GetObjMetric(sf_, m));
  m.SetMetricVal(1, TPointDouble{-1e6, -1e6});
  ASSERT_TRUE(SetObjMetric(sf_, m));
  ASSERT_TRUE(Map().WriteChangedHeader());
  ASSERT_TRUE(sf_->GetSFHdr(h));
  std::memcpy(h.Name, "second", 7);
  std::memcpy(h.NameSity, "second", 7);
  ASSERT_TRUE(sf_->SetSFHdr(h));
  // The header's bytes are in three records that overlap.
  int header = 0;
  for (const auto& [file, from, to] : Records(Map().KeepFileName())) header += file == 0 && from < kSizeHeadSF;
  EXPECT_GE(header, 3);
  ExpectBothWaysBack(before);
}

// A write into the journal refused in the middle of a pass that rewrites a
// whole map (its records waiting in memory filled, and going out before the
// next object's): no write into the map's files is made after it, neither
// of the pages whose records it held nor of any later one, though the
// journal takes the next write again; the map says that a write failed,
// naming the journal and the reason; the files go back to the state before
// the command, put back or from the journal a kill leaves.
TEST_F(JournalTest, AJournalWriteRefusedInAPassStopsItsWrites) {
  std::vector<TSfRawObject> objs;
  for (int i = 0; i < 6000; ++i) objs.push_back(MakeObj("31110000", '2', Line(40, i)));
  WriteMap("k.sf", objs);
  ASSERT_TRUE(OpenMap("k.sf", true));
  const std::string before = SetBytes(Map().WorkingFileName());
  ASSERT_TRUE(Map().BeginKeep());
  {
    // The first write makes the journal's front; the second is the first
    // of the records that wait in memory.
    teststeps::TJournalWriteRefused refused(2);
    Map().BeginDeferredWrites();
    ASSERT_TRUE(sf_->Reset());
    TPolyMetric m;
    int failed = 0;
    while (sf_->GetNextObject()) {
      ASSERT_TRUE(GetObjMetric(sf_, m));
      for (int i = 1; i <= m.CountPoints(); ++i) m.SetMetricVal(i, TPointDouble{m.GetMetricVal(i).X + 3, 1});
      failed += !SetObjMetric(sf_, m);
    }
    (void)Map().EndDeferredWrites();  // the pages left, if any, are refused: the keep says so below
    ASSERT_GE(teststeps::TJournalWriteRefused::journal, 2);
    EXPECT_GT(failed, 0);
    EXPECT_EQ(teststeps::TJournalWriteRefused::after, 0);
  }
  EXPECT_TRUE(Map().KeptWriteFailed());
  EXPECT_EQ(Map().KeptWriteRefusal().rfind(Map().KeepFileName() + " — ", 0), 0u) << Map().KeptWriteRefusal();
  ExpectBothWaysBack(before);
}

// The check is the test build's (built with the sanitizers).
#ifdef LS_CHECK_GUARDED_WRITES
// Deferred pages go out after the records that guard their bytes, which
// wait in memory past the journal's front: the test build ends the process
// at pages that would reach the work copies first, as a change that wrote
// them before the records would; written in their order, nothing ends it.
TEST_F(JournalTest, PagesGoingOutBeforeTheirRecordsEndTheTestBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  (void)OpenEdited();  // its bytes are not wanted here
  const auto rewrite = [this] {
    Map().BeginDeferredWrites();
    TPolyMetric m;
    if (!sf_->Reset()) return false;
    while (sf_->GetNextObject()) {
      if (!GetObjMetric(sf_, m)) return false;
      for (int i = 1; i <= m.CountPoints(); ++i) m.SetMetricVal(i, TPointDouble{m.GetMetricVal(i).X + 5, 1});
      if (!SetObjMetric(sf_, m)) return false;
    }
    return true;
  };
  EXPECT_DEATH(
      {
        if (Map().BeginKeep() && rewrite()) {
          Map().WriteBeforeItsRecordOnce = true;
          (void)Map().EndDeferredWrites();  // the process ends in it
        }
      },
      "a write into .*reaches the file while records of the journal .* wait in memory.*the caller:.*TestBody");
  ASSERT_TRUE(Map().BeginKeep());
  ASSERT_TRUE(rewrite());
  EXPECT_TRUE(Map().EndDeferredWrites());
  // The records past the front went out, before the pages.
  const std::vector<std::tuple<int, int64_t, int64_t>> records = Records(Map().KeepFileName());
  EXPECT_GT(RecordsEnd(FileBytes(Map().KeepFileName())), size_t(256) << 10);
  EXPECT_FALSE(records.empty());
  Map().EndKeep();
}
#endif

// Going back stopped half way (a process killed while it goes back) leaves
// the journal, and the next try goes back whole.
TEST_F(JournalTest, GoingBackStoppedHalfWayIsDoneAgain) {
  const std::string before = OpenEdited();
  ASSERT_TRUE(Map().BeginKeep());
  Command(false);
  const TLeft l = Leave();
  Map().EndKeep();
  sf_->Close();
  Abandon(l);
  const std::string left = l.SF;
  {
    TStopAt stop(6);
    EXPECT_EQ(RollBackJournal(left), TRollBack::Failed);
  }
  EXPECT_TRUE(sys::FileExists(JournalName(left)));
  EXPECT_FALSE(SetBytes(left) == before);
  EXPECT_EQ(RollBackJournal(left), TRollBack::Done);
  EXPECT_TRUE(SetBytes(left) == before);
}

// A put back by the map itself (after Esc, or a failure) whose write a
// device refuses half way, the write and its second try (a stick failing, a
// full disk): the files hold part of the put back, and the journal, the one
// thing that can finish it, stays guarding the command. The map takes no
// further write or keep and says why; its close leaves the journal and the
// files it guards, and a fresh map object, as after a restart, opening the
// map puts the files back byte for byte. On the map's own files and on its
// work copies (the unsaved edit included), taken as the window's open takes
// copies left beside a journal.
TEST_F(JournalTest, APutBackRefusedHalfWayIsFinishedAtTheNextOpen) {
  for (const bool copies : {false, true}) {
    SCOPED_TRACE(copies ? "work copies" : "own files");
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
    ASSERT_TRUE(sys::CreateDir(dir_));
    std::string before;
    if (copies) {
      before = OpenEdited();
    } else {
      MakeMap("k.sf", 1500);
      ASSERT_TRUE(OpenMap("k.sf"));
      before = SetBytes(Path("k.sf"));
    }
    const std::string working = Map().WorkingFileName(), journal = Map().KeepFileName();
    ASSERT_TRUE(Map().BeginKeep());
    Command(true);
    std::string refusedPath;
    {
      // The put back cuts the three files back to their lengths, then
      // writes: the second of its writes is refused, and so is its second
      // try.
      teststeps::TRefusedStep refused(sys::ToSystemPath(dir_), 5, true);
      EXPECT_FALSE(Map().RestoreKept());
      ASSERT_TRUE(refused.TriedAgain()) << refused.RefusedText();
      EXPECT_EQ(refused.Steps()[4].Kind, sys::FileStep::Write) << refused.RefusedText();
      EXPECT_GT(refused.Count(), 7);  // the put back wrote on after the refusal
      refusedPath = refused.RefusedPath();
    }
    const std::string left = SetBytes(working);
    EXPECT_FALSE(left == before);
    EXPECT_TRUE(JournalHoldsACommand(working));
    EXPECT_EQ(Map().PutBackFailure(), sys::FromSystemPath(refusedPath) + " — " + RefusalReason(ENOSPC));
    // Nothing more goes into the map, nor does a command start on it.
    EXPECT_FALSE(Map().BeginKeep());
    ASSERT_TRUE(sf_->GetNumbObject(1));
    EXPECT_FALSE(sf_->SetCharCode("999"));
    EXPECT_TRUE(SetBytes(working) == left);
    sf_->Close();
    EXPECT_TRUE(JournalHoldsACommand(working));
    EXPECT_TRUE(SetBytes(working) == left);
    ISFFile* fresh = nullptr;
    CreateSFFile(fresh);
    int32_t err = 0;
    auto* map = static_cast<TSFFile*>(fresh);
    ASSERT_TRUE(copies ? map->OpenOnCopy(Path("k.sf").c_str(), std::string(), working, err)
                       : map->Open(Path("k.sf").c_str(), false, err))
        << err;
    EXPECT_FALSE(sys::FileExists(journal));
    EXPECT_TRUE(SetBytes(working) == before);
    EXPECT_EQ(ReadObjects(fresh).size(), 1500u);
    FreeSFFile(fresh);
  }
}

// A command put back by the map itself (after Esc, or a failure) that takes
// longer than the journal's slack after the command's last write (a map of
// 10^6 objects on a USB stick), and is killed half way: the next open puts
// the files back all the same, the put back having kept the journal's times
// up with its writes, as the put back at an open does.
TEST_F(JournalTest, APutBackKilledPastTheSlackGoesBackAtTheNextOpen) {
  using filefacts::TChangedWorld;
  // The child: the command on the map's own files, then the put back,
  // which ends the child at its Kill-th step on disk (0: never). It writes
  // when the put back began, and how many steps it took.
  const auto child = [this](int64_t Kill) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (!OpenMap("k.sf") || !Map().BeginKeep()) _exit(2);
      Command(false);
      const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
      };
      // The file system's clock is coarse: the command's last stamp lies
      // well before the put back's moment, its first write well after.
      usleep(30000);
      if (!sys::WriteWholeFile(Path("began"), std::to_string(now()))) _exit(3);
      usleep(30000);
      TKilledAtStep::kill = Kill;
      sys::FileStepHook = &TKilledAtStep::Hook;
      const bool back = Map().RestoreKept();
      sys::FileStepHook = nullptr;
      _exit(sys::WriteWholeFile(Path("steps"), std::to_string(TKilledAtStep::steps)) && back ? 0 : 3);
    }
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    std::string told;
    EXPECT_TRUE(Kill != 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
    EXPECT_TRUE(Kill == 0 || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) << status;
    int64_t began = 0, steps = 0;
    if (sys::ReadWholeFile(Path("began"), told)) began = std::atoll(told.c_str());
    if (Kill == 0 && sys::ReadWholeFile(Path("steps"), told)) steps = std::atoll(told.c_str());
    return std::make_pair(began, steps);
  };
  MakeMap("k.sf", 300);
  const std::string before = SetBytes(Path("k.sf"));
  const int64_t steps = child(0).second;
  ASSERT_GE(steps, 4);
  EXPECT_TRUE(SetBytes(Path("k.sf")) == before);
  for (const int64_t kill : {steps / 2, steps - 1}) {
    SCOPED_TRACE("killed at step " + std::to_string(kill) + " of " + std::to_string(steps));
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
    ASSERT_TRUE(sys::CreateDir(dir_));
    MakeMap("k.sf", 300);
    const int64_t began = child(kill).first;
    ASSERT_NE(began, 0);
    ASSERT_TRUE(JournalHoldsACommand(Path("k.sf")));
    EXPECT_FALSE(SetBytes(Path("k.sf")) == before);
    {
      // The put back began ten seconds after the command's last write.
      TChangedWorld world(sys::ToSystemPath(dir_), {false, true, 0, 0, 0, 0, false, began, 10 * 1000000000ll});
      EXPECT_EQ(RollBackJournal(Path("k.sf")), TRollBack::Done);
    }
    EXPECT_TRUE(SetBytes(Path("k.sf")) == before);
  }
}

// The map opened on work copies with a journal beside them (the window's
// open when the person takes them) opens as at the keep; opened anew from
// its own files, a journal left beside the work copies is dropped with them.
TEST_F(JournalTest, OpeningTakesTheJournalIntoAccount) {
  const std::string before = OpenEdited();
  const std::string work = Map().WorkingFileName();
  ASSERT_TRUE(Map().BeginKeep());
  Command(false);
  const TLeft l = Leave();
  Map().EndKeep();
  sf_->Close();
  Abandon(l);
  const std::string left = l.SF;
  ASSERT_TRUE(killedlock::Leave(Path("c.sf")));
  int32_t err = 0;
  ASSERT_TRUE(Map().OpenOnCopy(Path("c.sf").c_str(), std::string(), left, err));
  EXPECT_FALSE(sys::FileExists(JournalName(left)));
  EXPECT_EQ(ReadObjects(sf_).size(), 1500u);
  sf_->Close();
  // Closing deleted the set it opened on; once more, then opened anew.
  OpenEdited();
  ASSERT_TRUE(Map().BeginKeep());
  Command(false);
  const std::string j = FileBytes(Map().KeepFileName());
  Map().EndKeep();
  sf_->Close();
  ASSERT_TRUE(sys::WriteWholeFile(JournalName(work), j));
  ASSERT_TRUE(killedlock::Leave(Path("k.sf")));
  ASSERT_TRUE(OpenMap("k.sf", true));
  EXPECT_FALSE(sys::FileExists(JournalName(work)));
  EXPECT_FALSE(SetBytes(work) == before);  // fresh copies of the map's own files
}

// Journals that builds before this one left, which name no files: version
// 1 (whole pages, each record naming its page, after a shorter head) and
// version 2 (runs of bytes, the records' sums seeded with the serial) are
// gone back by beside work copies, which nothing saves over; beside a map's
// own files, which a save may have replaced since, they are refused.
TEST_F(JournalTest, JournalsOfTheBuildsBeforeGoBackOnWorkCopiesOnly) {
  const std::string before = OpenEdited();
  const TMapFileNames w = MapFileNames(Map().WorkingFileName());
  const std::string old[3] = {FileBytes(w.SF), FileBytes(w.MF), FileBytes(w.HF)};
  Command(false);
  const TLeft l = Leave();
  sf_->Close();
  Abandon(l);
  const std::string left = l.SF;
  const TMapFileNames c = MapFileNames(left);
  const std::string now[3] = {FileBytes(c.SF), FileBytes(c.MF), FileBytes(c.HF)};
  const auto journal = [&](uint32_t Version) {
    TJournalHead h{};
    std::memcpy(h.Mark, kJournalMark, sizeof h.Mark);
    h.Version = Version;
    h.Chunk = 65536;
    for (int f = 0; f < 3; ++f) h.Size[f] = int64_t(old[f].size());
    h.Serial = Version == 1 ? 0 : 77;
    h.Sum = Version == 1 ? JournalSum(0, &h, offsetof(TJournalHead, Sum))
                         : JournalSum(JournalSum(0, &h, offsetof(TJournalHead, Sum)), &h.Serial, sizeof h.Serial);
    std::string j = Bytes(&h, size_t(Version == 1 ? kJournalHeadV1 : kJournalHeadV2));
    int pages = 0;
    for (int f = 0; f < 3; ++f)
      for (size_t start = 0; start < old[f].size(); start += 65536) {
        const std::string page = old[f].substr(start, 65536);
        if (now[f].compare(start, page.size(), page) == 0) continue;
        TJournalRecord r{};
        r.Tag = kJournalTag;
        r.File = uint32_t(f);
        r.At = Version == 1 ? int64_t(start / 65536) : int64_t(start);
        r.Count = uint32_t(page.size());
        r.Sum = JournalSum(JournalSum(h.Serial, &r, offsetof(TJournalRecord, Sum)), page.data(), page.size());
        j += Bytes(&r, sizeof r) + page;
        ++pages;
      }
    EXPECT_GT(pages, 2);
    return j;
  };
  // The files as the killed command left them, under Name.
  const auto leaveAs = [&](const std::string& Name) {
    const TMapFileNames n = MapFileNames(Name);
    ASSERT_TRUE(sys::WriteWholeFile(n.SF, now[0]) && sys::WriteWholeFile(n.MF, now[1]) &&
                sys::WriteWholeFile(n.HF, now[2]));
  };
  for (const uint32_t version : {1u, 2u}) {
    SCOPED_TRACE("version " + std::to_string(version));
    leaveAs(left);
    ASSERT_TRUE(sys::WriteWholeFile(JournalName(left), journal(version)));
    EXPECT_EQ(RollBackJournal(left), TRollBack::Done);
    EXPECT_TRUE(SetBytes(left) == before);
    EXPECT_FALSE(sys::FileExists(JournalName(left)));

    const std::string own = Path("o.sf");
    leaveAs(own);
    const std::string asLeft = SetBytes(own);
    ASSERT_TRUE(sys::WriteWholeFile(JournalName(own), journal(version)));
    EXPECT_EQ(RollBackJournal(own), TRollBack::Refused);
    EXPECT_TRUE(SetBytes(own) == asLeft);
    EXPECT_TRUE(sys::FileExists(JournalName(own)));
  }
}

// Journals the builds before this one left (version 5: a head of 232 bytes,
// without the files' write times; versions 3 and 4: a head of 128 bytes
// that names the files by device, inode and birth alone; version 3's
// records summed by the head's sum) go back as they did, beside the map's
// own files too.
TEST_F(JournalTest, AJournalOfTheBuildBeforeStillGoesBack) {
  for (const uint32_t version : {5u, 4u, 3u}) {
    SCOPED_TRACE("version " + std::to_string(version));
    MakeMap("v.sf", 200);
    const std::string before = KilledOnOwnFiles("v.sf");
    const std::string name = JournalName(Path("v.sf"));
    std::string j = FileBytes(name);
    TJournalHead h = Head(j);
    ASSERT_EQ(h.Version, kJournalVersion);
    const size_t head = version == 5 ? size_t(kJournalHeadV5) : size_t(kJournalHeadV3);
    j.erase(head, sizeof h - head);
    h.Version = version;
    h.Sum = JournalSum(JournalSum(0, &h, offsetof(TJournalHead, Sum)), &h.Serial, head - offsetof(TJournalHead, Serial));
    if (h.Sum == 0) h.Sum = 1;
    j.replace(0, head, Bytes(&h, head));
    int records = 0;
    for (size_t at = head; at + sizeof(TJournalRecord) <= j.size(); ++records) {
      TJournalRecord r{};
      std::memcpy(&r, j.data() + at, sizeof r);
      if (r.Tag != kJournalTag) break;
      r.Sum = JournalRecordSum(version, h.Serial, r, j.data() + at + sizeof r);
      j.replace(at, sizeof r, Bytes(&r, sizeof r));
      at += sizeof r + r.Count;
    }
    ASSERT_GE(records, 1);
    ASSERT_TRUE(sys::WriteWholeFile(name, j));
    EXPECT_EQ(RollBackJournal(Path("v.sf")), TRollBack::Done);
    EXPECT_TRUE(SetBytes(Path("v.sf")) == before);
    EXPECT_FALSE(sys::FileExists(name));
  }
}

// A journal beside its own files goes back after the disk was mounted anew
// anywhere (another device number, other inode numbers, with or without
// birth times, in another time zone, an hour later), and never onto files
// put in their place since: copied over in place, saved over by a rename,
// a copy of the folder elsewhere. Where the file system cannot tell the
// files from others (no inode numbers kept, no birth times) and they are
// not where they were, or where they were changed since without being
// written, the person is asked, and the answer goes.
TEST_F(JournalTest, AJournalKnowsItsFilesWhereverTheDiskIsMounted) {
  using filefacts::TChangedWorld;
  using filefacts::TWorld;
  constexpr int64_t kHour = TChangedWorld::kHour;
  enum TAsked { kNotAsked, kAskedMoved, kAskedChanged };
  struct TCase {
    const char* Name;
    TWorld World;
    // Changes the files left in the folder; the ".sf" whose journal goes
    // back (empty: "k.sf").
    std::function<std::string()> Change;
    TAsked Asked;
    bool Answer;  // "Да" to the question
    TRollBack Expect;
  };
  const auto none = [] { return std::string(); };
  // A backup of the map ("b.sf", longer than the map) copied over its
  // files, each in place.
  const auto copyOver = [this] {
    MakeMap("b.sf", 260);
    const TMapFileNames from = MapFileNames(Path("b.sf")), to = MapFileNames(Path("k.sf"));
    for (int f = 0; f < 3; ++f) {
      const std::string bytes = FileBytes(f == 0 ? from.SF : f == 1 ? from.MF : from.HF);
      sys::File file;
      EXPECT_TRUE(file.Open(f == 0 ? to.SF : f == 1 ? to.MF : to.HF, sys::File::kReadWrite));
      EXPECT_TRUE(file.SetSize(0) && file.WriteAt(0, bytes.data(), bytes.size()));
    }
    return std::string();
  };
  // The folder's map and journal copied (Move: moved) into a folder below.
  const auto elsewhere = [this](bool Move) {
    const std::string folder = sys::ToSystemPath(dir_), sub = folder + "/copy";
    std::filesystem::create_directory(sub);
    for (const char* name : {"k.sf", "k.mf", "k.hf", "k.sf.keep~"}) {
      if (Move)
        std::filesystem::rename(folder + "/" + name, sub + "/" + name);
      else
        std::filesystem::copy_file(folder + "/" + name, sub + "/" + name);
    }
    return Path("copy/k.sf");
  };
  const TCase cases[] = {
      {"as left", {}, none, kNotAsked, false, TRollBack::Done},
      {"mounted anew an hour later, no birth times (exFAT by a user process)",
       {true, false, 0, kHour, kHour, 0},
       none,
       kNotAsked,
       false,
       TRollBack::Done},
      {"mounted anew an hour later, birth times kept (FAT, exFAT by the kernel)",
       {true, true, 0, kHour, kHour, 0},
       none,
       kNotAsked,
       false,
       TRollBack::Done},
      {"mounted anew in a time zone three hours on (FAT)",
       {true, true, 3 * kHour, kHour, kHour, 0},
       none,
       kNotAsked,
       false,
       TRollBack::Done},
      {"moved to another folder of a disk that keeps inode numbers",
       {},
       [&] { return elsewhere(true); },
       kNotAsked,
       false,
       TRollBack::Done},
      {"a backup copied over in place an hour after the kill",
       {false, true, 0, kHour, 0, 0},
       copyOver,
       kNotAsked,
       false,
       TRollBack::Refused},
      {"a backup copied over in place, mounted anew without birth times",
       {true, false, 0, kHour, 0, 0},
       copyOver,
       kNotAsked,
       false,
       TRollBack::Refused},
      // Its write time earlier than the command's start, and not what the
      // command found: a copy over it, whatever its change time says.
      {"a backup copied over in place with its old times, no birth times",
       {true, false, 0, kHour, 0, 2 * kHour},
       copyOver,
       kNotAsked,
       false,
       TRollBack::Refused},
      // exFAT and FAT: no inode numbers kept, no birth times, no change
      // times of their own. A backup put back with its times is told by
      // the write times the journal's head holds: refused unless it is the
      // very state the command found, which it goes back onto harmlessly.
      {"exFAT: a backup copied over in place with its old times",
       {true, false, 0, 0, 0, 2 * kHour, true},
       copyOver,
       kNotAsked,
       false,
       TRollBack::Refused},
      {"exFAT: the files as before the command put back with their times",
       {true, false, 0, 0, 0, 0, true},
       [this] {
         PutBackAsBefore("k.sf");
         return std::string();
       },
       kNotAsked,
       false,
       TRollBack::Done},
      {"exFAT: as left, mounted anew an hour later", {true, false, 0, kHour, kHour, 0, true}, none, kNotAsked, false,
       TRollBack::Done},
      {"saved over by a rename",
       {},
       [this] {
         ReplaceFiles(Path("k.sf"));
         return std::string();
       },
       kNotAsked,
       false,
       TRollBack::Refused},
      {"saved over by a rename, mounted anew without birth times",
       {true, false, 0, kHour, 0, 0},
       [this] {
         ReplaceFiles(Path("k.sf"));
         return std::string();
       },
       kNotAsked,
       false,
       TRollBack::Refused},
      {"the folder copied elsewhere", {}, [&] { return elsewhere(false); }, kNotAsked, false, TRollBack::Refused},
      {"the folder copied elsewhere, no inode numbers kept nor birth times: declined",
       {true, false, 0, kHour, kHour, 0},
       [&] { return elsewhere(false); },
       kAskedMoved,
       false,
       TRollBack::Refused},
      {"the folder moved elsewhere, no inode numbers kept nor birth times: taken",
       {true, false, 0, kHour, kHour, 0},
       [&] { return elsewhere(true); },
       kAskedMoved,
       true,
       TRollBack::Done},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
    ASSERT_TRUE(sys::CreateDir(dir_));
    MakeMap("k.sf", 200);
    std::string before;
    {
      // The command ran on the same kind of file system: one that keeps no
      // inode numbers keeps none while the command runs either.
      TChangedWorld kind(sys::ToSystemPath(dir_), TWorld{c.World.NewMount, c.World.BornKept});
      before = KilledOnOwnFiles("k.sf");
    }
    std::string sf = c.Change();
    if (sf.empty()) sf = Path("k.sf");
    const std::string left = SetBytes(sf), journal = FileBytes(JournalName(sf));
    TAsked asked = kNotAsked;
    TRollBack r = TRollBack::None;
    {
      TChangedWorld world(sys::ToSystemPath(dir_), c.World);
      r = RollBackJournal(sf, [&](const TJournalDoubt& D) {
        EXPECT_EQ(D.Journal, JournalName(sf));
        EXPECT_NE(D.Began, 0);
        asked = D.Moved ? kAskedMoved : kAskedChanged;
        return c.Answer;
      });
    }
    EXPECT_EQ(asked, c.Asked);
    EXPECT_EQ(r, c.Expect);
    if (r == TRollBack::Done) {
      EXPECT_TRUE(SetBytes(sf) == before);
      EXPECT_FALSE(sys::FileExists(JournalName(sf)));
    } else {
      EXPECT_TRUE(SetBytes(sf) == left);
      EXPECT_TRUE(FileBytes(JournalName(sf)) == journal);
    }
  }
}

// While a command writes, the journal's times follow its writes (set at
// most a second apart), so that the files a killed command left are never
// newer than their journal by more than that: a command that rewrites an
// object it recorded already, well after its records, writes no record,
// and its journal is stamped all the same.
TEST_F(JournalTest, TheJournalsTimesFollowTheCommandsWrites) {
  MakeMap("t.sf", 50);
  ASSERT_TRUE(OpenMap("t.sf"));
  ASSERT_TRUE(Map().BeginKeep());
  ASSERT_TRUE(sf_->GetNumbObject(1) && sf_->SetCharCode("777"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100 * kJournalStampSeconds));
  ASSERT_TRUE(sf_->GetNumbObject(1) && sf_->SetCharCode("778"));
  sys::FileFacts file, journal;
  ASSERT_TRUE(sys::SystemFileFacts(sys::ToSystemPath(Path("t.sf")), file));
  ASSERT_TRUE(sys::SystemFileFacts(sys::ToSystemPath(Map().KeepFileName()), journal));
  EXPECT_GE(std::max(journal.Modified, journal.Changed), file.Modified);
  Map().EndKeep();
}

// A record's sum tells a record whose bytes or fields differ in any one bit,
// at every length up to a few blocks: no byte of the record is left out.
TEST(JournalRecordSumTest, EveryBitOfARecordCounts) {
  std::vector<uint8_t> b(160);
  for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 37 + 11);
  for (const uint32_t version : {3u, 4u})
    for (uint32_t n = 0; n <= 150; ++n) {
      SCOPED_TRACE("version " + std::to_string(version) + ", " + std::to_string(n) + " bytes");
      TJournalRecord r{};
      r.Tag = kJournalTag;
      r.File = 1;
      r.At = 123456789;
      r.Count = n;
      const uint64_t sum = JournalRecordSum(version, 42, r, b.data());
      int same = 0;
      for (uint32_t i = 0; i < n; ++i)
        for (int bit = 0; bit < 8; ++bit) {
          b[i] ^= uint8_t(1 << bit);
          same += JournalRecordSum(version, 42, r, b.data()) == sum;
          b[i] ^= uint8_t(1 << bit);
        }
      EXPECT_EQ(same, 0);
      EXPECT_NE(JournalRecordSum(version, 43, r, b.data()), sum);
      TJournalRecord o = r;
      o.File = 2;
      EXPECT_NE(JournalRecordSum(version, 42, o, b.data()), sum);
      o = r;
      o.At += 1;
      EXPECT_NE(JournalRecordSum(version, 42, o, b.data()), sum);
      o = r;
      o.At ^= int64_t(1) << 40;
      EXPECT_NE(JournalRecordSum(version, 42, o, b.data()), sum);
      if (n > 0) {
        o = r;
        o.Count = n - 1;
        EXPECT_NE(JournalRecordSum(version, 42, o, b.data()), sum);
      }
    }
}

// Two maps whose names differ only in case, opened on their own files: a
// journal the one left is neither found for the other, nor written over by
// the other's commands, and it puts back its own map.
TEST_F(JournalTest, AMapWhoseNameDiffersInCaseHasItsOwnJournal) {
  MakeMap("M.sf", 200);
  const std::string before = KilledOnOwnFiles("M.sf");
  const std::string upper = JournalName(Path("M.sf")), journal = FileBytes(upper);
  // Made as another program makes it: this one would take "m.sf" for "M.sf".
  MakeMap("t.sf", 200);
  for (const char* ext : {".sf", ".mf", ".hf"})
    std::filesystem::rename(sys::ToSystemPath(Path("t") + ext), sys::ToSystemPath(dir_) + "/m" + ext);
  const std::string lower = SetBytes(Path("m.sf"));
  EXPECT_EQ(RollBackJournal(Path("m.sf")), TRollBack::None);
  EXPECT_TRUE(SetBytes(Path("m.sf")) == lower);
  ASSERT_TRUE(OpenMap("m.sf"));
  for (int k = 1; k <= 3; ++k) {
    ASSERT_TRUE(Map().BeginKeep());
    ASSERT_TRUE(sf_->GetNumbObject(k) && sf_->SetCharCode("555"));
    Map().EndKeep();
  }
  EXPECT_EQ(Map().KeepFileName(), Path("m.sf.keep~"));
  sf_->Close();
  EXPECT_TRUE(FileBytes(upper) == journal);
  EXPECT_EQ(RollBackJournal(Path("M.sf")), TRollBack::Done);
  EXPECT_TRUE(SetBytes(Path("M.sf")) == before);
}

// A map asked for by a name spelled otherwise than its files are (its
// name, and its folder too, in other case): the journal a command killed on
// its files left beside the ".sf" as the disk spells it is found by the open
// of a fresh map object, and by the window's open (on work copies), which
// put the files back.
TEST_F(JournalTest, AJournalBesideAMapSpelledOtherwiseIsFoundAtTheOpen) {
  const auto upper = [](std::string S) {
    for (char& c : S) c = char(std::toupper(static_cast<unsigned char>(c)));
    return S;
  };
  for (const bool window : {false, true})
    for (const bool folder : {false, true}) {
      SCOPED_TRACE(std::string(window ? "the window's open, " : "") + (folder ? "folder and name" : "name"));
      std::filesystem::remove_all(sys::ToSystemPath(dir_));
      ASSERT_TRUE(sys::CreateDir(dir_));
      MakeMap("Kk.sf", 200);
      const std::string before = KilledOnOwnFiles("Kk.sf");
      ASSERT_TRUE(JournalHoldsACommand(Path("Kk.sf")));
      const size_t cut = dir_.find_last_of('/');
      const std::string asked = (folder ? dir_.substr(0, cut + 1) + upper(dir_.substr(cut + 1)) : dir_) + "/kK.sf";
      ISFFile* fresh = nullptr;
      CreateSFFile(fresh);
      int32_t err = 0;
      EXPECT_TRUE(window ? OpenMapObject(fresh, asked, TMapOpenFor::Window, err) : fresh->Open(asked.c_str(), false, err))
          << err;
      EXPECT_FALSE(sys::FileExists(JournalName(Path("Kk.sf"))));
      EXPECT_EQ(ReadObjects(fresh).size(), 200u);
      FreeSFFile(fresh);
      EXPECT_TRUE(SetBytes(Path("Kk.sf")) == before);
    }
}

// A map saved over, or a new map made in its place, takes along the journal
// that a command killed on its files left: the map opened afterwards is
// what was put there, nothing is said, and nothing is set aside. A journal
// of other files where a new map is made is set aside (and told), never
// written over by the new map's own.
TEST_F(JournalTest, ASaveOrNewMapOverAMapTakesItsJournal) {
  struct TCase {
    const char* Name;
    std::function<void()> Over;  // puts a map in the place of "k.sf"
  } cases[] = {
      {"saved over from another map's work copies",
       [this] {
         MakeMap("s.sf", 30);
         ASSERT_TRUE(OpenMap("s.sf", true));
         ASSERT_TRUE(sf_->SaveToFile(Path("k.sf").c_str()));
         sf_->Close();
       }},
      {"a built map moved over it",
       [this] {
         MakeMap("b.sf", 40);
         ASSERT_TRUE(MoveMapFiles(Path("b.sf"), Path("k.sf")));
       }},
      {"a new map made in its place",
       [this] {
         ASSERT_TRUE(sf_->NewMap(Path("k.sf").c_str()));
         ASSERT_TRUE(sf_->AddNewObject(0) && sf_->SetCharCode("9") && sf_->SetLoc(1));
         sf_->Close();
       }},
  };
  ui::ScriptedInteraction answers;
  ui::SetInteraction(&answers);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeMap("k.sf", 300);
    (void)KilledOnOwnFiles("k.sf");  // the state before the command is not what the map goes back to here
    ASSERT_TRUE(sys::FileExists(JournalName(Path("k.sf"))));
    c.Over();
    EXPECT_FALSE(sys::FileExists(JournalName(Path("k.sf"))));
    const std::string put = SetBytes(Path("k.sf"));
    ASSERT_TRUE(OpenMap("k.sf"));
    sf_->Close();
    EXPECT_TRUE(SetBytes(Path("k.sf")) == put);
    EXPECT_EQ(answers.Questions().size(), 0u);
    EXPECT_FALSE(sys::FileExists(Path("k.sf") + kJournalAsideTail));
  }
  // Another map's journal where a new map is made.
  MakeMap("k.sf", 300);
  (void)KilledOnOwnFiles("k.sf");  // only its journal is wanted
  const std::string other = FileBytes(JournalName(Path("k.sf")));
  MakeMap("n.sf", 10);
  ASSERT_TRUE(sys::WriteWholeFile(JournalName(Path("n.sf")), other));
  answers.AnswerMessage(ui::mrOk);
  ASSERT_TRUE(sf_->NewMap(Path("n.sf").c_str()));
  ASSERT_TRUE(Map().BeginKeep());
  ASSERT_TRUE(sf_->AddNewObject(0) && sf_->SetCharCode("9") && sf_->SetLoc(1));
  Map().EndKeep();
  sf_->Close();
  ui::SetInteraction(nullptr);
  ASSERT_EQ(answers.Questions().size(), 1u);
  EXPECT_EQ(answers.Questions()[0].text,
            kJournalRefusedText + JournalName(Path("n.sf")) + kJournalSetAsideText + Path("n.sf") + kJournalAsideTail);
  EXPECT_TRUE(FileBytes(Path("n.sf") + kJournalAsideTail) == other);
  EXPECT_FALSE(sys::FileExists(JournalName(Path("n.sf"))));
}

}  // namespace
