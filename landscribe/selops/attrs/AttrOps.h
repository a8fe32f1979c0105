// Bulk edits of the attribute lines of the selected objects (the pages
// "Атрибуты" and "Атрибуты Del" of the selected-objects window). Every
// operation but the duplicate pair goes through the selection in list
// order; an empty selection is told with a message box. An operation that
// changes several attributes of one object builds the object's new line in
// memory and writes it once, so a failed write leaves the object as it was.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TStringCont;

// True, with the message box "Нет выделенных объектов!", when nothing is
// selected.
[[nodiscard]] bool SelectionEmpty();

// Names never hold ":" or "/" and values never "/": either would cut the
// line into other attributes. False with a message box when Text breaks
// that.
[[nodiscard]] bool CheckAttrName(const std::string& Name);
[[nodiscard]] bool CheckAttrValue(const std::string& Value);

// True when two names of the list are equal without regard to letter case.
[[nodiscard]] bool HasDuplicateAttributeNames(const TStringCont& Names);
// Replaces every From in Text by To; the number of replacements.
int32_t ReplaceCharInText(char From, char To, std::string& Text);

void ReplaceAttributeValue(const std::string& Name, const std::string& OldMask, const std::string& NewValue);
void CopyAttribute(const std::string& From, const std::string& To);
void RenameAttribute(const std::string& From, const std::string& To);
// Rows of (name as typed, value as typed); names go through
// NormalizeSeparators.
void AddMissingAttributes(const std::vector<std::pair<std::string, std::string>>& Rows);
// The first characters of the two fields; an empty field or the same
// character twice does nothing.
void ReplaceCharInAttributes(const std::string& From, const std::string& To);
void RecodeAttributesToAnsi();
void DeleteAllAttributes();
void DeleteUnsetAttributes();
void DeleteListedAttributes(const std::vector<std::string>& Names);
void KeepListedAttributes(const std::vector<std::string>& Names);
void RemoveDuplicateAttributes(bool OnlySelected);
void SelectDuplicateAttributes(bool OnlySelected);
void CutAttributeValuePrefix(const std::string& Name, const std::string& Delimiter);

inline constexpr const char* kBadAttrNameText = "Имя атрибута не может содержать символы \":\" и \"/\"";
inline constexpr const char* kBadAttrValueText = "Значение атрибута не может содержать символ \"/\"";
