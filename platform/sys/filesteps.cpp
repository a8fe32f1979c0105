#include "platform/sys/filesteps.h"

#include <cerrno>

namespace sys {

FileStepHookFn FileStepHook = nullptr;

bool FileStepAllowed(FileStep Step, const std::string& SystemPath) {
  if (FileStepHook == nullptr || FileStepHook(Step, SystemPath)) return true;
  errno = ENOSPC;
  return false;
}

}  // namespace sys
