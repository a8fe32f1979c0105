// Starting outside programs without a shell.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// Splits a Windows command line into arguments (blanks separate; double
// quotes group; backslashes before a quote escape it as Windows does).
std::vector<std::string> SplitCommandLine(std::string_view cmd);

// Finds a program given by name or path: as given (a name with a directory
// part), else in the program's own directory, the current directory and the
// PATH; each place is tried with the name as given and, for a name ending in
// ".exe", without that ending. Empty when nothing is found.
std::string FindProgram(std::string_view name);

struct ProcessResult {
  bool started = false;
  int error = 0;      // errno when it could not be started (2: no such file)
  int exit_code = 0;  // the exit status, or 128 + signal when it was killed
};

// Runs argv[0] with the arguments (program text, Windows-1251), in cwd when
// it is not empty. With wait, waits for the end and returns the exit code;
// without, the process is left to run detached.
ProcessResult RunProcess(const std::vector<std::string>& argv, std::string_view cwd, bool wait);

}  // namespace sys
