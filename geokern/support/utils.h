// Path, text and number helpers used across the library.
//
// Paths are Windows-1251 text split as the C runtime's _splitpath does
// (drive letter with colon, directory with its trailing separator, file name,
// extension with its dot). Both '\' and '/' separate directories, so Linux
// paths ("/home/a/b.sf", "maps/a.sf") split the same way as "C:\maps\a.sf".
#pragma once
#include <cstdint>
#include <string>

namespace support {

// The four parts of a path, as _splitpath gives them.
struct TPathParts {
  std::string drive;  // "C:" or empty
  std::string dir;    // directory with its trailing separator, or empty
  std::string name;   // file name without extension
  std::string ext;    // extension with its dot, or empty
};
TPathParts SplitPath(const std::string& path);

// Name of the shared mapping of a file: "crcName[%08x]" of the hash of the
// path with A-Z lower-cased.
std::string MakeCrcName(const std::string& path);
// The hash behind MakeCrcName (a CRC-32 table walked without inversion).
uint32_t CrcNameHash(const void* bytes, size_t length);

std::string GetFileDrive(const std::string& path);
// Drive and directory ending in one separator; a lone backslash when the
// path has neither.
std::string GetFileDir(const std::string& path);
// Drive and directory without the trailing separator; the root "/" of a
// Linux absolute path is kept.
std::string GetParentDir(const std::string& path);
std::string GetFileName(const std::string& path);  // name with extension
std::string GetFileExt(const std::string& path);   // ".ext" or empty
// The path with its extension replaced ("passport" and ".passport" alike;
// an empty extension removes it).
std::string ReplaceFileExt(const std::string& path, const std::string& ext);
// Without one trailing separator ('\' or '/'); a lone "/" stays.
std::string StripTrailingBackslash(const std::string& path);
std::string GetCurrentDir();
// A bare file name gets the current directory; any path with a directory
// part stays as it is.
std::string GetAbsolutePath(const std::string& path);
// Creates the directory and the missing ones above it.
[[nodiscard]] bool MakeDirectories(const std::string& path);

// Letters a-z / A-Z only; other bytes unchanged.
std::string UpperString(const std::string& text);
std::string LowerString(const std::string& text);
// Without leading and trailing blank, tab, LF, VT, FF and CR.
std::string TrimString(const std::string& text);
// The first token of a writable text as strtok finds it (the delimiter after
// it is overwritten with a zero byte); shares strtok's position.
std::string FirstToken(char* text, const char* delimiters);
// 1-based position of pattern in text; 0 when either is null or empty or
// the pattern is absent.
int FindSubstring(const char* text, const char* pattern);
std::string IntToString(int64_t value);
// "%-.16g".
std::string FormatDouble(double value);
// The library's readers of numbers in text: leading blanks and tabs, a sign,
// then digits, '.', 'e'/'E' up to the first other character; never fail
// (0 for nothing readable). ParseDouble is correctly rounded.
double ParseDouble(const char* text);
inline double ParseDouble(const std::string& text) { return ParseDouble(text.c_str()); }
int64_t ParseInt64(const char* text);
inline int64_t ParseInt64(const std::string& text) { return ParseInt64(text.c_str()); }

}  // namespace support
