#include "platform/sys/filesteps.h"

#include <algorithm>
#include <cerrno>

namespace sys {

FileStepHookFn FileStepHook = nullptr;

namespace {

// The last refusals of the thread, oldest overwritten: a failure and the
// few its caller meets while it cleans up.
constexpr size_t kRemembered = 8;
thread_local StepRefusal gKept[kRemembered];
// Apart from the list: a plain number, read before every write of a map,
// takes no check that the thread's list has been made.
thread_local uint64_t gLast = 0;

}  // namespace

bool FileStepAllowed(FileStep Step, const std::string& SystemPath) {
  if (FileStepHook == nullptr || FileStepHook(Step, SystemPath)) return true;
  NoteRefusal(SystemPath, ENOSPC);
  errno = ENOSPC;
  return false;
}

void NoteRefusal(const std::string& SystemPath, int Errno) { NoteRefusal(SystemPath, Errno, std::string()); }

void NoteRefusal(const std::string& SystemPath, int Errno, const std::string& Detail) {
  const int saved = errno;
  StepRefusal& k = gKept[++gLast % kRemembered];
  k.Path = SystemPath;
  k.Errno = Errno;
  k.Number = gLast;
  k.Detail = Detail;
  errno = saved;
}

uint64_t LastRefusalNumber() { return gLast; }

StepRefusal RefusalSince(uint64_t Mark) {
  if (gLast <= Mark) return StepRefusal{};
  const uint64_t first = std::max<uint64_t>(Mark + 1, gLast >= kRemembered ? gLast - kRemembered + 1 : 1);
  return gKept[first % kRemembered];
}

}  // namespace sys
