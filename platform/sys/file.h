// Files and memory-mapped views with 64-bit sizes and offsets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct iovec;

namespace sys {

// Views are placed at multiples of this many bytes, as on Windows.
constexpr int64_t kMapGranularity = 65536;

// What tells one file from every other while it is there: its device and
// inode, and the time it was made where the file system keeps one (an inode
// number that a deleted file gave up goes to the next file made).
struct FileId {
  uint64_t Dev = 0;
  uint64_t Ino = 0;
  int64_t Born = 0;  // nanoseconds since 1970; 0 where the file system keeps no such time
};
// The FileId of the file at a system path taken as it is (a link followed);
// false when there is none.
[[nodiscard]] bool SystemFileId(const std::string& system_path, FileId& id);

class File {
 public:
  enum Mode {
    kRead,          // existing file, read only
    kReadWrite,     // existing file, read and write
    kCreate,        // create or truncate, read and write
    kOpenOrCreate,  // open, creating it when missing, read and write
    kCreateNew,     // create, failing when it exists
  };
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& o) noexcept;
  File& operator=(File&& o) noexcept;

  [[nodiscard]] bool Open(std::string_view path, Mode mode);
  // A system path taken as it is, no name looked up ignoring case (one that
  // FindFilesIn has given, or made from its folder).
  [[nodiscard]] bool OpenSystemPath(const std::string& system_path, Mode mode);
  void Close();
  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
  [[nodiscard]] bool Writable() const { return writable_; }
  int Fd() const { return fd_; }
  // The system path the file was opened with (empty when none is open).
  const std::string& SystemPath() const { return path_; }

  int64_t Size() const;  // -1 on error
  // The same, and in the same look whether a name still leads to the file
  // (Named false: every name of it was removed, or another file was put in
  // its place by a rename; true where the system cannot tell).
  int64_t Size(bool& Named) const;
  // The size a file opened for reading had when it was opened (its open
  // looks at it anyway); -1 for a file opened to be written.
  int64_t SizeAtOpen() const { return size_at_open_; }
  // Whether the path it was opened with still names this file (none has
  // deleted it, or put another in its place).
  [[nodiscard]] bool StillNamed() const;
  // The open file's FileId; false when none is open.
  [[nodiscard]] bool Id(FileId& id) const;
  [[nodiscard]] bool SetSize(int64_t size);
  // Positional reads and writes; they loop over short transfers. Read
  // returns the bytes read (fewer at the end of the file), -1 on error;
  // Write returns false unless every byte was written.
  [[nodiscard]] int64_t ReadAt(int64_t offset, void* buf, size_t n) const;
  [[nodiscard]] bool WriteAt(int64_t offset, const void* buf, size_t n);
  // One stretch of the file read from `offset` into several buffers in turn,
  // each filled before the next; the bytes read (fewer at the end of the
  // file), -1 on error.
  struct Piece {
    void* buf;
    size_t n;
  };
  [[nodiscard]] int64_t ReadAtScattered(int64_t offset, const Piece* pieces, size_t count) const;
  // One stretch of the file from `offset` written from several buffers in
  // turn (they are only read); false unless every byte was written.
  [[nodiscard]] bool WriteAtGathered(int64_t offset, const Piece* pieces, size_t count);
  // Appends at the file's end as the system has it at the moment of the
  // write (pwritev2 with RWF_APPEND), never at an offset this process
  // thinks is the end: where another program has cut the file short or
  // made it longer since, the bytes land at its real end, no byte past a cut
  // over a hole of zeros, and the file's length differs from the one the
  // caller expects by what the other program took or added, which a look
  // at its size finds. What it rests on: the kernel's append flag, which a
  // kernel older than 4.16 or a file system that does not take it refuses
  // (EOPNOTSUPP, EINVAL, ENOSYS): then nothing is written, NoFlag is said,
  // and the file remembers it (AppendsAtEnd false), so that the caller
  // looks at the size itself and writes at its offset. Written: the bytes
  // appended, also before a failure (a full disk part way).
  enum class AppendResult { Done, NoFlag, Failed };
  [[nodiscard]] AppendResult AppendAtEnd(const void* buf, size_t n, size_t& written);
  // Whether appends at the end may go by the flag (none refused it yet).
  [[nodiscard]] bool AppendsAtEnd() const { return !append_refused_; }
  // The system call AppendAtEnd makes (pwritev2): a seam, so that tests put
  // in one that refuses the flag as an old kernel or a file system does.
  using AppendCallFn = long (*)(int fd, const iovec* iov, int count, int64_t offset, int flags);
  static AppendCallFn AppendCall;
  // Sequential reads and writes at the file's own position.
  [[nodiscard]] int64_t Read(void* buf, size_t n);
  [[nodiscard]] bool Write(const void* buf, size_t n);
  int64_t Seek(int64_t offset, int whence);  // SEEK_SET/CUR/END; -1 on error
  [[nodiscard]] bool Flush();

 private:
  int fd_ = -1;
  bool writable_ = false;
  bool append_refused_ = false;  // the system refused the append flag for this file
  int64_t size_at_open_ = -1;
  std::string path_;
};

// One mapped view of a file. The offset must be a multiple of
// kMapGranularity and the view must lie inside the file: mapping past the
// end would fault on access, so it is refused, and so is a view of 0 bytes.
// A file cut short by another program while the view is mapped does not end
// the process: its pages past the new end read as zeros, take writes that
// go nowhere, and the view is marked Cut (see mapguard.h). Nor does a write
// into a page whose block the file system refuses (a full disk, a file made
// immutable): the page keeps the file's bytes for this view alone, the write
// goes nowhere, and the view is marked Cut likewise.
class MappedView {
 public:
  MappedView() = default;
  ~MappedView();
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;
  MappedView(MappedView&& o) noexcept;
  MappedView& operator=(MappedView&& o) noexcept;

  [[nodiscard]] bool Map(const File& f, int64_t offset, size_t size, bool writable);
  void Unmap();
  [[nodiscard]] bool Flush();
  [[nodiscard]] bool IsMapped() const { return data_ != nullptr; }
  unsigned char* Data() const { return data_; }
  size_t Size() const { return size_; }
  int64_t Offset() const { return offset_; }
  // Whether an access to the view has met the end of its file, or a page
  // the file system refused, since it was mapped: what was read past the
  // end is zeros, what was written there or into a refused page is lost.
  [[nodiscard]] bool Cut() const;

 private:
  unsigned char* data_ = nullptr;
  size_t size_ = 0;
  int64_t offset_ = 0;
  int guard_ = -1;  // the view's slot in the guard against cut files
  std::string path_;  // the file's system path, for the refusals of tests
};

// Reads a whole file into a string; false when it cannot be read.
[[nodiscard]] bool ReadWholeFile(std::string_view path, std::string& out);
// Writes a whole file (created or truncated); false unless all was written.
[[nodiscard]] bool WriteWholeFile(std::string_view path, std::string_view data);
// Writes a whole file that replaces one the user has: the bytes go to a
// temporary beside it (path + ".new~"), which is flushed to the disk and
// renamed over the file only when all was written. A failure (a full disk)
// removes the temporary and leaves the file as it was; a process killed
// meanwhile leaves the file old or new, never cut short.
[[nodiscard]] bool ReplaceWholeFile(std::string_view path, std::string_view data);

// Whole files of one command that replace theirs together: each is written
// beside its name first (path + ".new~", flushed, as ReplaceWholeFile does),
// and Place renames them over their names once every one is whole. Files
// never placed (the command failed before Place) are removed when the set
// goes, and no file of those names has changed.
class WholeFiles {
 public:
  WholeFiles() = default;
  ~WholeFiles();
  WholeFiles(const WholeFiles&) = delete;
  WholeFiles& operator=(const WholeFiles&) = delete;

  // False (nothing of it left) when the file could not be written whole.
  [[nodiscard]] bool Add(std::string_view path, std::string_view data);
  // Renames every file over its name, a rename that fails tried once more;
  // false with the first name that could not be placed (those before it are
  // placed, those after it removed).
  [[nodiscard]] bool Place(std::string& failed);

 private:
  std::vector<std::string> paths_;
};

}  // namespace sys
