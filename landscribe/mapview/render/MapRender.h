// The object renderer of the map window: draws the open maps' objects into
// the back buffer with the classification's drawing styles and the four
// symbol libraries; decides the order of maps and objects, which objects
// are drawn (layers, generalisation, culling), how points, lines, areas and
// their selection highlight look. Captions go to Captions.h.
//
// TSfDrawForm, a window never shown, owns the libraries and the font cache
// for the whole run.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/mapstore/GraphData.h"
#include "landscribe/mapview/Selection.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/controls.h"

class TZCR;
class TZCV;
class TZCL;
class TZCP;
class TZClassification;
namespace gdi {
class Canvas;
}

// Drawing settings.
extern int32_t DiscrStyle;  // points: 0 signs, 1 point marks, 2 not drawn
extern bool FillOn;
extern bool LineStyleOn;
extern bool VertexMarking;
extern bool ShowSelection;
extern bool CaptionFilter;
extern bool DefaultFontOnly;
extern bool StretchCaption;
extern double PointSignReduction;
extern double LabelReduction;
extern std::string LabelAttr;
extern std::string LabelFont;
extern bool GeneralizationOn;
extern int32_t RankOrder[5];  // [1..4]: the order of drawing-order lists 1..4
extern bool LayerVisible[10];  // [1..9]: the layer check boxes
// Objects without a style. The selection colours and width belong to the
// selection (Selection.h).
extern gdi::Color OutsideClassColor;
extern int32_t OutsideClassWidth;
extern int32_t DefaultLabelHeight;
extern uint32_t LabelTextAlign;

// The message of a library that cannot be opened; the file's full name
// follows.
inline constexpr const char* kLibraryMissingText = "Отсутствует или некорректный файл ";

class TSfDrawForm : public ui::Form {
 public:
  TSfDrawForm();
  ~TSfDrawForm() override;

  TZCR* RasterSigns = nullptr;
  TZCV* VectorSigns = nullptr;
  TZCL* LineStyles = nullptr;
  TZCP* AreaFills = nullptr;
  void* FontCache = nullptr;  // font name -> 1 installed, 0 not

 private:
  void FormCreate();
  void FormDestroy();
};
extern TSfDrawForm* SfDrawForm;

[[nodiscard]] bool IsLayerVisible(int32_t Layer);
// Draws every visible map into the back buffer, the last opened first, then
// shows it; stops between objects when AbortRequested is set.
void DrawAllMaps(TZClassification* Classification);
// One map into Bitmap (the back buffer); false when the pass was aborted.
[[nodiscard]] bool DrawMap(int32_t N, gdi::Bitmap& Bitmap, TZClassification* Classification);
// The drawing style of record Rec of map N; false, Style empty, for an
// object the classifier does not describe, which is then drawn in the
// default style: a normal answer, not a failure.
bool GetObjectStyle(int32_t N, int32_t Rec, TZClassification* Classification, TStrokeGraph& Style);
void DrawMapObject(int32_t N, int32_t Rec, const KoefAfType& Koef, int32_t MapScale, TStrokeGraph Style,
                   bool ToPlane, bool ShowSel, bool ForceMarks, const TRect& Window, int32_t ShiftY,
                   int32_t ShiftX, gdi::Canvas& Canvas);
// The screen length of a plane distance D through the view transform.
double GroundToScreenLength(double D);
// A hollow square of half-size A.
void DrawVertexMark(gdi::Canvas& Canvas, int32_t X, int32_t Y, int32_t A, gdi::Color Color);
void DrawLineVertexMarks(gdi::Canvas& Canvas, const gdi::Point* P, const int32_t* Counts, int32_t Parts);
// The map's header scale when it is a real one (500 .. 16000000), else 0.
int32_t UsableMapScale(int32_t Scale);
