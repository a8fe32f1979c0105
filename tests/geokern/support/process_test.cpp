/*
 * Runs ExecuteOsCommand against real child processes and checks the number it returns and what the
 * child saw. The fixture makes a fresh temporary directory holding a small shell script, which
 * records its working directory and arguments in out.txt. Tests start it through Run, then read
 * that file back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "geokern/geokern.h"
#include "platform/sys/file.h"

namespace {

class ExecuteOsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ls_exec_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // A stand-in program: writes its arguments and working directory into
    // out.txt there, then exits with the code given as its first argument.
    script_ = dir_ + "/stand in.sh";
    ASSERT_TRUE(sys::WriteWholeFile(script_,
                                    "#!/bin/sh\n"
                                    "code=$1; shift\n"
                                    "{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > out.txt\n"
                                    "exit $code\n"));
    ASSERT_EQ(chmod(script_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ + "/work").c_str(), 0755), 0);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  // Taking cmd by value gives ExecuteOsCommand a writable buffer of its own, since it wants a
  // non-const char pointer.
  int Run(std::string cmd, const char* cwd) { return ExecuteOsCommand(cmd.data(), cwd); }
  std::string dir_, script_;
};

TEST_F(ExecuteOsCommandTest, ReportsExitCodeAndRunsInTheGivenDirectory) {
  std::string work = dir_ + "/work";
  EXPECT_EQ(Run("\"" + script_ + "\" 0 a \"b c\"", work.c_str()), 0);
  std::string out;
  ASSERT_TRUE(sys::ReadWholeFile(work + "/out.txt", out));
  // The script shifts its exit code away, so just a and b c remain; the quotes kept b c one
  // argument.
  EXPECT_EQ(out, work + "\n[a]\n[b c]\n");

  EXPECT_EQ(Run("\"" + script_ + "\" 7", work.c_str()), 7);
  EXPECT_EQ(Run("\"" + script_ + "\" 0", nullptr), 0);  // the caller's directory
  EXPECT_TRUE(sys::ReadWholeFile("out.txt", out));
  // This out.txt lies in the test process's own directory, which TearDown does not remove.
  unlink("out.txt");
}

TEST_F(ExecuteOsCommandTest, FailuresToStart) {
  EXPECT_EQ(ExecuteOsCommand(nullptr, nullptr), 1);
  EXPECT_EQ(Run(dir_ + "/no_such_program.exe arg", nullptr), 2);
  EXPECT_EQ(Run("no_such_program_anywhere_ls", nullptr), 2);
  EXPECT_EQ(Run("   ", nullptr), 2);
  // No shell: shell syntax is no program.
  EXPECT_EQ(Run("exit 0; true", nullptr), 2);
  EXPECT_EQ(Run("\"" + script_ + "\" 0", (dir_ + "/missing_dir").c_str()), 2);
}

}  // namespace
