/*
 * Runs TZConsoleRunner on short shell scripts and compares the ordered log of its events. A reader
 * thread takes the child's output and hands it to the thread that owns the runner, where lines
 * arrive as messages are processed; an owner that stops processing them holds the reader up. A run
 * opens with the start event, passes its lines and closes with either the executed or the
 * terminated event, while destroying the runner in mid-run adds neither. Two tests go below that
 * level, feeding chunks to the runner directly or driving the reader thread alone.
 */
#include "landscribe/mapstore/ZConsoleRunner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/sys/process.h"
#include "platform/ui/application.h"
#include "stand_in.h"

namespace {

using Clock = std::chrono::steady_clock;
using Log = std::vector<std::string>;

// Records the runner's events in order: lines as they are, the other events
// in angle brackets.
struct Recorder {
  Log log;
  // The handlers keep the address of this Recorder and of the runner, so both must stay in place
  // while events can still fire. With lines false the line event stays unset, which the runner
  // treats differently from a handler that does nothing.
  explicit Recorder(TZConsoleRunner& r, bool lines = true) {
    r.OnStartExecutionEvent = [this] { log.push_back("<start>"); };
    if (lines) r.OnDataArriveEvent = [this, &r] { log.push_back(r.LastData()); };
    r.OnExecutedEvent = [this] { log.push_back("<executed>"); };
    r.OnTerminatedEvent = [this] { log.push_back("<terminated>"); };
  }
};

// Processes messages, as a waiting caller does, until the run is over.
bool WaitForEnd(TZConsoleRunner& r, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto end = Clock::now() + limit;
  while (r.Running()) {
    if (Clock::now() > end) return false;
    // Sleeping alone would not do: the reader waits until its line is taken over, so the run could
    // not end without this call.
    ui::ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // One more pass after Running turns false, so that a call still queued at that moment is
  // delivered before the caller compares its log.
  ui::ProcessMessages();
  return true;
}

int OpenDescriptors() {
  // The count includes the entries "." and ".." and the descriptor opened for the listing itself.
  // These are the same in each call, so only the difference between two counts means something.
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

class ConsoleRunnerTest : public standin::ScratchTest {
 protected:
  pid_t PidFrom(const std::string& file) {
    std::string text;
    // The shell creates the file before it writes the number, so an empty file also means "not
    // yet". After 500 tries of 10 ms the text stays empty and atol gives 0, which the callers
    // reject.
    for (int i = 0; i < 500 && text.empty(); ++i) {
      if (!sys::ReadWholeFile(dir_ + "/" + file, text)) text.clear();  // not written yet: wait
      if (text.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pid_t(std::atol(text.c_str()));
  }
};

using standin::Alive;

// "\xD0\x9F\xD1\x83\xD1\x81\xD0\xBA" is "Пуск" in UTF-8.
const char kUtf8Pusk[] = "\xD0\x9F\xD1\x83\xD1\x81\xD0\xBA";

TEST(ConsoleRunnerLines, SplitAtCrAndLfWithTailsAcrossChunks) {
  struct Case {
    std::vector<std::string> chunks;
    Log expected;
  } cases[] = {
      {{"a\r\nb"}, {"a", "b", "<executed>"}},
      {{"ab", "c\r\n"}, {"abc", "<executed>"}},
      {{"ab", "\r\nc\n"}, {"ab", "c", "<executed>"}},
      {{"\r\n\n\r", "", "\n"}, {"<executed>"}},
      {{"x\ry\n\rz", "z"}, {"x", "y", "zz", "<executed>"}},
      // A child that writes UTF-8 gets its line converted once it is whole.
      {{std::string(kUtf8Pusk, 1), std::string(kUtf8Pusk + 1) + "\n"}, {"Пуск", "<executed>"}},
      {{"Пуск 100%\n"}, {"Пуск 100%", "<executed>"}},
  };
  for (const auto& c : cases) {
    TZConsoleRunner r;
    Recorder rec(r);
    // No process is involved: the chunks go straight in. CR and LF each end a line and empty lines
    // are dropped, so "x\ry\n\rz" gives x and y and keeps z; the next chunk makes it zz, which has
    // no line end and comes out only with Executed.
    for (const auto& chunk : c.chunks) r.DataArrive(chunk.data(), uint32_t(chunk.size()));
    r.Executed();
    EXPECT_EQ(rec.log, c.expected) << c.chunks[0];
  }
}

TEST_F(ConsoleRunnerTest, DeliversOutputAndErrorLineByLineThenTheEnd) {
  TZConsoleRunner r;
  Recorder rec(r);
  EXPECT_EQ(r.Capacity, 100);
  EXPECT_FALSE(r.CollectStrings);
  // The pauses make it likely that the pieces arrive in separate reads: ab and c must still join
  // into one line, the blank line must vanish, and d must be delivered without a line end. Error
  // output shares the same stream of lines.
  r.CommandLine = Script("talk",
                         "printf 'a\\r\\n'; echo err >&2; sleep 0.05; printf 'ab'; sleep 0.05;"
                         "printf 'c\\r\\n\\r\\n'; sleep 0.05; printf 'd'");
  ASSERT_TRUE(r.Execute());
  EXPECT_TRUE(r.Running());
  ASSERT_TRUE(WaitForEnd(r));
  EXPECT_EQ(rec.log, (Log{"<start>", "a", "err", "abc", "d", "<executed>"}));
  EXPECT_FALSE(r.Running());
  EXPECT_EQ(r.LastData(), "d");
  EXPECT_TRUE(r.Strings().empty());
}

TEST_F(ConsoleRunnerTest, WorkingDirectoryIsTrimmedAndHonoured) {
  ASSERT_TRUE(sys::CreateDir(dir_ + "/work"));
  TZConsoleRunner r;
  Recorder rec(r);
  // The quotes around the program's path have to be removed before it is started, just as the
  // blanks around Directory are.
  r.CommandLine = "\"" + Script("where", "pwd") + "\"";
  r.Directory = "  " + dir_ + "/work ";
  ASSERT_TRUE(r.Execute());
  ASSERT_TRUE(WaitForEnd(r));
  EXPECT_EQ(rec.log, (Log{"<start>", dir_ + "/work", "<executed>"}));
}

TEST_F(ConsoleRunnerTest, CollectingKeepsTheLastCapacityLines) {
  std::string prog = Script("count", "i=1; while [ $i -le 150 ]; do echo $i; i=$((i+1)); done");
  for (bool collect : {true, false}) {
    TZConsoleRunner r;
    Recorder rec(r);
    r.CollectStrings = collect;
    r.CommandLine = prog;
    ASSERT_TRUE(r.Execute());
    ASSERT_TRUE(WaitForEnd(r));
    // 150 lines plus the start and the end: Capacity limits only what is collected, not what is
    // delivered. Of the 150 lines the oldest 50 are dropped, leaving 51 to 150.
    ASSERT_EQ(rec.log.size(), 152u);
    if (!collect) {
      EXPECT_TRUE(r.Strings().empty());
      continue;
    }
    ASSERT_EQ(r.Strings().size(), 100u);
    EXPECT_EQ(r.Strings().front(), "51");
    EXPECT_EQ(r.Strings().back(), "150");
  }
}

TEST_F(ConsoleRunnerTest, WithoutALineHandlerNothingIsDeliveredOrCollected) {
  TZConsoleRunner r;
  Recorder rec(r, false);
  r.CollectStrings = true;
  r.CommandLine = Script("talk", "echo a; printf 'tail'");
  ASSERT_TRUE(r.Execute());
  ASSERT_TRUE(WaitForEnd(r));
  EXPECT_EQ(rec.log, (Log{"<start>", "<executed>"}));
  EXPECT_TRUE(r.Strings().empty());
  EXPECT_TRUE(r.LastData().empty());
}

TEST_F(ConsoleRunnerTest, TheLastLineReachesAnOwnerThatOnlyPolls) {
  TZConsoleRunner r;
  Log lines;
  r.OnDataArriveEvent = [&] { lines.push_back(r.LastData()); };
  r.CommandLine = Script("talk", "echo a; printf 'b'");
  ASSERT_TRUE(r.Execute());
  ASSERT_TRUE(WaitForEnd(r));
  EXPECT_EQ(lines, (Log{"a", "b"}));
}

TEST_F(ConsoleRunnerTest, AProgramThatCannotStartFailsVisiblyAndQuietly) {
  // The file is called here, without an extension, yet the command here.exe further down must
  // start it.
  Script("here", "echo here");
  struct Case {
    std::string cmd, dir;
  } cases[] = {
      {dir_ + "/import.exe a.txt", ""},
      {"", ""},
      {dir_ + "/here", dir_ + "/no such folder"},
  };
  for (const auto& c : cases) {
    TZConsoleRunner r;
    Recorder rec(r);
    r.CommandLine = c.cmd;
    r.Directory = c.dir;
    EXPECT_FALSE(r.Execute()) << c.cmd;
    // A missing program, an empty command and a missing working folder all give the same error.
    // Execute then returns false before any event, and the next successful start sets the error
    // back to 0.
    EXPECT_EQ(r.StartError(), ENOENT) << c.cmd;
    EXPECT_FALSE(r.Running());
    ui::ProcessMessages();
    EXPECT_TRUE(rec.log.empty()) << c.cmd;
    // The same runner starts the next program as usual.
    r.CommandLine = dir_ + "/here.exe";
    r.Directory.clear();
    ASSERT_TRUE(r.Execute());
    ASSERT_TRUE(WaitForEnd(r));
    EXPECT_EQ(rec.log, (Log{"<start>", "here", "<executed>"}));
    EXPECT_EQ(r.StartError(), 0);
  }
}

TEST_F(ConsoleRunnerTest, TerminateStopsASilentChildAndWhatItStartedPromptly) {
  TZConsoleRunner r;
  Recorder rec(r);
  // The grandchild holds the pipe too and would keep a reader waiting.
  r.CommandLine = Script("silent", "echo $$ > child; sleep 30 & echo $! > grandchild; echo started; wait");
  r.Directory = dir_;
  ASSERT_TRUE(r.Execute());
  auto limit = Clock::now() + std::chrono::seconds(10);
  while (rec.log.size() < 2 && Clock::now() < limit) ui::ProcessMessages();
  ASSERT_EQ(rec.log, (Log{"<start>", "started"}));
  // The script writes both files before it prints "started", and that line has been received by
  // now.
  pid_t child = PidFrom("child"), grandchild = PidFrom("grandchild");
  ASSERT_TRUE(child > 0 && grandchild > 0);

  auto t0 = Clock::now();
  r.Terminate();
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(1));
  EXPECT_FALSE(r.Running());
  ui::ProcessMessages();
  EXPECT_EQ(rec.log, (Log{"<start>", "started", "<terminated>"}));
  EXPECT_FALSE(Alive(child));
  // The grandchild is not a child of this process and cannot be waited for here, so its end is
  // polled for up to a second. The direct child must already be gone when Terminate returns.
  for (int i = 0; i < 100 && Alive(grandchild); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Alive(grandchild));
  r.Terminate();  // nothing to stop
  EXPECT_EQ(rec.log.size(), 3u);
}

TEST_F(ConsoleRunnerTest, TerminateServicesAReaderWaitingToHandOver) {
  TZConsoleRunner r;
  Recorder rec(r);
  r.CommandLine = Script("chatty", "while :; do echo x; done");
  ASSERT_TRUE(r.Execute());
  // No messages processed: the reader waits in its hand-over.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto t0 = Clock::now();
  // The reader is waiting for this very thread. Terminate has to answer that pending hand-over
  // while it waits for the reader, or the two would wait for each other.
  r.Terminate();
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(1));
  ui::ProcessMessages();
  EXPECT_EQ(rec.log, (Log{"<start>", "<terminated>"})) << "nothing of a stopped run is delivered";
}

TEST_F(ConsoleRunnerTest, DestroyingARunnerStopsItsChildAndSaysNothing) {
  auto r = std::make_unique<TZConsoleRunner>();
  Recorder rec(*r);
  // With exec the sleep takes over the shell's process, so the number in the file is that of the
  // process which must be gone afterwards.
  r->CommandLine = Script("silent", "echo $$ > child; echo started; exec sleep 30");
  r->Directory = dir_;
  ASSERT_TRUE(r->Execute());
  auto limit = Clock::now() + std::chrono::seconds(10);
  while (rec.log.size() < 2 && Clock::now() < limit) ui::ProcessMessages();
  pid_t child = PidFrom("child");
  ASSERT_GT(child, 0);
  auto t0 = Clock::now();
  r.reset();
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(1));
  EXPECT_FALSE(Alive(child));
  // A call left queued for the destroyed runner would run here, and its event would show in the
  // log.
  ui::ProcessMessages();
  EXPECT_EQ(rec.log, (Log{"<start>", "started"}));
}

TEST_F(ConsoleRunnerTest, HandlersMayStopTheRunOrStartTheNext) {
  std::string prog = Script("lines", "echo \"$1-1\"; echo \"$1-2\"; sleep 0.05; echo \"$1-3\"");
  {  // stopped from inside its own line event: no wait for itself
    TZConsoleRunner r;
    Recorder rec(r);
    r.OnDataArriveEvent = [&] {
      rec.log.push_back(r.LastData());
      r.Terminate();
    };
    r.CommandLine = prog + " x";
    ASSERT_TRUE(r.Execute());
    ASSERT_TRUE(WaitForEnd(r));
    // Long enough for the script to get past its own pause of 50 ms and print the third line, had
    // it not been stopped.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ui::ProcessMessages();
    EXPECT_EQ(rec.log, (Log{"<start>", "x-1", "<terminated>"}));
  }
  {  // a queue: the end of each run starts the next
    TZConsoleRunner r;
    Recorder rec(r);
    int runs = 1;
    r.OnExecutedEvent = [&] {
      rec.log.push_back("<executed>");
      // The handler starts runs 2 and 3 from inside the end event of the run before, so the runner
      // must already accept a new Execute at that point.
      if (runs < 3) {
        r.CommandLine = prog + " " + std::to_string(++runs);
        EXPECT_TRUE(r.Execute());
      }
    };
    r.CommandLine = prog + " 1";
    ASSERT_TRUE(r.Execute());
    auto limit = Clock::now() + std::chrono::seconds(20);
    // Waits for the log and not for Running, which may be false between two runs. Three runs of
    // five entries each make 15.
    while (rec.log.size() < 15 && Clock::now() < limit) {
      ui::ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(WaitForEnd(r));
    Log expected;
    for (const char* n : {"1", "2", "3"})
      for (const char* line : {"<start>", "-1", "-2", "-3", "<executed>"})
        expected.push_back(line[0] == '-' ? n + std::string(line) : line);
    EXPECT_EQ(rec.log, expected);
  }
}

TEST_F(ConsoleRunnerTest, TheReaderEndsWithOneForTheEndAndTwoForAStop) {
  TZConsoleRunner owner;
  Log lines;
  owner.OnDataArriveEvent = [&] { lines.push_back(owner.LastData()); };
  struct Case {
    std::string body;
    bool stop;
    int32_t result;
  } cases[] = {
      {"echo one", false, TReadConsoleThrd::kEnded},
      {"echo one; exec sleep 30", true, TReadConsoleThrd::kTerminated},
  };
  for (const auto& c : cases) {
    auto child = std::make_unique<sys::ChildProcess>();
    ASSERT_TRUE(child->Start(Script("prog", c.body), ""));
    TReadConsoleThrd reader(std::move(child), &owner);
    EXPECT_EQ(reader.ReturnValue(), TReadConsoleThrd::kRunning);
    reader.Start();
    if (c.stop) {
      // Stopping before the first line has come through could lose it, and both cases expect
      // exactly that one line. The wait also carries out the reader's hand-overs, without which no
      // line would arrive.
      ui::WaitRunningSentCalls([&] { return !lines.empty(); });
      reader.RequestStop();
    }
    ui::WaitRunningSentCalls([&] { return reader.Finished(); });
    EXPECT_EQ(reader.ReturnValue(), c.result) << c.body;
    EXPECT_EQ(lines, Log{"one"});
    lines.clear();
  }
}

TEST_F(ConsoleRunnerTest, ManyRunsLeaveNoZombieAndNoDescriptor) {
  std::string prog = Script("quick", "echo x");
  TZConsoleRunner r;
  int lines = 0, ends = 0;
  r.OnDataArriveEvent = [&] { ++lines; };
  r.OnExecutedEvent = [&] { ++ends; };
  r.CommandLine = prog;
  ASSERT_TRUE(r.Execute());  // the first run makes whatever the process keeps
  ASSERT_TRUE(WaitForEnd(r));
  int before = OpenDescriptors();
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(r.Execute());
    ASSERT_TRUE(WaitForEnd(r));
  }
  EXPECT_EQ(lines, 201);
  EXPECT_EQ(ends, 201);
  EXPECT_EQ(OpenDescriptors(), before);
  int status;
  errno = 0;
  // With no children left at all, waitpid returns -1 and sets ECHILD. A child still running would
  // give 0, and a finished one not yet reaped would give its process number.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child was left unreaped";
  EXPECT_EQ(errno, ECHILD);
}

// The runner inside the event loop of an offscreen Application, in a child
// process, so that the other tests of this program keep running without one.
void UnderApplication() {
  // Qt reads the platform name when the application object is created, so it must be set first;
  // offscreen needs no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char arg0[] = "tests_mapstore";
  static char* argv[] = {arg0, nullptr};
  ui::Application app(argc, argv);
  char tmpl[] = "/tmp/ls_runner_app_XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string prog = dir + "/talk";
  ASSERT_TRUE(sys::WriteWholeFile(prog, "#!/bin/sh\nprintf 'a\\r\\n'; sleep 0.05; printf 'b\\n'; printf 'c'\n"));
  chmod(prog.c_str(), 0755);
  {  // waiting for the end in the event loop
    TZConsoleRunner r;
    Recorder rec(r);
    r.CommandLine = prog;
    r.OnExecutedEvent = [&] {
      rec.log.push_back("<executed>");
      app.Terminate();
    };
    // If the end event never came, Run would not return. After ten seconds this timer ends the
    // loop, and the comparison of the log then fails instead of the test hanging.
    ui::Timer guard;
    guard.SetInterval(10000);
    guard.OnTimer = [&] { app.Terminate(); };
    EXPECT_TRUE(r.Execute());
    app.Run();
    EXPECT_EQ(rec.log, (Log{"<start>", "a", "b", "c", "<executed>"}));
  }
  {  // polling Running from a timer
    TZConsoleRunner r;
    Recorder rec(r);
    r.CommandLine = prog;
    ui::Timer poll;
    poll.SetInterval(20);
    // No messages are processed after Run returns here, so the log is complete only if Running
    // stays true until the last line and the end event have been delivered.
    poll.OnTimer = [&] {
      if (!r.Running()) app.Terminate();
    };
    ui::Timer guard;
    guard.SetInterval(10000);
    guard.OnTimer = [&] { app.Terminate(); };
    EXPECT_TRUE(r.Execute());
    app.Run();
    EXPECT_FALSE(r.Running());
    EXPECT_EQ(rec.log, (Log{"<start>", "a", "b", "c", "<executed>"}));
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(ConsoleRunnerApp, LinesAndTheEndReachTheEventLoop) {
  // In this style the child starts the test program afresh instead of going on from a bare fork,
  // so it takes over no threads left from earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(UnderApplication(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
