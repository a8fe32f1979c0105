// The kill table (kill_table_fixture.h): every case of the refused-write table
// run again as a driver of killed children, two at a time; each must pass.
#include "kill_table_fixture.h"

#include <cstdio>
#include <sstream>

namespace {

constexpr size_t kDriversAtOnce = 2;

// The zygote (kill_table_fixture.h): before the first case runs, it forks a
// child for each request and sends back its wait status; the child takes
// the request's row and goes on into the case.
class TZygoteLoop : public ::testing::Environment {
 public:
  void SetUp() override {
    if (killtable::Mode() != killtable::TMode::Zygote) return;
    std::string line;
    for (char c = 0; read(killtable::kRequestFd, &c, 1) == 1;) {
      if (c != '\n') {
        line += c;
        continue;
      }
      std::vector<std::string> f;
      for (size_t at = 0;;) {
        const size_t tab = line.find('\t', at);
        f.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
      }
      line.clear();
      if (f.size() != 4) _exit(2);
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid == 0) {
        close(killtable::kRequestFd);
        close(killtable::kAnswerFd);
        const int out = open(f[3].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(2);
        setenv("LS_KILLTABLE", "child", 1);
        setenv("LS_KILLTABLE_ROW", f[0].c_str(), 1);
        setenv("LS_KILLTABLE_STEP", f[1].c_str(), 1);
        setenv("LS_KILLTABLE_REPORT", f[2].c_str(), 1);
        return;
      }
      const std::string status = std::to_string(pid > 0 ? killtable::Wait(pid) : -1) + "\n";
      if (write(killtable::kAnswerFd, status.data(), status.size()) != ssize_t(status.size())) _exit(2);
    }
    _exit(0);
  }
};
::testing::Environment* const zygoteLoop = ::testing::AddGlobalTestEnvironment(new TZygoteLoop);

// The cases of the refused-write table, as filters.
std::vector<std::string> RefusedCases(const std::string& Folder) {
  const std::string out = Folder + "/list";
  const pid_t pid = killtable::Start("*Refused.*", {}, out, {"--gtest_list_tests"});
  std::vector<std::string> cases;
  if (pid <= 0 || killtable::Wait(pid) != 0) return cases;
  std::string text;
  if (!sys::ReadWholeFile(out, text)) return cases;
  std::istringstream in(text);
  std::string line, suite;
  while (std::getline(in, line)) {
    if (line.empty() || line.find("Running main") != std::string::npos) continue;
    if (line[0] != ' ') {
      suite = line.substr(0, line.find(' '));
    } else {
      const std::string name = line.substr(2, line.find_first_of(" #", 2) - 2);
      cases.push_back(suite + name);
    }
  }
  return cases;
}

TEST(KillTable, CommandsThatChangeAnOpenMap) {
  const std::string root = sys::TempDir() + "/ls_kill_" + std::to_string(::getpid());
  std::filesystem::remove_all(root);
  ASSERT_TRUE(sys::CreateDir(root));
  const std::vector<std::string> cases = RefusedCases(root);
  ASSERT_FALSE(cases.empty()) << "the refused-write table's cases cannot be listed";
  struct TDriver {
    std::string Case, Log;
    pid_t Pid;
  };
  std::vector<TDriver> running;
  auto finish = [&](const TDriver& d) {
    const int status = killtable::Wait(d.Pid);
    std::string said;
    EXPECT_TRUE(sys::ReadWholeFile(d.Log, said));
    // What the driver says of each row, and all of it when it failed.
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);)
      if (line.find(" killed ") != std::string::npos || line.find("changes no open map") != std::string::npos)
        std::printf("%s\n", line.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << d.Case << " (wait status " << status << "):\n" << said;
  };
  for (const std::string& c : cases) {
    if (running.size() == kDriversAtOnce) {
      finish(running.front());
      running.erase(running.begin());
    }
    const std::string log = root + "/" + c + ".log";
    const pid_t pid = killtable::Start(c, {"LS_KILLTABLE=driver"}, log);
    ASSERT_GT(pid, 0) << "cannot start " << c;
    running.push_back({c, log, pid});
  }
  for (const TDriver& d : running) finish(d);
  std::filesystem::remove_all(root);
}

}  // namespace
