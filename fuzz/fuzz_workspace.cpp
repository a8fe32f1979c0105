// The workspace file, read as the program reads it at start-up.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/Workspace.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

namespace {

std::string Dir() {
  static const std::string dir = [] {
    const std::string p = fuzz::Path("x");
    return p.substr(0, p.size() - 2);
  }();
  return dir;
}

// A raster that a workspace may name: at one place for the process that
// writes the seeds and the one that reads them.
std::string Raster() { return sys::TempDir() + "/ls_fuzz_workspace.tif"; }

void Setup() {
  IniDir = Dir();
  ExeName = "ws";
  if (!sys::WriteWholeFile(Raster(), "raster")) std::abort();
}

}  // namespace

std::vector<std::string> fuzz::Seeds() {
  Setup();
  std::vector<std::string> out;
  for (int32_t maps : {1, 3}) {
    Project.Count = maps;
    for (int32_t i = 1; i <= maps; ++i) {
      Project.ElProject[i].FileName = Dir() + "/карта " + std::to_string(i) + ".sf";
      Project.ElProject[i].KoefLocScr = KoefAfType{1, 2, 3, 4, 5, double(i)};
    }
    RastrProject.CountRastrs = maps == 1 ? 0 : 1;
    RastrProject.ElRastrs[1].FileName = Raster();
    std::string bytes;
    if (SaveWorkspace() && sys::ReadWholeFile(WorkspaceFileName(), bytes)) out.push_back(bytes);
  }
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (Setup(), true);
  (void)ready;
  if (!sys::WriteWholeFile(WorkspaceFileName(), std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
  TWorkspace w;
  if (ReadWorkspace(w)) {
    volatile size_t n = 0;
    for (const TWorkspaceMap& m : w.Maps) n = n + m.FileName.size();
    for (const std::string& r : w.Rasters) n = n + r.size();
  }
  ui::ClearRecordedQuestions();
  return 0;
}
