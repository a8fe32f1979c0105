// TStreams: a file of named binary streams held in memory as an ordered list
// of (name, data) pairs. The four symbol libraries are stored in this form;
// they load it and read streams by index, writers build it and save it.
//
// File: a 16-byte magic, then one record per stream up to the end of the
// file: int32 name length (with its zero byte), the name, int32 data size,
// the data. No count field: the records run to the end of the file, and a
// record with an empty name ends the container.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The stream layer's errors: a read past the end of the data, a file that
// cannot be created, an index outside the list.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TStreams {
 public:
  TStreams();
  ~TStreams();
  TStreams(const TStreams&) = delete;
  TStreams& operator=(const TStreams&) = delete;

  // Appends the streams of the file. False when the file cannot be read,
  // does not start with the magic or holds no stream. A record cut short,
  // or one whose length fields are negative or run past the file's end,
  // raises EStreamError; the streams before it stay.
  [[nodiscard]] bool Load(const std::string& FileName);
  // Writes the whole container; always true (the result reports nothing):
  // EStreamError when the file cannot be created or written.
  [[nodiscard]] bool Save(const std::string& FileName) const;

  void Clear();
  void Delete(int32_t idx);
  // A new empty stream under the name; the container keeps owning it.
  std::string* Add(const std::string& name);
  std::string* Insert(const std::string& name, int32_t idx);
  void Exchange(int32_t idx1, int32_t idx2);
  void Move(int32_t idx1, int32_t idx2);
  // The first entry whose name equals `name`, letters A-Z compared without
  // regard to case; -1 when none.
  int32_t FindByName(const std::string& name) const;
  std::string* GetStream(int32_t idx) const;
  std::string GetName(int32_t idx) const;
  void SetName(int32_t idx, const std::string& name);
  int32_t Count() const { return int32_t(FNames.size()); }

  static const uint8_t kMagic[16];

 private:
  void CheckIndex(int32_t idx) const;
  std::vector<std::unique_ptr<std::string>> FStreams;
  std::vector<std::string> FNames;
};
