// A small file system of its own (tmpfs) mounted on a folder for as long as
// the object lives, which a test fills up to a few bytes to meet a full
// disk as the program meets it: every write that needs a block it does not
// have fails with ENOSPC, writes through mappings included. Mounting needs
// the right to mount (root with CAP_SYS_ADMIN, outside a container that
// withholds it): Mounted() says whether the disk was made.
#pragma once
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace testfolder {

class TSmallDisk {
 public:
  TSmallDisk(std::string SystemDir, int64_t Bytes) : dir_(std::move(SystemDir)) {
    const std::string opts = "size=" + std::to_string(Bytes) + ",mode=0777";
    mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, opts.c_str()) == 0;
  }
  ~TSmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  // Fills the disk with the file Name of the folder until Left bytes are
  // free (a multiple of the block size); false when it cannot.
  bool Fill(const std::string& Name, int64_t Left) {
    struct statvfs st;
    if (!mounted_ || ::statvfs(dir_.c_str(), &st) != 0) return false;
    const int64_t block = int64_t(st.f_frsize), free = int64_t(st.f_bavail) * block;
    const int64_t take = (free - Left) / block * block;
    if (take <= 0) return take == 0;
    ballast_ = dir_ + "/" + Name;
    const int fd = ::open(ballast_.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool ok = ::fallocate(fd, 0, 0, off_t(take)) == 0;
    ::close(fd);
    return ok;
  }
  // Takes the filling away again.
  void Empty() {
    if (!ballast_.empty()) ::unlink(ballast_.c_str());
    ballast_.clear();
  }

 private:
  std::string dir_, ballast_;
  bool mounted_ = false;
};

}  // namespace testfolder
