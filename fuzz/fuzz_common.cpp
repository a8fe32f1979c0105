#include "fuzz_common.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
    // Every input is written as a file before it is read: on a disk file
    // system each rewrite costs block allocation, a discard and a flush on
    // close, far more than the reader's work, so the files live in memory
    // (/dev/shm) unless TMPDIR says otherwise.
    const char* base = std::getenv("TMPDIR");
    std::string dir = base && *base ? base : access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = dir + "/ls_fuzz_XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    Dir() = tmpl;
    std::atexit(RemoveDir);
  }
  return Dir() + "/" + name;
}

bool Put(const std::string& path, const void* data, size_t size) {
  // Straight system calls: a stdio stream would take a fresh buffer from
  // the sanitizer's heap for every file of every input.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  bool ok = true;
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n, size -= size_t(n);
  }
  return ::close(fd) == 0 && ok;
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
