// The windows whose captions were cut off or missing show every caption
// whole at the default font, inside their client area, none over another:
// the code dialog, the search dialog, the options' key-shift group, the
// choice of the map for new objects (which also closes by its button and
// by Esc); the passport writes coordinates without an exponent. Pictures
// of each go to LS_UI_SCREENSHOT_DIR when it names a folder.
#include <cstdlib>

#include "commands_fixture.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/edit/CodeForm.h"
#include "landscribe/relief/passport/PassportUnit.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/fit.h"

namespace mwtest {
namespace {

std::string Faults(const ui::Form& F) {
  std::string s;
  for (const std::string& f : ui::LayoutFaults(F)) s += "\n  " + f;
  return s;
}

void Picture(ui::Form& F, const char* Name) {
  gdi::Bitmap b;
  ASSERT_TRUE(F.RenderTo(b)) << Name;
  if (const char* dir = std::getenv("LS_UI_SCREENSHOT_DIR")) {
    EXPECT_TRUE(b.SaveToPngFile(std::string(dir) + "/" + Name + ".png")) << dir;
  }
}

TEST_F(CommandsTest, WindowsShowEveryCaptionWhole) {
  OpenTwo();
  // Long map names, as a person's folders give them.
  Project.ElProject[1].FileName = "/home/cartographer/Проекты/Листы 2026/N-37-004-А-б/рельеф_и_гидрография.sf";
  ChooseNewObjectMap();  // answered by the scripted person: the window is filled
  OptionEditForm->PageControl1->SetActivePageIndex(0);
  const std::pair<ui::Form*, const char*> forms[] = {{CodeForm, "code"},
                                                     {SF_Find_Form, "find"},
                                                     {OptionEditForm, "options"},
                                                     {NewObjMapForm, "newobjmap"}};
  for (const auto& [f, name] : forms) {
    SCOPED_TRACE(name);
    f->Show();  // off the screen: laid out as the person sees it
    EXPECT_EQ(Faults(*f), "");
    Picture(*f, name);
    f->Hide();
  }
  // The window's own caption is not elided in the title bar.
  EXPECT_GE(NewObjMapForm->Width(), ui::TitleWidthNeeded(*NewObjMapForm));
}

// The choice of the map for new objects closes by its button and by Esc,
// keeping the item chosen.
TEST_F(CommandsTest, MapForNewObjectsClosesByButtonAndEsc) {
  OpenTwo();
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "button");
    answers_.AnswerModal(ui::mrNone, [esc](ui::Form& f) {
      NewObjMapForm->RadioGroup1->SetItemIndex(2);
      NewObjMapForm->RadioGroup1Click();
      if (esc) {
        ASSERT_TRUE(ui::SendKey(f, ui::VK_ESCAPE));
      } else {
        NewObjMapForm->Button1->Click();
      }
      EXPECT_NE(f.ModalResult(), ui::mrNone);
    });
    NewObjectMap = 0;
    ChooseNewObjectMap();
    EXPECT_EQ(NewObjectMap, 2);
  }
}

// The passport shows plane coordinates of millions as whole numbers and
// degrees with their decimals, never in the exponent form.
TEST_F(CommandsTest, PassportWritesCoordinatesWithoutAnExponent) {
  MakeWindow(PassportForm);
  std::vector<TSfRawObject> objs{Obj("61110000", '2', {{6000100, 7400100, 0}, {6000400, 7400400, 0}})};
  OpenWithView({WriteMap("gk.sf", objs, TFrame{6000000, 7400000, 6000500, 7400500.25})}, 0.5);
  PassportMapNo = 1;
  ASSERT_TRUE(PassportForm->ShowMapPassport(1));
  for (ui::Edit* e : {PassportForm->Edit3, PassportForm->Edit4, PassportForm->Edit5, PassportForm->Edit6}) {
    EXPECT_EQ(e->Text().find('e'), std::string::npos) << e->Text();
  }
  EXPECT_EQ(PassportForm->Edit3->Text(), "6000000");
  EXPECT_EQ(PassportForm->Edit6->Text(), "7400500.25");
  EXPECT_EQ(PassportForm->Edit7->Text(), "6000500");
  Picture(*PassportForm, "passport");
}

// Coordinates of seven and eight figures with nine decimals (the shortest
// exact text of a computed corner) are shown whole in every coordinate
// field of the passport, and the window lays out every caption whole.
TEST_F(CommandsTest, PassportShowsLongCoordinatesWhole) {
  MakeWindow(PassportForm);
  const TFrame frame{6162280.142736282, 37501815.301599956, 6168815.301599956, 37507882.924726613};
  std::vector<TSfRawObject> objs{Obj("61110000", '2', {{6163000, 37502000, 0}, {6164000, 37503000, 0}})};
  OpenWithView({WriteMap("long.sf", objs, frame)}, 0.5);
  PassportMapNo = 1;
  ASSERT_TRUE(PassportForm->ShowMapPassport(1));
  EXPECT_EQ(PassportForm->Edit3->Text(), "6162280.142736282");
  for (bool right : {false, true}) {
    SCOPED_TRACE(right ? "Правая" : "Левая");
    PassportForm->RadioGroup1->SetItemIndex(right ? 0 : 1);
    PassportForm->RadioGroup1Click();
    for (ui::LabeledEdit* e : {PassportForm->Edit3, PassportForm->Edit4, PassportForm->Edit5, PassportForm->Edit6,
                               PassportForm->Edit7, PassportForm->Edit8, PassportForm->Edit9, PassportForm->Edit10,
                               PassportForm->Edit11, PassportForm->Edit12, PassportForm->Edit13,
                               PassportForm->Edit14}) {
      ASSERT_GE(e->Text().size(), 16u) << e->LabelCaption();
      EXPECT_GE(e->Width(), ui::TextWidthNeeded(*e, e->Text())) << e->LabelCaption() << " " << e->Text();
    }
  }
  PassportForm->Show();
  EXPECT_EQ(Faults(*PassportForm), "");
  Picture(*PassportForm, "passport-long");
  PassportForm->Hide();
}

}  // namespace
}  // namespace mwtest
