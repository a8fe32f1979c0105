// make_samples [dir]: writes the sample maps and rasters made by our own code into dir
// (the current directory by default), and the main classification and the
// symbol libraries next to the program, which opens them by its own
// directory and name.
#include <string>

#include "platform/sys/path.h"
#include "samples/SampleData.h"

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? sys::FromSystemPath(argv[1]) : std::string(".");
  if (!sys::DirectoryExists(dir) && !sys::CreateDir(dir)) return 1;
  bool ok = MakeSampleMaps(dir);
  ok = MakeSampleRasters(dir) && ok;
  ok = MakeSampleClassification(sys::ProgramDir()) && ok;
  ok = MakeSampleSymbols(sys::ProgramDir()) && ok;
  return ok ? 0 : 1;
}
