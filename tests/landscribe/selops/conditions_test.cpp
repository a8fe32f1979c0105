// Select by conditions through the page "Выделение 1 ".
#include <gtest/gtest.h>

#include <set>

#include "geokern/api/classify.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/ClassifierChecks.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/edit/CommitLine.h"

#include "platform/ui/interaction.h"
#include "window_fixture.h"

namespace seltest {
namespace {

using P = std::vector<std::pair<int, int>>;

TEST(AttrValueMatchesTest, MasksNumbersAndCase) {
  struct Row {
    const char *value, *mask;
    bool match;
  };
  const Row rows[] = {{"anything", "*", true}, {"", "", true},        {"12.0", "12", true},  {"12,0", "12", true},
                      {"12.5", "12", false},   {"МОСКВА", "москва", true}, {"Abc", "aBC", true}, {"", "0", false},
                      {"1e1", "10", true},     {"x", "", false}};
  for (const Row& r : rows) EXPECT_EQ(AttrValueMatches(r.value, r.mask), r.match) << r.value << " ~ " << r.mask;
}

class ConditionsTest : public WindowTest {
 protected:
  TConditionsPage& Page() { return w_->Conditions; }
  // Sets the page as a person would and presses the search.
  struct TIn {
    const char* code = nullptr;  // checks the code box
    const char* loc = "любая";
    const char* attr = nullptr;  // checks the attribute-value box
    const char* value = "*";
    const char* range = nullptr;  // "min max": checks the range box
    const char* ctxAttr = nullptr;  // checks the context box
    const char* context = "";
    bool Or = false;
    int absence = 0;
    const char* absAttr = "*";
  };
  void Search(const TIn& in) {
    TConditionsPage& p = Page();
    if (in.absence != 0) {
      p.RadioAbsence->SetItemIndex(in.absence);
      p.RadioAbsence->OnClick();
      p.EditAbsAttr->SetText(in.absAttr);
    }
    p.CheckCode->SetChecked(in.code != nullptr);
    if (in.code) p.EditCode->SetText(in.code), p.ComboLoc->SetText(in.loc);
    p.CheckAttr->SetChecked(in.attr != nullptr);
    if (in.attr) p.EditAttr->SetText(in.attr), p.EditValue->SetText(in.value);
    p.CheckRange->SetChecked(in.range != nullptr);
    if (in.range) {
      const std::string r = in.range;
      p.EditMin->SetText(r.substr(0, r.find(' ')));
      p.EditMax->SetText(r.substr(r.find(' ') + 1));
    }
    p.CheckContext->SetChecked(in.ctxAttr != nullptr);
    if (in.ctxAttr) p.EditCtxAttr->SetText(in.ctxAttr), p.EditContext->SetText(in.context);
    p.RadioJoin->SetItemIndex(in.Or ? 1 : 0);
    Press(" ВЫДЕЛИТЬ по заданным условиям");
  }
};

TEST_F(ConditionsTest, OneTableOfSearches) {
  struct Row {
    const char* what;
    TIn in;
    P selected;
  };
  TIn areas;
  areas.code = "3112*";
  areas.loc = "площ.";
  TIn typed = areas;
  typed.loc = "площадь";
  TIn orCtx;
  orCtx.code = "9*";
  orCtx.ctxAttr = "*";
  orCtx.context = "москва";
  orCtx.Or = true;
  TIn andCtx = orCtx;
  andCtx.Or = false;
  TIn range;
  range.attr = "141";
  range.range = "0.0 100.0";
  TIn twelve;
  twelve.attr = "141";
  twelve.value = "12";
  TIn caps;
  caps.attr = "9";
  caps.value = "подпись";
  TIn anyAttr;
  anyAttr.attr = "*";
  TIn ctxNamed;
  ctxNamed.ctxAttr = "9";
  ctxNamed.context = "ЛЕ";
  TIn noAttr;
  noAttr.absence = 1;
  TIn noAttr9;
  noAttr9.absence = 1;
  noAttr9.absAttr = "9";
  TIn emptyValue;
  emptyValue.absence = 2;
  TIn emptyValue9 = emptyValue;
  emptyValue9.absAttr = "9";
  const Row rows[] = {
      {"3112* as areas", areas, {{kHoledArea, 1}, {kArea, 1}}},
      {"a typed localisation", typed, {}},
      {"code OR context", orCtx, {{kPoint, 1}, {kCaption, 1}}},
      {"code AND context", andCtx, {}},
      {"range", range, {{kPoint, 1}, {kLine, 1}, {3, 2}, {4, 2}}},  // not 100.5 nor "abc"
      {"value 12", twelve, {{kPoint, 1}, {4, 2}}},
      {"capitals", caps, {{kCaption, 1}}},
      {"any attribute", anyAttr, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}},
      {"context of one attribute", ctxNamed, {{kHoledArea, 1}}},
      {"no attributes", noAttr, {{kArea, 1}, {kBareLine, 1}}},
      {"no attribute 9", noAttr9, {{kLine, 1}, {kArea, 1}, {kBareLine, 1}, {1, 2}, {2, 2}, {3, 2}}},
      {"an empty value", emptyValue, {{4, 2}}},
      {"attribute 9 empty", emptyValue9, {{4, 2}}},
  };
  for (const Row& r : rows) {
    ClearSelection();
    Page().RadioAbsence->SetItemIndex(0);
    Search(r.in);
    EXPECT_EQ(Pairs(SelObjects), r.selected) << r.what;
  }
}

TEST_F(ConditionsTest, ConditionsAndAbsenceExcludeEachOther) {
  TConditionsPage& p = Page();
  p.CheckCode->SetChecked(true);
  p.CheckAttr->SetChecked(true);
  EXPECT_TRUE(p.CheckRange->Enabled());
  EXPECT_TRUE(p.EditValue->Enabled());
  p.CheckRange->SetChecked(true);
  EXPECT_FALSE(p.EditValue->Enabled());
  EXPECT_TRUE(p.EditMin->Enabled());
  p.RadioAbsence->SetItemIndex(2);
  p.RadioAbsence->OnClick();
  EXPECT_FALSE(p.CheckCode->Checked());
  EXPECT_FALSE(p.CheckAttr->Checked());
  EXPECT_FALSE(p.CheckRange->Enabled());
  EXPECT_TRUE(p.EditAbsAttr->Enabled());
  p.CheckContext->SetChecked(true);
  EXPECT_EQ(p.RadioAbsence->ItemIndex(), 0);
  EXPECT_FALSE(p.EditAbsAttr->Enabled());
}

TEST_F(ConditionsTest, NothingToSearchOrBadInputChangesNothing) {
  Select({{kCaption, 1}});
  Press(" ВЫДЕЛИТЬ по заданным условиям");
  EXPECT_EQ(Status(), " Ничего не найдено... ");
  TIn bad;
  bad.attr = "141";
  bad.range = "abc 100";
  Search(bad);
  EXPECT_EQ(Status(), " Ничего не найдено... ");
  TIn mask;
  mask.code = "[3";
  {
    ui::ScriptedInteraction si;
    Search(mask);
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].text, "'[3' is an invalid mask at (3)");
  }
  EXPECT_EQ(Pairs(SelObjects), (P{{kCaption, 1}}));
}

TEST_F(ConditionsTest, ChangeModesAndTheQuery) {
  TIn lines;
  lines.code = "*";
  lines.loc = "лин.";
  // 2 add, 3 remove.
  Select({{kPoint, 1}});
  Page().RadioMode->SetItemIndex(2);
  Search(lines);
  EXPECT_EQ(Pairs(SelObjects), (P{{kPoint, 1}, {kLine, 1}, {kBareLine, 1}, {1, 2}, {3, 2}}));
  EXPECT_EQ(Status(), " Выделено  5 объектов");
  Page().RadioMode->SetItemIndex(3);
  Search(lines);
  EXPECT_EQ(Pairs(SelObjects), (P{{kPoint, 1}}));
  // 4 never adds: only the selected lines are kept.
  Select({{kLine, 1}});
  Page().RadioMode->SetItemIndex(4);
  Search(lines);
  EXPECT_EQ(Pairs(SelObjects), (P{{kLine, 1}}));
  // 0 asks: "Добавить" adds, Cancel or "Ничего не делать" keep all.
  Page().RadioMode->SetItemIndex(0);
  {
    ui::ScriptedInteraction si;
    si.AnswerModal(ui::mrOk, [](ui::Form& f) {
      auto& q = static_cast<TSelectQueryForm&>(f);
      EXPECT_EQ(q.Edit1->Text(), "4");
      EXPECT_EQ(q.Edit3->Text(), "4");
      q.RadioGroup1->SetItemIndex(2);
    });
    Search(lines);
  }
  EXPECT_EQ(Pairs(SelObjects), (P{{kLine, 1}, {kBareLine, 1}, {1, 2}, {3, 2}}));
  for (int answer : {int(ui::mrCancel), int(ui::mrOk)}) {
    ui::ScriptedInteraction si;
    si.AnswerModal(answer, [](ui::Form& f) { static_cast<TSelectQueryForm&>(f).RadioGroup1->SetItemIndex(0); });
    // Selected in the first round; the second finds it selected still.
    if (answer == int(ui::mrCancel)) Select({{kPoint, 1}});
    TIn points;
    points.code = "4*";
    Search(points);
    EXPECT_EQ(Status(), " Ничего не найдено... ");
  }
  EXPECT_EQ(SelObjects->Count(), 5);
  // "Выделить все объекты" never asks and overwrites.
  ui::ScriptedInteraction si;
  Press("Выделить все объекты");
  EXPECT_TRUE(si.Questions().empty());
  EXPECT_EQ(SelObjects->Count(), 10);
}

TEST_F(ConditionsTest, ClearInvertAndSelectInArea) {
  Select({{kPoint, 1}, {1, 2}});
  // Each brings the main window to the front at its next tick.
  ShowMainFormRequest = false;
  Press(" Инвертировать выделение");
  EXPECT_EQ(SelObjects->Count(), 8);
  EXPECT_EQ(Status(), "Отобрано 8 объектов");
  EXPECT_TRUE(ShowMainFormRequest);
  ShowMainFormRequest = false;
  Press("Снять выделение объектов");
  EXPECT_EQ(SelObjects->Count(), 0);
  EXPECT_TRUE(ShowMainFormRequest);
  // The next line drawn on the map selects what it encloses instead of
  // becoming an object; the window steps aside meanwhile.
  w_->Show();
  ToolsChanged = 0;
  Press("Выделить в произвольной области");
  EXPECT_TRUE(SelectInAreaMode);
  EXPECT_EQ(ToolsChanged, 2);
  EXPECT_FALSE(w_->Visible());
  // The view of the maps: their local units are the view's plane units
  // (the fixture's view), and new lines go to map 1.
  for (int32_t k = 1; k <= Project.Count; ++k) Project.ElProject[k].KoefLocScr = Project.KoefGaussScr;
  NewObjectMap = 1;
  SelCaptureInclusion = 1;  // any part inside
  // A triangle round the point object and through the holed area's hole.
  const TPointDouble t[4] = {{450, 450}, {450, 600}, {670, 370}, {450, 450}};
  EditLine->ClearAll();
  EXPECT_TRUE(EditLine->AddSubObj(t, 4));
  const int32_t before = ReadMap(Path("one.sf")).size();
  EXPECT_FALSE(CommitEditedLine(0, 0));  // no object written
  EXPECT_FALSE(SelectInAreaMode);
  EXPECT_EQ(Pairs(SelObjects), (std::vector<std::pair<int, int>>{{kPoint, 1}, {kHoledArea, 1}, {1, 2}}));
  EXPECT_EQ(EditLine->CountPoints(), 0);
  EXPECT_EQ(int32_t(ReadMap(Path("one.sf")).size()), before);
  // The option "whole object inside" is the window's own.
  Press("Выделить в произвольной области");
  SelCaptureInclusion = 0;
  EXPECT_TRUE(EditLine->AddSubObj(t, 4));
  EXPECT_FALSE(CommitEditedLine(0, 0));
  EXPECT_EQ(Pairs(SelObjects), (std::vector<std::pair<int, int>>{{kPoint, 1}}));
}

}  // namespace
}  // namespace seltest

namespace seltest {
namespace {

// Objects outside a classification that knows only lines 31410000: the
// search of the map store with the list's mode replaces the selection.
TEST_F(ConditionsTest, OutsideTheClassificationReplacesTheSelection) {
  TZClassification z;
  ASSERT_TRUE(AddFeatureCS(z.Api(), "314100002"));
  z.Features().UpdateFeatures();
  MainClassifier = &z;
  TSpisok want;
  FindInfoOutsideClassifier(0, true, z, want);
  ASSERT_GT(want.Count(), 3);
  Select({{kLine, 1}});
  w_->Conditions.ComboOutside->SetItemIndex(0);
  Press("Выделить");
  std::set<std::pair<int, int>> got, expected;
  for (auto p : Pairs(SelObjects)) got.insert(p);
  for (int i = 1; i <= want.Count(); ++i) {
    TElSpis el{};
    want.Get(i, el);
    expected.insert({el.NumbZap, el.NumbMapInProject});
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(got.count({kLine, 1}), 0u);
  EXPECT_EQ(ObjSpisok->Count(), 0);
  // Nothing outside: the message, and the overwrite empties the selection.
  TZClassification all;
  for (const char* f : {"411000001", "314100002", "311200003", "910000004", "320000003", "311200002"})
    ASSERT_TRUE(AddFeatureCS(all.Api(), f));
  all.Features().UpdateFeatures();
  MainClassifier = &all;
  ui::ScriptedInteraction si;
  Press("Выделить");
  ASSERT_EQ(si.Questions().size(), 1u);
  EXPECT_EQ(si.Questions()[0].text, "Ничего не найдено");
  EXPECT_EQ(SelObjects->Count(), 0);
}

}  // namespace
}  // namespace seltest
