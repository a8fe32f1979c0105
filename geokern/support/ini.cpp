#include "geokern/support/ini.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

#include "platform/sys/file.h"

namespace {

static_assert(std::endian::native == std::endian::little, "the line scan reads bytes in words");

// Readable bytes after every kept text, so that the line scan may read a
// whole word past a line end.
constexpr size_t kPad = 8;
// A section with more keys than this has them hashed.
constexpr uint32_t kBigSection = 24;

[[nodiscard]] bool EndsMemoryLine(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\r'; }
[[nodiscard]] bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// In a memory block a run of line-ending bytes is skipped; the line is
// what follows up to the next one.
[[nodiscard]] bool NextMemoryLine(const char* data, size_t size, size_t& pos, size_t& begin, size_t& end) {
  while (pos < size && EndsMemoryLine(data[pos])) ++pos;
  if (pos >= size) return false;
  begin = pos;
  while (pos < size && !EndsMemoryLine(data[pos])) ++pos;
  end = pos;
  return true;
}

uint64_t Word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Bit 7 of a byte is set when the byte is below 14, where all line-ending
// bytes lie; the lowest bit set is exact, higher ones may be false.
uint64_t BelowFourteen(uint64_t w) { return (w - 0x0E0E0E0E0E0E0E0Eull) & ~w & 0x8080808080808080ull; }

// The first byte of [p, end) for which `stop` holds, or end. Reads up to
// kPad bytes past end.
template <class Stop>
char* Scan(char* p, const char* end, Stop stop) {
  while (p < end) {
    uint64_t m = BelowFourteen(Word(p));
    if (m == 0) {
      p += 8;
      continue;
    }
    char* q = p + (std::countr_zero(m) >> 3);
    if (q >= end) break;
    if (stop(q)) return q;
    p = q + 1;
  }
  return const_cast<char*>(end);
}

uint64_t Mix(uint64_t x) {
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ull;
  x ^= x >> 32;
  return x;
}

// Seeded once a run, so that no file can be made to fill one chain of the
// tables.
uint64_t Seed() {
  static const uint64_t seed = Mix(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                                   uint64_t(reinterpret_cast<uintptr_t>(&kPad)));
  return seed;
}

uint64_t Hash(std::string_view s) {
  uint64_t h = Seed() ^ (0x9E3779B97F4A7C15ull * (s.size() + 1));
  const char* p = s.data();
  size_t n = s.size();
  for (; n >= 8; p += 8, n -= 8) h = Mix(h ^ Word(p));
  uint64_t w = 0;
  std::memcpy(&w, p, n);
  return Mix(h ^ w);
}

uint64_t KeyHash(uint32_t section, std::string_view key) { return Hash(key) ^ (uint64_t(section) * 0x9E3779B97F4A7C15ull); }

// Upper-cases a to z; true when the text holds a ':'.
[[nodiscard]] bool UpperInPlace(char* b, char* e) {
  bool colon = false;
  for (; b < e; ++b) {
    if (*b >= 'a' && *b <= 'z') *b = char(*b - 32);
    colon |= *b == ':';
  }
  return colon;
}

std::string Upper(const std::string& s) {
  std::string u = s;
  (void)UpperInPlace(u.data(), u.data() + u.size());  // only the upper-casing is wanted
  return u;
}

// Byte order of the composite keys "A:..." and "B:...": the names compared
// as if each were followed by the colon.
[[nodiscard]] bool SectionBefore(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  int c = std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0;
  if (a.size() == b.size()) return false;
  if (a.size() < b.size()) return ':' < static_cast<unsigned char>(b[n]);
  return static_cast<unsigned char>(a[n]) < ':';
}

std::string_view BeforeColon(std::string_view name) { return name.substr(0, name.find(':')); }

}  // namespace

TMemoryList::TMemoryList(const void* data, size_t size)
    : data_(size && data ? static_cast<const char*>(data) : "", data ? size : 0) {}

bool TMemoryList::NextLine(std::string& line) {
  size_t begin, end;
  if (!NextMemoryLine(data_.data(), data_.size(), pos_, begin, end)) return false;
  line.assign(data_, begin, end - begin);
  return true;
}

// The state of one load: the current section (none before the first
// header and after a header without a name) and its block of keys.
struct TIni::TLoad {
  uint32_t number = 0;
  uint32_t section = kNone;
  uint32_t block = kNone;
  bool colon = false;  // the current name holds ':'
  bool empty_seen = false;
};

TIni::~TIni() = default;

bool TIni::LoadFile(const std::string& path) {
  sys::File f;
  if (!f.Open(path, sys::File::kRead)) return false;
  int64_t size = f.Size();
  if (size < 0) return false;
  std::unique_ptr<char[]> text(new char[size_t(size) + kPad]);
  int64_t got = f.ReadAt(0, text.get(), size_t(size));
  if (got < 0) return false;
  f.Close();
  std::memset(text.get() + got, 0, kPad);
  texts_.push_back(std::move(text));
  Parse(texts_.back().get(), size_t(got), true);
  return true;
}

bool TIni::LoadMemory(const void* data, size_t size) {
  if (!data) size = 0;
  std::unique_ptr<char[]> text(new char[size + kPad]);
  if (size) std::memcpy(text.get(), data, size);
  std::memset(text.get() + size, 0, kPad);
  texts_.push_back(std::move(text));
  Parse(texts_.back().get(), size, false);
  return true;
}

void TIni::Parse(char* text, size_t size, bool from_file) {
  TLoad load;
  load.number = ++loads_;
  // Room for what a text of this size usually holds (a key line takes a
  // few dozen bytes, a section a few lines), so that the tables seldom grow
  // during the load; untouched room costs nothing. The guess is capped: a
  // huge text of few lines must not ask for more.
  const size_t lines = std::min<size_t>(size / 16, size_t(1) << 22) + 16;
  const size_t sections = std::min<size_t>(size / 128, size_t(1) << 20) + 16;
  auto room = [](auto& v, size_t more) {
    if (v.capacity() - v.size() < more) v.reserve(std::max(v.size() + more, v.capacity() * 2));
  };
  room(entries_, lines);
  room(blocks_, sections);
  room(sections_, sections);
  SizeSectionSlots(sections_.size() + sections);
  char* const end = text + size;
  if (from_file) {
    // Whole lines, however long; CR LF, LF, CR and LF CR all end a line
    // (the empty line between the two characters of a pair is ignored
    // anyway). A zero byte ends the text of its line, as in a C string.
    char* p = text;
    while (p < end) {
      char* cut = nullptr;
      char* e = Scan(p, end, [&cut](char* q) {
        if (*q != '\0') return *q == '\n' || *q == '\r';
        if (!cut) cut = q;
        return false;
      });
      longest_line_ = std::max(longest_line_, size_t(e - p));
      ParseLine(load, p, cut ? cut : e);
      p = e + 1;
    }
  } else {
    char* p = text;
    for (;;) {
      while (p < end && EndsMemoryLine(*p)) ++p;
      if (p >= end) break;
      char* e = Scan(p, end, [](char* q) { return EndsMemoryLine(*q); });
      longest_line_ = std::max(longest_line_, size_t(e - p));
      ParseLine(load, p, e);
      p = e;
    }
  }
}

void TIni::ParseLine(TLoad& load, char* b, char* e) {
  // No line end lies inside [b, e); in a file a tab may.
  char* p = b;
  while (p < e && *p == ' ') ++p;
  if (p == e || *p == '\t' || *p == ';') return;
  if (*p == '[') {
    char* q = p + 1;
    while (q < e && *q != ']' && *q != '\t') ++q;
    std::string_view name;
    load.colon = false;
    if (q < e && *q == ']') {
      char* nb = p + 1;
      char* ne = q;
      while (nb < ne && IsWhite(*nb)) ++nb;
      while (ne > nb && IsWhite(ne[-1])) --ne;
      load.colon = UpperInPlace(nb, ne);
      name = std::string_view(nb, size_t(ne - nb));
    }
    BeginSection(load, name);
    return;
  }
  if (load.section == kNone) return;
  // The key is the first token of the whole line between '=' characters
  // (blanks before an '=' make an empty key), the value everything after
  // the '=' that ends it.
  p = b;
  while (p < e && *p == '=') ++p;
  char* eq = std::find(p, e, '=');
  char* kb = p;
  char* ke = eq;
  while (kb < ke && IsWhite(*kb)) ++kb;
  while (ke > kb && IsWhite(ke[-1])) --ke;
  if (kb == ke)
    throw DataException("Error, wrong key format in section " + std::string(sections_[load.section].name));
  const bool colon = UpperInPlace(kb, ke);
  std::string_view value;
  if (eq < e) value = std::string_view(eq + 1, size_t(e - eq - 1));
  AddEntry(load, std::string_view(kb, size_t(ke - kb)), value, colon);
}

void TIni::BeginSection(TLoad& load, std::string_view name) {
  load.block = kNone;
  if (name.empty()) {
    load.section = kNone;
    if (load.empty_seen) throw DataException("Error, section name  already used");
    load.empty_seen = true;
    return;
  }
  uint64_t h = Hash(name);
  uint32_t id = FindSection(name, h);
  if (id == kNone) id = AddSection(name, h);
  load.section = id;
  if (sections_[id].load == load.number)
    throw DataException("Error, section name " + std::string(name) + " already used");
  sections_[id].load = load.number;
}

void TIni::AddEntry(TLoad& load, std::string_view key, std::string_view value, bool key_colon) {
  const uint32_t id = load.section;
  std::string_view name = sections_[id].name;
  // "SECTION:KEY" must be new. With no ':' in either part it can only be
  // this section's key; otherwise another split of the same text may name
  // another section.
  bool used;
  if (!load.colon && !key_colon) {
    used = FindKey(id, key) != kNone;
  } else {
    std::string composite(name);
    composite += ':';
    composite.append(key);
    used = FindComposite(composite) != kNone;
  }
  if (used) throw DataException("Error, key " + std::string(key) + " already used in section " + std::string(name));

  const uint32_t index = uint32_t(entries_.size());
  if (load.block == kNone) {
    const uint32_t b = uint32_t(blocks_.size());
    blocks_.push_back(TBlock{id, index, index, kNone});
    TSection& s = sections_[id];
    if (s.last_block != kNone) blocks_[s.last_block].next = b;
    else s.first_block = b;
    s.last_block = b;
    load.block = b;
  }
  entries_.push_back(TEntry{key, value});
  blocks_[load.block].end = index + 1;
  TSection& s = sections_[id];
  ++s.keys;
  if (s.big) IndexKey(id, index);
  else if (s.keys > kBigSection) MakeBig(id);
}

uint32_t TIni::FindSection(std::string_view name, uint64_t hash) const {
  if (section_slots_.empty()) return kNone;
  const size_t mask = section_slots_.size() - 1;
  const uint32_t tag = uint32_t(hash >> 32);
  for (size_t i = size_t(hash) & mask;; i = (i + 1) & mask) {
    const auto& [slot, slot_tag] = section_slots_[i];
    if (slot == 0) return kNone;
    if (slot_tag == tag && sections_[slot - 1].name == name) return slot - 1;
  }
}

// The table of sections is kept at most 70% full.
void TIni::SizeSectionSlots(size_t sections) {
  if (sections * 10 <= section_slots_.size() * 7) return;
  size_t n = std::max<size_t>(64, section_slots_.size());
  while (n * 7 < sections * 10) n *= 2;
  std::vector<std::pair<uint32_t, uint32_t>> slots(n, {0, 0});
  const size_t mask = slots.size() - 1;
  for (size_t id = 0; id < sections_.size(); ++id) {
    size_t i = size_t(sections_[id].hash) & mask;
    while (slots[i].first != 0) i = (i + 1) & mask;
    slots[i] = {uint32_t(id + 1), uint32_t(sections_[id].hash >> 32)};
  }
  section_slots_.swap(slots);
}

uint32_t TIni::AddSection(std::string_view name, uint64_t hash) {
  SizeSectionSlots(sections_.size() + 1);
  const uint32_t id = uint32_t(sections_.size());
  TSection s;
  s.name = name;
  s.hash = hash;
  sections_.push_back(s);
  const size_t mask = section_slots_.size() - 1;
  size_t i = size_t(hash) & mask;
  while (section_slots_[i].first != 0) i = (i + 1) & mask;
  section_slots_[i] = {id + 1, uint32_t(hash >> 32)};
  return id;
}

uint32_t TIni::FindKey(uint32_t section, std::string_view key) const {
  const TSection& s = sections_[section];
  if (s.big) {
    const size_t mask = key_slots_.size() - 1;
    for (size_t i = size_t(KeyHash(section, key)) & mask;; i = (i + 1) & mask) {
      const auto& [sec, slot] = key_slots_[i];
      if (slot == 0) return kNone;
      if (sec == section && entries_[slot - 1].key == key) return slot - 1;
    }
  }
  for (uint32_t b = s.first_block; b != kNone; b = blocks_[b].next)
    for (uint32_t i = blocks_[b].begin; i < blocks_[b].end; ++i) {
      std::string_view k = entries_[i].key;
      if (k.size() == key.size() && k[0] == key[0] && k == key) return i;
    }
  return kNone;
}

uint32_t TIni::FindComposite(std::string_view composite) const {
  // Every ':' may be the one between a section name and a key.
  for (size_t colon = composite.find(':'); colon != std::string_view::npos; colon = composite.find(':', colon + 1)) {
    std::string_view name = composite.substr(0, colon);
    uint32_t id = FindSection(name, Hash(name));
    if (id == kNone) continue;
    uint32_t e = FindKey(id, composite.substr(colon + 1));
    if (e != kNone) return e;
  }
  return kNone;
}

void TIni::IndexKey(uint32_t section, uint32_t entry) {
  if ((key_count_ + 1) * 2 > key_slots_.size()) {
    std::vector<std::pair<uint32_t, uint32_t>> slots(std::max<size_t>(256, key_slots_.size() * 2), {0, 0});
    const size_t mask = slots.size() - 1;
    for (const auto& [sec, slot] : key_slots_) {
      if (slot == 0) continue;
      size_t i = size_t(KeyHash(sec, entries_[slot - 1].key)) & mask;
      while (slots[i].second != 0) i = (i + 1) & mask;
      slots[i] = {sec, slot};
    }
    key_slots_.swap(slots);
  }
  const size_t mask = key_slots_.size() - 1;
  size_t i = size_t(KeyHash(section, entries_[entry].key)) & mask;
  while (key_slots_[i].second != 0) i = (i + 1) & mask;
  key_slots_[i] = {section, entry + 1};
  ++key_count_;
}

void TIni::MakeBig(uint32_t section) {
  for (uint32_t b = sections_[section].first_block; b != kNone; b = blocks_[b].next)
    for (uint32_t i = blocks_[b].begin; i < blocks_[b].end; ++i) IndexKey(section, i);
  sections_[section].big = true;
}

std::string TIni::GetValue(const std::string& section, const std::string& key, const std::string& def) const {
  uint32_t e = FindComposite(Upper(section) + ":" + Upper(key));
  return e == kNone ? def : std::string(entries_[e].value);
}

int TIni::GetSections() {
  section_list_.clear();
  for (const TSection& s : sections_)
    if (s.keys) section_list_.push_back(BeforeColon(s.name));
  std::sort(section_list_.begin(), section_list_.end(), SectionBefore);
  section_list_.erase(std::unique(section_list_.begin(), section_list_.end()), section_list_.end());
  return int(section_list_.size());
}

std::string TIni::GetSectionName(int index) const {
  return index >= 0 && size_t(index) < section_list_.size() ? std::string(section_list_[size_t(index)])
                                                              : std::string();
}

bool TIni::GetCommon() {
  common_.clear();
  for (const TSection& s : sections_) {
    if (!s.keys || BeforeColon(s.name) != "COMMON") continue;
    // A section "COMMON:X" holds the composite keys "COMMON:X:KEY".
    std::string prefix(s.name.substr(std::min<size_t>(s.name.size(), 7)));
    if (!prefix.empty()) prefix += ':';
    for (uint32_t b = s.first_block; b != kNone; b = blocks_[b].next)
      for (uint32_t i = blocks_[b].begin; i < blocks_[b].end; ++i)
        common_.emplace_back(prefix + std::string(entries_[i].key), entries_[i].value);
  }
  std::sort(common_.begin(), common_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return !common_.empty();
}

std::string TIni::GetCommonKey(int index) const {
  return index >= 0 && size_t(index) < common_.size() ? common_[size_t(index)].first : std::string();
}

std::string TIni::GetCommonValue(int index) const {
  return index >= 0 && size_t(index) < common_.size() ? std::string(common_[size_t(index)].second) : std::string();
}

std::string_view TIni::BlockName(int index) const {
  return index >= 0 && size_t(index) < blocks_.size() ? sections_[blocks_[size_t(index)].section].name
                                                      : std::string_view();
}

std::span<const TIni::TEntry> TIni::BlockKeys(int index) const {
  if (index < 0 || size_t(index) >= blocks_.size()) return {};
  const TBlock& b = blocks_[size_t(index)];
  return std::span<const TEntry>(entries_.data() + b.begin, b.end - b.begin);
}
