// The tables of the open maps (Project) and of the open rasters
// (RastrProject), and the drawing order of one map (TRankOut).
//
// Both tables are single records that live for the whole run. Their slots are
// set up once at start-up (CreateProjectSlots) and reused for every map and
// raster opened into them, so opening a map only opens files; the map and
// raster windows fill and empty the slots. Arrays are numbered from 1 as the
// maps and rasters are (element 0 is never used).
#pragma once
#include <cstdint>
#include <string>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/mapstore/SF_Types.h"

class ISFFile;

constexpr int32_t kMaxProjectMaps = 1124;   // map slots
constexpr int32_t kMaxProjectRastrs = 100;  // raster slots
constexpr int32_t kBackBufViews = 5;        // views kept in the view history
constexpr int32_t kRankLists = 9;           // drawing-order lists of a map

// The drawing order of one map: its undeleted records sorted into nine lists
// of record numbers by localisation and code, in the order the renderer
// draws them:
//   1 areas whose code begins 325,  2 other areas beginning 7,
//   3 other areas beginning 4,      4 other areas beginning 3,
//   5 every other area,             6 areas beginning 761, 762, 764 or 765,
//   7 lines,  8 points,  9 captions.
// "Begins" is read on the code as an 8-digit number. Records of any other
// localisation are in no list and are not drawn.
class TRankOut {
 public:
  TRankOut() = default;  // nine empty lists
  TRankOut(const TRankOut&) = delete;
  TRankOut& operator=(const TRankOut&) = delete;

  void Clear();  // empties all nine
  // FromBegin: every undeleted record of the map from the first; otherwise
  // only the map's last record (right after an object was appended), and
  // nothing when it is deleted. Record numbers are appended: the lists are
  // not emptied first. Moves the map's current record.
  void Rank(ISFFile* SF, bool FromBegin);
  // The list of a record with this localisation and numeric code (-1 when
  // the code is not a number); 0 for none.
  static int32_t ListOf(int32_t Loc, int32_t Code);

  TIntCont SpisCont[kRankLists + 1];  // [1..9]

 private:
  void Append(int32_t List, const int32_t* NumbZap, int32_t Count);
};

// The four frame corners of a map in plane metres.
struct TRectGauss {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, X3 = 0, Y3 = 0, X4 = 0, Y4 = 0;
};

// One map slot.
struct TElProject {
  std::string FileName;         // the map's object file
  bool CreateSFFile = false;    // the slot's map object exists
  bool FlagLocGaussEq = false;  // stays false
  bool SFFileOpen = false;      // a map is open in the slot
  bool SFFileVisible = false;   // the map is drawn
  ISFFile* SFFile = nullptr;    // made once at start-up, reused for every map of the slot
  TRankOut* RankOut = nullptr;  // its drawing-order lists
  KoefAfType KoefLocScr{};      // the map's own coordinates to screen pixels
  TRectGauss GaussMeter;        // the header's plane frame in metres
  TGabarit GabaritGauss{};      // the map's extent in plane coordinates
  BaseSFType BaseSF{};          // copy of the map's header
  int32_t CountObj = 0;
};

// One stored view of the map window.
struct TKoefScreenPlace {
  bool NoData = true;  // no view stored
  double KisxB = 0;    // scale of the last fit
  double KtekB = 0;    // current scale
  KoefAfType KoefGaussScr{};
  KoefAfType KoefLocScr[kMaxProjectMaps + 1]{};  // [1..1124], one per map slot
  int32_t XRastrBeg = 0, YRastrBeg = 0, RastrScale = 0;  // raster view origin and zoom step
};

// The history of the map window's last views; entry 1 is the newest.
struct TKoefBackBuf {
  int32_t Current = 0;  // number of stored views
  double KisxB[kBackBufViews + 1]{};
  double KtekB[kBackBufViews + 1]{};
  KoefAfType KoefGaussScr[kBackBufViews + 1]{};
  KoefAfType KoefLocScr[kBackBufViews + 1][kMaxProjectMaps + 1]{};
  int32_t XRastrBegArr[kBackBufViews + 1]{};
  int32_t YRastrBegArr[kBackBufViews + 1]{};
  int32_t RastrScaleArr[kBackBufViews + 1]{};
};

// The open maps: slots 1..Count are in use.
struct TProject {
  int32_t Count = 0;
  int32_t ActiveMap = 0;
  int32_t ActiveObject = 0;     // record number in the active map
  int32_t ActiveHole = 0;       // part number of the active hole
  int32_t ActiveObjectLoc = 0;
  int32_t ActiveMapBuf = 0;     // the first object picked for a two-object operation
  int32_t ActiveObjectBuf = 0;
  KoefAfType KoefGaussScr{};    // plane coordinates to screen pixels of the view
  TElProject ElProject[kMaxProjectMaps + 1];  // [1..1124]
  TKoefBackBuf KoefBackBuf;
  TGabarit Gabarit{};           // extent of all open maps
  TKoefScreenPlace KoefScreenPlace;
};

// One raster slot. The three interfaces each hold one reference of the slot:
// whoever releases one sets it to null.
struct TElRastrs {
  std::string FileName;
  bool Visible = false;
  int32_t Width = 0, Height = 0, TileWidth = 0, TileHeight = 0;
  TDoubleCont* PrivRastr = nullptr;  // reference points in raster coordinates
  TDoubleCont* PrivSurf = nullptr;   // the same points in map coordinates
  int32_t XrastrBeg = 0, YrastrBeg = 0, RastrScale = 0;
  bool FlagFrm = false, FlagPriv = false, FlagPiramid = false, FlagPalette = false;
  IRasterView* RasterView = nullptr;
  ITransformedRaster* FRaster = nullptr;
  IPalette* FPalette = nullptr;
  // Opened for reading only (the file or a tile of the list cannot be
  // written): every edit of it is refused.
  bool ReadOnly = false;
  // The bytes the file must hold, the raster its head describes; 0 for a
  // tile list (its tiles are read whole, each time, and checked then).
  int64_t WholeSize = 0;
  // The file was found cut short and the person told (once, by a drawing).
  bool CutTold = false;
};

// A raster whose file another program has cut short while it is open can
// no longer be read or written: drawing leaves it out and commands refuse
// it, each with kRasterCutText and the file's name.
inline constexpr const char* kRasterCutText = "Файл растра укорочен другой программой, растр не читается: ";
// Whether the file of an open raster slot has been cut short since it was
// opened (a file removed is not: its open raster still reads it).
[[nodiscard]] bool RasterFileCut(const TElRastrs& E);
// The drawing's word of a cut raster: the message once, after the pass
// (PostCall); true when the slot's file is cut and is to be left undrawn.
[[nodiscard]] bool SkipCutRaster(TElRastrs& E);
// The commands' check of the open rasters: true, after a message naming
// each cut file, when any is cut.
[[nodiscard]] bool RefuseCutRasters();

// The open rasters: slots 1..CountRastrs are in use.
struct TRastrProject {
  int32_t CountRastrs = 0;
  TElRastrs ElRastrs[kMaxProjectRastrs + 1];  // [1..100]
  int32_t AllRastrsWidth = 0, AllRastrsHeight = 0;  // the raster mosaic in pixels
  int32_t AllRastrsBegX = 0, AllRastrsBegY = 0;
  int32_t AllRastrsScale = 0;
  TGabarit AllRastrsGabarit{};
  int32_t BegXmin = 0, BegYmin = 0;  // smallest origin of the rasters
};

// Releases the one reference a variable holds and sets it to none; nothing
// for none.
template <class I>
void ReleaseInterface(I*& Intf) {
  if (Intf == nullptr) return;
  I* p = Intf;
  Intf = nullptr;  // set first, so nothing can reach a released object
  p->Release();
}

extern TProject Project;
extern TRastrProject RastrProject;

// Start-up: every map slot gets its map object and drawing-order lists, no
// map open; the saved view is empty and the view history too; every raster
// slot is emptied and gets two empty reference-point lists, FlagFrm set, no
// interfaces. Slots already set up keep their objects.
void CreateProjectSlots();
// The reset at exit: the maps open in slots 1..Count are closed and their
// lists emptied, Count := 0, the saved view and the history emptied; no
// raster is counted and the reference-point lists are emptied.
void ResetProjectSlots();
// Exit, after the reset: every slot's map object is closed and freed and its
// lists freed; each raster interface still held by a slot is released once
// and set to null; the reference-point lists are freed.
void FreeProjectSlots();
