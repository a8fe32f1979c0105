#include "fuzz_common.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fuzz {
namespace {

std::string& Dir() {
  static std::string dir;
  return dir;
}

void RemoveDir() {
  std::error_code ec;
  if (!Dir().empty()) std::filesystem::remove_all(Dir(), ec);
}

}  // namespace

std::string Path(const std::string& name) {
  if (Dir().empty()) {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/ls_fuzz_XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    Dir() = tmpl;
    std::atexit(RemoveDir);
  }
  return Dir() + "/" + name;
}

bool Put(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace fuzz

// With LS_FUZZ_SEEDS set, the target writes its seeds there and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* out = std::getenv("LS_FUZZ_SEEDS")) {
    std::filesystem::create_directories(out);
    int k = 0;
    for (const std::string& s : fuzz::Seeds())
      if (!fuzz::Put(std::string(out) + "/seed" + std::to_string(k++), s)) std::exit(1);
    std::printf("%d seeds written to %s\n", k, out);
    std::exit(0);
  }
  return 0;
}
