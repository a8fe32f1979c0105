// Programs of the lock's own code that a test starts, steps and kills: a
// small program (tests/lock_steps.cpp) forks them on command, each another
// process holding and letting go locks as the program does. A test program
// that uses it is built with LS_LOCK_STEPS_PROGRAM naming it.
#pragma once
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace lockSteps {

// A program's answers to a step: taken, taken again, busy, unsure (a holder
// that cannot be judged), stopped in the making of a lock file.
inline constexpr char kTaken = 't', kAgain = 'a', kBusy = 'b', kUnsure = 's', kStopped = 'p';

// The small program that starts and kills programs running the lock's own
// code on one kind of file system (tests/lock_steps.cpp), and the steps it
// runs them through.
class TStarter {
 public:
  // Kind as the program takes it; Preload: a shared object it runs under.
  TStarter(const std::string& Kind, const std::string& File, const std::string& Lock, const char* Preload) {
    int s[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s) != 0) return;
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0) env.emplace_back(*e);
    if (Preload != nullptr) env.push_back(std::string("LD_PRELOAD=") + Preload);
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = LS_LOCK_STEPS_PROGRAM, kind = Kind, file = File, lock = Lock;
    char* argv[] = {program.data(), kind.data(), file.data(), lock.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, s[1], 0);
    if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(s[1]);
    sock_ = s[0];
  }
  ~TStarter() {
    if (sock_ >= 0) close(sock_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // A program started: its id and pipe ends.
  [[nodiscard]] bool Fork(pid_t& Pid, int& To, int& From) {
    const char op = 'F';
    if (pid_ <= 0 || write(sock_, &op, 1) != 1) return false;
    char data[1 + sizeof(pid_t)];
    struct iovec iov = {data, sizeof data};
    alignas(struct cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    if (recvmsg(sock_, &msg, MSG_CMSG_CLOEXEC) != ssize_t(sizeof data) || data[0] != 'f') return false;
    const struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
    if (c == nullptr || c->cmsg_type != SCM_RIGHTS || c->cmsg_len != CMSG_LEN(2 * sizeof(int))) return false;
    int fds[2];
    std::memcpy(fds, CMSG_DATA(c), sizeof fds);
    std::memcpy(&Pid, data + 1, sizeof Pid);
    To = fds[0];
    From = fds[1];
    return true;
  }
  // The program Pid killed, and ended: the system has let its locks go.
  [[nodiscard]] bool Kill(pid_t Pid) {
    char op[1 + sizeof(pid_t)];
    op[0] = 'K';
    std::memcpy(op + 1, &Pid, sizeof Pid);
    char r = 0;
    return write(sock_, op, sizeof op) == ssize_t(sizeof op) && read(sock_, &r, 1) == 1 && r == 'k';
  }

 private:
  pid_t pid_ = -1;
  int sock_ = -1;
};

// Sends a step to the program whose pipes are To and From; its answer, 0
// where it gave none.
inline char Step(int To, int From, char Op) {
  char r = 0;
  if (write(To, &Op, 1) != 1 || read(From, &r, 1) != 1) return 0;
  return r;
}

}  // namespace lockSteps
