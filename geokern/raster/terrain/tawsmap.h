// Terrain tiles (".taws": one degree square of int16 heights behind a
// 140-byte head) and tile lists (".tawses": text lines naming tiles with
// their bounds). The library reads lists, reads tiles and writes heights
// back into existing tiles; it never creates a tile.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geokern/api/bound.h"
#include "geokern/support/mapfile.h"

namespace raster {

// The head of a tile file, little-endian, no padding.
#pragma pack(push, 1)
struct TTawsHead {
  int32_t Format;        // 1
  char Source[32];       // zero-padded; "UNKNOWN" when no source is known
  int32_t FileSize;      // 140 + 2 * N * N
  int32_t FileSize2;     // the same again
  int32_t Zero0;
  int32_t Day;           // 1-31
  int32_t Month;         // 0-11
  int32_t Year;          // year - 1900
  uint8_t Reserved[12];
  int32_t North;         // arc seconds
  int32_t West;
  int32_t South;         // North - 3600
  int32_t East;          // West + 3600
  int32_t Zero1;
  uint8_t Zero2[32];
  int32_t Size;          // N, heights along one side
  int32_t Size2;         // N again
  int32_t MinHeight;
  int32_t MaxHeight;
};
#pragma pack(pop)
static_assert(sizeof(TTawsHead) == 140);

constexpr int16_t kTawsUndefined = 9999;
constexpr int16_t kTawsSea = 9998;
// The largest N a tile may have: its file size must fit the int32 size field.
constexpr int32_t kTawsMaxSize = 32767;

// "E037N56" for the tile whose west edge is at longitude 37 and north edge
// at latitude 56 (whole degrees).
std::string TawsTileName(int32_t westDegrees, int32_t northDegrees);

// One tile file mapped whole for reading and writing: heights written
// through Heights() change the file itself.
class TTawsMap {
 public:
  // Throws a message text: "can't open file" when the file cannot be
  // opened for reading and writing, "Can't open file" when it is missing
  // or empty (it is deleted again, so no empty tile is left behind),
  // "wrong file format" when its head does not fit its size.
  explicit TTawsMap(const std::string& path);
  // A tile read into memory, for storage that cannot be written: heights
  // written through Heights() stay in memory, and the head is not
  // rewritten. Throws "can't open file" when the file cannot be read and
  // "wrong file format" as above.
  struct ReadOnly {};
  TTawsMap(const std::string& path, ReadOnly);
  // A tile read into memory from a file opened for reading and writing, its
  // head's height range brought up to date when it is let go, as the mapped
  // tile's is; the head is rewritten only when the range changed. Throws as
  // the mapped tile does.
  struct Read {};
  TTawsMap(const std::string& path, Read);
  // Rewrites the head's height range, then unmaps and closes the file.
  virtual ~TTawsMap();
  TTawsMap(const TTawsMap&) = delete;
  TTawsMap& operator=(const TTawsMap&) = delete;

  // Recomputes the lowest and highest height of the head: 9998 counts as
  // 0, 9999 and above are skipped; 9999 in both when nothing is left.
  void UpdateMinMax();

  double West() const { return west_; }
  double South() const { return south_; }
  double East() const { return east_; }
  double North() const { return north_; }
  double CellSize() const { return cell_size_; }  // arc seconds
  double MinHeight() const { return min_height_; }
  double MaxHeight() const { return max_height_; }
  int32_t Size() const { return size_; }  // N
  int16_t* Heights() const { return heights_; }  // N * N, north row first
  const std::string& Path() const { return path_; }

 private:
  double west_ = 0, south_ = 0, east_ = 0, north_ = 0;
  double cell_size_ = 0;
  double min_height_ = 0, max_height_ = 0;
  int32_t size_ = 0;
  int16_t* heights_ = nullptr;
  std::string path_;
  std::unique_ptr<support::TFileMap> map_;
  std::vector<int16_t> copy_;  // the heights of a tile read into memory
  std::unique_ptr<sys::File> range_file_;  // where the height range of a tile read (Read) is kept
  // Takes the head's values; false when they do not fit the file's size.
  [[nodiscard]] bool ReadHead(const unsigned char* head, int64_t fileSize);
};

// A tile opened to be read: read into memory, its file opened for reading
// and writing as the tile functions open it (its head's height range kept
// up to date), else, on storage that cannot be written, read only. Nothing
// is mapped: a small tile is read faster than a view is made and let go.
std::unique_ptr<TTawsMap> OpenTawsForReading(const std::string& path);

// A loaded tile list. The sequences run in parallel, index 0 for the first
// entry.
class TMapDatabase {
 public:
  TMapDatabase() = default;
  virtual ~TMapDatabase() = default;

  // False only when the file cannot be opened or reading fails; true with
  // no entry when no line is an entry (a list whose first ten lines hold no
  // entry is not read further).
  [[nodiscard]] bool Load(const std::string& path);
  int32_t GetCount() const { return count_; }
  // The entry's path, put after the list's directory unless it carries a
  // drive letter or starts at the root; without ".taws".
  std::string GetTilePath(int32_t index) const;
  const BOUND& GetBound(int32_t index) const { return bounds_[size_t(index)]; }
  const std::string& GetName(int32_t index) const { return names_[size_t(index)]; }
  const std::string& GetRawPath(int32_t index) const { return paths_[size_t(index)]; }
  void Clear();

 private:
  // Adds the entry of one line when it is one; true when its numbers match.
  [[nodiscard]] bool ParseLine(const std::string& line);

  std::string path_;
  std::vector<std::string> paths_;
  std::vector<std::string> names_;
  std::vector<BOUND> bounds_;
  std::vector<int32_t> numbers_;
  int32_t count_ = 0;
};

}  // namespace raster
