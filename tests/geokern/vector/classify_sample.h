// A small classification of every kind of entry (attributes with limits and
// values, features with a graph, graphs, a group) as its text, empty when it
// cannot be written: shared by the damaged-text tests and the fuzz target.
#pragma once
#include <string>

#include "geokern/vector/classify.h"

namespace smalltest {

inline std::string SampleClassification() {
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
  if (!c.SaveText(s)) s.clear();
  return s;
}

}  // namespace smalltest
