#include "landscribe/mapstore/ExchangeForms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "landscribe/mapstore/Workspace.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"
#include "platform/ui/synthetic.h"
#include "stand_in.h"

namespace {

using Clock = std::chrono::steady_clock;
using Texts = std::vector<std::string>;

class ExchangeFormsTest : public standin::ScratchTest {
 protected:
  void SetUp() override {
    standin::ScratchTest::SetUp();
    savedExeDir_ = ExeDir;
    ExeDir = dir_ + "/";
  }
  void TearDown() override {
    ExeDir = savedExeDir_;
    standin::ScratchTest::TearDown();
  }

  // Empty files of these names in the scratch folder; their paths.
  Texts Inputs(const Texts& names) {
    Texts paths;
    for (const std::string& n : names) {
      paths.push_back(dir_ + "/" + n);
      EXPECT_TRUE(sys::WriteWholeFile(paths.back(), "x"));
    }
    return paths;
  }

  // Runs the window's messages and timer, as its event loop would, until it
  // is idle; the statuses it showed on the way, each once.
  Texts RunUntilIdle(TConvFormBase& f, const std::function<void()>& tick) {
    Texts statuses{f.Status()};
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (f.Busy() && Clock::now() < end) {
      ui::ProcessMessages();
      tick();
      if (f.Status() != statuses.back()) statuses.push_back(f.Status());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ui::ProcessMessages();
    EXPECT_FALSE(f.Busy()) << "the window did not become idle";
    return statuses;
  }

  static Texts Items(const ui::ListBox& l) {
    Texts t;
    for (int i = 0; i < l.Count(); ++i) t.push_back(l.Item(i));
    return t;
  }
  static bool Listed(const ui::ListBox& l, const std::string& s) {
    for (const std::string& t : Items(l))
      if (t == s) return true;
    return false;
  }

  std::string savedExeDir_;
};

TEST_F(ExchangeFormsTest, RecodingQueueCountsEachFileAndCopiesThePassports) {
  Script("encoder.exe", "echo \"table $(basename \"$1\") file $(basename \"$2\")\"");
  Texts files = Inputs({"a.spatial", "b.spatial", "c.spatial", "a.passport"});
  files.pop_back();
  ASSERT_TRUE(sys::WriteWholeFile(dir_ + "/a_new.passport", "old"));
  ui::ScriptedInteraction si;
  si.AnswerOpen(files);
  TFormConvToObm f;
  f.FormActivate();
  f.Open1Click();
  ASSERT_EQ(f.Total, 3);
  f.Button3Click();
  const Texts statuses = RunUntilIdle(f, [&] { f.Timer1Timer(); });
  EXPECT_EQ(statuses, (Texts{"", "Выполнено 1/3", "Выполнено 2/3", "Перекодировка 100% OK"}));
  EXPECT_EQ(Items(*f.ListBox1), (Texts{"table smallscale_exch.enc file a.spatial", "table smallscale_exch.enc file b.spatial",
                                       "table smallscale_exch.enc file c.spatial"}));
  std::string copy;
  ASSERT_TRUE(sys::ReadWholeFile(dir_ + "/a_new.passport", copy));
  EXPECT_EQ(copy, "x");  // an existing copy is overwritten
  EXPECT_FALSE(sys::FileExists(dir_ + "/b_new.passport"));
}

TEST_F(ExchangeFormsTest, FormatQueueOfFourFilesShowsQuarters) {
  Script("spatexport.exe", "echo \"$(basename \"$1\") $2\"");
  const Texts files = Inputs({"p.Spatial", "q.Spatial", "r.Spatial", "s.Spatial"});
  ui::ScriptedInteraction si;
  si.AnswerOpen(files);
  TForm_Sp_SXF f;
  f.FormActivate();
  f.FileOpen1Click();
  f.Button2Click();
  const Texts statuses = RunUntilIdle(f, [&] { f.Timer1Timer(); });
  EXPECT_EQ(statuses, (Texts{"Преобразование формата...", "Выполнено 25%", "Выполнено 50%", "Выполнено 75%",
                             "Формат преобразован"}));
  EXPECT_EQ(Items(*f.ListBox1),
            (Texts{"p_new.spatial -L", "q_new.spatial -L", "r_new.spatial -L", "s_new.spatial -L"}));
  EXPECT_FALSE(f.Format);
}

TEST_F(ExchangeFormsTest, FormatConversionChoosesItsWayByTheFirstExtensionExactly) {
  Script("import.exe", "for a in \"$@\"; do echo \"loading $(basename \"$a\")\"; done");
  Script("demtospat.exe", "echo \"contours $(basename \"$1\")\"");
  {  // capitals are not a contour file: one import run for all files
    ui::ScriptedInteraction si;
    si.AnswerOpen(Inputs({"h.TXT", "k.sxf"}));
    TFormConvToObm f;
    f.FormActivate();
    f.Open1Click();
    f.Button1Click();
    RunUntilIdle(f, [] {});
    EXPECT_EQ(Items(*f.ListBox1), (Texts{"loading h.TXT", "loading k.sxf"}));
    EXPECT_EQ(f.Done, 2);
    EXPECT_EQ(f.Status(), "Импорт 100% OK");
  }
  {  // contour files: one run each, waited for inside the handler
    ui::ScriptedInteraction si;
    si.AnswerOpen(Inputs({"m.txt", "n.txt"}));
    TFormConvToObm f;
    f.FormActivate();
    f.Open1Click();
    f.Button1Click();
    EXPECT_FALSE(f.Busy());
    EXPECT_EQ(Items(*f.ListBox1), (Texts{" ", "Обработка файла 1/2", "contours m.txt", " ", "Обработка файла 2/2",
                                         "contours n.txt"}));
    EXPECT_EQ(f.Status(), "Импорт 100% OK");
  }
  {  // a first map file: every file is exported in-process, nothing is run;
     // files that are not maps are named and the list ends in their count
    ui::ScriptedInteraction si;
    const Texts files = {dir_ + "/missing.sf", dir_ + "/other.txt"};
    si.AnswerOpen(files);
    TFormConvToObm f;
    f.FormActivate();
    f.Open1Click();
    f.Button1Click();
    EXPECT_EQ(Items(*f.ListBox1), (Texts{"1/2    " + files[0], kConvNotAMapText + files[0], "2/2    " + files[1],
                                         kConvNotAMapText + files[1], "Не выполнено 2/2"}));
    EXPECT_FALSE(f.ZConsoleRunner1.Running());
  }
}

TEST_F(ExchangeFormsTest, MissingProgramsAreListedAndNoStatusClaimsSuccess) {
  const std::string failed = "Не удалось запустить программу ";
  {
    ui::ScriptedInteraction si;
    si.AnswerOpen(Inputs({"a.spatial", "b.spatial"}));
    TFormConvToObm f;
    f.FormActivate();
    f.Open1Click();
    f.Button3Click();
    EXPECT_EQ(RunUntilIdle(f, [&] { f.Timer1Timer(); }).back(), "Не выполнено 2/2");
    EXPECT_EQ(Items(*f.ListBox1), (Texts{failed + "encoder.exe", failed + "encoder.exe"}));
  }
  {  // contour files: no wait for a run that never started
    ui::ScriptedInteraction si;
    si.AnswerOpen(Inputs({"m.txt"}));
    TFormConvToObm f;
    f.Open1Click();
    const auto t0 = Clock::now();
    f.Button1Click();
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
    EXPECT_TRUE(Listed(*f.ListBox1, failed + "demtospat.exe"));
    EXPECT_EQ(f.Status(), "Не выполнено 1/1");
  }
  {
    ui::ScriptedInteraction si;
    si.AnswerOpen(Inputs({"k.sxf"}));
    TFormConvToObm f;
    f.Open1Click();
    f.Button1Click();
    EXPECT_TRUE(Listed(*f.ListBox1, failed + "import.exe"));
    EXPECT_NE(f.Status(), "Импорт 100% OK");
  }
  {
    ui::ScriptedInteraction si;
    si.AnswerOpen(Inputs({"p.Spatial", "q.Spatial"}));
    TForm_Sp_SXF f;
    f.FileOpen1Click();
    f.Button1Click();
    EXPECT_EQ(RunUntilIdle(f, [&] { f.Timer1Timer(); }).back(), "Не выполнено 2/2");
    f.Button2Click();
    EXPECT_EQ(RunUntilIdle(f, [&] { f.Timer1Timer(); }).back(), "Не выполнено 2/2");
    EXPECT_EQ(Items(*f.ListBox1).size(), 4u);
    EXPECT_TRUE(Listed(*f.ListBox1, failed + "spatexport.exe"));
  }
  std::string text;
  EXPECT_TRUE(sys::ReadWholeFile(dir_ + "/a.spatial", text));
  EXPECT_EQ(text, "x");
}

TEST_F(ExchangeFormsTest, SecondStartIsRefusedWhileAQueueRuns) {
  Script("encoder.exe", "echo start; sleep 0.3; echo end");
  Script("spatexport.exe", "echo export");
  ui::ScriptedInteraction si;
  si.AnswerOpen(Inputs({"p.Spatial", "q.Spatial"}));
  TForm_Sp_SXF f;
  f.FileOpen1Click();
  f.Button1Click();
  f.Button2Click();  // the other queue
  f.Button1Click();  // the same queue again
  EXPECT_EQ(f.Queue.size(), 2u);
  ASSERT_EQ(si.Questions().size(), 3u);  // the open dialog and two refusals
  EXPECT_EQ(si.Questions()[1].text, kConvBusyText);
  EXPECT_EQ(RunUntilIdle(f, [&] { f.Timer1Timer(); }).back(), "Перекодировка 100% OK");
  // The running program was not stopped half way.
  EXPECT_EQ(Items(*f.ListBox1), (Texts{"start", "end", "start", "end"}));
}

TEST_F(ExchangeFormsTest, LogIsShownWithoutWaiting) {
  // The log program takes a second; a busy machine may take a good part
  // of one to start it, so only a wait for its end is counted as waiting.
  Script("stat.exe", "sleep 1; echo \"$1\" > \"" + dir_ + "/shown\"");
  ui::ScriptedInteraction si;
  si.AnswerOpen(Inputs({"k.sxf", "l.sxf"}));
  TFormConvToObm f;
  f.Open1Click();
  const auto t0 = Clock::now();
  f.Button2Click();
  EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(700));
  std::string shown;
  for (int i = 0; i < 1000 && shown.empty(); ++i) {
    if (!sys::ReadWholeFile(dir_ + "/shown", shown)) shown.clear();  // not written yet: wait
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(shown, dir_ + "/k.log\n");
  EXPECT_EQ(f.ListBox1->Count(), 0);
  ASSERT_TRUE(sys::DeleteFile(dir_ + "/stat.exe"));
  f.Button2Click();
  EXPECT_TRUE(Listed(*f.ListBox1, "Не удалось запустить программу stat.exe"));
}

TEST_F(ExchangeFormsTest, ClosingAWindowStopsItsProgram) {
  Script("encoder.exe", "echo $$ > \"" + dir_ + "/pid\"; echo started; exec sleep 30");
  ui::ScriptedInteraction si;
  si.AnswerOpen(Inputs({"a.spatial"}));
  auto f = std::make_unique<TFormConvToObm>();
  f->Open1Click();
  f->Button3Click();
  std::string pid;
  for (int i = 0; i < 500 && pid.empty(); ++i) {
    ui::ProcessMessages();
    if (!sys::ReadWholeFile(dir_ + "/pid", pid)) pid.clear();  // not written yet: wait
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(pid.empty());
  const auto t0 = Clock::now();
  f.reset();
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(2));
  EXPECT_FALSE(standin::Alive(pid_t(std::stol(pid))));
}

// A contour program that never ends (it waits for a child of its own) is
// waited for inside the window's button until the person presses Esc in the
// window: the program and its child are ended, the list says it was
// stopped, no later file is started and the status does not claim the
// conversion.
TEST_F(ExchangeFormsTest, EscStopsAContourProgramThatNeverEnds) {
  Script("demtospat.exe", "sleep 1000 &\necho $$ $! > \"" + dir_ + "/pids\"\necho \"contours $(basename \"$1\")\"\nwait");
  ui::ScriptedInteraction si;
  si.AnswerOpen(Inputs({"m.txt", "n.txt"}));
  TFormConvToObm f;
  f.Show();
  f.Open1Click();
  // Esc once the program has spoken.
  bool sent = false;
  const ui::Notify shown = f.ZConsoleRunner1.OnDataArriveEvent;
  f.ZConsoleRunner1.OnDataArriveEvent = [&] {
    shown();
    if (sent || f.ZConsoleRunner1.LastData() != "contours m.txt") return;
    sent = true;
    EXPECT_TRUE(ui::SendKey(f, ui::VK_ESCAPE));
  };
  // A wait the key does not stop has its programs ended by the test after
  // a while, and fails.
  std::atomic<bool> returned{false}, killed{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 2000 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    while (!returned) {
      std::string pids;
      if (sys::ReadWholeFile(dir_ + "/pids", pids)) {
        killed = true;
        kill(-pid_t(std::stol(pids)), SIGKILL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  f.Button1Click();
  returned = true;
  watchdog.join();
  EXPECT_TRUE(sent);
  EXPECT_FALSE(killed);
  EXPECT_TRUE(Listed(*f.ListBox1, kProgramStoppedText + std::string("demtospat.exe")));
  EXPECT_FALSE(Listed(*f.ListBox1, "Обработка файла 2/2"));
  EXPECT_EQ(f.Status(), "Не выполнено 1/2");
  EXPECT_FALSE(f.Busy());
  std::string pids;
  ASSERT_TRUE(sys::ReadWholeFile(dir_ + "/pids", pids));
  pid_t tool = 0, child = 0;
  std::istringstream(pids) >> tool >> child;
  EXPECT_FALSE(standin::Alive(tool));
  // The child goes with the program's group; a kill takes a moment to land.
  for (int i = 0; i < 200 && standin::Alive(child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(standin::Alive(child));
  f.Hide();
}

}  // namespace
