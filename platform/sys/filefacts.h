// What the file system tells of a file besides its bytes, for a caller that
// must tell whether files are still the very ones it wrote something for
// beside them (a journal that puts files back), when they may have been
// carried to another computer or replaced meanwhile. None of it is proof on
// its own, and each item fails somewhere:
//  - device and inode numbers (FileId): a device's number changes with the
//    mount; inode numbers are the file system's own and stay only where it
//    keeps them on the disk (InodesKept: ext2/3/4, XFS, Btrfs, F2FS, ZFS,
//    NTFS by the kernel, tmpfs while mounted). FAT and exFAT, most
//    file systems run as a user process, and shares give them anew at each
//    mount, an old number going to another file as likely as to the same;
//  - the time a file was made (FileId::Born): kept on the disk by ext4,
//    XFS, Btrfs, FAT and exFAT by the kernel, not by most user-process
//    file systems; a copy or a file saved over by a rename is made anew,
//    a copy over a file in place keeps it. FAT keeps local time without a
//    zone: another computer's zone shifts every file's by the same hours;
//  - the times of the last write (Modified) and of the last change of the
//    file or its attributes (Changed), stamped by the clock of whoever
//    writes (a share's server, or the computer that had the disk); FAT and
//    exFAT keep no change time (it reads as the write time), FAT's write
//    time has two-second steps;
//  - the place of a file below the folder its file system is mounted on
//    (PlaceInFileSystem): the same wherever and on whatever computer a
//    carried disk is mounted, other for a copy in another folder, the same
//    for a copy at the same place of another disk.
#pragma once
#include <cstdint>
#include <string>

#include "platform/sys/file.h"

namespace sys {

struct FileFacts {
  FileId Id;
  int64_t Size = 0;
  int64_t Modified = 0;     // nanoseconds since 1970; 0 where not kept
  int64_t Changed = 0;      // likewise
  bool InodesKept = false;  // its file system gives each file the same inode number at every mount
};
// The facts of an open file, or of the file at a system path taken as it
// is (a link followed); false when there is none.
[[nodiscard]] bool FactsOf(const File& F, FileFacts& Facts);
[[nodiscard]] bool SystemFileFacts(const std::string& SystemPath, FileFacts& Facts);
// FactsOf without InodesKept (left false): one system call, not two, for a
// caller that takes the size and times of files at every command.
[[nodiscard]] bool SizeAndTimesOf(const File& F, FileFacts& Facts);
// Sets an open file's times to now, as its file system's clock has it:
// what is written through a view of a file stamps it only when a page is
// first written after it went to the disk. Not a step of the file layer
// (no byte changes); false where the file system refuses it.
[[nodiscard]] bool TouchFile(const File& F);
// The path of the file at SystemPath below the folder its file system is
// mounted on (links in the folders followed); false when it cannot be
// told.
[[nodiscard]] bool PlaceInFileSystem(const std::string& SystemPath, std::string& Place);

// Test-only: called with every facts FactsOf and SystemFileFacts read
// (the system path of the file), to change them as a new mount, another
// file system or the passing of time would. Null in the program.
using FileFactsHookFn = void (*)(const std::string& SystemPath, FileFacts& Facts);
extern FileFactsHookFn FileFactsHook;

}  // namespace sys
