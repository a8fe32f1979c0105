// The text exchange format TXF: a passport of keyed lines, then one block of
// sections per object (".OBJ", ".MET", the point lines, ".SEM"). The export
// writes an open map as such a file; the import reads one into a new map
// through WorkMap. Lines are read normalised (separators made blanks, runs
// of blanks made one, upper-cased with Cyrillic), and a count read from the
// file never reads past the end of the file or into the next section.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class ISFFile;

// Writes every object of SF with a readable metric into FileName (extension
// ".txf"). False for a map without objects (no file written), a header that
// cannot be read, or a file that cannot be written whole; a ".txf" that was
// there before stays as it was, and no part of a new one is left.
[[nodiscard]] bool ExportTxf(ISFFile* SF, const std::string& FileName);
// Reads FileName into the map NewFileName (extension ".sf"). False when a
// name is missing, the file cannot be read, its first line is not an SXF
// text passport, or it ends before ".DAT".
[[nodiscard]] bool ImportTxf(const std::string& FileName, const std::string& NewFileName);

// Normalised lines of a TXF file, read one at a time.
class TTxfLines {
 public:
  explicit TTxfLines(std::string Text) : fText(std::move(Text)) {}
  // The next line, normalised; false at the end of the file (Line empty).
  [[nodiscard]] bool Next(std::string& Line);

 private:
  std::string fText;
  size_t fPos = 0;
};

// Tab, ':', ',' and '|' made blanks, trimmed, runs of blanks made one,
// upper-cased.
std::string NormaliseTxfLine(std::string_view Raw);
// The section keyword a line holds (".OBJ", ".SEM", ...), empty when none.
std::string TxfSectionOf(const std::string& Line);
// Reads lines until one that holds a section keyword: 1 with Line set to
// it, 0 at the end of the file (Line empty).
[[nodiscard]] int32_t SkipToTxfSection(TTxfLines& F, std::string& Line);
