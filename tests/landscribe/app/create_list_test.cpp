// The list of objects to create: the editor's messages and moves, the pick
// list, the code dialog's tick, and a ClassList.cls that does not parse.
#include <fstream>

#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/mapview/edit/CodeForm.h"
#include "landscribe/mapview/edit/CreateList.h"
#include "platform/gdi/bitmap.h"
#include "platform/sys/path.h"
#include "tools_fixture.h"

namespace mwtest {
namespace {

// Runs the object list editor and the pick list against a small classification of three features
// and one attribute, and checks both the rows on screen and the features stored in list_. The
// tests act through the forms' own handlers, such as AddObjectClick, and then look for the outcome
// in list_ and in the messages counted by Asked. The forms and the CreateList flags are globals,
// so SetUp creates the forms before loading the list and TearDown resets them for the next test.
class CreateListTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    for (const char* f : {"111100001", "211100002", "311100003"}) {
      TZFeature* ft = classif_->Features().Add(f);
      ASSERT_NE(ft, nullptr);
      ft->SetAnno(std::string("Объект ") + f);
    }
    TZAttribute* a = classif_->Attributes().Add("141");
    ASSERT_NE(a, nullptr);
    a->SetAnno("Высота");
    a->SetUnitName("м");
    a->AddValue("0", "ноль");
    EditObjSpisForm = new TEditObjSpisForm;
    CreateObjSpisForm = new TCreateObjSpisForm;
    LoadCreateList(*classif_, list_, IniDir + "/ClassList.cls");
  }
  void TearDown() override {
    delete CreateObjSpisForm;
    CreateObjSpisForm = nullptr;
    delete EditObjSpisForm;
    EditObjSpisForm = nullptr;
    CreateListClassifier = nullptr;
    // UnreadableListStartsEmptyAndIsNotWrittenOver leaves this true; without the reset it would
    // carry over into later tests.
    CreateListUnreadable = false;
    ToolsTest::TearDown();
  }
  void AddObject(int ComboIndex) {
    EditObjSpisForm->ComboBoxObj->SetItemIndex(ComboIndex);
    EditObjSpisForm->AddObjectClick();
  }
  TZClassification list_;
};

TEST_F(CreateListTest, AddingObjectsAndAttributesWithTheirMessages) {
  TEditObjSpisForm& e = *EditObjSpisForm;
  ASSERT_EQ(e.ComboBoxObj->Count(), 3);
  EXPECT_EQ(e.ComboBoxObj->Item(0), "111100001 Объект 111100001");
  AddObject(0);
  // The same feature again: it is refused with a message, and the list keeps its single row.
  AddObject(0);
  EXPECT_EQ(Asked("message", kObjectExistsText), 1u);
  EXPECT_EQ(e.ListViewObj->Count(), 1);
  EXPECT_EQ(list_.Features().Find("111100001")->GetAnno(), "Объект 111100001");
  // SetItems replaces the combo's contents, so a code absent from the classification, which holds
  // only 141, can reach AddAttributeClick.
  e.ComboBoxAttr->SetItems({"999 Нет такого"});
  e.ComboBoxAttr->SetItemIndex(0);
  e.AddAttributeClick();
  EXPECT_EQ(Asked("message", kNoSuchAttrText), 1u);
  e.ComboBoxAttr->SetItems({"141 Высота"});
  e.ComboBoxAttr->SetItemIndex(0);
  e.AddAttributeClick();
  e.AddAttributeClick();
  EXPECT_EQ(Asked("message", kAttrExistsText), 1u);
  EXPECT_EQ(e.ListViewAttr->Count(), 1);
  // Adding an attribute to an object also puts its definition into list_'s own attributes, with
  // the unit and the value list, here the one value "0".
  TZAttribute* copy = list_.Attributes().Find("141");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetUnitName(), "м");
  EXPECT_EQ(copy->GetValueCount(), 1);
  // The one-point tick and the pick list that the commit reads.
  e.CheckBox1->SetChecked(true);
  // The tick is kept as text in the feature's Name2: "1" when set, "0" for an object never ticked.
  EXPECT_EQ(list_.Features().Find("111100001")->GetName2(), "1");
  CreateObjSpisForm->Show();
  ASSERT_EQ(CreateObjSpisForm->ListBox1->Count(), 1);
  EXPECT_EQ(CreateListLine(), "111100001 Объект 111100001");
  std::string n2;
  std::vector<std::string> attrs;
  ASSERT_TRUE(CreateListFeature("111100001", n2, attrs));
  EXPECT_EQ(n2, "1");
  EXPECT_EQ(attrs, (std::vector<std::string>{"141"}));
  CreateObjSpisForm->Hide();
}

TEST_F(CreateListTest, MovingAnObjectCarriesItsProperties) {
  TEditObjSpisForm& e = *EditObjSpisForm;
  AddObject(0);
  e.ComboBoxAttr->SetItems({"141 Высота"});
  e.ComboBoxAttr->SetItemIndex(0);
  e.AddAttributeClick();
  e.CheckBox1->SetChecked(true);
  AddObject(1);  // selected now
  // The rows are 111100001, then 211100002 (selected). Moving by -1 swaps them, and the selection
  // follows the moved object to row 0.
  e.MoveObject(-1);
  EXPECT_EQ(e.ListViewObj->Item(0)->Caption(), "211100002 Объект 211100002");
  EXPECT_TRUE(e.ListViewObj->Item(0)->Selected());
  // The stored features must change places too, each with its attributes and tick: 141 and "1"
  // stay with 111100001, now second.
  TZFeature* first = list_.Features().GetFeatures(0);
  TZFeature* second = list_.Features().GetFeatures(1);
  EXPECT_EQ(first->GetId(), "211100002");
  EXPECT_EQ(first->AttributeCount(), 0);
  EXPECT_EQ(first->GetName2(), "0");
  EXPECT_EQ(second->GetId(), "111100001");
  EXPECT_EQ(second->GetAnno(), "Объект 111100001");
  EXPECT_EQ(second->AttributeCount(), 1);
  EXPECT_EQ(second->GetName2(), "1");
  // Deleting the selected row selects the one that takes its place.
  e.DeleteObjectClick();
  EXPECT_EQ(e.ListViewObj->Count(), 1);
  EXPECT_EQ(list_.Features().Count(), 1);
  EXPECT_TRUE(e.ListViewObj->Item(0)->Selected());
}

TEST_F(CreateListTest, UnreadableListStartsEmptyAndIsNotWrittenOver) {
  const std::string file = IniDir + "/ClassList.cls";
  // The folder may already exist, in which case a failed CreateDir is no error.
  ASSERT_TRUE(sys::CreateDir(IniDir) || sys::DirectoryExists(IniDir));
  {
    // The inner block closes the stream, so that all 5019 bytes are written before the size is
    // taken.
    std::ofstream f(sys::ToSystemPath(file), std::ios::binary);
    // A line longer than the classification reader takes.
    f << "[Features]\r\nNAME=" << std::string(5000, 'x') << "\r\n";
  }
  const int64_t size = sys::FileSize(file);
  LoadCreateList(*classif_, list_, file);
  EXPECT_TRUE(CreateListUnreadable);
  EXPECT_EQ(list_.Features().Count(), 0);
  EXPECT_EQ(Asked("message", kListUnreadableText), 1u);
  // Saving the empty list would replace the person's file; the unchanged size shows that the save
  // left it alone.
  SaveCreateList(file);
  EXPECT_EQ(sys::FileSize(file), size);
}

TEST_F(CreateListTest, CodeDialogTickAndPictures) {
  NoCodeDialog = false;
  std::string code;
  int32_t loc = 0;
  // The handler stands in for the person while the dialog is open, then closes it with OK.
  answers_.AnswerModal(ui::mrOk, [](ui::Form& f) {
    auto& c = static_cast<TCodeForm&>(f);
    EXPECT_FALSE(c.CheckBox3->Checked());  // cleared at every activation
    c.Edit1->SetText("41110000");
    c.ComboBox1->SetItemIndex(3);
    c.CheckBox3->SetChecked(true);
  });
  ASSERT_TRUE(AskCodeThroughDialog(code, loc));
  EXPECT_EQ(code, "41110000");
  EXPECT_EQ(loc, 3);
  EXPECT_TRUE(NoCodeDialog);
  EXPECT_TRUE(OptionEditForm->CheckBox1->Checked());
  // With NoCodeDialog set the call succeeds at once, so the count of modal questions below stays
  // at 1.
  ASSERT_TRUE(AskCodeThroughDialog(code, loc));  // no window this time
  EXPECT_EQ(Asked("modal", "Код объекта и лок."), 1u);
  // The tick above set this global, and this fixture's TearDown does not clear it.
  NoCodeDialog = false;
  AddObject(0);
  AddObject(2);
  CreateObjSpisForm->Refill();
  // The casts give both pointers one type, which the braced list needs for its element type to be
  // deduced.
  for (ui::Form* f : {static_cast<ui::Form*>(EditObjSpisForm), static_cast<ui::Form*>(CreateObjSpisForm)}) {
    gdi::Bitmap b;
    ASSERT_TRUE(b.SetSize(f->Width(), f->Height()));
    ASSERT_TRUE(f->RenderTo(b));
    ASSERT_TRUE(b.SaveToPngFile(sys::TempDir() + (f == CreateObjSpisForm ? "/h37_create_list.png" : "/h37_edit_list.png")));
  }
}

}  // namespace
}  // namespace mwtest
