#include "platform/sys/mapguard.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace sys::mapguard {

namespace {

// More views than this are mapped at once only by programs far beyond ours
// (each raster handle, map stream and whole-file reader holds one or a few).
constexpr int kSlots = 4096;

// Read by the signal handler, so only lock-free atomics.
struct TSlot {
  std::atomic<bool> used{false};
  std::atomic<uintptr_t> begin{0}, end{0};
  std::atomic<bool> cut{false};
  std::atomic<bool> writable{false};
  // The file: its descriptor, the offset of the range's first byte, and
  // who it is (a descriptor closed and taken again names another file).
  std::atomic<int> fd{-1};
  std::atomic<int64_t> offset{0};
  std::atomic<uint64_t> dev{0}, ino{0};
};
static_assert(std::atomic<uintptr_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<int64_t>::is_always_lock_free && std::atomic<uint64_t>::is_always_lock_free);

TSlot gSlots[kSlots];
std::atomic<int> gHint{0};
struct sigaction gBefore;
std::once_flag gInstalled;
uintptr_t gPage = 4096;  // taken at the install: the handler asks nothing it need not

void OnBusError(int Sig, siginfo_t* Info, void* Context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(Info->si_addr);
  // A file cut short under a mapping, and a page the file system refuses,
  // give BUS_ADRERR; hardware memory errors and the like are not ours.
  const int savedErrno = errno;
  if (Info->si_code == BUS_ADRERR) {
    for (TSlot& s : gSlots) {
      if (!s.used.load(std::memory_order_acquire)) continue;
      const uintptr_t begin = s.begin.load(std::memory_order_acquire);
      if (at < begin || at >= s.end.load(std::memory_order_acquire)) continue;
      const uintptr_t page = gPage;
      const uintptr_t first = at & ~(page - 1);
      // The very file the view shows, as it is now. (Views start on a page.)
      struct stat st;
      const int fd = s.fd.load(std::memory_order_acquire);
      if (::fstat(fd, &st) != 0 || uint64_t(st.st_dev) != s.dev.load(std::memory_order_acquire) ||
          uint64_t(st.st_ino) != s.ino.load(std::memory_order_acquire))
        break;
      const int64_t from = s.offset.load(std::memory_order_acquire) + int64_t(first - begin);
      // A page inside the file faults only when the file system cannot give
      // it (no block for a write, a file made immutable, an input error):
      // taken over for a writable view, whose owner learns of it from the
      // mark; a read-only view's is not ours.
      const bool inside = from < int64_t(st.st_size);
      if (inside && !s.writable.load(std::memory_order_acquire)) break;
      // The faulting access is repeated on return and meets the page put
      // there: zeros past the end, the file's bytes inside it.
      void* p = reinterpret_cast<void*>(first);
      if (::mmap(p, page, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED) break;
      if (inside) {
        const size_t want = size_t(std::min<int64_t>(int64_t(page), int64_t(st.st_size) - from));
        for (size_t done = 0; done < want;) {
          const ssize_t r = ::pread(fd, static_cast<char*>(p) + done, want - done, off_t(from + int64_t(done)));
          if (r < 0 && errno == EINTR) continue;
          if (r <= 0) break;  // what cannot be read stays zeros
          done += size_t(r);
        }
      }
      s.cut.store(true, std::memory_order_release);
      errno = savedErrno;
      return;
    }
  }
  if ((gBefore.sa_flags & SA_SIGINFO) != 0 && gBefore.sa_sigaction != nullptr) {
    gBefore.sa_sigaction(Sig, Info, Context);
    return;
  }
  if (gBefore.sa_handler != SIG_DFL && gBefore.sa_handler != SIG_IGN) {
    gBefore.sa_handler(Sig);
    return;
  }
  // The access is repeated on return and now ends the process as before.
  ::signal(SIGBUS, SIG_DFL);
}

void Install() {
  gPage = uintptr_t(::sysconf(_SC_PAGESIZE));
  struct sigaction sa {};
  sa.sa_sigaction = OnBusError;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  if (::sigaction(SIGBUS, &sa, &gBefore) != 0) gBefore = {};
}

}  // namespace

int Register(const void* Data, size_t Size, int Fd, int64_t Offset, bool Writable) {
  std::call_once(gInstalled, Install);
  struct stat st;
  if (::fstat(Fd, &st) != 0) return -1;
  const int start = gHint.load(std::memory_order_relaxed);
  for (int k = 0; k < kSlots; ++k) {
    const int i = (start + k) % kSlots;
    TSlot& s = gSlots[i];
    bool free = false;
    if (!s.used.compare_exchange_strong(free, true, std::memory_order_acq_rel)) continue;
    s.cut.store(false, std::memory_order_relaxed);
    s.writable.store(Writable, std::memory_order_relaxed);
    s.fd.store(Fd, std::memory_order_relaxed);
    s.offset.store(Offset, std::memory_order_relaxed);
    s.dev.store(uint64_t(st.st_dev), std::memory_order_relaxed);
    s.ino.store(uint64_t(st.st_ino), std::memory_order_relaxed);
    s.begin.store(reinterpret_cast<uintptr_t>(Data), std::memory_order_release);
    s.end.store(reinterpret_cast<uintptr_t>(Data) + Size, std::memory_order_release);
    gHint.store((i + 1) % kSlots, std::memory_order_relaxed);
    return i;
  }
  return -1;
}

void Release(int Slot) {
  if (Slot < 0 || Slot >= kSlots) return;
  TSlot& s = gSlots[Slot];
  s.end.store(0, std::memory_order_release);
  s.begin.store(0, std::memory_order_release);
  s.used.store(false, std::memory_order_release);
}

bool Cut(int Slot) { return Slot >= 0 && Slot < kSlots && gSlots[Slot].cut.load(std::memory_order_acquire); }

}  // namespace sys::mapguard
