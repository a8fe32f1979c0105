/*
 * Writes a block at a given file offset with pwrite, which leaves the descriptor's own position
 * alone; callers see a failure as a short count.
 */
#include "platform/sys/stream.h"

#include <cerrno>
#include <unistd.h>

#include "platform/sys/filesteps.h"

namespace sys {

int64_t WriteAtSome(File& f, int64_t offset, const void* buf, size_t n) {
  if (!f.IsOpen() || offset < 0 || !FileStepAllowed(FileStep::Write, f.SystemPath())) return 0;
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(f.Fd(), static_cast<const char*>(buf) + done, n - done, off_t(offset + int64_t(done)));
    if (r < 0) {
      // A signal came before any byte moved, so done still holds and the same range is retried.
      if (errno == EINTR) continue;
      NoteRefusal(f.SystemPath(), errno);
      break;
    }
    if (r == 0) {
      NoteRefusal(f.SystemPath(), ENOSPC);  // nothing moved counts as a full disk
      break;
    }
    done += size_t(r);
  }
  return int64_t(done);
}

}  // namespace sys
