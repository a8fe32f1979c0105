// Operations of the page "Подписи" on captions (localisation 4, 7 the
// multi-part form): captions made from an attribute of named objects, label
// codes given by the named object's code (link "192", unique name "180") or
// by the caption attributes of SXF origin ("199", "195", "214"), captions
// of ambiguous names selected, caption lines thinned, multi-part captions
// converted. Every operation walks the open maps in project order and their
// objects in record order, letting window messages run after each object,
// and reports in the status bar of the selected-objects window.
#pragma once
#include <cstdint>
#include <string>

// Label code of an object code text, by its leading digits; Default for a
// code no row covers (88000000 when captions are made, 88910000 when they
// are recoded).
std::string LabelCodeForObjectCode(const std::string& Code, const char* Default);
inline constexpr const char* kCreateDefaultLabel = "88000000";
inline constexpr const char* kRecodeDefaultLabel = "88910000";
// Label code of a caption of SXF origin from the texts of "199", "195" and
// "214" (absent attributes empty).
std::string LabelCodeForSxfCode(const std::string& A199, const std::string& A195, const std::string& A214);

// Placement of a caption on an area: 0 the outer vertex nearest the upper
// corner of the map's extent, 1 the mean of the outer contour's vertices.
int32_t CreateLabelsFromAttribute(const std::string& Attr, bool OnlySelected, int32_t AreaPlacement);
int32_t RecodeLabelsByLink(bool OnlySelected);
int32_t RecodeLabelsByName(bool OnlySelected);
int32_t RecodeLabelsBySxfCode(bool OnlySelected);
// The captions reading a name that two or more objects of their map carry
// in "180" replace the selection; the number of such names.
int32_t SelectLabelsOfDuplicateNames(bool OnlySelected);
// SimplifyCaptionLines on every open map; the captions changed.
int32_t ThinCaptionLines(double Angle);

struct TPolyLabelOptions {
  bool OnlySelected = false;
  bool Synchronize = true;  // "Синхронизовать поли и символы"
  bool ToSimple = true;     // "Преобразовать поли-метрику в простую"
  int32_t Correction = 1;   // 0 none, 1 drop points 3, 5, 7 ..., 2 keep points 1 and 2
};
// The objects changed.
// A caption its map will not take stops the walk: told by
// kCantWriteLabelsText + the map's file, with no count of work done.
int32_t ConvertPolyLabels(const TPolyLabelOptions& O);
inline const std::string kCantWriteLabelsText = "Не могу записать файл ";
