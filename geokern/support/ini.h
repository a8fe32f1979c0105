// The library's INI-style parser: sections in square brackets, key = value
// lines, ';' comments. Strict: a repeated section, a repeated key of a
// section or a key line without a key throws DataException.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "geokern/api/support.h"

// A private copy of a memory block, handed out line by line. A zero byte,
// tab, line feed or carriage return ends a line; runs of them are skipped.
class TMemoryList {
 public:
  TMemoryList(const void* data, size_t size);
  virtual ~TMemoryList() = default;
  // The next non-empty line, whole; false at the end of the block.
  [[nodiscard]] bool NextLine(std::string& line);

 private:
  std::string data_;
  size_t pos_ = 0;
};

// The dictionary is keyed by "SECTION:KEY", both upper-cased in a to z. It
// keeps the loaded texts whole and refers into them: names are upper-cased
// in place, values are the bytes as they stood. Lookups go through a hash of
// section names and, within a section, its keys (hashed once the section is
// large), so a load costs one pass over the text.
class TIni {
 public:
  // One key line: the key name upper-cased and the value as written.
  struct TEntry {
    std::string_view key;
    std::string_view value;
  };

  TIni() = default;
  TIni(const TIni&) = delete;
  TIni& operator=(const TIni&) = delete;
  virtual ~TIni();

  // False when the file cannot be opened.
  [[nodiscard]] bool LoadFile(const std::string& path);
  [[nodiscard]] bool LoadMemory(const void* data, size_t size);

  // Section and key are found without regard to the case of a-z.
  std::string GetValue(const std::string& section, const std::string& key, const std::string& def) const;

  // Rebuilds the section list (sections holding keys, in byte order of
  // "SECTION:KEY", each name cut at its first ':') and returns its length.
  int GetSections();
  std::string GetSectionName(int index) const;

  // Rebuilds the key and value lists of the section "COMMON"; true when it
  // holds at least one key.
  [[nodiscard]] bool GetCommon();
  int GetCommonCount() const { return int(common_.size()); }
  std::string GetCommonKey(int index) const;
  std::string GetCommonValue(int index) const;

  // The sections as their headers stood in the texts, load after load,
  // each with the keys that followed it in the order of the text. Sections
  // that got no key are left out. For readers that take every key once.
  int BlockCount() const { return int(blocks_.size()); }
  std::string_view BlockName(int index) const;
  std::span<const TEntry> BlockKeys(int index) const;

  // The longest line of the loads, in bytes, with lines split as the
  // source splits them (a file at CR and LF, memory also at tabs and
  // zero bytes); lines that end a load with an error are counted too.
  size_t LongestLine() const { return longest_line_; }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct TSection {
    std::string_view name;
    uint64_t hash = 0;
    uint32_t first_block = kNone;
    uint32_t last_block = kNone;
    uint32_t keys = 0;
    uint32_t load = 0;   // the last load whose text had this header
    bool big = false;    // its keys are in the key hash
  };
  struct TBlock {
    uint32_t section;
    uint32_t begin, end;  // entries
    uint32_t next;        // the section's block of a later load
  };
  struct TLoad;

  void Parse(char* text, size_t size, bool from_file);
  void ParseLine(TLoad& load, char* b, char* e);
  void BeginSection(TLoad& load, std::string_view name);
  void AddEntry(TLoad& load, std::string_view key, std::string_view value, bool key_colon);

  uint32_t FindSection(std::string_view name, uint64_t hash) const;
  uint32_t AddSection(std::string_view name, uint64_t hash);
  void SizeSectionSlots(size_t sections);
  uint32_t FindKey(uint32_t section, std::string_view key) const;
  uint32_t FindComposite(std::string_view composite) const;
  void IndexKey(uint32_t section, uint32_t entry);
  void MakeBig(uint32_t section);

  std::vector<std::unique_ptr<char[]>> texts_;
  std::vector<TEntry> entries_;
  std::vector<TBlock> blocks_;
  std::vector<TSection> sections_;
  // Slot = (section + 1, high half of its hash); section 0 when free.
  std::vector<std::pair<uint32_t, uint32_t>> section_slots_;
  // Keys of large sections: slot = (section, entry + 1), entry 0 when free.
  std::vector<std::pair<uint32_t, uint32_t>> key_slots_;
  size_t key_count_ = 0;
  uint32_t loads_ = 0;
  size_t longest_line_ = 0;

  std::vector<std::string_view> section_list_;
  std::vector<std::pair<std::string, std::string_view>> common_;
};
