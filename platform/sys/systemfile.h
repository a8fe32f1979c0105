// MoveFile, CopyFile and DeleteFile (path.h) on system paths taken as they
// are, no name looked up ignoring case: ones that FindFilesIn has given, or
// made from its folder, so that a command which has looked at a folder once
// does not look at it again for every file it moves.
#pragma once
#include <string>

namespace sys {

[[nodiscard]] bool MoveSystemFile(const std::string& from, const std::string& to, bool replace);
[[nodiscard]] bool CopySystemFile(const std::string& from, const std::string& to, bool fail_if_exists);
[[nodiscard]] bool DeleteSystemFile(const std::string& path);
// CopySystemFile from a file this process holds open, read from its start
// whatever its position, whether or not a name still leads to it (another
// program may have removed it).
class File;
[[nodiscard]] bool CopyOpenFile(const File& from, const std::string& to, bool fail_if_exists);

}  // namespace sys
