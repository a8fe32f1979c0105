// Little TIFFs built byte by byte for the TIFF reader's tests: any entries,
// their long values placed behind the directory, the pixels last; and the
// GDAL command-line tools, which some tests use as an independent reader
// and writer.
#pragma once
#include <cstdint>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace ttest {

constexpr uint16_t kShort = 3, kLong = 4, kRational = 5, kDouble = 12;

struct Entry {
  uint16_t tag, type;
  uint32_t count;
  std::string data;  // the values' bytes; inline when at most 4
};

inline std::string Bytes16(std::initializer_list<uint16_t> v) {
  std::string s;
  for (uint16_t x : v) s += char(x & 255), s += char(x >> 8);
  return s;
}
inline std::string Bytes32(std::initializer_list<uint32_t> v) {
  std::string s;
  for (uint32_t x : v) s += Bytes16({uint16_t(x & 0xFFFF)}) + Bytes16({uint16_t(x >> 16)});
  return s;
}
inline std::string BytesD(const std::vector<double>& v) {
  return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 8);
}

// A classic little-endian TIFF of one directory. A 273 entry whose data is
// empty is pointed at the pixels, which follow everything else.
inline std::string BuildTiff(std::vector<Entry> entries, const std::string& pixels) {
  std::map<uint16_t, Entry> sorted;
  for (Entry& e : entries) sorted[e.tag] = e;
  const uint32_t n = uint32_t(sorted.size());
  uint32_t at = 8 + 2 + 12 * n + 4;
  std::string dir, tail;
  for (auto& [tag, e] : sorted)
    if (e.data.size() > 4) at += uint32_t(e.data.size() + (e.data.size() & 1));
  const uint32_t pixAt = at;
  at = 8 + 2 + 12 * n + 4;
  for (auto& [tag, e] : sorted) {
    dir += Bytes16({e.tag, e.type}) + Bytes32({e.count});
    if (e.tag == 273 && e.data.empty()) {
      dir += Bytes32({pixAt});
    } else if (e.data.size() <= 4) {
      dir += e.data + std::string(4 - e.data.size(), '\0');
    } else {
      dir += Bytes32({at});
      tail += e.data;
      if (e.data.size() & 1) tail += '\0';
      at += uint32_t(e.data.size() + (e.data.size() & 1));
    }
  }
  return "II" + Bytes16({42}) + Bytes32({8}) + Bytes16({uint16_t(n)}) + dir + Bytes32({0}) + tail + pixels;
}

// The usual entries of a one-strip W x H image of Spp samples of Bits.
inline std::vector<Entry> Basic(uint32_t w, uint32_t h, uint16_t spp, uint16_t bits, uint16_t photometric) {
  std::vector<Entry> e = {{256, kLong, 1, Bytes32({w})},
                          {257, kLong, 1, Bytes32({h})},
                          {259, kShort, 1, Bytes16({1})},
                          {262, kShort, 1, Bytes16({photometric})},
                          {273, kLong, 1, ""},
                          {277, kShort, 1, Bytes16({spp})},
                          {278, kLong, 1, Bytes32({h})},
                          {279, kLong, 1, Bytes32({w * h * spp * (bits / 8)})}};
  if (spp == 1)
    e.push_back({258, kShort, 1, Bytes16({bits})});
  else
    e.push_back({258, kShort, 3, Bytes16({bits, bits, bits})});
  return e;
}

// Runs Work with the process's file-size limit at Bytes (writes past it
// fail instead of raising SIGXFSZ), then puts the limit back.
template <class F>
auto UnderFileSizeLimit(uint64_t Bytes, F Work) {
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit lim = old;
  lim.rlim_cur = Bytes;
  auto* prev = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &lim);
  auto result = Work();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, prev);
  return result;
}

// The output of a command (stdout only).
inline std::string Run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace ttest
