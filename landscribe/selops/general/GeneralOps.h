// The operations of the page "Общие" of the selected-objects window: the
// selection written to a new map or appended to a map, the report lists of
// codes, of one attribute's values and of attribute names, a classification
// built from the maps, and the point, perimeter and area sums.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TZClassification;

// The distinct keys in first-seen order with their counts.
struct TKeyCounts {
  std::vector<std::string> Keys;
  std::vector<int32_t> Counts;
  // Counts Key (compared upper-cased); the first text met is kept.
  void Count(const std::string& Key);
  void Clear();
  std::unordered_map<std::string, size_t> Index;  // upper-cased key -> position
};

// Code text + base localisation digit, upper-cased.
void CollectCodeLocs(bool OnlySelected, bool OnlyOutside, TKeyCounts& Out);
void CollectAttributeNames(bool OnlySelected, bool OnlyOutside, const std::string& CodeMask, TKeyCounts& Out,
                           const std::string& LocMask);

// FileName as chosen (its extension becomes ".sf"). False, with a message,
// when nothing is selected, the file is one of the open maps or the write
// failed.
[[nodiscard]] bool WriteSelectionToNewMap(const std::string& FileName);
// Appends to an existing map file; to an open map through its own object
// (the open work copy is what gets saved). False, with a message, on
// failure.
[[nodiscard]] bool AppendSelectionToMap(const std::string& FileName);

void ShowCodeList(bool OnlySelected, bool OnlyOutside);
void ShowAttributeValueList(bool OnlySelected, const std::string& Name);
void ShowAttributeNameList(bool OnlySelected, bool OnlyOutside, const std::string& CodeMask, const std::string& LocMask);
// Classif is emptied and filled; saved as FileName with ".cls". False with
// a message when the save fails.
[[nodiscard]] bool BuildClassificationFromMap(TZClassification& Classif, const std::string& FileName, bool OnlySelected);
int64_t CountObjectPoints(bool OnlySelected);
double SumObjectPerimeters(bool OnlySelected);  // km
double SumObjectAreas(bool OnlySelected);       // km²

inline constexpr const char* kAppendNeedsFileText = "Для дозаписи укажите существующий файл !";
inline constexpr const char* kDoneText = " Выполнено ";
