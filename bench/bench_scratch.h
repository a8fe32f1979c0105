// The side of the square rasters of the raster benchmarks (LS_BENCH_SIZE,
// default 10000) and a scratch folder of their files under the system's
// temporary folder.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchscratch {

inline int32_t Side() {
  const char* s = std::getenv("LS_BENCH_SIZE");
  return s != nullptr && std::atoi(s) > 16 ? std::atoi(s) : 10000;
}

inline std::string Folder(const std::string& Name) {
  const std::string p = std::filesystem::temp_directory_path().string() + "/" + Name;
  std::filesystem::create_directories(p);
  return p;
}

}  // namespace benchscratch
