// The library's INI-style parser: sections in square brackets, key = value
// lines, ';' comments. Strict: a repeated section, a repeated key of a
// section or a key line without a key throws DataException.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "geokern/api/support.h"

// A private copy of a memory block, handed out line by line. A zero byte,
// tab, line feed or carriage return ends a line; runs of them are skipped.
class TMemoryList {
 public:
  TMemoryList(const void* data, size_t size);
  virtual ~TMemoryList() = default;
  // The next non-empty line, whole; false at the end of the block.
  bool NextLine(std::string& line);

 private:
  std::string data_;
  size_t pos_ = 0;
};

class TIni {
 public:
  virtual ~TIni() = default;

  // False when the file cannot be opened.
  bool LoadFile(const std::string& path);
  bool LoadMemory(const void* data, size_t size);

  // Section and key are found without regard to the case of a-z.
  std::string GetValue(const std::string& section, const std::string& key, const std::string& def) const;

  // Rebuilds the section list (sections holding keys, in byte order of
  // "SECTION:KEY") and returns its length.
  int GetSections();
  std::string GetSectionName(int index) const;

  // Rebuilds the key and value lists of the section "COMMON"; true when it
  // holds at least one key.
  bool GetCommon();
  int GetCommonCount() const { return int(common_keys_.size()); }
  std::string GetCommonKey(int index) const;
  std::string GetCommonValue(int index) const;

 private:
  struct TLoad;
  void ParseLine(TLoad& load, const std::string& line);

  std::map<std::string, std::string> dict_;
  std::vector<std::string> sections_;
  std::vector<std::string> common_keys_, common_values_;
};
