/*
 * Checks the text form of a classification by writing objects to text, reading text into objects
 * and comparing exact bytes or fields. In the round-trip tests a filled TClassify goes through
 * Save into a second, empty one, so the reader is judged by what the writer produced. The error
 * tests feed handmade texts or spoiled entries instead, and look at the exception or return value
 * and at what is left in the object or on disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "geokern/api/support.h"
#include "geokern/vector/classify.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

// Lines joined with CR LF, as the writer ends them.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) {
    s += l;
    s += "\r\n";
  }
  return s;
}

// ASSERT_TRUE works here because the function returns void, but a failure leaves Load alone and
// the calling test runs on.
void Load(TClassify& c, const std::string& text) { ASSERT_TRUE(c.LoadMemory(text.data(), int64_t(text.size()))); }

std::string Save(const TClassify& c) {
  std::string s;
  EXPECT_TRUE(c.SaveText(s));
  return s;
}

std::string TempPath(const char* name) {
  // The process id keeps test processes that run side by side from sharing a file.
  return sys::TempDir() + "/classify_" + std::to_string(getpid()) + "_" + name;
}

// A1 has limits and no values, A2 has values and no limits, and no feature names G0.
// WriterOrderAndKeys spells out the text of these fields, so the two must change together.
TClassify& Sample(TClassify& c) {
  TAttribute* a1 = c.attributes.Add("A1");
  a1->name1 = "Height";
  a1->anno = "h";
  a1->data_type = 4;
  a1->data_subtype = "50";
  a1->SetMin("1");
  a1->SetMax("10");
  TAttribute* a2 = c.attributes.Add("A2");
  a2->name1 = "N";
  a2->AddValue("x", "ax");
  a2->AddValue("y", "");
  TFeature* f = c.features.Add("F1");
  f->graph = "g1";
  f->AddAttribute("a1");
  f->AddAttribute("A2");
  TFeature* f2 = c.features.Add("F2");
  f2->graph = "G1";  // already written after F1
  f2->local = 13;
  c.graphs.Add("g1")->max_scale = 50000;
  TGraph* g0 = c.graphs.Add("G0");
  g0->file_symbol = " sym ";
  g0->priority = 3;
  c.groups.Add("GR")->anno = "grp";
  return c;
}

TEST(ClassifyFile, WriterOrderAndKeys) {
  TClassify c;
  // Attributes come first, then the features, with a graph placed right after the first feature
  // that names it. F1 names g1, so [graph.G1] follows F1; F2 names the same graph in other case
  // and does not repeat it. G0 follows the last feature, and groups end the text. Zero or empty
  // graph fields get no line. A2 had no default set, so its first value x is written as one, after
  // the values.
  EXPECT_EQ(Save(Sample(c)), Lines({"[attribute.A1]", "name1=Height", "name2=", "anno=\"h\"", "type=varchar[50]",
                                    "min=\"1\"", "max=\"10\"", "",  //
                                    "[attribute.A2]", "name1=N", "name2=", "anno=\"\"", "type=string", "",
                                    "value1=\"x\",\"ax\"", "value2=\"y\",\"\"", "default=\"x\"", "",  //
                                    "[feature.F1]", "name1=", "name2=", "anno=\"\"", "graph=g1", "local=PNT",
                                    "attributes=A1,A2,", "",  //
                                    "[graph.G1]", "anno=\"\"", "maxscale=50000.000000", "",  //
                                    "[feature.F2]", "name1=", "name2=", "anno=\"\"", "graph=G1", "local=RGN",
                                    "attributes=", "",  //
                                    "[graph.G0]", "anno=\"\"", "file=sym", "priority=3", "",  //
                                    "[group.GR]", "anno=\"grp\"", ""}));
}

TEST(ClassifyFile, ReadsBackWhatItWrote) {
  TClassify a;
  TClassify b;
  Load(b, Save(Sample(a)));
  ASSERT_EQ(b.features.Count(), 2);
  const TFeature* f = b.features.Get("f1");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->local, 1);  // a new feature's 5 is written as a point
  EXPECT_EQ(f->graph, "G1");
  EXPECT_EQ(f->attributes, (std::vector<std::string>{"A1", "A2"}));
  EXPECT_EQ(b.features.Get("F2")->local, 3);
  const TAttribute* a1 = b.attributes.Get("A1");
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(a1->data_type, 4);
  EXPECT_EQ(a1->data_subtype, "50");
  EXPECT_TRUE(a1->limits);
  EXPECT_EQ(a1->min, "1");
  EXPECT_EQ(a1->max, "10");
  EXPECT_EQ(a1->values.size(), 0u);
  const TAttribute* a2 = b.attributes.Get("A2");
  EXPECT_EQ(a2->default_value, "x");  // the first allowed value
  EXPECT_EQ(a2->values, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(a2->value_annos, (std::vector<std::string>{"ax", ""}));
  const TGraph* g1 = b.graphs.Get("G1");
  EXPECT_EQ(g1->min_scale, 0);
  EXPECT_EQ(g1->max_scale, 50000);
  EXPECT_EQ(b.graphs.Get("G0")->file_symbol, "sym");
  EXPECT_EQ(b.graphs.Get("G0")->priority, 3);
  EXPECT_EQ(b.groups.Get("GR")->anno, "grp");
  // Saved again, the bytes settle: the default now stands before the values.
  TClassify c;
  Load(c, Save(b));
  // The first save fills in A2's default behind its values. Once read, x is a real default and
  // moves in front, so the comparison has to start from b and not from a.
  EXPECT_EQ(Save(c), Save(b));
}

TEST(ClassifyFile, QuotesAndBackslashesSurviveTheRoundTrip) {
  TClassify a;
  TAttribute* at = a.attributes.Add("Q");
  at->name1 = "q";
  // The trailing backslash is the hard case: written bare, it would escape the closing quote and
  // leave the text open, which FirstTokenReading shows is read as empty.
  at->anno = "say \"hi\" C:\\dir\\";
  at->unit = "\\";
  at->AddValue("a\"b", "c\\\"d");
  at->SetDefault("\"");
  a.features.Add("F")->anno = "x,\"y\"";
  a.groups.Add("G")->anno = "\\\\";
  std::string text = Save(a);
  EXPECT_NE(text.find("anno=\"say \\\"hi\\\" C:\\\\dir\\\\\"\r\n"), std::string::npos) << text;
  TClassify b;
  Load(b, text);
  const TAttribute* bt = b.attributes.Get("Q");
  ASSERT_NE(bt, nullptr);
  EXPECT_EQ(bt->anno, at->anno);
  EXPECT_EQ(bt->unit, "\\");
  EXPECT_EQ(bt->values, at->values);
  EXPECT_EQ(bt->value_annos, at->value_annos);
  EXPECT_EQ(bt->default_value, "\"");
  EXPECT_EQ(b.features.Get("F")->anno, "x,\"y\"");
  EXPECT_EQ(b.groups.Get("G")->anno, "\\\\");
}

TEST(ClassifyFile, FirstTokenReading) {
  TClassify c;
  // name1 takes the whole value with its leading blank. anno takes one token: leading blanks are
  // skipped, the comma ends it and trailing blanks stay. In attributes both commas and blanks
  // separate, the empty item is skipped and the repeated 141 is dropped.
  Load(c, Lines({"[feature.a]", "name1= lead", "anno=  word  ,rest", "local=rgn", "attributes=141 300,,141\r",
                 "[feature.b]", "anno=\"open", "local=area", "[feature.c]", "local= RGN", "[feature.d]",
                 "anno=\"un\\\"closed", "local=TxT", "graph=g"}));
  // b is left out for local=area and c for the blank before RGN: local ignores case but is not
  // trimmed. The open quote does not remove b, as d has one too and is kept.
  EXPECT_EQ(c.features.Count(), 2);
  const TFeature* a = c.features.Get("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name1, " lead");
  EXPECT_EQ(a->anno, "word  ");
  EXPECT_EQ(a->local, 3);
  EXPECT_EQ(a->attributes, (std::vector<std::string>{"141", "300"}));
  const TFeature* d = c.features.Get("D");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->anno, "");  // a quote never closed
  EXPECT_EQ(d->local, 4);
  EXPECT_EQ(d->graph, "G");
}

TEST(ClassifyFile, AttributeSectionsThatCannotBeApplied) {
  TClassify c;
  // nokeys is empty, int uses the unknown type name integer and noname lacks name1, so all three
  // are skipped without an error.
  Load(c, Lines({"[attribute.nokeys]", "[attribute.int]", "name1=n", "type=integer", "[attribute.noname]",
                 "type=int", "[attribute.ok]", "name1=n", "type= Double [8] ", "default=\"1.50\"", "min=\"\"",
                 "max=\"2.5\"", "unit=  m", "value1=\"1\",\"one\"", "value2=   ", "value3=\"2\"", "value4=",
                 "[other.x]", "anno=1", "[attribute.nodef]", "name1=n", "type=s", "value1=v"}));
  ASSERT_EQ(c.attributes.Count(), 2);
  EXPECT_EQ(c.attributes.Get("NODEF")->default_value, "");  // only a written default is read
  EXPECT_EQ(c.attributes.Get("NODEF")->values, (std::vector<std::string>{"v"}));
  const TAttribute* a = c.attributes.Get("OK");
  EXPECT_EQ(a->data_type, 2);
  EXPECT_EQ(a->data_subtype, "8");
  EXPECT_EQ(a->default_value, "1.5");
  EXPECT_TRUE(a->limits);
  EXPECT_EQ(a->min, "");
  EXPECT_EQ(a->max, "2.5");
  EXPECT_EQ(a->unit, "m");
  // A value line of blanks yields no token and adds nothing; the loop goes on.
  EXPECT_EQ(a->values, (std::vector<std::string>{"1", "2"}));
  // The list closes up over the blank value2, and the annos stay in step with it. The empty value4
  // raises nothing because no value follows it, whereas an empty value1 before a value2 makes the
  // load throw.
  EXPECT_EQ(a->value_annos, (std::vector<std::string>{"one", ""}));
}

TEST(ClassifyFile, GraphNumbers) {
  TClassify c;
  // Numbers are read from the front as far as they go: 12x gives 12, 2.5e3 gives 2500 and abc
  // gives 0, and the section is still loaded.
  Load(c, Lines({"[graph.g]", "anno=a", "priority= 12x", "minscale=2.5e3", "maxscale=abc", "std=S 1 "}));
  const TGraph* g = c.graphs.Get("G");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->priority, 12);
  EXPECT_EQ(g->min_scale, 2500);
  EXPECT_EQ(g->max_scale, 0);
  EXPECT_EQ(g->std_symbol, "S 1 ");
}

TEST(ClassifyFile, RenamedAttributeIsWrittenUnderItsNewId) {
  TClassify c;
  c.attributes.Add("x")->name1 = "n";
  // Rename keeps the new id in the case given, and the header is written from that id, not from
  // the upper-cased key.
  ASSERT_TRUE(c.attributes.Rename("x", "y"));
  std::string text = Save(c);
  EXPECT_EQ(text.rfind("[attribute.y]\r\n", 0), 0u);
  TClassify d;
  Load(d, text);
  EXPECT_NE(d.attributes.Get("Y"), nullptr);
}

// Inputs the parser or the loader refuse: the load raises DataException and
// the classification is left empty.
TEST(ClassifyFile, MalformedTextsRaiseAndLeaveItEmpty) {
  std::string long_line = "attributes=" + std::string(2040, '1');  // 2051 characters
  // Where a valid section stands before the fault, it shows that entries read earlier are not
  // kept. The value cases are holes in the numbering: value2 is absent before value3, and an empty
  // value1 counts as absent before value2.
  struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"duplicate section", Lines({"[group.a]", "anno=1", "[graph.g]", "anno=1", "[GRAPH.G]", "anno=2"})},
      {"duplicate key", Lines({"[group.a]", "anno=1", "Anno=2"})},
      {"key without name", Lines({"[group.a]", "="})},
      {"value gap", Lines({"[group.a]", "anno=1", "[attribute.v]", "name1=n", "type=s", "value1=\"a\"",
                           "value3=\"c\""})},
      {"empty value before others", Lines({"[group.a]", "anno=1", "[attribute.v]", "name1=n", "type=s", "value1=",
                                           "value2=\"b\""})},
      {"long line", Lines({"[group.a]", "anno=1", "[feature.f]", "local=pnt", long_line.c_str()})},
  };
  for (auto& t : cases) {
    TClassify c;
    // An entry from before the load, so the zero count below proves that a failed load drops the
    // old contents too.
    EXPECT_NE(nullptr, c.features.Add("old"));
    bool thrown = false;
    try {
      EXPECT_TRUE(c.LoadMemory(t.text.data(), int64_t(t.text.size())));
    } catch (const DataException& e) {
      thrown = true;
      EXPECT_FALSE(e.Message().empty());
    }
    EXPECT_TRUE(thrown) << t.what;
    EXPECT_EQ(c.features.Count() + c.groups.Count() + c.graphs.Count() + c.attributes.Count(), 0) << t.what;
  }
}

// The message of the DataException a load from memory (or from a file)
// raises, "" when none.
std::string LoadError(const std::string& text, bool from_file = false) {
  TClassify c;
  try {
    if (!from_file) {
      EXPECT_TRUE(c.LoadMemory(text.data(), int64_t(text.size())));
    } else {
      std::string path = TempPath("error.cls");
      EXPECT_TRUE(sys::WriteWholeFile(path, text));
      // A destructor deletes the file because LoadFile is expected to throw for most texts, and
      // code placed after it would then be skipped.
      struct Remove {
        std::string path;
        ~Remove() { EXPECT_TRUE(sys::DeleteFile(path)); }
      } remove{path};
      EXPECT_TRUE(c.LoadFile(path));
    }
  } catch (const DataException& e) {
    EXPECT_EQ(c.features.Count() + c.groups.Count() + c.graphs.Count() + c.attributes.Count(), 0);
    return e.Message();
  }
  return "";
}

// Which error wins when a text has several: a line too long anywhere, then
// the parser's first error, then the first section in byte order whose
// allowed values have a gap.
TEST(ClassifyFile, WhichErrorIsReported) {
  std::string long_line = "name2=" + std::string(2041, 'n');  // 2047 characters
  // Messages give section and key names in upper case. In the case with several gaps, section B
  // stands before A0 in the text and has a gap too, yet A0 is reported, so text order does not
  // decide. The last case lacks name1, so its attribute is skipped and the gap raises nothing.
  struct {
    const char* what;
    std::string text;
    const char* error;
  } cases[] = {
      {"long line after a duplicate section",
       Lines({"[group.a]", "anno=1", "[GROUP.A]", "anno=2", "[feature.f]", long_line.c_str()}),
       "Error, line longer than 2046 characters in section FEATURE.F"},
      {"long line before the first header", Lines({long_line.c_str(), "[group.a]", "anno=1"}),
       "Error, line longer than 2046 characters in section "},
      {"duplicate key before a gap",
       Lines({"[attribute.v]", "name1=n", "type=s", "value2=\"b\"", "[group.a]", "anno=1", "ANNO=2"}),
       "Error, key ANNO already used in section GROUP.A"},
      {"gaps in two sections",
       Lines({"[attribute.b]", "name1=n", "type=s", "value1=\"a\"", "value3=\"c\"", "[attribute.a0]", "name1=n",
              "type=s", "value2=\"b\"", "[attribute.a]", "name1=n", "type=s", "value1=\"a\"", "value2=\"b\"",
              "value4=\"d\""}),
       "Error, key VALUE1 missing in section ATTRIBUTE.A0"},
      {"gap in a section that is skipped", Lines({"[attribute.v]", "type=s", "value2=\"b\"", "[group.a]", "anno=1"}),
       ""},
  };
  for (const auto& t : cases) {
    EXPECT_EQ(LoadError(t.text), t.error) << t.what;
    EXPECT_EQ(LoadError(t.text, true), t.error) << t.what << " (file)";
  }
}

// A section name with a ':' is listed by the parser under the part before
// it, and no key of the whole name is found there.
TEST(ClassifyFile, SectionNamesWithAColon) {
  TClassify c;
  // group.a:b is listed as group.a, where its anno is not found. group.c:d falls together with the
  // real group.c, which keeps its own anno y, so three group headers give two groups.
  Load(c, Lines({"[group.a:b]", "anno=x", "[group.c]", "anno=\"y\"", "[group.c:d]", "anno=z", "[graph.g:1]",
                 "priority=4", "[feature.f:1]", "local=pnt", "[attribute.t:1]", "name1=n", "type=int"}));
  ASSERT_EQ(c.groups.Count(), 2);
  EXPECT_EQ(c.groups.Get("A")->anno, "");
  EXPECT_EQ(c.groups.Get("C")->anno, "y");
  ASSERT_NE(c.graphs.Get("G"), nullptr);
  EXPECT_EQ(c.graphs.Get("G")->priority, 0);
  // Graphs and groups are created even when no key is found, but a feature needs its local and an
  // attribute its name1 and type.
  EXPECT_EQ(c.features.Count() + c.attributes.Count(), 0);
}

// Many allowed values, written and read back in their order.
TEST(ClassifyFile, ManyAllowedValuesRoundTrip) {
  TClassify a;
  TAttribute* at = a.attributes.Add("v");
  at->name1 = "n";
  // The keys run from value1 to value300. As text, value10 sorts before value2, so a reader that
  // took the keys in byte order would mix the values up.
  for (int i = 0; i < 300; ++i) at->AddValue(std::to_string(1000 - i).c_str(), ("anno " + std::to_string(i)).c_str());
  TClassify b;
  Load(b, Save(a));
  const TAttribute* bt = b.attributes.Get("V");
  ASSERT_NE(bt, nullptr);
  EXPECT_EQ(bt->values, at->values);
  EXPECT_EQ(bt->value_annos, at->value_annos);
  EXPECT_EQ(bt->default_value, "1000");
}

TEST(ClassifyFile, LineLimitIsInclusive) {
  std::string line = "name1=" + std::string(2040, 'n');  // 2046 characters
  TClassify c;
  Load(c, Lines({"[attribute.a]", line.c_str(), "type=int"}));
  EXPECT_EQ(c.attributes.Get("A")->name1.size(), 2040u);
  EXPECT_EQ(Save(c).find(line + "\r\n") != std::string::npos, true);
  c.attributes.Get("A")->name1 += "n";
  std::string out;
  EXPECT_FALSE(c.SaveText(out));  // a line the reader would refuse is never written
}

TEST(ClassifyFile, EntriesThatCannotBeStoredFailTheSave) {
  // All cases but the last write to the fields directly and so bypass the checks of Add and
  // Rename, while the list key stays as it was. The save therefore has to judge ids as they would
  // be written, trimmed and without regard to case.
  struct {
    const char* what;
    void (*spoil)(TClassify&);
  } cases[] = {
      {"colon in id", [](TClassify& c) { c.features.Get("F")->id = "F:1"; }},
      {"two sections one name", [](TClassify& c) { c.graphs.Get("H")->id = "g"; }},
      {"line break in a text", [](TClassify& c) { c.features.Get("F")->name1 = "a\r\nname2=b"; }},
      {"two changed ids one name",
       [](TClassify& c) {
         c.graphs.Get("G")->id = "x";
         c.graphs.Get("H")->id = " X ";
       }},
      {"an id that trims to another key", [](TClassify& c) { EXPECT_NE(nullptr, c.features.Add(" f ")); }},
  };
  for (auto& t : cases) {
    TClassify c;
    EXPECT_NE(nullptr, c.features.Add("F"));
    EXPECT_NE(nullptr, c.graphs.Add("G"));
    EXPECT_NE(nullptr, c.graphs.Add("H"));
    t.spoil(c);
    std::string path = TempPath("bad.cls");
    // Old contents go in first, so the read below can tell an untouched file from one emptied by
    // the failed save.
    ASSERT_TRUE(sys::WriteWholeFile(path, "old"));
    EXPECT_FALSE(c.SaveFile(path)) << t.what;
    std::string kept;
    ASSERT_TRUE(sys::ReadWholeFile(path, kept));
    EXPECT_EQ(kept, "old") << t.what;  // nothing written
    EXPECT_TRUE(sys::DeleteFile(path));
  }
}

TEST(ClassifyFile, SwappedIdsAreStillDistinctSections) {
  TClassify c;
  // Entries are written in key order, G before H, but under their ids. Comparing an id with the
  // other entry's key would wrongly find a clash here; the two written names differ.
  c.graphs.Add("G")->id = "h";
  c.graphs.Add("H")->id = "g";
  std::string text = Save(c);
  EXPECT_EQ(text, Lines({"[graph.h]", "anno=\"\"", "", "[graph.g]", "anno=\"\"", ""}));
}

TEST(ClassifyFile, FilesOnDisk) {
  TClassify a;
  Sample(a);
  a.features.Get("F1")->name1 = "tab\there";
  std::string path = TempPath("disk.cls");
  ASSERT_TRUE(a.SaveFile(path));
  TClassify b;
  ASSERT_TRUE(b.LoadFile(path));
  EXPECT_EQ(b.features.Get("F1")->name1, "tab\there");  // a file keeps the tab
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, Save(a));

  ASSERT_TRUE(sys::WriteWholeFile(path, Lines({"[group.a]", "anno=1", "[Group.A]", "anno=2"})));
  EXPECT_THROW((void)b.LoadFile(path), DataException);  // throws before it returns
  EXPECT_EQ(b.groups.Count() + b.features.Count(), 0);
  EXPECT_TRUE(sys::DeleteFile(path));

  // The entry is added so that the zero count shows a missing file clears the object as well, with
  // false returned instead of an exception.
  EXPECT_NE(nullptr, b.features.Add("x"));
  EXPECT_FALSE(b.LoadFile(path));  // missing
  EXPECT_EQ(b.features.Count(), 0);
  EXPECT_NE(nullptr, b.features.Add("x"));
  // With a null pointer the size of 100 does not matter: the load succeeds and x is dropped.
  EXPECT_TRUE(b.LoadMemory(nullptr, 100));  // no text: an empty classification
  EXPECT_EQ(b.features.Count(), 0);
  EXPECT_FALSE(a.SaveFile(TempPath("no/such/dir/x.cls")));
}

}  // namespace
