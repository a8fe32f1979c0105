// SXF exchange files imported into a new map; a valid checksum is sealed
// over most inputs (first byte even) so that the objects are read.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SxfImport.h"
#include "landscribe/mapstore/sxf_writer.h"

using namespace sxftest;

// Builds a seed of three objects with attributes, a second contour and Unicode text, using the
// test writer. The input minus its first byte goes to a file, resealed or not, and is imported
// into a map that is deleted again if the import succeeds.
std::vector<std::string> fuzz::Seeds() {
  File f;
  // The first contour ends on its starting point; the second is left open.
  Obj a = MakeSxfObj(1, 1, {{{0, 0}, {0, 1}, {1, 1}, {0, 0}}, {{0.2, 0.2}, {0.2, 0.3}, {0.3, 0.3}}}, 4);
  a.Sems = {SemText(3, 126, "abc"), SemUtf16(4, u"Don"), SemNum<int16_t>(5, 2, -1, 7), SemText(6, 0, "x")};
  f.Objs.push_back(a);
  Obj c = MakeSxfObj(2, 3, {{{5, 5}, {5, 6}}}, 3);
  c.HasText = c.Unicode = true;
  c.Text16 = u"Kiev";
  f.Objs.push_back(c);
  f.Objs.push_back(MakeSxfObj(3, 2, {{{7, 8}}}, 2));
  const Bytes b = Build(f);
  return {std::string(1, '\0') + std::string(b.begin(), b.end())};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const bool made = (CreateGlobalObjects(), true);
  (void)made;
  static const std::string in = fuzz::Path("in.sxf"), out = fuzz::Path("out");
  Bytes d(data + 1, data + size);
  // Sealing at offset 12 needs the four bytes 12 to 15, hence the minimum of 16. Odd first bytes
  // leave the checksum as it came, so its refusal is tried too.
  if (data[0] % 2 == 0 && d.size() >= 16) SealChecksum(d, 12);
  fuzz::Put(in, d.data(), d.size());
  if (ImportSxf(in, out)) DeleteMapFiles(out + ".sf");
  return 0;
}
