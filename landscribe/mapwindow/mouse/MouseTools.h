// The mouse tools of the map surface. The press records where a drag
// starts; the move updates the read-out, drags rubber bands, pans the
// picture from the back buffer and moves the windows that follow the
// mouse; the release is the dispatcher of every tool: it tests the mode
// flags in one fixed order and runs the first matching action.
//
// Actions of subsystems that are not part of the map window (the
// selection, raster tools, relief, hydrography) and the editing operations
// built with the line-drawing tools are reached through TMouseToolHooks;
// each hook's default does nothing (or fails), so the dispatcher runs
// whatever is missing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "landscribe/kernel/GeomUnit.h"
#include "platform/ui/application.h"

class TPolyMetric;

// The drag state of the map surface.
extern bool MiddlePan;         // the view drag began with the middle button
extern bool PanDragging;       // a view drag is in progress
extern TRect PanAnchor;        // Left, Top: where it began; Right, Bottom: last shown
extern bool VertexDragging;    // a vertex of the edited object is dragged
extern bool CaptureArmed;      // the next click captures vertices of another object
extern bool CaptureSourcePicked;
extern int32_t LastTinMap;     // map of the triangulation of the last profile
extern double MeasureSum, MeasureLength;

// What the river-system pick forms the network with: the settings of the
// options page "Гидро-связи" as the pick hands them over.
struct THydroPick {
  std::string Mask;                       // code mask of the water courses
  double Eps = 0;                         // map units (degrees on a geodetic map)
  double FormFactor = 0;                  // areas more compact than this keep one level
  bool ExcludeKnownAreas = false;         // seas and areas of known height break the links
  bool BreakAtWaterEdges = false;         // water-edge points join no links
  std::string AttrH, AttrMark, AttrName;  // height, water-edge height, proper name
};

struct TMouseToolHooks {
  // The selection.
  std::function<void()> ClearSelection;
  std::function<void(const TRect& R, int32_t Mode, bool Holes, bool Full)> CaptureObjectsInRect;
  std::function<int32_t()> SelCaptureInclusion;
  std::function<void()> RefreshSelectionCounters;
  // Raster tools: the current raster's bytes per pixel (0 none), the flood
  // fill at a raster pixel, the replacement in a screen rectangle, the
  // colour under the cursor, a colour added to (or the last removed from)
  // set 0 main, 1 expansion, 2 erosion, 3 palette giving the set's count,
  // the fragment cut between two raster pixels, the reference-point fields.
  std::function<int32_t()> CurrentRasterBytes;
  std::function<bool(int32_t Col, int32_t Row, int32_t Value)> FloodFillRaster;
  std::function<bool(const TRect& R)> ReplaceValuesInRect;
  std::function<bool(int32_t X, int32_t Y, uint32_t& Color)> GetRasterColorAtScreen;
  std::function<int32_t(int32_t Set, bool Add, uint32_t Color)> ColourSet;
  std::function<bool(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)> CutRasterFragment;
  std::function<void(bool RasterPoint, double A, double B)> SetRefPoint;
  // The height profile along EditLine on map Map: the triangulation is
  // built (from the map's ".edg" file when there is one) unless SameMap (the
  // map of the last profile) and it still holds points.
  std::function<bool(int32_t Map, bool SameMap)> HeightProfile;
  // Hydrography: the chains of the active map from the objects matching
  // the pick's mask within its Eps (map units), giving the number of
  // groups; the links connected to a record, giving the number of groups.
  std::function<int32_t(int32_t Map, const THydroPick& Pick)> FormHydroChains;
  std::function<int32_t(int32_t Rec, std::vector<int32_t>& Links)> CollectConnectedLinks;
};
TMouseToolHooks& MouseToolHooks();

void MapMouseDown(ui::MouseButton Button, ui::Shift Shift, int32_t X, int32_t Y);
void MapMouseMove(ui::Shift Shift, int32_t X, int32_t Y);
void MapMouseUp(ui::MouseButton Button, ui::Shift Shift, int32_t X, int32_t Y);

bool SelectRiverSystem();
bool CutAwayUnderObject();
bool CutMapsToRect(double X1, double Y1, double X2, double Y2);
bool CutHoleInMapsAtRect(double X1, double Y1, double X2, double Y2);
// The name of an open map (any spelling of its path): a map cut must not
// write over it.
bool IsOpenMapName(const std::string& FileName);

// The height of a filled or replaced raster value must fit a 16-bit cell.
bool RasterValueFits(int64_t V);

inline constexpr const char* kUnionNotFoundText = "Объекты не найдены или слишком далеко друг от друга";
inline constexpr const char* kSameLocText = "Объекты должны иметь одинаковую локализацию !";
inline constexpr const char* kTwoDifferentText = "Укажите два РАЗНЫХ объекта";
inline constexpr const char* kCommonAreaText = "Укажите общую для двух полигонов область";
inline constexpr const char* kNoObjectsToDeleteText = "В этой области нет объектов для удаления";
inline constexpr const char* kDeleteObjectsText = "Удалить объекты?";
inline constexpr const char* kOpenRasterText = "Откройте один растр (с привязкой) !";
inline constexpr const char* kNoAreaText = "Не найден площадной объект !";
inline constexpr const char* kFirstAreaText = "1-ый объект должен быть площадной !";
inline constexpr const char* kNoLineText = "Не найден линейный объект !";
inline constexpr const char* kSecondLineText = "2-ой объект должен быть линейный !";
inline constexpr const char* kCutDoneText = "Резка выполнена";
inline constexpr const char* kCutFailedText = "Резка провалена";
inline constexpr const char* kReverseText = "Реверсировать метрику ?";
inline constexpr const char* kCutMaskPrompt = "Маска удаляемых объектов";
inline constexpr const char* kTwoMapsText = "Объекты должны принадлежать одной карте !";
inline constexpr const char* kOpenMapNameText = "Эта карта открыта: выберите другое имя !";
inline constexpr const char* kRasterValueText = "Значение должно лежать в пределах -32768..32767 !";
