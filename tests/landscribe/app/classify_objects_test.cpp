// The classification's object list "Список объектов классификатора": its
// rows, sorting by a clicked column, and the code dialog taking a code and
// localisation from it.
#include "landscribe/mapview/edit/CodeForm.h"
#include "landscribe/selops/ClassifyObjectsForm.h"
#include "map_window_fixture.h"
#include "platform/gdi/bitmap.h"

namespace mwtest {
namespace {

class ClassifyObjectsTest : public MapWindowTest {
 protected:
  void SetUp() override {
    MapWindowTest::SetUp();
    struct F {
      const char* Id;
      int Loc;
      const char* Anno;
    };
    for (const F& f : {F{"311100003", 3, "Озеро"}, F{"211100002", 2, "Горизонталь"}, F{"111200001", 1, "Отметка"},
                       F{"3110000x9", 9, "Без числа"}}) {
      TZFeature* z = classif_->Features().Add(f.Id);
      ASSERT_NE(z, nullptr);
      z->SetLocal(f.Loc);
      z->SetAnno(f.Anno);
    }
  }
  void TearDown() override {
    delete ClassifyObjectsForm;
    ClassifyObjectsForm = nullptr;
    MapWindowTest::TearDown();
  }
  size_t Asked(const std::string& What, const std::string& Text) const {
    size_t n = 0;
    for (const auto& q : answers_.Questions()) n += q.what == What && q.text == Text;
    return n;
  }
  static std::vector<std::string> Row(int i) {
    const ui::ListItem* r = ClassifyObjectsForm->ListView1->Item(i);
    std::vector<std::string> v{r->Caption()};
    for (const std::string& s : r->SubItems()) v.push_back(s);
    return v;
  }
  static std::vector<std::string> Column(int c) {
    std::vector<std::string> v;
    for (int i = 0; i < ClassifyObjectsForm->ListView1->Count(); ++i) v.push_back(Row(i)[size_t(c)]);
    return v;
  }
};

TEST_F(ClassifyObjectsTest, RowsSortingAndRefill) {
  new TClassifyObjectsForm;  // filled from the main classification
  ASSERT_NE(ClassifyObjectsForm, nullptr);
  EXPECT_EQ(ClassifyObjectsForm->Caption(), "Список объектов классификатора");
  ASSERT_EQ(ClassifyObjectsForm->ListView1->ColumnCount(), 4);
  ASSERT_EQ(ClassifyObjectsForm->ListView1->Count(), 4);
  EXPECT_EQ(Row(0), (std::vector<std::string>{"1", "31110000", "3", "Озеро"}));
  EXPECT_EQ(Row(3), (std::vector<std::string>{"4", "3110000x", "9", "Без числа"}));
  EXPECT_TRUE(ClassifyObjectsForm->ListView1->Item(0)->Selected());
  // By code: numbers by value, a text against a number as text; by
  // localisation; back by row number.
  ClassifyObjectsForm->ListViewColumnClick(1);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"11120000", "21110000", "3110000x", "31110000"}));
  ClassifyObjectsForm->ListViewColumnClick(2);
  EXPECT_EQ(Column(2), (std::vector<std::string>{"1", "2", "3", "9"}));
  ClassifyObjectsForm->ListViewColumnClick(0);
  EXPECT_EQ(Column(0), (std::vector<std::string>{"1", "2", "3", "4"}));
  // Another classification refills it; an empty one leaves no row.
  TZClassification other;
  other.Features().Add("999999991")->SetLocal(1);
  FillClassifyObjectsList(&other);
  EXPECT_EQ(Column(1), (std::vector<std::string>{"99999999"}));
  FillClassifyObjectsList(nullptr);
  EXPECT_EQ(ClassifyObjectsForm->ListView1->Count(), 0);
  FillClassifyObjectsList(classif_.get());
  gdi::Bitmap b;
  ASSERT_TRUE(b.SetSize(ClassifyObjectsForm->Width(), ClassifyObjectsForm->Height()));
  ASSERT_TRUE(ClassifyObjectsForm->RenderTo(b));
  ASSERT_TRUE(b.SaveToPngFile(sys::TempDir() + "/h37r_classify_objects.png"));
}

TEST_F(ClassifyObjectsTest, CodeDialogTakesTheChosenRow) {
  new TClassifyObjectsForm;
  TCodeForm code;
  // Cancel changes nothing.
  answers_.AnswerModal(ui::mrCancel);
  code.SpeedButton1Click();
  EXPECT_EQ(code.Edit1->Text(), "21110000");
  EXPECT_EQ(code.ComboBox1->ItemIndex(), 1);
  // OK with the area row: its code and localisation 3 (item 2).
  answers_.AnswerModal(ui::mrOk, [](ui::Form& f) {
    static_cast<TClassifyObjectsForm&>(f).ListView1->Item(0)->SetSelected(true);
  });
  code.SpeedButton1Click();
  EXPECT_EQ(code.Edit1->Text(), "31110000");
  EXPECT_EQ(code.ComboBox1->ItemIndex(), 2);
  EXPECT_EQ(Asked("modal", "Список объектов классификатора"), 2u);
  // A localisation outside the dialog's items leaves the item alone.
  answers_.AnswerModal(ui::mrOk, [](ui::Form& f) {
    static_cast<TClassifyObjectsForm&>(f).ListView1->Item(3)->SetSelected(true);
  });
  code.SpeedButton1Click();
  EXPECT_EQ(code.Edit1->Text(), "3110000x");
  EXPECT_EQ(code.ComboBox1->ItemIndex(), 2);
  // OK without a row changes nothing.
  FillClassifyObjectsList(nullptr);
  answers_.AnswerModal(ui::mrOk);
  code.SpeedButton1Click();
  EXPECT_EQ(code.Edit1->Text(), "3110000x");
}

}  // namespace
}  // namespace mwtest
