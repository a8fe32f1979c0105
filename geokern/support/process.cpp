/*
 * Splits a command line into arguments and runs it, returning the exit code or an error number.
 */
#include "geokern/api/process.h"

#include <cerrno>

#include "platform/sys/process.h"

GK_API int32_t ExecuteOsCommand(char* command_line, const char* current_dir) {
  if (!command_line) return 1;
  std::vector<std::string> argv = sys::SplitCommandLine(command_line);
  if (argv.empty()) return ENOENT;
  sys::ProcessResult r = sys::RunProcess(argv, current_dir ? current_dir : "", true);
  // An error of 0 becomes ENOENT, so a 0 result always comes from a started process.
  if (!r.started) return r.error ? r.error : ENOENT;
  return r.exit_code;
}
GK_ALIAS(ExecuteOsCommand)
