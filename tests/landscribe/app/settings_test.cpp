// The display settings windows: layers, drawing settings, drawing order and
// the visibility and order of maps and rasters, with the renumbering of
// what holds a map number when slots are exchanged.
#include "geokern/api/indices.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/ClassifierChecks.h"
#include "landscribe/mapstore/UnDo.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/mapview/settings/DisplayForms.h"
#include "landscribe/mapview/settings/NavigatForm.h"
#include "map_window_fixture.h"
#include "platform/ui/ui_test_app.h"
#include "command_guard.h"

namespace mwtest {
namespace {

// Red sits in the lowest byte and blue in the third, so 0xFF0000 is blue here.
constexpr gdi::Color kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// An area style with the colour written twice in decimal: kRed gives "x 0 3 2 255 Solid 1 255
// Solid".
std::string Area(gdi::Color C) { return "x 0 3 2 " + std::to_string(C) + " Solid 1 " + std::to_string(C) + " Solid"; }

// Builds the four settings windows anew for each test and resets the globals they write. Those
// globals outlive the fixture, so a test that changes one not reset in TearDown has to put it back
// itself.
class SettingsTest : public MapWindowTest {
 protected:
  void SetUp() override {
    MapWindowTest::SetUp();
    uitest::App();
    VidForm = new TVidForm;
    Form_Sloi = new TForm_Sloi;
    NavigatForm = new TNavigatForm;
    RankOutForm = new TRankOutForm;
    // The undo steps, the selection, its index and NewObjectMap all hold map numbers. They start
    // empty so that a number found after a move is one the test put there; 0 is no map, as slots
    // count from 1.
    MapUnDo->Clear();
    SelObjects->Clear();
    ClearII64(SelObjectsIndex);
    NewObjectMap = 0;
  }
  void TearDown() override {
    for (ui::Form** f : {reinterpret_cast<ui::Form**>(&VidForm), reinterpret_cast<ui::Form**>(&Form_Sloi),
                         reinterpret_cast<ui::Form**>(&NavigatForm), reinterpret_cast<ui::Form**>(&RankOutForm)}) {
      delete *f;
      *f = nullptr;
    }
    // Layers and ranks count from 1. The layer and drawing-order tests leave layer 6 hidden and
    // the ranks as 4, 1, 2, 3, which would change what later tests draw.
    for (int i = 1; i <= 9; ++i) LayerVisible[i] = true;
    for (int k = 1; k <= 4; ++k) RankOrder[k] = k;
    SelObjects->Clear();
    ClearII64(SelObjectsIndex);
    MapUnDo->Clear();
    NewObjectMap = 0;
    // The raster test fills these slots by hand, so they are emptied by hand too.
    for (int i = 1; i <= 3; ++i) {
      RastrProject.ElRastrs[i].FileName.clear();
      RastrProject.ElRastrs[i].Visible = false;
    }
    RastrProject.CountRastrs = 0;
    MapWindowTest::TearDown();
  }
  // Three maps over the same ground, each with one area of its own colour.
  void OpenThree() {
    // a.sf is red, b.sf green and c.sf blue, in slots 1 to 3. Their boxes coincide, so the pixel
    // in the middle tells which map is drawn on top: slot 1, hence red at first.
    AddStyle("31110000", 3, Area(kRed));
    AddStyle("31120000", 3, Area(kGreen));
    AddStyle("31130000", 3, Area(kBlue));
    std::vector<std::string> names;
    const char* codes[3] = {"31110000", "31120000", "31130000"};
    for (int i = 0; i < 3; ++i)
      names.push_back(WriteMap(std::string(1, char('a' + i)) + ".sf", {Obj(codes[i], '3', Box(100, 100, 400, 400))},
                               TFrame{0, 0, 500, 500}));
    ASSERT_EQ(Open(names), 3);
  }
  // The colour in the middle of the common area.
  static gdi::Color Middle() {
    double sx = 0, sy = 0;
    // 250, 250 is the centre of the 100 to 400 box. The point goes through the current view's
    // coefficients, so it is right only for the view as it stands at the call.
    TransPointAf(Project.KoefGaussScr, 250, 250, sx, sy);
    return Px(int(sx), int(sy));
  }
};

// "Дороги" unchecked hides the codes beginning with 6; Cancel restores the
// boxes changed since the window opened.
TEST_F(SettingsTest, LayersWindowHidesRoadsAndCancelRestores) {
  // The first digit of a code picks its layer, here 6 and 3. The two boxes do not overlap, so each
  // pixel read below depends on one object alone.
  AddStyle("61110000", 3, Area(kRed));
  AddStyle("31110000", 3, Area(kBlue));
  WriteMap("a.sf", {Obj("61110000", '3', Box(100, 100, 200, 200)), Obj("31110000", '3', Box(300, 300, 400, 400))},
           TFrame{0, 0, 500, 500});
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  double rx, ry, bx, by;
  TransPointAf(Project.KoefGaussScr, 150, 150, rx, ry);
  TransPointAf(Project.KoefGaussScr, 350, 350, bx, by);
  ASSERT_EQ(Px(int(rx), int(ry)), kRed);
  EXPECT_FALSE(Form_Sloi->Box(10)->Enabled());
  EXPECT_FALSE(Form_Sloi->Box(20)->Checked());
  // The answer is queued before the window is shown, and the lambda acts on the boxes during the
  // showing. The test does not redraw the map itself, so the pixels below also check that
  // accepting the window does.
  answers_.AnswerModal(ui::mrOk, [](ui::Form&) { Form_Sloi->Box(6)->SetChecked(false); });
  ShowLayersWindow();
  EXPECT_FALSE(LayerVisible[6]);
  EXPECT_EQ(Px(int(rx), int(ry)), kMapBackground);
  EXPECT_EQ(Px(int(bx), int(by)), kBlue);
  // This showing opens with box 6 already unchecked. Cancel must return to that state and not to
  // all boxes checked: 6 goes back to unchecked, 3 and 15 to checked.
  answers_.AnswerModal(ui::mrCancel, [](ui::Form&) {
    Form_Sloi->Box(6)->SetChecked(true);
    Form_Sloi->Box(3)->SetChecked(false);
    Form_Sloi->Box(15)->SetChecked(false);
    Form_Sloi->BitBtn2Click();
  });
  ShowLayersWindow();
  EXPECT_FALSE(Form_Sloi->Box(6)->Checked());
  EXPECT_TRUE(Form_Sloi->Box(3)->Checked());
  EXPECT_TRUE(Form_Sloi->Box(15)->Checked());
  EXPECT_FALSE(LayerVisible[6]);
  EXPECT_TRUE(LayerVisible[3]);
}

// Map 3 moved up twice is slot 1 and drawn on top; the selection, the undo
// steps, the new-object map and the kept views follow it; Cancel puts all
// back.
TEST_F(SettingsTest, MovingAMapRenumbersEverythingAndCancelRestores) {
  OpenThree();
  ASSERT_EQ(Middle(), kRed);
  // X is the object and Y the map: object 1 of map 3. The index holds the same pair as one key,
  // map in the high 32 bits and object in the low, so a move must renumber both.
  ASSERT_TRUE(SelObjects->AddVal(TPoint{1, 3}));
  ASSERT_TRUE(InsertII64(SelObjectsIndex, (int64_t(3) << 32) + 1, 1));
  // The step keeps the object as it is now, with code 31130000; the undo further down must bring
  // that code back.
  ASSERT_TRUE(MapUnDo->AddObj(kUnDoChanged, 3, 1));
  NewObjectMap = 3;
  // The coefficients are kept per map slot; the 1 in the first field marks the entry, which must
  // turn up under slot 1.
  SavedViews[4].KoefLocScr[3] = KoefAfType{1, 2, 3, 4, 5, 6};
  ClearFoundObjects();
  // The map comes first here and is read back as X, the reverse of SelObjects.
  ASSERT_TRUE(AddFoundObject(3, 1));
  SelListChanged = false;
  const std::string c = Path("c.sf");
  answers_.AnswerModal(ui::mrOk, [](ui::Form&) {
    // List indices count from 0, so 2 is map 3. The first click exchanges slots 3 and 2, the
    // second 2 and 1, which leaves c, a, b.
    NavigatForm->ListBox1->SetItemIndex(2);
    NavigatForm->SpeedButtonUpClick();
    NavigatForm->SpeedButtonUpClick();
    NavigatForm->BitBtnOKClick();
  });
  ShowNavigatWindow();
  ASSERT_EQ(Project.ElProject[1].FileName, c);
  EXPECT_EQ(Project.ElProject[2].FileName, Path("a.sf"));
  // On top, and still the selected object.
  EXPECT_EQ(Middle(), SelObjectColor);
  // The selection colour covers the map's own, so it is switched off to see that the blue map is
  // on top.
  ShowSelection = false;
  RedrawMap();
  EXPECT_EQ(Middle(), kBlue);
  ShowSelection = true;
  // The line keeps the number the map had before the move, though the map is now in slot 1.
  EXPECT_EQ(NavigatForm->ListBox1->Item(0), "  3    c.sf");
  EXPECT_EQ(SelObjects->GetVal(1).Y, 1);
  int32_t v = 0;
  EXPECT_TRUE(FindII64(SelObjectsIndex, (int64_t(1) << 32) + 1, &v));
  EXPECT_FALSE(FindII64(SelObjectsIndex, (int64_t(3) << 32) + 1, &v));
  EXPECT_EQ(MapUnDo->fUnDo[1].Nmap, 1);
  EXPECT_EQ(NewObjectMap, 1);
  EXPECT_EQ(SavedViews[4].KoefLocScr[1].a, 1);
  // The found objects follow, and the selected-objects window's list of
  // map numbers is due for a refill.
  EXPECT_EQ(FoundObjects->GetVal(1).X, 1);
  EXPECT_TRUE(SelListChanged);
  // Cleared so that the flag found set at the end comes from the cancelled move.
  SelListChanged = false;

  // The undo writes c.sf's snapshot back into c.sf, now in slot 1.
  ISFFile* sf = Project.ElProject[1].SFFile;
  // Changes the code so that the undo has something to reverse. A step still numbered 3 would go
  // to b.sf, which now holds that slot.
  ASSERT_TRUE(testguard::AsCommand([&] { return sf->GetNumbObject(1) && sf->SetCharCode("31120000"); }));
  ASSERT_TRUE(MapUnDo->UnDoFunc(1));
  ASSERT_TRUE(sf->GetNumbObject(1));
  EXPECT_STREQ(sf->GetCharCode(), "31130000");
  ISFFile* a = Project.ElProject[2].SFFile;
  ASSERT_TRUE(a->GetNumbObject(1));
  EXPECT_STREQ(a->GetCharCode(), "31110000");
  ASSERT_TRUE(MapUnDo->ReDoFunc(1));

  // Moved again and cancelled: the order and every number as before.
  answers_.AnswerModal(ui::mrCancel, [](ui::Form&) {
    NavigatForm->ListBox1->SetItemIndex(0);
    NavigatForm->SpeedButtonDownClick();
    NavigatForm->SpeedButtonAllOfClick();
    NavigatForm->BitBtnCancelClick();
  });
  ShowNavigatWindow();
  EXPECT_EQ(Project.ElProject[1].FileName, c);
  EXPECT_TRUE(Project.ElProject[1].SFFileVisible);
  EXPECT_EQ(SelObjects->GetVal(1).Y, 1);
  EXPECT_EQ(NewObjectMap, 1);
  EXPECT_EQ(FoundObjects->GetVal(1).X, 1);
  EXPECT_TRUE(SelListChanged);  // moved and moved back
  // The fixture's own TearDown does not empty the found objects.
  ClearFoundObjects();
}

TEST_F(SettingsTest, CancelRestoresTheOriginalOrderOfMaps) {
  OpenThree();
  ASSERT_TRUE(SelObjects->AddVal(TPoint{1, 3}));
  ASSERT_TRUE(InsertII64(SelObjectsIndex, (int64_t(3) << 32) + 1, 1));
  NewObjectMap = 3;
  // The order is c, a, b when Cancel comes. Exchanging only slots 1 and 3 would give b, a, c, so
  // both moves have to be taken back.
  answers_.AnswerModal(ui::mrCancel, [](ui::Form&) {
    NavigatForm->ListBox1->SetItemIndex(2);
    NavigatForm->SpeedButtonUpClick();
    NavigatForm->SpeedButtonUpClick();
    NavigatForm->BitBtnCancelClick();
  });
  ShowNavigatWindow();
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Project.ElProject[i].FileName, Path(std::string(1, char('a' + i - 1)) + ".sf"));
  EXPECT_EQ(SelObjects->GetVal(1).Y, 3);
  int32_t v = 0;
  EXPECT_TRUE(FindII64(SelObjectsIndex, (int64_t(3) << 32) + 1, &v));
  EXPECT_EQ(NewObjectMap, 3);
  RedrawMap();
  EXPECT_EQ(Middle(), kRed);
}

TEST_F(SettingsTest, ShowSheetNeedsItsMapVisible) {
  OpenThree();
  Project.ElProject[2].SFFileVisible = false;
  answers_.AnswerModal(ui::mrYes, [](ui::Form&) {
    NavigatForm->ListBox1->SetItemIndex(1);
    NavigatForm->BitBtnShowClick();  // unchecked: refused, the window stays
    NavigatForm->ListBox1->SetItemIndex(2);
    NavigatForm->ListBox1Click();
    NavigatForm->BitBtnShowClick();
  });
  ShowNavigatWindow();
  // Question 0 is the window itself; the refusal is the message that follows it.
  EXPECT_EQ(answers_.Questions()[1].text, kSheetNotShownText);
  EXPECT_EQ(Project.ActiveMap, 3);
}

TEST_F(SettingsTest, MovingARasterAndCancelPutsItBack) {
  OpenThree();
  RastrProject.CountRastrs = 2;
  RastrProject.ElRastrs[1].FileName = "r1.rsw";
  RastrProject.ElRastrs[2].FileName = "r2.rsw";
  RastrProject.ElRastrs[1].Visible = RastrProject.ElRastrs[2].Visible = true;
  // Stands in for a showing, and comes after the slots are filled so that the window works on
  // these two rasters.
  NavigatForm->FormActivate();
  NavigatForm->ListBoxR->SetItemIndex(1);
  NavigatForm->SpeedButton3Click();
  EXPECT_EQ(RastrProject.ElRastrs[1].FileName, "r2.rsw");
  // Slot 2 holds r1.rsw by now. Cancel must therefore restore visibility along with the order, or
  // r1.rsw would return to slot 1 hidden.
  NavigatForm->SpeedButton6Click();
  EXPECT_FALSE(RastrProject.ElRastrs[2].Visible);
  NavigatForm->BitBtnCancelClick();
  EXPECT_EQ(RastrProject.ElRastrs[1].FileName, "r1.rsw");
  EXPECT_TRUE(RastrProject.ElRastrs[1].Visible);
  EXPECT_TRUE(RastrProject.ElRastrs[2].Visible);
}

TEST_F(SettingsTest, HydrographyToTheTopOfTheDrawingOrder) {
  RankOutForm->ListBox1->SetItemIndex(3);
  // Three clicks bring the fourth line to the top; the extra one checks that a further click there
  // changes nothing.
  for (int i = 0; i < 4; ++i) RankOutForm->SpeedButton1Click();
  RankOutForm->BitBtn1Click();
  EXPECT_EQ(RankOutForm->ListBox1->Item(0), "Гидрография");
  EXPECT_EQ(RankOutForm->ListBox1->ItemIndex(), 0);
  // Element 0 is unused, so the range takes elements 1 to 4; the first of them is the line at the
  // top of the list.
  EXPECT_EQ(std::vector<int>(RankOrder + 1, RankOrder + 5), (std::vector<int>{4, 1, 2, 3}));
}

TEST_F(SettingsTest, DrawingSettingsTakeTheControls) {
  OpenThree();
  const struct {
    const char* Text;
    double V;
  } rows[] = {{"abc", 1.0}, {"0,5", 0.5}, {"2.5", 2.5}, {"", 1.0}};
  // Comma and point both serve as the decimal sign, and text that is no number gives 1. The empty
  // text follows 2.5, so its 1 cannot be a value left over from the row before.
  for (const auto& r : rows) {
    answers_.AnswerModal(ui::mrOk, [&r](ui::Form&) {
      VidForm->Edit1->SetText(r.Text);
      VidForm->Edit4->SetText(r.Text);
      VidForm->CheckBoxZalStyle->SetChecked(false);
      VidForm->BitBtnOKClick();
    });
    ShowDrawingSettings();
    EXPECT_EQ(LabelReduction, r.V) << r.Text;
    EXPECT_EQ(PointSignReduction, r.V) << r.Text;
    EXPECT_FALSE(FillOn);
  }
  // The shown values come from the globals at every showing.
  FillOn = true;
  // The loop left the box unchecked, so a checked box here can only come from FillOn.
  VidForm->FormShow();
  EXPECT_TRUE(VidForm->CheckBoxZalStyle->Checked());
  // "Порядок вывода..." opens the drawing order and takes nothing over.
  answers_.AnswerModal(kRankOutResult, [](ui::Form&) {
    VidForm->CheckBoxZalStyle->SetChecked(false);
    VidForm->BitBtn1Click();
  });
  // Answers the second window, the drawing order, which opens once the first returns
  // kRankOutResult.
  answers_.AnswerModal(ui::mrOk);
  ShowDrawingSettings();
  EXPECT_TRUE(FillOn);
  EXPECT_EQ(answers_.Questions().back().text, "Порядок вывода...");
  // The fixture's own TearDown does not reset the two reductions.
  PointSignReduction = LabelReduction = 1;
}

}  // namespace
}  // namespace mwtest
