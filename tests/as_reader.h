// Runs a piece of a test as a user who cannot write what the test made read
// only: root, to whom permissions mean nothing, acts as nobody meanwhile
// (the effective user alone; the test's files stay root's).
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace testuser {

// Step's result: 0 when every check of it held, else the number of the
// first that failed; 90 and 91 when the user cannot be changed or restored.
inline int AsReader(const std::function<int()>& Step) {
  const bool root = ::geteuid() == 0;
  if (root && ::seteuid(65534) != 0) return 90;
  const int code = Step();
  if (root && ::seteuid(0) != 0) return 91;
  return code;
}

// Runs Step as that user in Folder, made read only for it and writable
// again after: 0 when all of that held, else the code of what failed
// (92: the folder not made read only, 93: not made writable again; 90, 91
// as above).
inline int InReadOnlyFolder(const std::string& Folder, const std::function<void()>& Step) {
  const bool locked = ::chmod(Folder.c_str(), 0555) == 0;
  const int code = AsReader([&] {
    Step();
    return 0;
  });
  const bool unlocked = ::chmod(Folder.c_str(), 0755) == 0;
  return !locked ? 92 : code != 0 ? code : unlocked ? 0 : 93;
}

}  // namespace testuser
