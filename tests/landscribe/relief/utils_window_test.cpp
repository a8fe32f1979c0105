// The utilities window and the recalculation parameters: every tab with its
// controls and defaults, rendered offscreen (LS_UTILS_SHOTS=folder saves the
// pictures), the first tab at start, the page of "Параметры ..." chosen by
// the kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "landscribe/relief/utilities/UtilsUnit.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/fit.h"
#include "utils_fixture.h"

namespace utest {
namespace {

using WindowTest = UtilsTest;

// Distinct colours in a rectangle of the picture: a page without controls
// is one flat colour.
size_t Colours(const gdi::Bitmap& b, int x1, int y1, int x2, int y2) {
  // An empty rectangle yields 0 and a flat one 1. The coordinates go to Pixel unchecked here, so
  // the caller picks a rectangle inside the picture.
  std::set<gdi::Color> s;
  // Every second row and column is enough to tell a blank page from a filled one and costs a
  // quarter of the reads: for 10..400 by 40..300 that is 195 x 130 = 25350 pixels. The right and
  // bottom edges are excluded.
  for (int y = y1; y < y2; y += 2)
    for (int x = x1; x < x2; x += 2) s.insert(b.Pixel(x, y));
  return s.size();
}

// The defaults are read from a newly built form before any tab is switched or button clicked, so
// they are what the constructor leaves behind.
TEST_F(WindowTest, EveryTabShowsItsControlsAndDefaults) {
  TUtilsForm form;
  EXPECT_EQ(form.Caption(), "Утилиты");
  // An ASSERT, because the loops below index pages 0 to 8 and must not run on a shorter control.
  ASSERT_EQ(form.PageControl1->PageCount(), 9);
  const char* tabs[9] = {" Общие ", " Специальные ", " Трансформация ", " Контроль ", " Пикеты и изолинии ",
                         " Отметки высот для DEM ", "Гидробасс. элем.", "Гидробасс. компл.", " Файлы и каталоги "};
  // Captions are compared exactly, padding included: the two "Гидробасс." tabs have no spaces
  // around their text, the other seven do.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(form.PageControl1->Pages(i)->Caption(), tabs[i]);
  EXPECT_EQ(form.PageControl1->ActivePageIndex(), 0);

  // Defaults of the table, tab by tab.
  EXPECT_EQ(form.LabeledEditSheetN->Text(), "1");
  EXPECT_EQ(form.LabeledEditMinObjects->Text(), "2");
  EXPECT_EQ(form.LabeledEditNameChars->Text(), "-");
  EXPECT_EQ(form.LabeledEditOverlap->Text(), "20");
  EXPECT_EQ(form.LabeledEditOverlapSuffix->Text(), "_exp");
  EXPECT_EQ(form.MaskEditJoin->Text(), "6*");
  EXPECT_EQ(form.RadioGroupJoinEnds->ItemIndex(), 1);
  EXPECT_EQ(form.RadioGroupJoinCross->ItemIndex(), 3);
  EXPECT_EQ(form.RadioGroupJoinAttr->ItemIndex(), 0);
  EXPECT_EQ(form.EditJoinEps->Text(), "1");
  EXPECT_EQ(form.LabeledEditStrokeSuffix->Text(), "_sh");
  EXPECT_EQ(form.LabeledEditStrokeCode->Text(), "45250000");
  EXPECT_TRUE(form.CheckBoxStrokeOpen->Checked() && form.CheckBoxStrokeLinesOnly->Checked() &&
              form.CheckBoxStrokeKeepAttr->Checked());
  EXPECT_EQ(form.LabeledEditAssembleSuffix->Text(), "_sb");
  EXPECT_EQ(form.LabeledEditAssembleThin->Text(), "2");
  EXPECT_EQ(form.LabeledEditAssembleEps->Text(), "0.01");
  // Stops the test if the list is shorter, since Item(13) is read below.
  ASSERT_EQ(form.ComboBox1->Count(), 14);
  EXPECT_EQ(form.ComboBox1->Item(0), "Локальная СК => Земная");
  EXPECT_EQ(form.ComboBox1->Item(9), "СК42(B,L)    => WGS84(B,L)");
  EXPECT_EQ(form.ComboBox1->Item(13), "Меркатор (на шаре) => B,L");
  // The list is filled but nothing is chosen. The parameters button treats this -1 as "no kind",
  // as ParametersOpenOnThePageOfTheKind checks.
  EXPECT_EQ(form.ComboBox1->ItemIndex(), -1);
  EXPECT_EQ(form.RadioGroup1->ItemIndex(), 1);
  EXPECT_EQ(form.LabeledEdit21->Text(), "_tr");
  EXPECT_EQ(form.LabeledEdit5->Text(), "3135*");
  EXPECT_EQ(form.LabeledEdit6->Text(), "3135*");
  EXPECT_EQ(form.LabeledEdit11->Text(), "1300*");
  // The four rules are shown ticked but greyed out, so the user can see them and not switch them
  // off.
  for (ui::CheckBox* c : {form.CheckBoxRulePoint, form.CheckBoxRuleLine, form.CheckBoxRuleArea, form.CheckBoxRuleHoles}) {
    EXPECT_TRUE(c->Checked());
    EXPECT_FALSE(c->Enabled());
  }
  // Edits are compared as text, not as numbers: "0" here would fail although the value is the
  // same.
  EXPECT_EQ(form.LabeledEditDupEps->Text(), "0.0");
  EXPECT_EQ(form.LabeledEditWaterPoints->Text(), "125*");
  EXPECT_EQ(form.LabeledEditWaterDist->Text(), "100");
  EXPECT_EQ(form.LabeledEditIsoStep->Text(), "20");
  EXPECT_EQ(form.LabeledEditIso1Height->Text(), "0");
  EXPECT_EQ(form.LabeledEditIsoCode->Text(), "21210000");
  EXPECT_EQ(form.LabeledEditSummSuffix->Text(), "_summ");
  EXPECT_EQ(form.LabeledEditMeshSuffix->Text(), "_mesh");
  EXPECT_EQ(form.LabeledEditMeshStep[0]->Text(), "20");
  EXPECT_EQ(form.LabeledEditMeshStep[1]->Text(), "10");
  EXPECT_EQ(form.LabeledEditMeshSpread[1]->Text(), "0.51");
  EXPECT_EQ(form.LabeledEditMeshProfiles[0]->Text(), "8");
  EXPECT_EQ(form.LabeledEditSeaMask->Text(), "3123*");
  EXPECT_EQ(form.LabeledEditRiverMask->Text(), "311*");
  EXPECT_EQ(form.LabeledEditReadDir->Text(), "");
  EXPECT_EQ(form.MemoMasks->Lines(), (std::vector<std::string>{"*.sf", "*.mf", "*.hf"}));
  EXPECT_EQ(form.SaveSFDialog.Filter, "SF|*.sf|ALL|*.*");
  EXPECT_EQ(form.OpenTxtDialog.Filter, "Text|*.txt|ALL|*.*");

  // Each tab drawn offscreen shows controls in its page area.
  const char* shots = std::getenv("LS_UTILS_SHOTS");
  // The page is activated before rendering because the picture shows the active one. A page with
  // too few colours is reported by its caption and the loop goes on, while a failed rendering ends
  // the test, as there is no picture to examine.
  for (int i = 0; i < 9; ++i) {
    form.PageControl1->SetActivePageIndex(i);
    gdi::Bitmap shot;
    ASSERT_TRUE(form.RenderTo(shot));
    EXPECT_EQ(shot.Width(), form.Width());
    EXPECT_GT(Colours(shot, 10, 40, 400, 300), 3u) << tabs[i];
    if (shots != nullptr) {
      ASSERT_TRUE(shot.SaveToPngFile(std::string(shots) + "/utils_tab" + std::to_string(i + 1) + ".png"));
    }
  }
  // The parameters dialog is drawn only when pictures are asked for; a run without LS_UTILS_SHOTS
  // does not render it.
  if (shots != nullptr) {
    gdi::Bitmap p;
    ASSERT_TRUE(ParamProjForm->RenderTo(p));
    ASSERT_TRUE(p.SaveToPngFile(std::string(shots) + "/param_proj.png"));
  }
}

// The " Трансформация " page, laid out as the person sees it, shows every
// caption whole: the second result of the recalculation, "Сохранить с
// добавкой к имени файла", is as wide as its text needs.
TEST_F(WindowTest, TheTransformationPageShowsItsCaptionsWhole) {
  TUtilsForm form;
  form.Show();  // off the screen, on its first page
  // The page is switched only after Show, so the layout is examined for a page that became active
  // on a form already shown. The caption check below guards the index 2 against a reordering of
  // the tabs.
  form.PageControl1->SetActivePageIndex(2);
  ASSERT_EQ(form.PageControl1->Pages(2)->Caption(), " Трансформация ");
  gdi::Bitmap shot;
  ASSERT_TRUE(form.RenderTo(shot));
  if (const char* shots = std::getenv("LS_UTILS_SHOTS")) {
    ASSERT_TRUE(shot.SaveToPngFile(std::string(shots) + "/utils_transform.png"));
  }
  // All faults are joined into one string, so a failure prints the whole list at once and an empty
  // string means none.
  std::string faults;
  for (const std::string& f : ui::LayoutFaults(form)) faults += "\n  " + f;
  EXPECT_EQ(faults, "");
  EXPECT_EQ(form.RadioGroup1->Item(1), "Сохранить с добавкой к имени файла");
  form.Hide();
}

TEST_F(WindowTest, ParametersOpenOnThePageOfTheKind) {
  TUtilsForm form;
  // No kind, or kind 0: nothing is asked.
  form.SpeedButton2Click();
  form.ComboBox1->SetItemIndex(0);
  form.SpeedButton2Click();
  EXPECT_TRUE(answers_.Questions().empty());
  struct TCase {
    int Kind, Page;
  };
  // Kinds 11 to 13 leave the page as it was.
  const TCase cases[] = {{1, 0}, {4, 1}, {5, 2}, {8, 3}, {12, 3}, {10, 0}, {13, 0}, {3, 1}, {11, 1}};
  // The order of the cases matters, because the dialog keeps its page between openings: 12 expects
  // page 3 left by 8, 13 expects 0 left by 10, and 11 expects 1 left by 3. Moving a row changes
  // what these three must expect.
  for (const TCase& c : cases) {
    form.ComboBox1->SetItemIndex(c.Kind);
    // Reset for each case, so a dialog that does not open fails with -1 instead of passing on the
    // previous page.
    int page = -1;
    // The answer is queued before the click, since the click opens the dialog modally. The
    // callback reads the page while the dialog is up, and the cast relies on that dialog being a
    // TParamProjForm.
    answers_.AnswerModal(ui::mrOk, [&](ui::Form& f) {
      page = static_cast<TParamProjForm&>(f).PageControl1->ActivePageIndex();
    });
    form.SpeedButton2Click();
    EXPECT_EQ(page, c.Page) << c.Kind;
  }
  EXPECT_EQ(answers_.Questions().back().caption, "Параметры пересчета");
  // The defaults of the dialog.
  EXPECT_EQ(ParamProjForm->RadioGroup1->ItemIndex(), 0);
  EXPECT_EQ(ParamProjForm->Edit1->Text(), "500000");
  EXPECT_EQ(ParamProjForm->Edit2->Text(), "1000000");
  EXPECT_EQ(ParamProjForm->LabeledEdit6->Text(), "0");
  EXPECT_EQ(ParamProjForm->LabeledEdit1->Text(), "6");
  EXPECT_TRUE(ParamProjForm->CheckBox1->Checked());
  EXPECT_FALSE(ParamProjForm->LabeledEdit1->Enabled());
  EXPECT_EQ(ParamProjForm->Edit3->Text(), "60");
  EXPECT_EQ(ParamProjForm->Edit4->Text(), "100");
  EXPECT_EQ(ParamProjForm->Edit7->Text(), "40");
  EXPECT_EQ(ParamProjForm->Edit8->Text(), "50");
}

TEST_F(WindowTest, TheButtonsRunTheirCommands) {
  TUtilsForm form;
  // The two nulls differ: a null Message demands that no message appears, while a null Status
  // leaves the status unchecked. No map is opened in this test, so the first two commands refuse
  // and the counting ones report zeros.
  struct TCase {
    ui::SpeedButton* Button;
    const char* Message;  // expected message, or null
    const char* Status;   // expected status, or null
  };
  const TCase cases[] = {
      {form.SpeedButton55, "Должен быть открыт только один файл!", nullptr},
      {form.SpeedButton57, "Должена быть открыта только одна карта!", nullptr},
      {form.SpeedButton22, nullptr, "Выполнено"},
      {form.SpeedButton5, nullptr, " Исправлено 0 объектов"},
      {form.SpeedButton62, nullptr,
       " Всего 0 объектов;     Ош. в точ.=0    Ош. в лин.=0    Ош. в поли-лин.=0    Ош. в пл.=0    Ош. в поли-пл.=0"},
      {form.SpeedButton63, nullptr,
       " Всего 0 объектов;     Испр. в точ.=0    Испр. в лин.=0    Испр. в поли-лин.=0    Испр. в пл.=0    Испр. в "
       "поли-пл.=0"},
      {form.SpeedButton6, nullptr, "Удалено дублир. точек 0 в 0 объектах;     Обнаружено вырожденных объектов 0"},
      {form.SpeedButton100, nullptr, " Выполнено "},
  };
  for (const TCase& c : cases) {
    // Cleared so that a status left by the previous button cannot satisfy this case.
    SetUtilsStatus("");
    // Messages pile up over the cases, so each click is judged by the growth of the list, not by
    // its size.
    const size_t asked = Messages().size();
    c.Button->Click();
    if (c.Message != nullptr) {
      // An ASSERT, so that back() is not taken from a list that gained nothing.
      ASSERT_EQ(Messages().size(), asked + 1) << c.Button->Caption();
      EXPECT_EQ(Messages().back(), c.Message);
    } else {
      EXPECT_EQ(Messages().size(), asked) << c.Button->Caption();
    }
    if (c.Status != nullptr) {
      EXPECT_EQ(UtilsStatus(), c.Status) << c.Button->Caption();
    }
  }
  // The status bar shows what the commands write.
  EXPECT_EQ(form.StatusBar1->SimpleText(), UtilsStatus());
}

}  // namespace
}  // namespace utest
