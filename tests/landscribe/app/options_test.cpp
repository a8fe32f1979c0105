// The options window: showing and hiding keeps every option, typed values
// are taken, fields that do not read or that the option cannot take keep
// the old value and are named, the immediate redraws, RadioGroup5's rule,
// and pictures of the nine pages.
#include <cstdlib>
#include <sstream>

#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/raster/raster_test_util.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/synthetic.h"
#include "tools_fixture.h"

using namespace mwtest;

namespace {

const TFrame kFrame{0, 0, 500, 1000};

// Every option as one text, to compare before and after.
std::string AllOptions() {
  std::ostringstream o;
  o.precision(17);
  o << WorkOnCopy << ShowMapAnchors << KeyShiftDivX << ' ' << KeyShiftDivY << ' ' << KeyShiftMinusX << ' '
    << KeyShiftMinusY << ' ' << BLFormat << StatusFontName << StatusFontSize << NoCodeDialog << AutoShiftOn
    << AutoShiftZone << SmoothOnFinish << SmoothInsertCount << ' ' << SmoothThinAngle << ' ' << CreateLineKind
    << CreateLineColor << ' ' << CreateLineWidth << ' ' << AutoSaveMode << AutoSavePeriod << ' ' << EditLineKind
    << EditLineColor << ' ' << EditLineWidth << ' ' << CopyShiftX << ' ' << CopyShiftY << SpotHeightCode
    << SpotHeightAttr << IsolineCode << IsolineAttr << AuxLineCode << WaterEdgeCode << WaterEdgeAttr << CircleStepDeg
    << ' ' << TraceSearchZone << TraceCloseLoop << TraceSuffix << TraceDropOnStop << ' ' << TraceThinning
    << TraceBezier << TraceDeadEndLen << TraceIgnoreDeadEnds << TraceForcePass << TraceDelay << TraceShow
    << TraceGapAngle << TraceCrossGaps << TraceGapDist << FlowFollowMouse << FlowOffsetX << ' ' << FlowOffsetY
    << FlowCodeMask << FlowAttrMask << FlowCaptureZone << FlowHighlightNodes << FlowSensitivity << HydroMask
    << HydroEps << HydroBreakAtWaterEdges << HydroBreakAtHeightAreas << HydroFormFactor << HydroHeightAttr
    << HydroWaterEdgeAttr << HydroNameAttr << RastrScalePow2 << DemHistoOnShift << ShowBLGrid << BLGridStepV << ' '
    << BLGridStepH << ' ' << RastrEraserMode << ' ' << RastrEraserValue << ' ' << RastrEraserMin << ' '
    << RastrEraserMax << ' ' << RastrEraserNewValue << ' ' << RastrFillValue << ' ' << OutsideClassColor << ' '
    << OutsideClassWidth;
  return o.str();
}

class OptionsTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    saved_ = AllOptions();
    savedWorkOnCopy_ = WorkOnCopy;
  }
  void TearDown() override {
    // Back to the initial values for the other tests; nothing else may be
    // left changed.
    AutoSavePeriod = 30;
    AutoSaveMode = 1;
    CopyShiftX = CopyShiftY = 0;
    FlowSensitivity = 100;
    FlowAttrMask = "*";
    FlowHighlightNodes = false;
    WorkOnCopy = savedWorkOnCopy_;
    EXPECT_EQ(AllOptions(), saved_);
    ToolsTest::TearDown();
  }
  // Shows the window on Page, lets Fill type into it and hides it.
  void Edit(int Page, const std::function<void(TOptionEditForm&)>& Fill) {
    answers_.AnswerModal(ui::mrOk, [&](ui::Form&) { Fill(*OptionEditForm); });
    ShowOptionsPage(Page);
  }
  std::string saved_;
  bool savedWorkOnCopy_ = false;
};

}  // namespace

// The initial values of the contract with the attribute view and the
// raster layer.
TEST_F(OptionsTest, InitialValues) {
  EXPECT_EQ(FlowSensitivity, 100);
  EXPECT_EQ(FlowCodeMask, "*");
  EXPECT_EQ(FlowCaptureZone, 20);
  EXPECT_EQ(FlowAttrMask, "*");
  EXPECT_FALSE(FlowHighlightNodes);
  EXPECT_TRUE(RastrScalePow2);
  EXPECT_EQ(RastrEraserMode, 2);
  EXPECT_EQ(RastrEraserValue, 9998);
  EXPECT_EQ(RastrEraserMin, -400);
  EXPECT_EQ(RastrEraserMax, -1);
  EXPECT_EQ(RastrEraserNewValue, 9998);
  EXPECT_EQ(RastrFillValue, 9998);
  EXPECT_EQ(CopyShiftX, 0);
  EXPECT_EQ(CopyShiftY, 0);
  EXPECT_EQ(CreateLineWidth, 2);
  EXPECT_EQ(TraceDropOnStop, 5);
  EXPECT_EQ(TraceDelay, 10);
  EXPECT_EQ(StatusFontName, "Tahoma");
  EXPECT_EQ(AutoSavePeriod, 30);
  EXPECT_EQ(OutsideClassColor, 0x00800080u);
}

// Showing and hiding without a change keeps every option; the controls
// show the variables.
TEST_F(OptionsTest, ShowAndHideKeepEveryOption) {
  for (int page = 0; page < 9; ++page) Edit(page, [](TOptionEditForm&) {});
  EXPECT_EQ(AllOptions(), saved_);
  EXPECT_TRUE(OptionEditForm->Refused.empty());
  OptionEditForm->FormShow();
  EXPECT_EQ(OptionEditForm->LabeledEdit8->Text(), "0");
  EXPECT_EQ(OptionEditForm->ComboBox1->Text(), "30");
  EXPECT_EQ(OptionEditForm->LabeledEdit26->Text(), "0.7");
  EXPECT_EQ(OptionEditForm->Panel1->Color(), EditLineColor);
  OptionEditForm->FormHide();
}

// Typed values are taken, the period even when not in the list; a comma
// reads as the decimal separator.
TEST_F(OptionsTest, TypedValuesAreTaken) {
  Edit(2, [](TOptionEditForm& f) {
    f.ComboBox1->SetText("45");
    f.RadioGroup2->SetItemIndex(2);
    f.LabeledEdit8->SetText("12");
    f.LabeledEdit3->SetText("25,5");
    f.LEdit4->SetText("141");
    f.CheckBox2->SetChecked(true);
  });
  EXPECT_EQ(AutoSavePeriod, 45);
  EXPECT_EQ(AutoSaveMode, 2);
  EXPECT_EQ(CopyShiftX, 12);
  EXPECT_EQ(FlowSensitivity, 25.5);
  EXPECT_EQ(FlowAttrMask, "141");
  EXPECT_TRUE(FlowHighlightNodes);
}

// A field that does not read as a number, or a divisor, step, period or
// sensitivity of 0 or less, keeps the old value and is named; the other
// fields are taken.
TEST_F(OptionsTest, RefusedFieldsKeepTheirValues) {
  struct Case {
    std::function<void(TOptionEditForm&)> Type;
    std::function<bool()> Kept;
  };
  const Case cases[] = {
      {[](TOptionEditForm& f) { f.LabeledEdit1->SetText("abc"); }, [] { return KeyShiftDivX == 4.0; }},
      {[](TOptionEditForm& f) { f.LabeledEdit2->SetText("0"); }, [] { return KeyShiftDivY == 4.0; }},
      {[](TOptionEditForm& f) { f.LEdit11->SetText("-3"); }, [] { return AutoShiftZone == 50; }},
      {[](TOptionEditForm& f) { f.ComboBox1->SetText("0"); }, [] { return AutoSavePeriod == 30; }},
      {[](TOptionEditForm& f) { f.ComboBox1->SetText("ten"); }, [] { return AutoSavePeriod == 30; }},
      {[](TOptionEditForm& f) { f.LabeledEdit17->SetText("0"); }, [] { return CircleStepDeg == 10; }},
      {[](TOptionEditForm& f) { f.LabeledEdit3->SetText("-100"); }, [] { return FlowSensitivity == 100; }},
      {[](TOptionEditForm& f) { f.LabeledEdit4->SetText("0"); }, [] { return BLGridStepV == 1.0; }},
      {[](TOptionEditForm& f) { f.LabeledEdit22->SetText("12x"); }, [] { return RastrEraserValue == 9998; }},
      {[](TOptionEditForm& f) { f.LabeledEdit7->SetText(""); }, [] { return StatusFontSize == 8; }},
      {[](TOptionEditForm& f) { f.LEdit7->SetText("99999999999"); }, [] { return FlowCaptureZone == 20; }},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i++);
    const size_t before = Asked("message");
    Edit(0, [&](TOptionEditForm& f) {
      c.Type(f);
      f.LabeledEdit9->SetText("-7");  // a later field, taken
      f.LabeledEdit39->SetText("3");
    });
    EXPECT_TRUE(c.Kept());
    EXPECT_EQ(OptionEditForm->Refused.size(), 1u);
    EXPECT_EQ(CopyShiftY, -7);
    EXPECT_EQ(OutsideClassWidth, 3);
    EXPECT_EQ(Asked("message"), before + 1);
    EXPECT_NE(answers_.Questions().back().text.find(OptionEditForm->Refused.front()), std::string::npos);
    CopyShiftY = 0;
    OutsideClassWidth = 1;
  }
}

// The colour of objects outside the classification redraws at once, before
// the window is hidden; the anchors' switch too.
TEST_F(OptionsTest, OutsideClassColourRedrawsAtOnce) {
  ASSERT_EQ(Open({WriteMap("o.sf", {Obj("5", '1', {{250, 500, 0}}), Obj("6", '2', {{100, 100, 0}, {400, 900, 0}})},
                           kFrame)}),
            1);
  const gdi::Color green = 0x00FF00;
  EXPECT_EQ(Count(green, 0, 0, ViewWidth, ViewHeight), 0);
  OptionEditForm->FormShow();
  answers_.AnswerColor(green);
  OptionEditForm->SpeedButton4Click();
  EXPECT_EQ(OutsideClassColor, green);
  EXPECT_GT(Count(green, 0, 0, ViewWidth, ViewHeight), 100);
  // The other colours wait for the hide.
  answers_.AnswerColor(0x0000FF);
  OptionEditForm->SpeedButton14Click();
  EXPECT_EQ(EditLineColor, 0x0000FFFFu);
  OptionEditForm->FormHide();
  EXPECT_EQ(EditLineColor, 0x0000FFu);
  EditLineColor = 0x0000FFFF;
  OutsideClassColor = 0x00800080;

  OptionEditForm->FormShow();
  const int32_t views = Project.KoefBackBuf.Current;
  OptionEditForm->CheckBox8->SetChecked(true);
  EXPECT_TRUE(ShowMapAnchors);
  EXPECT_NE(Project.KoefBackBuf.Current == views, true);
  OptionEditForm->CheckBox8->SetChecked(false);
  OptionEditForm->FormHide();
  EXPECT_FALSE(ShowMapAnchors);
}

// RadioGroup5: mode 0 shows the value, mode 1 the range, mode 2 neither.
TEST_F(OptionsTest, EraserModeShowsItsFields) {
  OptionEditForm->FormShow();
  TOptionEditForm& f = *OptionEditForm;
  const bool expect[3][3] = {{true, false, false}, {false, true, true}, {false, false, false}};
  for (int m = 0; m < 3; ++m) {
    f.RadioGroup5->SetItemIndex(m);
    f.RadioGroup5Click();
    EXPECT_EQ(f.LabeledEdit22->Visible(), expect[m][0]);
    EXPECT_EQ(f.LabeledEdit37->Visible(), expect[m][1]);
    EXPECT_EQ(f.LabeledEdit38->Visible(), expect[m][2]);
  }
  f.RadioGroup5->SetItemIndex(2);
  f.FormHide();
}

// "Выполнить подготовку заново" releases the attribute view's button and
// asks the poll to release the palette, then prepares the index.
TEST_F(OptionsTest, PrepareAgainReleasesTheAttributeView) {
  StartTicks();
  // A line: the index needs points that do not all coincide.
  ASSERT_EQ(Open({WriteMap("o.sf", {Obj("5", '2', {{250, 500, 0}, {260, 520, 0}})}, kFrame)}), 1);
  form_->SBFlowInfo->Click();
  Tick();
  ASSERT_TRUE(FlowInfoMode);
  FlowIndexStale = true;
  OptionEditForm->SpeedButton1->Click();
  EXPECT_FALSE(form_->SBFlowInfo->Down());
  EXPECT_EQ(ToolsChanged, 1);
  EXPECT_FALSE(FlowIndexStale);
  Tick();
  EXPECT_FALSE(FlowInfoMode);
}

// The status-bar type chosen on "Просмотр" is the bar's from the next
// read-out of the cursor on.
TEST_F(OptionsTest, StatusBarTakesTheChosenType) {
  ASSERT_EQ(Open({WriteMap("o.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, kFrame)}), 1);
  form_->SetClientSize(600, 500);
  form_->Show();
  form_->FormResize();
  Edit(0, [](TOptionEditForm& f) {
    f.LabeledEdit6->SetText("Courier New");
    f.LabeledEdit7->SetText("12");
  });
  ui::SendMouseMove(*form_->PaintBox, 100, 100);
  EXPECT_EQ(form_->StatusBar1->FontName(), "Courier New");
  EXPECT_EQ(form_->StatusBar1->FontSize(), 12);
  EXPECT_NE(form_->StatusBar1->PanelText(2), "");  // the read-out itself
  Edit(0, [](TOptionEditForm& f) {
    f.LabeledEdit6->SetText("Tahoma");
    f.LabeledEdit7->SetText("8");
  });
  ui::SendMouseMove(*form_->PaintBox, 120, 100);
  EXPECT_EQ(form_->StatusBar1->FontName(), "Tahoma");
  EXPECT_EQ(form_->StatusBar1->FontSize(), 8);
}

// The suffix typed on "Трассировка" names the trace raster looked for
// beside raster 1 when rasters are opened.
TEST_F(OptionsTest, TraceSuffixNamesTheTraceRaster) {
  const auto fill = [](uint32_t c, uint32_t, uint8_t* b) { b[0] = uint8_t(c); };
  ASSERT_TRUE(rtest::WriteRaster(Path("map.raster"), 1, 8, 8, fill));
  ASSERT_TRUE(rtest::WriteRaster(Path("map_tr.raster"), 1, 8, 8, fill));
  ASSERT_TRUE(rtest::WriteRaster(Path("map_div_sk.raster"), 1, 8, 8, fill));
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{Path("map.raster")}));
  EXPECT_EQ(TraceRastrName, Path("map_div_sk.raster"));
  Edit(4, [](TOptionEditForm& f) { f.LabeledEdit31->SetText("_tr"); });
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{Path("map.raster")}));
  EXPECT_EQ(TraceRastrName, Path("map_tr.raster"));
  ReleaseOpenRasters();
  TraceRastrName.clear();
  TraceSuffix = "_div_sk";
}

// Pictures of the nine pages, kept for a look.
TEST_F(OptionsTest, PagePictures) {
  OptionEditForm->FormShow();
  EXPECT_EQ(OptionEditForm->PageControl1->PageCount(), 9);
  for (int i = 0; i < 9; ++i) {
    OptionEditForm->PageControl1->SetActivePageIndex(i);
    gdi::Bitmap bmp;
    ASSERT_TRUE(OptionEditForm->RenderTo(bmp));
    int white = 0;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) white += bmp.Pixel(x, y) == 0xFFFFFF;
    EXPECT_GT(white, 300) << i;  // the fields
    if (const char* dir = std::getenv("LS_UI_SCREENSHOT_DIR")) {
      ASSERT_TRUE(bmp.SaveToPngFile(std::string(dir) + "/options_page" + std::to_string(i) + ".png"));
    }
  }
  OptionEditForm->FormHide();
}
