// The drawing-style table: style texts, refused keys, the protocol, and the
// renderer's chain from an object's code and localisation to its style, end
// to end from a classification file and a map.
#include "landscribe/mapstore/GraphData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "classif_fixture.h"

namespace {

std::string Str(const TShortStr& s) { return std::string(s.View()); }

// Protocol lines are numbered from 1, hence the inclusive upper bound.
std::vector<std::string> Protocol(const TGraphData& g) {
  std::vector<std::string> lines;
  for (int32_t i = 1; i <= g.GetCountLinesProt(); ++i) lines.push_back(g.GetStringsProt().GetVal(i));
  return lines;
}

using Check = std::function<void(const TStrokeGraph&)>;

// The parts a style holds when its text gave none or could not be read. Vid and Loc are not
// compared here, because they are read before the parts and differ between the cases.
void Defaults(const TStrokeGraph& s) {
  EXPECT_EQ(s.DiscrGraph.Key, 2);
  EXPECT_EQ(s.DiscrGraph.Numb, 1);
  EXPECT_EQ(s.LineGraph.Key, 2);
  EXPECT_EQ(s.LineGraph.Color, 65535u);
  EXPECT_EQ(s.LineGraph.Style, 0);
  EXPECT_EQ(s.LineGraph.Width, 1);
  EXPECT_EQ(s.LineGraph.Border, 0);
  EXPECT_EQ(s.LineGraph.Numb, 0);
  EXPECT_EQ(s.PolygonGraph.Key, 2);
  EXPECT_EQ(s.PolygonGraph.ColorPen, 65535u);
  EXPECT_EQ(s.PolygonGraph.WidthPen, 1);
  EXPECT_EQ(s.PolygonGraph.ColorBrush, 65535u);
  EXPECT_EQ(s.PolygonGraph.StyleBrush, 0);
  EXPECT_TRUE(s.TextGraph.Name.Empty());
  EXPECT_EQ(s.TextGraph.Color, 0u);
  EXPECT_EQ(s.TextGraph.Height, 0);
}

// Checks a line style given by its pen (Loc 2, Key 2). The style is the number of the pen name:
// the cases give Dash 1, Dot 2, DashDotDot 4 and InsideFrame 6.
void ExpectLine(const TStrokeGraph& s, uint32_t color, int style, int width, int border) {
  EXPECT_EQ(s.Loc, 2);
  EXPECT_EQ(s.LineGraph.Key, 2);
  EXPECT_EQ(s.LineGraph.Color, color);
  EXPECT_EQ(s.LineGraph.Style, style);
  EXPECT_EQ(s.LineGraph.Width, width);
  EXPECT_EQ(s.LineGraph.Border, border);
}

// Results of a style text: kept with its parts, kept with the defaults and
// the error text, or left out without a text.
enum Outcome { kRead, kError, kLeftOut };

// A style text is cut at single spaces: a first item, Vid, Loc, then the parts that Loc calls for.
// A bad Vid or Loc leaves the whole style out, while a bad or missing part keeps the style with
// default parts and adds a protocol line. Two spaces in a row make an empty item, so "x  1 2" has
// an empty Vid and is left out.
TEST(GraphData, StyleTexts) {
  struct Case {
    const char* text;
    Outcome outcome;
    Check check;
  } cases[] = {
      {"x 1.5 2 2 255 Dash 3 0", kRead,
       [](const TStrokeGraph& s) {
         // Traced: Vid 1.5, Loc 2, Key 2, then colour 255, Dash as 1, width 3 and border 0. Names
         // are matched by letter case and an unknown one counts as 0, so "dash" and "Dotted" below
         // give style 0 without an error.
         EXPECT_EQ(s.Vid, 1.5);
         ExpectLine(s, 255, 1, 3, 0);
       }},
      {"x 1.5 2 2 255 Dotted 3 0", kRead, [](const TStrokeGraph& s) { ExpectLine(s, 255, 0, 3, 0); }},
      {"x 1 2 2 255 DashDotDot 2 1", kRead, [](const TStrokeGraph& s) { ExpectLine(s, 255, 4, 2, 1); }},
      {"x 1 2 2 255 InsideFrame 2 1", kRead, [](const TStrokeGraph& s) { ExpectLine(s, 255, 6, 2, 1); }},
      {"x 1 2 2 255 dash 3 0", kRead, [](const TStrokeGraph& s) { ExpectLine(s, 255, 0, 3, 0); }},
      {"x 1 2 2 255  3 0", kRead, [](const TStrokeGraph& s) { ExpectLine(s, 255, 0, 3, 0); }},
      {"x 1 2 2 4294967295 Dot 3 0", kRead, [](const TStrokeGraph& s) { ExpectLine(s, 4294967295u, 2, 3, 0); }},
      {"x 1 2 1 17", kRead,
       [](const TStrokeGraph& s) {
         // With Key 1 the only further item is a number; colour and width stay at their defaults.
         EXPECT_EQ(s.LineGraph.Key, 1);
         EXPECT_EQ(s.LineGraph.Numb, 17);
         EXPECT_EQ(s.LineGraph.Color, 65535u);
         EXPECT_EQ(s.LineGraph.Width, 1);
       }},
      {"x 1 1 0 5", kRead,
       [](const TStrokeGraph& s) {
         // For Loc 1 the parts are just a key and a number, and items after them are ignored, as
         // the next case shows.
         EXPECT_EQ(s.Loc, 1);
         EXPECT_EQ(s.DiscrGraph.Key, 0);
         EXPECT_EQ(s.DiscrGraph.Numb, 5);
       }},
      {"x 1 1 2 5 extra items", kRead, [](const TStrokeGraph& s) { EXPECT_EQ(s.DiscrGraph.Numb, 5); }},
      {"x 1 3 2 255 Dot 2 65280 Cross", kRead,
       [](const TStrokeGraph& s) {
         // For Loc 3 the pen comes first (255, Dot as 2, width 2), then the brush (65280, Cross as
         // 6). Numb stays 0 because Key 2 takes no number.
         const TPolygonGraph& p = s.PolygonGraph;
         EXPECT_EQ(p.Key, 2);
         EXPECT_EQ(p.ColorPen, 255u);
         EXPECT_EQ(p.StylePen, 2);
         EXPECT_EQ(p.WidthPen, 2);
         EXPECT_EQ(p.ColorBrush, 65280u);
         EXPECT_EQ(p.StyleBrush, 6);
         EXPECT_EQ(p.Numb, 0);
       }},
      {"x 1 3 2 0 Clear 1 0 DiagCross", kRead,
       [](const TStrokeGraph& s) {
         // Brush names have a numbering of their own, apart from the pen names; here too an
         // unknown name such as "Hatched" gives 0.
         EXPECT_EQ(s.PolygonGraph.StylePen, 5);
         EXPECT_EQ(s.PolygonGraph.StyleBrush, 7);
       }},
      {"x 1 3 2 0 Clear 1 0 Hatched", kRead, [](const TStrokeGraph& s) { EXPECT_EQ(s.PolygonGraph.StyleBrush, 0); }},
      {"x 1 3 1 44", kRead,
       [](const TStrokeGraph& s) {
         EXPECT_EQ(s.PolygonGraph.Key, 1);
         EXPECT_EQ(s.PolygonGraph.Numb, 44);
         EXPECT_EQ(s.PolygonGraph.ColorPen, 65535u);
       }},
      {"x 1 4 0 255 30", kRead,
       [](const TStrokeGraph& s) {
         // For Loc 4 there is no key: the item after Loc is the font name, and "0" stands for no
         // name. Colour and height follow, and both are required.
         EXPECT_EQ(s.Loc, 4);
         EXPECT_TRUE(s.TextGraph.Name.Empty());
         EXPECT_EQ(s.TextGraph.Color, 255u);
         EXPECT_EQ(s.TextGraph.Height, 30);
         EXPECT_EQ(s.TextGraph.Style, 0);
       }},
      {"x 1 4 Arial 255 30", kRead, [](const TStrokeGraph& s) { EXPECT_EQ(Str(s.TextGraph.Name), "Arial"); }},
      {"x 2.5e1 5", kRead,
       [](const TStrokeGraph& s) {
         // Vid may be written with an exponent, so 2.5e1 is 25. Loc 5 calls for no parts, so the
         // text is complete and not an error.
         EXPECT_EQ(s.Vid, 25.0);
         EXPECT_EQ(s.Loc, 5);
         Defaults(s);
       }},
      {"x 1.5 2", kError, Defaults},
      {"x 1.5 2 ", kError, Defaults},
      {"x 1 2 2 255 Dash 3", kError, Defaults},
      {"x 1 2 2 255 Dash 99999999999 0", kError, Defaults},
      {"x 1 2 2 4294967296 Dash 3 0", kError, Defaults},
      {"x 1 2 2 -1 Dash 3 0", kError, Defaults},
      {"x 1 2 256 5", kError, Defaults},
      {"x 1 2 2 255 Dash 3 256", kError, Defaults},
      {"x 1 1 2 99999999999999999999999", kError, Defaults},
      {"x 1 1 2 0x10", kError, Defaults},
      {"x 1 4 0 255", kError, Defaults},
      {"x 1 4", kError, Defaults},
      {"x 1 3 2 255 Dot 2", kError, Defaults},
      {"x 1.5", kLeftOut, nullptr},
      {"x", kLeftOut, nullptr},
      {"", kLeftOut, nullptr},
      {"x abc 2", kLeftOut, nullptr},
      {"x 1,5 2", kLeftOut, nullptr},
      {"x 1e999 2", kLeftOut, nullptr},
      {"x nan 2", kLeftOut, nullptr},
      {"x 1 2.5", kLeftOut, nullptr},
      {"x 1 256", kLeftOut, nullptr},
      {"x  1 2", kLeftOut, nullptr},
  };
  TZClassification z;
  std::vector<std::string> protocol;
  char id[16];
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The zero-padded ids sort in the order of the table, which keeps the position of a graph in
    // the library equal to i + 1, the number its error line carries.
    std::snprintf(id, sizeof id, "S%03zu", i + 1);
    // The text is given as the name as well, so that the check of NameObj below can tell the
    // styles apart.
    AddGraph(z.Api(), id, cases[i].text, cases[i].text);
    if (cases[i].outcome == kError) protocol.push_back(std::string("Ошибка в строке   ") + std::to_string(i + 1));
  }
  // AddGraph goes straight to the library, so the component is brought up to date before the build
  // reads the graphs from it.
  z.Graphs().UpdateGraphs();
  TGraphData g;
  ASSERT_TRUE(g.LoadFromClassif(&z));
  EXPECT_EQ(Protocol(g), protocol);
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::snprintf(id, sizeof id, "S%03zu", i + 1);
    TStrokeGraph s;
    const bool found = g.Get(id, s);
    // A style with an error is still found; only one that was left out is absent.
    EXPECT_EQ(found, cases[i].outcome != kLeftOut) << cases[i].text;
    // Needed before the call of check, which is empty for the cases left out, and calling an empty
    // std::function throws.
    if (!found) continue;
    EXPECT_EQ(Str(s.CodeLoc), id);
    EXPECT_EQ(Str(s.NameObj), cases[i].text);
    SCOPED_TRACE(cases[i].text);
    cases[i].check(s);
  }
}

// Style texts made of random pieces: the build never reads past an item,
// every style kept is found by its key with a finite Vid, and the protocol
// holds only error texts of kept styles.
TEST(GraphData, RandomStyleTexts) {
  // The pieces mix valid items with numbers out of range, signs, hexadecimal, text outside ASCII
  // and an empty item, which puts two spaces side by side.
  const char* const pieces[] = {"x",     "1",     "1.5",    "2",  "3",    "4",           "0",
                                "255",   "Dash",  "Cross",  "",   "-1",   "99999999999", "4294967296",
                                "1e308", "1e999", "Жирный", "+7", "0x1F", "Solid"};
  uint32_t seed = 12345;
  // A small generator with a fixed seed, so every run builds the same texts. The unsigned product
  // wraps, which is well defined, and bits 16 to 30 give a value from 0 to 32767.
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  TZClassification z;
  constexpr int kGraphs = 500;
  char id[16];
  for (int i = 0; i < kGraphs; ++i) {
    std::string text;
    // From 0 to 9 pieces; with fewer than three, Vid or Loc is missing and the style is left out.
    const uint32_t n = next() % 10;
    for (uint32_t k = 0; k < n; ++k) {
      if (k) text += ' ';
      text += pieces[next() % std::size(pieces)];
    }
    std::snprintf(id, sizeof id, "R%04d", i);
    AddGraph(z.Api(), id, text.c_str());
  }
  z.Graphs().UpdateGraphs();
  TGraphData g;
  ASSERT_TRUE(g.LoadFromClassif(&z));
  // The three bounds keep the test from passing emptily: some styles are kept, some are left out,
  // and at least one kept style has no protocol line.
  EXPECT_GT(g.ListGraph.NumbStroke, 0);
  EXPECT_LT(g.ListGraph.NumbStroke, kGraphs);
  EXPECT_LT(g.GetCountLinesProt(), g.ListGraph.NumbStroke);
  for (int32_t i = 1; i <= g.GetCountLinesProt(); ++i) {
    const std::string line = g.GetStringsProt().GetVal(i);
    // rfind from position 0 can match only at the start, so this checks the prefix of the line.
    ASSERT_EQ(line.rfind("Ошибка в строке   ", 0), 0u) << line;
    std::snprintf(id, sizeof id, "R%04d", std::atoi(line.c_str() + std::strlen("Ошибка в строке   ")) - 1);
    TStrokeGraph s;
    EXPECT_TRUE(g.Get(id, s)) << line;
  }
  for (const TStrokeGraph& r : g.ListGraph.pStrokeArr) {
    TStrokeGraph s;
    ASSERT_TRUE(g.Get(r.CodeLoc.View(), s));
    EXPECT_EQ(s.CodeLoc.View(), r.CodeLoc.View());
    // 1e308 still fits a double, but 1e999 would become infinite, so such a text must not get into
    // the table.
    EXPECT_TRUE(std::isfinite(s.Vid));
  }
}

// Add refuses a key equal to, or the beginning of, an existing one; keys
// compare with a to z upper-cased.
TEST(GraphData, AddOverwriteGet) {
  TGraphData g;
  TStrokeGraph s;
  EXPECT_FALSE(g.Get("ABC", s));
  // Numb serves as a mark, telling which of several styles with similar keys a lookup returned.
  auto stroke = [](const char* key, int32_t numb) {
    TStrokeGraph t;
    t.CodeLoc.Assign(key);
    t.DiscrGraph.Numb = numb;
    return t;
  };
  // The prefix rule works one way only: "AB" is refused after "ABC", but "ABCD" is accepted, since
  // it is longer than the key it resembles.
  struct Case {
    const char* key;
    bool added;
  } adds[] = {{"ABC", true},  {"ABC", false}, {"abc", false},  {"AB", false},    {"a", false},
              {"ABCD", true}, {"ABD", true},  {"abcde", true}, {"ABCDE", false}, {"Абв", true}};
  int32_t numb = 0;
  // The number goes up for refused keys too, so the accepted ones carry 1, 6, 7, 8 and 10, the
  // values looked for below.
  for (const Case& c : adds) EXPECT_EQ(g.Add(stroke(c.key, ++numb)), c.added) << c.key;
  EXPECT_EQ(g.ListGraph.NumbStroke, 5);
  // Get wants the whole key, so "AB" finds nothing although longer keys begin with it. Only a to z
  // are folded, so "АБВ" does not find "Абв".
  struct Find {
    const char* key;
    int32_t numb;  // 0: absent
  } finds[] = {{"ABC", 1}, {"abc", 1}, {"aBcD", 6}, {"ABD", 7}, {"ABCDE", 8},
               {"AB", 0},  {"", 0},    {"Абв", 10}, {"АБВ", 0}, {"ABCDEF", 0}};
  for (const Find& f : finds) {
    EXPECT_EQ(g.Get(f.key, s), f.numb != 0) << f.key;
    if (f.numb) {
      EXPECT_EQ(s.DiscrGraph.Numb, f.numb) << f.key;
    }
  }
  // Longer than the 255 characters a key can hold; the lookup must simply fail.
  EXPECT_FALSE(g.Get(std::string(300, 'A'), s));

  // Overwrite replaces the first style, by position, whose key begins with
  // the given one; the replaced key no longer finds it.
  EXPECT_TRUE(g.Overwrite(stroke("ab", 20)));
  EXPECT_EQ(g.ListGraph.NumbStroke, 5);
  ASSERT_TRUE(g.Get("AB", s));
  EXPECT_EQ(s.DiscrGraph.Numb, 20);
  EXPECT_EQ(Str(s.CodeLoc), "ab");
  EXPECT_FALSE(g.Get("ABC", s));
  // A later key with the same beginning is untouched and keeps its number 6.
  ASSERT_TRUE(g.Get("ABCD", s));
  EXPECT_EQ(s.DiscrGraph.Numb, 6);
  EXPECT_TRUE(g.Overwrite(stroke("abd", 21)));
  ASSERT_TRUE(g.Get("ABD", s));
  EXPECT_EQ(s.DiscrGraph.Numb, 21);
  // No key begins with "ZZ", so Overwrite adds the style and the count grows to 6.
  EXPECT_TRUE(g.Overwrite(stroke("ZZ", 22)));
  EXPECT_EQ(g.ListGraph.NumbStroke, 6);
  ASSERT_TRUE(g.Get("zz", s));
  EXPECT_EQ(s.DiscrGraph.Numb, 22);

  g.Clear();
  EXPECT_EQ(g.ListGraph.NumbStroke, 0);
  EXPECT_FALSE(g.Get("ZZ", s));
  // After Clear a key used before can be added again, so no trace of the old keys may remain.
  EXPECT_TRUE(g.Add(stroke("ABC", 1)));
  EXPECT_FALSE(g.LoadFromClassif(nullptr));
}

// The library hands graphs over in key order with unique keys: a build
// refuses only identifiers equal in their first 255 characters.
TEST(GraphData, BuildRefusesKeysCutEqual) {
  TZClassification z;
  // The three ids built from this have 256 characters and differ only in the last, which is cut
  // off when the key is stored.
  const std::string common(255, 'L');
  AddGraph(z.Api(), "A", "x 1 1 2 3");
  // "A" comes before "AB" in key order, so a shorter key is never added after a longer one that it
  // begins, and both are kept.
  AddGraph(z.Api(), "AB", "x 1 1 2 4");
  AddGraph(z.Api(), (common + "1").c_str(), "x 1 1 2 5");
  AddGraph(z.Api(), (common + "2").c_str(), "x 1 1 2 6");
  // Its key is cut equal as well, but the text has no Loc, so the style is left out without a
  // protocol line of its own.
  AddGraph(z.Api(), (common + "3").c_str(), "x 1.5");
  z.Graphs().UpdateGraphs();
  TGraphData g;
  ASSERT_TRUE(g.LoadFromClassif(&z));
  EXPECT_EQ(Protocol(g), std::vector<std::string>{"Повтор кода в строке   4"});
  EXPECT_EQ(g.ListGraph.NumbStroke, 3);
  TStrokeGraph s;
  // The first of the equal keys wins: number 5 is found, not 6.
  ASSERT_TRUE(g.Get(common, s));
  EXPECT_EQ(s.DiscrGraph.Numb, 5);
  ASSERT_TRUE(g.Get("A", s));
  EXPECT_EQ(s.DiscrGraph.Numb, 3);
  ASSERT_TRUE(g.Get("ab", s));
  EXPECT_EQ(s.DiscrGraph.Numb, 4);
}

// A feature whose graph id is written in another letter case finds its
// style. The answers follow every change of the features and of the table;
// a change behind the component's back is seen after the next update.
TEST(GraphData, ChainFollowsChanges) {
  TZClassification z;
  AddGraph(z.Api(), "line_a", "x 1 2 2 255 Dash 3 0");
  AddGraph(z.Api(), "line_b", "x 1 2 2 128 Dot 5 0");
  // A feature id is the eight characters of the code followed by the localisation, here 31110000
  // and 2.
  ASSERT_TRUE(AddFeatureCS(z.Api(), "311100002"));
  SetGraphIdFT(GetFeatureCS(z.Api(), "311100002"), "Line_A");
  ASSERT_TRUE(AddFeatureCS(z.Api(), "125000001"));
  SetGraphIdFT(GetFeatureCS(z.Api(), "125000001"), "line_b");
  z.Features().UpdateFeatures();
  z.Graphs().UpdateGraphs();
  TGraphData g;
  ASSERT_TRUE(g.LoadFromClassif(&z));
  TStrokeGraph s;
  // Localisation 8 is looked up as 2, so it reaches the feature 311100002 and, through its graph
  // id, the style.
  ASSERT_TRUE(g.FindObjectStyle(z, "31110000", 8, s));
  EXPECT_EQ(Str(s.CodeLoc), "LINE_A");
  ExpectLine(s, 255, 1, 3, 0);
  ASSERT_TRUE(g.FindObjectStyle(z, "31110000", 2, s));
  EXPECT_EQ(Str(s.CodeLoc), "LINE_A");

  // The same object was looked up just before, so an answer remembered from then must be dropped
  // once the features are updated.
  SetGraphIdFT(GetFeatureCS(z.Api(), "311100002"), "LINE_B");
  z.Features().UpdateFeatures();
  ASSERT_TRUE(g.FindObjectStyle(z, "31110000", 2, s));
  EXPECT_EQ(Str(s.CodeLoc), "LINE_B");

  // The table holds styles already read from their texts, so a new text in the library shows only
  // after the table is built again.
  SetStdSymbolRT(GetGraphCS(z.Api(), "LINE_B"), "x 1 2 2 7 Solid 9 0");
  ASSERT_TRUE(g.LoadFromClassif(&z));
  ASSERT_TRUE(g.FindObjectStyle(z, "31110000", 2, s));
  ExpectLine(s, 7, 0, 9, 0);

  // Erased behind the back before any lookup: no style, no error.
  EXPECT_TRUE(EraseFeatureCS(z.Api(), "125000001"));
  // Set to a value other than 0, so that the checks below show a failed lookup clears the result
  // instead of leaving old data in it.
  s.Vid = 5;
  EXPECT_FALSE(g.FindObjectStyle(z, "12500000", 1, s));
  EXPECT_TRUE(Str(s.CodeLoc).empty());
  EXPECT_EQ(s.Vid, 0);

  EXPECT_TRUE(EraseFeatureCS(z.Api(), "311100002"));
  z.Features().UpdateFeatures();
  EXPECT_FALSE(g.FindObjectStyle(z, "31110000", 2, s));
  // Added through the component, the feature is known without an update, but it names no graph
  // yet, so there is still no style.
  ASSERT_NE(z.Features().Add("311100002"), nullptr);
  EXPECT_FALSE(g.FindObjectStyle(z, "31110000", 2, s));
  SetGraphIdFT(GetFeatureCS(z.Api(), "311100002"), "line_a");
  // Changing the id moves the feature from localisation 2 to 3: the old key must stop answering
  // and the new one must start, again without an update.
  z.Features().Find("311100002")->SetId("311100003");
  EXPECT_FALSE(g.FindObjectStyle(z, "31110000", 2, s));
  ASSERT_TRUE(g.FindObjectStyle(z, "31110000", 3, s));
  EXPECT_EQ(Str(s.CodeLoc), "LINE_A");
  // The feature still names its graph, but the emptied table has no style to give.
  g.Clear();
  EXPECT_FALSE(g.FindObjectStyle(z, "31110000", 3, s));
}

// Localisations 6, 8, 9 and 7 share the styles of 1, 2, 3 and 4; others are appended as they are,
// so 11 adds two digits. The code is upper-cased here with its Cyrillic letters, unlike the key
// comparison of the table.
TEST(GraphData, StyleKeys) {
  struct {
    const char* code;
    int32_t loc;
    const char* key;
  } cases[] = {{"12500000", 1, "125000001"}, {"12500000", 6, "125000001"},  {"31110000", 8, "311100002"},
               {"71100000", 9, "711000003"}, {"40000000", 7, "400000004"},  {"40000000", 4, "400000004"},
               {"a1ж00000", 5, "A1Ж000005"}, {"12500000", 11, "1250000011"}};
  for (const auto& c : cases) EXPECT_EQ(MakeStyleKey(c.code, c.loc), c.key) << c.code << " " << c.loc;
}

// End to end: a classification file and a map written here, every object's
// style found the renderer's way.
class StyleChainTest : public ClassifDirTest {};

TEST_F(StyleChainTest, ObjectsOfEveryLocalisationFindTheirStyle) {
  // The names are in mixed letter case, BROKEN has a number that cannot be read, and feature
  // 500000001 names a graph that the file does not contain.
  const std::string cls =
      "[feature.125000001]\nname1=Pole\nanno=\"Столб\"\ngraph=p_sign\nlocal=PNT\n\n"
      "[feature.125100001]\nname1=Mark\nanno=\"Знак\"\ngraph=BROKEN\nlocal=PNT\n\n"
      "[feature.311100002]\nname1=Road\nanno=\"Дорога\"\ngraph=LINE_PEN\nlocal=LIN\n\n"
      "[feature.311200002]\nname1=Rail\nanno=\"Ж/д\"\ngraph=LINE_LIB\nlocal=LIN\n\n"
      "[feature.711000003]\nname1=Lake\nanno=\"Озеро\"\ngraph=AREA_BRUSH\nlocal=RGN\n\n"
      "[feature.711200003]\nname1=Wood\nanno=\"Лес\"\ngraph=AREA_LIB\nlocal=RGN\n\n"
      "[feature.400000004]\nname1=Label\nanno=\"Подпись\"\ngraph=TEXT_FONT\nlocal=TXT\n\n"
      "[feature.500000001]\nname1=Lost\nanno=\"Нет\"\ngraph=NOGRAPH\nlocal=PNT\n\n"
      "[graph.p_sign]\nanno=\"знак\"\nstd=x 1 1 0 12\n\n"
      "[graph.BROKEN]\nanno=\"сломан\"\nstd=x 1 1 2 zz\n\n"
      "[graph.LINE_PEN]\nanno=\"дорога\"\nstd=x 1.5 2 2 255 Dash 3 0\n\n"
      "[graph.LINE_LIB]\nanno=\"жд\"\nstd=x 2 2 1 7\n\n"
      "[graph.AREA_BRUSH]\nanno=\"озеро\"\nstd=x 3 3 2 16711680 Solid 1 16776960 Horizontal\n\n"
      "[graph.AREA_LIB]\nanno=\"лес\"\nstd=x 4 3 1 9\n\n"
      "[graph.TEXT_FONT]\nanno=\"шрифт\"\nstd=x 5 4 Arial 128 25\n\n";
  WriteFile("main_RSC.cls", cls);

  struct Expect {
    const char* code;
    char loc;
    const char* graph;  // "" when no style
    Check check;
  } objects[] = {
      {"12500000", '1', "P_SIGN",
       [](const TStrokeGraph& s) {
         EXPECT_EQ(s.DiscrGraph.Key, 0);
         EXPECT_EQ(s.DiscrGraph.Numb, 12);
       }},
      {"12500000", '6', "P_SIGN", [](const TStrokeGraph& s) { EXPECT_EQ(s.DiscrGraph.Numb, 12); }},
      {"12510000", '1', "BROKEN", Defaults},
      {"31110000", '2', "LINE_PEN", [](const TStrokeGraph& s) { ExpectLine(s, 255, 1, 3, 0); }},
      {"31110000", '8', "LINE_PEN", [](const TStrokeGraph& s) { EXPECT_EQ(s.Vid, 1.5); }},
      {"31120000", '2', "LINE_LIB",
       [](const TStrokeGraph& s) {
         EXPECT_EQ(s.LineGraph.Key, 1);
         EXPECT_EQ(s.LineGraph.Numb, 7);
       }},
      {"71100000", '3', "AREA_BRUSH",
       [](const TStrokeGraph& s) {
         // Traced from "3 3 2 16711680 Solid 1 16776960 Horizontal": pen colour, pen style and
         // width, then the brush colour and Horizontal as 2.
         EXPECT_EQ(s.PolygonGraph.ColorPen, 16711680u);
         EXPECT_EQ(s.PolygonGraph.ColorBrush, 16776960u);
         EXPECT_EQ(s.PolygonGraph.StyleBrush, 2);
       }},
      {"71100000", '9', "AREA_BRUSH", [](const TStrokeGraph& s) { EXPECT_EQ(s.Loc, 3); }},
      {"71120000", '9', "AREA_LIB", [](const TStrokeGraph& s) { EXPECT_EQ(s.PolygonGraph.Numb, 9); }},
      {"40000000", '4', "TEXT_FONT",
       [](const TStrokeGraph& s) {
         EXPECT_EQ(Str(s.TextGraph.Name), "Arial");
         EXPECT_EQ(s.TextGraph.Color, 128u);
         EXPECT_EQ(s.TextGraph.Height, 25);
       }},
      {"40000000", '7', "TEXT_FONT", [](const TStrokeGraph& s) { EXPECT_EQ(s.Loc, 4); }},
      {"40000000", '1', "", nullptr},
      {"50000000", '1', "", nullptr},
      {"99999999", '2', "", nullptr},
  };
  std::vector<TSfRawObject> raw;
  for (size_t i = 0; i < std::size(objects); ++i) {
    TSfRawObject o;
    o.Code = objects[i].code;
    o.Loc = objects[i].loc;
    // Every object gets the same closed shape, moved by i, whatever its localisation, because the
    // style depends on code and localisation only.
    o.Points = {TXYZ{1000.0 + double(i), 2000.0, 0}, TXYZ{1010.0 + double(i), 2010.0, 0},
                TXYZ{1000.0 + double(i), 2020.0, 0}, TXYZ{1000.0 + double(i), 2000.0, 0}};
    raw.push_back(o);
  }
  WriteMap("m.sf", raw);
  ASSERT_TRUE(OpenMap("m.sf"));

  TZClassification z;
  TGraphData g;
  // The second pass loads over a filled classification and table, so leftovers would show as a
  // count other than 7 or as extra protocol lines.
  for (int pass = 0; pass < 2; ++pass) {
    // The program's order: load, then build; a reload builds afresh.
    ASSERT_TRUE(z.Load(Path("main_RSC.cls")));
    ASSERT_TRUE(g.LoadFromClassif(&z));
    EXPECT_EQ(g.ListGraph.NumbStroke, 7);
    // The number follows key order, not the order in the file: AREA_BRUSH, AREA_LIB, then BROKEN
    // as the third. It is still counted among the 7 styles.
    EXPECT_EQ(Protocol(g), std::vector<std::string>{"Ошибка в строке   3"});
    ASSERT_TRUE(sf_->Reset());
    size_t i = 0;
    while (sf_->GetNextObject()) {
      // Objects come back in the order they were written, so i pairs each with its expectation;
      // the check keeps a surplus object from reading past the array.
      ASSERT_LT(i, std::size(objects));
      const Expect& e = objects[i++];
      SCOPED_TRACE(std::string(e.code) + e.loc);
      TStrokeGraph s;
      // A mark that must be gone after a failed lookup, which is checked as Vid 0 below.
      s.Vid = 99;
      const bool found = g.FindObjectStyle(z, sf_->GetCharCode(), sf_->GetLoc(), s);
      EXPECT_EQ(found, *e.graph != 0);
      EXPECT_EQ(Str(s.CodeLoc), e.graph);
      if (found) {
        e.check(s);
      } else {
        EXPECT_EQ(s.Vid, 0);
      }
    }
    // Without this, a pass that stopped early or read nothing at all would count as a success.
    EXPECT_EQ(i, std::size(objects));
  }
}

}  // namespace
