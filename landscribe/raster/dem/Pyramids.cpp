/*
 * Builds reduced preview levels beside rasters, runs an outside converter from tiles to a raster,
 * and saves and restores the first raster's palette. The commands take TRasterCommandGuard and
 * then call BuildPyramidHeld, which takes none itself and leaves that to its caller. Each level is
 * reduced from the one before, so the first failure ends the chain. RastrRunnerFinished ties the
 * converter's end to the wait.
 */
#include "landscribe/raster/dem/Pyramids.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/ZConsoleRunner.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/dem/DemFromMap.h"
#include "landscribe/raster/process/DerivedRasters.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"

bool RastrRunnerFinished = false;

namespace {

// The wait for an outside program looks at its flag at least this often.
constexpr int kRunnerPollMs = 100;

const char* const* const kLevelExt = kPyramidLevelExts;

// Each runner is made at its first use and kept until the program ends; N must be 0 or 1. Runner 0
// restores the cursor when its program ends, runner 1 raises the flag the wait looks at.
std::unique_ptr<TZConsoleRunner>& Runner(int N) {
  static std::unique_ptr<TZConsoleRunner> runners[2];
  std::unique_ptr<TZConsoleRunner>& r = runners[N];
  if (!r) {
    r = std::make_unique<TZConsoleRunner>();
    if (N == 0)
      r->OnExecutedEvent = [] { ui::SetScreenCursor(ui::crDefault); };
    else
      r->OnExecutedEvent = [] { RastrRunnerFinished = true; };
  }
  return r;
}

// A copy of a palette, entry by entry.
IPaletteEx* CopyPalette(IPalette* P) {
  const int32_t n = P->Size();
  if (n < 0 || n > 65536) return nullptr;
  // An empty palette still gets one element, so data() points at real memory; an entry that cannot
  // be read becomes black.
  std::vector<PALETTERGB> rgb(size_t(std::max(n, 1)));
  for (int32_t i = 0; i < n; ++i)
    if (!P->GetValue(&rgb[size_t(i)], i)) rgb[size_t(i)] = PALETTERGB{0, 0, 0};
  return BuildPaletteRgb(rgb.data(), n);
}

// Entries that From cannot give keep their colour in To.
void CopyEntries(IPalette* From, IPalette* To) {
  for (int32_t i = 0; i < To->Size(); ++i) {
    PALETTERGB c;
    // i lies within To's entries, the only thing SetValue refuses.
    if (From->GetValue(&c, i)) (void)!To->SetValue(i, &c);
  }
}

}  // namespace

TZConsoleRunner& RastrConsoleRunner1() { return *Runner(0); }
TZConsoleRunner& RastrConsoleRunner2() { return *Runner(1); }

void BuildPyramidHeld(const std::string& FileName) {
  int32_t W = 0, H = 0, TW = 0, TH = 0;
  {
    // The inner block closes this handle before the levels are made from the same file.
    TRef<IRaster> r(OpenRaster(FileName.c_str(), 1, 1));
    if (!r) return;
    W = r->GetImageWidth();
    H = r->GetImageHeight();
    TW = r->GetTileWidth();
    TH = r->GetTileHeight();
  }
  // The third and fourth levels (1/64 and 1/256) are made only while the reduced image still spans
  // a tile in some direction: with 256-pixel tiles a 20000-pixel square gives 312 at 1/64 but 78
  // at 1/256, so three levels.
  int32_t levels = 2;
  if (W / 64 >= TW || H / 64 >= TH) {
    levels = 3;
    if (W / 256 >= TW || H / 256 >= TH) levels = 4;
  }
  std::string from = FileName;
  int32_t built = 0;
  for (; built < levels; ++built) {
    const std::string level = ChangeFileExt(FileName, kLevelExt[built]);
    if (!ReduceRasterIntHeld(from, level, 4, false)) {
      if (sys::FileExists(level)) (void)sys::DeleteFile(level);  // removed below if it can be at all
      break;
    }
    from = level;
  }
  // Levels not built now would show an older picture.
  for (int32_t k = built; k < 4; ++k) {
    // Two levels built of two leave k = 2 and 3 to remove; a failure at the second starts at k =
    // 1.
    const std::string level = ChangeFileExt(FileName, kLevelExt[k]);
    if (sys::FileExists(level)) (void)sys::DeleteFile(level);  // one that stays is at worst an older preview
  }
}

void BuildPyramid(const std::string& FileName) {
  TRasterCommandGuard guard;
  if (guard.Taken()) BuildPyramidHeld(FileName);
}

void BuildPyramidsForRasters() {
  TRasterCommandGuard guard;
  if (!guard.Taken()) return;
  std::vector<std::string> names;
  if (RastrProject.CountRastrs >= 1) {
    // The names are copied first, since building and reopening need them after the views are
    // closed.
    for (int32_t i = 1; i <= std::min(RastrProject.CountRastrs, kMaxOpenRasters); ++i)
      names.push_back(RastrProject.ElRastrs[i].FileName);
    // The views hold the old levels open.
    if (MyRastrForm != nullptr)
      MyRastrForm->CloseRastersClick();
    else
      ReleaseOpenRasters();
  } else {
    ui::OpenDialog local;
    ui::OpenDialog& dlg = MyRastrForm != nullptr ? MyRastrForm->OpenDialog1 : local;
    dlg.Title = "Открыть растр";
    dlg.Filter = "Raster|*.raster|Frame|*.frm|RLF|*.RLF|Diffuse (.a3d)|*.A3D|Heights (.a3h)|*.A3H|TAWSES|*.tawses|ALL|*.*";
    dlg.MultiSelect = true;
    if (!dlg.Execute() || dlg.FileName.empty()) return;
    names = dlg.Files.empty() ? std::vector<std::string>{dlg.FileName} : dlg.Files;
  }
  for (const std::string& n : names) BuildPyramidHeld(n);
  const bool opened = OpenRasterList(names);
  if (opened && RastrHasGeoRef && Project.Count > 0) {
    RastrMode = true;
    UpdateMainCaption();
    FitMapToWindow(1);
  }
}

bool WaitConsoleRunner() { return WaitForProgram(RastrConsoleRunner2(), RastrRunnerFinished, kRunnerPollMs); }

// False means only that the wait was broken off; a refused guard, a missing program or a failed
// start return true as well.
bool TilesToRaster(const std::string& Folder, const std::string& RasterName, bool Pyramid) {
  TRasterCommandGuard guard;
  if (!guard.Taken()) return true;
  std::string program = sys::ProgramDir() + "/tiletogrid.exe";
  if (!sys::FileExists(program)) program = sys::ProgramDir() + "/tiletogrid";
  if (!sys::FileExists(program)) {
    ui::MessageBox(std::string(kNoTileToGrid) + "tiletogrid.exe", "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return true;
  }
  TZConsoleRunner& runner = RastrConsoleRunner2();
  runner.CommandLine = "\"" + program + "\" \"" + RasterName + "\" \"" + Folder + "\\*.taws\"";
  ClearProgressBar();
  ShowProgress();
  SetProgressBarText("Создание растра...");
  ui::SetScreenCursor(ui::crHourGlass);
  // Cleared before Execute: a program that ends at once would otherwise have its flag wiped, and
  // the wait would miss its end.
  RastrRunnerFinished = false;
  bool ended = true;
  if (runner.Execute())
    ended = WaitConsoleRunner();
  else
    ui::MessageBox(std::string(kNoTileToGrid) + program, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  RastrRunnerFinished = true;
  ClearProgressBar();
  HideProgress();
  // A raster the stopped program had begun is no raster: it goes, and no
  // pyramid is built over it.
  if (!ended) (void)sys::DeleteFile(RasterName);  // one that cannot go is not opened by the callers
  // The guard is already held here, so the pyramid is built without asking for it again.
  if (ended && Pyramid) BuildPyramidHeld(RasterName);
  ui::SetScreenCursor(ui::crDefault);
  return ended;
}

void TakeOrigPalette() {
  ReleaseInterface(OrigPalette);
  if (RastrProject.CountRastrs < 1 || RastrProject.ElRastrs[1].FPalette == nullptr) return;
  // A copy, not the pointer, so that later edits of the raster's palette leave the saved colours
  // alone. AddRef gives OrigPalette its own reference, given back by ReleaseInterface at the next
  // call.
  IPalette* copy = CopyPalette(RastrProject.ElRastrs[1].FPalette);
  if (copy != nullptr) copy->AddRef();
  OrigPalette = copy;
}

// Colours are written into the existing palette objects, so whoever holds those pointers sees them
// too.
void RestorePalette() {
  if (OrigPalette == nullptr) return;
  bool changed = false;
  if (RastrProject.CountRastrs >= 1 && RastrProject.ElRastrs[1].FPalette != nullptr) {
    CopyEntries(OrigPalette, RastrProject.ElRastrs[1].FPalette);
    changed = true;
  }
  if (CurrPalette != nullptr) {
    CopyEntries(OrigPalette, CurrPalette);
    changed = true;
  }
  if (changed && MyRastrForm != nullptr) MyRastrForm->Redraw();
}
