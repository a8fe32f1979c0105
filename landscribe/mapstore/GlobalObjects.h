// The program-wide work objects: made once at start-up by a hidden window,
// borrowed by nearly every operation of every window instead of making its
// own, emptied and freed at exit. Objects are reached through the variables
// below; the contents of the scratch objects are valid within one operation
// only.
//
// Some work objects belong to subsystems above the map store (the raster
// window's orientation and trace objects, the triangulation, the
// hydrography network). The map store cannot reach them, so each of those
// subsystems hands over how its objects are made, emptied and freed
// (SetNeighbourObjHooks) before the hidden window is created; the routines
// below call them at their places in the order.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/Geodesy.h"  // CoordTrans
#include "landscribe/mapstore/ProjectTables.h"
#include "platform/ui/controls.h"

class ISFFile;
class TPolyMetric;
class TPolyMetric3D;
class TPolyMetricInt;
class TPolyPolyLineM;
class cArrPolyMetric;
class TSpisok;
class TGetMouseRect;
class TSpatIndMod;
class TCrossPolyPolygonM;
class TIntersect;
class TProgress;
class TPerfomanceTimer;
class TGraphData;
class TClipping;
class ICoords;
namespace gdi {
class Bitmap;
}

// Work maps, not among the open maps: target and source of imports,
// conversions, unions, cuts and map-building utilities.
extern ISFFile* WorkMap;
extern ISFFile* WorkMap2;
// Scratch geometries.
extern TPolyMetric* WorkMetric2;
extern TPolyMetric* WorkMetric;
extern TPolyMetric* WorkMetric3;
extern TPolyMetric* WorkMetric4;
extern TPolyMetricInt* WorkMetricInt;  // screen geometries
extern TPolyMetricInt* WorkMetricInt2;
extern TPolyMetric3D* WorkMetric3D;
// The line being created or edited in the map window, and a second one.
extern TPolyPolyLineM* EditLine;
extern TPolyPolyLineM* EditLine2;
extern cArrPolyMetric* ArrPolyMetric;  // results of polygon operations
// Object lists: found objects, selected-object operations, hydrography.
extern TSpisok* ObjSpisok;
extern TSpisok* ObjSpisok2;
extern TSpisok* ObjSpisok3;
extern TGetMouseRect* MouseRect;  // the map window's rubber band
extern TSpatIndMod* SpatIndex;
extern TCrossPolyPolygonM* CrossPolygons;
extern TIntersect* Intersector;
// Handed to long operations as their IProgress; the program holds one
// reference, so an operation's AddRef and Release cannot free it.
extern TProgress* GlobalProgress;
extern TPerfomanceTimer* PerfTimer;
extern TGraphData* GraphStyles;  // the drawing-style table
extern TIntIntCont* FoundObjects;  // (map, record) pairs found by searches
extern TDoubleCont* WorkDoubles;  // numbers of the Spatial data set import and export
extern TDoubleDoubleCont* WorkPoints;
extern T3IntCont* WorkIntTriples;
extern T3DoubleCont* WorkXYZ;
// AttrNames: the map files named on the command line, filled at start-up
// and read by the hydrography's batch runs; no other code writes it, so the
// list stays as it was given. AttrValues is made with it and holds nothing
// (the operations that copy attributes keep lists of their own).
extern TStringCont* AttrNames;
extern TStringCont* AttrValues;
// The height profile's curve and points.
extern TDoubleDoubleCont* ProfileCurve;
extern T3DoubleCont* ProfilePoints;
// The selection: (map, record) pairs; a hole stores its part number in the
// map field as map + 10000 * part.
extern TIntIntCont* SelObjects;
extern TIntIntCont* SelCandidates;
extern TIntIntCont* SelHoles;
extern TIntIntCont* SelHoleCandidates;
// Off-screen pictures, 24 bits per pixel: the map window's picture, the
// overlay of the line being edited, the colour-separation previews.
extern gdi::Bitmap* BackBuffer;
extern gdi::Bitmap* OverlayBitmap;
extern gdi::Bitmap* PreviewBitmap1;
extern gdi::Bitmap* PreviewBitmap2;
extern gdi::Bitmap* PreviewBitmap3;
// Raster handles: none at start-up, filled by the raster window and the
// raster operations, each holding one reference, released at exit.
extern ITransformedRaster* CurrRaster;  // the first open raster
extern ITransformedRaster* AuxRaster;   // also called DemRaster
extern IRaster* OutRaster;              // also called WorkRaster: the output of raster operations
extern ITransformedRaster* TraceRaster;
extern IPalette* CurrPalette;
extern IPalette* OrigPalette;
// Coordinate tables made by the raster windows (also called WorkCoords and
// WorkCoords2); released at exit when set.
extern ICoords* RasterCorners;
extern ICoords* RasterCorners2;
extern IDemHistogramm* DemHisto;  // made by CreateDemHistogramm
// CoordTrans, the datum and projection transformer, is declared with its
// class in Geodesy.h; it is made and freed here.
extern TClipping* Clipper;
// Int64-keyed indices (CreateII64) of the selection lists.
extern void* SelObjectsIndex;
extern void* SelCandidatesIndex;
extern void* SelHolesIndex;
extern void* SelHoleObjectsIndex;
extern void* SelHoleCandidatesIndex;
extern TStringCont* RasterFileList;  // file names of the raster utilities

// Values read by several subsystems.
extern int32_t DemUndefValue;  // 9999: the height of an undefined DEM cell
extern int32_t DemOceanValue;  // 9998: the height of the ocean
extern bool MetricCoords;      // true: the open maps are in plane metres, false: geodetic degrees
// The last folders chosen in folder pickers (source, results), shared by
// the import commands and the utilities.
extern std::string LastFolder;
extern std::string LastResultFolder;
extern int32_t SelectOnSearch;  // what a search does to the selection: 0 nothing, 1 replace, else add
constexpr int32_t RasterTileSize = 1024;  // tile width and height of every raster the program makes

// The view and mouse variables of the map window.
constexpr int32_t kSavedViews = 9;
extern TRect MouseDragRect;
extern TRect MouseDragRect2;
extern TRect MouseDragRect3;
extern TKoefScreenPlace SavedViews[kSavedViews + 1];  // [1..9], the keys 1 to 9
extern int32_t MaxScreenWidth;   // the largest width and height among the
extern int32_t MaxScreenHeight;  // monitors, 0 without one
// The rectangles cleared, every saved view empty, the screen maxima from
// the monitors. Runs before any window; CreateGlobalObjects runs it too.
void InitViewMouseVars();

// The work objects of the subsystems above the map store, in the order they
// are made.
enum class TNeighbourObj { HydroGroups, HydroGroup, Triangulation, OrientPriv, TraceChain, TracePixels, Count };
// How one of them is made, emptied and freed; a missing function is
// skipped.
struct TNeighbourObjHooks {
  void (*Create)() = nullptr;
  void (*Reset)() = nullptr;
  void (*Free)() = nullptr;
};
void SetNeighbourObjHooks(TNeighbourObj Obj, const TNeighbourObjHooks& Hooks);
// The hooks of an object of class T held by the variable Var: made with
// new (kept when it exists), emptied by its member Empty, deleted and Var
// set to none.
template <class T, T*& Var, void (T::*Empty)()>
TNeighbourObjHooks ObjectHooks() {
  return {[] {
            if (Var == nullptr) Var = new T;
          },
          [] {
            if (Var != nullptr) (Var->*Empty)();
          },
          [] {
            delete Var;
            Var = nullptr;
          }};
}

// Start-up: every work object above, in the order of the table of work
// objects: the map and raster slots (CreateProjectSlots), WorkMap,
// WorkMap2, the scratch geometries, ..., RasterFileList. Objects that exist
// already are kept.
void CreateGlobalObjects();
// Closes the open maps and the work maps and empties the work objects
// (EditLine keeps its contents); the objects stay.
void ResetGlobalObjects();
// ResetGlobalObjects, then every object freed and every interface still
// held released once, its variable set to none. Safe to call again.
void FreeGlobalObjects();

// Never shown. The main block creates it second, right after the main
// window; its creation runs CreateGlobalObjects and its destruction
// FreeGlobalObjects.
class TMyGlobalObjForm : public ui::Form {
 public:
  TMyGlobalObjForm();

 private:
  // Static: the destroy event runs from the base window's destructor.
  static void FormCreate();
  static void FormDestroy();
};
extern TMyGlobalObjForm* MyGlobalObjForm;
