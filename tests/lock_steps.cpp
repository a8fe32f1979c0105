// The programs of the lock's protocol test (platform/sys/lock_protocol_test.cpp):
// the lock's own code, platform/sys/filelock.cpp, compiled into a small
// program without the sanitizers' run-time, so that a program of the walk
// costs the fork of a small process and not the start of the sanitised test
// program (the other tests run the same code under the sanitizers).
//
//   ls_lock_steps KIND FILE LOCK    (standard input: a socket to the test)
//
// KIND: local, share or nolocks (the kind the lock is told through
// FileSystemKindHook, as the tests tell it), or system (the system's
// answer: for a preloaded object that makes every lock each computer's own).
// It starts and ends programs on the test's command:
//   'F'        forks a program; answers 'f', its id (a pid_t) and its two
//              pipe ends (to it, from it) passed with the message;
//   'K' + id   kills that program and waits for its end, by which the
//              system has let its locks go; answers 'k'.
// A program runs the steps sent on its pipe, answering each with one byte
// (see kAnswers below): 'T' take, 'Y' take over what the last take found
// (the person said its holder's program is closed), 'M' mark, 'R' let go;
// 'C' or 'c': from now on a maker stops at a claim too, or not.
// A maker stops between the create of a lock file (or of a claim of one)
// and the write of its holder, says 'p', and goes on at the next byte.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sys/filelock.h"

namespace {

sys::FileSystemKind gKind = sys::FileSystemKind::Local;
sys::FileSystemKind SaidKind(const std::string&) { return gKind; }

int gIn = -1, gOut = -1;
std::string gLock;

char Answer(sys::FileLock::Result R) {
  switch (R) {
    case sys::FileLock::Result::Taken: return 't';
    case sys::FileLock::Result::Again: return 'a';
    case sys::FileLock::Result::Busy: return 'b';
    case sys::FileLock::Result::Missing: return 'm';
    case sys::FileLock::Result::Unavailable: return 'u';
    case sys::FileLock::Result::Unsure: return 's';
  }
  return '?';
}

bool gClaimStops = true;  // a maker of a claim stops too

void StopAtMade(sys::LockFileStep Step, const std::string& Path) {
  if (Step != sys::LockFileStep::Made || Path.compare(0, gLock.size(), gLock) != 0) return;
  if (!gClaimStops && Path != gLock) return;
  char c = 'p';
  if (write(gOut, &c, 1) != 1) _exit(1);
  if (read(gIn, &c, 1) != 1) _exit(1);  // any byte: go on
}

[[noreturn]] void RunProgram(const std::string& File) {
  sys::LockFileHook = StopAtMade;
  sys::FileLock l;
  for (char op; read(gIn, &op, 1) == 1;) {
    char r = '?';
    switch (op) {
      case 'T': r = Answer(l.Take(File, gLock)); break;
      case 'Y': {
        const sys::LockFound gone = l.Found();
        r = Answer(l.TakeOver(File, gLock, gone));
        break;
      }
      case 'M': r = Answer(l.Mark()); break;
      case 'R':
        l.Release();
        r = 'r';
        break;
      case 'C':
      case 'c':
        gClaimStops = op == 'C';
        r = op;
        break;
    }
    if (write(gOut, &r, 1) != 1) break;
  }
  _exit(0);
}

bool ReadAll(int Fd, void* To, size_t N) {
  auto* p = static_cast<char*>(To);
  while (N > 0) {
    const ssize_t n = read(Fd, p, N);
    if (n <= 0) return false;
    p += n;
    N -= size_t(n);
  }
  return true;
}

// A program started ahead, its pipe ends kept until the test asks for it.
struct TSpare {
  pid_t Pid;
  int To, From;
};
std::vector<TSpare> gSpares;
// Spares kept: a fork and a program's first steps cost milliseconds (its
// pages copied and faulted in), spent while the test walks with others.
constexpr size_t kSpares = 4;
std::string gWarm;  // a folder of its own where a spare makes its first steps

// Forks a program, which makes its first steps on a map of its own folder
// (so that its first steps in the walk cost what the others do) and then
// waits for the test's.
bool Spawn(int Sock, const std::string& File) {
  int to[2], from[2];
  if (pipe(to) != 0 || pipe(from) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    close(Sock);
    close(to[1]);
    close(from[0]);
    for (const TSpare& s : gSpares) {
      close(s.To);
      close(s.From);
    }
    {
      sys::FileLock warm;
      const std::string map = gWarm + "/w" + std::to_string(getpid()) + ".sf";
      const int fd = open(map.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd >= 0) close(fd);
      if (warm.Take(map, map + ".lock~") == sys::FileLock::Result::Taken) (void)warm.Mark();
      warm.Release();
      unlink(map.c_str());
    }
    gIn = to[0];
    gOut = from[1];
    RunProgram(File);
  }
  close(to[0]);
  close(from[1]);
  gSpares.push_back({pid, to[1], from[0]});
  return true;
}

// Passes a spare's id and pipe ends to the test.
bool Hand(int Sock) {
  const TSpare spare = gSpares.front();
  gSpares.erase(gSpares.begin());
  char data[1 + sizeof(pid_t)];
  data[0] = 'f';
  std::memcpy(data + 1, &spare.Pid, sizeof spare.Pid);
  struct iovec iov = {data, sizeof data};
  alignas(struct cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
  struct msghdr msg = {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(2 * sizeof(int));
  const int fds[2] = {spare.To, spare.From};
  std::memcpy(CMSG_DATA(c), fds, sizeof fds);
  const bool sent = sendmsg(Sock, &msg, 0) == ssize_t(sizeof data);
  close(spare.To);
  close(spare.From);
  return sent;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string kind = argv[1];
  if (kind != "system") {
    gKind = kind == "share"     ? sys::FileSystemKind::Share
            : kind == "nolocks" ? sys::FileSystemKind::NoLocks
                                : sys::FileSystemKind::Local;
    sys::FileSystemKindHook = SaidKind;
  }
  const std::string file = argv[2];
  gLock = argv[3];
  gWarm = file.substr(0, file.find_last_of('/')) + ".warm";
  mkdir(gWarm.c_str(), 0755);
  const int sock = 0;
  for (;;) {
    // Spares made while the test has nothing to ask.
    struct pollfd ask = {sock, POLLIN, 0};
    if (gSpares.size() < kSpares && poll(&ask, 1, 0) == 0) {
      if (!Spawn(sock, file)) break;
      continue;
    }
    char op;
    if (!ReadAll(sock, &op, 1)) break;
    // Programs that ended by themselves (their pipe closed).
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    if (op == 'F') {
      if ((gSpares.empty() && !Spawn(sock, file)) || !Hand(sock)) break;
    } else if (op == 'K') {
      pid_t pid = 0;
      if (!ReadAll(sock, &pid, sizeof pid)) break;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      const char r = 'k';
      if (write(sock, &r, 1) != 1) break;
    } else {
      break;
    }
  }
  // The test went: its programs and spares end at their pipes' close.
  for (const TSpare& s : gSpares) {
    close(s.To);
    close(s.From);
  }
  while (wait(nullptr) > 0) {
  }
  rmdir(gWarm.c_str());
  return 0;
}
