// TXF exchange texts imported into a new map.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/Txf.h"

// Imports the input as an exchange text, starting from a seed with an area, a line and a point
// object, and deletes the resulting map so that output does not carry over to the next input.
std::vector<std::string> fuzz::Seeds() {
  return {".SXF 4.0\r\nP001 x\r\n.DAT 3\r\n.OBJ 1 SQR\r\n.KEY 1\r\n.MET 1\r\n4\r\n0 0\r\n0 1\r\n1 1\r\n0 0\r\n3\r\n"
          "0.2 0.2\r\n0.2 0.3\r\n0.3 0.3\r\n.SEM 2\r\n5 a\r\n6 b c\r\n.OBJ 2 LIN\r\n2\r\n1 2\r\n3 4\r\n"
          ".OBJ 3 DOT\r\n1\r\n5 6\r\n.END\r\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static initialiser creates the global objects once per process, before the first import.
  static const bool made = (CreateGlobalObjects(), true);
  (void)made;
  static const std::string in = fuzz::Path("in.txf"), out = fuzz::Path("out");
  fuzz::Put(in, data, size);
  if (ImportTxf(in, out)) DeleteMapFiles(out + ".sf");
  return 0;
}
