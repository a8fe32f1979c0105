// Checks of the open maps against the loaded classification (objects of
// unknown features, attributes the classification does not know or values
// outside their allowed lists, features without a graph), the list of found
// objects and the selection made from a list, and small selections of codes
// and records by localisation and attribute.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/ContanierUnit.h"

class ISFFile;
class TSpisok;
class TZClassification;

// The distinct integer codes of the objects of localisation Loc1 or Loc2
// (each only when above 0), in first-seen order. False when the map cannot
// be reset.
[[nodiscard]] bool CollectCodesByLoc(int32_t Loc1, int32_t Loc2, ISFFile* SF, TIntCont& Codes);
// Record numbers of the areas (lines) whose code matches CodeMask: all for
// Mode 0, those without attribute AttrName for Mode < 0, those with it for
// Mode > 0. Areas whose code begins with 3124 are never taken. False when
// the map cannot be reset.
[[nodiscard]] bool SelectAreasByAttr(ISFFile* SF, int32_t Mode, const std::string& CodeMask,
                                     const std::string& AttrName, TIntCont& List);
[[nodiscard]] bool SelectLinesByAttr(ISFFile* SF, int32_t Mode, const std::string& CodeMask,
                                     const std::string& AttrName, TIntCont& List);

// The eight counters of a classifier check, in argument order.
struct TClassifierCounts {
  int32_t Total = 0;          // objects of the map
  int32_t Errors = 0;         // unknown objects plus attribute errors
  int32_t Unknown = 0;        // objects of an unknown feature
  int32_t UnknownKeys = 0;    // distinct unknown keys
  int32_t AttrErrors = 0;     // bad attributes
  int32_t BadAttrNames = 0;   // distinct bad attribute names
  int32_t Graphless = 0;      // objects whose feature has no graph
  int32_t GraphlessKeys = 0;  // distinct graphless features
};
// Checks map MapNum of the project: Mode 0 unknown features, 1 attributes,
// 2 features without a graph, 3 unknown features and attributes. Spisok
// receives the objects found (map, record, vertex 1, metric centre).
// Window messages run after every object: through KeepGoing when given,
// which is the stop request of the operation the check runs in; its false
// stops the check there, the objects found so far staying listed, and the
// result is false.
[[nodiscard]] bool CheckMapByClassifier(int32_t Mode, int32_t MapNum, TZClassification& Classification, int32_t& Total,
                                        int32_t& Errors, int32_t& Unknown, int32_t& UnknownKeys, int32_t& AttrErrors,
                                        int32_t& BadAttrNames, int32_t& Graphless, int32_t& GraphlessKeys,
                                        TSpisok& Spisok);
[[nodiscard]] bool CheckMapByClassifier(int32_t Mode, int32_t MapNum, TZClassification& Classification,
                                        TClassifierCounts& C, TSpisok& Spisok, bool (*KeepGoing)() = nullptr);
// Checks every open map into Spisok and, unless NoSelect, FoundObjects and
// the selection.
void FindInfoOutsideClassifier(int32_t Mode, bool NoSelect, TZClassification& Classification, TSpisok& Spisok);
// Deletes every object the check of each open map finds, once, and reports
// how many; as one edit of the open maps: a deletion a map refuses puts
// every map back as it was and is told (kObjectNotDeletedText and the map).
void DeleteInfoOutsideClassifier(int32_t Mode, TZClassification& Classification);
inline constexpr const char* kObjectNotDeletedText = "Не могу удалить объект из карты ";

// Appends (Map, Rec) to FoundObjects; false when the list was refused
// memory (the user told).
[[nodiscard]] bool AddFoundObject(int32_t Map, int32_t Rec);
void ClearFoundObjects();
// Turns the listed objects into the selection as SelectOnSearch says.
void SelectListedObjects(const TSpisok& Spisok);
