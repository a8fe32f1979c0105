// The classification component: collections in step with the library,
// lookups by identifier, texts through 2048-byte buffers, and items whose
// entries went behind the component's back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "classif_fixture.h"
#include "geokern/api/support.h"

namespace {

const char* const kClassText =
    "[attribute.141]\n"
    "name1=Height\n"
    "name2=\n"
    "anno=\"Высота\"\n"
    "type=double\n"
    "unit=\"m\"\n"
    "default=\"1.5\"\n"
    "\n"
    "[attribute.9]\n"
    "name1=Text\n"
    "anno=\"Подпись\"\n"
    "type=string\n"
    "value1=\"a\",\"первое\"\n"
    "value2=\"b\",\"второе\"\n"
    "\n"
    "[feature.125000001]\n"
    "name1=Pole\n"
    "name2=Столб\n"
    "anno=\"Столб\"\n"
    "graph=g_point\n"
    "local=PNT\n"
    "attributes=141, 9\n"
    "\n"
    "[feature.311100002]\n"
    "name1=Road\n"
    "anno=\"Дорога\"\n"
    "local=LIN\n"
    "\n"
    "[graph.g_point]\n"
    "anno=\"точка\"\n"
    "std=x 1 1 2 7\n"
    "\n"
    "[group.roads]\n"
    "anno=\"Дороги\"\n";

class ZClassificationTest : public ClassifDirTest {
 protected:
  void LoadSample() { ASSERT_TRUE(z_.Load(WriteFile("c.cls", kClassText))); }
  TZClassification z_;
};

TEST_F(ZClassificationTest, LoadMirrorsTheLibrary) {
  LoadSample();
  EXPECT_EQ(z_.Features().Count(), 2);
  EXPECT_EQ(z_.Attributes().Count(), 2);
  EXPECT_EQ(z_.Groups().Count(), 1);
  EXPECT_EQ(z_.Graphs().Count(), 1);
  EXPECT_EQ(z_.Groups().Items(0)->GetId(), "ROADS");
  EXPECT_EQ(z_.Features().GetFeatures(1)->GetId(), "311100002");
  EXPECT_EQ(z_.Features().GetFeatures(2), nullptr);
  EXPECT_EQ(z_.Features().GetFeatures(-1), nullptr);

  TZFeature* f = z_.Features().Find("125000001");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetAnno(), "Столб");
  EXPECT_EQ(f->GetName2(), "Столб");
  EXPECT_EQ(f->GetGraphId(), "G_POINT");
  EXPECT_EQ(f->GetLocal(), 1);
  EXPECT_EQ(f->AttributeCount(), 2);
  EXPECT_EQ(f->GetAttributeId(0), "141");
  EXPECT_EQ(f->GetAttributeId(1), "9");
  EXPECT_EQ(f->GetAttributeId(2), "");
  EXPECT_EQ(z_.Features().Find("311100002")->GetGraphId(), "");

  TZAttribute* h = z_.Attributes().Find("141");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->GetName(), "Height");
  EXPECT_EQ(h->GetAnno(), "Высота");
  EXPECT_EQ(h->GetDefaultValue(), "1.5");
  EXPECT_EQ(h->GetUnitName(), "m");
  EXPECT_FALSE(h->GetHasValues());
  TZAttribute* t = z_.Attributes().GetAttributes(1);
  ASSERT_EQ(t, z_.Attributes().Find("9"));
  EXPECT_TRUE(t->GetHasValues());
  EXPECT_EQ(t->GetValueCount(), 2);
  EXPECT_EQ(t->GetValue(1), "b");
  EXPECT_EQ(t->GetValueAnno(1), "второе");
  EXPECT_EQ(t->GetValue(2), "");
  EXPECT_EQ(t->FindValueIndex("b"), 1);
  EXPECT_EQ(t->FindValueIndex("z"), -1);

  TZGraph* g = z_.Graphs().Find("G_POINT");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g, z_.Graphs().GetGraphs(0));
  EXPECT_EQ(g->GetAnno(), "точка");
  EXPECT_EQ(g->GetStdSymbol(), "x 1 1 2 7");
}

// What Find finds after each step of one sequence.
TEST_F(ZClassificationTest, FindFollowsEveryChange) {
  struct Step {
    const char* what;
    std::function<void(TZClassification&)> act;
    int32_t features;  // count after the step
    std::vector<std::pair<const char*, bool>> finds;
  };
  const std::string file = WriteFile("c.cls", kClassText);
  const std::vector<Step> steps = {
      {"load",
       [&](TZClassification& z) { EXPECT_TRUE(z.Load(file)); },
       2,
       {{"125000001", true}, {"311100002", true}, {"999", false}, {"", false}}},
      {"add",
       [](TZClassification& z) { ASSERT_NE(z.Features().Add("NEW1"), nullptr); },
       3,
       {{"NEW1", true}, {"125000001", true}}},
      {"add refused, other case",
       [](TZClassification& z) { EXPECT_EQ(z.Features().Add("new1"), nullptr); },
       3,
       {{"NEW1", true}, {"new1", false}}},
      {"rename",
       [](TZClassification& z) { z.Features().Find("NEW1")->SetId("REN1"); },
       3,
       {{"NEW1", false}, {"REN1", true}}},
      {"rename onto an existing id fails",
       [](TZClassification& z) {
         TZFeature* f = z.Features().Find("REN1");
         f->SetId("125000001");
         EXPECT_EQ(f->GetId(), "REN1");
       },
       3,
       {{"REN1", true}, {"125000001", true}}},
      {"delete",
       [](TZClassification& z) { z.Features().Delete(0); },
       2,
       {{"125000001", false}, {"REN1", true}, {"311100002", true}}},
      {"delete outside", [](TZClassification& z) { z.Features().Delete(7); }, 2, {{"REN1", true}}},
      {"update", [](TZClassification& z) { z.Features().UpdateFeatures(); }, 2, {{"REN1", true}}},
      {"clear", [](TZClassification& z) { z.Clear(); }, 0, {{"REN1", false}, {"311100002", false}}},
  };
  for (const Step& s : steps) {
    s.act(z_);
    EXPECT_EQ(z_.Features().Count(), s.features) << s.what;
    for (auto [id, present] : s.finds) {
      TZFeature* f = z_.Features().Find(id);
      EXPECT_EQ(f != nullptr, present) << s.what << ": " << id;
      if (f) {
        EXPECT_EQ(f->GetId(), id) << s.what;
      }
    }
  }
  EXPECT_EQ(z_.Attributes().Count() + z_.Groups().Count() + z_.Graphs().Count(), 0);
  EXPECT_EQ(GetFeatureCountCS(z_.Api()), 0);
}

TEST_F(ZClassificationTest, WritesReachTheLibraryAndSurviveSaving) {
  LoadSample();
  TZFeature* f = z_.Features().Find("311100002");
  f->SetAnno("Шоссе");
  f->SetName("Highway");
  f->SetName2("Шоссе2");
  f->SetLocal(2);
  f->AddAttribute("141");
  f->AddAttribute("9");
  f->DeleteAttribute(0);
  f->DeleteAttribute(5);  // nothing there: nothing erased
  TZAttribute* a = z_.Attributes().Add("300");
  ASSERT_NE(a, nullptr);
  a->SetName("Width");
  a->SetName2("Ширина");
  a->SetAnno("ширина");
  a->SetUnitName("m");
  a->SetDefaultValue("007");
  a->AddValue("5", "пять");
  EXPECT_EQ(z_.Attributes().Find("300"), a);

  const std::string path = Path("saved.cls");
  ASSERT_TRUE(z_.Save(path));
  TZClassification back;
  ASSERT_TRUE(back.Load(path));
  TZFeature* g = back.Features().Find("311100002");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetAnno(), "Шоссе");
  EXPECT_EQ(g->GetName2(), "Шоссе2");
  EXPECT_EQ(g->GetLocal(), 2);
  ASSERT_EQ(g->AttributeCount(), 1);
  EXPECT_EQ(g->GetAttributeId(0), "9");
  char name[64];
  ASSERT_TRUE(GetNameFT(GetFeatureCS(back.Api(), "311100002"), name, sizeof name));
  EXPECT_STREQ(name, "Highway");
  TZAttribute* b = back.Attributes().Find("300");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetName(), "Width");
  EXPECT_EQ(b->GetAnno(), "ширина");
  EXPECT_EQ(b->GetUnitName(), "m");
  EXPECT_EQ(b->GetDefaultValue(), "7");
  EXPECT_EQ(b->GetValueAnno(0), "пять");
}

// Every text property reads at most 2047 characters.
TEST_F(ZClassificationTest, TextsAreCutAt2047) {
  ASSERT_TRUE(AddFeatureCS(z_.Api(), "F"));
  ASSERT_TRUE(AddAttributeCS(z_.Api(), "A"));
  ASSERT_TRUE(AddGraphCS(z_.Api(), "G"));
  z_.Features().UpdateFeatures();
  z_.Attributes().UpdateAttributes();
  z_.Graphs().UpdateGraphs();
  TZFeature* f = z_.Features().Find("F");
  TZAttribute* a = z_.Attributes().Find("A");
  TZGraph* g = z_.Graphs().Find("G");
  ASSERT_TRUE(f && a && g);
  void* ft = GetFeatureCS(z_.Api(), "F");
  void* at = GetAttributeCS(z_.Api(), "A");
  void* rt = GetGraphCS(z_.Api(), "G");
  struct Case {
    const char* what;
    std::function<void(const char*)> set;
    std::function<std::string()> get;
  } cases[] = {
      {"feature anno", [&](const char* t) { SetAnnoFT(ft, t); }, [&] { return f->GetAnno(); }},
      {"feature name2", [&](const char* t) { SetName2FT(ft, t); }, [&] { return f->GetName2(); }},
      {"feature graph", [&](const char* t) { SetGraphIdFT(ft, t); }, [&] { return f->GetGraphId(); }},
      {"feature attribute id", [&](const char* t) { AddAttributeFT(ft, t); }, [&] { return f->GetAttributeId(0); }},
      {"attribute name", [&](const char* t) { SetNameAT(at, t); }, [&] { return a->GetName(); }},
      {"attribute anno", [&](const char* t) { SetAnnoAT(at, t); }, [&] { return a->GetAnno(); }},
      {"attribute unit", [&](const char* t) { SetUnitAT(at, t); }, [&] { return a->GetUnitName(); }},
      {"attribute default", [&](const char* t) { SetDefaultAT(at, t); }, [&] { return a->GetDefaultValue(); }},
      {"attribute value", [&](const char* t) { AddValueAT(at, t, t); }, [&] { return a->GetValue(0); }},
      {"attribute value anno", [&](const char*) {}, [&] { return a->GetValueAnno(0); }},
      {"graph anno", [&](const char* t) { SetAnnoRT(rt, t); }, [&] { return g->GetAnno(); }},
      {"graph style", [&](const char* t) { SetStdSymbolRT(rt, t); }, [&] { return g->GetStdSymbol(); }},
  };
  std::string text;
  for (size_t len : {2046u, 2047u, 2048u, 5000u}) {
    ClearValuesAT(at);
    EraseAttributeFT(ft, text.c_str());
    text.assign(len, 'Q');
    for (size_t i = 0; i < len; ++i) text[i] = char('A' + i % 26);
    for (const Case& c : cases) {
      c.set(text.c_str());
      EXPECT_EQ(c.get(), text.substr(0, 2047)) << c.what << " " << len;
    }
  }
}

// Behind the component's back: an item whose entry is gone gives the error
// for its identifier, never freed memory; one whose entry came back gives the
// current data.
TEST_F(ZClassificationTest, ItemsOfEntriesGoneBehindTheBack) {
  struct Kind {
    const char* id;
    std::function<TZItem*(TZClassification&)> find;
    std::function<void(TZItem*)> read;
    bool (*erase)(void*, const char*);
    bool (*rename)(void*, const char*, const char*);
  } kinds[] = {
      {"125000001", [](TZClassification& z) { return z.Features().Find("125000001"); },
       [](TZItem* i) { static_cast<TZFeature*>(i)->GetAnno(); }, EraseFeatureCS, RenameFeatureCS},
      {"141", [](TZClassification& z) { return z.Attributes().Find("141"); },
       [](TZItem* i) { static_cast<TZAttribute*>(i)->GetValueCount(); }, EraseAttributeCS, RenameAttributeCS},
      {"G_POINT", [](TZClassification& z) { return z.Graphs().Find("G_POINT"); },
       [](TZItem* i) { static_cast<TZGraph*>(i)->GetStdSymbol(); }, EraseGraphCS, RenameGraphCS},
  };
  struct Change {
    const char* what;
    std::function<void(void*, const Kind&)> act;
  } changes[] = {
      {"erased", [](void* cs, const Kind& k) { ASSERT_TRUE(k.erase(cs, k.id)); }},
      {"renamed", [](void* cs, const Kind& k) { ASSERT_TRUE(k.rename(cs, k.id, "OTHER")); }},
      {"cleared", [](void* cs, const Kind&) { ClearCS(cs); }},
      {"loaded from a missing file", [](void* cs, const Kind&) { EXPECT_FALSE(LoadFileCS(cs, "/nonexistent/x.cls")); }},
  };
  for (const Kind& k : kinds)
    for (const Change& c : changes) {
      LoadSample();
      TZItem* item = k.find(z_);
      ASSERT_NE(item, nullptr) << k.id;
      k.read(item);  // a kept handle would be fetched here
      c.act(z_.Api(), k);
      EXPECT_EQ(ErrorOf([&] { k.read(item); }), std::string("Can't get object ") + k.id) << k.id << " " << c.what;
    }

  LoadSample();
  TZFeature* f = z_.Features().Find("125000001");
  ASSERT_EQ(f->GetAnno(), "Столб");
  EXPECT_TRUE(EraseFeatureCS(z_.Api(), "125000001"));
  EXPECT_EQ(ErrorOf([&] { f->SetId("X1"); }), "Can't get object 125000001");
  EXPECT_EQ(ErrorOf([&] { f->SetLocal(3); }), "Can't get object 125000001");
  ASSERT_TRUE(AddFeatureCS(z_.Api(), "125000001"));
  SetAnnoFT(GetFeatureCS(z_.Api(), "125000001"), "new");
  EXPECT_EQ(f->GetAnno(), "new");
  EXPECT_EQ(f->GetLocal(), 5);
}

// A load that throws leaves no item of the entries the library dropped.
TEST_F(ZClassificationTest, LoadThatThrowsLeavesNoStaleItems) {
  LoadSample();
  const std::string bad = WriteFile("bad.cls", "[graph.a]\nanno=\"1\"\n\n[graph.A]\nanno=\"2\"\n");
  EXPECT_THROW((void)!z_.Load(bad), DataException);  // it throws: there is no result
  EXPECT_EQ(z_.Features().Count() + z_.Attributes().Count() + z_.Groups().Count() + z_.Graphs().Count(), 0);
  EXPECT_EQ(z_.Features().Find("125000001"), nullptr);
  EXPECT_EQ(z_.Graphs().Find("G_POINT"), nullptr);
  LoadSample();
  EXPECT_EQ(z_.Features().Find("125000001")->GetAnno(), "Столб");
  EXPECT_FALSE(z_.Load(Path("missing.cls")));
  EXPECT_EQ(z_.Features().Count() + z_.Graphs().Count(), 0);
  EXPECT_EQ(z_.Features().Find("125000001"), nullptr);
}

}  // namespace
