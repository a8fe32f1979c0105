// The object information window: decoding, editing, write-back and its
// questions, adding and deleting attributes, the status panels.
#include <cstdlib>

#include "info_fixture.h"
#include "landscribe/mapview/pick/Pickers.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/interaction.h"

namespace seltest {
namespace {

// The rows and object texts are collected while the modal callback runs, since that is when the
// window is on show, and compared after Execute has returned the scripted result.
TEST_F(InfoTest, DecodesWithTheMainClassification) {
  Found({kInfoPoint, kInfoHalfKm, kInfoBig, kInfoTwins});
  ui::ScriptedInteraction si;
  std::vector<std::string> rows[4];
  std::string objects;
  // Starts as true, so the final EXPECT_FALSE can pass only if the callback really ran and read
  // the combo box.
  bool preselected = true;
  si.AnswerModal(ui::mrCancel, [&](ui::Form&) {
    for (int i = 0; i < 4; ++i) {
      objects += w_->ListObjects->CellText(i, 3) + " " + w_->ListObjects->CellText(i, 4) + ";";
      ChooseObject(i);
      rows[i] = Rows();
    }
    // "аб" matches the allowed "Аб" only in letter case: its annotation
    // shows, but the choice list preselects nothing.
    ChooseObject(0);
    // Row 1 of the point object is its "300" attribute, whose stored value is "аб".
    w_->ListAttrs->Item(1)->SetSelected(true);
    preselected = w_->ComboEdit->ItemIndex() >= 0;
    EXPECT_FALSE(w_->ComboEdit->Editable());
    EXPECT_EQ(w_->ComboEdit->Count(), 3);
    EXPECT_EQ(w_->ComboEdit->Item(2), "Аб  Смешанный");
  });
  EXPECT_EQ(w_->Execute(), ui::mrCancel);
  EXPECT_EQ(objects, "41100000(1) Город;31120000(3) Лес;31120000(3) Лес;77700000(2) вне классификатора;");
  EXPECT_EQ(rows[0], (std::vector<std::string>{"9=нет|Москва", "300=аб|Смешанный"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"300=2|Лиственный", "9=нет|Бор"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"300=7|???"}));
  // An enumerated value stored empty is shown as "нз|не задано". The write-back test below shows
  // the same attribute going back as "300:/", so the placeholder texts are for display and do not
  // reach the file.
  EXPECT_EQ(rows[3], (std::vector<std::string>{"9=нет|а", "9=нет|б", "300=нз|не задано"}));
  EXPECT_FALSE(preselected);
  EXPECT_TRUE(si.Questions().size() == 1);  // the window alone: nothing was edited
}

TEST_F(InfoTest, WithoutDecodingEnumeratedValuesAreRawText) {
  Found({kInfoHalfKm});
  ui::ScriptedInteraction si;
  std::vector<std::string> rows;
  bool editable = false;
  si.AnswerModal(ui::mrCancel, [&](ui::Form&) {
    // No other object is chosen after the tick, so ticking the box must by itself refill the rows:
    // "300=2|Лиственный" becomes "300=нет|2", and the combo box turns from a choice list into a
    // text field.
    w_->CheckNoDecode->SetChecked(true);
    rows = Rows();
    editable = w_->ComboEdit->Editable();
  });
  w_->Execute();
  // Read after the window has closed: the tick has to reach this global, not just the control.
  EXPECT_TRUE(SkipValueDecoding);
  EXPECT_EQ(rows, (std::vector<std::string>{"300=нет|2", "9=нет|Бор"}));
  EXPECT_TRUE(editable);
}

TEST_F(InfoTest, ChoosingAnotherObjectWritesBackClosingAsks) {
  Found({kInfoPoint, kInfoHalfKm});
  ui::ScriptedInteraction si;
  si.AnswerModal(ui::mrCancel, [&](ui::Form& f) {
    Type(0, "Тверь");
    // PendingEditRow counts from 1, with 0 for no pending edit, so typing in row 0 gives 1.
    EXPECT_EQ(w_->PendingEditRow, 1);
    ChooseObject(1);  // written without a question
    EXPECT_EQ(w_->PendingEditRow, 0);
    EXPECT_EQ(Attr(kInfoPoint), "9:Тверь/300:аб/");
    // A value picked from the choice list writes its code.
    w_->ListAttrs->Item(0)->SetSelected(true);
    w_->ComboEdit->SetItemIndex(0);
    // The pick is completed by calling OnChange directly. Index 0 is the choice "1", so the row
    // goes from "300=2|Лиственный" to "300=1|Хвойный".
    w_->ComboEdit->OnChange();
    EXPECT_EQ(Rows()[0], "300=1|Хвойный");
    uint16_t esc = ui::VK_ESCAPE;
    f.OnKeyDown(esc, 0);
  });
  si.AnswerMessage(ui::mrYes);
  EXPECT_EQ(w_->Execute(), ui::mrCancel);
  // The window counts as the first question and the save message as the second, hence index 1
  // below.
  ASSERT_EQ(si.Questions().size(), 2u);
  EXPECT_EQ(si.Questions()[1].text, "Сохранить изменения атрибутов?");
  EXPECT_EQ(Attr(kInfoHalfKm), "300:1/9:Бор/");

  // Declined: nothing is written.
  si.AnswerModal(ui::mrCancel, [&](ui::Form&) { Type(1, "Ельник"); });
  si.AnswerMessage(ui::mrNo);
  Found({kInfoHalfKm});
  w_->Execute();
  // The value is still the one saved in the first half of the test. The declined edit is dropped
  // and its pending mark cleared with it.
  EXPECT_EQ(Attr(kInfoHalfKm), "300:1/9:Бор/");
  EXPECT_EQ(w_->PendingEditRow, 0);
}

TEST_F(InfoTest, ExitWritesTheWholeLineOnce) {
  Found({kInfoTwins, kInfoPoint});
  ui::ScriptedInteraction si;
  // Rows sharing a name stay two rows.
  si.AnswerModal(ui::mrOk, [&](ui::Form&) {
    Type(1, "в");
    w_->ExitClick();
  });
  EXPECT_EQ(w_->Execute(), ui::mrOk);
  EXPECT_EQ(Attr(kInfoTwins), "9:а/9:в/300:/");
  // Leaving through ExitClick writes without asking, so the window is the sole entry.
  EXPECT_EQ(si.Questions().size(), 1u);

  // Every row deleted: the object is left without attributes.
  si.AnswerModal(ui::mrOk, [&](ui::Form&) {
    while (w_->ListAttrs->Count() > 0) w_->DeleteClick();
    EXPECT_FALSE(w_->ComboEdit->Enabled());
    w_->ExitClick();
  });
  w_->Execute();
  // No object was chosen in this run, so the deletions apply to the first one found, the twins.
  EXPECT_EQ(Attr(kInfoTwins), "");
}

TEST_F(InfoTest, AddedAttributesAndShowOnMap) {
  Found({kInfoBare, kInfoHalfKm});
  ui::ScriptedInteraction si;
  // The answers for the add dialog are queued from inside this callback because AddClick opens a
  // second modal form while the first is still running.
  si.AnswerModal(ui::mrYes, [&](ui::Form&) {
    ChooseObject(0);
    EXPECT_EQ(w_->ListAttrs->Count(), 0);
    EXPECT_FALSE(w_->ComboEdit->Enabled());
    // The dialog lists every definition once, sorted by "Код" on a click.
    si.AnswerModal(ui::mrOk, [&](ui::Form&) {
      ASSERT_EQ(AddAttrForm->ListView1->Count(), 3);
      AddAttrForm->ListView1->OnColumnClick(1);
      // Plain text order would put "300" before "9", so this also checks that codes are not sorted
      // as bare strings.
      EXPECT_EQ(AddAttrForm->ListView1->Item(0)->SubItem(0), "9");
      AddAttrForm->ListView1->Item(1)->SetSelected(true);  // "300"
    });
    w_->AddClick();
    si.AnswerModal(ui::mrOk, [&](ui::Form&) {
      EXPECT_EQ(AddAttrForm->ListView1->Count(), 3);  // filled once
      AddAttrForm->ListView1->Item(0)->SetSelected(true);  // "9"
    });
    w_->AddClick();
    // New rows are appended in the order they were added, each with "..." for the value not yet
    // given.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"300=...|...", "9=нет|..."}));
    Type(1, "Ручей");
    ChooseObject(1);  // writes object 5; the added "300" untouched is empty
    w_->ShowClick();
  });
  // Cleared first, so the values checked after Execute must come from ShowClick. It takes the
  // object chosen last, not the first in the list.
  Project.ActiveMap = Project.ActiveObject = 0;
  EXPECT_EQ(w_->Execute(), ui::mrYes);
  EXPECT_EQ(Attr(kInfoBare), "300:/9:Ручей/");
  EXPECT_EQ(Project.ActiveMap, map_);
  EXPECT_EQ(Project.ActiveObject, kInfoHalfKm);
}

TEST_F(InfoTest, AFailedWriteKeepsTheLineAndTheEdit) {
  TFailingAttrSF& sf = Failing();
  Found({kInfoPoint, kInfoHalfKm});
  ui::ScriptedInteraction si;
  si.AnswerModal(ui::mrOk, [&](ui::Form&) {
    Type(0, "Тверь");
    sf.Fail = true;
    // The write fails inside this call, so the move to the second object has to be given up;
    // otherwise the typed text would be lost or shown against the wrong object.
    ChooseObject(1);
    // The edit stays on show with its object, still pending.
    EXPECT_EQ(w_->PendingEditRow, 1);
    EXPECT_EQ(w_->ListObjects->ItemIndex(), 0);
    EXPECT_EQ(Rows()[0], "9=нет|Тверь");
    w_->ExitClick();
    EXPECT_EQ(w_->PendingEditRow, 1);
    sf.Fail = false;
  });
  // Fail is already off when the closing question is answered, so this attempt succeeds with the
  // edit that survived two failures.
  si.AnswerMessage(ui::mrYes);  // saved at the question
  w_->Execute();
  EXPECT_EQ(Attr(kInfoPoint), "9:Тверь/300:аб/");
  Reopen();
}

// The unit follows the size. 500000 sq. m is shown in metres with one decimal and 2.5 sq. km in
// kilometres with three, while an exact zero is shown in kilometres. A point gets its coordinates
// in place of a point count.
TEST_F(InfoTest, StatusPanels) {
  struct Case {
    int32_t Rec;
    const char* S;
    const char* L;
    const char* Points;
  } cases[] = {
      {kInfoPoint, "S =       0.000 кв.км", "L =      0.000 км",
       "X =       500.00000000;   Y =       500.00000000"},
      {kInfoHalfKm, "S =    500000.0 кв.м", "L =      3.000 км", "Кол-во точек = 5"},
      {kInfoBig, "S =       2.500 кв.км", "L =      7.000 км", "Кол-во точек = 5"},
      {kInfoBare, "S =       0.000 кв.км", "L =       50.0 м", "Кол-во точек = 2"},
      {kInfoThree, "S =       0.000 кв.км", "L =       24.1 м", "Кол-во точек = 3"},
  };
  for (const Case& c : cases) {
    std::string p[3];
    ObjectStatsTexts(map_, c.Rec, p);
    EXPECT_EQ(p[0], c.S) << c.Rec;
    EXPECT_EQ(p[1], c.L) << c.Rec;
    EXPECT_EQ(p[2], c.Points) << c.Rec;
  }
}

// The window is drawn after Execute has returned, so rendering must not depend on the modal loop.
// The picture is saved just when the environment variable names a folder.
TEST_F(InfoTest, Picture) {
  Found({kInfoPoint, kInfoHalfKm, kInfoTwins});
  ui::ScriptedInteraction si;
  si.AnswerModal(ui::mrCancel, [&](ui::Form&) { ChooseObject(1); });
  w_->Execute();
  gdi::Bitmap bmp;
  ASSERT_TRUE(w_->RenderTo(bmp));
  EXPECT_GT(bmp.Width(), 700);
  if (const char* dir = std::getenv("LS_UI_SCREENSHOT_DIR")) {
    EXPECT_TRUE(bmp.SaveToPngFile(std::string(dir) + "/info_window.png"));
  }
}

}  // namespace
}  // namespace seltest

namespace seltest {
namespace {

// The map window's information tool and commit open this window.
TEST_F(InfoTest, TheMapWindowOpensThisWindow) {
  Found({kInfoHalfKm});
  ui::ScriptedInteraction si;
  si.AnswerModal(ui::mrYes, [&](ui::Form&) { w_->ShowClick(); });
  // The window is opened through the free function rather than w_->Execute(), yet the callback
  // presses w_'s button, so both must be the same window.
  EXPECT_EQ(ShowObjectInfoWindow(), ui::mrYes);
  ASSERT_EQ(si.Questions().size(), 1u);
  EXPECT_EQ(si.Questions()[0].caption, "Информация по объектам");
  EXPECT_EQ(Project.ActiveObject, kInfoHalfKm);
}

}  // namespace
}  // namespace seltest
