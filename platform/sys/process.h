// Starting outside programs without a shell.
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// Splits a Windows command line into arguments (blanks separate; double
// quotes group; backslashes before a quote escape it as Windows does).
std::vector<std::string> SplitCommandLine(std::string_view cmd);

// Finds a program given by name or path: as given (a name with a directory
// part), else in the program's own directory, the current directory and the
// PATH; each place is tried with the name as given and, for a name ending in
// ".exe", without that ending. Empty when nothing is found.
std::string FindProgram(std::string_view name);

struct ProcessResult {
  bool started = false;
  int error = 0;      // errno when it could not be started (2: no such file)
  int exit_code = 0;  // the exit status, or 128 + signal when it was killed
};

// Runs argv[0] with the arguments (program text, Windows-1251), in cwd when
// it is not empty. With wait, waits for the end and returns the exit code;
// without, the process is left to run detached.
ProcessResult RunProcess(const std::vector<std::string>& argv, std::string_view cwd, bool wait);

// A program started hidden from a Windows command line, without a shell:
// its standard output and standard error go into one pipe that the caller
// reads, its standard input is the caller's own, and no other descriptor of
// the caller reaches it. The program is the leader of a process group of its
// own, so that Stop reaches whatever it started too (a grandchild that still
// holds the pipe would keep a reader waiting).
//
// One thread reads and waits; Stop may come from any thread.
class ChildProcess {
 public:
  ChildProcess() = default;
  // A child still running is stopped and reaped; the pipe is closed.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the command line (program text Windows-1251, the program looked
  // up by FindProgram) in dir when it is not empty. False when it could not
  // start, with the reason in Error() (ENOENT: no such program). Once only.
  [[nodiscard]] bool Start(std::string_view commandLine, std::string_view dir);
  int Error() const { return error_; }

  // Results of Read besides a byte count.
  static constexpr long kEnd = 0;       // every writer has closed the pipe
  static constexpr long kFailed = -1;   // a read error other than EINTR (in Error())
  static constexpr long kStopped = -2;  // Stop was called
  // Waits for output and reads at most size bytes; interrupted waits and
  // reads are retried, nothing else is.
  [[nodiscard]] long Read(char* buf, size_t size);
  // Closes the read end of the pipe (a writer then gets a broken pipe).
  void ClosePipe();
  // Waits for the child's end and reaps it: its exit code, or 128 + the
  // signal that killed it; -1 when there is no child to wait for.
  int Wait();
  // Makes Read return kStopped at once, now and from then on, and kills the
  // child's process group while the child has not been reaped.
  void Stop();

 private:
  int pid_ = 0;  // 0 once reaped
  int out_ = -1;   // read end of the output pipe
  int wake_ = -1;  // event descriptor that wakes a Read on Stop
  int error_ = 0;
  std::atomic<bool> stopped_{false};
  std::mutex reap_;  // a group is never signalled once its leader is reaped
};

}  // namespace sys
