// A folder in which nothing can be made, renamed or deleted, for as long as
// the object lives: its mode loses the write permissions, and the calling
// thread gives up the capabilities that let root pass over them (the tests
// run as root on CI), so that the program meets the folder as an ordinary
// user meets a read-only one. The files in it stay writable.
#pragma once
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace testfolder {

class TReadOnlyFolder {
 public:
  explicit TReadOnlyFolder(std::string SystemDir) : dir_(std::move(SystemDir)) {
    struct stat st;
    if (::stat(dir_.c_str(), &st) != 0) return;
    mode_ = st.st_mode & 07777;
    if (::chmod(dir_.c_str(), mode_ & ~mode_t(0222)) != 0) return;
    head_.version = _LINUX_CAPABILITY_VERSION_3;
    head_.pid = 0;  // this thread
    if (::syscall(SYS_capget, &head_, old_) == 0) {
      __user_cap_data_struct now[2] = {old_[0], old_[1]};
      for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) now[cap / 32].effective &= ~(1u << (cap % 32));
      caps_ = ::syscall(SYS_capset, &head_, now) == 0;
    }
    // Made when a file can no longer be made there.
    const std::string probe = dir_ + "/.probe";
    const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
    made_ = fd < 0 && errno == EACCES;
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
    }
  }
  ~TReadOnlyFolder() {
    if (caps_) ::syscall(SYS_capset, &head_, old_);
    if (mode_ != 0) ::chmod(dir_.c_str(), mode_);
  }
  TReadOnlyFolder(const TReadOnlyFolder&) = delete;
  TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

  // Whether the folder refuses a new file now.
  bool Made() const { return made_; }

 private:
  std::string dir_;
  mode_t mode_ = 0;
  __user_cap_header_struct head_{};
  __user_cap_data_struct old_[2]{};
  bool caps_ = false;
  bool made_ = false;
};

}  // namespace testfolder
