// The whole program wired as main() wires it, over maps with unsaved edits
// in a folder of their own, and a run of one command with one step of the
// file layer refused, or under a file-size limit, or in a folder that
// cannot be written; and what must hold after a run that failed: the open
// maps hold exactly the objects they held before the command, their unsaved
// edits included, still changed and on their work copies; every file of the
// folder is byte for byte as it was, nothing made beside them; a message
// names the user's file that could not be written; no text of success
// appears. A run that got over the refusal (a write that went another way)
// must have done what a run without it does, byte for byte; a command that
// got over every refusal by trying the step again has each such step
// refused again as well, and a row none of whose refusals made its command
// fail fails, unless it says why its command cannot fail on those steps.
#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/app/MapList.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/app/Wiring.h"
#include "landscribe/kernel/RefusalText.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapLock.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/mapstore/read_objects.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "landscribe/selops/window/SelectedWorkForm.h"
#include "platform/sys/codepage.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"
#include "platform/ui/ui_test_app.h"

#include "command_guard.h"
#include "file_limit.h"
#include "file_steps.h"
#include "folder_snapshot.h"
#include "read_only_folder.h"
#include "small_disk.h"

namespace wrtest {

inline TSfRawObject Obj(const std::string& Code, char Loc, std::vector<TXYZ> Pts, std::string Attr = "",
                        std::vector<int32_t> Parts = {}) {
  TSfRawObject o;
  o.Code = Code;
  o.Loc = Loc;
  o.Points = std::move(Pts);
  o.Parts = std::move(Parts);
  o.AttribLine = std::move(Attr);
  return o;
}

// A frame X1..X2 by Y1..Y2, corners in the order the maps store them.
inline TFrameDouble Frame(double X1, double Y1, double X2, double Y2) {
  return TFrameDouble{X2, Y1, X2, Y2, X1, Y2, X1, Y1};
}

// What a map's header says of its coordinates.
struct THdr {
  TFrameDouble F{};
  uint16_t Projection = 1;
  uint16_t SistKoord = 1;
  int32_t Scale = 100000;
};

// What an open map holds, as the person sees it, and its header (the
// frame, the count and largest number of its objects, their extent) as
// the map holds it.
struct TOpenMap {
  std::string FileName;
  std::vector<TReadObj> Objects;
  std::string Header;
  bool Changed = false, OnWorkCopies = false;
};

// Whether two headers are the same, byte for byte; Why names the first
// field that differs (by its offset) when they are not.
inline bool SameHeader(const std::string& A, const std::string& B, std::string& Why) {
  if (A == B) return true;
  size_t i = 0;
  while (i < A.size() && i < B.size() && A[i] == B[i]) ++i;
  Why = "the header differs from byte " + std::to_string(i);
  return false;
}

inline bool SameObjects(const std::vector<TReadObj>& A, const std::vector<TReadObj>& B, std::string& Why) {
  if (A.size() != B.size()) {
    Why = std::to_string(A.size()) + " objects, were " + std::to_string(B.size());
    return false;
  }
  for (size_t i = 0; i < A.size(); ++i) {
    const TReadObj &a = A[i], &b = B[i];
    bool same = a.Code == b.Code && a.Loc == b.Loc && a.Attr == b.Attr && a.Parts == b.Parts &&
                a.Points.size() == b.Points.size();
    for (size_t j = 0; same && j < a.Points.size(); ++j)
      same = a.Points[j].X == b.Points[j].X && a.Points[j].Y == b.Points[j].Y && a.Points[j].Z == b.Points[j].Z;
    if (!same) {
      Why = "object " + std::to_string(i) + " (" + b.Code + ") differs";
      return false;
    }
  }
  return true;
}

// One command of the table.
struct TRow {
  const char* Name;
  // Lays down its files in the folder, opens its maps, makes the unsaved
  // edits and scripts the person's answers; runs afresh before every run.
  std::function<void()> Prepare;
  // The command as the person gives it.
  std::function<void()> Command;
  // Its texts of success: none may appear after a failed run; one must
  // after a run with nothing refused (none for a command that shows none).
  std::vector<std::string> Success;
  // The user's files (names in the folder) a failure may name: a message
  // must name one of them.
  std::vector<std::string> Named;
  // At most this many steps are refused one by one (spread over them when
  // the command takes more); 0 for a command whose writes all go through
  // the shared library's own file layer, which the test cannot refuse
  // step by step (the tiles of a list written by the library).
  int64_t MaxRefusals = 14;
  // Files the command writes into the current folder whatever becomes of
  // it, by design (the crossings' check lists of the basin runs): left out
  // of the comparison when they were not there before.
  std::vector<std::string> Aside = {};
  // The command's result that a failed run may leave whole under its name,
  // as a run with nothing refused leaves it, when what failed came after
  // it (opening it): the open maps must then still be as they were.
  std::vector<std::string> Placed = {};
  // Why no refused step makes the command fail, when none does: the steps
  // it takes are not its result's (a file it only tries, a write it makes
  // again another way), or the test cannot refuse them (MaxRefusals 0). A
  // row without it whose refused steps never make the command fail tests
  // nothing, and fails; so does a row with it whose command does fail.
  const char* NeverFails = nullptr;
};

class WriteRefusedTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    uitest::App();
  }
  void SetUp() override {
    static int serial = 0;
    root_ = sys::TempDir() + "/ls_refused_" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
    std::filesystem::remove_all(sys::ToSystemPath(root_));
    ASSERT_TRUE(sys::CreateDir(root_));
    person_ = std::make_unique<ui::ScriptedInteraction>();
    WireProgram();
    SF_Form->TimerMig.SetEnabled(false);
    ExeDir = root_ + "/";
    ExeName = "Landscribe";
    IniDir = root_ + "/Ini";
    ASSERT_TRUE(sys::CreateDir(IniDir));
    WorkOnCopy = true;
    cwd_ = std::filesystem::current_path();
  }
  void TearDown() override {
    std::filesystem::current_path(cwd_);
    Discard();
    UnwireProgram();
    person_.reset();
    std::filesystem::remove_all(sys::ToSystemPath(root_));
  }

  // The folder of the maps; every step counted is a step on a file in it.
  std::string Dir() const { return root_ + "/m"; }
  std::string Path(const std::string& Name) const { return Dir() + "/" + Name; }

  // A new-generation map with a header of its own.
  std::string WriteMap(const std::string& Name, const std::vector<TSfRawObject>& Objs, const THdr& H) {
    TSfRawWriter w;
    EXPECT_TRUE(w.Create(Path(Name), true));
    for (const TSfRawObject& o : Objs) w.Add(o);
    BaseSFType& h = w.Header();
    h.GaussUnit = 1;
    h.Projection = H.Projection;
    h.SistKoord = H.SistKoord;
    h.Scale = H.Scale;
    h.AngleLocD = h.RectGaussD = H.F;
    const TFrameDouble f = H.F;
    h.GabaritList = TGabarit{std::min(f.X1, f.X3), std::min(f.Y1, f.Y2), std::max(f.X1, f.X3), std::max(f.Y1, f.Y2)};
    EXPECT_TRUE(w.Finish());
    return Path(Name);
  }
  bool WriteText(const std::string& Name, const std::string& Text) { return sys::WriteWholeFile(Path(Name), Text); }

  // Opens the maps through the map window, as the person opens a list.
  void OpenMaps(std::vector<std::string> Names) {
    std::vector<std::string> files;
    for (const std::string& n : Names) files.push_back(Path(n));
    std::string told;
    const size_t asked = person_->Questions().size();
    const int32_t opened = OpenMapList(files);
    for (size_t i = asked; i < person_->Questions().size(); ++i) told += "[" + person_->Questions()[i].text + "] ";
    ASSERT_EQ(opened, int32_t(Names.size())) << told;
  }
  // Unsaved edits of open map K: the first object's attribute "9" changed
  // and a line added between A and B.
  static void EditUnsaved(int32_t K, TPointDouble A, TPointDouble B) {
    ISFFile* SF = Project.ElProject[K].SFFile;
    // Made as a command makes them: the work copy, its header included,
    // stands as the edits left it.
    testguard::AsCommand([&] {
      ASSERT_TRUE(SF->GetNumbObject(1));
      ASSERT_TRUE(SF->SetHaracterByName("unsaved", "9"));
      ASSERT_TRUE(SF->AddNewObject(0) && SF->SetCharCode("62000000") && SF->SetLoc(2));
      const TPointDouble p[2] = {A, B};
      int32_t c[1] = {2};
      ASSERT_TRUE(SF->SetMetric(p, c, 1));
      ASSERT_TRUE(SF->GetChanged());
      // The header as the map holds it now goes to its work copy, as the
      // next save writes it.
      BaseSFType h{};
      ASSERT_TRUE(SF->GetSFHdr(h) && SF->SetSFHdr(h));
    });
  }

  ui::ScriptedInteraction& Person() { return *person_; }

  // Every text of success the program may show: the messages and the
  // status lines of the windows.
  std::vector<std::string> Shown() const {
    std::vector<std::string> t;
    for (size_t i = seen_; i < person_->Questions().size(); ++i)
      if (person_->Questions()[i].what == "message") t.push_back(person_->Questions()[i].text);
    t.push_back(UtilsStatus());
    for (ui::StatusBar* b : {UtilsForm->StatusBar1, RastrUtilsForm->StatusBar1, SelectedWorkForm->StatusBar1,
                             SF_Form->StatusBar1}) {
      t.push_back(b->SimpleText());
      for (int i = 0; i < b->PanelCount(); ++i) t.push_back(b->PanelText(i));
    }
    return t;
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> t;
    for (size_t i = seen_; i < person_->Questions().size(); ++i)
      if (person_->Questions()[i].what == "message") t.push_back(person_->Questions()[i].text);
    return t;
  }

  // Runs every check of the table over one row.
  void RunRow(const TRow& R);
  // The kill table's part of this process, when it has one (kill_table_fixture.h):
  // true when the row was given for it instead.
  bool InKillTable(const TRow& R);

 private:
  // A fresh folder, the program's state as at its start, a new person.
  void Fresh() {
    Discard();
    std::filesystem::current_path(cwd_);
    std::filesystem::remove_all(sys::ToSystemPath(Dir()));
    ASSERT_TRUE(sys::CreateDir(Dir()));
    person_ = std::make_unique<ui::ScriptedInteraction>();
    for (ui::StatusBar* b : {UtilsForm->StatusBar1, RastrUtilsForm->StatusBar1, SelectedWorkForm->StatusBar1})
      b->SetSimpleText("");
    for (int i = 0; i < SF_Form->StatusBar1->PanelCount(); ++i) SF_Form->StatusBar1->SetPanelText(i, "");
    SetUtilsStatus("");
    // Commands that write beside the current folder write into the maps'.
    std::filesystem::current_path(sys::ToSystemPath(Dir()));
  }
  // Closes every map, discarding what the run left changed.
  void Discard() {
    if (MyRastrForm != nullptr) MyRastrForm->CloseRastersClick();
    ui::ScriptedInteraction discard;
    for (int i = 0; i < 8; ++i) discard.AnswerModal(kSaveAnswerDiscard);
    if (Project.Count > 0) {
      EXPECT_TRUE(CloseAllMaps());
    }
  }
  std::vector<TOpenMap> OpenMaps() const {
    std::vector<TOpenMap> all;
    for (int32_t k = 1; k <= Project.Count; ++k) {
      const TElProject& el = Project.ElProject[k];
      TOpenMap m;
      m.FileName = el.FileName;
      if (el.SFFileOpen && el.SFFile != nullptr) {
        m.Objects = ReadObjects(el.SFFile);
        BaseSFType h{};
        if (el.SFFile->GetSFHdr(h)) m.Header.assign(reinterpret_cast<const char*>(&h), sizeof h);
        m.Changed = el.SFFile->GetChanged();
        auto* f = dynamic_cast<TSFFile*>(el.SFFile);
        m.OnWorkCopies = f != nullptr && f->OnWorkCopies();
      }
      all.push_back(std::move(m));
    }
    return all;
  }
  // Prepare, then the state before the command; OnFolder runs on the fresh
  // folder before Prepare.
  bool Start(const TRow& R, const std::function<void()>& OnFolder = {});
  // The checks of a run that failed, or of one that got over the refusal;
  // whether it failed.
  bool CheckRun(const TRow& R, const std::string& How);
  // After a run that failed on the refused step at RefusedPath: where the
  // file is an open map's, a message names it and why it refused.
  void CheckToldWhy(const std::string& RefusedPath, const std::string& How);

  std::string root_;
  std::filesystem::path cwd_;
  std::unique_ptr<ui::ScriptedInteraction> person_;
  size_t seen_ = 0;
  testfolder::TFolder before_, cleanAfter_;
  std::vector<TOpenMap> maps_, cleanMaps_;
  int failed_ = 0, done_ = 0;  // runs that failed, runs that got over the refusal
};

inline bool WriteRefusedTable::Start(const TRow& R, const std::function<void()>& OnFolder) {
  Fresh();
  if (HasFatalFailure()) return false;
  if (OnFolder) OnFolder();
  R.Prepare();
  if (HasFatalFailure()) return false;
  seen_ = person_->Questions().size();
  maps_ = OpenMaps();
  before_ = testfolder::SnapshotTree(Dir());
  return true;
}

inline bool AnyContains(const std::vector<std::string>& Texts, const std::string& What) {
  for (const std::string& t : Texts)
    if (!What.empty() && t.find(What) != std::string::npos) return true;
  return false;
}

inline bool SameMaps(const std::vector<TOpenMap>& A, const std::vector<TOpenMap>& B, std::string& Why) {
  if (A.size() != B.size()) {
    Why = std::to_string(A.size()) + " maps open, were " + std::to_string(B.size());
    return false;
  }
  for (size_t i = 0; i < A.size(); ++i) {
    if (!SameObjects(A[i].Objects, B[i].Objects, Why) || !SameHeader(A[i].Header, B[i].Header, Why)) {
      Why = A[i].FileName + ": " + Why;
      return false;
    }
    if (A[i].FileName != B[i].FileName || A[i].Changed != B[i].Changed || A[i].OnWorkCopies != B[i].OnWorkCopies) {
      Why = A[i].FileName + (A[i].Changed ? " changed" : " unchanged") +
            (A[i].OnWorkCopies ? " on work copies" : " on its own files") + ", was " + B[i].FileName +
            (B[i].Changed ? " changed" : " unchanged") + (B[i].OnWorkCopies ? " on work copies" : " on its own files");
      return false;
    }
  }
  return true;
}

inline bool WriteRefusedTable::CheckRun(const TRow& R, const std::string& How) {
  SCOPED_TRACE(How);
  const std::vector<std::string> shown = Shown(), told = Messages();
  testfolder::TFolder after = testfolder::SnapshotTree(Dir());
  for (const std::string& a : R.Aside)
    if (before_.count(a) == 0) after.erase(a);
  const std::vector<TOpenMap> now = OpenMaps();
  std::string why;
  // The refusal was got over (a write went another way, or was tried
  // again): the run did what a run without it does.
  if (testfolder::Changes(cleanAfter_, after).empty() && SameMaps(now, cleanMaps_, why)) {
    ++done_;
    return false;
  }
  ++failed_;
  for (const std::string& p : R.Placed) {
    const auto was = before_.find(p), clean = cleanAfter_.find(p), placed = after.find(p);
    if (clean == cleanAfter_.end() || placed == after.end() || placed->second != clean->second) continue;
    if (was != before_.end())
      placed->second = was->second;
    else
      after.erase(placed);
  }
  std::string all;
  for (const std::string& t : told) all += "[" + t + "] ";
  for (const std::string& s : R.Success) EXPECT_FALSE(AnyContains(shown, s)) << "success shown: " << s << "; told: " << all;
  for (const char* s : {kWrittenFileText, kWrittenFilesText, " Выполнено ", " Сделано!", "Закончено"})
    EXPECT_FALSE(AnyContains(shown, s)) << "success shown: " << s << "; told: " << all;
  EXPECT_EQ(testfolder::Changes(before_, after), "");
  EXPECT_TRUE(SameMaps(now, maps_, why)) << why;
  bool named = false;
  for (const std::string& n : R.Named) named = named || AnyContains(told, Path(n));
  EXPECT_TRUE(named) << "no message names the file; told: " << all;
  return true;
}

inline void WriteRefusedTable::CheckToldWhy(const std::string& RefusedPath, const std::string& How) {
  // Only a refused file of a map open before the command: its work copies,
  // its own files, the journal beside them (not a result or an export named
  // after the map).
  const std::string file = sys::FromSystemPath(RefusedPath);
  bool mapFile = false;
  for (const char* ext : {".sf", ".mf", ".hf", ".keep~"})
    mapFile = mapFile || (file.size() >= strlen(ext) && sys::LowerCp1251(file.substr(file.size() - strlen(ext))) == ext);
  if (!mapFile) return;
  bool open = false;
  for (const TOpenMap& m : maps_) open = open || SameMapFile(MapOwningName(file), m.FileName);
  if (!open) return;
  const std::vector<std::string> told = Messages();
  std::string all;
  for (const std::string& t : told) all += "[" + t + "] ";
  EXPECT_TRUE(AnyContains(told, file + " — " + RefusalReason(ENOSPC)))
      << How << ": no message names the file that refused and why; told: " << all;
}

inline void WriteRefusedTable::RunRow(const TRow& R) {
  if (InKillTable(R)) return;
  SCOPED_TRACE(R.Name);
  failed_ = done_ = 0;
  // A run with nothing refused: how many steps it takes, and what it leaves.
  if (!Start(R)) return;
  int64_t steps = 0;
  {
    teststeps::TRefusedStep count(sys::ToSystemPath(Dir()), 0);
    R.Command();
    steps = count.Count();
  }
  const std::vector<std::string> shown = Shown();
  bool succeeded = false;
  for (const std::string& s : R.Success) succeeded = succeeded || AnyContains(shown, s);
  std::string all;
  for (const std::string& t : shown)
    if (!t.empty()) all += "[" + t + "] ";
  // A command that shows no text of success (a save, a close) is judged by
  // what it leaves.
  ASSERT_TRUE(succeeded || R.Success.empty()) << "the command does not succeed with nothing refused: " << all;
  // A command whose every write goes through the shared library's own file
  // layer (MaxRefusals 0) is held to the limit and the read-only folder only.
  if (R.MaxRefusals > 0) {
    ASSERT_GT(steps, 0);
  }
  cleanAfter_ = testfolder::SnapshotTree(Dir());
  for (const std::string& a : R.Aside)
    if (before_.count(a) == 0) cleanAfter_.erase(a);
  cleanMaps_ = OpenMaps();
  // Each step refused in turn.
  int refusedFailed = 0;
  std::string tried;
  std::vector<int64_t> triedAgain;  // steps got over by trying them again at once
  for (int64_t k : teststeps::StepsToRefuse(steps, R.MaxRefusals)) {
    if (!Start(R)) return;
    std::string refused, path;
    bool again = false;
    {
      teststeps::TRefusedStep refuse(sys::ToSystemPath(Dir()), k);
      R.Command();
      refused = refuse.RefusedText();
      path = refuse.RefusedPath();
      again = refuse.TriedAgain();
    }
    tried += "[" + refused + "] ";
    const std::string how = "step " + std::to_string(k) + " of " + std::to_string(steps) + " refused: " + refused;
    if (CheckRun(R, how)) {
      ++refusedFailed;
      CheckToldWhy(path, how);
    } else if (again)
      triedAgain.push_back(k);
  }
  // A command that got over every refusal by trying the step again: each
  // such step refused again too, as a device that keeps failing refuses
  // it, so that its failure is seen.
  if (refusedFailed > 0) triedAgain.clear();
  for (int64_t k : triedAgain) {
    if (!Start(R)) return;
    std::string refused, path;
    {
      teststeps::TRefusedStep refuse(sys::ToSystemPath(Dir()), k, true);
      R.Command();
      refused = refuse.RefusedText();
      path = refuse.RefusedPath();
    }
    tried += "[" + refused + "] ";
    const std::string how = "step " + std::to_string(k) + " of " + std::to_string(steps) + " refused: " + refused;
    if (CheckRun(R, how)) {
      ++refusedFailed;
      CheckToldWhy(path, how);
    }
  }
  // A refusal that the command always gets over shows nothing of how it
  // fails: the row must say why its command cannot fail on those steps.
  if (refusedFailed == 0 && R.NeverFails == nullptr)
    ADD_FAILURE() << R.Name << ": no refused step made the command fail; refused: " << (tried.empty() ? "none" : tried);
  if (refusedFailed > 0 && R.NeverFails != nullptr)
    ADD_FAILURE() << R.Name << ": a refused step made the command fail, though the row says it never does: "
                  << R.NeverFails;
  // No file may grow past a limit: none at all, or none past the largest
  // file of the folder (the work copies can be written in place).
  int64_t largest = 0;
  if (!Start(R)) return;
  for (const auto& [name, bytes] : before_) largest = std::max<int64_t>(largest, int64_t(bytes.size()));
  for (rlim_t limit : {rlim_t(largest), rlim_t(1)}) {
    if (limit != rlim_t(largest) && !Start(R)) return;
    ASSERT_TRUE(testlimit::WithFileLimit(limit, [&] { R.Command(); }));
    CheckRun(R, "file-size limit " + std::to_string(limit));
  }
  // A folder that cannot be written: the maps' work copies still can.
  if (!Start(R)) return;
  {
    testfolder::TReadOnlyFolder ro(sys::ToSystemPath(Dir()));
    ASSERT_TRUE(ro.Made());
    R.Command();
  }
  CheckRun(R, "read-only folder");
  // A full disk, where the test may mount one: a small file system of its
  // own filled up to a few bytes before the command (nothing free, a few
  // blocks, a few more).
  bool mounted = true;
  for (int64_t left : {int64_t(0), int64_t(16) << 10, int64_t(64) << 10}) {
    std::unique_ptr<testfolder::TSmallDisk> disk;
    if (!Start(R, [&] { disk = std::make_unique<testfolder::TSmallDisk>(sys::ToSystemPath(Dir()), int64_t(64) << 20); }))
      return;
    if (!disk->Mounted()) {
      mounted = false;
      break;
    }
    ASSERT_TRUE(disk->Fill(".ballast", left));
    R.Command();
    disk->Empty();
    CheckRun(R, "full disk, " + std::to_string(left) + " bytes free");
    Discard();
  }
  std::printf("%s: %lld steps; %d runs failed, %d got over the refusal\n", R.Name, (long long)steps, failed_, done_);
  // Everything else has run: only the full disk is left out, and the skip
  // says so (once a test) where the run's counts show it.
  if (!mounted && !IsSkipped()) GTEST_SKIP() << "cannot mount a small file system here (CAP_SYS_ADMIN) to fill: the full disk was not met";
}

}  // namespace wrtest

#include "kill_table_fixture.h"
