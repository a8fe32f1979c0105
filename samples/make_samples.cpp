// make_samples [dir]: writes the sample data made by our own code into dir
// (the current directory by default).
#include <string>

#include "platform/sys/path.h"

bool MakeSampleMaps(const std::string& Dir);
bool MakeSampleSymbols(const std::string& Dir);

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? sys::FromSystemPath(argv[1]) : std::string(".");
  if (!sys::DirectoryExists(dir)) sys::CreateDir(dir);
  bool ok = MakeSampleMaps(dir);
  // The symbol libraries lie next to the program, which opens them by its
  // own name.
  ok = MakeSampleSymbols(sys::ProgramDir()) && ok;
  return ok ? 0 : 1;
}
