// The editing-tool palette: its bars, the user tab and "UserPanel.txt", the
// options shortcut, the immediate buttons (close line, buffer zone, new
// first point), pictures of every tab, and the buttons and the modes
// agreeing after a copied tool's click.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "mouse_tools_fixture.h"
#include "platform/gdi/bitmap.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "platform/ui/synthetic.h"

using namespace mwtest;

namespace {

const TFrame kFrame{0, 0, 500, 1000};

class PaletteTest : public ToolsTest {
 protected:
  std::string PanelFile() const { return IniDir + "/" + kUserPanelFile; }
  std::vector<std::string> UserNames() const {
    std::vector<std::string> r;
    for (TToolButton* b : ToolsForm->UserButtons()) r.push_back(b->Name);
    return r;
  }
  // The records of map 1 after the first: code and localisation.
  static std::vector<std::pair<std::string, int32_t>> NewObjects() {
    std::vector<std::pair<std::string, int32_t>> r;
    ISFFile* sf = Project.ElProject[1].SFFile;
    for (int32_t i = 2; sf->GetNumbObject(i); ++i) {
      std::string code = sf->GetCharCode();
      code.erase(0, code.find_first_not_of(' '));
      r.emplace_back(code, sf->GetLoc());
    }
    return r;
  }
  void OpenLineMap() {
    ASSERT_EQ(Open({WriteMap("p.sf", {Obj("30000000", '3', Box(200, 100, 300, 200))}, kFrame)}), 1);
    Project.ActiveMap = 1;
    Project.ActiveObject = 1;
  }
  static void SetEditLine(const std::vector<TPointDouble>& Pts) {
    EditLine->ClearAll();
    const int32_t n = int32_t(Pts.size());
    EXPECT_TRUE(EditLine->SetMetric(Pts.data(), &n, 1));
  }
};

}  // namespace

// Every bar as listed: button count, the names at the ends, the kinds and
// start states.
TEST_F(PaletteTest, BarsHoldTheirButtons) {
  const int counts[5] = {15, 14, 8, 5, 3};
  for (int bar = 1; bar <= 5; ++bar) EXPECT_EQ(ToolsForm->Bar(bar)->ButtonCount(), counts[bar - 1]);
  EXPECT_EQ(ToolsForm->BarButton(2, 4)->Name, "ToolButtonHouse");
  EXPECT_EQ(ToolsForm->BarButton(1, 15)->Name, "ToolButtonFirstPoint");
  EXPECT_EQ(ToolsForm->BarButton(5, 3)->Name, "tbRastrCut");
  EXPECT_EQ(ToolsForm->ToolBarUser->ButtonCount(), 4);
  EXPECT_EQ(ToolsForm->PageControl1->PageCount(), 6);
  EXPECT_EQ(ToolsForm->PageControl1->Pages(3)->Caption(), " Работа с картой ");
  EXPECT_EQ(ToolsForm->Caption(), "Инструменты редактирования");
  for (const char* n : {"ToolButtonCut", "ToolButtonLock", "ToolButtonCopy", "ToolButtonFirstPoint"})
    EXPECT_FALSE(Tool(n)->Enabled()) << n;
  EXPECT_TRUE(Tool("ToolButtonCreate")->Enabled());
  // A group button releases the other of its bar; a check button of its
  // own is not touched.
  Tool("ToolButtonCut")->SetEnabled(true);
  Tool("ToolButtonCut")->Click();
  Tool("ToolButtonCreate")->Click();
  Tool("ToolButtonRed")->Click();
  EXPECT_FALSE(Tool("ToolButtonCreate")->Down());
  EXPECT_TRUE(Tool("ToolButtonRed")->Down());
  EXPECT_TRUE(Tool("ToolButtonCut")->Down());
  Tool("ToolButtonRed")->Click();
  EXPECT_FALSE(Tool("ToolButtonRed")->Down());  // all may be up
  EXPECT_EQ(ToolsChanged, 2);
}

// A copy of ToolButtonHouse is written as two blanks, 2, two blanks, 4 and
// CR LF; reloading keeps the order and opens the user tab.
TEST_F(PaletteTest, UserPanelSavesAndReloadsInOrder) {
  ASSERT_TRUE(ToolsForm->AddUserButton(2, 4));
  EXPECT_FALSE(ToolsForm->AddUserButton(2, 4));  // once only
  ASSERT_TRUE(ToolsForm->SaveUserPanel());
  std::string text;
  ASSERT_TRUE(sys::ReadWholeFile(PanelFile(), text));
  EXPECT_EQ(text, "  2  4\r\n");
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"ToolButtonHouseUser"}));

  ASSERT_TRUE(ToolsForm->AddUserButton(1, 1));
  ASSERT_TRUE(ToolsForm->AddUserButton(3, 8));
  const std::vector<std::string> order = UserNames();
  EXPECT_EQ(order, (std::vector<std::string>{"ToolButtonChangeContourUser", "ToolButtonCreateUser",
                                             "ToolButtonHouseUser"}));
  delete ToolsForm;  // saves
  ToolsForm = new TToolsForm;
  EXPECT_TRUE(UserNames().empty());
  EXPECT_EQ(ToolsForm->PageControl1->ActivePageIndex(), 0);
  ASSERT_TRUE(ToolsForm->LoadUserPanel(PanelFile()));
  EXPECT_EQ(UserNames(), order);
  EXPECT_EQ(ToolsForm->PageControl1->ActivePageIndex(), 5);
  EXPECT_FALSE(ToolsForm->LoadUserPanel(IniDir + "/missing.txt"));
  // Clearing keeps the bar's last four buttons.
  ToolsForm->ToolButtonUserClear->Click();
  EXPECT_TRUE(UserNames().empty());
  EXPECT_EQ(ToolsForm->ToolBarUser->ButtonCount(), 4);
}

// Lines of text, a missing number or bar and button numbers out of range
// are skipped; the good lines around them are taken.
TEST_F(PaletteTest, BadUserPanelLinesAreSkipped) {
  ASSERT_TRUE(sys::WriteWholeFile(PanelFile(),
                                  "abc\r\n  2\r\n\r\n  9  1\r\n  0  1\r\n  1  99\r\n  1  7\r\n  2  -1\r\n"
                                  "  2  4\nx 1\r\n 99999999999  1\r\n\t3\t2"));
  ASSERT_TRUE(ToolsForm->LoadUserPanel(PanelFile()));
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"ToolButtonEditHoleUser", "ToolButtonHouseUser"}));
  int32_t bar = 0, number = 0;
  EXPECT_FALSE(ParseUserPanelLine("  2", bar, number));
  EXPECT_TRUE(ParseUserPanelLine(" 5 3 ", bar, number));
  EXPECT_EQ(bar * 10 + number, 53);
}

// A copied disabled tool is enabled and runs its source's click: the copy
// of the close-line button reports the short line.
TEST_F(PaletteTest, CopiedDisabledToolRunsItsSource) {
  ASSERT_TRUE(ToolsForm->AddUserButton(1, 10));
  TToolButton* copy = ToolsForm->UserButtons().front();
  EXPECT_TRUE(copy->Enabled());
  EXPECT_FALSE(Tool("ToolButtonLock")->Enabled());
  copy->Click();
  EXPECT_EQ(Asked("message", kLockTooFewText), 1u);

  // A copied group tool presses its source and releases the bars.
  ASSERT_TRUE(ToolsForm->AddUserButton(2, 2));
  Tool("ToolButtonCreate")->Click();
  ToolsForm->UserButtons().front()->Click();
  EXPECT_TRUE(Tool("ToolButtonIzoline")->Down());
  EXPECT_FALSE(Tool("ToolButtonCreate")->Down());
  PollToolModes();
  EXPECT_TRUE(IzolineMode);
}

// A right release over a copied ToolButtonHeightPoint opens the options on
// page 3; over ToolButtonCreate nothing; over the hydro links page 6.
TEST_F(PaletteTest, RightReleaseOpensTheOptionsPage) {
  ASSERT_TRUE(ToolsForm->AddUserButton(2, 1));
  TToolButton* copy = ToolsForm->UserButtons().front();
  int page = -1;
  answers_.AnswerModal(ui::mrOk, [&](ui::Form&) { page = OptionEditForm->PageControl1->ActivePageIndex(); });
  ui::SendMouseUp(*copy, ui::MouseButton::Right, 5, 5);
  EXPECT_EQ(page, 3);
  EXPECT_EQ(Asked("modal", "Опции"), 1u);
  ui::SendMouseUp(*Tool("ToolButtonCreate"), ui::MouseButton::Right, 5, 5);
  ui::SendMouseUp(*Tool("ToolButtonCreate"), ui::MouseButton::Middle, 5, 5);
  EXPECT_EQ(Asked("modal"), 1u);
  answers_.AnswerModal(ui::mrOk, [&](ui::Form&) { page = OptionEditForm->PageControl1->ActivePageIndex(); });
  ui::SendMouseUp(*Tool("ToolButtonHydroLink"), ui::MouseButton::Middle, 5, 5);
  EXPECT_EQ(page, 6);
  // The raster tools take their mode at a left release.
  ToolsChanged = 0;
  ui::SendMouseUp(*Tool("ToolButtonClearRastr"), ui::MouseButton::Left, 5, 5);
  EXPECT_EQ(ToolsChanged, 2);
}

// The tool list offers bar 1 up to its separator and bars 2 and 3, and
// adds the checked rows so that the first row ends up leftmost.
TEST_F(PaletteTest, ToolListAddsCheckedTools) {
  ui::ListView* lv = AddToolsForm->ListView1;
  ASSERT_EQ(lv->Count(), 6 + 14 + 8);
  EXPECT_EQ(lv->Item(6)->SubItem(2), "Отм.выс.");
  answers_.AnswerModal(ui::mrOk, [&](ui::Form&) {
    lv->Item(0)->SetChecked(true);
    lv->Item(9)->SetChecked(true);
    AddToolsForm->SpeedButton1Click();
  });
  ToolsForm->ToolButtonUserAdd->Click();
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"ToolButtonCreateUser", "ToolButtonHouseUser"}));
  AddToolsForm->ListView1ColumnClick(0);
  EXPECT_FALSE(lv->Item(0)->Checked());
  EXPECT_TRUE(lv->Item(1)->Checked());
}

// The buffer zone about a line: two borders with the dialog's codes, or
// one area coded 11111111; every field is checked before anything is
// written.
TEST_F(PaletteTest, BufferZoneWritesBordersOrOneArea) {
  OpenLineMap();
  struct Case {
    bool Split;
    const char* Radius;
    bool Dense;
    const char* Spacing;
    std::vector<std::pair<std::string, int32_t>> Expected;
    const char* Message;
  };
  const Case cases[] = {
      {true, "20", false, "10", {{"21410000", 2}, {"31320000", 2}}, nullptr},
      {false, "20", false, "10", {{"11111111", 3}}, nullptr},
      {true, "abc", false, "10", {}, kBufRadiusText},
      {true, "0", false, "10", {}, kBufRadiusText},
      {true, "20", true, "x", {}, kBufSpacingText},
      {true, "20", true, "5", {{"21410000", 2}, {"31320000", 2}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Radius) + " " + c.Spacing);
    DiscardOpenMaps();  // the last round's maps, unsaved
    OpenLineMap();
    SetEditLine({{250, 300}, {250, 600}, {300, 800}});
    answers_.AnswerModal(ui::mrOk, [&](ui::Form&) {
      BufZoneForm->Edit1->SetText(c.Radius);
      BufZoneForm->CheckBox1->SetChecked(c.Split);
      BufZoneForm->CheckBox3->SetChecked(c.Dense);
      BufZoneForm->Edit5->SetText(c.Spacing);
    });
    const size_t before = c.Message ? Asked("message", c.Message) : 0;
    ToolsForm->ToolButtonBufZoneClick();
    EXPECT_EQ(NewObjects(), c.Expected);
    if (c.Message) {
      EXPECT_EQ(Asked("message", c.Message), before + 1);
    }
    EXPECT_EQ(ToolsForm->ToolsLine->CountPoints(), 0);
    EXPECT_EQ(RedrawState, 0);
    if (c.Dense && c.Expected.size() > 0) {
      // No edge of a densified border is longer than the spacing.
      ISFFile* sf = Project.ElProject[1].SFFile;
      TPolyMetric m;
      ASSERT_TRUE(sf->GetNumbObject(2));
      ASSERT_TRUE(GetObjMetric(sf, m));
      for (int i = 1; i < m.CountPoints(); ++i) {
        const TPointDouble a = m.GetMetricVal(i), b = m.GetMetricVal(i + 1);
        EXPECT_LE(std::hypot(a.X - b.X, a.Y - b.Y), 5 + 1e-9);
      }
    }
    RedrawState = 1;
  }
}

// The zone and the new first point are written in the map's own
// coordinates: a map whose own coordinates are the plane shifted by
// (1000, 2000) gets the line shifted likewise.
TEST_F(PaletteTest, EditLineIsConvertedIntoTheMap) {
  OpenLineMap();
  KoefAfType& loc = Project.ElProject[1].KoefLocScr;
  loc = Project.KoefGaussScr;
  // own = plane + (1000, 2000): screen = k(own - shift).
  loc.c -= loc.a * 1000 + loc.b * 2000;
  loc.f -= loc.d * 1000 + loc.e * 2000;
  SetEditLine({{200, 100}, {200, 200}, {300, 200}, {300, 100}, {200, 100}});
  ASSERT_TRUE(EditLine->SetArrActiveVertexes(3, 3));
  ToolsForm->ToolButtonFirstPointClick();
  ISFFile* sf = Project.ElProject[1].SFFile;
  TPolyMetric m;
  ASSERT_TRUE(sf->GetNumbObject(1));
  ASSERT_TRUE(GetObjMetric(sf, m));
  ASSERT_EQ(m.CountPoints(), 5);
  EXPECT_NEAR(m.GetMetricVal(1).X, 1300, 1e-6);
  EXPECT_NEAR(m.GetMetricVal(1).Y, 2200, 1e-6);
  EXPECT_NEAR(m.GetMetricVal(5).X, 1300, 1e-6);

  // Without an active vertex nothing is done.
  SetEditLine({{0, 0}, {1, 1}, {2, 0}});
  Project.ActiveObject = 1;
  ToolsForm->ToolButtonFirstPointClick();
  ASSERT_TRUE(sf->GetNumbObject(1));
  ASSERT_TRUE(GetObjMetric(sf, m));
  EXPECT_NEAR(m.GetMetricVal(1).X, 1300, 1e-6);

  SetEditLine({{250, 300}, {250, 600}});
  answers_.AnswerModal(ui::mrOk, [&](ui::Form&) { BufZoneForm->Edit1->SetText("10"); });
  ToolsForm->ToolButtonBufZoneClick();
  ASSERT_TRUE(sf->GetNumbObject(2));
  ASSERT_TRUE(GetObjMetric(sf, m));
  for (int i = 1; i <= m.CountPoints(); ++i) {
    EXPECT_NEAR(std::fabs(m.GetMetricVal(i).X - 1250), 10, 1e-6);
    EXPECT_GE(m.GetMetricVal(i).Y, 2300 - 1e-6);
  }
}

// Closing a line of fewer than 3 points is refused with the message;
// with more it is closed and a full redraw is due.
TEST_F(PaletteTest, CloseLineNeedsThreePoints) {
  SetEditLine({{0, 0}, {10, 0}});
  ToolsForm->ToolButtonLockClick();
  EXPECT_EQ(Asked("message", kLockTooFewText), 1u);
  SetEditLine({{0, 0}, {10, 0}, {10, 10}});
  RedrawState = 1;
  ToolsForm->ToolButtonLockClick();
  EXPECT_EQ(Asked("message", kLockTooFewText), 1u);
  EXPECT_EQ(EditLine->CountPoints(), 4);
  EXPECT_EQ(RedrawState, 0);
}

// Pictures of the six tabs, kept for a look.
TEST_F(PaletteTest, TabPictures) {
  ToolsForm->AddUserButton(2, 4);
  ToolsForm->AddUserButton(1, 1);
  for (int i = 0; i < 6; ++i) {
    ToolsForm->PageControl1->SetActivePageIndex(i);
    gdi::Bitmap bmp(1, 1);
    ASSERT_TRUE(ToolsForm->RenderTo(bmp));
    EXPECT_EQ(bmp.Width(), 865);
    // Something other than the face colour is drawn (captions, frames).
    int other = 0;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) other += bmp.Pixel(x, y) != bmp.Pixel(0, bmp.Height() - 1);
    EXPECT_GT(other, 500);
    if (const char* dir = std::getenv("LS_UI_SCREENSHOT_DIR")) {
      ASSERT_TRUE(bmp.SaveToPngFile(std::string(dir) + "/palette_tab" + std::to_string(i) + ".png"));
    }
  }
}

// Change code: the dialog's code and localisation go to the active object;
// an area of several parts stays 9 when "площадной" is chosen; a cancelled
// dialog changes nothing. A full redraw is due in every case.
TEST_F(PaletteTest, ChangeCodeWritesTheActiveObject) {
  ASSERT_EQ(Open({WriteMap("c.sf",
                           {Obj("30000000", '2', {{200, 100, 0}, {300, 200, 0}}),
                            Obj("30000000", '9', {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {0, 0, 0}, {20, 20, 0},
                                                  {20, 30, 0}, {30, 30, 0}, {20, 20, 0}},
                                {4, 4})},
                           kFrame)}),
            1);
  Project.ActiveMap = 1;
  struct Case {
    int32_t Record;
    bool Ok;
    int32_t Index;
    std::string Code;
    int32_t Loc;
  };
  const Case cases[] = {{1, true, 0, "12345678", 1}, {1, false, 2, "12345678", 1}, {2, true, 2, "87654321", 9},
                        {1, true, 2, "11112222", 3}};
  size_t asked = 0;
  for (const Case& c : cases) {
    const std::string code = c.Record == 2 ? "87654321" : c.Code;
    AnswerCode(code, c.Index, c.Ok ? ui::mrOk : ui::mrCancel);
    Project.ActiveObject = c.Record;
    RedrawState = 1;
    ToolsForm->ToolButtonChangeCodeClick();
    EXPECT_EQ(RedrawState, 0);
    ISFFile* sf = Project.ElProject[1].SFFile;
    ASSERT_TRUE(sf->GetNumbObject(c.Record));
    EXPECT_EQ(std::string(sf->GetCharCode()), c.Code);
    EXPECT_EQ(sf->GetLoc(), c.Loc);
    EXPECT_EQ(Asked("modal", "Код объекта и лок."), ++asked);
  }
  CloseAllMapFiles();
  Project.Count = 0;
}

// Union of maps asks for the new file only when more than one map is open.
TEST_F(PaletteTest, UnionOfMapsNeedsTwoMaps) {
  const std::string a = WriteMap("a.sf", {Obj("30000000", '3', Box(200, 100, 300, 200))}, kFrame);
  const std::string b = WriteMap("b.sf", {Obj("30000000", '3', Box(200, 300, 300, 400))}, kFrame);
  ASSERT_EQ(Open({a}), 1);
  ToolsForm->ToolButtonUnionMapsClick();
  EXPECT_EQ(Asked("save"), 0u);
  ASSERT_EQ(Open({a, b}), 2);
  answers_.AnswerSave(Path("u.sf"));
  ToolsForm->ToolButtonUnionMapsClick();
  EXPECT_EQ(Asked("save"), 1u);
  EXPECT_TRUE(sys::FileExists(Path("u.sf")));
}

namespace {

// The main window over one sheet, with the palette opened by "Ed" on its
// user tab; the palette's buttons pressed with the mouse.
class PaletteCopiesTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    FirstTick = false;
    OpenWithView({WriteMap("m.sf", {Obj("21110000", '2', {{50, 450, 0}, {450, 450, 0}})}, kFrame)}, 0.5);
    ASSERT_EQ(Project.Count, 1);
    KeepCode("21130000", 1);
  }
  void TearDown() override {
    for (bool* f : {&CreateMode, &CreatingLine, &VertexCaptureOn}) *f = false;
    EditLine->ClearAll();
    MouseToolsTest::TearDown();
  }
  static void Press(TToolButton& B) {
    ui::SendMouseDown(B, ui::MouseButton::Left, 5, 5);
    ui::SendMouseUp(B, ui::MouseButton::Left, 5, 5);
  }
  // The button as the palette draws it.
  static std::vector<gdi::Color> Look(const TToolButton& B) {
    gdi::Bitmap bmp(1, 1);
    EXPECT_TRUE(ToolsForm->RenderTo(bmp));
    int x = 0, y = 0, fx = 0, fy = 0;
    B.ClientToScreen(x, y);
    ToolsForm->ClientToScreen(fx, fy);
    std::vector<gdi::Color> r;
    for (int j = 0; j < B.Height(); ++j)
      for (int i = 0; i < B.Width(); ++i) r.push_back(bmp.Pixel(x - fx + i, y - fy + j));
    return r;
  }
  int Written() {
    int n = 0;
    while (Exists(n + 1)) ++n;
    return n;
  }
};

}  // namespace

// A line is being created from the copy of "Создать" on the user tab when
// another copied tool is clicked. A copied tool releases every other tool,
// buttons and copies, and the modes follow at the next tick; a copy of a
// button of the base tab that acts at once (close the line, capture points)
// leaves "Создать" down and creation on, as it does beside it, the line
// closed and written, or kept. Closed and opened again with "Ed", the
// palette shows "Создать" as creation stands, and the map's clicks follow.
TEST_F(PaletteCopiesTest, CopiedToolLeavesButtonsAndModesAgreeing) {
  struct Case {
    int32_t Bar, Number;
    const char* Copy;
    bool* Mode;     // the mode of the clicked copy's source, if it has one
    bool Creating;  // creation on after the copy's click
    int Written;    // objects written by the copy's click
    int Points;     // the points of the line left in hand
  };
  const Case cases[] = {{5, 1, "ToolButtonBrushRastrUser", &BrushRastrMode, false, 0, 0},
                        {1, 10, "ToolButtonLockUser", nullptr, true, 1, 0},
                        {1, 11, "ToolButtonZaxvUser", nullptr, true, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Copy);
    ToolsForm->ToolButtonUserClear->Click();
    ASSERT_TRUE(ToolsForm->AddUserButton(c.Bar, c.Number));
    ASSERT_TRUE(ToolsForm->AddUserButton(1, 1));
    form_->SpeedButtonTools->Click();
    ASSERT_TRUE(ToolsForm->Visible());
    ToolsForm->PageControl1->SetActivePageIndex(5);
    TToolButton& create = *Tool("ToolButtonCreateUser");
    TToolButton& copy = *Tool(c.Copy);
    const std::vector<gdi::Color> up = Look(create);
    const int before = Written();

    Press(create);
    Tick();
    ASSERT_TRUE(CreateMode);
    ASSERT_TRUE(Tool("ToolButtonCreate")->Down());
    const std::vector<gdi::Color> pressed = Look(create);
    ASSERT_NE(pressed, up);
    ClickAt(100, 100);
    ClickAt(200, 200);
    ClickAt(300, 100);
    ASSERT_TRUE(CreatingLine);

    Press(copy);
    Tick();
    EXPECT_EQ(Written() - before, c.Written);
    EXPECT_EQ(EditLine->CountPoints(), c.Points);
    for (TToolButton* b : {&create, Tool("ToolButtonCreate")}) EXPECT_EQ(b->Down(), c.Creating) << b->Name;
    EXPECT_EQ(CreateMode, c.Creating);
    if (c.Mode != nullptr) {
      EXPECT_TRUE(copy.Down());
      EXPECT_TRUE(*c.Mode);
    }
    // Closed as the window manager closes it, and opened again with "Ed".
    ToolsForm->Close();
    ASSERT_FALSE(ToolsForm->Visible());
    form_->SpeedButtonTools->Click();
    Tick();
    EXPECT_EQ(Look(create), c.Creating ? pressed : up);
    EXPECT_EQ(CreateMode, c.Creating);
    // A click on the map starts a line, or goes on with the one kept, only
    // while creation is on.
    ClickAt(250, 250);
    EXPECT_EQ(EditLine->CountPoints(), c.Points + (c.Creating ? 1 : 0));

    // Every tool let go, the line given up, for the next case.
    CreatingLine = false;
    EditLine->ClearAll();
    ToolsChanged = 1;
    Tick();
    ASSERT_FALSE(CreateMode || BrushRastrMode);
    ToolsForm->Close();
  }
}
