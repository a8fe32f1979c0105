/*
 * Holds the program-wide work objects and runs their common life: made together, emptied together,
 * freed together. The variables start null, and most making steps test for null, so
 * CreateGlobalObjects fills what is absent and keeps what exists. Tables of variable addresses let
 * one loop treat objects of the same class alike, while objects of higher subsystems are reached
 * through registered function pointers. FreeGlobalObjects empties everything through
 * ResetGlobalObjects before it frees, and leaves null behind. The hidden form at the end ties
 * creation and freeing to its own create and destroy events.
 */
#include "landscribe/mapstore/GlobalObjects.h"

#include <algorithm>

#include "geokern/api/coords.h"
#include "geokern/api/indices.h"
#include "landscribe/kernel/ClipUnitRect.h"
#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/Intersect.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/SpatIndMod.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GraphData.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/UnDo.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/application.h"

// These pointers are constant-initialised, so they are null before any constructor of a static
// object runs. The null tests below rely on that.
ISFFile* WorkMap = nullptr;
ISFFile* WorkMap2 = nullptr;
TPolyMetric* WorkMetric2 = nullptr;
TPolyMetric* WorkMetric = nullptr;
TPolyMetric* WorkMetric3 = nullptr;
TPolyMetric* WorkMetric4 = nullptr;
TPolyMetricInt* WorkMetricInt = nullptr;
TPolyMetricInt* WorkMetricInt2 = nullptr;
TPolyMetric3D* WorkMetric3D = nullptr;
TPolyPolyLineM* EditLine = nullptr;
TPolyPolyLineM* EditLine2 = nullptr;
cArrPolyMetric* ArrPolyMetric = nullptr;
TSpisok* ObjSpisok = nullptr;
TSpisok* ObjSpisok2 = nullptr;
TSpisok* ObjSpisok3 = nullptr;
TGetMouseRect* MouseRect = nullptr;
TSpatIndMod* SpatIndex = nullptr;
TCrossPolyPolygonM* CrossPolygons = nullptr;
TIntersect* Intersector = nullptr;
TProgress* GlobalProgress = nullptr;
TPerfomanceTimer* PerfTimer = nullptr;
TGraphData* GraphStyles = nullptr;
TIntIntCont* FoundObjects = nullptr;
TDoubleCont* WorkDoubles = nullptr;
TDoubleDoubleCont* WorkPoints = nullptr;
T3IntCont* WorkIntTriples = nullptr;
T3DoubleCont* WorkXYZ = nullptr;
TStringCont* AttrNames = nullptr;
TStringCont* AttrValues = nullptr;
TDoubleDoubleCont* ProfileCurve = nullptr;
T3DoubleCont* ProfilePoints = nullptr;
TIntIntCont* SelObjects = nullptr;
TIntIntCont* SelCandidates = nullptr;
TIntIntCont* SelHoles = nullptr;
TIntIntCont* SelHoleCandidates = nullptr;
gdi::Bitmap* BackBuffer = nullptr;
gdi::Bitmap* OverlayBitmap = nullptr;
gdi::Bitmap* PreviewBitmap1 = nullptr;
gdi::Bitmap* PreviewBitmap2 = nullptr;
gdi::Bitmap* PreviewBitmap3 = nullptr;
ITransformedRaster* CurrRaster = nullptr;
ITransformedRaster* AuxRaster = nullptr;
IRaster* OutRaster = nullptr;
ITransformedRaster* TraceRaster = nullptr;
IPalette* CurrPalette = nullptr;
IPalette* OrigPalette = nullptr;
ICoords* RasterCorners = nullptr;
ICoords* RasterCorners2 = nullptr;
IDemHistogramm* DemHisto = nullptr;
TClipping* Clipper = nullptr;
void* SelObjectsIndex = nullptr;
void* SelCandidatesIndex = nullptr;
void* SelHolesIndex = nullptr;
void* SelHoleObjectsIndex = nullptr;
void* SelHoleCandidatesIndex = nullptr;
TStringCont* RasterFileList = nullptr;

int32_t DemUndefValue = 9999;
int32_t DemOceanValue = 9998;
bool MetricCoords = true;
std::string LastFolder;
std::string LastResultFolder;
int32_t SelectOnSearch = 0;

TRect MouseDragRect{0, 0, 0, 0};
TRect MouseDragRect2{0, 0, 0, 0};
TRect MouseDragRect3{0, 0, 0, 0};
// One slot more than kSavedViews, so that the index equals the view number: with kSavedViews at 9
// the slots are 0 to 9, and InitViewMouseVars leaves slot 0 alone.
TKoefScreenPlace SavedViews[kSavedViews + 1];
int32_t MaxScreenWidth = 0;
int32_t MaxScreenHeight = 0;

TMyGlobalObjForm* MyGlobalObjForm = nullptr;

namespace {

// Indexed by the enumerator's value; Count comes last, so it is the number of slots (6 now). A
// slot nobody has registered holds three null functions, and the Run routines skip it.
TNeighbourObjHooks gHooks[size_t(TNeighbourObj::Count)];

void RunCreate(TNeighbourObj Obj) {
  if (auto f = gHooks[size_t(Obj)].Create) f();
}
void RunReset(TNeighbourObj Obj) {
  if (auto f = gHooks[size_t(Obj)].Reset) f();
}
void RunFree(TNeighbourObj Obj) {
  if (auto f = gHooks[size_t(Obj)].Free) f();
}

template <class T>
void Make(T*& P) {
  // Takes the variable itself by reference, so the new object is stored where the whole program
  // looks for it. An existing object stays, with its contents and its address.
  if (P == nullptr) P = new T;
}

template <class T>
void Free(T*& P) {
  // Deleting null does nothing, and the variable is set to null, so a second call is harmless. The
  // class must be fully defined here, not just forward declared as in the header; otherwise its
  // destructor would not run. Keep the includes for that reason.
  delete P;
  P = nullptr;
}

template <class T>
void Empty(T* P) {
  // Works only for classes that have ClearAll. Those emptied by Clear instead, such as SpatIndex
  // or Intersector, have their own guarded lines in ResetGlobalObjects.
  if (P != nullptr) P->ClearAll();
}

void MakeBitmap(gdi::Bitmap*& B) {
  // A bitmap that exists already keeps its format and picture; only a new one is switched to 24
  // bits.
  if (B != nullptr) return;
  B = new gdi::Bitmap;
  (void)B->SetFormat(gdi::PixelFormat::pf24bit);  // an empty bitmap needs no memory to change format
}

void MakeIndex(void*& H) {
  // The indices are opaque handles, not C++ objects: they must come from CreateII64 and go back
  // through FreeII64, so Make and Free cannot serve them.
  if (H == nullptr) H = CreateII64();
}
void EmptyIndex(void* H) {
  if (H != nullptr) ClearII64(H);
}
void FreeIndex(void*& H) {
  if (H != nullptr) FreeII64(H);
  H = nullptr;
}


// The tables hold addresses of the variables, not the pointers' values, because Make and Free must
// change the variables themselves. An entry added to a table is made and freed with the others, in
// table order. All but kBitmaps are also emptied on reset; the bitmaps are not touched there.
TPolyMetric** const kMetrics[] = {&WorkMetric2, &WorkMetric, &WorkMetric3, &WorkMetric4};
TPolyMetricInt** const kMetricsInt[] = {&WorkMetricInt, &WorkMetricInt2};
TSpisok** const kSpisok[] = {&ObjSpisok, &ObjSpisok2, &ObjSpisok3};
TIntIntCont** const kSelLists[] = {&SelObjects, &SelCandidates, &SelHoles, &SelHoleCandidates};
TStringCont** const kAttrLists[] = {&AttrNames, &AttrValues};
void** const kIndices[] = {&SelObjectsIndex, &SelCandidatesIndex, &SelHolesIndex, &SelHoleObjectsIndex,
                           &SelHoleCandidatesIndex};
gdi::Bitmap** const kBitmaps[] = {&BackBuffer, &OverlayBitmap, &PreviewBitmap1, &PreviewBitmap2, &PreviewBitmap3};

void CloseWorkMap(ISFFile* SF) {
  if (SF != nullptr) SF->Close();
}

}  // namespace

void SetNeighbourObjHooks(TNeighbourObj Obj, const TNeighbourObjHooks& Hooks) {
  // Values outside the table, Count included, are ignored. The hooks are copied, so the caller's
  // structure need not outlive the call, and a later call for the same object replaces all three.
  if (Obj >= TNeighbourObj::HydroGroups && Obj < TNeighbourObj::Count) gHooks[size_t(Obj)] = Hooks;
}

void InitViewMouseVars() {
  MouseDragRect = MouseDragRect2 = MouseDragRect3 = TRect{0, 0, 0, 0};
  for (int32_t i = 1; i <= kSavedViews; ++i) SavedViews[i].NoData = true;
  // Zeroed first, so a repeated call does not keep the size of a monitor that is gone.
  MaxScreenWidth = MaxScreenHeight = 0;
  for (const gdi::Rect& m : ui::Monitors()) {
    // Width and height are maximised separately, so the pair may match no single monitor: 1920 x
    // 1200 and 2560 x 1080 give 2560 and 1200.
    MaxScreenWidth = std::max(MaxScreenWidth, int32_t(m.Width()));
    MaxScreenHeight = std::max(MaxScreenHeight, int32_t(m.Height()));
  }
}

void CreateGlobalObjects() {
  InitViewMouseVars();
  // The map slots with their map objects and drawing orders, the empty
  // view, and the raster slots (whose set-up comes later in the order but
  // touches nothing made in between).
  CreateProjectSlots();

  // Map objects have their own maker, paired with FreeSFFile at exit, and so do not go through
  // Make.
  if (WorkMap == nullptr) CreateSFFile(WorkMap);
  if (WorkMap2 == nullptr) CreateSFFile(WorkMap2);
  for (TPolyMetric** m : kMetrics) Make(*m);
  for (TPolyMetricInt** m : kMetricsInt) Make(*m);
  Make(WorkMetric3D);
  Make(EditLine);
  Make(EditLine2);
  Make(ArrPolyMetric);
  for (TSpisok** s : kSpisok) Make(*s);
  Make(MouseRect);
  Make(SpatIndex);
  Make(CrossPolygons);
  Make(Intersector);
  // Reference counted, so it is made outside Make: the AddRef here is balanced by ReleaseInterface
  // in FreeGlobalObjects, and it must not be deleted directly.
  if (GlobalProgress == nullptr) {
    GlobalProgress = new TProgress;
    GlobalProgress->AddRef();
  }
  RunCreate(TNeighbourObj::HydroGroups);
  RunCreate(TNeighbourObj::HydroGroup);
  Make(PerfTimer);
  RunCreate(TNeighbourObj::Triangulation);
  Make(MapUnDo);
  Make(GraphStyles);
  Make(FoundObjects);
  Make(WorkDoubles);
  Make(WorkPoints);
  Make(WorkIntTriples);
  Make(WorkXYZ);
  for (TStringCont** a : kAttrLists) Make(*a);
  Make(ProfileCurve);
  Make(ProfilePoints);
  for (TIntIntCont** s : kSelLists) Make(*s);

  for (gdi::Bitmap** b : kBitmaps) MakeBitmap(*b);

  // Raster handles: none until the raster window sets them.
  CurrRaster = AuxRaster = TraceRaster = nullptr;
  OutRaster = nullptr;
  CurrPalette = OrigPalette = nullptr;

  RunCreate(TNeighbourObj::OrientPriv);
  RunCreate(TNeighbourObj::TraceChain);
  // The factory may return null; then no reference is taken, and the variable stays null for a
  // later call to try again.
  if (DemHisto == nullptr) {
    DemHisto = CreateDemHistogramm();
    if (DemHisto != nullptr) DemHisto->AddRef();
  }
  Make(CoordTrans);
  Make(Clipper);
  for (void** h : kIndices) MakeIndex(*h);
  Make(RasterFileList);
}

// The work objects stay at their addresses, so pointers borrowed elsewhere remain valid, though
// their contents are gone. MouseRect, PerfTimer, GlobalProgress, the bitmaps, the raster handles,
// DemHisto and CoordTrans are not emptied by the steps written here.
void ResetGlobalObjects() {
  ResetProjectSlots();  // the open maps closed, no map and no raster counted
  CloseWorkMap(WorkMap);
  CloseWorkMap(WorkMap2);

  for (TPolyMetric** m : kMetrics) Empty(*m);
  for (TPolyMetricInt** m : kMetricsInt) Empty(*m);
  Empty(WorkMetric3D);
  Empty(EditLine2);  // EditLine keeps the line being edited
  for (TSpisok** s : kSpisok) Empty(*s);
  for (TStringCont** a : kAttrLists) Empty(*a);
  Empty(FoundObjects);
  Empty(WorkDoubles);
  Empty(WorkPoints);
  Empty(WorkIntTriples);
  Empty(WorkXYZ);
  Empty(ProfileCurve);
  Empty(ProfilePoints);
  for (TIntIntCont** s : kSelLists) Empty(*s);
  if (ArrPolyMetric != nullptr) ArrPolyMetric->Clear();
  RunReset(TNeighbourObj::HydroGroups);
  RunReset(TNeighbourObj::HydroGroup);
  RunReset(TNeighbourObj::Triangulation);
  if (MapUnDo != nullptr) MapUnDo->Clear();
  if (SpatIndex != nullptr) SpatIndex->Clear();
  if (GraphStyles != nullptr) GraphStyles->Clear();
  Empty(CrossPolygons);
  if (Intersector != nullptr) Intersector->Clear();
  Empty(Clipper);
  RunReset(TNeighbourObj::OrientPriv);
  RunReset(TNeighbourObj::TraceChain);
  RunReset(TNeighbourObj::TracePixels);
  for (void** h : kIndices) EmptyIndex(*h);
  Empty(RasterFileList);
}

void FreeGlobalObjects() {
  // Runs first, while the objects still exist, so each is emptied before it is freed. On a
  // repeated call it runs after everything has been freed, so a Reset hook must accept that its
  // object is gone, as those from ObjectHooks do.
  ResetGlobalObjects();
  FreeProjectSlots();  // map objects closed and freed, slot interfaces released

  if (WorkMap != nullptr) FreeSFFile(WorkMap);
  if (WorkMap2 != nullptr) FreeSFFile(WorkMap2);
  for (TPolyMetric** m : kMetrics) Free(*m);
  for (TPolyMetricInt** m : kMetricsInt) Free(*m);
  Free(WorkMetric3D);
  Free(EditLine);
  Free(EditLine2);
  Free(ArrPolyMetric);
  for (TSpisok** s : kSpisok) Free(*s);
  Free(MouseRect);
  Free(SpatIndex);
  Free(CrossPolygons);
  Free(Intersector);
  ReleaseInterface(GlobalProgress);
  RunFree(TNeighbourObj::HydroGroups);
  RunFree(TNeighbourObj::HydroGroup);
  Free(PerfTimer);
  RunFree(TNeighbourObj::Triangulation);
  Free(MapUnDo);
  Free(GraphStyles);
  Free(FoundObjects);
  Free(WorkDoubles);
  Free(WorkPoints);
  Free(WorkIntTriples);
  Free(WorkXYZ);
  for (TStringCont** a : kAttrLists) Free(*a);
  Free(ProfileCurve);
  Free(ProfilePoints);
  for (TIntIntCont** s : kSelLists) Free(*s);
  for (gdi::Bitmap** b : kBitmaps) Free(*b);

  // These are shared interfaces: the program gives up its own reference instead of deleting, and
  // an object still referenced elsewhere lives on.
  ReleaseInterface(CurrRaster);
  ReleaseInterface(AuxRaster);
  ReleaseInterface(OutRaster);
  ReleaseInterface(TraceRaster);
  ReleaseInterface(CurrPalette);
  ReleaseInterface(OrigPalette);
  ReleaseInterface(RasterCorners);
  ReleaseInterface(RasterCorners2);

  RunFree(TNeighbourObj::OrientPriv);
  RunFree(TNeighbourObj::TraceChain);
  RunFree(TNeighbourObj::TracePixels);
  ReleaseInterface(DemHisto);
  Free(CoordTrans);
  Free(Clipper);
  for (void** h : kIndices) FreeIndex(*h);
  Free(RasterFileList);
}

// ---------------------------------------------------------------------------
// TMyGlobalObjForm

TMyGlobalObjForm::TMyGlobalObjForm() {
  SetCaption("MyGlobalObjForm");
  OnCreate = FormCreate;
  OnDestroy = FormDestroy;
}

// The work objects live as long as this form: code running before its create event or after its
// destroy event finds null pointers.
void TMyGlobalObjForm::FormCreate() { CreateGlobalObjects(); }

void TMyGlobalObjForm::FormDestroy() { FreeGlobalObjects(); }
