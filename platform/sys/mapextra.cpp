/*
 * Prefaulting is advice whose failure costs nothing but speed, while reserving space reports its
 * outcome, and its refusals are noted through the file step layer.
 */
#include "platform/sys/mapextra.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/sys/filesteps.h"

namespace sys {

void PrefaultView(const MappedView& view, size_t offset, size_t length, bool write) {
#ifdef MADV_POPULATE_READ
  if (!view.IsMapped() || offset >= view.Size()) return;
  static const size_t page = size_t(::sysconf(_SC_PAGESIZE));
  // madvise takes only a page-aligned start: with 4096-byte pages, offset 5000 begins at 4096.
  size_t begin = offset / page * page;
  size_t end = offset + length < view.Size() ? offset + length : view.Size();
  if (end <= begin) return;
  int saved = errno;
  ::madvise(view.Data() + begin, end - begin, write ? MADV_POPULATE_WRITE : MADV_POPULATE_READ);
  errno = saved;
#else
  (void)view, (void)offset, (void)length, (void)write;
#endif
}

bool ReserveFileSpace(File& file, int64_t offset, int64_t length) {
  if (!file.IsOpen() || !file.Writable() || offset < 0 || length <= 0) return false;
  if (!FileStepAllowed(FileStep::Size, file.SystemPath())) return false;
  if (::fallocate(file.Fd(), 0, off_t(offset), off_t(length)) == 0) return true;
  // Only a file system unable to reserve falls through to setting the length; a full disk, for
  // one, is a refusal.
  if (errno != EOPNOTSUPP && errno != ENOSYS) {
    NoteRefusal(file.SystemPath(), errno);
    return false;
  }
  // A file already long enough keeps its length, since SetSize to the range's end would cut it.
  int64_t size = file.Size();
  return size >= 0 && (size >= offset + length || file.SetSize(offset + length));
}

}  // namespace sys
