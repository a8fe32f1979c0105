// Opening rasters into the open-raster table, the pyramid histogram and the
// zoom-step arithmetic of the raster window.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/RasterPlace.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/raster/colorsep/CDivUnit.h"
#include "landscribe/raster/dem/Pyramids.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

int32_t RastrWinCol = 0;
int32_t RastrWinRow = 0;
int32_t RastrWinZoom = 1;
std::string TraceRastrName;
bool TraceRastrOpened = false;
bool RastrHasGeoRef = false;
bool RastrHasPreviews = false;
bool CurrRasterReadOnly = false;
THeadRastr WorkHead{};

namespace {

int32_t NoZeroStep(int32_t n) { return n == 0 || n == -1 ? 1 : n; }

template <class I>
I* Held(I* p) {
  if (p != nullptr) p->AddRef();
  return p;
}

// Map point of a pixel through a raster's georeference; the pixel position
// itself when the raster has none (a lone raster without georeference then
// spans its own pixel grid).
base::VERTEX PixelToMap(ITransformedRaster* R, double Col, double Row) {
  base::VERTEX in{Col, Row}, out = in;
  if (R == nullptr || !R->ColRow2XY(&out, &in, 1)) out = in;
  return out;
}

base::VERTEX MapToPixel(ITransformedRaster* R, const base::VERTEX& P) {
  base::VERTEX out = P;
  if (R == nullptr || !R->XY2ColRow(&out, &P, 1)) out = P;
  return out;
}

// Whether the raster's own file can be opened for writing (a tile list's
// file stands for its tiles).
bool FileWritable(const std::string& Name) {
  sys::File f;
  return f.Open(Name, sys::File::kReadWrite);
}

// The raster opened for writing, else for reading; ReadOnly tells which.
ITransformedRaster* OpenForEditing(const std::string& Name, bool& ReadOnly) {
  ReadOnly = !FileWritable(Name);
  ITransformedRaster* r = ReadOnly ? nullptr : OpenRasterInMapOrder(Name, false);
  if (r == nullptr) {
    r = OpenRasterInMapOrder(Name, true);
    ReadOnly = true;
  }
  return r;
}

int32_t RoundToInt(double v) {
  v = std::nearbyint(v);
  return v >= INT_MAX ? INT_MAX : v <= INT_MIN ? INT_MIN : int32_t(v);
}

}  // namespace

int32_t RastrZoomInStep(int32_t n) {
  if (n == -2) return 1;
  return NoZeroStep(n <= 0 ? n / 2 : n * 2);
}

int32_t RastrZoomOutStep(int32_t n) {
  if (n == 1) return -2;
  return NoZeroStep(n <= 0 ? n * 2 : n / 2);
}

int32_t RastrKeyZoomIn(int32_t n) {
  n = std::clamp(n, -kRastrMaxZoom, kRastrMaxZoom);
  return std::min(RastrZoomInStep(n), kRastrMaxZoom);
}

int32_t RastrKeyZoomOut(int32_t n) {
  n = std::clamp(n, -kRastrMaxZoom, kRastrMaxZoom);
  return std::max(RastrZoomOutStep(n), -kRastrMaxZoom);
}

int32_t RastrRectZoomStep(int32_t n, bool ZoomIn, int32_t ViewW, int32_t ViewH, int32_t RectW, int32_t RectH,
                          bool Pow2) {
  if (RectW <= 0 || RectH <= 0) return n;
  double k = std::min(double(ViewW) / RectW, double(ViewH) / RectH);
  if (k <= 0) return n;
  double z;
  if (ZoomIn) {
    z = n > 0 ? n * k : n / k;
    if (z > -1 && z < 0) z = -1 / z;
  } else {
    z = n < 0 ? n * k : n / k;
    if (z > 0 && z < 1) z = -1 / z;
  }
  z = std::clamp(z, -double(kRastrMaxZoom), double(kRastrMaxZoom));
  int32_t step = NoZeroStep(RoundToInt(z));
  if (Pow2) SnapScaleToPow2(step, kRastrMaxZoom);
  return NoZeroStep(step);
}

int32_t RastrScreenToRaster(int32_t Origin, int32_t Screen, int32_t Zoom) {
  Zoom = NoZeroStep(Zoom);
  return Zoom > 0 ? Origin + Screen / Zoom : Origin + Screen * -Zoom;
}

double RastrScreenToRasterD(int32_t Origin, double Screen, int32_t Zoom) {
  Zoom = NoZeroStep(Zoom);
  return Zoom > 0 ? Origin + Screen / Zoom : Origin + Screen * -Zoom;
}

int32_t RastrRasterToScreen(int32_t Origin, int32_t Raster, int32_t Zoom) {
  Zoom = NoZeroStep(Zoom);
  int64_t d = int64_t(Raster) - Origin;
  return Zoom > 0 ? int32_t(d * Zoom) : int32_t(d / -Zoom);
}

int32_t RastrScreenDistance(int32_t Pixels, int32_t Zoom) {
  Zoom = NoZeroStep(Zoom);
  return Zoom > 0 ? Pixels / Zoom : Pixels * -Zoom;
}

void FillRectColor(gdi::Canvas& Canvas, const gdi::Rect& R, gdi::Color Color) {
  Canvas.brush.color = Color;
  Canvas.brush.style = gdi::BrushStyle::Solid;
  Canvas.pen.style = gdi::PenStyle::Clear;
  Canvas.FillRect(R);
  Canvas.pen.style = gdi::PenStyle::Solid;
}

bool BuildPyramidHistogram(const std::string& FileName) {
  static const char* const kLevels[] = {".raster0256", ".raster0064", ".raster0016", ".raster0004"};
  for (const char* ext : kLevels) {
    std::string level = ChangeFileExt(FileName, ext);
    if (!sys::FileExists(level)) continue;
    ITransformedRaster* local = nullptr;
    ITransformedRaster*& work = MyRastrForm != nullptr ? MyRastrForm->WorkRaster : local;
    ReleaseInterface(work);
    work = Held(OpenTransformedRaster(level.c_str(), false, false));
    if (work == nullptr) return false;
    bool ok = BuildRasterHistogramm(ChangeFileExt(FileName, ".histogramm").c_str(), work);
    ReleaseInterface(work);
    return ok;
  }
  return false;
}

// Releases what the table and the program-wide handles hold of the open
// rasters; a slot's palette stays until the slot is reused (or the exit).
void ReleaseOpenRasters() {
  TRastrProject& rp = RastrProject;
  for (int32_t i = 1; i <= std::min(rp.CountRastrs, kMaxOpenRasters); ++i) {
    ReleaseInterface(rp.ElRastrs[i].FRaster);
    ReleaseInterface(rp.ElRastrs[i].RasterView);
  }
  rp.CountRastrs = 0;
  ReleaseInterface(CurrRaster);
  CurrRasterReadOnly = false;
  ReleaseInterface(AuxRaster);
  ReleaseInterface(OutRaster);
  ReleaseInterface(TraceRaster);
  ReleaseInterface(CurrPalette);
  // The copy of raster 1's first palette goes with raster 1.
  ReleaseInterface(OrigPalette);
}

bool RefuseReadOnlyRaster() {
  if (CurrRaster == nullptr) return false;
  // A file cut short under the raster takes no edit either.
  if (RastrProject.CountRastrs >= 1 && RasterFileCut(RastrProject.ElRastrs[1])) {
    RastrProject.ElRastrs[1].CutTold = true;
    ui::MessageBox(kRasterCutText + RastrProject.ElRastrs[1].FileName, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return true;
  }
  if (!CurrRasterReadOnly) return false;
  const std::string name = RastrProject.CountRastrs >= 1 ? RastrProject.ElRastrs[1].FileName : std::string();
  ui::MessageBox(kRasterReadOnlyText + name, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  return true;
}

bool RefuseReadOnlyRaster(int32_t I) {
  if (I < 1 || I > RastrProject.CountRastrs) return false;
  const TElRastrs& e = RastrProject.ElRastrs[I];
  if (!e.ReadOnly) return false;
  ui::MessageBox(kRasterReadOnlyText + e.FileName, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  return true;
}

bool OpenRasterList(const std::vector<std::string>& NamesIn) {
  TRastrProject& rp = RastrProject;
  if (NamesIn.empty()) {
    rp.CountRastrs = 0;
    return false;
  }
  if (MyRastrForm != nullptr)
    MyRastrForm->CloseRastersClick();
  else
    ReleaseOpenRasters();
  std::vector<std::string> Names = NamesIn;
  if (Names.size() > size_t(kMaxOpenRasters)) {
    // The table holds 100 rasters: the rest would be written past its end.
    Names.resize(kMaxOpenRasters);
    ui::MessageBox(kTooManyRasters, "", ui::MsgKind::Warning, ui::MsgButtons::Ok);
  }
  const bool several = Names.size() > 1;
  int32_t d = 1;
  for (const std::string& name : Names) {
    if (name.empty()) continue;
    TElRastrs& e = rp.ElRastrs[d];
    e.FileName = name;
    e.RasterView = Held(OpenRasterView(name.c_str()));
    if (e.RasterView == nullptr) {
      ui::MessageBox(kCantOpenRaster, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
      e.FileName.clear();
      continue;
    }
    RastrHasGeoRef = false;
    RastrHasPreviews = IsRasterPreviewPresent(name.c_str());
    const bool frm = RasterKeepsNorthingFirst(name);
    bool readOnly = false;
    e.FRaster = Held(OpenForEditing(name, readOnly));
    if (e.FRaster == nullptr) {
      ReleaseInterface(e.RasterView);
      e.FileName.clear();
      continue;
    }
    const bool ready = e.FRaster->IsReady();
    if (ready) {
      if (MyRastrForm != nullptr) MyRastrForm->SpeedButtonUnion->SetEnabled(true);
      RastrHasGeoRef = true;
    } else if (several) {
      // A raster without georeference is taken only when it is opened alone.
      ReleaseInterface(e.FRaster);
      ReleaseInterface(e.RasterView);
      e.FileName.clear();
      continue;
    }
    e.ReadOnly = readOnly;
    // A raster file is to hold the raster its head describes; a tile list
    // (no raster file) has its tiles checked as they are read.
    e.WholeSize = IsRaster(name.c_str()) ? e.FRaster->GetFileSize() : 0;
    e.CutTold = false;
    ReleaseInterface(e.FPalette);  // kept from the slot's last raster
    e.FPalette = Held(LoadPalette(ChangeFileExt(name, ".palette").c_str()));
    e.FlagPalette = e.FPalette != nullptr;
    if (!e.FlagPalette && e.FRaster->GetCellSize() == 2) {
      const std::string histo = ChangeFileExt(name, ".histogramm");
      // A histogram that cannot be built leaves the raster without a palette,
      // as one that is missing does.
      if (!sys::FileExists(histo) && !BuildPyramidHistogram(name))
        (void)BuildRasterHistogramm(histo.c_str(), e.FRaster);  // none: no palette, as above
      e.FPalette = Held(DemHistogramm2Palette(histo.c_str()));
    }
    e.Visible = true;
    e.Width = e.FRaster->GetImageWidth();
    e.Height = e.FRaster->GetImageHeight();
    e.TileWidth = e.FRaster->GetTileWidth();
    e.TileHeight = e.FRaster->GetTileHeight();
    e.FlagFrm = frm;
    e.FlagPriv = ready;
    e.FlagPiramid = RastrHasPreviews;
    rp.CountRastrs = d;
    ++d;
  }
  // The main window's caption names the rasters now open (none when none
  // opened: the old ones are closed already).
  UpdateMainCaption();
  if (rp.CountRastrs == 0) return false;

  TElRastrs& first = rp.ElRastrs[1];
  CurrRaster = Held(OpenForEditing(first.FileName, CurrRasterReadOnly));
  {
    // The suffix replaces the extension: name_div_sk.raster.
    const std::string& n = first.FileName;
    size_t slash = n.find_last_of("/\\"), dot = n.rfind('.');
    std::string base = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? n : n.substr(0, dot);
    TraceRastrName = base + TraceSuffix + ".raster";
  }
  if (!sys::FileExists(TraceRastrName)) TraceRastrName.clear();
  TraceRastrOpened = false;
  if (first.FlagPalette) {
    CurrPalette = Held(LoadPaletteEx(ChangeFileExt(first.FileName, ".palette").c_str()));
    // A palette not of 256 colours leaves the index empty: a colour picked
    // by palette then finds no index, as for a raster without one.
    if (CDivObj != nullptr && CurrPalette != nullptr) (void)CDivObj->LoadPal(CurrPalette);
  }
  TakeOrigPalette();

  // The extent of the set in map coordinates.
  double xmin = DBL_MAX, ymin = DBL_MAX, xmax = -DBL_MAX, ymax = -DBL_MAX;
  for (int32_t i = 1; i <= rp.CountRastrs; ++i) {
    TElRastrs& e = rp.ElRastrs[i];
    const double corners[4][2] = {{0, 0}, {double(e.Width), 0}, {0, double(e.Height)},
                                  {double(e.Width), double(e.Height)}};
    for (const auto& c : corners) {
      base::VERTEX p = PixelToMap(e.FRaster, c[0], c[1]);
      xmin = std::min(xmin, p.x), ymin = std::min(ymin, p.y);
      xmax = std::max(xmax, p.x), ymax = std::max(ymax, p.y);
    }
  }
  rp.AllRastrsGabarit = TGabarit{xmin, ymin, xmax, ymax};
  // That extent in raster 1's pixel grid.
  int32_t cmin = INT_MAX, rmin = INT_MAX, cmax = INT_MIN, rmax = INT_MIN;
  const base::VERTEX ext[4] = {{xmin, ymin}, {xmax, ymin}, {xmin, ymax}, {xmax, ymax}};
  for (const base::VERTEX& p : ext) {
    base::VERTEX q = MapToPixel(first.FRaster, p);
    int32_t c = RoundToInt(q.x), r = RoundToInt(q.y);
    cmin = std::min(cmin, c), cmax = std::max(cmax, c);
    rmin = std::min(rmin, r), rmax = std::max(rmax, r);
  }
  rp.AllRastrsWidth = int32_t(std::min<int64_t>(int64_t(cmax) - cmin + 1, INT_MAX));
  rp.AllRastrsHeight = int32_t(std::min<int64_t>(int64_t(rmax) - rmin + 1, INT_MAX));
  rp.AllRastrsBegX = 0;
  rp.AllRastrsBegY = 0;
  rp.AllRastrsScale = 1;
  // Each raster's pixel (0, 0) in raster 1's grid.
  rp.BegXmin = INT_MAX;
  rp.BegYmin = INT_MAX;
  for (int32_t i = 1; i <= rp.CountRastrs; ++i) {
    TElRastrs& e = rp.ElRastrs[i];
    base::VERTEX q = MapToPixel(first.FRaster, PixelToMap(e.FRaster, 0, 0));
    e.XrastrBeg = RoundToInt(q.x);
    e.YrastrBeg = RoundToInt(q.y);
    rp.BegXmin = std::min(rp.BegXmin, e.XrastrBeg);
    rp.BegYmin = std::min(rp.BegYmin, e.YrastrBeg);
  }

  RastrWinCol = 0;
  RastrWinRow = 0;
  RastrWinZoom = 1;
  if (MyRastrForm != nullptr) {
    MyRastrForm->SetCaption(first.FileName + "...");
    MyRastrForm->Redraw();
  }
  return true;
}

bool OpenRasterList(const TStringCont& Names) {
  std::vector<std::string> v;
  for (int32_t i = 1; i <= Names.Count(); ++i) v.push_back(Names.GetVal(i));
  return OpenRasterList(v);
}
