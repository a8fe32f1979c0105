#include "platform/ui/dialogs.h"

namespace ui {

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
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return name;
  return name + (defaultExt.front() == '.' ? "" : ".") + defaultExt;
}

namespace {

// The fields both file dialogs share, in and out.
template <typename Dialog>
FileRequest RequestOf(const Dialog& d) {
  FileRequest r;
  r.title = d.Title;
  r.filter = d.Filter;
  r.filterIndex = d.FilterIndex;
  r.initialDir = d.InitialDir;
  r.fileName = d.FileName;
  r.defaultExt = d.DefaultExt;
  return r;
}

template <typename Dialog>
void TakeAnswer(Dialog& d, const FileRequest& r) {
  d.FileName = r.fileName;
  d.FilterIndex = r.filterIndex;
}

}  // namespace

bool OpenDialog::Execute() {
  FileRequest r = RequestOf(*this);
  r.multiSelect = MultiSelect;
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
bool SelectDirectory(const std::string& caption, std::string& folder) {
  return CurrentInteraction().SelectFolder(caption, folder);
}

}  // namespace ui
