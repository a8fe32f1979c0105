// The remembered selection: a text file of the selected objects, one a line
// ("5   17   3   0": the entry number, the record, the map and the contour,
// separated by three blanks, CR LF ends), saved and loaded by two buttons of
// the page "Общие". Holes are not saved.
#pragma once
#include <cstdint>
#include <string>

// Writes SelObjects; false when the file cannot be written.
[[nodiscard]] bool SaveSelectionFile(const std::string& FileName);
// Reads a file into the candidates (emptied first). A line that is not four
// whole numbers, or that names a map that is not open, a record that is no
// object of it, or a contour other than 0 (holes are never saved) is
// skipped and counted. False when the file cannot be read.
[[nodiscard]] bool LoadSelectionFile(const std::string& FileName, int32_t& Skipped);

// The buttons: ask for a name, write or read, report in the status bar;
// the load merges by overwrite and brings the main window back.
void SaveRememberedSelection();
void LoadRememberedSelection();

inline constexpr const char* kSelectionFileFilter = "Text|*.txt|ALL|*.*";
