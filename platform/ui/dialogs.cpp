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

bool OpenDialog::Execute() {
  FileRequest r;
  r.title = Title;
  r.filter = Filter;
  r.filterIndex = FilterIndex;
  r.initialDir = InitialDir;
  r.fileName = FileName;
  r.defaultExt = DefaultExt;
  r.multiSelect = MultiSelect;
  if (!CurrentInteraction().OpenFile(r)) return false;
  Files = r.files;
  FileName = r.fileName;
  FilterIndex = r.filterIndex;
  return true;
}

bool SaveDialog::Execute() {
  FileRequest r;
  r.title = Title;
  r.filter = Filter;
  r.filterIndex = FilterIndex;
  r.initialDir = InitialDir;
  r.fileName = FileName;
  r.defaultExt = DefaultExt;
  r.overwritePrompt = OverwritePrompt;
  if (!CurrentInteraction().SaveFile(r)) return false;
  FileName = r.fileName;
  FilterIndex = r.filterIndex;
  return true;
}

bool FontDialog::Execute() { return CurrentInteraction().ChooseFont(Font); }
bool ColorDialog::Execute() { return CurrentInteraction().ChooseColor(Color); }
bool SelectDirectory(const std::string& caption, std::string& folder) {
  return CurrentInteraction().SelectFolder(caption, folder);
}

}  // namespace ui
