#include "landscribe/mapstore/Workspace.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "landscribe/mapstore/ProjectTables.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/dialogs.h"

std::string ExeDir;
std::string IniDir;
std::string ExeName;
IWorkspaceViewSource* WorkspaceViewSource = nullptr;

// The values are laid down as they are in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int32_t kNameField = 256;  // length byte and up to 255 characters
constexpr size_t kMaxNameLen = 255;

// Header offsets.
constexpr size_t kOfsMark = 0, kOfsMaps = 4, kOfsRastrs = 8, kOfsKtekB = 12, kOfsKisxB = 20, kOfsGaussScr = 28,
                 kOfsCaptionRed = 76, kOfsSignRed = 84, kOfsXRastrBeg = 92, kOfsYRastrBeg = 96,
                 kOfsRastrScale = 100;
static_assert(kOfsRastrScale + 4 == size_t(kWorkspaceHeaderSize));
static_assert(kNameField + sizeof(KoefAfType) == size_t(kWorkspaceMapSize));

int64_t WorkspaceSize(int64_t M, int64_t R) {
  return kWorkspaceHeaderSize + kWorkspaceMapSize * M + kWorkspaceRastrSize * R;
}

template <class T>
void Put(std::string& b, size_t at, const T& v) {
  std::memcpy(b.data() + at, &v, sizeof(T));
}
template <class T>
T Get(const std::string& b, size_t at) {
  T v;
  std::memcpy(&v, b.data() + at, sizeof(T));
  return v;
}

void PutName(std::string& b, size_t at, const std::string& s) {
  const size_t n = std::min(s.size(), kMaxNameLen);
  b[at] = char(uint8_t(n));
  std::memcpy(b.data() + at + 1, s.data(), n);
}
std::string GetName(const std::string& b, size_t at) { return b.substr(at + 1, uint8_t(b[at])); }

// The whole file in memory; the counts are those of the tables, held to what
// a reader accepts.
std::string ComposeWorkspace() {
  const int32_t M = std::clamp(Project.Count, 0, kMaxProjectMaps);
  const int32_t R = std::clamp(RastrProject.CountRastrs, 0, kMaxProjectRastrs);
  TWorkspaceView v;
  if (WorkspaceViewSource != nullptr) WorkspaceViewSource->GetWorkspaceView(v);

  std::string b(size_t(WorkspaceSize(M, R)), '\0');
  Put(b, kOfsMark, kWorkspaceMark);
  Put(b, kOfsMaps, M);
  Put(b, kOfsRastrs, R);
  Put(b, kOfsKtekB, v.KtekB);
  Put(b, kOfsKisxB, v.KisxB);
  Put(b, kOfsGaussScr, Project.KoefGaussScr);
  Put(b, kOfsCaptionRed, v.CaptionReduction);
  Put(b, kOfsSignRed, v.SignReduction);
  Put(b, kOfsXRastrBeg, v.XRastrBeg);
  Put(b, kOfsYRastrBeg, v.YRastrBeg);
  Put(b, kOfsRastrScale, v.RastrScale);
  size_t at = kWorkspaceHeaderSize;
  for (int32_t i = 1; i <= M; ++i, at += kWorkspaceMapSize) {
    const TElProject& e = Project.ElProject[i];
    PutName(b, at, e.FileName);
    Put(b, at + kNameField, e.KoefLocScr);
  }
  for (int32_t i = 1; i <= R; ++i, at += kWorkspaceRastrSize) PutName(b, at, RastrProject.ElRastrs[i].FileName);
  return b;
}

}  // namespace

std::string WorkspaceFileName() { return IniDir + "\\" + ExeName + ".ini"; }

namespace {
[[nodiscard]] bool RemoveWorkspaceFile() {
  const std::string name = WorkspaceFileName();
  return !sys::PathExists(name) || sys::DeleteFile(name);
}
}  // namespace

bool DeleteWorkspaceFile() {
  // With no map open the file is the only record of the last session.
  if (Project.Count <= 0) return !sys::PathExists(WorkspaceFileName());
  return RemoveWorkspaceFile();
}

bool SaveWorkspace() {
  bool created = false;
  try {
    (void)RemoveWorkspaceFile();  // one that stays makes the create below fail
    if (Project.Count <= 0) return false;
    const std::string bytes = ComposeWorkspace();
    sys::File f;
    if (!f.Open(WorkspaceFileName(), sys::File::kCreateNew)) return false;
    created = true;
    // The data must be on the disk before the file counts as written: a
    // write the system only reports later would otherwise leave a file whose
    // header promises more than it holds.
    const bool ok = f.WriteAt(0, bytes.data(), bytes.size()) && f.Flush();
    f.Close();
    if (!ok) {
      (void)RemoveWorkspaceFile();  // the save has failed either way
      return false;
    }
    return true;
  } catch (...) {
    // Never through the close of the main window, which must still close
    // the maps.
    if (created) {
      try {
        (void)RemoveWorkspaceFile();  // the save has failed either way
      } catch (...) {
      }
    }
    return false;
  }
}

bool ReadWorkspace(TWorkspace& W) {
  W = TWorkspace();
  try {
    const std::string name = WorkspaceFileName();
    if (!sys::FileExists(name)) return false;
    sys::File f;
    if (!f.Open(name, sys::File::kRead)) return false;
    const int64_t size = f.Size();
    if (size < kWorkspaceHeaderSize || size > WorkspaceSize(kMaxProjectMaps, kMaxProjectRastrs)) return false;
    std::string b(size_t(size), '\0');
    if (f.ReadAt(0, b.data(), b.size()) != size) return false;
    f.Close();

    const int32_t M = Get<int32_t>(b, kOfsMaps), R = Get<int32_t>(b, kOfsRastrs);
    if (Get<int32_t>(b, kOfsMark) != kWorkspaceMark) return false;
    if (M < 1 || M > kMaxProjectMaps || R < 0 || R > kMaxProjectRastrs) return false;
    if (size != WorkspaceSize(M, R)) return false;

    TWorkspace w;
    w.View.KtekB = Get<double>(b, kOfsKtekB);
    w.View.KisxB = Get<double>(b, kOfsKisxB);
    w.KoefGaussScr = Get<KoefAfType>(b, kOfsGaussScr);
    w.View.CaptionReduction = Get<double>(b, kOfsCaptionRed);
    w.View.SignReduction = Get<double>(b, kOfsSignRed);
    w.View.XRastrBeg = Get<int32_t>(b, kOfsXRastrBeg);
    w.View.YRastrBeg = Get<int32_t>(b, kOfsYRastrBeg);
    w.View.RastrScale = Get<int32_t>(b, kOfsRastrScale);
    size_t at = kWorkspaceHeaderSize;
    for (int32_t i = 0; i < M; ++i, at += kWorkspaceMapSize)
      w.Maps.push_back(TWorkspaceMap{GetName(b, at), Get<KoefAfType>(b, at + kNameField)});
    for (int32_t i = 0; i < R; ++i, at += kWorkspaceRastrSize) {
      w.Rasters.push_back(GetName(b, at));
      // One raster gone drops the whole workspace.
      if (!sys::FileExists(w.Rasters.back())) return false;
    }
    W = std::move(w);
    return true;
  } catch (...) {
    W = TWorkspace();
    return false;
  }
}

// --- The dialogs' folders --------------------------------------------------------

namespace {

// More than the program has kinds of file dialog; a longer file is not ours.
constexpr size_t kMaxDialogFolders = 64;
constexpr int64_t kMaxDialogFoldersFile = 64 * 1024;

}  // namespace

std::string DialogFoldersFileName() { return IniDir + "\\" + ExeName + ".folders"; }

bool SaveDialogFolders() {
  try {
    const std::vector<ui::DialogFolder> kept = ui::RememberedDialogFolders();
    const std::string name = DialogFoldersFileName();
    if (kept.empty()) return !sys::PathExists(name) || sys::DeleteFile(name);
    std::string text;
    for (const ui::DialogFolder& d : kept) {
      // A line break or tab in a name would make another line of it.
      if (d.kind.find_first_of("\t\r\n") != std::string::npos ||
          d.folder.find_first_of("\t\r\n") != std::string::npos)
        continue;
      text += d.kind + "\t" + d.folder + "\r\n";
    }
    return sys::ReplaceWholeFile(name, text);
  } catch (...) {
    return false;  // never through the close of the main window
  }
}

void LoadDialogFolders() {
  std::vector<ui::DialogFolder> kept;
  try {
    const std::string name = DialogFoldersFileName();
    std::string text;
    if (sys::FileExists(name) && sys::FileSize(name) <= kMaxDialogFoldersFile && sys::ReadWholeFile(name, text)) {
      size_t at = 0;
      while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = text.find_first_not_of("\r\n", end);
        if (at == std::string::npos) at = text.size();
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab + 1 >= line.size()) continue;
        kept.push_back(ui::DialogFolder{line.substr(0, tab), line.substr(tab + 1)});
      }
    }
    // The newest are at the end.
    if (kept.size() > kMaxDialogFolders) kept.erase(kept.begin(), kept.end() - long(kMaxDialogFolders));
  } catch (...) {
    kept.clear();
  }
  ui::RestoreDialogFolders(std::move(kept));
}
