// The three borrowed prompts: their captions and labels, a caller's round
// trip through the Interaction seam, and the windows as they are drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/interaction.h"
#include "platform/ui/ui_test_app.h"

namespace {

class ParamDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::App();
    CreateParamDialogs();
  }
  void TearDown() override { FreeParamDialogs(); }
};

TEST_F(ParamDialogsTest, Captions) {
  EXPECT_EQ(GetParamForm->Caption(), "Get Param");
  EXPECT_EQ(GetBoolForm->Caption(), "Get Boolean Param");
  EXPECT_EQ(KoordForm->Caption(), "Координаты");
  EXPECT_EQ(KoordForm->Edit1->LabelCaption(), "Xнач.");
  EXPECT_EQ(KoordForm->Edit2->LabelCaption(), "Yнач.");
  EXPECT_EQ(KoordForm->Edit3->LabelCaption(), "Xкон.");
  EXPECT_EQ(KoordForm->Edit4->LabelCaption(), "Yкон.");
  for (ui::Button* b : {GetParamForm->Button1, GetBoolForm->Button1, KoordForm->Button1}) EXPECT_EQ(b->ModalResult, 1);
  for (ui::Button* b : {GetParamForm->Button2, GetBoolForm->Button2, KoordForm->Button2}) EXPECT_EQ(b->ModalResult, 2);
}

TEST_F(ParamDialogsTest, CallerReadsWhatWasTyped) {
  ui::ScriptedInteraction s;
  s.AnswerModal(ui::mrOk, [](ui::Form& f) {
    EXPECT_EQ(&f, GetParamForm);
    EXPECT_EQ(GetParamForm->Label1->Caption(), "Добавка (0..255)");
    EXPECT_EQ(GetParamForm->Edit1->Text(), "10");
    GetParamForm->Edit1->SetText("25");
  });
  s.AnswerModal(ui::mrCancel, [](ui::Form&) { GetBoolForm->CheckBox1->SetChecked(true); });
  GetParamForm->Label1->SetCaption("Добавка (0..255)");
  GetParamForm->Edit1->SetText("10");
  ASSERT_EQ(GetParamForm->ShowModal(), ui::mrOk);
  EXPECT_EQ(GetParamForm->Edit1->Text(), "25");
  GetBoolForm->CheckBox1->SetChecked(false);
  EXPECT_EQ(GetBoolForm->ShowModal(), ui::mrCancel);
  EXPECT_TRUE(GetBoolForm->CheckBox1->Checked());  // the caller decides whether a cancelled answer counts
}

TEST_F(ParamDialogsTest, Drawn) {
  for (ui::Form* f : {static_cast<ui::Form*>(GetParamForm), static_cast<ui::Form*>(GetBoolForm),
                      static_cast<ui::Form*>(KoordForm)}) {
    gdi::Bitmap shot;
    ASSERT_TRUE(f->RenderTo(shot));
    EXPECT_GE(shot.Width(), 300);
    // Something besides the background is drawn: the white fields of the
    // edits or of the check box.
    int white = 0;
    for (int y = 0; y < shot.Height(); ++y)
      for (int x = 0; x < shot.Width(); ++x) white += shot.Pixel(x, y) == 0xFFFFFF;
    EXPECT_GT(white, 100) << f->Caption();
    if (const char* dir = std::getenv("LS_UI_SCREENSHOT_DIR")) {
      EXPECT_TRUE(shot.SaveToPngFile(std::string(dir) + "/" + std::to_string(white) + ".png"));
    }
  }
}

}  // namespace
