#include "landscribe/raster/process/DerivedRasters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "geokern/api/coords.h"
#include "geokern/api/raster.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/process/RasterSampling.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

bool g_commandBusy = false;

// The mapped view through which results are written.
constexpr int32_t kResultViewMb = 10;
// The most cells of one block buffer of the resize.
constexpr int64_t kMaxBlockBytes = int64_t(1) << 30;
// The most bytes of one band of source rows read at once by the reduction
// (a whole 4096 x 4096 block of a pyramid level of 3-byte cells fits).
constexpr int64_t kMaxBandBytes = int64_t(64) << 20;

int32_t TilesOf(int32_t Size, int32_t Tile) { return (Size - 1) / Tile + 1; }

// The common frame of the tile-wise operations: the input with its sizes and
// head, the result made afresh, the progress window. The result is built
// beside its name (TRasterResultBuild) and takes the name only when whole:
// an earlier result of the name stays as it was after a failure, and
// nothing of the failed one is left.
class TDerivedJob {
 public:
  explicit TDerivedJob(const std::string& Input) : fInput(Input) {}
  ~TDerivedJob() {
    Out.Reset();
    fBuild.reset();  // a result not placed goes
    if (fProgress) {
      ResetProgress();
      HideProgress();
    }
  }

  // Opens the input (with its georeference when asked: opening without
  // spares the library's search for one) and reads its head into WorkHead.
  bool OpenInput(bool Georef = false) {
    if (Georef) {
      InT.Reset(OpenTransformedRaster(fInput.c_str(), true, false));
      In.Reset(InT.Get());
    } else {
      In.Reset(OpenRaster(fInput.c_str(), kResultViewMb, 1));
    }
    if (!In) return false;
    W = In->GetImageWidth();
    H = In->GetImageHeight();
    Cell = In->GetCellSize();
    TW = In->GetTileWidth();
    TH = In->GetTileHeight();
    if (W < 1 || H < 1 || TW < 1 || TH < 1 || Cell < 1 || Cell > 4) return false;
    if (ReadRasterHead(fInput.c_str(), &WorkHead, int32_t(sizeof WorkHead)) == 0) return false;
    return true;
  }
  // Creates the new result beside its name (not opened).
  bool CreateResult(const std::string& Name, int32_t Width, int32_t Height, int32_t TileW, int32_t TileH,
                    int32_t CellSize) {
    ReleaseInterface(OutRaster);
    fBuild = std::make_unique<TRasterResultBuild>(Name);
    Work = fBuild->Work();
    return CreateRaster(Work.c_str(), Width, Height, TileW, TileH, CellSize, 0);
  }
  bool OpenResult() {
    Out.Reset(OpenRaster(Work.c_str(), kResultViewMb, 0));
    return bool(Out);
  }
  // The whole result takes its name, with the input's side files asked
  // for and its own ".corners" when it has one; false, nothing of it left
  // and an earlier result as it was, when one cannot be written or moved.
  bool Place(bool Corners = false, bool Histogramm = false, bool Palette = false) {
    Out.Reset();
    return fBuild != nullptr && fBuild->CopySides(Corners, Histogramm, Palette, fInput) && fBuild->Place();
  }
  void StartProgress(const std::string& Caption) {
    ResetProgress();
    ShowProgress();
    SetProgressCaption(Caption);
    fProgress = true;
  }
  // Closes the result, writes the head into it and gives it its name, with
  // the input's side files asked for.
  bool FinishResult(bool Corners = false, bool Histogramm = false, bool Palette = false) {
    Out.Reset();
    return WriteRasterHead(Work.c_str(), &WorkHead, int32_t(sizeof WorkHead)) != 0 &&
           Place(Corners, Histogramm, Palette);
  }
  void ShowTileWidth(int32_t TileW) {
    if (MyRastrForm != nullptr) MyRastrForm->StatusBar1->SetSimpleText(std::to_string(TileW));
  }

  TRef<IRaster> In;
  TRef<ITransformedRaster> InT;  // the input with its georeference, when asked
  TRef<IRaster> Out;
  std::string Work;  // the result's file while it is built
  int32_t W = 0, H = 0, Cell = 0, TW = 0, TH = 0;

 private:
  std::string fInput;
  std::unique_ptr<TRasterResultBuild> fBuild;
  bool fProgress = false;
};

// Two-byte cells of a block start undefined; others zero.
void FillBlank(uint8_t* Buf, size_t Cells, int32_t CellSize) {
  if (CellSize == 2) {
    const int16_t undef = int16_t(DemUndefValue);
    for (size_t i = 0; i < Cells; ++i) std::memcpy(Buf + 2 * i, &undef, 2);
  } else {
    std::memset(Buf, 0, Cells * size_t(CellSize));
  }
}

bool SizeFits(double v) { return std::isfinite(v) && v >= 1 && v <= double(INT_MAX); }

}  // namespace

TRasterCommandGuard::TRasterCommandGuard() {
  if (g_commandBusy) {
    ui::MessageBox(kRasterCommandBusy, "", ui::MsgKind::Warning, ui::MsgButtons::Ok);
    return;
  }
  g_commandBusy = fTaken = true;
}

TRasterCommandGuard::~TRasterCommandGuard() {
  if (fTaken) g_commandBusy = false;
}

bool TRasterCommandGuard::Busy() { return g_commandBusy; }

namespace {
// The side files a result raster takes with it.
constexpr const char* kSideExts[] = {".corners", ".histogramm", ".palette"};
// Renames, tried twice (a rename within one folder that fails once is
// tried again, as the map replacement does).
bool MoveTwice(const std::string& From, const std::string& To) {
  return sys::MoveFile(From, To, true) || sys::MoveFile(From, To, true);
}
}  // namespace

TRasterResultBuild::TRasterResultBuild(std::string Result)
    : fResult(std::move(Result)), fWork(DerivedRasterName(fResult, "$new")) {
  Drop();  // what a run cut off left there: a work file that stays fails its CreateRaster
}

TRasterResultBuild::~TRasterResultBuild() {
  if (!fPlaced) Drop();
}

void TRasterResultBuild::Drop() {
  std::vector<std::string> files{fWork};
  for (const char* e : kSideExts) files.push_back(ChangeFileExt(fWork, e));
  for (const std::string& f : files)
    if (sys::FileExists(f)) (void)sys::DeleteFile(f);  // best effort: a work file is never the user's
}

bool TRasterResultBuild::CopySides(bool Corners, bool Histogramm, bool Palette, const std::string& Source) {
  const bool asked[] = {Corners, Histogramm, Palette};
  for (size_t i = 0; i < 3; ++i) {
    if (!asked[i] || Source.empty()) continue;
    const std::string from = ChangeFileExt(Source, kSideExts[i]);
    if (!sys::FileExists(from)) continue;
    if (sys::CopyFile(from, ChangeFileExt(fWork, kSideExts[i]), false)) continue;
    ui::MessageBox("Не могу записать файл " + ChangeFileExt(fResult, kSideExts[i]), "", ui::MsgKind::Error,
                   ui::MsgButtons::Ok);
    return false;
  }
  return true;
}

bool TRasterResultBuild::Place() {
  // The side files first, each over the result's, whose own are kept aside
  // until the raster has taken its name: a move that fails puts them back,
  // so that the result is never a new raster with old side files or the
  // other way round.
  std::vector<std::string> placed, kept;
  bool ok = true;
  for (const char* e : kSideExts) {
    const std::string from = ChangeFileExt(fWork, e), to = ChangeFileExt(fResult, e);
    if (!sys::FileExists(from)) continue;
    if (sys::FileExists(to)) {
      if (!MoveTwice(to, to + ".old~")) {
        ok = false;
        break;
      }
      kept.push_back(to);
    }
    if (!MoveTwice(from, to)) {
      ok = false;
      break;
    }
    placed.push_back(to);
  }
  ok = ok && MoveTwice(fWork, fResult);
  if (ok) {
    fPlaced = true;
    fSides = placed;
    for (const std::string& k : kept) (void)sys::DeleteFile(k + ".old~");  // best effort: the old side file goes
    return true;
  }
  for (const std::string& p : placed) (void)sys::DeleteFile(p);            // best effort: the build's, not the user's
  for (const std::string& k : kept) (void)MoveTwice(k + ".old~", k);      // best effort: told as a failure either way
  Drop();
  return false;
}

void TRasterResultBuild::DropEarlier() {
  if (!fPlaced) return;
  std::vector<std::string> files;
  for (const char* e : kSideExts) files.push_back(ChangeFileExt(fResult, e));
  for (const char* e : kPyramidLevelExts) files.push_back(ChangeFileExt(fResult, e));
  for (const std::string& f : files)
    if (std::find(fSides.begin(), fSides.end(), f) == fSides.end() && sys::FileExists(f))
      (void)sys::DeleteFile(f);  // best effort: an earlier result's file is only in the way
}

std::string DerivedRasterName(const std::string& Input, const std::string& Suffix) {
  const size_t slash = Input.find_last_of("/\\"), dot = Input.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Input + Suffix;
  return Input.substr(0, dot) + Suffix + Input.substr(dot);
}

bool ChangeRasterTileSize(const std::string& Name, int32_t TileWidth, int32_t TileHeight) {
  TRasterCommandGuard guard;
  if (!guard.Taken() || TileWidth < 1 || TileHeight < 1) return false;
  TDerivedJob job(Name);
  if (!job.OpenInput()) return false;
  if (!job.CreateResult(DerivedRasterName(Name, "_tile"), job.W, job.H, TileWidth, TileHeight, job.Cell) ||
      !job.OpenResult())
    return false;
  job.ShowTileWidth(TileWidth);
  job.StartProgress("Изменение тайла на " + std::to_string(TileWidth));
  const int32_t across = TilesOf(job.W, TileWidth), down = TilesOf(job.H, TileHeight);
  for (int32_t j = 0; j < down; ++j) {
    SetProgressPos(int32_t((int64_t(j) + 1) * 100 / down));
    for (int32_t i = 0; i < across; ++i) {
      ui::ProcessMessages();
      void* tile = job.Out->GetTile(i, j);
      if (tile == nullptr) continue;
      // False only when the input holds no stored tile under this one: the
      // fresh tile then stays as created, as empty as the input is there.
      (void)!job.In->GetPixelBlock(i * TileWidth, j * TileHeight, TileWidth, TileHeight, tile);
    }
  }
  // An earlier result keeps its side files when the new one failed.
  return job.FinishResult(true, true, true);
}

bool RotateRaster90(const std::string& Name) {
  TRasterCommandGuard guard;
  if (!guard.Taken()) return false;
  TDerivedJob job(Name);
  if (!job.OpenInput()) return false;
  if (job.TW != job.TH) {
    // Tiles are turned whole: a tile that is not square has no place.
    ui::MessageBox("Поворот возможен только для растра с квадратными тайлами", "", ui::MsgKind::Error,
                   ui::MsgButtons::Ok);
    return false;
  }
  const int32_t T = job.TW, cs = job.Cell;
  const int32_t e = TilesOf(job.H, T), c = TilesOf(job.W, T);
  if (int64_t(e) * T > INT_MAX || int64_t(c) * T > INT_MAX) return false;
  if (!job.CreateResult(ChangeFileExt(Name, "_Rot.frm"), e * T, c * T, T, T, cs) || !job.OpenResult()) return false;
  job.ShowTileWidth(T);
  if (MyRastrForm != nullptr) MyRastrForm->StatusBar1->SetPanelText(0, Name);
  job.StartProgress("Поворот по часовой на 90 град.");
  const size_t rowBytes = size_t(T) * size_t(cs);
  std::vector<uint8_t> src(rowBytes * size_t(T));
  for (int32_t t = 0; t < c; ++t) {
    for (int32_t u = 0; u < e; ++u) {
      ui::ProcessMessages();
      const int32_t inRow = e - 1 - u;
      const auto* in = static_cast<const uint8_t*>(job.In->GetTile(t, inRow));
      if (in == nullptr) continue;
      // The input tile is copied first: the two files' views may share
      // nothing, but the input's pointer lasts only until its next call.
      std::memcpy(src.data(), in, src.size());
      auto* out = static_cast<uint8_t*>(job.Out->GetTile(u, t));
      if (out == nullptr) continue;
      std::memset(out, 0, src.size());
      for (int32_t g = 0; g < T; ++g) {
        const int32_t r0 = T - 1 - g;  // the input row of result column g
        if (int64_t(inRow) * T + r0 >= job.H) continue;
        const uint8_t* from = src.data() + size_t(r0) * rowBytes;
        for (int32_t r = 0; r < T; ++r)
          std::memcpy(out + size_t(r) * rowBytes + size_t(g) * size_t(cs), from + size_t(r) * size_t(cs), size_t(cs));
      }
    }
    SetProgressPos(int32_t((int64_t(t) + 1) * 100 / c));
  }
  // An earlier result keeps its side files when the new one failed.
  return job.FinishResult(false, true, true);
}

bool ReduceRasterInt(const std::string& Source, const std::string& Result, int32_t N, bool RewriteCorners) {
  TRasterCommandGuard guard;
  return guard.Taken() && ReduceRasterIntHeld(Source, Result, N, RewriteCorners);
}

bool ReduceRasterIntHeld(const std::string& Source, const std::string& Result, int32_t N, bool RewriteCorners) {
  if (N < 1) return false;
  TDerivedJob job(Source);
  if (!job.OpenInput()) return false;
  const int32_t W = job.W / N, H = job.H / N, TW = job.TW, TH = job.TH, cs = job.Cell;
  if (W < 1 || H < 1 || int64_t(TW) * N > INT_MAX) return false;
  if (!job.CreateResult(Result, W, H, TW, TH, cs) || !job.OpenResult()) return false;
  job.ShowTileWidth(TW);
  job.StartProgress("Уменьшение разрешения");
  const int32_t across = TilesOf(W, TW), down = TilesOf(H, TH);
  // The source block of a result tile is read in bands of whole groups of
  // N rows, each band with one block read (every source tile is reached
  // once), and of each band every N-th cell of every N-th row is taken.
  const int64_t span = int64_t(TW) * N;
  const int64_t groupBytes = span * N * cs;
  if (groupBytes > kMaxBlockBytes) return false;
  const int32_t band = int32_t(std::clamp<int64_t>(kMaxBandBytes / groupBytes, 1, TH));
  std::vector<uint8_t> block(size_t(groupBytes) * size_t(band));
  for (int32_t t = 0; t < down; ++t) {
    for (int32_t u = 0; u < across; ++u) {
      ui::ProcessMessages();
      auto* out = static_cast<uint8_t*>(job.Out->GetTile(u, t));
      if (out == nullptr) continue;
      for (int32_t r0 = 0; r0 < TH; r0 += band) {
        const int32_t rows = std::min(band, TH - r0);
        const int64_t y0 = (int64_t(t) * TH + r0) * N;
        FillBlank(block.data(), size_t(span) * size_t(rows) * size_t(N), cs);
        if (y0 < job.H)
          // False only when no stored tile lies under the band: it stays blank.
          (void)!job.In->GetPixelBlock(int32_t(int64_t(u) * span), int32_t(y0), int32_t(span), rows * N, block.data());
        for (int32_t r = 0; r < rows; ++r) {
          const uint8_t* src = block.data() + size_t(r) * size_t(groupBytes);
          uint8_t* dst = out + (size_t(r0) + size_t(r)) * size_t(TW) * size_t(cs);
          if (cs == 1) {
            for (int32_t g = 0; g < TW; ++g) dst[g] = src[size_t(g) * size_t(N)];
          } else {
            for (int32_t g = 0; g < TW; ++g)
              std::memcpy(dst + size_t(g) * size_t(cs), src + size_t(g) * size_t(N) * size_t(cs), size_t(cs));
          }
        }
      }
    }
    SetProgressPos(int32_t((int64_t(t) + 1) * 100 / down));
  }
  WorkHead.XResolution /= N;
  WorkHead.YResolution /= N;
  job.Out.Reset();
  if (WriteRasterHead(job.Work.c_str(), &WorkHead, int32_t(sizeof WorkHead)) == 0) return false;
  // The corners of the reduced cells go beside the work, to take their name
  // with it: an earlier result keeps its side files when the new one failed.
  const std::string corners = ChangeFileExt(Source, ".corners");
  if (RewriteCorners && sys::FileExists(corners)) {
    TRef<ICoords> table(CreateCoords(corners.c_str(), 4));
    if (table && table->GetColumnCount() >= 4) {
      for (int32_t i = 0; i < table->GetRowCount(); ++i) {
        double* p = table->GetRow(i);
        p[2] /= N;
        p[3] /= N;
      }
      if (!table->Save(ChangeFileExt(job.Work, ".corners").c_str())) {
        ui::MessageBox("Не могу записать файл " + ChangeFileExt(Result, ".corners"), "", ui::MsgKind::Error,
                       ui::MsgButtons::Ok);
        return false;
      }
    }
  }
  return job.Place(false, true, true);
}

bool ResizeRasterFloat(const std::string& Source, const std::string& Result, double Kx, double Ky) {
  TRasterCommandGuard guard;
  if (!guard.Taken() || !(Kx > 0) || !(Ky > 0)) return false;
  TDerivedJob job(Source);
  if (!job.OpenInput(true)) return false;
  const double w = std::nearbyint(job.W * Kx), h = std::nearbyint(job.H * Ky);
  if (!SizeFits(w) || !SizeFits(h)) return false;
  const int32_t W = int32_t(w), H = int32_t(h), TW = job.TW, TH = job.TH, cs = job.Cell;
  const std::string palName = ChangeFileExt(Source, ".palette");
  TRef<IPaletteEx> palette;
  if (sys::FileExists(palName)) palette.Reset(LoadPalette(palName.c_str()));
  if (!job.CreateResult(Result, W, H, TW, TH, cs)) return false;
  // The reference points move with the pixels: column x to (x + 1) Kx - 1.
  const std::string corners = ChangeFileExt(Source, ".corners");
  bool placed = false;
  if (sys::FileExists(corners)) {
    TRef<ICoords> table(CreateCoords(corners.c_str(), 4));
    if (table && table->GetColumnCount() >= 4) {
      for (int32_t i = 0; i < table->GetRowCount(); ++i) {
        double* p = table->GetRow(i);
        if (p[2] != 0) p[2] = (p[2] + 1) * Kx - 1;
        if (p[3] != 0) p[3] = (p[3] + 1) * Ky - 1;
      }
      placed = table->Save(ChangeFileExt(job.Work, ".corners").c_str());
    }
  }
  TRef<ITransformedRaster> out(OpenTransformedRaster(job.Work.c_str(), false, false));
  if (!out) return false;
  placed = placed && job.InT->IsReady() && out->IsReady();
  job.StartProgress("Изменение разрешения");
  const int32_t D = int32_t(std::nearbyint(TW / Kx)) + 2, F = int32_t(std::nearbyint(TH / Ky)) + 2;
  if (D < 1 || F < 1 || int64_t(D) * F * cs > kMaxBlockBytes) return false;
  std::vector<uint8_t> block(size_t(D) * size_t(F) * size_t(cs));
  std::vector<base::VERTEX> pos(static_cast<size_t>(TW)), map(static_cast<size_t>(TW));
  const int32_t across = TilesOf(W, TW), down = TilesOf(H, TH);
  const int16_t ocean = int16_t(DemOceanValue), undef = int16_t(DemUndefValue);
  for (int32_t t = 0; t < down; ++t) {
    for (int32_t u = 0; u < across; ++u) {
      ui::ProcessMessages();
      auto* tile = static_cast<uint8_t*>(out->GetTile(u, t));
      if (tile != nullptr && cs != 4) {
        FillBlank(block.data(), block.size() / size_t(cs), cs);
        const int32_t x0 = std::max(int32_t(std::nearbyint(u * double(TW) / Kx)) - 1, 0);
        const int32_t y0 = std::max(int32_t(std::nearbyint(t * double(TH) / Ky)) - 1, 0);
        // False only when no stored tile lies under the block: it stays blank.
        (void)!job.In->GetPixelBlock(x0, y0, D, F, block.data());
        for (int32_t r = 0; r < TH; ++r) {
          const double y = double(t) * TH + r;
          for (int32_t g = 0; g < TW; ++g) pos[size_t(g)] = base::VERTEX{double(u) * TW + g, y};
          if (placed) {
            if (!out->ColRow2XY(map.data(), pos.data(), TW) || !job.InT->XY2ColRow(pos.data(), map.data(), TW))
              continue;
          } else {
            // The inverse of the reference points' rule, kept on the image.
            for (base::VERTEX& p : pos) {
              p.x = std::clamp((p.x + 1) / Kx - 1, 0.0, double(job.W - 1));
              p.y = std::clamp((p.y + 1) / Ky - 1, 0.0, double(job.H - 1));
            }
          }
          uint8_t* dst = tile + size_t(r) * size_t(TW) * size_t(cs);
          for (int32_t g = 0; g < TW; ++g) {
            const double bx = pos[size_t(g)].x - x0 + 1, by = pos[size_t(g)].y - y0 + 1;
            uint8_t* cell = dst + size_t(g) * size_t(cs);
            if (cs == 1) {
              uint8_t v;
              if (palette ? GetBufPalInterp(block.data(), D, F, palette.Get(), bx, by, v)
                          : GetBufValInterp8(block.data(), D, F, bx, by, v))
                *cell = v;
            } else if (cs == 2) {
              int16_t v;
              if (GetBufValInterp16(block.data(), D, F, bx, by, ocean, undef, v)) std::memcpy(cell, &v, 2);
            } else {
              uint8_t a, b, c;
              if (GetBufRGBInterp(block.data(), D, F, bx, by, a, b, c)) cell[0] = a, cell[1] = b, cell[2] = c;
            }
          }
        }
      }
      SetProgressPos(int32_t(std::nearbyint((double(t) * across + u + 1) * 100 / across / down)));
    }
  }
  out.Reset();
  WorkHead.XResolution *= Kx;
  WorkHead.YResolution *= Ky;
  return WriteRasterHead(job.Work.c_str(), &WorkHead, int32_t(sizeof WorkHead)) != 0 && job.Place(false, true, true);
}

bool PaletteRasterToRgb(const std::string& Name) {
  TRasterCommandGuard guard;
  if (!guard.Taken()) return false;
  TDerivedJob job(Name);
  if (!job.OpenInput() || job.Cell != 1) return false;
  TRef<IPaletteEx> palette(LoadPalette(ChangeFileExt(Name, ".palette").c_str()));
  if (!palette) return false;
  // Red, green, blue, as every other 3-byte raster of the program holds
  // them; an index the palette lacks is black.
  uint8_t rgb[256][3] = {};
  for (int32_t k = 0; k < 256; ++k) {
    PALETTERGB c{0, 0, 0};
    if (palette->GetValue(&c, k)) rgb[k][0] = c.r, rgb[k][1] = c.g, rgb[k][2] = c.b;
  }
  const int32_t TW = job.TW, TH = job.TH;
  if (!job.CreateResult(DerivedRasterName(Name, "_rgb"), job.W, job.H, TW, TH, 3) || !job.OpenResult()) return false;
  job.ShowTileWidth(TW);
  job.StartProgress("Формирование RGB-растра");
  const int32_t across = TilesOf(job.W, TW), down = TilesOf(job.H, TH);
  const size_t cells = size_t(TW) * size_t(TH);
  std::vector<uint8_t> src(cells);
  for (int32_t j = 0; j < down; ++j) {
    for (int32_t i = 0; i < across; ++i) {
      ui::ProcessMessages();
      const auto* in = static_cast<const uint8_t*>(job.In->GetTile(i, j));
      if (in == nullptr) continue;
      std::memcpy(src.data(), in, cells);
      auto* out = static_cast<uint8_t*>(job.Out->GetTile(i, j));
      if (out == nullptr) continue;
      for (size_t k = 0; k < cells; ++k) std::memcpy(out + 3 * k, rgb[src[k]], 3);
    }
    SetProgressPos(int32_t((int64_t(j) + 1) * 100 / down));
  }
  // An earlier result keeps its side files when the new one failed.
  return job.FinishResult(true, false, false);
}
