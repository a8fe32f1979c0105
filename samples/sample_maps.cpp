// Sample maps of both generations of the map file set.
#include <cstdio>
#include <string>

#include "landscribe/mapstore/SfRawWriter.h"

bool MakeSampleMaps(const std::string& Dir) {
  bool ok = WriteSampleMap(Dir + "/sample_new.sf", true);
  ok = WriteSampleMap(Dir + "/sample_old.sf", false) && ok;
  if (!ok) std::fprintf(stderr, "make_samples: the sample maps could not be written in %s\n", Dir.c_str());
  return ok;
}
