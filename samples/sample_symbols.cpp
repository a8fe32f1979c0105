// The sample symbol libraries, next to the program that opens them.
#include <cstdio>
#include <string>
#include <vector>

#include "landscribe/mapview/symbols/SampleSymbols.h"
#include "platform/sys/codepage.h"
#include "platform/sys/path.h"
#include "samples/SampleData.h"

// Writes "Landscribe.pgm", ".vgm", ".lin" and ".plg" into Dir and lists
// every entry: library, number, what it shows.
bool MakeSampleSymbols(const std::string& Dir) {
  std::vector<TSampleSymbol> entries;
  if (!WriteSampleSymbolLibraries(Dir + "/Landscribe", &entries)) {
    std::fprintf(stderr, "make_samples: the symbol libraries could not be written in %s\n", Dir.c_str());
    return false;
  }
  for (const TSampleSymbol& e : entries)
    std::printf("Landscribe%s\t%d\t%s\n", e.Library.c_str(), e.Number, sys::Cp1251ToUtf8(e.What).c_str());
  return true;
}
