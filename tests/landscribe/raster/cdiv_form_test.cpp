// The palette window and the colour-separation window driven headless: the
// grid's layout and labels, the mark boxes kept in step with the colour
// classes, the picking modes released by a tab change and a close, colours
// picked in the map window, the ".div" table saved and loaded through the
// window, the size prompts, binarisation and skeletonisation of the first
// open raster with the suffix rules, and the mask viewer.
#include <gtest/gtest.h>

#include "geokern/api/raster.h"
#include "landscribe/app/mouse/MouseTools.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/mapview/render/RasterLayer.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/colorsep/BinaryRasters.h"
#include "landscribe/raster/colorsep/CDivForm.h"
#include "landscribe/raster/colorsep/CDivUnit.h"
#include "landscribe/raster/colorsep/Morph.h"
#include "landscribe/raster/colorsep/ShowPalleteForm.h"
#include "main_window.h"
#include "platform/gdi/bitmap.h"
#include "platform/sys/path.h"
#include "platform/ui/synthetic.h"
#include "raster_window_fixture.h"

namespace {

constexpr int32_t Col(int r, int g, int b) { return r | g << 8 | b << 16; }

class CDivWindows : public rtest::RasterWindowTest {
 protected:
  void SetUp() override {
    RasterWindowTest::SetUp();
    if (CDivForm == nullptr) {
      CDivForm = new TCDivForm;
      ShowPalleteForm = new TShowPalleteForm;
    }
    CDivObj->Clear();
    ShowPalleteForm->RefreshPaletteChecks();  // no mark left by a test before
    CDivForm->RichEdit1->Clear();
    CDivForm->PageControl1Change();
    // Palette entry i: (i, 255 - i, 7) for i < 128, dark grey (i / 4)
    // above.
    PALETTERGB rgb[256];
    for (int i = 0; i < 256; ++i)
      rgb[i] = i < 128 ? PALETTERGB{uint8_t(i), uint8_t(255 - i), 7}
                       : PALETTERGB{uint8_t(i / 4), uint8_t(i / 4), uint8_t(i / 4)};
    palette_ = BuildPaletteRgb(rgb, 256);
    palette_->AddRef();
    ASSERT_TRUE(CDivObj->LoadPal(palette_));
  }
  void TearDown() override {
    if (CurrPalette == palette_) CurrPalette = nullptr;
    palette_->Release();
    ShowPalleteForm->Hide();
    RasterWindowTest::TearDown();
  }
  IPalette* palette_ = nullptr;
};

TEST_F(CDivWindows, PaletteGridLayoutAndHover) {
  TShowPalleteForm& f = *ShowPalleteForm;
  ASSERT_EQ(PalColumns, 10);
  EXPECT_EQ(f.Panel1->Height(), 532);
  EXPECT_EQ(f.Panel1->Width(), 1000);
  EXPECT_EQ(f.PalCheckBoxes[255]->Top(), 25 * 20);  // row 26
  EXPECT_EQ(f.PalCheckBoxes[250]->Left(), 10);
  EXPECT_EQ(f.PalCheckBoxes[17]->Left(), 7 * 100 + 10);
  EXPECT_EQ(f.PalCheckBoxes[17]->Top(), 20);
  // Without a palette hovering shows nothing.
  f.StatusBar1->SetPanelText(0, "");
  f.PaintBox1MouseMove(10, 10);
  EXPECT_EQ(f.StatusBar1->PanelText(0), "");
  CurrPalette = palette_;
  ui::SendMouseMove(*f.PaintBox1, 950, 515);  // right of the last cell of the last row
  EXPECT_EQ(f.StatusBar1->PanelText(0), "ind=255  R=63  G=63  B=63");
  f.PaintBox1MouseMove(150, 45);
  EXPECT_EQ(f.StatusBar1->PanelText(0), "ind=21  R=21  G=234  B=7");
}

TEST_F(CDivWindows, RowCountsThatCannotBeLaidOutAreIgnored) {
  TShowPalleteForm& f = *ShowPalleteForm;
  for (const char* text : {"0", "-3", "abc", "", "257"}) {
    f.LabeledEdit1->SetText(text);
    f.LabeledEdit1Change();
    EXPECT_EQ(PalColumns, 10) << text;
    EXPECT_EQ(f.Panel1->Height(), 532) << text;
  }
  f.LabeledEdit1->SetText("16");
  f.LabeledEdit1Change();
  EXPECT_EQ(PalColumns, 16);
  EXPECT_EQ(f.Panel1->Height(), 20 * 256 / 16 + 20);
  EXPECT_EQ(f.Panel1->Width(), 1600);
  EXPECT_EQ(f.PalCheckBoxes[17]->Left(), 100 + 10);
  f.LabeledEdit1->SetText("10");
  f.LabeledEdit1Change();
  EXPECT_EQ(PalColumns, 10);
}

TEST_F(CDivWindows, CellLabels) {
  const struct {
    int32_t i, stat;
    const char* label;
  } cases[] = {{17, 12500, "17(12K)"}, {5, 999, "5(999)"}, {5, 1000, "5(1K)"}, {5, 0, "5"}, {0, 1, "0(1)"}};
  for (const auto& c : cases) EXPECT_EQ(TShowPalleteForm::CellLabel(c.i, c.stat), c.label);
}

TEST_F(CDivWindows, MarkBoxesFollowTheClassesBothWays) {
  TShowPalleteForm& f = *ShowPalleteForm;
  CurrPalette = palette_;
  f.PalCheckBoxes[7]->SetChecked(true);  // fires the click
  EXPECT_EQ(CDivObj->PalColorsCount(), 1);
  EXPECT_EQ(CDivForm->LabeledEdit8->Text(), "1");
  f.CheckClick();  // already marked: nothing changes
  EXPECT_EQ(CDivObj->PalColorsCount(), 1);
  f.PalCheckBoxes[9]->SetChecked(true);
  f.PalCheckBoxes[7]->SetChecked(false);
  ASSERT_EQ(CDivObj->PalColorsCount(), 1);
  EXPECT_EQ(CDivObj->PalColors().GetValue(1), 9);
  // Marks made elsewhere reach the boxes without clicking them.
  CDivObj->AddPalColor(200);
  CDivObj->DelPalColor(9);
  f.RefreshPaletteChecks();
  EXPECT_TRUE(f.PalCheckBoxes[200]->Checked());
  EXPECT_FALSE(f.PalCheckBoxes[9]->Checked());
  EXPECT_EQ(CDivObj->PalColorsCount(), 1);
  // A palette colour picked in the map window marks its box.
  CDivForm->ColourPicked(3, true, uint32_t(Col(21, 234, 7)));
  EXPECT_TRUE(f.PalCheckBoxes[21]->Checked());
  EXPECT_EQ(CDivForm->LabeledEdit8->Text(), "2");
  CDivForm->ColourPicked(3, false, 0);  // Alt: the last one removed
  EXPECT_FALSE(f.PalCheckBoxes[21]->Checked());
  EXPECT_EQ(CDivForm->LabeledEdit8->Text(), "1");
}

TEST_F(CDivWindows, PaletteWindowPaintsCellsAndLabels) {
  TShowPalleteForm& f = *ShowPalleteForm;
  CurrPalette = palette_;
  ASSERT_TRUE(CDivObj->AddStatPal(17));
  for (int k = 0; k < 12500; ++k) ASSERT_TRUE(CDivObj->AddStatPal(3));
  CDivObj->AddPalColor(3);
  CDivPixelShare = 12.34L;
  f.Show();
  f.PaintBox1Paint();
  gdi::Bitmap bmp;
  ASSERT_TRUE(f.RenderTo(bmp));
  if (std::getenv("LS_SAVE_PNG") != nullptr) {
    EXPECT_TRUE(bmp.SaveToPngFile("/tmp/palette_window.png"));
  }
  const int y0 = f.Panel1->Top();
  // Cell 17 (row 1, column 7) in its palette colour away from the label.
  EXPECT_EQ(bmp.Pixel(7 * 100 + 95, y0 + 20 + 10), gdi::RGB(17, 238, 7));
  // Cell 130 is dark: its label is white somewhere in the label's place.
  bool white = false;
  for (int x = 0; x < 40 && !white; ++x)
    for (int y = 2; y < 18 && !white; ++y) white = bmp.Pixel(33 + x, y0 + 13 * 20 + y) == gdi::clWhite;
  EXPECT_TRUE(white);
  EXPECT_EQ(f.StatusBar1->PanelText(1), "12.3%");
  EXPECT_TRUE(f.PalCheckBoxes[3]->Checked());
  CDivObj->ClearStatPal();
  CDivPixelShare = 0;
}

TEST_F(CDivWindows, TabChangeAndCloseReleasePicking) {
  TCDivForm& f = *CDivForm;
  for (ui::SpeedButton* b : {f.SpeedButton1, f.SpeedButton33, f.SpeedButton34, f.SpeedButton8}) b->Click();
  EXPECT_TRUE(CDivPickMain && CDivPickExp && CDivPickEros && CDivPickPal);
  EXPECT_EQ(ToolsChanged, 2);
  ToolsChanged = 0;
  f.PageControl1->SetActivePageIndex(2);
  f.PageControl1->OnChange();  // the person chose the tab
  EXPECT_FALSE(CDivPickMain || CDivPickExp || CDivPickEros || CDivPickPal);
  for (ui::SpeedButton* b : {f.SpeedButton1, f.SpeedButton33, f.SpeedButton34, f.SpeedButton8}) EXPECT_FALSE(b->Down());
  EXPECT_EQ(ToolsChanged, 2);
  // Closing ends main and palette picking only.
  for (ui::SpeedButton* b : {f.SpeedButton1, f.SpeedButton33, f.SpeedButton34, f.SpeedButton8}) b->Click();
  f.Show();
  f.Close();
  EXPECT_FALSE(CDivPickMain || CDivPickPal);
  EXPECT_TRUE(CDivPickExp && CDivPickEros);
  EXPECT_TRUE(f.SpeedButton33->Down() && f.SpeedButton34->Down());
  f.PageControl1Change();
  ToolsChanged = 0;
}

TEST_F(CDivWindows, ColoursPickedInTheMapWindowAreCounted) {
  TCDivForm& f = *CDivForm;
  EXPECT_EQ(f.ColourPicked(0, true, uint32_t(Col(10, 20, 30))), 1);
  EXPECT_EQ(f.ColourPicked(0, true, uint32_t(Col(50, 20, 30))), 2);
  EXPECT_EQ(f.LabeledEdit4->Text(), "2");
  EXPECT_EQ(f.ColourPicked(0, false, 0), 1);
  EXPECT_EQ(f.LabeledEdit4->Text(), "1");
  EXPECT_EQ(f.ColourPicked(1, true, uint32_t(Col(1, 2, 3))), 1);
  EXPECT_EQ(f.ColourPicked(2, true, uint32_t(Col(1, 2, 3))), 1);
  EXPECT_EQ(f.LabeledEdit6->Text(), "1");
  EXPECT_EQ(f.LabeledEdit9->Text(), "1");
  // Pruning needs two expansion colours; then the one inside the other's
  // cube goes.
  f.SpeedButton3Click();
  EXPECT_EQ(CDivObj->ExpColorsCount(), 1);
  CDivObj->Clear();
  for (int32_t c : {Col(100, 100, 100), Col(130, 100, 100), Col(100, 100, 100)}) f.ColourPicked(1, true, uint32_t(c));
  f.SpeedButton3Click();  // the first lies in the cube of its copy
  EXPECT_EQ(f.LabeledEdit6->Text(), "2");
  EXPECT_EQ(CDivObj->ExpColors().GetValue(1), Col(130, 100, 100));
}

// A click on the raster in the map window, with a picking button of the
// window down, takes the colour under the cursor into that set; Alt takes
// the last one out again.
TEST_F(CDivWindows, AClickOnTheRasterPicksItsColour) {
  TCDivForm& f = *CDivForm;
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{Rgb("c.raster", 8, 8, 10, 20, 30, true)}));
  // The map window's tools work only with a map open.
  const std::string map = Path("m.sf");
  {
    TSfRawWriter w;
    ASSERT_TRUE(w.Create(map, true));
    TSfRawObject o;
    o.Code = "100";
    o.Loc = '1';
    o.Points = {TXYZ{1, 1, 0}};
    w.Add(o);
    ASSERT_TRUE(w.Finish());
  }
  TElProject& el = Project.ElProject[1];
  int32_t err = 0;
  ASSERT_TRUE(el.SFFile->Open(map.c_str(), false, err));
  el.SFFileOpen = true;
  Project.Count = 1;
  RastrMode = true;
  f.SpeedButton1->Click();  // picking the main colours
  ASSERT_TRUE(CDivPickMain);
  MapMouseUp(ui::MouseButton::Left, 0, 2, 2);
  EXPECT_EQ(CDivObj->MainColorsCount(), 1);
  EXPECT_EQ(CDivObj->MainColors().GetValue(1), Col(10, 20, 30));
  EXPECT_EQ(f.LabeledEdit4->Text(), "1");
  MapMouseUp(ui::MouseButton::Left, ui::ssAlt, 2, 2);
  EXPECT_EQ(CDivObj->MainColorsCount(), 0);
  EXPECT_EQ(f.LabeledEdit4->Text(), "0");
  f.SpeedButton1->Click();
  EXPECT_FALSE(CDivPickMain);
  el.SFFile->Close();
  el.SFFileOpen = false;
  Project.Count = 0;
  RastrMode = false;
}

// The main window's keys: D and Ctrl+D switch the preview over and without
// the rasters, and the window's boxes follow; E shows the window when one
// raster is open.
TEST_F(CDivWindows, MainWindowKeysMoveThePreviewBoxesAndShowTheWindow) {
  TCDivForm& f = *CDivForm;
  mainwin::TMainWindow main;
  CDivShowResult = CDivShowNoRaster = false;
  const struct {
    ui::Shift shift;
    bool result, noRaster;
  } presses[] = {{0, true, false}, {ui::ssCtrl, true, true}, {0, false, true}, {ui::ssCtrl, false, false}};
  for (const auto& p : presses) {
    main.Key('D', p.shift);
    EXPECT_EQ(CDivShowResult, p.result);
    EXPECT_EQ(CDivShowNoRaster, p.noRaster);
    EXPECT_EQ(f.CheckBox1->Checked(), p.result);
    EXPECT_EQ(f.CheckBox2->Checked(), p.noRaster);
  }
  f.Hide();
  // No raster open: the person is told, the window stays hidden.
  main.Key('E');
  EXPECT_FALSE(f.Visible());
  ASSERT_FALSE(answers_->Questions().empty());
  EXPECT_EQ(answers_->Questions().back().text, " Должен быть открыт один растр! ");
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{Rgb("e.raster", 4, 4, 1, 2, 3, true)}));
  main.Key('E');
  EXPECT_TRUE(f.Visible());
  f.Hide();
  CDivShowResult = CDivShowNoRaster = false;
}

TEST_F(CDivWindows, SizePromptsTakeWholeNumbers) {
  TCDivForm& f = *CDivForm;
  ui::ScriptedInteraction si;
  si.AnswerModal(ui::mrOk, [](ui::Form&) { GetParamForm->Edit1->SetText("17"); });
  f.SpeedButton4Click();
  EXPECT_EQ(GetParamForm->Label1->Caption(), "Добавка (0..255)");
  EXPECT_EQ(f.LabeledEdit1->Text(), "17");
  EXPECT_EQ(CDivObj->SizeExp(), 17);
  si.AnswerModal(ui::mrOk, [](ui::Form&) { GetParamForm->Edit1->SetText("7,5"); });
  f.SpeedButton13Click();
  EXPECT_EQ(CDivObj->SizeEros(), 5);
  si.AnswerModal(ui::mrOk, [](ui::Form&) { GetParamForm->Edit1->SetText("3"); });
  f.SpeedButton13Click();
  EXPECT_EQ(CDivObj->SizeEros(), 3);
  EXPECT_EQ(f.LabeledEdit10->Text(), "3");
  si.AnswerModal(ui::mrCancel, [](ui::Form&) { GetParamForm->Edit1->SetText("99"); });
  f.SpeedButton13Click();
  EXPECT_EQ(CDivObj->SizeEros(), 3);
}

TEST_F(CDivWindows, TableSavedAndLoadedRestoresTheWindow) {
  TCDivForm& f = *CDivForm;
  CurrPalette = palette_;
  CDivObj->AddMainColor(Col(1, 2, 3));
  CDivObj->AddExpColor(Col(4, 5, 6));
  CDivObj->AddExpColor(Col(40, 50, 60));
  CDivObj->AddErosColor(Col(7, 8, 9));
  CDivObj->SetSizeExp(12);
  CDivObj->SetSizeEros(4);
  CDivObj->AddPalColor(33);
  CDivObj->AddPalColor(44);
  f.RichEdit1->SetText("12\nx\n40\n");
  ui::ScriptedInteraction si;
  si.AnswerSave(Path("table.txt"));
  f.SpeedButton5Click();
  ASSERT_TRUE(sys::FileExists(Path("table.div")));
  f.SpeedButton2Click();  // "Очистить всё"
  f.RichEdit1->Clear();
  ShowPalleteForm->RefreshPaletteChecks();
  EXPECT_FALSE(ShowPalleteForm->PalCheckBoxes[33]->Checked());
  ShowPalleteForm->Hide();
  si.AnswerOpen({Path("table.div")});
  f.SpeedButton7Click();
  EXPECT_EQ(f.LabeledEdit4->Text(), "1");
  EXPECT_EQ(f.LabeledEdit6->Text(), "2");
  EXPECT_EQ(f.LabeledEdit9->Text(), "1");
  EXPECT_EQ(f.LabeledEdit8->Text(), "2");
  EXPECT_EQ(f.LabeledEdit1->Text(), "12");
  EXPECT_EQ(f.LabeledEdit10->Text(), "4");
  EXPECT_EQ(f.RichEdit1->Lines(), (std::vector<std::string>{"12", "40"}));
  EXPECT_TRUE(ShowPalleteForm->PalCheckBoxes[33]->Checked());
  EXPECT_TRUE(ShowPalleteForm->PalCheckBoxes[44]->Checked());
  EXPECT_TRUE(ShowPalleteForm->Visible());
  // A file of another version is refused with the window's message.
  ASSERT_TRUE(sys::WriteWholeFile(Path("old.div"), std::string("\x65\0\0\0", 4)));
  si.AnswerOpen({Path("old.div")});
  f.SpeedButton7Click();
  ASSERT_FALSE(si.Questions().empty());
  EXPECT_EQ(si.Questions().back().text, kCDivLoadFailedText);
  EXPECT_EQ(si.Questions().back().kind, ui::MsgKind::Error);
}

TEST_F(CDivWindows, BinaryAndSkeletonOfTheFirstRasterWithTheSuffixRules) {
  TCDivForm& f = *CDivForm;
  ui::ScriptedInteraction si;
  // Nothing open: the window says so.
  f.SpeedButton15Click();
  f.SpeedButton9Click();
  ASSERT_EQ(si.Questions().size(), 2u);
  EXPECT_EQ(si.Questions()[0].text, kCDivNoRasterText);
  EXPECT_EQ(si.Questions()[1].text, kCDivNoRasterText);
  // A red cross on white.
  const std::string map = Path("map.raster");
  ASSERT_TRUE(rtest::WriteRaster(map, 3, 60, 40, [](uint32_t c, uint32_t r, uint8_t* p) {
    const bool red = (c >= 28 && c <= 31) || (r >= 18 && r <= 21);
    p[0] = 255, p[1] = p[2] = red ? 0 : 255;
  }));
  ASSERT_TRUE(rtest::WriteCorners(map, 60, 40, 0, 0, 1));
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{map}));
  CDivObj->AddMainColor(Col(255, 0, 0));
  f.LabeledEdit5->SetText("");
  f.LabeledEdit7->SetText("");
  f.CheckBox3->SetChecked(false);
  f.CheckBox4->SetChecked(true);
  f.CheckBox5->SetChecked(true);
  EXPECT_EQ(f.OutputName(false), Path("map_div.raster"));
  // A window size that is not a number does nothing.
  f.LabeledEdit2->SetText("ab");
  f.SpeedButton15Click();
  EXPECT_FALSE(sys::FileExists(Path("map_div.raster")));
  f.LabeledEdit2->SetText("100");
  f.SpeedButton15Click();
  ASSERT_TRUE(sys::FileExists(Path("map_div.raster")));
  ASSERT_EQ(RastrProject.CountRastrs, 1);
  EXPECT_EQ(RastrProject.ElRastrs[1].FileName, Path("map_div.raster"));
  f.SpeedButton9Click();
  EXPECT_TRUE(sys::FileExists(Path("map_div_sk.raster")));
  EXPECT_TRUE(sys::FileExists(Path("map_div_sk.corners")));
  EXPECT_EQ(RastrProject.ElRastrs[1].FileName, Path("map_div_sk.raster"));
  EXPECT_EQ(si.Questions().size(), 2u);
  f.LabeledEdit5->SetText("_div");
  f.LabeledEdit7->SetText("_sk");
}

TEST_F(CDivWindows, MaskViewerStepsThroughTheClumpMasks) {
  TCDivForm& f = *CDivForm;
  MaskViewIndex = 0;
  f.SpeedButton11Click();
  EXPECT_EQ(MaskViewIndex, 1);
  for (int k = 0; k < 15; ++k) f.SpeedButton10Click();
  EXPECT_EQ(MaskViewIndex, 12);
  EXPECT_EQ(f.Edit1->Text(), "12");
  f.SpeedButton11Click();
  EXPECT_EQ(f.Edit1->Text(), "11");
  f.PageControl1->SetActivePageIndex(5);
  f.Show();
  gdi::Bitmap bmp;
  ASSERT_TRUE(f.RenderTo(bmp));
  if (std::getenv("LS_SAVE_PNG") != nullptr) {
    EXPECT_TRUE(bmp.SaveToPngFile("/tmp/cdiv_window.png"));
  }
  for (int page : {0, 2, 3, 4}) {
    f.PageControl1->SetActivePageIndex(page);
    ASSERT_TRUE(f.RenderTo(bmp));
    if (std::getenv("LS_SAVE_PNG") != nullptr) {
      EXPECT_TRUE(bmp.SaveToPngFile("/tmp/cdiv_window" + std::to_string(page) + ".png"));
    }
  }
  f.PageControl1->SetActivePageIndex(0);
  f.Hide();
}

}  // namespace
