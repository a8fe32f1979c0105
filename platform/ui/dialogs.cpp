/*
 * Runs the file, font, colour and folder dialogs through the current Interaction and remembers,
 * for the life of the process, the folder last chosen in for each kind of file. A file dialog
 * packs its fields into a FileRequest, and an accepted answer is copied back and its folder
 * remembered under the first pattern of the filter. The next dialog with the same first pattern
 * opens there; failing that, the start folder and then other remembered folders are tried.
 */
#include "platform/ui/dialogs.h"

#include <algorithm>
#include <utility>

#include "platform/sys/codepage.h"
#include "platform/sys/path.h"

namespace ui {

// Pairs captions with patterns: "Maps|*.map|All|*.*" gives two pairs. A lone last part serves as
// both caption and pattern, so "*.txt" gives ("*.txt", "*.txt"), while an empty one, from a
// trailing bar or an empty filter, is dropped.
std::vector<std::pair<std::string, std::string>> SplitFilter(const std::string& filter) {
  std::vector<std::string> parts;
  size_t s = 0;
  for (;;) {
    size_t e = filter.find('|', s);
    parts.push_back(filter.substr(s, e == std::string::npos ? std::string::npos : e - s));
    if (e == std::string::npos) break;
    s = e + 1;
  }
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) out.emplace_back(parts[i], parts[i + 1]);
  if (parts.size() % 2 == 1 && !parts.back().empty()) out.emplace_back(parts.back(), parts.back());
  return out;
}

std::string ApplyDefaultExt(const std::string& name, const std::string& defaultExt) {
  if (defaultExt.empty() || name.empty()) return name;
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.find_last_of('.');
  // A dot counts only after the last separator: "a.b/map" with "txt" becomes "a.b/map.txt", but
  // "a/map.old" stays as it is.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return name;
  return name + (defaultExt.front() == '.' ? "" : ".") + defaultExt;
}

// --- Where the dialogs open ----------------------------------------------------

namespace {

struct Folders {
  std::vector<DialogFolder> kept;  // the one chosen longest ago first
  std::function<std::string()> start;
};
Folders& TheFolders() {
  static Folders f;
  return f;
}

std::string FolderOf(const std::string& file) {
  const size_t s = file.find_last_of("/\\");
  if (s == std::string::npos) return std::string();
  // A file directly under the root keeps the separator, since cutting it off would leave an empty
  // folder, which means none here.
  return s == 0 ? file.substr(0, 1) : file.substr(0, s);
}

// Tested at each use, because a remembered folder may have been deleted since.
[[nodiscard]] bool Usable(const std::string& folder) { return !folder.empty() && sys::DirectoryExists(folder); }

// Where a dialog opens that has no folder of its own: the start folder,
// else the last folder chosen in.
std::string FallbackFolder() {
  const Folders& f = TheFolders();
  if (f.start) {
    const std::string start = f.start();
    if (Usable(start)) return start;
  }
  for (auto it = f.kept.rbegin(); it != f.kept.rend(); ++it)
    if (Usable(it->folder)) return it->folder;
  return std::string();
}

}  // namespace

void SetDialogStartFolder(std::function<std::string()> Source) { TheFolders().start = std::move(Source); }

std::string DialogKindOf(const std::string& filter) {
  const auto pairs = SplitFilter(filter);
  if (pairs.empty()) return std::string();
  const std::string& pattern = pairs.front().second;
  // Only the first pattern counts, in lower case: "Maps|*.MAP;*.TXT" gives "*.map". Without a
  // semicolon the whole pattern is taken.
  return sys::LowerCp1251(pattern.substr(0, pattern.find(';')));
}

std::string DialogFolderFor(const std::string& filter) {
  const Folders& f = TheFolders();
  const std::string kind = DialogKindOf(filter);
  for (auto it = f.kept.rbegin(); it != f.kept.rend(); ++it)
    if (it->kind == kind) {
      if (Usable(it->folder)) return it->folder;
      // An older entry of the same kind is not tried; the fallback decides.
      break;
    }
  return FallbackFolder();
}

void RememberDialogFile(const std::string& filter, const std::string& file) {
  const std::string folder = FolderOf(file);
  // A bare file name leaves the remembered folder unchanged.
  if (folder.empty()) return;
  std::vector<DialogFolder>& kept = TheFolders().kept;
  const std::string kind = DialogKindOf(filter);
  // Erasing before appending keeps one entry per kind and moves it to the end, where the backward
  // searches look first.
  kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const DialogFolder& d) { return d.kind == kind; }),
             kept.end());
  kept.push_back(DialogFolder{kind, folder});
}

std::vector<DialogFolder> RememberedDialogFolders() { return TheFolders().kept; }

void RestoreDialogFolders(std::vector<DialogFolder> folders) { TheFolders().kept = std::move(folders); }

namespace {

// The fields both file dialogs share, in and out. A dialog given no folder
// opens where the person last was for its kind of file.
template <typename Dialog>
FileRequest RequestOf(const Dialog& d) {
  FileRequest r;
  r.title = d.Title;
  r.filter = d.Filter;
  r.filterIndex = d.FilterIndex;
  r.initialDir = d.InitialDir.empty() ? DialogFolderFor(d.Filter) : d.InitialDir;
  r.fileName = d.FileName;
  r.defaultExt = d.DefaultExt;
  return r;
}

template <typename Dialog>
void TakeAnswer(Dialog& d, const FileRequest& r) {
  d.FileName = r.fileName;
  d.FilterIndex = r.filterIndex;
  RememberDialogFile(d.Filter, r.fileName);
}

}  // namespace

bool OpenDialog::Execute() {
  FileRequest r = RequestOf(*this);
  r.multiSelect = MultiSelect;
  // A refused dialog leaves its fields and the remembered folders untouched.
  if (!CurrentInteraction().OpenFile(r)) return false;
  Files = r.files;
  TakeAnswer(*this, r);
  return true;
}

bool SaveDialog::Execute() {
  FileRequest r = RequestOf(*this);
  r.overwritePrompt = OverwritePrompt;
  if (!CurrentInteraction().SaveFile(r)) return false;
  TakeAnswer(*this, r);
  return true;
}

bool FontDialog::Execute() { return CurrentInteraction().ChooseFont(Font); }
bool ColorDialog::Execute() { return CurrentInteraction().ChooseColor(Color); }
// The folder is both the starting point and the result, and changes only on acceptance. The choice
// is not added to the remembered folders.
bool SelectDirectory(const std::string& caption, std::string& folder) {
  // A picker given no folder opens where the file dialogs would.
  std::string chosen = folder.empty() ? FallbackFolder() : folder;
  if (!CurrentInteraction().SelectFolder(caption, chosen)) return false;
  folder = chosen;
  return true;
}

}  // namespace ui
