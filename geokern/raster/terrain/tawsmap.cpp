#include "geokern/raster/terrain/tawsmap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geokern/support/utils.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace raster {

namespace {

const char* const kMissingTile = "Can't open file";
const char* const kWrongFormat = "wrong file format";
const char* const kCantOpenTile = "can't open file";
// The longest line of a tile list: far beyond any path and name, yet a
// binary file without line ends is not read whole as one line.
constexpr size_t kMaxListLine = size_t(1) << 20;

int32_t LoadLe32(const unsigned char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void StoreLe32(unsigned char* p, int32_t v) { std::memcpy(p, &v, 4); }

// The next token of text from pos as strtok cuts it: delimiters before it
// are skipped, the one after it is passed. Empty when none is left.
std::string NextToken(const std::string& text, size_t& pos, const char* delimiters) {
  size_t start = text.find_first_not_of(delimiters, pos);
  if (start == std::string::npos) {
    pos = text.size();
    return {};
  }
  size_t end = text.find_first_of(delimiters, start);
  if (end == std::string::npos) end = text.size();
  pos = end < text.size() ? end + 1 : end;
  return text.substr(start, end - start);
}

}  // namespace

std::string TawsTileName(int32_t westDegrees, int32_t northDegrees) {
  char name[32];
  std::snprintf(name, sizeof name, "%c%03d%c%02d", westDegrees >= 0 ? 'E' : 'W', std::abs(westDegrees),
                northDegrees > 0 ? 'N' : 'S', std::abs(northDegrees));
  return name;
}

bool TTawsMap::ReadHead(const unsigned char* head, int64_t fileSize) {
  if (fileSize < int64_t(sizeof(TTawsHead)) || LoadLe32(head + offsetof(TTawsHead, FileSize)) != fileSize)
    return false;
  // The heights are addressed by N alone: an N that does not fill the file
  // exactly would reach past it, and below 2 there is no cell size.
  const int32_t n = LoadLe32(head + offsetof(TTawsHead, Size));
  if (n < 2 || n > kTawsMaxSize || int64_t(sizeof(TTawsHead)) + 2 * int64_t(n) * n != fileSize) return false;
  west_ = LoadLe32(head + offsetof(TTawsHead, West));
  south_ = LoadLe32(head + offsetof(TTawsHead, South));
  east_ = LoadLe32(head + offsetof(TTawsHead, East));
  north_ = LoadLe32(head + offsetof(TTawsHead, North));
  size_ = n;
  min_height_ = LoadLe32(head + offsetof(TTawsHead, MinHeight));
  max_height_ = LoadLe32(head + offsetof(TTawsHead, MaxHeight));
  cell_size_ = 3600.0 / double(uint32_t(n - 1));
  return true;
}

TTawsMap::TTawsMap(const std::string& path) : path_(path) {
  map_ = std::make_unique<support::TFileMap>(path);
  const int64_t fileSize = map_->Size();
  if (fileSize == 0) {
    map_.reset();
    (void)sys::DeleteFile(path);  // best effort: an empty tile is missing either way
    throw kMissingTile;
  }
  if (!ReadHead(map_->Data(), fileSize)) throw kWrongFormat;
  heights_ = reinterpret_cast<int16_t*>(map_->Data() + sizeof(TTawsHead));
}

TTawsMap::TTawsMap(const std::string& path, ReadOnly) : path_(path) {
  sys::File f;
  if (!f.Open(path, sys::File::kRead)) throw kCantOpenTile;
  const int64_t fileSize = f.Size();
  if (fileSize <= 0) throw kMissingTile;
  unsigned char head[sizeof(TTawsHead)];
  if (fileSize < int64_t(sizeof head) || f.ReadAt(0, head, sizeof head) != int64_t(sizeof head) ||
      !ReadHead(head, fileSize))
    throw kWrongFormat;
  copy_.resize(size_t(size_) * size_t(size_));
  const int64_t bytes = int64_t(copy_.size()) * 2;
  if (f.ReadAt(sizeof head, copy_.data(), size_t(bytes)) != bytes) throw kWrongFormat;
  heights_ = copy_.data();
}

TTawsMap::TTawsMap(const std::string& path, Read) : path_(path) {
  auto f = std::make_unique<sys::File>();
  if (!f->Open(path, sys::File::kReadWrite)) throw kCantOpenTile;
  const int64_t fileSize = f->Size();
  if (fileSize < 0) throw kCantOpenTile;
  if (fileSize == 0) {
    // No empty tile is left behind.
    f.reset();
    (void)sys::DeleteFile(path);  // one that stays is found empty, and missing, again
    throw kMissingTile;
  }
  unsigned char head[sizeof(TTawsHead)];
  if (fileSize < int64_t(sizeof head) || f->ReadAt(0, head, sizeof head) != int64_t(sizeof head) ||
      !ReadHead(head, fileSize))
    throw kWrongFormat;
  copy_.resize(size_t(size_) * size_t(size_));
  const int64_t bytes = int64_t(copy_.size()) * 2;
  if (f->ReadAt(sizeof head, copy_.data(), size_t(bytes)) != bytes) throw kWrongFormat;
  heights_ = copy_.data();
  range_file_ = std::move(f);
}

std::unique_ptr<TTawsMap> OpenTawsForReading(const std::string& path) {
  try {
    return std::make_unique<TTawsMap>(path, TTawsMap::Read{});
  } catch (...) {
    // A missing tile is told as missing (an empty one is deleted); a tile
    // that exists but cannot be opened for writing is read whole.
    if (!sys::FileExists(path)) throw kMissingTile;
  }
  return std::make_unique<TTawsMap>(path, TTawsMap::ReadOnly{});
}

TTawsMap::~TTawsMap() {
  if (heights_ && (map_ || range_file_)) UpdateMinMax();
}

void TTawsMap::UpdateMinMax() {
  int32_t lowest = kTawsUndefined, highest = kTawsUndefined;
  bool any = false;
  const int64_t count = int64_t(size_) * size_;
  for (int64_t i = 0; i < count; ++i) {
    int16_t h;
    std::memcpy(&h, heights_ + i, 2);
    if (h == kTawsSea) h = 0;
    else if (h >= kTawsUndefined) continue;
    if (!any) {
      lowest = highest = h;
      any = true;
    } else {
      lowest = std::min<int32_t>(lowest, h);
      highest = std::max<int32_t>(highest, h);
    }
  }
  if (map_) {  // a tile read only keeps its file as it is
    unsigned char* head = map_->Data();
    StoreLe32(head + offsetof(TTawsHead, MinHeight), lowest);
    StoreLe32(head + offsetof(TTawsHead, MaxHeight), highest);
  } else if (range_file_ && (lowest != min_height_ || highest != max_height_)) {
    unsigned char range[8];
    StoreLe32(range, lowest);
    StoreLe32(range + 4, highest);
    static_assert(offsetof(TTawsHead, MaxHeight) == offsetof(TTawsHead, MinHeight) + 4);
    // A destructor has no one to tell; the heights themselves are untouched.
    (void)range_file_->WriteAt(offsetof(TTawsHead, MinHeight), range, sizeof range);
  }
  min_height_ = lowest;
  max_height_ = highest;
}

void TMapDatabase::Clear() {
  paths_.clear();
  names_.clear();
  bounds_.clear();
  numbers_.clear();
  count_ = 0;
}

bool TMapDatabase::ParseLine(const std::string& line) {
  int number = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (std::sscanf(line.c_str(), "%i, %f, %f, %f, %f", &number, &x1, &y1, &x2, &y2) != 5) return false;
  size_t pos = 0;
  std::string path;
  for (int i = 0; i < 6; ++i) path = NextToken(line, pos, ",\\\r\n");
  if (path.empty()) return true;
  std::string name = NextToken(line, pos, ",\r\n");
  if (name.empty()) name = support::SplitPath(path).name;
  ++count_;
  numbers_.push_back(count_);
  bounds_.push_back(BOUND{std::min<double>(x1, x2), std::min<double>(y1, y2), std::max<double>(x1, x2),
                          std::max<double>(y1, y2)});
  names_.push_back(name);
  paths_.push_back(path);
  return true;
}

bool TMapDatabase::Load(const std::string& path) {
  Clear();
  FILE* f = std::fopen(sys::ToSystemPath(path).c_str(), "rb");
  if (!f) return false;
  // The stream reads through a buffer on the stack, not one of its own
  // from the heap: a list is opened for every raster, transform and DEM
  // made of it.
  char buffer[4096];
  std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
  // A raster file is no list (a transformed raster is asked for one first):
  // its cells, read as text, could pass for entries.
  char code[8];
  if (std::fread(code, 1, sizeof code, f) == sizeof code && std::memcmp(code, "_raster_", sizeof code) == 0) {
    std::fclose(f);
    return false;
  }
  std::rewind(f);
  path_ = path;
  // Any file that is no raster is tried as a list, so a line is read only up
  // to a length no entry comes near: a longer one (a binary file without
  // line ends) means the file is no list, and is not held in memory whole.
  // A line is never cut in pieces: a tail would be parsed as a line of its own.
  std::string line;
  int64_t lines = 0, matching = 0;
  bool ok = true;
  for (int c = 0; c != EOF;) {
    line.clear();
    while ((c = std::getc(f)) != EOF) {
      line.push_back(char(c));
      if (c == '\n') break;
      if (line.size() >= kMaxListLine) {
        ok = false;
        break;
      }
    }
    if (!ok || std::ferror(f)) {
      ok = false;
      break;
    }
    if (line.empty()) break;
    ++lines;
    if (lines == 11 && matching == 0) break;
    if (ParseLine(line)) ++matching;
  }
  std::fclose(f);
  if (!ok) Clear();
  return ok;
}

std::string TMapDatabase::GetTilePath(int32_t index) const {
  const std::string& p = paths_[size_t(index)];
  if (!support::GetFileDrive(p).empty() || (!p.empty() && p[0] == '/')) return p;
  // A list named without a directory lies in the current one, not at the
  // root.
  return support::GetFileDir(support::GetAbsolutePath(path_)) + p;
}

}  // namespace raster
