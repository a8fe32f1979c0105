// The hydrography window: its settings and defaults, its work state, the
// progress sink, the clearing of the work state, the command guard, and
// the debugging viewer drawn off screen.
#include <gtest/gtest.h>

#include <cmath>

#include "geokern/api/indices.h"
#include "hydro_fixture.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/raster_standins.h"
#include "landscribe/relief/TriangleUnit.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/interaction.h"

namespace {

using GidroFormTest = HydroTest;

TEST_F(GidroFormTest, SettingsKeepTheirDefaults) {
  TGidroForm& f = *GidroForm;
  EXPECT_FALSE(f.Visible());
  EXPECT_EQ(f.Edit2->Text(), "1");
  EXPECT_EQ(f.Edit1->Text(), "311*");
  EXPECT_EQ(f.Edit9->Text(), "3121*");
  EXPECT_EQ(f.Edit7->Text(), "344*");
  EXPECT_FALSE(f.Edit7->Enabled());
  EXPECT_EQ(f.Edit6->Text(), "3123*");
  EXPECT_TRUE(f.CheckBox3->Checked());
  EXPECT_EQ(f.Edit10->Text(), "3*");
  EXPECT_EQ(f.Edit11->Text(), "0.5");
  EXPECT_EQ(f.Edit12->Text(), "0.7");
  EXPECT_EQ(f.Edit13->Text(), "200");
  EXPECT_EQ(f.Edit14->Text(), "40");
  EXPECT_EQ(f.RadioGroup1->ItemIndex(), 3);
  EXPECT_EQ(f.RadioGroup1->Item(3), "Деление по 1, 2 и 3 принципу");
  EXPECT_TRUE(f.CheckBox6->Checked());
  for (ui::CheckBox* c : {f.CheckBox4, f.CheckBox7, f.CheckBox9, f.CheckBox1, f.CheckBox8, f.CheckBox2})
    EXPECT_FALSE(c->Checked());
  EXPECT_EQ(f.BitBtn1->Caption(), "Монотонность отдельных рек");
  EXPECT_EQ(f.SpeedButton1->Caption(), "Монотонность по Contours");
  EXPECT_EQ(HydroEpsSetting(), 1);
  EXPECT_EQ(HydroRiverMask(), "311*");
  EXPECT_EQ(HydroSeaMask(), "3123*");
  EXPECT_TRUE(HydroAssignSeaZero());
  f.Edit2->SetText("2,5");
  EXPECT_EQ(HydroEpsSetting(), 2.5);
  f.Edit2->SetText("x");
  EXPECT_EQ(HydroEpsSetting(), 1);
  f.Edit2->SetText("1");
  // The work triangulation takes crossing lines and may make flat triangles.
  int32_t perFrame = 0, expansion = 0;
  bool noEq = true, verify = false, ignor = false;
  ASSERT_NE(HydroWorkTin, nullptr);
  ASSERT_TRUE(HydroWorkTin->GetParam(perFrame, expansion, noEq, verify, ignor));
  EXPECT_FALSE(noEq);
  EXPECT_TRUE(ignor);
  TTriangle plain;
  int32_t perFrame0 = 0, expansion0 = 0;
  bool noEq0 = false, verify0 = false, ignor0 = false;
  ASSERT_TRUE(plain.GetParam(perFrame0, expansion0, noEq0, verify0, ignor0));
  EXPECT_EQ(perFrame, perFrame0);
  EXPECT_EQ(expansion, expansion0);
  EXPECT_EQ(verify, verify0);
  f.Show();
  f.BitBtn2->Click();
  EXPECT_FALSE(f.Visible());
  gdi::Bitmap shot;
  f.Show();
  ASSERT_TRUE(f.RenderTo(shot));
  f.Close();
  EXPECT_TRUE(shot.SaveToPngFile(ArtefactPath("hydro_window.png")));
}

TEST_F(GidroFormTest, ProgressShowsTriangulationPercent) {
  HydroProgress->SetPosition(37);
  EXPECT_EQ(HydroStatusText(), "Триангуляция 37%");
  EXPECT_EQ(HydroProgress->GetPosition(), 37);
  HydroProgress->SetMin(5);
  HydroProgress->SetMax(50);
  EXPECT_EQ(HydroProgress->GetMin(), 0);
  EXPECT_EQ(HydroProgress->GetMax(), 100);
  HydroProgress->SetFlagStop(true);
  EXPECT_TRUE(HydroProgress->GetFlagStop());
  IProgress* p = nullptr;
  EXPECT_EQ(HydroProgress->QueryInterface(IID_IProgress, reinterpret_cast<void**>(&p)), S_OK_INTF);
  EXPECT_EQ(p, HydroProgress);
  p->Release();  // the work state keeps its sink
  HydroProgress->StepIt(true);
  EXPECT_EQ(HydroProgress->GetPosition(), 37);
}

TEST_F(GidroFormTest, ClearingTheWorkTwiceIsHarmless) {
  standin::TCalls calls;
  auto* dem = new standin::TStandInRaster(calls);
  dem->AddRef();
  SetHydroDem(dem);
  HydroCodeList->AddVal(1);
  WaterEdgePoints->AddVal({1, 2});
  HydroChains->AddGroup()->AddLink();
  HydroDebugList->Add(TElSpis{1, 2, 3, 4, 5});
  ASSERT_TRUE(InsertII64(HydroPointIndex, 5, 1));
  HydroGroups->AddEmptyGroup();
  HydroGroup->AddEmptyLink();
  HydroStageWork->Networks[1].AddEmptyGroup();
  ASSERT_TRUE(HydroWorkTin->AddPoint(1, 2, 3));
  ClearHydroWork();
  ClearHydroWork();
  EXPECT_EQ(HydroDem, nullptr);
  EXPECT_EQ(calls.Destroyed, 1);
  EXPECT_EQ(HydroCodeList->Count() + WaterEdgePoints->Count() + HydroChains->Count + HydroDebugList->Count(), 0);
  EXPECT_EQ(CountII64(HydroPointIndex), 0);
  EXPECT_EQ(HydroGroups->Count + HydroGroup->Count + HydroStageWork->Networks[1].Count, 0);
  EXPECT_EQ(HydroWorkTin->GetSpisPoints()->NumbPoints, 0);
}

TEST_F(GidroFormTest, CommandsDoNotOverlapAndShowTheirErrors) {
  ui::ScriptedInteraction si;
  bool inner = true, ran = false;
  EXPECT_TRUE(RunHydroCommand([&] {
    EXPECT_TRUE(HydroWorkBusy());
    // A button pressed while the routine runs the message loop.
    inner = RunHydroCommand([&] { ran = true; });
  }));
  EXPECT_FALSE(inner);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(HydroWorkBusy());
  // A height that is not a number: the routine stops, the command shows it.
  MakeMap({Obj("31500000", '1', {{1, 1}}, "12:120.5/"), Obj("31500000", '1', {{2, 2}}, "12:abc/"),
           Obj("31500000", '1', {{3, 3}}, "12:99/")});
  // The routine throws inside the command: there is no answer to look at.
  EXPECT_TRUE(RunHydroCommand([&] { (void)CollectWaterEdgeMarks(sf_, *WaterEdgeHeights, *WaterEdgePoints, "141", "12"); }));
  ASSERT_EQ(si.Questions().size(), 1u);
  EXPECT_EQ(si.Questions()[0].text, "'abc' is not a valid floating point value");
  EXPECT_EQ(WaterEdgeHeights->Count(), 1);  // what was done before stays
  EXPECT_FALSE(HydroWorkBusy());
}

TEST_F(GidroFormTest, ViewerDrawsTheLinkAndItsMarks) {
  TViewForm view;
  ViewForm = &view;
  TLinkExt& l = *ViewLink;
  const TPointDouble pts[] = {{0, 0}, {100, 0}, {100, 60}, {50, 80}, {0, 60}, {0, 0}};
  ASSERT_TRUE(l.SetMetric(pts, 6));
  l.LinkData.NumbZap = 42;
  l.AddLink(2, 2, 1);
  l.SetOnSea(1, 4);
  l.SetIstUst(1, 5);
  l.SetEqCoast(1, T3Int{1, 0, 3});
  l.SetOnFrame(1, 1);
  ui::ScriptedInteraction si;
  si.AnswerModal(ui::mrOk);
  EXPECT_TRUE(view.ShowLink());
  EXPECT_EQ(view.StatusBar1->SimpleText(),
            "Nzap = 42   Примыканий к морям = 1   Выходов на рамку = 1   Исток-устье = 1   Примыканий = 1");
  gdi::Bitmap& img = view.PaintBox1->ScreenImage();
  ASSERT_TRUE(img.SaveToPngFile(ArtefactPath("hydro_viewer.png")));
  // Scale min(0.95 * 640 / 100, 0.95 * 450 / 80) = 5.34375: point (X, Y)
  // at (X * s + 5, Y * s + 5), X to the right.
  const double s = 0.95 * 450 / 80;
  auto at = [&](double x, double y) { return gdi::Point{int(std::nearbyint(x * s)) + 5, int(std::nearbyint(y * s)) + 5}; };
  EXPECT_EQ(img.Pixel(at(50, 40).x, at(50, 40).y), 0xFFFF00u);  // inside: the fill
  EXPECT_EQ(img.Pixel(at(100, 0).x, at(100, 0).y), 0x8000u);     // a point
  EXPECT_EQ(img.Pixel(at(100, 0).x - 2, at(100, 0).y - 2), 0x000000u);  // the joint square around point 2
  EXPECT_EQ(img.Pixel(at(50, 80).x + 2, at(50, 80).y + 2), 0xFFFFu);    // the sea junction at point 4
  EXPECT_EQ(img.Pixel(at(0, 60).x + 3, at(0, 60).y), 255u);             // the source at point 5
  EXPECT_EQ(img.Pixel(at(50, 30).x, at(50, 30).y), 0xFF0000u);          // the bank line from 1 to 3
  EXPECT_EQ(img.Pixel(630, 440), 0xFFFFFFu);                            // background
  si.AnswerModal(ui::mrCancel);
  EXPECT_FALSE(view.ShowLink());

  // A link on one X draws nothing and leaves the status bar as it was.
  img.SetPixel(10, 10, 0x123456);
  view.StatusBar1->SetSimpleText("before");
  const TPointDouble flat[] = {{5, 0}, {5, 10}, {5, 20}};
  l.Clear();
  ASSERT_TRUE(l.SetMetric(flat, 3));
  view.DrawLink();
  EXPECT_EQ(img.Pixel(10, 10), 0x123456u);
  EXPECT_EQ(view.StatusBar1->SimpleText(), "before");
  ViewForm = nullptr;
}

}  // namespace
