#include "geokern/support/ini.h"

#include <cstring>
#include <set>

#include "geokern/support/utils.h"
#include "platform/sys/file.h"

namespace {

bool EndsMemoryLine(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

TMemoryList::TMemoryList(const void* data, size_t size)
    : data_(size ? static_cast<const char*>(data) : "", size) {}

bool TMemoryList::NextLine(std::string& line) {
  while (pos_ < data_.size() && EndsMemoryLine(data_[pos_])) ++pos_;
  if (pos_ >= data_.size()) return false;
  size_t end = pos_;
  while (end < data_.size() && !EndsMemoryLine(data_[end])) ++end;
  line.assign(data_, pos_, end - pos_);
  pos_ = end;
  return true;
}

struct TIni::TLoad {
  std::string section;
  std::set<std::string> seen;
};

void TIni::ParseLine(TLoad& load, const std::string& text) {
  // A zero byte ends the text of a line, as it does for a C string.
  const char* line = text.c_str();
  const char* p = line;
  while (*p == ' ') ++p;
  if (*p == '\0' || *p == '\t' || *p == '\n' || *p == '\r') return;
  if (*p == ';') return;
  if (*p == '[') {
    const char* b = p + 1;
    const char* e = b;
    while (*e && *e != ']' && *e != '\t' && *e != '\n' && *e != '\r') ++e;
    std::string name = *e == ']' ? support::UpperString(support::TrimString(std::string(b, e))) : std::string();
    load.section = name;
    if (!load.seen.insert(name).second)
      throw DataException("Error, section name " + name + " already used");
    return;
  }
  if (load.section.empty()) return;
  // The key is the first token of the whole line between '=' characters
  // (blanks before an '=' make an empty key), the value everything after the
  // '=' that ends it.
  p = line;
  while (*p == '=') ++p;
  const char* k = p;
  while (*p && *p != '=') ++p;
  std::string key = support::UpperString(support::TrimString(std::string(k, p)));
  if (key.empty()) throw DataException("Error, wrong key format in section " + load.section);
  std::string value;
  if (*p == '=') {
    const char* v = p + 1;
    while (*v == '\r' || *v == '\n') ++v;
    const char* ve = v;
    while (*ve && *ve != '\r' && *ve != '\n') ++ve;
    value.assign(v, ve);
  }
  if (!dict_.emplace(load.section + ":" + key, std::move(value)).second)
    throw DataException("Error, key " + key + " already used in section " + load.section);
}

bool TIni::LoadFile(const std::string& path) {
  std::string data;
  if (!sys::ReadWholeFile(path, data)) return false;
  TLoad load;
  // Whole lines, however long; CR LF, LF, CR and LF CR all end a line (the
  // empty line between the two characters of a pair is ignored anyway).
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = data.size();
    ParseLine(load, data.substr(pos, end - pos));
    pos = end + 1;
  }
  return true;
}

bool TIni::LoadMemory(const void* data, size_t size) {
  TMemoryList list(data, size);
  TLoad load;
  std::string line;
  while (list.NextLine(line)) ParseLine(load, line);
  return true;
}

std::string TIni::GetValue(const std::string& section, const std::string& key, const std::string& def) const {
  auto it = dict_.find(support::UpperString(section) + ":" + support::UpperString(key));
  return it == dict_.end() ? def : it->second;
}

int TIni::GetSections() {
  sections_.clear();
  std::set<std::string> have;
  for (const auto& [composite, value] : dict_) {
    std::string name = composite.substr(0, composite.find(':'));
    if (have.insert(name).second) sections_.push_back(name);
  }
  return int(sections_.size());
}

std::string TIni::GetSectionName(int index) const {
  return index >= 0 && size_t(index) < sections_.size() ? sections_[size_t(index)] : std::string();
}

bool TIni::GetCommon() {
  common_keys_.clear();
  common_values_.clear();
  for (const auto& [composite, value] : dict_) {
    size_t colon = composite.find(':');
    if (support::UpperString(composite.substr(0, colon)) != "COMMON") continue;
    common_keys_.push_back(composite.substr(colon + 1));
    common_values_.push_back(value);
  }
  return !common_keys_.empty();
}

std::string TIni::GetCommonKey(int index) const {
  return index >= 0 && size_t(index) < common_keys_.size() ? common_keys_[size_t(index)] : std::string();
}

std::string TIni::GetCommonValue(int index) const {
  return index >= 0 && size_t(index) < common_values_.size() ? common_values_[size_t(index)] : std::string();
}
