// Paths and file-system primitives. Paths in the program are Windows-1251
// text and may use '\' or '/'; here they become UTF-8 system paths, and a name
// that does not exist as spelled is found case-insensitively, as on Windows.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// The system path of a program path: separators become '/', a leading drive
// letter ("C:") is dropped, the text becomes UTF-8, and every component that
// does not exist as spelled is matched case-insensitively against its
// directory (an exact match wins; among several others the first in byte
// order). Components that match nothing are kept as given, so the result
// also serves to create new files.
std::string ToSystemPath(std::string_view path);
// A program path as a system path taken as spelled, no component matched:
// what ToSystemPath gives whenever the path is there as spelled.
std::string SpelledSystemPath(std::string_view path);
// A system (UTF-8) path as program text (Windows-1251), '/' kept.
std::string FromSystemPath(std::string_view path);
// The system path of the file Name (no separators) in the folder Dir, the
// folder found as ToSystemPath finds it and the name taken as spelled,
// never matched against the folder's listing: for a file the caller names
// one way however the rest was spelled (a lock file).
std::string SystemPathAsSpelled(std::string_view Dir, std::string_view Name);

[[nodiscard]] bool FileExists(std::string_view path);       // a regular file
[[nodiscard]] bool DirectoryExists(std::string_view path);  // a directory
[[nodiscard]] bool PathExists(std::string_view path);       // anything
// FileExists of each name (no separators) in one directory, with the
// directory listed at most once however many of them are not there as
// spelled.
std::vector<bool> FilesExistIn(std::string_view dir, const std::vector<std::string>& names);
// The same listing with the names the system has: Dir the directory's system
// path ending in '/', Found[i] the system name of the i-th file (spelled as
// asked when it is there so, else the first in byte order of those equal
// ignoring case), empty when no file answers to it; Taken[i] whether
// anything at all (a file, a folder, a link) is there under the name as
// spelled. Only the first `listed_for` names, when they are not there as
// spelled, have the directory listed: the others (names the program makes
// beside those, spelled after them) are settled by their own look as
// spelled unless the listing is made anyway.
struct FilesInDir {
  std::string Dir;
  std::vector<std::string> Found;
  std::vector<bool> Taken;
};
FilesInDir FindFilesIn(std::string_view dir, const std::vector<std::string>& names, size_t listed_for = SIZE_MAX);
// Size of a file in bytes, -1 when it does not exist or is not a file.
int64_t FileSize(std::string_view path);
// Modification time, seconds since 1970, -1 when missing.
int64_t FileTime(std::string_view path);

[[nodiscard]] bool CreateDir(std::string_view path);  // one level; false also when it exists
[[nodiscard]] bool RemoveDir(std::string_view path);  // an empty directory
[[nodiscard]] bool DeleteFile(std::string_view path);
// Deletes the files of several names (no separators) in one directory, each
// found as DeleteFile finds it (spelled as given, else ignoring case); the
// directory is listed only for names not there as spelled. SystemDir: the
// directory's system path, ending in '/', where files of these names can
// then be made as spelled (File::OpenSystemPath) with no other spelling left
// to find. False when a file that is there could not be deleted.
// Names of the program's own making (a work name beside a map's), which it
// never spells otherwise, are deleted as spelled alone (other_spellings
// false): the directory is then never listed while it is there as spelled.
[[nodiscard]] bool DeleteFilesIn(std::string_view dir, const std::vector<std::string>& names, std::string& SystemDir,
                                 bool other_spellings = true);
// Moves or renames; with replace false an existing target makes it fail
// (as MoveFile does); with replace true the target is replaced atomically.
// A target that is a folder, a device, a pipe or a socket is never
// replaced (both refuse it), nor by CopyFile.
[[nodiscard]] bool MoveFile(std::string_view from, std::string_view to, bool replace = false);
[[nodiscard]] bool CopyFile(std::string_view from, std::string_view to, bool fail_if_exists);

// Current directory and the program's own path, as program text with '/'.
std::string CurrentDir();
[[nodiscard]] bool SetCurrentDir(std::string_view path);
std::string ProgramPath();  // full path of the executable
std::string ProgramDir();   // its directory, no trailing separator
std::string TempDir();

// Windows-style wildcard match ('*' any run, '?' one character), case-
// insensitive for Windows-1251 letters; "*.*" matches every name.
[[nodiscard]] bool MatchMask(std::string_view name, std::string_view mask);

struct DirEntry {
  std::string name;  // program text
  bool is_dir = false;
  bool hidden = false;    // a name starting with '.'
  bool readonly = false;  // no write permission
  int64_t size = 0;
  int64_t mtime = 0;
};
// The entries of a directory whose names match the mask ("." and ".."
// excluded), in byte order of their names. Empty when the directory is
// missing.
std::vector<DirEntry> ListDirectory(std::string_view dir, std::string_view mask = "*");

// The error number of the last failing call of this layer (errno).
int LastError();

}  // namespace sys
