// Captions: map objects of localisation 4 whose text comes from an
// attribute, drawn along their metric straight, turned along two points or
// letter by letter; height and colour from the style and from further
// attributes, the font checked against the installed ones.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "landscribe/kernel/MyTypes.h"
#include "landscribe/mapstore/GraphData.h"
#include "platform/gdi/gdi.h"

namespace gdi {
class Canvas;
}
class ISFFile;

// Largest screen pixels per height unit a caption is drawn with.
constexpr double kMaxLabelScale = 10;
// The text of a caption without its text attribute.
inline constexpr const char* kNoCaptionText = "нет подписи";

// The caption of the current object of map N (made current by the caller).
void DrawCaptionObject(int32_t N, bool HasStyle, const TStrokeGraph& Style, int32_t MapScale,
                       const KoefAfType& Koef, int32_t ShiftX, int32_t ShiftY, bool ForceMarks, bool Selected,
                       gdi::Canvas& Canvas);
// Screen points Pts drawn with the text at Round(height x Scale) pixels.
void DrawLabel(const std::vector<gdi::Point>& Pts, const std::string& Text, gdi::Canvas& Canvas, double Scale,
               int32_t Height, gdi::Color Color, const std::string& FontName, bool Stretch, bool Marks);
[[nodiscard]] bool DrawRotatedLabel(gdi::Canvas& Canvas, const std::string& Text, const std::vector<gdi::Point>& Pts);
[[nodiscard]] bool DrawLabelAlongLine(gdi::Canvas& Canvas, const std::string& Text, const std::vector<gdi::Point>& Pts);
// Height (tenths of a millimetre) and colour from the attributes of the
// current object of SF; true when the object has the attribute. Without
// it the value passed in stays, which is the normal case, not a failure.
bool GetLabelHeightByAttr(ISFFile* SF, int32_t& Height);
bool GetLabelColorByAttr(ISFFile* SF, gdi::Color& Color);
// The face name to draw with: Name when it is installed, else LabelFont.
std::string ResolveFontName(const std::string& Name);
