#include "platform/sys/file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

#include "platform/sys/filesteps.h"
#include "platform/sys/mapguard.h"
#include "platform/sys/path.h"

namespace sys {

namespace {

// A step the system refused, noted with the file; false, errno kept.
bool Refused(const std::string& Path) {
  NoteRefusal(Path, errno);
  return false;
}

}  // namespace

File::~File() { Close(); }
File::File(File&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      writable_(o.writable_),
      append_refused_(o.append_refused_),
      size_at_open_(std::exchange(o.size_at_open_, -1)),
      path_(std::exchange(o.path_, std::string())) {}
File& File::operator=(File&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = std::exchange(o.fd_, -1);
    writable_ = o.writable_;
    append_refused_ = o.append_refused_;
    size_at_open_ = std::exchange(o.size_at_open_, -1);
    path_ = std::exchange(o.path_, std::string());
  }
  return *this;
}

bool File::Open(std::string_view path, Mode mode) {
  // A file that is there is opened as spelled at once: the look that
  // matches names ignoring case would find it so, one system call later.
  if (mode == kRead || mode == kReadWrite) {
    const std::string spelled = SpelledSystemPath(path);
    if (OpenSystemPath(spelled, mode)) return true;
    const int e = errno;
    if (e != ENOENT && e != ENOTDIR) return false;
    const std::string found = ToSystemPath(path);
    if (found == spelled) {
      errno = e;
      return false;
    }
    return OpenSystemPath(found, mode);
  }
  return OpenSystemPath(ToSystemPath(path), mode);
}

bool File::OpenSystemPath(const std::string& system_path, Mode mode) {
  Close();
  int flags = O_CLOEXEC;
  switch (mode) {
    case kRead: flags |= O_RDONLY; break;
    case kReadWrite: flags |= O_RDWR; break;
    case kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case kOpenOrCreate: flags |= O_RDWR | O_CREAT; break;
    case kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
  }
  if (mode != kRead && mode != kReadWrite && !FileStepAllowed(FileStep::Create, system_path)) return false;
  fd_ = ::open(system_path.c_str(), flags, 0666);
  if (fd_ < 0) {
    // An open to change a file that the system refuses; not a name looked
    // up (one spelled otherwise is tried next) nor a new file's name taken.
    const int e = errno;
    const bool lookup = mode == kReadWrite && (e == ENOENT || e == ENOTDIR);
    if (mode != kRead && !lookup && !(mode == kCreateNew && e == EEXIST)) NoteRefusal(system_path, e);
    return false;
  }
  struct stat st;
  // A folder opens for reading only: one opened to be written has refused
  // it already (EISDIR).
  if (mode == kRead && (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode))) {
    ::close(fd_);
    fd_ = -1;
    errno = EISDIR;
    return false;
  }
  size_at_open_ = mode == kRead ? int64_t(st.st_size) : -1;
  writable_ = mode != kRead;
  append_refused_ = false;
  path_ = system_path;
  return true;
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  writable_ = false;
  append_refused_ = false;
  size_at_open_ = -1;
  path_.clear();
}

// Asked for the size alone: a look that asks for the file's times (as
// fstat does) makes the file system give the next write into the file a
// fine-grained time stamp, the inode written anew in its journal, which
// costs the write more than the look itself.
int64_t File::Size() const {
  struct statx st;
  if (fd_ < 0 || ::statx(fd_, "", AT_EMPTY_PATH, STATX_SIZE, &st) != 0 || (st.stx_mask & STATX_SIZE) == 0) return -1;
  return int64_t(st.stx_size);
}

int64_t File::Size(bool& Named) const {
  struct statx st;
  Named = true;
  if (fd_ < 0 || ::statx(fd_, "", AT_EMPTY_PATH, STATX_SIZE | STATX_NLINK, &st) != 0 || (st.stx_mask & STATX_SIZE) == 0)
    return -1;
  Named = (st.stx_mask & STATX_NLINK) == 0 || st.stx_nlink > 0;
  return int64_t(st.stx_size);
}

bool File::StillNamed() const {
  struct statx a, b;
  constexpr unsigned kWhich = STATX_INO;
  return fd_ >= 0 && ::statx(fd_, "", AT_EMPTY_PATH, kWhich, &a) == 0 &&
         ::statx(AT_FDCWD, path_.c_str(), 0, kWhich, &b) == 0 && a.stx_dev_major == b.stx_dev_major &&
         a.stx_dev_minor == b.stx_dev_minor && a.stx_ino == b.stx_ino;
}

namespace {

bool IdOf(int dirfd, const char* path, int flags, FileId& id) {
  struct statx st;
  if (::statx(dirfd, path, flags, STATX_INO | STATX_BTIME, &st) != 0) return false;
  id.Dev = (uint64_t(st.stx_dev_major) << 32) | st.stx_dev_minor;
  id.Ino = st.stx_ino;
  id.Born = (st.stx_mask & STATX_BTIME) != 0 ? int64_t(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec : 0;
  return true;
}

}  // namespace

bool File::Id(FileId& id) const { return fd_ >= 0 && IdOf(fd_, "", AT_EMPTY_PATH, id); }

bool SystemFileId(const std::string& system_path, FileId& id) { return IdOf(AT_FDCWD, system_path.c_str(), 0, id); }

bool File::SetSize(int64_t size) {
  return fd_ >= 0 && size >= 0 && FileStepAllowed(FileStep::Size, path_) &&
         (::ftruncate(fd_, off_t(size)) == 0 || Refused(path_));
}

namespace {

// Repeats a transfer until all n bytes are moved, going on after signals.
// Returns the bytes moved before the end of the file (a read giving 0), or
// -1 on an error. A write that moves nothing counts as a full disk.
template <bool kWrite, typename Op>
int64_t Transfer(size_t n, Op op) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = op(done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) {
      if constexpr (kWrite) {
        errno = ENOSPC;
        return -1;
      }
      break;
    }
    done += size_t(r);
  }
  return int64_t(done);
}

}  // namespace

int64_t File::ReadAt(int64_t offset, void* buf, size_t n) const {
  if (fd_ < 0 || offset < 0) return -1;
  return Transfer<false>(n, [&](size_t done) {
    return ::pread(fd_, static_cast<char*>(buf) + done, n - done, off_t(offset + int64_t(done)));
  });
}

int64_t File::ReadAtScattered(int64_t offset, const Piece* pieces, size_t count) const {
  if (fd_ < 0 || offset < 0 || (count && !pieces)) return -1;
  constexpr size_t kMaxPieces = 1024;  // what one call takes everywhere
  int64_t done = 0;
  size_t k = 0, partial = 0;  // pieces[k] holds `partial` bytes already
  for (;;) {
    while (k < count && partial == pieces[k].n) ++k, partial = 0;
    if (k == count) break;
    iovec v[kMaxPieces];
    size_t n = 0;
    for (size_t j = k; j < count && n < kMaxPieces; ++j, ++n) {
      const size_t skip = j == k ? partial : 0;
      v[n].iov_base = static_cast<char*>(pieces[j].buf) + skip;
      v[n].iov_len = pieces[j].n - skip;
    }
    const ssize_t r = ::preadv(fd_, v, int(n), off_t(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += r;
    for (size_t left = size_t(r); left > 0;) {
      const size_t rest = pieces[k].n - partial;
      if (left < rest) {
        partial += left;
        break;
      }
      left -= rest;
      ++k, partial = 0;
    }
  }
  return done;
}

bool File::WriteAtGathered(int64_t offset, const Piece* pieces, size_t count) {
  if (fd_ < 0 || offset < 0 || (count && !pieces) || !FileStepAllowed(FileStep::Write, path_)) return false;
  constexpr size_t kMaxPieces = 1024;  // what one call takes everywhere
  int64_t done = 0;
  size_t k = 0, partial = 0;  // pieces[k] has `partial` bytes written already
  for (;;) {
    while (k < count && partial == pieces[k].n) ++k, partial = 0;
    if (k == count) return true;
    iovec v[kMaxPieces];
    size_t n = 0;
    for (size_t j = k; j < count && n < kMaxPieces; ++j, ++n) {
      const size_t skip = j == k ? partial : 0;
      v[n].iov_base = static_cast<char*>(pieces[j].buf) + skip;
      v[n].iov_len = pieces[j].n - skip;
    }
    const ssize_t r = ::pwritev(fd_, v, int(n), off_t(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return Refused(path_);
    }
    if (r == 0) {
      errno = ENOSPC;  // as WriteAt: nothing moved counts as a full disk
      return Refused(path_);
    }
    done += r;
    for (size_t left = size_t(r); left > 0;) {
      const size_t rest = pieces[k].n - partial;
      if (left < rest) {
        partial += left;
        break;
      }
      left -= rest;
      ++k, partial = 0;
    }
  }
}

bool File::WriteAt(int64_t offset, const void* buf, size_t n) {
  if (fd_ < 0 || offset < 0 || !FileStepAllowed(FileStep::Write, path_)) return false;
  return Transfer<true>(n, [&](size_t done) {
    return ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, off_t(offset + int64_t(done)));
  }) >= 0 || Refused(path_);
}

File::AppendCallFn File::AppendCall = [](int fd, const iovec* iov, int count, int64_t offset, int flags) -> long {
  return ::pwritev2(fd, iov, count, off_t(offset), flags);
};

File::AppendResult File::AppendAtEnd(const void* buf, size_t n, size_t& written) {
  written = 0;
  if (fd_ < 0 || append_refused_) return fd_ < 0 ? AppendResult::Failed : AppendResult::NoFlag;
  if (!FileStepAllowed(FileStep::Write, path_)) return AppendResult::Failed;
  while (written < n) {
    iovec v{const_cast<char*>(static_cast<const char*>(buf)) + written, n - written};
    // The offset is not used with the flag; it is given as a plain one.
    const long r = AppendCall(fd_, &v, 1, 0, RWF_APPEND);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (written == 0 && (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS)) {
        append_refused_ = true;
        return AppendResult::NoFlag;
      }
      Refused(path_);
      return AppendResult::Failed;
    }
    if (r == 0) {
      errno = ENOSPC;  // as WriteAt: nothing moved counts as a full disk
      Refused(path_);
      return AppendResult::Failed;
    }
    written += size_t(r);
  }
  return AppendResult::Done;
}

int64_t File::Read(void* buf, size_t n) {
  if (fd_ < 0) return -1;
  return Transfer<false>(n, [&](size_t done) { return ::read(fd_, static_cast<char*>(buf) + done, n - done); });
}

bool File::Write(const void* buf, size_t n) {
  if (fd_ < 0 || !FileStepAllowed(FileStep::Write, path_)) return false;
  return Transfer<true>(n, [&](size_t done) { return ::write(fd_, static_cast<const char*>(buf) + done, n - done); }) >= 0 ||
         Refused(path_);
}

int64_t File::Seek(int64_t offset, int whence) {
  if (fd_ < 0) return -1;
  off_t r = ::lseek(fd_, off_t(offset), whence);
  return r < 0 ? -1 : int64_t(r);
}

bool File::Flush() {
  return fd_ >= 0 && FileStepAllowed(FileStep::Flush, path_) && (::fdatasync(fd_) == 0 || Refused(path_));
}

MappedView::~MappedView() { Unmap(); }
MappedView::MappedView(MappedView&& o) noexcept
    : data_(std::exchange(o.data_, nullptr)),
      size_(std::exchange(o.size_, 0)),
      offset_(o.offset_),
      guard_(std::exchange(o.guard_, -1)),
      path_(std::exchange(o.path_, std::string())) {}
MappedView& MappedView::operator=(MappedView&& o) noexcept {
  if (this != &o) {
    Unmap();
    data_ = std::exchange(o.data_, nullptr);
    size_ = std::exchange(o.size_, 0);
    offset_ = o.offset_;
    guard_ = std::exchange(o.guard_, -1);
    path_ = std::exchange(o.path_, std::string());
  }
  return *this;
}

bool MappedView::Map(const File& f, int64_t offset, size_t size, bool writable) {
  Unmap();
  if (!f.IsOpen() || size == 0 || offset < 0 || offset % kMapGranularity != 0) {
    errno = EINVAL;
    return false;
  }
  if (writable && !f.Writable()) {
    errno = EACCES;
    return false;
  }
  int64_t fsize = f.Size();
  if (fsize < 0 || offset + int64_t(size) > fsize) {
    errno = EINVAL;
    return false;
  }
  void* p = ::mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, f.Fd(), off_t(offset));
  if (p == MAP_FAILED) return false;
  data_ = static_cast<unsigned char*>(p);
  size_ = size;
  offset_ = offset;
  guard_ = mapguard::Register(data_, size_, f.Fd(), offset, writable);
  path_ = f.SystemPath();
  return true;
}

void MappedView::Unmap() {
  // Out of the guard first: the range may be another mapping's next.
  mapguard::Release(std::exchange(guard_, -1));
  if (data_) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
  offset_ = 0;
  path_.clear();
}

bool MappedView::Cut() const { return mapguard::Cut(guard_); }

// Writes that went into the zeros of a cut file are lost: not flushed.
bool MappedView::Flush() {
  return data_ && FileStepAllowed(FileStep::Flush, path_) && (::msync(data_, size_, MS_SYNC) == 0 || Refused(path_)) &&
         !Cut();
}

bool ReadWholeFile(std::string_view path, std::string& out) {
  File f;
  if (!f.Open(path, File::kRead)) return false;
  int64_t size = f.Size();
  if (size < 0) return false;
  out.assign(size_t(size), '\0');
  int64_t got = f.ReadAt(0, out.data(), out.size());
  if (got < 0) return false;
  out.resize(size_t(got));
  return true;
}

bool WriteWholeFile(std::string_view path, std::string_view data) {
  File f;
  if (!f.Open(path, File::kCreate)) return false;
  return f.WriteAt(0, data.data(), data.size());
}

namespace {

std::string NewFileName(std::string_view path) { return std::string(path) + ".new~"; }

// The bytes of a file that is to replace path, whole and flushed beside it.
[[nodiscard]] bool WriteBeside(std::string_view path, std::string_view data) {
  const std::string tmp = NewFileName(path);
  bool ok = false;
  {
    File f;
    ok = f.Open(tmp, File::kCreate) && f.WriteAt(0, data.data(), data.size()) && f.Flush();
    f.Close();
  }
  if (!ok) (void)DeleteFile(tmp);  // the replace has failed either way
  return ok;
}

}  // namespace

bool ReplaceWholeFile(std::string_view path, std::string_view data) {
  if (!WriteBeside(path, data)) return false;
  const std::string tmp = NewFileName(path);
  const bool ok = MoveFile(tmp, path, true);
  if (!ok) (void)DeleteFile(tmp);  // the replace has failed either way
  return ok;
}

WholeFiles::~WholeFiles() {
  for (const std::string& p : paths_) (void)DeleteFile(NewFileName(p));  // never placed: nothing of the user's
}

bool WholeFiles::Add(std::string_view path, std::string_view data) {
  if (!WriteBeside(path, data)) return false;
  paths_.emplace_back(path);
  return true;
}

bool WholeFiles::Place(std::string& failed) {
  std::vector<std::string> paths;
  paths.swap(paths_);
  for (size_t k = 0; k < paths.size(); ++k) {
    const std::string tmp = NewFileName(paths[k]);
    if (MoveFile(tmp, paths[k], true) || MoveFile(tmp, paths[k], true)) continue;
    failed = paths[k];
    paths_.assign(paths.begin() + long(k), paths.end());
    return false;
  }
  return true;
}

}  // namespace sys
