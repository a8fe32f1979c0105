// The attribute operations of the pages "Атрибуты" and "Атрибуты Del":
// one object per case of a generated map, selected alone, edited through
// the page's controls and read back through the map file.
#include <functional>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/selops/attrs/AttrOps.h"
#include "landscribe/selops/objects/ObjectWalk.h"
#include "window_fixture.h"

namespace seltest {
namespace {

// Takes off one closing slash at most, so the expected lines in the tables are written without the
// final separator. An empty line stays empty, and a line ending in another character, such as
// "141:5-9:a-", comes back whole.
std::string Trim(std::string S) {
  if (!S.empty() && S.back() == '/') S.pop_back();
  return S;
}

class AttrsTest : public WindowTest {
 protected:
  // Map 3 of objects with the given attribute lines; its number.
  int32_t Objects(const std::vector<std::string>& Lines) {
    std::vector<TSfRawObject> objs;
    // Record i + 1 carries Lines[i]. The points stand 10 apart in X, so no two objects share a
    // place.
    for (size_t i = 0; i < Lines.size(); ++i)
      objs.push_back(MakeObj("41100000", '1', {{10.0 * double(i), 10, 0}}, Lines[i]));
    MakeMap("attr.sf", objs);
    return OpenInProject("attr.sf");
  }
  // Reads the map file again on each call, so a check sees what the command wrote rather than what
  // the window holds. Rec counts from 1 and must not exceed the number of objects, as the index is
  // unchecked.
  std::string Line(int Rec) { return Trim(ReadMap(Path("attr.sf"))[size_t(Rec - 1)].Attr); }
  TAttrPages& P() { return w_->Attrs; }
};

TEST_F(AttrsTest, TableOfEdits) {
  // One row: the line before, the page's action, then the line and the status expected after it.
  // The line after has no closing slash, since it is compared with Line().
  struct Case {
    const char* name;
    std::string before;
    std::function<void(TAttrPages&)> run;
    std::string after;
    std::string status;
  };
  // The returned action runs long after this call has ended, so it captures the pointers by value;
  // they point to literals, which outlive it.
  auto replace = [](const char* Name, const char* Old, const char* New) {
    return [=](TAttrPages& p) {
      p.EditReplName->SetText(Name);
      p.EditReplOld->SetText(Old);
      p.EditReplNew->SetText(New);
      p.ButtonReplace->Click();
    };
  };
  // The cut takes the text before the match and one character of the match, not the whole
  // delimiter: "cd" on ab\cd\ef leaves d\ef.
  auto cut = [](const char* Delim) {
    return [=](TAttrPages& p) {
      p.EditCutDelim->SetText(Delim);
      p.ButtonCut->Click();
    };
  };
  // A changed attribute moves to the end of its line: replacing 141 in "141:5/9:a/" gives
  // "9:a/141:7". The rows share one window, so a row that leaves a control alone uses the text
  // already there; copy and rename rely on the page's own names.
  const std::vector<Case> cases = {
      {"* replaces every value", "141:5/9:a/", replace("141", "*", "7"), "9:a/141:7", "Атрибут заменен у 1 объектов"},
      {"10 matches 10.0", "141:10.0/", replace("141", "10", "x"), "141:x", "Атрибут заменен у 1 объектов"},
      {"10 matches 10,0", "141:10,0/", replace("141", "10", "x"), "141:x", "Атрибут заменен у 1 объектов"},
      {"abc matches ABC", "141:ABC/", replace("141", "abc", "y"), "141:y", "Атрибут заменен у 1 объектов"},
      {"11 is no 10", "141:11/", replace("141", "10", "x"), "141:11", "Атрибут заменен у 0 объектов"},
      {"empty new value", "141:11/9:a/", replace("141", "*", ""), "9:a/141:", "Атрибут заменен у 1 объектов"},
      {"copy replaces the target", "141:5/399:1/9:a/", [](TAttrPages& p) { p.ButtonCopy->Click(); }, "141:5/9:a/399:5",
       "Атрибут откопирован у 1 объектов"},
      {"copy without source", "9:a/", [](TAttrPages& p) { p.ButtonCopy->Click(); }, "9:a",
       "Атрибут откопирован у 0 объектов"},
      {"rename onto an existing name", "141:5/142:7/9:a/", [](TAttrPages& p) { p.ButtonRename->Click(); }, "9:a/142:5",
       "Атрибут перекодирован у 1 объектов"},
      {"add a normalised name, keep an existing one", "399:1/",
       [](TAttrPages& p) {
         // Of the three lines only the second adds anything: "399:  " comes down to the existing
         // 399, whose value 1 stays, and " : " leaves no name.
         p.MemoAdd->SetText("399:  =8\n400=31\n : =9");
         p.ButtonAdd->Click();
       },
       "399:1/400:31", "Добавлено 1 атрибутов"},
      {"/ replaced by -", "141:5/9:a/",
       [](TAttrPages& p) {
         // The closing slash is replaced too, hence the count of 2 and the dash at the end.
         p.EditCharFrom->SetText("/");
         p.ButtonChar->Click();
       },
       "141:5-9:a-", "Символ заменен 2 раз"},
      {"keep 141 and 142 drops an empty 142", "141:5/142:/9:a/", [](TAttrPages& p) { p.ButtonKeepListed->Click(); },
       "141:5", "Атрибуты оставлены у 1 объектов"},
      {"keep none of the listed", "9:a/", [](TAttrPages& p) { p.ButtonKeepListed->Click(); }, "",
       "Атрибуты оставлены у 0 объектов"},
      {"duplicates keep the first value", "141:5/142:7/141:9/",
       [](TAttrPages& p) {
         p.CheckDupSel->SetChecked(true);
         p.ButtonDupRemove->Click();
       },
       "142:7/141:5", "Удалены дублированные атрибуты у 1 объектов"},
      {"cut at \\", "399:ab\\cd\\ef/", cut("\\"), "399:cd\\ef", "Атрибут откорректирован у 1 объектов"},
      {"cut at cd", "399:ab\\cd\\ef/", cut("cd"), "399:d\\ef", "Атрибут откорректирован у 1 объектов"},
      {"recode an odd-length value", "9:\x16\x04\x41/", [](TAttrPages& p) { p.ButtonRecode->Click(); }, "9:\xC6",
       "Перекодировано 1 атрибутов"},
      {"delete unset", "141:/142:7/9:/", [](TAttrPages& p) { p.ButtonDelUnset->Click(); }, "142:7",
       "Удалено 2 атрибутов"},
      {"delete listed", "141:1/142:7/9:/", [](TAttrPages& p) { p.ButtonDelListed->Click(); }, "9:",
       "Удалено 2 атрибутов"},
      {"delete all", "141:1/142:7/", [](TAttrPages& p) { p.ButtonDelAll->Click(); }, "", "Все атрибуты удалены"},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(c.before);
  // The objects are made together before the first edit, so row i keeps record i + 1 throughout
  // the loop.
  const int32_t map = Objects(lines);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // Without this the objects of earlier rows would be edited again and the counts of 1 would
    // grow.
    ClearSelection();
    EXPECT_TRUE(AppendToSelection(int32_t(i + 1), map));
    // Neighbouring rows expect the same status, so a text left from the row before could pass for
    // this one's.
    w_->SetStatus("");
    ui::ScriptedInteraction si;
    c.run(P());
    EXPECT_TRUE(si.Questions().empty()) << c.name;
    EXPECT_EQ(Line(int(i + 1)), c.after) << c.name;
    EXPECT_EQ(Status(), c.status) << c.name;
  }
}

// A slash ends an attribute and a colon parts its name from its value, so either one typed into a
// field could split the line differently when read back.
TEST_F(AttrsTest, TypedSeparatorsAreRefusedAndEmptyFieldsDoNothing) {
  const int32_t map = Objects({"141:5/9:a/"});
  EXPECT_TRUE(AppendToSelection(1, map));
  struct Case {
    const char* name;
    std::function<void(TAttrPages&)> run;
    const char* message;
  } cases[] = {
      {"new value with /", [](TAttrPages& p) { p.EditReplNew->SetText("1/2"); p.ButtonReplace->Click(); },
       kBadAttrValueText},
      {"copy target with :", [](TAttrPages& p) { p.EditCopyTo->SetText("3:9"); p.ButtonCopy->Click(); }, kBadAttrNameText},
      {"rename target with /", [](TAttrPages& p) { p.EditRenameTo->SetText("1/4"); p.ButtonRename->Click(); },
       kBadAttrNameText},
      {"add name with /", [](TAttrPages& p) { p.MemoAdd->SetText("3/9=1"); p.ButtonAdd->Click(); }, kBadAttrNameText},
      {"add value with /", [](TAttrPages& p) { p.MemoAdd->SetText("39=1/2"); p.ButtonAdd->Click(); }, kBadAttrValueText},
  };
  // The replace row leaves the name field as the page set it; an empty name would end the command
  // before its message.
  for (const Case& c : cases) {
    ui::ScriptedInteraction si;
    c.run(P());
    // Stops the test before Questions()[0] is read from an empty list.
    ASSERT_EQ(si.Questions().size(), 1u) << c.name;
    EXPECT_EQ(si.Questions()[0].text, c.message) << c.name;
    EXPECT_EQ(Line(1), "141:5/9:a") << c.name;
  }
  // Same character twice, or an empty field: nothing, no question.
  ui::ScriptedInteraction si;
  w_->SetStatus("");
  P().EditCharFrom->SetText("a");
  P().EditCharTo->SetText("a");
  P().ButtonChar->Click();
  P().EditCharTo->SetText("");
  P().ButtonChar->Click();
  // The new value is still the refused "1/2" from the first case, so this also shows that an empty
  // name ends the command before the value is judged.
  P().EditReplName->SetText("");
  P().ButtonReplace->Click();
  EXPECT_TRUE(si.Questions().empty());
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(Line(1), "141:5/9:a");
}

TEST_F(AttrsTest, EmptySelectionAndTheDuplicateSelection) {
  // Records 1 and 3 repeat a name; record 2 is the one that must stay out of the selection.
  const int32_t map = Objects({"141:5/141:6/", "9:a/", "9:b/9:c/"});
  {
    ui::ScriptedInteraction si;
    // With nothing selected the command shows one message and deletes nothing, as the line read
    // below confirms.
    P().ButtonDelAll->Click();
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].text, kNoSelectedObjectsText);
  }
  EXPECT_EQ(Line(1), "141:5/141:6");
  // This button needs no selection beforehand: it builds one from the objects that repeat a name.
  P().ButtonDupSelect->Click();
  EXPECT_EQ(Status(), "Выделено 2 объектов");
  EXPECT_EQ(Pairs(SelObjects), (std::vector<std::pair<int, int>>{{1, map}, {3, map}}));
  // Without " только выделенное" every map's objects are cleaned.
  P().ButtonDupRemove->Click();
  EXPECT_EQ(Status(), "Удалены дублированные атрибуты у 2 объектов");
  // The first value wins in both objects: 5 over 6, and b over c.
  EXPECT_EQ(Line(1), "141:5");
  EXPECT_EQ(Line(3), "9:b");
  TStringCont names;
  names.AddVal("141");
  names.AddVal("9");
  EXPECT_FALSE(HasDuplicateAttributeNames(names));
  // The repeat is not next to its first occurrence, so comparing neighbours alone would miss it.
  names.AddVal("141");
  EXPECT_TRUE(HasDuplicateAttributeNames(names));
  std::string t = "a/b/c";
  // The text is changed in place and the result is the number of characters replaced.
  EXPECT_EQ(ReplaceCharInText('/', '-', t), 2);
  EXPECT_EQ(t, "a-b-c");
}

}  // namespace
}  // namespace seltest
