/*
 * Turns a container file into two parallel lists and back. Entry i of FNames names the data at
 * entry i of FStreams, so each edit is made to both lists, after its indexes have been checked.
 * Load appends records to what the lists already hold, and Save writes them out in list order. The
 * data strings sit behind unique_ptr, so a pointer from Insert or GetStream survives inserting,
 * swapping and moving entries, and dies when its entry is deleted or the list is cleared.
 */
#include "landscribe/mapview/symbols/Streams.h"

#include <algorithm>
#include <cstring>

#include "platform/sys/file.h"

// The GUID {7FB6EF62-BEB1-11D3-A9AB-008048E6F9E3} in its stored byte order.
const uint8_t TStreams::kMagic[16] = {0x62, 0xEF, 0xB6, 0x7F, 0xB1, 0xBE, 0xD3, 0x11,
                                      0xA9, 0xAB, 0x00, 0x80, 0x48, 0xE6, 0xF9, 0xE3};

namespace {

// Copies byte by byte because a record can start at an odd offset; the caller must make sure four
// bytes remain at pos.
int32_t ReadInt32(const std::string& data, size_t pos) {
  int32_t v;
  std::memcpy(&v, data.data() + pos, 4);
  return v;
}

void AppendInt32(std::string& out, int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// Folds only a to z, whatever the locale; other bytes must match exactly.
char FoldLatin(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}  // namespace

TStreams::TStreams() = default;
TStreams::~TStreams() { Clear(); }

bool TStreams::Load(const std::string& FileName) {
  std::string data;
  if (!sys::ReadWholeFile(FileName, data)) return false;
  if (data.size() < 16 || std::memcmp(data.data(), kMagic, 16) != 0) return false;
  bool anyRead = false;
  size_t pos = 16;
  // pos never passes data.size(), so this unsigned subtraction cannot wrap. One to three leftover
  // bytes end the loop without an error.
  while (data.size() - pos >= 4) {
    const int32_t n = ReadInt32(data, pos);
    pos += 4;
    // Lengths come from the file: checked against what remains before use.
    if (n < 0 || size_t(n) > data.size() - pos) throw EStreamError("Stream read error: bad name length");
    // The name stops at its first zero byte, but pos moves by the full n: for "Road" n is 5, four
    // letters are kept and five bytes skipped.
    std::string name(data.data() + pos, strnlen(data.data() + pos, size_t(n)));
    pos += size_t(n);
    if (name.empty()) break;
    if (data.size() - pos < 4) throw EStreamError("Stream read error: record cut short");
    const int32_t size = ReadInt32(data, pos);
    pos += 4;
    if (size < 0 || size_t(size) > data.size() - pos) throw EStreamError("Stream read error: data cut short");
    FStreams.push_back(std::make_unique<std::string>(data, pos, size_t(size)));
    FNames.push_back(std::move(name));
    pos += size_t(size);
    anyRead = true;
  }
  return anyRead;
}

bool TStreams::Save(const std::string& FileName) const {
  std::string out(reinterpret_cast<const char*>(kMagic), 16);
  for (size_t i = 0; i < FNames.size(); ++i) {
    AppendInt32(out, int32_t(FNames[i].size() + 1));
    out.append(FNames[i]);
    out.push_back('\0');
    AppendInt32(out, int32_t(uint32_t(FStreams[i]->size())));
    out.append(*FStreams[i]);
  }
  // The library the user has is replaced only by a whole new one.
  if (!sys::ReplaceWholeFile(FileName, out)) throw EStreamError("Cannot create file " + FileName);
  return true;
}

void TStreams::Clear() {
  FStreams.clear();
  FNames.clear();
}

void TStreams::CheckIndex(int32_t idx) const {
  if (idx < 0 || idx >= Count()) throw EStreamError("List index out of bounds (" + std::to_string(idx) + ")");
}

void TStreams::Delete(int32_t idx) {
  CheckIndex(idx);
  FStreams.erase(FStreams.begin() + idx);
  FNames.erase(FNames.begin() + idx);
}

std::string* TStreams::Add(const std::string& name) { return Insert(name, Count()); }

std::string* TStreams::Insert(const std::string& name, int32_t idx) {
  // Unlike CheckIndex, this accepts idx equal to Count(), which is how Add appends.
  if (idx < 0 || idx > Count()) throw EStreamError("List index out of bounds (" + std::to_string(idx) + ")");
  auto s = std::make_unique<std::string>();
  std::string* p = s.get();
  FStreams.insert(FStreams.begin() + idx, std::move(s));
  FNames.insert(FNames.begin() + idx, name);
  return p;
}

void TStreams::Exchange(int32_t idx1, int32_t idx2) {
  CheckIndex(idx1);
  CheckIndex(idx2);
  std::swap(FStreams[size_t(idx1)], FStreams[size_t(idx2)]);
  std::swap(FNames[size_t(idx1)], FNames[size_t(idx2)]);
}

void TStreams::Move(int32_t idx1, int32_t idx2) {
  CheckIndex(idx1);
  CheckIndex(idx2);
  auto s = std::move(FStreams[size_t(idx1)]);
  std::string n = std::move(FNames[size_t(idx1)]);
  // idx2 is the entry's final position, counted after the removal: Move(0, 2) turns A B C D into B
  // C A D. The largest valid idx2 equals the shortened list's size, so the insert lands at its
  // end.
  FStreams.erase(FStreams.begin() + idx1);
  FNames.erase(FNames.begin() + idx1);
  FStreams.insert(FStreams.begin() + idx2, std::move(s));
  FNames.insert(FNames.begin() + idx2, std::move(n));
}

int32_t TStreams::FindByName(const std::string& name) const {
  for (size_t i = 0; i < FNames.size(); ++i) {
    const std::string& a = FNames[i];
    // Equal sizes also keep std::equal, which is given no end for name, within bounds.
    if (a.size() != name.size()) continue;
    if (std::equal(a.begin(), a.end(), name.begin(), [](char x, char y) { return FoldLatin(x) == FoldLatin(y); }))
      return int32_t(i);
  }
  return -1;
}

std::string* TStreams::GetStream(int32_t idx) const {
  CheckIndex(idx);
  return FStreams[size_t(idx)].get();
}

std::string TStreams::GetName(int32_t idx) const {
  CheckIndex(idx);
  return FNames[size_t(idx)];
}

void TStreams::SetName(int32_t idx, const std::string& name) {
  CheckIndex(idx);
  FNames[size_t(idx)] = name;
}
