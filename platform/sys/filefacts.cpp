#include "platform/sys/filefacts.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <climits>
#include <cstdlib>

namespace sys {

FileFactsHookFn FileFactsHook = nullptr;

namespace {

// File systems that keep a file's inode number on the disk, the same at
// every mount.
bool KeepsInodes(int64_t Kind) {
  switch (Kind) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case 0x2FC12FC1:  // ZFS
    case 0x7366746E:  // NTFS by the kernel: the file's record number
      return true;
    default: return false;
  }
}

int64_t Nanos(const struct statx_timestamp& T) { return int64_t(T.tv_sec) * 1000000000 + T.tv_nsec; }

bool Read(int Dirfd, const char* Path, int Flags, int Fd, FileFacts& Facts, bool Kind = true) {
  struct statx st;
  constexpr unsigned kWhich = STATX_INO | STATX_SIZE | STATX_BTIME | STATX_MTIME | STATX_CTIME;
  if (::statx(Dirfd, Path, Flags, kWhich, &st) != 0) return false;
  Facts = FileFacts{};
  Facts.Id.Dev = (uint64_t(st.stx_dev_major) << 32) | st.stx_dev_minor;
  Facts.Id.Ino = st.stx_ino;
  Facts.Id.Born = (st.stx_mask & STATX_BTIME) != 0 ? Nanos(st.stx_btime) : 0;
  Facts.Size = int64_t(st.stx_size);
  Facts.Modified = (st.stx_mask & STATX_MTIME) != 0 ? Nanos(st.stx_mtime) : 0;
  Facts.Changed = (st.stx_mask & STATX_CTIME) != 0 ? Nanos(st.stx_ctime) : 0;
  if (!Kind) return true;
  struct statfs fs;
  Facts.InodesKept = (Fd >= 0 ? ::fstatfs(Fd, &fs) : ::statfs(Path, &fs)) == 0 && KeepsInodes(int64_t(fs.f_type));
  return true;
}

}  // namespace

bool FactsOf(const File& F, FileFacts& Facts) {
  if (!F.IsOpen() || !Read(F.Fd(), "", AT_EMPTY_PATH, F.Fd(), Facts)) return false;
  if (FileFactsHook != nullptr) FileFactsHook(F.SystemPath(), Facts);
  return true;
}

bool SizeAndTimesOf(const File& F, FileFacts& Facts) {
  if (!F.IsOpen() || !Read(F.Fd(), "", AT_EMPTY_PATH, F.Fd(), Facts, false)) return false;
  if (FileFactsHook != nullptr) FileFactsHook(F.SystemPath(), Facts);
  return true;
}

bool SystemFileFacts(const std::string& SystemPath, FileFacts& Facts) {
  if (!Read(AT_FDCWD, SystemPath.c_str(), 0, -1, Facts)) return false;
  if (FileFactsHook != nullptr) FileFactsHook(SystemPath, Facts);
  return true;
}

bool TouchFile(const File& F) { return F.IsOpen() && ::futimens(F.Fd(), nullptr) == 0; }

bool PlaceInFileSystem(const std::string& SystemPath, std::string& Place) {
  char buf[PATH_MAX];
  if (::realpath(SystemPath.c_str(), buf) == nullptr) return false;
  const std::string full = buf;
  // Up from the file's folder to the first that is a mount's root; where
  // the system does not say which folder is one, to the first whose parent
  // is on another device.
  size_t cut = full.rfind('/');
  while (cut != std::string::npos && cut > 0) {
    const std::string folder = full.substr(0, cut);
    struct statx st;
    if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_INO, &st) != 0) return false;
    if ((st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
      if ((st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) break;
    } else {
      const size_t up = folder.rfind('/');
      struct statx parent;
      if (::statx(AT_FDCWD, up == 0 ? "/" : folder.substr(0, up).c_str(), 0, STATX_INO, &parent) != 0) return false;
      if (parent.stx_dev_major != st.stx_dev_major || parent.stx_dev_minor != st.stx_dev_minor) break;
    }
    cut = folder.rfind('/');
  }
  Place = cut == std::string::npos ? full : full.substr(cut);
  return true;
}

}  // namespace sys
