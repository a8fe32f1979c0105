// Reference points: the point lists and their fits, and the reference-point
// dialog driven headless (create, add, save, residuals, delete, bad text,
// picking and showing a point), and the orientation dialog.
#include <gtest/gtest.h>

#include "geokern/api/coords.h"
#include "landscribe/mapview/render/RasterLayer.h"
#include "landscribe/raster/RasterWorkObjects.h"
#include "landscribe/raster/georef/ElemOrientForm.h"
#include "landscribe/raster/georef/RastrPrivForm.h"
#include "landscribe/raster/georef/RefPoints.h"
#include "landscribe/raster/georef/SideFiles.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/file.h"
#include "platform/ui/synthetic.h"
#include "raster_window_fixture.h"

namespace {

// Points and maps are numbered from 1 here, so index 0 and one past the count are both refused.
// The second half takes the fit through the inputs it must refuse before it gives it one that
// works.
TEST(RefPoints, ListsGrowAndFitsFail) {
  TPointsPriv p;
  for (int i = 1; i <= 3; ++i) p.AddPoint({double(i), double(-i), double(10 * i), double(20 * i)});
  // Setting point 5 in a list of three grows it to five. Point 4, which nobody set, must then read
  // as zeros and not as leftover memory.
  p.SetPoint(5, {7, 8, 9, 10});
  ASSERT_EQ(p.Count(), 5);
  TPointPriv q{};
  ASSERT_TRUE(p.GetPoint(4, q));
  EXPECT_EQ(q.Xmap, 0);
  EXPECT_EQ(q.Xr, 0);
  ASSERT_TRUE(p.GetPoint(5, q));
  // The fourth value of the initialiser lands in Yr, which fixes the order of a point as map X,
  // map Y, raster X, raster Y.
  EXPECT_EQ(q.Yr, 10);
  EXPECT_FALSE(p.GetPoint(6, q));
  EXPECT_FALSE(p.GetPoint(0, q));

  TRastrsPriv s;
  EXPECT_FALSE(s.CalcAfKoeff());  // no raster
  s.SetMemForMaps(1);
  ASSERT_TRUE(s.AddPointForMap(1, {0, 0, 0, 0}));
  ASSERT_TRUE(s.AddPointForMap(1, {1, 1, 1, 1}));
  EXPECT_FALSE(s.CalcAfKoeff());  // two points
  ASSERT_TRUE(s.AddPointForMap(1, {2, 2, 2, 2}));
  // The points (0, 0), (1, 1) and (2, 2) are enough in number, but an affine fit needs three that
  // span a plane: on one line the equations have no single solution.
  EXPECT_FALSE(s.CalcAfKoeff());  // three in a line
  // There is memory for one map, so map 2 takes no point. A failed count still sets its output: n
  // goes from -1 to 0.
  EXPECT_FALSE(s.AddPointForMap(2, {0, 0, 0, 0}));
  EXPECT_EQ(s.GetPointsPriv(0), nullptr);
  int32_t n = -1;
  EXPECT_FALSE(s.GetCountForMap(3, n));
  EXPECT_EQ(n, 0);

  s.SetMemForMaps(2);
  // Three corners off one line fix all six coefficients of a map exactly. For map 2 the rule is X
  // = 2000 + 2c and Y = 5000 - 2r, so pixel (10, 20) must give 2020 and 4960, and the inverse must
  // lead back to it. The offset of m * 500 keeps the maps apart, so using the wrong map's
  // coefficients would show as 500 in X.
  for (int m = 1; m <= 2; ++m)
    for (auto [c, r] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {0.0, 50.0}})
      ASSERT_TRUE(s.AddPointForMap(m, {1000 + 2 * c + m * 500, 5000 - 2 * r, c, r}));
  ASSERT_TRUE(s.CalcAfKoeff());
  TPointDouble xy{}, back{};
  ASSERT_TRUE(s.RastrToSK(2, {10, 20}, xy));
  EXPECT_NEAR(xy.X, 1000 + 20 + 1000, 1e-9);
  EXPECT_NEAR(xy.Y, 5000 - 40, 1e-9);
  ASSERT_TRUE(s.SKToRastr(2, xy, back));
  EXPECT_NEAR(back.X, 10, 1e-9);
  EXPECT_NEAR(back.Y, 20, 1e-9);
  EXPECT_FALSE(s.RastrToSK(3, {0, 0}, xy));
  // The second three coefficients are twice the first three, so both map axes depend on the same
  // mix of column and row, and no pixel can be worked back from a map point.
  ASSERT_TRUE(s.SetAfKoeffForMap(1, KoefAfType{1, 2, 3, 2, 4, 6}));  // singular
  EXPECT_FALSE(s.SKToRastr(1, {0, 0}, back));
}

// Drives the dialogs through their global form pointers. The forms are made once and shared by the
// tests of the suite, so whatever a test leaves in them is seen by the next one unless TearDown
// resets it.
class RefPointDialogTest : public rtest::RasterWindowTest {
 protected:
  static void SetUpTestSuite() {
    RasterWindowTest::SetUpTestSuite();
    // Each global is made only when it is still null, so a second suite set-up in the same process
    // keeps the existing object.
    if (OrientPriv == nullptr) OrientPriv = new TPriv;
    if (RastrPrivForm == nullptr) RastrPrivForm = new TRastrPrivForm;
    if (ElemOrientForm == nullptr) ElemOrientForm = new TElemOrientForm;
  }
  void TearDown() override {
    // The form outlives the test, so a Changed flag left by unsaved edits would reach the next
    // test, which expects a fresh dialog to be unchanged.
    RastrPrivForm->Changed = false;
    RastrPrivForm->Hide();
    RasterWindowTest::TearDown();
  }
  // The caption is element 0, so element k of the result is sub-item k - 1: the text set by
  // SetSubItem(3, ...) is read back as Row(i)[4], and the residuals are elements 7 and 8.
  static std::vector<std::string> Row(int i) {
    ui::ListItem* it = RastrPrivForm->ListView1->Item(i);
    std::vector<std::string> r{it->Caption()};
    for (const std::string& s : it->SubItems()) r.push_back(s);
    return r;
  }
};

// The raster is made without a ".corners", so the button first asks whether to create points.
// Answering no must leave the dialog hidden, and yes must open it empty and unchanged.
TEST_F(RefPointDialogTest, NewPointsSavedAsCorners) {
  const std::string p = Rgb("n.raster", 40, 30, 10, 20, 30, false);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  // Disabled by hand, so that finding it enabled at the end shows that saving the points did it.
  MyRastrForm->SpeedButtonUnion->SetEnabled(false);
  TRastrPrivForm& f = *RastrPrivForm;

  answers_->AnswerMessage(ui::mrNo);
  MyRastrForm->SpeedButtonPriv->Click();
  EXPECT_FALSE(f.Visible());
  answers_->AnswerMessage(ui::mrYes);
  MyRastrForm->SpeedButtonPriv->Click();
  ASSERT_EQ(answers_->Questions().size(), 2u);
  EXPECT_EQ(answers_->Questions()[1].text, kNoRefPointsCreate);
  ASSERT_TRUE(f.Visible());
  EXPECT_EQ(f.ListView1->Count(), 0);
  EXPECT_FALSE(f.Changed);

  // Map X, map Y, column, row, with pixels of 1 m: column 40 lies 40 m further along X, and row 30
  // lies 30 m lower in Y, since rows run downwards.
  const double pts[3][4] = {{500000, 6000000, 0, 0}, {500040, 6000000, 40, 0}, {500000, 5999970, 0, 30}};
  for (const auto& q : pts) {
    // The new row is selected at once, and that is what lets SpeedButton1 below write the edit
    // fields into it and not into an earlier row.
    f.SpeedButton3->Click();
    EXPECT_EQ(f.ListView1->Selected(), f.ListView1->Item(f.ListView1->Count() - 1));
    EXPECT_EQ(f.Xmap->Text(), "0.0");
    EXPECT_EQ(f.Q->Text(), "1.0");
    f.Xmap->SetText(sys::FormatG16(q[0]));
    f.Ymap->SetText(sys::FormatG16(q[1]));
    f.Xrastr->SetText(sys::FormatG16(q[2]));
    f.Yrastr->SetText(sys::FormatG16(q[3]));
    f.SpeedButton1->Click();
  }
  EXPECT_EQ(Row(2), (std::vector<std::string>{"3", "500000", "5999970", "0.0", "0", "30", "1.0", "0", "0"}));
  EXPECT_TRUE(f.Changed);
  // The answer has to be queued before Close, which asks its question and saves within the call.
  answers_->AnswerMessage(ui::mrYes);
  f.Close();
  EXPECT_EQ(answers_->Questions().back().text, kRefPointsChangedSave);
  ICoords* c = CreateCoords(CornersName(p).c_str(), 4);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->GetRowCount(), 3);
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c->GetValue(i, k), pts[i][k]);
  c->Release();
  EXPECT_TRUE(MyRastrForm->SpeedButtonUnion->Enabled());
  EXPECT_TRUE(RastrHasGeoRef);
  EXPECT_EQ(OrientPriv->Count(), 3);
  // OpoznArr counts from 0, so element 1 is the second point, the one at column 40. Finding it
  // here shows that the saved points were also loaded into the global orientation.
  EXPECT_EQ(OrientPriv->OpoznTable.OpoznArr[1].Xfoto, 40);
}

TEST_F(RefPointDialogTest, ResidualsDeletingAndBadText) {
  const std::string p = Rgb("g.raster", 40, 30, 10, 20, 30, true, 1000, 2000);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  // The bytes of the file before any editing, compared again after the refused save.
  std::string before;
  ASSERT_TRUE(sys::ReadWholeFile(CornersName(p), before));
  TRastrPrivForm& f = *RastrPrivForm;
  MyRastrForm->SpeedButtonPriv->Click();
  EXPECT_TRUE(answers_->Questions().empty());
  ASSERT_TRUE(f.Visible());
  ASSERT_EQ(f.ListView1->Count(), 4);
  // The raster starts at (1000, 2000) with 1 m pixels, so its second corner, 40 columns along, is
  // at X = 1040.
  EXPECT_EQ(Row(1), (std::vector<std::string>{"2", "1040.0000000", "2000.0000000", "0.000", "40.000", "0.000",
                                              "1.000", "0.00", "0.00"}));
  EXPECT_EQ(f.ListView1->Selected(), f.ListView1->Item(0));
  EXPECT_EQ(f.Xmap->Text(), "1000.0000000");
  // A point that agrees with the georeference, in pixels and in metres.
  f.RadioGroup2->SetItemIndex(1);
  f.RadioGroup2Click();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Row(i)[7], "0.00") << i;
    EXPECT_EQ(Row(i)[8], "0.00") << i;
  }
  // One pixel off in the column.
  f.ListView1->Item(3)->SetSubItem(3, "41.000");
  // The georeference stays fixed while residuals are computed: the moved point shows the whole
  // pixel. A new fit through the four rows would have spread it over them. With 1 m pixels both
  // settings of the radio group give the same size, and only the sign differs.
  ASSERT_TRUE(f.ComputeRefPointResiduals());
  EXPECT_EQ(Row(3)[7], "1.00");
  f.RadioGroup2->SetItemIndex(0);
  f.RadioGroup2Click();
  EXPECT_EQ(Row(3)[7], "-1.00");

  // Deleting the first row leaves none selected; then editing and showing
  // do nothing.
  f.ListView1->Item(0)->SetSelected(true);
  f.SpeedButton2->Click();
  EXPECT_EQ(f.ListView1->Count(), 3);
  EXPECT_EQ(f.ListView1->Selected(), nullptr);
  f.Xmap->SetText("7");
  f.SpeedButton1->Click();
  for (int i = 0; i < 3; ++i) EXPECT_NE(Row(i)[1], "7");
  // A marker no real position would give: if SpeedButton6 showed a point without a selected row,
  // it would overwrite it.
  f.ShownX = -1;
  f.SpeedButton6->Click();
  EXPECT_EQ(f.ShownX, -1);

  // Text that is no number: a message, and the file stays as it was.
  f.ListView1->Item(1)->SetSubItem(0, "12x");
  const size_t asked = answers_->Questions().size();
  f.SpeedButton7->Click();
  ASSERT_EQ(answers_->Questions().size(), asked + 1);
  EXPECT_EQ(answers_->Questions().back().kind, ui::MsgKind::Error);
  std::string after;
  ASSERT_TRUE(sys::ReadWholeFile(CornersName(p), after));
  EXPECT_EQ(after, before);

  // A ".corners" that cannot be written: named, and the georeference is
  // not reloaded from it.
  f.ListView1->Item(1)->SetSubItem(0, "1040.0000000");
  // The text is a number again, so the file is the only cause of failure left. A directory under
  // the same name blocks the write whatever rights the test runs with, which a read-only file
  // would not do for root.
  ASSERT_TRUE(sys::DeleteFile(CornersName(p)));
  ASSERT_TRUE(sys::CreateDir(CornersName(p)));
  f.SpeedButton7->Click();
  ASSERT_EQ(answers_->Questions().size(), asked + 2);
  EXPECT_EQ(answers_->Questions().back().text, "Не могу записать файл " + CornersName(p));
  EXPECT_EQ(answers_->Questions().back().kind, ui::MsgKind::Error);
  EXPECT_TRUE(sys::DirectoryExists(CornersName(p)));
  ASSERT_TRUE(sys::RemoveDir(CornersName(p)));
}

TEST_F(RefPointDialogTest, PickingAndShowingAPoint) {
  const std::string p = Rgb("s.raster", 300, 200, 40, 120, 200, true);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  MyRastrForm->Show();
  TRastrPrivForm& f = *RastrPrivForm;
  MyRastrForm->SpeedButtonPriv->Click();
  ASSERT_TRUE(f.Visible());
  EXPECT_FALSE(f.PickOnRaster(5, 6));  // not in pick mode
  f.CheckBox1->SetChecked(true);
  EXPECT_TRUE(RefPointPickMode);
  EXPECT_TRUE(f.RadioGroup1->Enabled());
  // A click in the raster window picks the pixel under it and zooms not.
  ui::SendMouseDown(*MyRastrForm->PaintBox1, ui::MouseButton::Left, 150, 100);
  ui::SendMouseUp(*MyRastrForm->PaintBox1, ui::MouseButton::Left, 150, 100);
  EXPECT_EQ(RastrWinZoom, 1);
  EXPECT_EQ(f.Xrastr->Text(), "150");
  EXPECT_EQ(f.Yrastr->Text(), "100");
  EXPECT_TRUE(RefPointPickRaster);
  // PickOnMap is given both a map position and a pixel. The flag RefPointPickRaster chooses which
  // pair is taken, then flips: this call takes the pixel (3, 4), and the next one takes the map
  // position.
  EXPECT_TRUE(f.PickOnMap(1234.5, 6789.25, 3, 4));
  EXPECT_EQ(f.Xrastr->Text(), "3");
  EXPECT_FALSE(RefPointPickRaster);
  EXPECT_TRUE(f.PickOnMap(1234.5, 6789.25, 3, 4));
  EXPECT_EQ(f.Xmap->Text(), "1234.50");
  EXPECT_EQ(f.Ymap->Text(), "6789.25");
  EXPECT_TRUE(RefPointPickRaster);
  EXPECT_EQ(f.RadioGroup1->ItemIndex(), 1);
  f.SpeedButton1->Click();  // the selected first row takes the picks
  f.CheckBox1->SetChecked(false);
  EXPECT_FALSE(RefPointPickMode);
  EXPECT_FALSE(f.RadioGroup1->Enabled());

  // Show the first row's point (3, 4) in the raster window: squares at the
  // centre of the view.
  f.SpeedButton6->Click();
  ui::PaintBox& box = *MyRastrForm->PaintBox1;
  const int cx = box.Width() / 2, cy = box.Height() / 2;
  EXPECT_EQ(f.ShownX, cx);
  // The box is copied into a bitmap of its own, and the inner scope ends the canvas before the
  // pixels are read.
  gdi::Bitmap shot(box.Width(), box.Height());
  {
    gdi::Canvas c(shot);
    c.Draw(0, 0, box.Canvas().bitmap());
  }
  // One pixel from the centre is red, two is lime and five is raster again, so the mark is small
  // and leaves its surroundings visible.
  EXPECT_EQ(shot.Pixel(cx - 1, cy - 1), gdi::clRed);
  EXPECT_EQ(shot.Pixel(cx + 2, cy + 2), gdi::clLime);
  // Bytes C8, 78 and 28 are 200, 120 and 40, the fill values given to Rgb above, with red in the
  // lowest byte.
  EXPECT_EQ(shot.Pixel(cx + 5, cy + 5), gdi::Color(0xC87828));  // the raster (blue-green-red)
  if (const char* d = std::getenv("LS_SHOT_DIR")) {
    EXPECT_TRUE(shot.SaveToPngFile(std::string(d) + "/refpoint_show.png"));
    gdi::Bitmap form(1, 1);
    if (f.RenderTo(form)) {
      EXPECT_TRUE(form.SaveToPngFile(std::string(d) + "/refpoint_dialog.png"));
    }
  }
  // SpeedButton1 changed a row above, so closing asks about saving. After a no the dialog must
  // still switch the pick mode off, or later clicks in the raster window would go on picking.
  answers_->AnswerMessage(ui::mrNo);
  f.Close();
  EXPECT_FALSE(RefPointPickMode);
  MyRastrForm->Hide();
}

TEST_F(RefPointDialogTest, OrientationDialog) {
  TElemOrientForm& f = *ElemOrientForm;
  EXPECT_EQ(f.Caption(), "Элементы ориентирования");
  EXPECT_EQ(f.CoefRazr->Text(), "1.0");
  EXPECT_EQ(f.ListView1->ColumnCount(), 6);
  f.CheckBoxRazr->SetChecked(true);
  EXPECT_FALSE(f.CoefRazr->Enabled());
  f.CheckBoxRazr->SetChecked(false);
  EXPECT_TRUE(f.CoefRazr->Enabled());
  f.SpeedButton1->Click();  // no action
  if (const char* d = std::getenv("LS_SHOT_DIR")) {
    gdi::Bitmap form(1, 1);
    if (f.RenderTo(form)) {
      EXPECT_TRUE(form.SaveToPngFile(std::string(d) + "/elem_orient.png"));
    }
  }
}

}  // namespace
