// Files made immutable (as `chattr +i` makes them) for as long as the object
// lives: nothing may write them, not even through a mapping made before, so
// a test meets a file whose blocks cannot be had as the program meets one.
// Setting the flag needs a file system that keeps it (ext4, xfs, btrfs) and
// the right to set it (CAP_LINUX_IMMUTABLE): Made() says whether it was set.
#pragma once
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testfolder {

// Sets or clears the immutable flag of a file (a system path); false when
// the file system or the process's rights refuse it.
inline bool SetImmutable(const std::string& SystemPath, bool On) {
  const int fd = ::open(SystemPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = On ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

class TImmutableFiles {
 public:
  explicit TImmutableFiles(std::vector<std::string> SystemPaths) : files_(std::move(SystemPaths)) {
    made_ = !files_.empty();
    for (const std::string& f : files_) made_ = SetImmutable(f, true) && made_;
  }
  ~TImmutableFiles() {
    for (const std::string& f : files_) (void)SetImmutable(f, false);
  }
  TImmutableFiles(const TImmutableFiles&) = delete;
  TImmutableFiles& operator=(const TImmutableFiles&) = delete;

  bool Made() const { return made_; }

 private:
  std::vector<std::string> files_;
  bool made_ = false;
};

}  // namespace testfolder
