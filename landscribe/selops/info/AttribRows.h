// The attribute list of one object as the object information window and the
// list page of the selected-objects window show and edit it: one row per
// attribute of the line, decoded with the main classification, an editing
// box that is free text or a choice among the allowed values, and the
// write-back of the rows as the object's whole attribute line.
//
// A list holds the columns "№" (caption), then the sub-items "Код" (the
// attribute name), "Имя", "Индекс" and "Значение".
#pragma once
#include <cstdint>
#include <string>

class ISFFile;
class TStringCont;
class TZAttribute;
namespace ui {
class ComboBox;
class ListItem;
class ListView;
}  // namespace ui

extern bool SkipValueDecoding;  // " Не делать расшифровку перечисляемых атрибутов "

inline constexpr int kAttrColCode = 0, kAttrColName = 1, kAttrColIndex = 2, kAttrColValue = 3;
inline constexpr const char* kOutsideClassText = "вне классификатора";
inline constexpr const char* kNoIndexText = "нет";
inline constexpr const char* kEmptyIndexText = "нз";
inline constexpr const char* kEmptyValueText = "не задано";
inline constexpr const char* kUnknownValueText = "???";
inline constexpr const char* kAddedRowText = "...";
// ListItem::Data of a row added from the classification and not edited
// since: it stands for an empty value.
inline constexpr int64_t kAddedRowMark = 1;

// The definition of attribute Name in the main classification; null when
// there is none (or no classification).
TZAttribute* FindAttrDef(const std::string& Name);
// A definition with a list of allowed values.
[[nodiscard]] bool AttrHasValues(TZAttribute* Def);

// "Индекс" and "Значение" of a stored value (trimmed first) for the
// definition Def (null: none).
void DecodeAttrValue(const std::string& Stored, TZAttribute* Def, std::string& Index, std::string& Value);
// Empties View and adds one row per name, decoded; chooses the first row.
void FillAttributeList(ui::ListView& View, const TStringCont& Names, const TStringCont& Values);
// Prepares Box for one row: free text (editable) with ValueText, or a
// choice of "value  annotation" items with the item of IndexText chosen
// (equal bytes only; none chosen otherwise). Enables the box.
void FillAttributeEditor(const std::string& IndexText, const std::string& ValueText, ui::ComboBox& Box,
                         TZAttribute* Def);
// The box emptied and prepared for the chosen row of View (nothing more
// without one).
void PrepareEditorForChosenRow(const ui::ListView& View, ui::ComboBox& Box);
// The person changed the box: Row takes its text ("Значение" in free text;
// "Индекс" and "Значение" split at the first blank in a choice). False when
// the text changes nothing (a choice text without a blank).
[[nodiscard]] bool EditorTextToRow(const ui::ComboBox& Box, ui::ListItem& Row);
// The value a row stands for: "Индекс" unless it is "нет", else
// "Значение"; the empty-value markers and an untouched added row give "".
std::string RowStoredValue(const ui::ListItem& Row);
// Writes the rows of View as the whole attribute line of SF's current
// object in one write; no row left deletes the attributes. Rows sharing a
// name are all kept. False, the stored line unchanged, when the write fails.
[[nodiscard]] bool WriteAttributeRows(ISFFile* SF, const ui::ListView& View);
// An edit of the rows that could not be written: followed by the map's file.
inline constexpr const char* kCantWriteAttrsText = "Не могу записать атрибуты объекта в файл ";
// A geometry edit that could not be written: followed by the map's file.
inline constexpr const char* kCantWriteObjectText = "Не могу записать объект в файл ";

// The three status panels of an object: "S = ...", "L = ...", and the
// coordinates of a one-point object or its point and part counts. Empty for
// a caption or an object that cannot be read.
void ObjectStatsTexts(int32_t Map, int32_t Rec, std::string (&Panels)[3]);
