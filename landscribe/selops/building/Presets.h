// Building presets: named tables of floor counts with weights, read from
// "Presets_Houses.txt" in the Ini directory. A name line starts a preset;
// a line beginning with a blank holds a floor count and its weight; "*"
// begins a comment; tabs, ":", "," and "|" count as blanks.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/ListsMatrices.h"

class TPresets_H {
 public:
  TPresets_H() = default;
  TPresets_H(const TPresets_H&) = delete;
  TPresets_H& operator=(const TPresets_H&) = delete;

  TStringCont fStrCont;        // the names, in file order
  TArr3IntCont fArr3IntCont;   // entry i for name i: (floors, weight or percentage, running percentage)

  void Clear();
  // False when the name is empty or the file cannot be read; otherwise the
  // presets are replaced by the file's. A value line before the first name
  // has no preset and is ignored.
  [[nodiscard]] bool LoadFromFile(const std::string& FileName);
  // Weights become whole percentages (halves to even) and Int3 the running
  // sum; a preset whose weights sum to 0 is left as read. False without
  // presets.
  [[nodiscard]] bool CaclPercent();
  int32_t Count() const { return fStrCont.Count(); }
};

// The entry (1-based) a draw R of 0..99 picks: the first whose running
// percentage is at least R while the previous one's is not above R. Rounded
// percentages may end below 100: a draw past the last running value takes
// the last entry. 0 for an empty preset or one without weight.
int32_t PickPresetEntry(const T3IntCont& Preset, int32_t R);

inline constexpr const char* kPresetsFileName = "Presets_Houses.txt";
