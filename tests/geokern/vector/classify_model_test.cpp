/*
 * Checks the in-memory classification directly, without going through its text form. The first
 * tests cover the keyed lists of TClassify: how ids become keys, how they are ordered and what
 * Rename and Clear leave behind. The later ones work on single TFeature and TAttribute objects,
 * where the data type, limits and allowed values together decide a check and reason holds the
 * outcome of the latest one. The last tests cover the conversions and type names beneath that.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geokern/vector/classify.h"

namespace {

std::vector<std::string> Ids(TClassList<TFeature>& l) {
  std::vector<std::string> r;
  for (int32_t i = 0; i < l.Count(); ++i) r.push_back(l.GetId(i));
  return r;
}

TEST(ClassifyModel, KeysAreUpperCasedInLatinLettersOnly) {
  TClassify c;
  TFeature* f = c.features.Add("abc");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(c.features.Add("ABC"), nullptr);
  EXPECT_EQ(c.features.Get("Abc"), f);
  EXPECT_EQ(f->id, "ABC");
  EXPECT_EQ(f->local, 5);
  // Cyrillic letters keep their case: two distinct keys.
  ASSERT_NE(c.features.Add("\xE0\xE1"), nullptr);
  // In Windows-1251 these bytes are the capitals of the two letters added above, so upper-casing
  // by code page would make this a duplicate and return null.
  EXPECT_NE(c.features.Add("\xC0\xC1"), nullptr);
  EXPECT_EQ(c.features.Count(), 3);
}

TEST(ClassifyModel, IdsByIndexFollowByteOrderThroughChanges) {
  TClassify c;
  // Ids are compared byte by byte, not as numbers, so A10 comes before A2. The byte C0 sorts last,
  // which requires an unsigned comparison.
  for (const char* id : {"B", "A2", "A10", "\xC0", "A"}) ASSERT_NE(c.features.Add(id), nullptr);
  EXPECT_EQ(Ids(c.features), (std::vector<std::string>{"A", "A10", "A2", "B", "\xC0"}));
  EXPECT_EQ(c.features.GetId(5), "");
  EXPECT_EQ(c.features.GetId(-1), "");
  EXPECT_TRUE(c.features.Erase("a10"));
  EXPECT_FALSE(c.features.Erase("a10"));
  EXPECT_TRUE(c.features.Rename("b", "a1"));
  EXPECT_EQ(Ids(c.features), (std::vector<std::string>{"A", "A1", "A2", "\xC0"}));
}

TEST(ClassifyModel, RenameKeepsTheEntryAndSetsItsIdByKind) {
  TClassify c;
  TFeature* f = c.features.Add("x");
  TAttribute* a = c.attributes.Add("x");
  TGraph* g = c.graphs.Add("x");
  TClassGroup* gr = c.groups.Add("x");
  EXPECT_TRUE(c.features.Rename("X", "yz"));
  EXPECT_TRUE(c.attributes.Rename("x", "yz"));
  EXPECT_TRUE(c.graphs.Rename("x", "yz"));
  EXPECT_TRUE(c.groups.Rename("x", "yz"));
  EXPECT_EQ(c.features.Get("YZ"), f);
  EXPECT_EQ(c.attributes.Get("yz"), a);
  EXPECT_EQ(c.graphs.Get("YZ"), g);
  EXPECT_EQ(c.groups.Get("yz"), gr);
  // Features and attributes keep the new id as typed, while graphs and groups store it
  // upper-cased. The list key is upper-cased for all four.
  EXPECT_EQ(f->id, "yz");
  EXPECT_EQ(a->id, "yz");
  EXPECT_EQ(g->id, "YZ");
  EXPECT_EQ(gr->id, "YZ");
  EXPECT_EQ(c.features.GetId(0), "YZ");
  // To itself, to itself in other case, from a missing id, onto an existing one.
  EXPECT_FALSE(c.features.Rename("yz", "yz"));
  // Both spellings give the key YZ, which is already taken, so Rename cannot be used to change
  // just the case of an id.
  EXPECT_FALSE(c.features.Rename("yz", "YZ"));
  EXPECT_FALSE(c.features.Rename("nope", "q"));
  EXPECT_NE(nullptr, c.features.Add("q"));
  EXPECT_FALSE(c.features.Rename("q", "yz"));
  EXPECT_EQ(c.features.Count(), 2);
}

TEST(ClassifyModel, IdsThatCannotBeStoredAreRefused) {
  TClassify c;
  // A colon would cut the section name when the text is read back, and a line break would split
  // the header line.
  for (const char* bad : {"a:b", "a]b", "a\r\nb", "a\tb"}) {
    EXPECT_EQ(c.features.Add(bad), nullptr) << bad;
    EXPECT_EQ(c.graphs.Add(bad), nullptr) << bad;
  }
  EXPECT_NE(nullptr, c.attributes.Add("ok"));
  EXPECT_FALSE(c.attributes.Rename("ok", "o:k"));
  EXPECT_NE(c.attributes.Get("ok"), nullptr);
  EXPECT_EQ(c.features.Count() + c.graphs.Count(), 0);
}

TEST(ClassifyModel, FeatureAttributeList) {
  TFeature f;
  f.AddAttribute("a1");
  f.AddAttribute("A1");
  f.AddAttribute("b");
  f.AddAttribute("c");
  EXPECT_EQ(f.attributes, (std::vector<std::string>{"A1", "B", "C"}));
  // C already stands at index 2, and a second entry would break the rule that a name is listed
  // once. The next call is refused even though B would replace itself.
  EXPECT_FALSE(f.ReplaceAttribute(0, "c"));  // listed elsewhere, any case
  EXPECT_FALSE(f.ReplaceAttribute(1, "B"));
  EXPECT_TRUE(f.ReplaceAttribute(1, "d"));
  f.EraseAttribute("a1");
  EXPECT_EQ(f.attributes, (std::vector<std::string>{"D", "C"}));
  EXPECT_EQ(f.GetAttribute(2), "");
  EXPECT_EQ(f.GetAttribute(-1), "");
  EXPECT_FALSE(f.ReplaceAttribute(7, "z"));
}

TEST(ClassifyModel, ClearDestroysEveryKind) {
  TClassify c;
  EXPECT_NE(nullptr, c.features.Add("f"));
  EXPECT_NE(nullptr, c.attributes.Add("a"));
  EXPECT_NE(nullptr, c.groups.Add("g"));
  EXPECT_NE(nullptr, c.graphs.Add("r"));
  // Reads by index before clearing, so the empty result after Clear also shows that no earlier
  // order of ids lives on.
  c.features.GetId(0);
  c.Clear();
  EXPECT_EQ(c.features.Count() + c.attributes.Count() + c.groups.Count() + c.graphs.Count(), 0);
  EXPECT_EQ(c.features.GetId(0), "");
  EXPECT_EQ(c.features.Get("f"), nullptr);
}

TEST(ClassifyModel, DefaultIsNormalisedByItsOwnCharacters) {
  // Text that reads as a plain decimal number loses needless zeros and a bare point, so 007
  // becomes 7 and 3. becomes 3. Text with a letter or a second point stays as it is.
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"007", "7"}, {"1.50", "1.5"}, {"12a", "12a"}, {"", "0"},
               {"1.2.3", "1.2.3"}, {".5", "0.5"}, {"-5", "-5"}, {"3.", "3"}};
  TAttribute a;
  a.data_type = 1;  // the data type plays no part
  for (auto& t : cases) {
    a.SetDefault(t.in);
    EXPECT_EQ(a.default_value, t.out) << t.in;
  }
  // SetDefault turns an empty text into 0, so ClearDefault is needed to get back to no default.
  a.ClearDefault();
  EXPECT_EQ(a.default_value, "");
}

TEST(ClassifyModel, RangeBoundsAndLimits) {
  TAttribute a;
  a.SetMax("10");
  EXPECT_TRUE(a.limits);
  a.SetMax("");
  EXPECT_FALSE(a.limits);
  a.SetMin("1");
  // A null bound counts as an empty one. limits stays true because the minimum of 1 is still set.
  a.SetMax(nullptr);
  EXPECT_TRUE(a.limits);
  a.ClearMinMax();
  EXPECT_FALSE(a.limits);
  EXPECT_EQ(a.min, "");
}

struct CheckCase {
  const char* text;
  bool ok;
  const char* reason;
};

TEST(ClassifyModel, IntegerRangeCheck) {
  TAttribute a;
  a.data_type = 1;
  a.SetMin("1");
  a.SetMax("10");
  a.AddValue("99", "");  // ignored while a range is set
  // Texts are converted before the comparison: 7xyz counts as 7 and passes, while abc becomes 0
  // and falls below 1. 99 is in the value list but fails, because the range alone decides. One
  // object serves all cases, so a success must also clear the reason left by the failure before
  // it.
  for (CheckCase t : {CheckCase{"5", true, ""}, {"11", false, "value not in range"}, {"abc", false, "value not in range"},
                      {"7xyz", true, ""}, {"10", true, ""}, {" 1", true, ""}, {"99", false, "value not in range"}}) {
    EXPECT_EQ(a.CheckString(t.text), t.ok) << t.text;
    EXPECT_EQ(a.reason, t.reason) << t.text;
  }
}

TEST(ClassifyModel, OneSidedRangeChecksThePresentBound) {
  TAttribute a;
  a.data_type = 2;
  a.SetMax("2.5");
  EXPECT_TRUE(a.CheckDouble(-100));
  EXPECT_TRUE(a.CheckDouble(2.5));
  EXPECT_FALSE(a.CheckDouble(2.6));
  EXPECT_EQ(a.reason, "value not in range");
}

TEST(ClassifyModel, TextAllowedValues) {
  TAttribute a;  // data type 5
  a.AddValue("Road", "r");
  a.AddValue("river", "w");
  EXPECT_TRUE(a.CheckString("ROAD"));
  EXPECT_FALSE(a.CheckString("lake"));
  EXPECT_EQ(a.reason, "value not in allowed values list");
  EXPECT_TRUE(a.CheckString("river"));
  EXPECT_EQ(a.reason, "");
  EXPECT_EQ(a.FindValueIndex("RIVER"), 1);
  EXPECT_EQ(a.FindValueIndex("lake"), -1);
  a.AddValue("", "x");
  a.AddValue(nullptr, "x");
  EXPECT_EQ(a.ValueCount(), 2);
}

TEST(ClassifyModel, EqualValuesResolveToTheLowestIndex) {
  TAttribute a;
  a.AddValue("a", "1");
  a.AddValue("A", "2");
  a.AddValue("b", "3");
  EXPECT_EQ(a.FindValueIndex("a"), 0);
  EXPECT_EQ(a.FindValueIndex("A"), 0);
  // The string_view picks the erase by text, which removes all values equal without regard to
  // case, here both a and A, together with their annos.
  a.EraseValue(std::string_view("a"));
  EXPECT_EQ(a.values, (std::vector<std::string>{"b"}));
  EXPECT_EQ(a.value_annos, (std::vector<std::string>{"3"}));
  EXPECT_EQ(a.FindValueIndex("b"), 0);

  TAttribute d;
  d.data_type = 2;
  d.AddValue("1.0", "");
  d.AddValue("2", "");
  EXPECT_EQ(d.FindValueIndex("1"), 0);
  EXPECT_EQ(d.FindValueIndex("2.00"), 1);
  // FindValueIndex has just been used, so a changed value must also reach whatever the lookup
  // works from: 2 must be gone and 3 found at once.
  d.SetValue(1, "3");
  EXPECT_EQ(d.FindValueIndex("2"), -1);
  EXPECT_EQ(d.FindValueIndex("3"), 1);
  d.EraseValue(0);
  EXPECT_EQ(d.FindValueIndex("3"), 0);
  d.SetValue(5, "x");
  d.SetValueAnno(-1, "x");
  EXPECT_EQ(d.GetValue(1), "");
  d.ClearValues();
  EXPECT_EQ(d.FindValueIndex("3"), -1);
}

TEST(ClassifyModel, IntegerCheckComparesValueTexts) {
  TAttribute a;
  a.AddValue("5", "");
  EXPECT_TRUE(a.CheckInt(5));
  // 05 equals 5 as a number, but the check turns 5 into text and compares that, so it fails.
  a.SetValue(0, "05");
  EXPECT_FALSE(a.CheckInt(5));
  EXPECT_EQ(a.reason, "value not in allowed values list");
  a.SetValue(0, "2.5");
  EXPECT_TRUE(a.CheckDouble(2.5));
}

TEST(ClassifyModel, TypedValueOrder) {
  using V = TAttribute::TValue;
  // The left operand's kind decides, and the right one is converted to it: against the integer 2,
  // 3.9 counts as 3 and the text 3x as 3. Swapping the operands can therefore change how a mixed
  // pair is compared.
  TAttribute::TValueLess less;
  auto I = [](int32_t i) { V v; v.kind = 1; v.i = i; return v; };
  auto D = [](double d) { V v; v.kind = 2; v.d = d; return v; };
  auto S = [](const char* s) { V v; v.kind = 5; v.s = s; return v; };
  EXPECT_TRUE(less(I(2), I(3)));
  EXPECT_TRUE(less(I(2), D(3.9)));
  EXPECT_FALSE(less(I(3), D(3.9)));  // 3.9 truncates to 3
  EXPECT_FALSE(less(I(-3), D(-3.9)));  // toward zero: -3
  EXPECT_TRUE(less(I(2), S("3x")));
  EXPECT_TRUE(less(D(2.5), I(3)));
  EXPECT_TRUE(less(D(2.5), S("2.6")));
  EXPECT_TRUE(less(S("abc"), S("ABD")));
  EXPECT_FALSE(less(S("ABC"), S("abc")));
  // _stricmp folds to lower case: "_" (0x5F) sorts before "a" and after "Z".
  EXPECT_TRUE(less(S("_"), S("A")));
  EXPECT_FALSE(less(S(""), I(5)));  // a text against a number's empty text
  EXPECT_FALSE(less(S("a"), I(5)));
}

TEST(ClassifyModel, ConversionNeverFails) {
  EXPECT_EQ(TAttribute::Convert("12abc", 1).i, 12);
  EXPECT_EQ(TAttribute::Convert("abc", 1).i, 0);
  EXPECT_EQ(TAttribute::Convert("  -4", 1).i, -4);
  // Numbers beyond 32 bits stop at the nearest limit instead of wrapping around.
  EXPECT_EQ(TAttribute::Convert("99999999999", 1).i, INT32_MAX);
  EXPECT_EQ(TAttribute::Convert("-99999999999", 1).i, INT32_MIN);
  EXPECT_DOUBLE_EQ(TAttribute::Convert("1.5e2x", 2).d, 150.0);
  // Type 3 is not numeric, so the result is of the text kind, 5.
  EXPECT_EQ(TAttribute::Convert("x", 3).kind, 5);
}

TEST(ClassifyModel, TypeNames) {
  // A name has to match in full, so neither integer nor nt is taken for int. Case, outer blanks
  // and a bracketed size do not matter.
  struct {
    const char* text;
    int32_t code;
  } cases[] = {{"int", 1},     {"word", 1},   {"dbase", 1},  {"double", 2},  {"real", 2},     {"single", 2},
               {"char", 3},    {"varchar", 4}, {"var", 4},   {"string", 5},  {"text", 5},     {"s", 5},
               {"blob", 6},    {"integer", -1}, {"float", -1}, {"nt", -1},   {"", -1},        {" Varchar [50]", 4},
               {"[int", 1},    {"[[", -1}};
  for (auto& t : cases) EXPECT_EQ(classify::TypeFromText(t.text), t.code) << t.text;
  EXPECT_EQ(classify::TypeText(4, " 50 "), "varchar[50]");
  EXPECT_EQ(classify::TypeText(99, ""), "string");
  EXPECT_EQ(classify::TypeText(1, "  "), "int");
  EXPECT_EQ(classify::SubtypeFromText("varchar[50]"), "50");
  EXPECT_EQ(classify::SubtypeFromText("a]b[c"), "");
  EXPECT_EQ(classify::SubtypeFromText("char[8"), "");
  // The tens digit plays no part: 1 and 11 give the same name, as 3 and 13 do elsewhere. Codes 5
  // and 0 fall back to PNT, so a new feature's 5 is written as a point.
  for (int32_t l : {1, 11, 5, 0}) EXPECT_STREQ(classify::LocalName(l), "PNT");
  EXPECT_STREQ(classify::LocalName(12), "LIN");
  EXPECT_STREQ(classify::LocalName(3), "RGN");
  EXPECT_STREQ(classify::LocalName(14), "TXT");
}

}  // namespace
