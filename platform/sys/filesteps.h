// The steps by which the file layer changes what a disk holds, and a hook
// through which a test refuses any one of them, as a full disk, a read-only
// folder or a failing device refuses it. A command that writes a map or a
// raster takes many such steps (files made, bytes written, sizes set, files
// renamed over others); refusing each of them in turn shows that a failure
// at any point leaves the user's files and the open maps as they were,
// where a file-size limit reaches only the steps that grow a file.
//
// What the hook does not reach: bytes written through a mapped view (the
// raster cells a view shows, the map object's rare writes through its
// stream's view) are plain memory stores; the steps that give their file its
// length (Size) and write them out (Flush) are refused instead. The shared
// library geokern holds a copy of this layer of its own, whose hook the
// program's never sets; the file-size limit and read-only files reach it.
// Deleting a file is no step: it gives room back rather than taking it.
#pragma once
#include <string>

namespace sys {

enum class FileStep {
  Create,  // a file made, or cut to nothing and written anew; a folder made
  Write,   // bytes written into a file
  Size,    // a file's length set, or disk space reserved for it
  Rename,  // a file renamed, or a copy put, over another name
  Flush,   // a file's or a view's bytes forced out to the disk
};

// Test-only: asked before every step with the step and the system path of
// the file it changes; false refuses the step, which then fails as on a full
// disk (errno ENOSPC). Null in the program: every step goes on.
using FileStepHookFn = bool (*)(FileStep Step, const std::string& SystemPath);
extern FileStepHookFn FileStepHook;

// Whether a step may go on: the hook's answer, true without a hook. A
// refused step has set errno to ENOSPC, and is noted as the system's
// refusals are (NoteRefusal).
[[nodiscard]] bool FileStepAllowed(FileStep Step, const std::string& SystemPath);

// A step the system refused: the file it would have changed (a system path)
// and the reason (errno). The file layer notes each refusal where it meets
// it, on the thread that took the step, numbered in order, so that a
// failure told far above (a command's, a save's) names the file that
// refused and why, which may be another file than the one the caller
// named (a work copy, a journal, a temporary beside the map).
struct StepRefusal {
  std::string Path;
  int Errno = 0;
  uint64_t Number = 0;  // 0: none
  // What the refuser knows beyond the reason (the program that holds a
  // map), program text; mostly empty.
  std::string Detail;
};
// Notes a refusal; errno is left as it was.
void NoteRefusal(const std::string& SystemPath, int Errno);
void NoteRefusal(const std::string& SystemPath, int Errno, const std::string& Detail);
// The number of the last refusal noted on this thread (0 before any): a
// caller takes it before a step of its own and asks after a failure what
// was refused since (RefusalSince).
[[nodiscard]] uint64_t LastRefusalNumber();
// The first refusal noted on this thread after the one numbered Mark, of
// the last few remembered (a failure is noted before what its caller does
// about it): Number 0 when none was.
[[nodiscard]] StepRefusal RefusalSince(uint64_t Mark);

}  // namespace sys
