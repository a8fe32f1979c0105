// The raster dialogs: the information dialog writes only the head's user
// part, the table view shows and writes cells, the choice of a raster, the
// grid parameters and the creation dialog.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/synthetic.h"
#include "raster_window_fixture.h"

namespace {

using rtest::RasterWindowTest;

// Drives the raster dialogs through their own controls and checks what reaches the fields, the
// cells and the file. A test writes a small raster, opens it with OpenRasterList and then works on
// the global form objects. Modal dialogs are answered by script: the answer, with any checks to
// run inside the dialog, is queued in answers_ before the call that shows it, and Questions() then
// lists what was asked. The table view is not modal, so its tests place it with OpenTable and send
// it clicks and text directly.
class RasterDialogsTest : public RasterWindowTest {};

TEST_F(RasterDialogsTest, InfoDialogChangesOnlyTheUserPartOfTheHead) {
  const std::string p = Rgb("r.raster", 30, 20, 1, 2, 3, true);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  std::string before;
  ASSERT_TRUE(sys::ReadWholeFile(p, before));
  // The answer has to be queued before the click below, because the dialog runs inside that click.
  // The checks run while it is up, and mrCancel then closes it.
  answers_->AnswerModal(ui::mrCancel, [](ui::Form& f) {
    EXPECT_EQ(&f, RastrInfoForm);
    EXPECT_EQ(RastrInfoForm->Edit2->Text(), "30");
    EXPECT_EQ(RastrInfoForm->Edit6->Text(), "3");
    EXPECT_EQ(RastrInfoForm->ListView1->Count(), 1);
    EXPECT_EQ(RastrInfoForm->ListView1->Item(0)->SubItem(0), "r.raster");
    // One pixel is one map unit; in metres at latitude 2000 ... a degree-sized
    // step, so far above one metre.
    EXPECT_EQ(RastrInfoForm->LabeledEdit1->Text(), "1");
    EXPECT_EQ(RastrInfoForm->LabeledEdit2->Text(), "1");
    double m = 0;
    EXPECT_TRUE(ParseTypedDouble(RastrInfoForm->LabeledEdit3->Text(), m));
    EXPECT_GT(m, 1000);
  });
  MyRastrForm->SpeedButtonProperty->Click();
  // A modal form is recorded as a question too, with "Rastr Info" as its text. A count of one also
  // shows that no error message came up.
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, "Rastr Info");

  TRastrInfoForm& f = *RastrInfoForm;
  f.Edit1->SetText(std::string(200, 'a'));  // cut to 128
  // A comma is taken as the decimal separator: "2,5" is stored as 2.5 and reads back below with a
  // point.
  f.Edit7->SetText("2,5");
  f.Edit8->SetText("-3.25");
  f.Edit9->SetText("4");
  f.Edit11->SetText("15");
  f.Edit12->SetText("-10");
  f.ComboBox1->SetItemIndex(2);
  f.ComboBox2->SetItemIndex(3);
  // The modal run has already ended, but the form keeps its fields, so the button can still be
  // clicked and writes them to the file.
  f.BitBtn1->Click();
  std::string after;
  ASSERT_TRUE(sys::ReadWholeFile(p, after));
  // Equal sizes must be settled first, since the loop indexes both strings with one counter.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) {
      // The user part is bytes 88 to 263, 176 in all. A change at any other offset fails and
      // prints that offset.
      ASSERT_TRUE(i >= 88 && i < 264) << i;
    }
  THeadRastr h{};
  std::memcpy(&h, after.data(), sizeof(h));
  EXPECT_EQ(h.XResolution, 2.5);
  EXPECT_EQ(h.YResolution, -3.25);
  EXPECT_EQ(h.ResolutionUnit, 4);
  EXPECT_EQ(h.SistCoord, 2);
  EXPECT_EQ(h.Projection, 3);
  EXPECT_EQ(h.xCenter, 15);
  EXPECT_EQ(h.yCenter, -10);
  // The length is given explicitly because 128 characters fill the field and leave no room for a
  // closing zero.
  EXPECT_EQ(std::string(h.Context, 128), std::string(128, 'a'));
  // Read back into the dialog.
  ASSERT_TRUE(ReadRasterInfo(1));
  EXPECT_EQ(f.Edit7->Text(), "2.5");
  EXPECT_EQ(f.Edit1->Text(), std::string(128, 'a'));
}

TEST_F(RasterDialogsTest, InfoDialogReportsTextThatIsNoNumberAndWritesNothing) {
  const std::string p = Rgb("r.raster", 30, 20, 1, 2, 3, true);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  FillRasterInfoList();
  ASSERT_TRUE(ReadRasterInfo(1));
  std::string before;
  ASSERT_TRUE(sys::ReadWholeFile(p, before));
  // One bad text for each kind of failure: letters in a floating point field, a fraction in an
  // integer field and an empty integer field.
  struct Case {
    ui::LabeledEdit* edit;
    const char* text;
    const char* message;
  } cases[] = {
      {RastrInfoForm->Edit7, "abc", "'abc' is not a valid floating point value"},
      {RastrInfoForm->Edit9, "4.5", "'4.5' is not a valid integer value"},
      {RastrInfoForm->Edit12, "", "'' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    // Reading again restores valid text in all the fields, so the bad text of the previous case
    // cannot cause this one's message.
    ASSERT_TRUE(ReadRasterInfo(1));
    // A valid change beside the bad one: if the fields were written one by one up to the error,
    // this text would show up in the file.
    RastrInfoForm->Edit1->SetText("changed");
    c.edit->SetText(c.text);
    // A fresh script starts with no questions, so the count below belongs to this case alone.
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    EXPECT_FALSE(WriteRasterInfo(1));
    ASSERT_EQ(answers_->Questions().size(), 1u) << c.text;
    EXPECT_EQ(answers_->Questions()[0].text, c.message);
    std::string after;
    ASSERT_TRUE(sys::ReadWholeFile(p, after));
    EXPECT_TRUE(after == before) << c.text;
  }
}

class TableViewTest : public RasterWindowTest {
 protected:
  // Lays the form out so that the paint box is 200 pixels wide, four cells of 50, then sets the
  // 1-based position. FormActivate comes last because the first column and row shown depend on
  // both the position and the box size.
  void OpenTable(int32_t col, int32_t row) {
    TableRastrForm->Show();  // as the raster window's T key does
    TableRastrForm->SetClientSize(200, 200 + 24 + 30 + 20);
    uitest::App().ProcessMessages();
    TableRastrForm->Realign();
    ASSERT_EQ(TableRastrForm->PaintBox1->Width(), 200);
    TableRastrCol = col;
    TableRastrRow = row;
    TableRastrForm->FormActivate();
  }
  // The grey level of the middle of cell (i, j), 1-based.
  int Grey(int i, int j) {
    // Samples 3 pixels in from the cell's left and top edges, clear of the text drawn further
    // inside. The low byte is one colour channel, which is enough for a grey.
    return TableRastrForm->PaintBox1->ScreenImage().Pixel((i - 1) * 50 + 3, (j - 1) * 50 + 3) & 0xFF;
  }
};

TEST_F(TableViewTest, ShowsTheCellsAroundThePosition) {
  // Value = 100 * column + row (1-based), 9999 on column 12, 9998 on row 12.
  const std::string p = Dem("t.raster", 30, 30, [](uint32_t c, uint32_t r) {
    // The column test comes first, so the cell where column 12 meets row 12 holds 9999. The lambda
    // gets 0-based indices, hence the + 1.
    if (c + 1 == 12) return int16_t(9999);
    if (r + 1 == 12) return int16_t(9998);
    return int16_t(100 * (c + 1) + r + 1);
  });
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  OpenTable(10, 10);
  // The first column is the one before the leftmost cell: 10 - (200 / 50 + 1) / 2 = 10 - 2 = 8 in
  // integer division.
  EXPECT_EQ(TableFirstCol, 8);  // cells show columns 9 .. 13
  EXPECT_EQ(TableFirstRow, TableRastrRow - (TableRastrForm->PaintBox1->Height() / 50 + 1) / 2);
  EXPECT_EQ(TableEditCol, 10);
  EXPECT_EQ(TableRastrForm->Edit1->Text(), "1010");
  EXPECT_EQ(TableRastrForm->StatusBar1->SimpleText(), "Col = 10  Line = 10     ColEdit = 10  LineEdit = 10");
  // Shaded by value: higher columns lighter; the 9998 row counts as 0.
  EXPECT_LT(Grey(1, 1), Grey(3, 1));
  gdi::Bitmap shot;
  ASSERT_TRUE(TableRastrForm->RenderTo(shot));
  EXPECT_TRUE(shot.SaveToPngFile("/tmp/h47_table_view.png"));
  // A click picks the cell under it; the status names the pixel under the
  // cursor.
  ui::SendMouseMove(*TableRastrForm->PaintBox1, 160, 10);
  // x = 160 falls in the fourth cell, so the column is 8 + 4 = 12. Only the start of the text is
  // compared, as the line number depends on the height of the box.
  EXPECT_EQ(TableRastrForm->StatusBar1->SimpleText().rfind("Col = 12  Line = ", 0), 0u);
  ui::SendMouseDown(*TableRastrForm->PaintBox1, ui::MouseButton::Left, 60, 60);
  ui::SendMouseUp(*TableRastrForm->PaintBox1, ui::MouseButton::Left, 60, 60);
  // x = 60 and y = 60 fall in the second cell each way: column 8 + 2 = 10.
  EXPECT_EQ(TableEditCol, 10);
  EXPECT_EQ(TableEditRow, TableFirstRow + 2);
}

TEST_F(TableViewTest, WritesTheLow16BitsAndRightClickWrites9999) {
  const std::string p = Dem("t.raster", 20, 20, [](uint32_t, uint32_t) { return int16_t(5); });
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  OpenTable(10, 10);
  // Takes 1-based positions like the table view, while GetPixel counts from 0.
  auto value = [](int32_t col, int32_t row) {
    int16_t v = 0;
    EXPECT_TRUE(CurrRaster->GetPixel(col - 1, row - 1, &v));
    return v;
  };
  // Too large for 16 bits: 70000 - 65536 = 4464 is what remains.
  TableRastrForm->Edit1->SetText("70000");
  TableRastrForm->SpeedButton1->Click();
  EXPECT_EQ(value(10, 10), 4464);
  TableRastrForm->Edit1->SetText("-3");
  uint16_t enter = ui::VK_RETURN;
  TableRastrForm->Edit1KeyDown(enter, 0);
  EXPECT_EQ(value(10, 10), -3);
  TableRastrForm->Edit1->SetText("12x");  // ignored
  TableRastrForm->SpeedButton1->Click();
  EXPECT_EQ(value(10, 10), -3);
  // The third cell across and the second down, so column 8 + 3 = 11. The write goes to the cell
  // under the cursor, and the cell being edited at (10, 10) keeps -3.
  ui::SendMouseDown(*TableRastrForm->PaintBox1, ui::MouseButton::Right, 110, 60);
  ui::SendMouseUp(*TableRastrForm->PaintBox1, ui::MouseButton::Right, 110, 60);
  EXPECT_EQ(value(TableFirstCol + 3, TableFirstRow + 2), 9999);
  EXPECT_EQ(value(10, 10), -3);
}

TEST_F(TableViewTest, OnlyUndefinedValuesAreWhiteWithQuestionMarks) {
  const std::string p = Dem("u.raster", 20, 20, [](uint32_t, uint32_t) { return int16_t(9999); });
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  OpenTable(10, 10);
  // Four whole cells fit into the width of 200.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(Grey(i, 1), 255) << i;
  EXPECT_EQ(TableRastrForm->Edit1->Text(), "9999");
  // A question mark is drawn in black in the middle of a cell.
  const gdi::Bitmap& img = TableRastrForm->PaintBox1->ScreenImage();
  // Counts dark pixels in the inner 30 x 30 of the first cell, which leaves out its borders.
  int dark = 0;
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 40; ++x) dark += (img.Pixel(x, y) & 0xFF) < 100;
  EXPECT_GT(dark, 5);
}

TEST_F(RasterDialogsTest, ChooseRaster) {
  const std::string a = Rgb("a.raster", 10, 10, 1, 2, 3, true);
  const std::string b = Rgb("b.raster", 10, 10, 1, 2, 3, true);
  int32_t n = 0;
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{a}));
  // With a single raster the choice is made without a dialog: n becomes 1 and no question is
  // recorded.
  ASSERT_TRUE(ChooseRaster(n));
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(answers_->Questions().empty());
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{a, b}));
  answers_->AnswerModal(ui::mrOk, [](ui::Form&) {
    EXPECT_EQ(ChoiceRastrForm->ListView1->Count(), 2);
    EXPECT_TRUE(ChoiceRastrForm->ListView1->Item(0)->Selected());
    EXPECT_EQ(ChoiceRastrForm->ListView1->Item(1)->SubItem(0), "b.raster");
    ChoiceRastrForm->ListView1->Item(1)->SetSelected(true);
  });
  ASSERT_TRUE(ChooseRaster(n));
  EXPECT_EQ(n, 2);
  answers_->AnswerModal(ui::mrCancel);
  EXPECT_FALSE(ChooseRaster(n));
  // OK with nothing selected counts as no choice, just like Cancel.
  answers_->AnswerModal(ui::mrOk, [](ui::Form&) { ChoiceRastrForm->ListView1->Item(0)->SetSelected(false); });
  EXPECT_FALSE(ChooseRaster(n));
}

TEST_F(RasterDialogsTest, GridParametersCountsAndArcSeconds) {
  TMatrParamForm& f = *MatrParamForm;
  // A count is the whole steps in the span plus one, as both ends are grid lines: 0 to 100 by 10
  // gives 11, and 0 to 1 by 0.3 gives 3 + 1 = 4. An empty, zero or non-numeric entry gives no
  // counts.
  struct Case {
    const char *minX, *maxX, *stepX, *minY, *maxY, *stepY;
    bool ok;
    const char *countX, *countY;
  } cases[] = {
      {"0", "100", "10", "0", "50", "10", true, "11", "6"},
      {"0", "1", "0.3", "5", "6", "0.25", true, "4", "5"},
      {"0", "100", "", "0", "50", "10", false, "", ""},
      {"0", "100", "0", "0", "50", "10", false, "", ""},
      {"0", "x", "10", "0", "50", "10", false, "", ""},
  };
  for (const Case& c : cases) {
    f.MinX->SetText(c.minX), f.MaxX->SetText(c.maxX), f.StepX->SetText(c.stepX);
    f.MinY->SetText(c.minY), f.MaxY->SetText(c.maxY), f.StepY->SetText(c.stepY);
    // Cleared so that counts left by an earlier case cannot pass for the result of a refused one.
    f.CountXNew->SetText(""), f.CountYNew->SetText("");
    EXPECT_EQ(f.CalcMatrCounts(true), c.ok) << c.stepX;
    EXPECT_EQ(f.CountXNew->Text(), c.countX);
    EXPECT_EQ(f.CountYNew->Text(), c.countY);
  }
  // Text that is not a number is reported, not raised.
  f.MaxX->SetText("1e");
  // Without the argument true the failure is shown as a message. The refused cases above asked
  // nothing, which is why exactly one question is expected here.
  EXPECT_FALSE(f.CalcMatrCounts());
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, "'1e' is not a valid floating point value");
  // Arc seconds.
  f.MaxX->SetText("1");
  answers_->AnswerModal(ui::mrOk, [](ui::Form&) {
    EXPECT_EQ(GetParamForm->Label1->Caption(), "Шаг [угл.сек.]");
    EXPECT_EQ(GetParamForm->Edit1->Text(), "3");
  });
  f.SpeedButton1->Click();
  // 3 arc seconds are 3 / 3600 of a degree. Over a span of 1 that makes 1200 steps, so 1201
  // columns.
  EXPECT_EQ(f.StepX->Text(), "0.000833333333333333");
  EXPECT_EQ(f.StepY->Text(), f.StepX->Text());
  EXPECT_EQ(f.CountXNew->Text(), "1201");
  // A negative step is refused even though the prompt is confirmed, and the earlier step stays.
  answers_->AnswerModal(ui::mrOk, [](ui::Form&) { GetParamForm->Edit1->SetText("-2"); });
  f.SpeedButton1->Click();
  EXPECT_EQ(f.StepX->Text(), "0.000833333333333333");
}

TEST_F(RasterDialogsTest, CreationDialogAndCaptions) {
  EXPECT_EQ(RastrCreateForm->Caption(), "Создание растра");
  EXPECT_EQ(RastrCreateForm->LabeledEdit1->Text(), "0");
  EXPECT_FALSE(RastrCreateForm->CheckBox1->Checked());
  // The script itself ends the dialog with mrNone, so the mrOk checked inside can only come from
  // the button.
  answers_->AnswerModal(ui::mrNone, [](ui::Form&) {
    RastrCreateForm->SpeedButton1->Click();
    EXPECT_EQ(RastrCreateForm->ModalResult(), ui::mrOk);
  });
  RastrCreateForm->ShowModal();
  EXPECT_EQ(MatrParamForm->Caption(), "Параметры растра");
  EXPECT_EQ(ChoiceRastrForm->Caption(), "Выбор растра");
  EXPECT_EQ(TableRastrForm->Caption(), "Табличное представление растра");
  // The casts give the braced list one element type; three different form pointers would not
  // deduce.
  for (ui::Form* form : {static_cast<ui::Form*>(RastrInfoForm), static_cast<ui::Form*>(MatrParamForm),
                         static_cast<ui::Form*>(RastrCreateForm)}) {
    gdi::Bitmap shot;
    ASSERT_TRUE(form->RenderTo(shot));
    EXPECT_TRUE(shot.SaveToPngFile("/tmp/h47_dialog_" + std::to_string(form->Width()) + "x" + std::to_string(form->Height()) + ".png"));
  }
}

}  // namespace
