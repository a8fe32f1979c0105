// Select by conditions: every object of every open map is tested against
// the code and localisation masks, an attribute's value (a mask or a
// numeric range), a context in the attribute text, joined by AND or OR, or
// against missing attributes; the result merges into the selection by the
// chosen change mode. The page "Выделение 1 " reads its controls into a
// TConditionInputs; the search itself needs no control.
#pragma once
#include <cstdint>
#include <string>

struct TConditionInputs {
  bool CodeOn = false;
  std::string CodeMask = "3*";
  std::string LocText = "любая";  // the list's text: one of kLocItems, or typed
  bool AttrOn = false;
  std::string AttrName = "*";
  std::string ValueMask = "*";
  bool RangeOn = false;
  std::string MinText = "0.0", MaxText = "100.0";
  bool ContextOn = false;
  std::string ContextAttr = "*";
  std::string Context = "Москва";
  bool Or = false;
  int32_t Absence = 0;  // 0 none, 1 no such attribute, 2 an attribute without a value
  std::string AbsenceAttr = "*";
  int32_t Mode = 1;     // 0 ask, 1 overwrite, 2 add, 3 remove, 4 select from the selected
};

// The items of the localisation list: item 0 is any, 1 to 4 the digit.
inline constexpr const char* kLocItems[] = {"любая", "точ.", "лин.", "площ.", "подп."};

// True for the mask "*", for equal texts in upper case (Cyrillic too), and
// for two texts that read as the same decimal number ("." or ",").
[[nodiscard]] bool AttrValueMatches(const std::string& Value, const std::string& Mask);

// The search and the merge. All: every object, overwrite, no question.
// Asks through the change query (TSelectQueryForm) for mode 0. False when
// nothing was merged.
[[nodiscard]] bool SelectByConditions(const TConditionInputs& In, bool All);
// Every object not selected becomes the selection.
void InvertSelection();
// Objects outside the classification (mode 0..3 of the list) replace the
// selection.
void SelectOutsideClassifier(int32_t Mode);
void ShowNothingFound();
