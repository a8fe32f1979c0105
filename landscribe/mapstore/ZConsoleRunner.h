// TZConsoleRunner: runs one outside console program hidden (the converters,
// the terrain-tile tools) and hands what it writes to standard output and
// standard error to its owner line by line, on the GUI thread.
//
// The reader, TReadConsoleThrd, is the program's only worker thread. Each
// chunk it reads reaches the GUI thread through a blocking hand-over
// (ui::SendCall), so while a run goes on the GUI thread must keep processing
// messages: callers poll Running from a timer or wait for OnExecutedEvent in
// their message loop; Terminate's own wait services the hand-overs too.
//
// The runner's fields, events and Strings are touched on the GUI thread only.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/controls.h"

namespace sys {
class ChildProcess;
}

class TZConsoleRunner;

// Reads the child's output pipe and hands each chunk to the runner. Made
// suspended; freed by the runner, never by itself.
class TReadConsoleThrd {
 public:
  // Return values.
  static constexpr int32_t kRunning = 0;
  static constexpr int32_t kEnded = 1;       // the child closed its output
  static constexpr int32_t kTerminated = 2;  // stopped on request

  TReadConsoleThrd(std::unique_ptr<sys::ChildProcess> aprocess, TZConsoleRunner* aowner);
  // Stops the child if it still runs and joins the thread.
  ~TReadConsoleThrd();
  TReadConsoleThrd(const TReadConsoleThrd&) = delete;
  TReadConsoleThrd& operator=(const TReadConsoleThrd&) = delete;

  void Start();
  // GUI thread: asks the reader to end and stops the child's process group,
  // so that a child that writes nothing more cannot keep the reader waiting.
  void RequestStop();
  [[nodiscard]] bool StopRequested() const { return FTerminated; }
  // The thread function has returned, or the reader was stopped unstarted.
  [[nodiscard]] bool Finished() const { return FFinished; }
  int32_t ReturnValue() const { return FReturnValue; }
  // GUI thread: one of its hand-overs is running below the caller, so the
  // GUI thread must not wait for it.
  [[nodiscard]] bool InDelivery() const { return FInDelivery > 0; }
  // GUI thread: the end of the run has been handed to the runner.
  [[nodiscard]] bool EndDelivered() const { return FEndDelivered; }
  void Join();

 private:
  static constexpr int32_t FBufferSize = 256;

  void Execute();
  void Deliver(bool AtEnd);

  TZConsoleRunner* FOwner;
  std::unique_ptr<sys::ChildProcess> FProcess;  // the child with the read end of its pipe
  char FBuffer[FBufferSize] = {};
  uint32_t FReaded = 0;
  std::atomic<int32_t> FReturnValue{kRunning};
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  int FInDelivery = 0;
  bool FEndDelivered = false;
  std::thread FThread;
};

class TZConsoleRunner {
 public:
  TZConsoleRunner();
  // Terminate: the child is stopped and the reader joined; nothing reaches
  // the owner any more. Not to be destroyed from inside its own events.
  ~TZConsoleRunner();
  TZConsoleRunner(const TZConsoleRunner&) = delete;
  TZConsoleRunner& operator=(const TZConsoleRunner&) = delete;

  // The full command line, program first (Windows quoting, Windows-1251).
  std::string CommandLine;
  // Working directory of the child, blanks trimmed; empty: the program's own.
  std::string Directory;
  int32_t Capacity = 100;       // most lines kept in Strings
  bool CollectStrings = false;  // keep delivered lines in Strings

  ui::Notify OnStartExecutionEvent;
  ui::Notify OnDataArriveEvent;  // once per line: read LastData
  ui::Notify OnExecutedEvent;    // the child closed its output and ended
  ui::Notify OnTerminatedEvent;  // Terminate stopped a run

  // A reader exists and has not finished.
  [[nodiscard]] bool Running() const;
  const std::vector<std::string>& Strings() const { return FStrings; }
  // The line being delivered, Windows-1251.
  const std::string& LastData() const { return FLastData; }

  // Stops a previous run, then starts CommandLine and returns at once. False
  // when the program could not start (no event then, Running stays false):
  // StartError gives the reason (ENOENT: no such program).
  [[nodiscard]] bool Execute();
  int StartError() const { return FStartError; }
  // Stops the current run, if any (OnTerminatedEvent), and frees its reader.
  void Terminate();

  // Called on the GUI thread by the reader: split the output into lines and
  // deliver them.
  void DataArrive(const char* adata, uint32_t adatasize);
  void Executed();

 private:
  // Delivers one whole line; false when the run was stopped or replaced
  // meanwhile, so that nothing more of it may be delivered.
  [[nodiscard]] bool DeliverLine(const TReadConsoleThrd* Run);
  void FreeEndedReaders(bool WaitAll);

  std::unique_ptr<TReadConsoleThrd> FThread;
  // Readers stopped from inside their own hand-over: they end as soon as it
  // returns and are freed afterwards.
  std::vector<std::unique_ptr<TReadConsoleThrd>> FRetired;
  std::vector<std::string> FStrings;
  std::string FLastData;
  std::string FTail;  // the unfinished last line of the output so far
  int FStartError = 0;
  bool FDestroying = false;
};

// A command that waits for an outside program it started (the tile tools,
// the converters of the raster commands) waits here, letting the window
// messages through, until Finished is set. A program that never ends would
// keep the command, and every command refused beneath it, waiting for good:
// the person's Esc, in the main window or in the command's own window,
// stops the wait (StopWaitedProgram), and the program is ended with its
// process group. True when the program ended by itself; false when the
// person stopped it (the command then tells so and removes what it had
// begun to write).
[[nodiscard]] bool WaitForProgram(TZConsoleRunner& Runner, const bool& Finished, int PollMs);
// The same, until Finished() is true.
[[nodiscard]] bool WaitForProgram(TZConsoleRunner& Runner, const std::function<bool()>& Finished, int PollMs);
// Whether a command waits for an outside program now.
[[nodiscard]] bool ProgramWaited();
// Ends the program waited for, if any; nothing otherwise.
void StopWaitedProgram();
// The status of a command whose program the person stopped; the program's
// name follows.
inline constexpr const char* kProgramStoppedText = "Прервано: остановлена программа ";
// The program's name (its file name without the folder) in a command line
// that begins with it, quoted or not.
std::string ProgramNameOf(const std::string& CommandLine);

// The files of a folder that match a mask, as they were before a program
// that writes there was started: RemoveNew deletes those that have come
// since, what a stopped program had begun to write, and leaves the rest.
class TFilesBefore {
 public:
  TFilesBefore(std::string Folder, std::string Mask);
  void RemoveNew() const;

 private:
  std::string FFolder, FMask;
  std::vector<std::string> FNames;  // in byte order
};
