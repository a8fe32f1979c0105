// Process execution.
#pragma once
#include <cstdint>

#include "geokern/export.h"

// Runs the command line (program and arguments, Windows quoting rules) as a
// new process, without a shell, in current_dir (null: the caller's), and
// waits for it to end. The result is the process's exit code (0 for
// success), the system's error code when it could not be started (2 for a
// program that does not exist), or 1 for a null command line.
GK_API [[nodiscard]] int32_t ExecuteOsCommand(char* command_line, const char* current_dir);
