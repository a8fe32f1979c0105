// Runs a piece of a test as a user who cannot write what the test made read
// only: root, to whom permissions mean nothing, acts as nobody meanwhile
// (the effective user alone; the test's files stay root's).
#pragma once
#include <unistd.h>

#include <functional>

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

}  // namespace testuser
