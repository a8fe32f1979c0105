// The save prompt of the map window, installed as the map store's prompt:
// the person's three answers through the Interaction seam, and the window
// as it is drawn.
#include <gtest/gtest.h>

#include <cstdlib>

#include "landscribe/mapstore/mapops_fixture.h"
#include "landscribe/mapview/dialogs/SaveForm.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/ui_test_app.h"

namespace {

class SavePromptTest : public MapOpsTest {
 protected:
  void SetUp() override {
    uitest::App();
    MapOpsTest::SetUp();
    InstallSaveForm();
    SaveForm->Edit1->SetText("%%%");
    MakeMap("m", {MakeObj("100", '1', {{1, 1, 0}})});
    OpenInProject("m", true);
  }
  void TearDown() override {
    FreeSaveForm();
    MapOpsTest::TearDown();
  }
  void Touch() {
    ISFFile* SF = Project.ElProject[1].SFFile;
    ASSERT_TRUE(SF->GetNumbObject(1));
    ASSERT_TRUE(SF->SetAttribLine("5:edited/"));
  }
  std::string SavedAttr(const char* name) {
    const auto objs = ReadMap(Path(name));
    return objs.empty() ? "<none>" : objs[0].Attr;
  }
};

TEST_F(SavePromptTest, Controls) {
  EXPECT_EQ(SaveForm->Caption(), "Запись");
  EXPECT_EQ(SaveForm->Label1->Caption(), "В файлы внесены изменения !!!");
  EXPECT_EQ(SaveForm->Button1->Caption(), "Сохранить");
  EXPECT_EQ(SaveForm->Button1->ModalResult, 1);
  EXPECT_EQ(SaveForm->Button2->Caption(), "Не сохранять");
  EXPECT_EQ(SaveForm->Button2->ModalResult, 2);
  EXPECT_EQ(SaveForm->GroupTitle->Caption(), " Сохранить как ");
  EXPECT_EQ(SaveForm->Button3->Caption(), "Сохранить как");
  EXPECT_EQ(SaveForm->Button3->ModalResult, 6);
  EXPECT_EQ(SaveForm->Edit1Label->Caption(), "Добавить к имени файла : ");
  EXPECT_EQ(SaveForm->Edit1->Text(), "%%%");
}

TEST_F(SavePromptTest, Answers) {
  ui::ScriptedInteraction s;
  // No changed map: no question.
  EXPECT_FALSE(AskSaveChangedMaps());
  EXPECT_TRUE(s.Questions().empty());

  Touch();
  s.AnswerModal(ui::mrCancel);  // "Не сохранять"
  EXPECT_FALSE(AskSaveChangedMaps());
  EXPECT_EQ(SavedAttr("m"), "");

  s.AnswerModal(ui::mrYes, [](ui::Form&) { SaveForm->Edit1->SetText("_v2"); });
  EXPECT_TRUE(AskSaveChangedMaps());
  EXPECT_EQ(SavedAttr("m_v2"), "5:edited/");
  EXPECT_EQ(SavedAttr("m"), "");

  Touch();
  s.AnswerModal(ui::mrOk);
  EXPECT_TRUE(AskSaveChangedMaps());
  EXPECT_EQ(SavedAttr("m"), "5:edited/");
  ASSERT_EQ(s.Questions().size(), 3u);
  for (const auto& q : s.Questions()) EXPECT_EQ(q.what, "modal");

  // A save that fails is reported and the answer does not count as saved.
  Touch();
  s.AnswerModal(ui::mrYes, [](ui::Form&) { SaveForm->Edit1->SetText("/no/such/dir"); });
  EXPECT_FALSE(AskSaveChangedMaps());
  ASSERT_EQ(s.Questions().size(), 5u);
  EXPECT_EQ(s.Questions()[4].what, "message");
  EXPECT_NE(s.Questions()[4].text.find(Path("m")), std::string::npos);
}

// Dark pixels (text, borders) inside a rectangle of the picture.
int DarkPixels(const gdi::Bitmap& b, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h && y < b.Height(); ++y)
    for (int x = x0; x < x0 + w && x < b.Width(); ++x) {
      const gdi::Color c = b.Pixel(x, y);
      if ((c & 0xFF) < 96 && ((c >> 8) & 0xFF) < 96 && ((c >> 16) & 0xFF) < 96) ++n;
    }
  return n;
}

TEST_F(SavePromptTest, RenderedOffscreen) {
  gdi::Bitmap shot;
  ASSERT_TRUE(SaveForm->RenderTo(shot));
  if (const char* out = std::getenv("LS_UI_SCREENSHOT")) shot.SaveToFile(out);
  const int dy = shot.Height() - 177;  // a frame or caption above the client area
  ASSERT_GE(dy, 0);
  auto ink = [&](ui::Control* c, int ox = 0, int oy = 0) {
    return DarkPixels(shot, ox + c->Left(), dy + oy + c->Top(), c->Width(), c->Height());
  };
  const int gx = SaveForm->GroupBox1->Left(), gy = SaveForm->GroupBox1->Top();
  EXPECT_GT(ink(SaveForm->Label1), 20);
  EXPECT_GT(ink(SaveForm->Button1), 20);
  EXPECT_GT(ink(SaveForm->Button2), 20);
  EXPECT_GT(ink(SaveForm->Button3, gx, gy), 20);
  EXPECT_GT(ink(SaveForm->GroupTitle, gx, gy), 20);
  EXPECT_GT(ink(SaveForm->Edit1Label, gx, gy), 20);
  EXPECT_GT(ink(SaveForm->Edit1, gx, gy), 10);  // "%%%"
  // The edit box shows its text: blank it and the ink goes.
  const int withText = ink(SaveForm->Edit1, gx, gy);
  SaveForm->Edit1->SetText("");
  gdi::Bitmap blank;
  ASSERT_TRUE(SaveForm->RenderTo(blank));
  shot = std::move(blank);
  EXPECT_LT(ink(SaveForm->Edit1, gx, gy), withText);
}

}  // namespace
