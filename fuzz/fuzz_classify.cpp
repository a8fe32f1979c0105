// Classification texts through the library's exports, from memory and from
// a file, every feature and attribute read, and written back.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/api/support.h"
#include "geokern/geokern.h"
#include "geokern/vector/classify.h"

std::vector<std::string> fuzz::Seeds() {
  TClassify c;
  TAttribute* a1 = c.attributes.Add("A1");
  a1->name1 = "Высота";
  a1->data_type = 4;
  a1->data_subtype = "50";
  a1->SetMin("1");
  a1->SetMax("10");
  TAttribute* a2 = c.attributes.Add("A2");
  a2->AddValue("x", "ax");
  a2->AddValue("y", "\"q\"\\");
  TFeature* f = c.features.Add("F1");
  f->graph = "g1";
  f->AddAttribute("A1");
  f->AddAttribute("A2");
  c.features.Add("F2")->local = 13;
  c.graphs.Add("g1")->max_scale = 50000;
  c.graphs.Add("G0")->priority = 3;
  c.groups.Add("GR")->anno = "grp";
  std::string s;
  c.SaveText(s);
  return {s};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::Path("c.cls"), back = fuzz::Path("back.cls");
  void* cs = CreateCS();
  try {
    LoadMemoryCS(cs, reinterpret_cast<const char*>(data), int32_t(size));
  } catch (const DataException&) {
  }
  fuzz::Put(path, data, size);
  try {
    LoadFileCS(cs, path.c_str());
  } catch (const DataException&) {
  }
  char buf[64];
  for (int32_t i = 0; i < GetFeatureCountCS(cs); ++i) GetFeatureIdCS(cs, i, buf, sizeof buf);
  for (int32_t i = 0; i < GetAttributeCountCS(cs); ++i) GetAttributeIdCS(cs, i, buf, sizeof buf);
  SaveFileCS(cs, back.c_str());
  FreeCS(cs);
  return 0;
}
