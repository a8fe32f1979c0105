// File and text utilities shared by the windows and batch operations:
// conversion of 8-bit text between code page 866 and Windows-1251, the
// folder picker, searches for files by mask one or two folder levels deep,
// bulk deletion, copying and moving of the files found, small text helpers
// for lines of text files, and a test of a line's ends against a rectangle.
//
// Texts are Windows-1251; paths are program paths (Windows-1251, '\' or
// '/'); file lists are TStringCont lists of full paths Dir\...\name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/GeomUnit.h"

class TPolyMetric;

// In place, Count bytes (any size): 866 to 1251 and back for the 64 basic
// Cyrillic letters; 866's box-drawing characters become the middle dot.
void ConvertOemToAnsi(void* Buf, size_t Count);
void ConvertAnsiToOem(void* Buf, size_t Count);

// The folder browser with Title, starting at InitialDir; Dir is the chosen
// folder (at most 260 characters), or empty when the person cancels.
void SelectFolderDialog(const std::string& Title, const std::string& InitialDir, void* OwnerHandle,
                        std::string& Dir);

// Searches. Mask is a file mask without a folder ("*.sf", matched without
// regard to case), Dir a folder without a trailing separator; List is
// cleared first. False when Dir is empty or not an existing folder. Files
// are entries that are neither folders nor hidden.
[[nodiscard]] bool FindFilesInDir(const std::string& Mask, const std::string& Dir, TStringCont& List);
// The matching files of Dir when it holds any; otherwise those of each entry
// E of Dir, or where E holds none, of each entry F of Dir\E.
[[nodiscard]] bool FindFilesInTree(const std::string& Mask, const std::string& Dir, TStringCont& List);
// As FindFilesInTree, never searching Dir itself.
[[nodiscard]] bool FindFilesInSubDirs(const std::string& Mask, const std::string& Dir, TStringCont& List);
// Every entry of Dir that is not hidden.
[[nodiscard]] bool ListSubDirs(const std::string& Dir, TStringCont& List);
// Every entry of Dir in which "*.*" finds no file.
void ListEmptySubDirs(const std::string& Dir, TStringCont& List);

// Path cut before its last backslash (or slash); unchanged without one.
void CutLastPathElement(const std::string& Path, std::string& Result);

// What the bulk operations below do to a file they found.
enum class TBulkFileOp { Delete, Copy, Move };
// Asked by a bulk operation before each file it found: files that belong
// to someone's work (a map a running program has open, this one included:
// its files, its work copies, its journal, its lock file) are left where
// they are. The kernel
// knows no maps; the map store's guard (TMapFilesGuard) knows them, holds
// what it takes while the operation goes on, so that nobody takes a map in
// the middle of it, and keeps the list of what it left for the operation's
// report.
class TBulkFileGuard {
 public:
  virtual ~TBulkFileGuard() = default;
  // Whether File may be deleted, copied or moved now.
  [[nodiscard, gnu::warn_unused_result]] virtual bool MayTouch(const std::string& File, TBulkFileOp Op) = 0;
};

// Deletes the files FindFilesInDir finds that Guard lets it touch, as a
// folder is emptied before it is filled.
void DeleteFilesInDir(const std::string& Mask, const std::string& Dir, TBulkFileGuard& Guard);
// Deletes the files FindFilesInTree finds that Guard lets it touch, with
// the progress window. Count is the number of files actually deleted.
[[nodiscard]] bool DeleteFilesInTree(const std::string& Mask, const std::string& Dir, int32_t& Count,
                                     TBulkFileGuard& Guard);
// Copies (Copy true) or moves the files FindFilesInSubDirs finds in SrcDir
// that Guard lets it touch to DestDir, asking to create DestDir when it is
// missing. A name taken in DestDir gets _1, _2, ... before its extension;
// nothing is overwritten. Count is the number of files actually copied or
// moved.
[[nodiscard]] bool CopyOrMoveFiles(bool Copy, const std::string& Mask, const std::string& SrcDir, int32_t& Count,
                                   const std::string& DestDir, TBulkFileGuard& Guard);

// Upper case, Cyrillic letters included.
std::string UpperCaseAnsiStr(std::string_view S);
// Tabs, colons, commas and vertical bars become blanks; trimmed; runs of
// blanks collapsed to one.
std::string NormalizeSeparators(std::string_view S);
// The line of Text that begins at Pos, without its end (CR LF, LF CR, CR or
// LF: one end each); Pos moves past the end. False when Pos is at the end.
[[nodiscard]] bool NextTextLine(std::string_view Text, size_t& Pos, std::string_view& Line);
// The next line of F (any line end), normalised and upper-cased; an I/O
// error throws std::ios_base::failure.
void ReadLineNormalized(std::istream& F, std::string& S);
// Word := the text before the first blank, S := the text after it.
[[nodiscard]] bool CutFirstWord(std::string& S, std::string& Word);
// Cuts N words; Word is the N-th.
[[nodiscard]] bool CutWordN(int32_t N, std::string& S, std::string& Word);
void DelDoubleSpaces(std::string& S);
// Slashes become backslashes, colons hyphens; false for an empty S.
[[nodiscard]] bool ConvertPathChars(std::string& S);
// S without Count characters from position Index (1-based).
std::string DeleteSubStr(std::string_view S, int32_t Index, int32_t Count);

// True when Metric has at most one part and its first or last point lies in
// the rectangle (borders included).
[[nodiscard]] bool IsLineEndInRect(const TRect& Rect, const TPolyMetric& Metric);
