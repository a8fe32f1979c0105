#include "landscribe/mapstore/ZConsoleRunner.h"

#include <algorithm>
#include <chrono>

#include "platform/sys/codepage.h"
#include "platform/sys/path.h"
#include "platform/sys/process.h"
#include "platform/ui/application.h"

namespace {

// Pause after each delivered chunk, so that a chatty child leaves the GUI
// thread time for its own messages.
constexpr auto kChunkPause = std::chrono::milliseconds(1);

// Without leading and trailing blanks and control characters.
std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (unsigned char)s[b] <= ' ') ++b;
  while (e > b && (unsigned char)s[e - 1] <= ' ') --e;
  return s.substr(b, e - b);
}

// A line as the program keeps text: the converters write Windows-1251, but a
// child that writes UTF-8 has its (whole) line converted.
std::string LineToCp1251(const std::string& line) {
  return sys::LooksLikeUtf8(line) ? sys::Utf8ToCp1251(line) : line;
}

}  // namespace

// --- TReadConsoleThrd --------------------------------------------------------

TReadConsoleThrd::TReadConsoleThrd(std::unique_ptr<sys::ChildProcess> aprocess, TZConsoleRunner* aowner)
    : FOwner(aowner), FProcess(std::move(aprocess)) {}

TReadConsoleThrd::~TReadConsoleThrd() {
  FTerminated = true;
  FProcess->Stop();
  Join();
}

void TReadConsoleThrd::Start() {
  if (!FThread.joinable() && !FFinished) FThread = std::thread([this] { Execute(); });
}

void TReadConsoleThrd::RequestStop() {
  FTerminated = true;
  FProcess->Stop();
  // A reader stopped before it was started never runs.
  if (!FThread.joinable()) {
    FReturnValue = kTerminated;
    FFinished = true;
  }
}

void TReadConsoleThrd::Join() {
  if (FThread.joinable()) FThread.join();
}

void TReadConsoleThrd::Deliver(bool AtEnd) {
  // On the GUI thread: a stop requested while the hand-over waited wins.
  if (FTerminated) return;
  ++FInDelivery;
  if (AtEnd) {
    FEndDelivered = true;
    FOwner->Executed();
  } else {
    FOwner->DataArrive(FBuffer, FReaded);
  }
  --FInDelivery;
}

void TReadConsoleThrd::Execute() {
  FReturnValue = kRunning;
  bool failed = false;
  while (!FTerminated) {
    long n = FProcess->Read(FBuffer, FBufferSize - 1);
    if (n == sys::ChildProcess::kEnd || n == sys::ChildProcess::kStopped) break;
    // Interrupted reads are retried inside Read; any other error would fail
    // again, so it ends the run.
    if (n == sys::ChildProcess::kFailed) {
      failed = true;
      break;
    }
    FReaded = uint32_t(n);
    FBuffer[FBufferSize - 1] = 0;
    if (FTerminated) break;
    ui::SendCall([this] { Deliver(false); });
    std::this_thread::sleep_for(kChunkPause);
  }
  FProcess->ClosePipe();
  // Output that can no longer be read has no use: the child goes too.
  if (failed) FProcess->Stop();
  (void)FProcess->Wait();  // the runner tells ended or terminated, not the child's own code
  if (FTerminated) {
    FReturnValue = kTerminated;
  } else {
    FReturnValue = kEnded;
    ui::SendCall([this] { Deliver(true); });
  }
  FFinished = true;
}

// --- TZConsoleRunner ---------------------------------------------------------

TZConsoleRunner::TZConsoleRunner() { FStrings.reserve(size_t(Capacity)); }

TZConsoleRunner::~TZConsoleRunner() {
  FDestroying = true;
  Terminate();
  FreeEndedReaders(true);
}

bool TZConsoleRunner::Running() const { return FThread && !FThread->Finished(); }

void TZConsoleRunner::FreeEndedReaders(bool WaitAll) {
  for (auto it = FRetired.begin(); it != FRetired.end();) {
    TReadConsoleThrd* r = it->get();
    if (WaitAll) ui::WaitRunningSentCalls([r] { return r->Finished(); });
    if (r->Finished()) {
      it = FRetired.erase(it);  // joins
    } else {
      ++it;
    }
  }
}

bool TZConsoleRunner::Execute() {
  Terminate();
  FStrings.clear();
  if (Capacity > 0) FStrings.reserve(size_t(Capacity));
  FLastData.clear();
  FTail.clear();
  FStartError = 0;
  auto process = std::make_unique<sys::ChildProcess>();
  if (!process->Start(CommandLine, TrimBlanks(Directory))) {
    FStartError = process->Error();
    return false;
  }
  FThread = std::make_unique<TReadConsoleThrd>(std::move(process), this);
  if (OnStartExecutionEvent) OnStartExecutionEvent();
  // The handler may have stopped the run or started another.
  if (FThread && !FThread->StopRequested()) FThread->Start();
  return true;
}

void TZConsoleRunner::Terminate() {
  FreeEndedReaders(false);
  if (!FThread) return;
  TReadConsoleThrd* r = FThread.get();
  // A run whose end has reached the owner already was not stopped.
  bool stopped = !r->Finished() && !r->StopRequested() && !r->EndDelivered();
  if (!r->Finished()) r->RequestStop();
  if (r->InDelivery()) {
    // Called from the owner's handler of this very run: the reader waits for
    // that handler to return, so it cannot be waited for here.
    FRetired.push_back(std::move(FThread));
  } else {
    ui::WaitRunningSentCalls([r] { return r->Finished(); });
    FThread.reset();
  }
  if (stopped && !FDestroying && OnTerminatedEvent) OnTerminatedEvent();
}

bool TZConsoleRunner::DeliverLine(const TReadConsoleThrd* Run) {
  FLastData = LineToCp1251(FTail);
  FTail.clear();
  if (CollectStrings) {
    while (!FStrings.empty() && int64_t(FStrings.size()) >= Capacity) FStrings.erase(FStrings.begin());
    if (Capacity > 0) FStrings.push_back(FLastData);
  }
  if (OnDataArriveEvent) OnDataArriveEvent();
  return FThread.get() == Run && !(Run && Run->StopRequested());
}

void TZConsoleRunner::DataArrive(const char* adata, uint32_t adatasize) {
  if (!OnDataArriveEvent) return;
  if (FDestroying) {
    if (FThread) FThread->RequestStop();
    return;
  }
  const TReadConsoleThrd* run = FThread.get();
  uint32_t from = 0;
  for (uint32_t i = 0; i < adatasize; ++i) {
    if (adata[i] != 13 && adata[i] != 10) continue;
    FTail.append(adata + from, i - from);
    from = i + 1;
    // The LF of a CR LF pair, like any empty line, is not delivered.
    if (!FTail.empty() && !DeliverLine(run)) return;
  }
  FTail.append(adata + from, adatasize - from);
}

void TZConsoleRunner::Executed() {
  if (FDestroying) return;
  const TReadConsoleThrd* run = FThread.get();
  // The last line without a line end is delivered even to an owner that
  // only polls Running and has no OnExecutedEvent.
  if (!FTail.empty() && OnDataArriveEvent && !DeliverLine(run)) return;
  FTail.clear();
  if (OnExecutedEvent) OnExecutedEvent();
}

// --- the wait of a command ---------------------------------------------------

namespace {

// The runner a command waits for, and whether the person asked to stop it.
// A wait beneath another (a second command run from inside the first's
// messages is refused, but a nested wait is not impossible) keeps the outer
// one's and gives it back.
TZConsoleRunner* gWaited = nullptr;
bool gStopWaited = false;

}  // namespace

bool WaitForProgram(TZConsoleRunner& Runner, const bool& Finished, int PollMs) {
  return WaitForProgram(Runner, [&Finished] { return Finished; }, PollMs);
}

bool WaitForProgram(TZConsoleRunner& Runner, const std::function<bool()>& Finished, int PollMs) {
  TZConsoleRunner* const outer = gWaited;
  const bool outerStop = gStopWaited;
  gWaited = &Runner;
  gStopWaited = false;
  bool ended = Finished();
  while (!ended && !gStopWaited) {
    ui::ProcessMessagesWaiting(PollMs);
    ended = Finished();
  }
  const bool stopped = !ended;
  // Ends the child's whole process group and joins the reader.
  if (stopped) Runner.Terminate();
  gWaited = outer;
  gStopWaited = outerStop;
  return !stopped;
}

bool ProgramWaited() { return gWaited != nullptr; }

void StopWaitedProgram() {
  if (gWaited != nullptr) gStopWaited = true;
}

std::string ProgramNameOf(const std::string& CommandLine) {
  const std::vector<std::string> args = sys::SplitCommandLine(CommandLine);
  if (args.empty()) return std::string();
  const size_t slash = args[0].find_last_of("/\\");
  return slash == std::string::npos ? args[0] : args[0].substr(slash + 1);
}

TFilesBefore::TFilesBefore(std::string Folder, std::string Mask) : FFolder(std::move(Folder)), FMask(std::move(Mask)) {
  for (const sys::DirEntry& e : sys::ListDirectory(FFolder, FMask))
    if (!e.is_dir) FNames.push_back(e.name);
}

void TFilesBefore::RemoveNew() const {
  for (const sys::DirEntry& e : sys::ListDirectory(FFolder, FMask))
    if (!e.is_dir && !std::binary_search(FNames.begin(), FNames.end(), e.name))
      (void)sys::DeleteFile(FFolder + "/" + e.name);  // a file that cannot go stays for the person to see
}
