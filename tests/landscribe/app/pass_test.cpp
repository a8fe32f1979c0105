// What happens beneath a drawing pass: an abort keeps what was drawn, a
// redraw or a resize asked for meanwhile waits for the pass instead of
// nesting one, and a close confirmed meanwhile lets the pass unwind first.
// Also the start-up step and the main window's classification.
#include "landscribe/mapstore/ExchangeForms.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/app/SF_Form.h"
#include "map_window_fixture.h"
#include "platform/sys/file.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"
#include "platform/ui/ui_test_app.h"
#include "command_guard.h"

using namespace mwtest;

namespace {

constexpr gdi::Color kRed = 0x0000FF, kGrey = kMapBackground;
const TFrame kPassFrame{0, 0, 500, 1000};

class PassTest : public MapWindowTest {
 protected:
  void SetUp() override {
    MapWindowTest::SetUp();
    AddStyle("30000000", 3, "x 0 3 2 255 Solid 1 255 Solid");
    // Map i has its square at easting 100 + 300 (i - 1).
    for (int i = 1; i <= 3; ++i) {
      const double y = 100 + 300 * (i - 1);
      files_.push_back(
          WriteMap("m" + std::to_string(i) + ".sf", {Obj("30000000", '3', Box(200, y, 300, y + 100))}, kPassFrame));
    }
    ASSERT_EQ(Open(files_), 3);
    ClearBackBuffer();
  }
  void TearDown() override {
    OnPassMessages = nullptr;
    MapWindowTest::TearDown();
  }
  // Whether the square of map i is in the picture.
  static bool Drawn(int i) { return Px(int(10 + (150 + 300 * (i - 1)) * 0.999), int(10 + 250 * 0.998)) == kRed; }

  // The main window, made after the folders of the test are set: its
  // creation sets the program's own, which are put back.
  TSF_Form* MakeForm() {
    uitest::App();
    auto* form = new TSF_Form;
    // The tests tick the heartbeat themselves; a real tick arriving while a
    // busy machine is slow would add a second clock step.
    form->TimerMig.SetEnabled(false);
    ExeDir = dir_ + "/";
    IniDir = dir_ + "/Ini";
    ExeName = "Landscribe";
    MainClassifier = classif_.get();
    return form;
  }
  static void DropForm(TSF_Form* form) {
    delete form;
    FirstTick = true;
    ClosingFlag = false;
  }

  std::vector<std::string> files_;
};

}  // namespace

// A pass stopped after the last opened map keeps that map in the picture,
// still records its view and leaves the busy state.
TEST_F(PassTest, AbortKeepsThePictureAndPushesTheView) {
  int calls = 0;
  OnPassMessages = [&] {
    // Before map 3, its object, then before map 2: stop there.
    if (++calls == 3) AbortRequested = true;
  };
  const int32_t views = Project.KoefBackBuf.Current;
  RedrawMap();
  EXPECT_TRUE(Drawn(3));
  EXPECT_FALSE(Drawn(2));
  EXPECT_FALSE(Drawn(1));
  EXPECT_EQ(Project.KoefBackBuf.Current, std::min(views + 1, 5));
  EXPECT_FALSE(DrawBusy);
  EXPECT_FALSE(AbortRequested);
  EXPECT_EQ(RedrawState, 1);
}

// A redraw, a scroll and a new window size asked for beneath a pass nest no
// second pass and leave the buffer being drawn alone; the size is taken
// once the pass has unwound and the redraw is left to the next tick.
TEST_F(PassTest, RedrawAndResizeBeneathAPassWaitForIt) {
  int depth = 0, maxDepth = 0, calls = 0;
  int widthBeneath = 0;
  OnPassMessages = [&] {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    if (++calls == 1) {
      RedrawMap();
      ScrollMapBy(10, 0);
      EXPECT_FALSE(ResizeViewBuffers(600, 400));  // beneath a pass: taken once it has unwound
      widthBeneath = BackBuffer->Width();
    }
    --depth;
  };
  RedrawMap();
  EXPECT_EQ(maxDepth, 1);
  EXPECT_EQ(widthBeneath, 2040);
  EXPECT_EQ(ViewWidth, 600);
  EXPECT_EQ(BackBuffer->Width(), 1200);
  EXPECT_EQ(BackBuffer->Height(), 800);
  EXPECT_EQ(BufOffsetX, 300);
  EXPECT_EQ(RedrawState, 0);
  EXPECT_FALSE(DrawBusy);
  OnPassMessages = nullptr;
  RedrawMap();
  EXPECT_EQ(RedrawState, 1);
}

// Closing during a pass asks; Cancel leaves the pass running, OK stops it
// and closes only after it has unwound.
TEST_F(PassTest, CloseDuringAPassWaitsForItToUnwind) {
  auto* form = MakeForm();
  bool canCancel = true, canOk = true, closedBeneath = true;
  int calls = 0;
  OnPassMessages = [&] {
    ++calls;
    if (calls == 1) {
      answers_.AnswerMessage(2);
      form->FormCloseQuery(canCancel);
      EXPECT_FALSE(AbortRequested);
    } else if (calls == 2) {
      answers_.AnswerMessage(1);
      form->FormCloseQuery(canOk);
      closedBeneath = ClosingFlag;
    }
  };
  RedrawMap();
  EXPECT_FALSE(canCancel);
  EXPECT_FALSE(canOk);
  EXPECT_FALSE(closedBeneath);
  EXPECT_EQ(calls, 2);  // the pass stopped at its next message point
  ASSERT_EQ(answers_.Questions().size(), 2u);
  EXPECT_EQ(answers_.Questions()[0].text, kCloseDuringPassText);
  for (int i = 0; i < 20 && !ClosingFlag; ++i) ui::ProcessMessages();
  EXPECT_TRUE(ClosingFlag);
  DropForm(form);
}

// The start-up step restores the workspace when no command-line name
// exists; a malformed classification leaves an empty one.
TEST_F(PassTest, StartUpRestoresTheWorkspaceWithoutNames) {
  ASSERT_TRUE(ZoomToRect(TZoomButton::Left, TRect{300, 200, 300, 200}, true));
  const double k = KtekB;
  ASSERT_TRUE(SaveWorkspace());
  for (int32_t i = 1; i <= Project.Count; ++i) Project.ElProject[i].SFFile->Close();
  Project.Count = 0;
  auto* form = MakeForm();
  CommandLineParams = {Path("none.sf")};
  form->StartUp();
  EXPECT_EQ(Project.Count, 3);
  EXPECT_EQ(KtekB, k);
  EXPECT_FALSE(FirstTick);
  CommandLineParams.clear();
  DropForm(form);

  TZClassification z;
  ASSERT_TRUE(sys::WriteWholeFile(Path("main_RSC.cls"), std::string("\x01\x02garbage", 9)));
  LoadMainClassification(z, Path("main_RSC.cls"));
  LoadMainClassification(z, Path("absent.cls"));
  EXPECT_EQ(z.Features().Count(), 0);
}

// The File menu shows the two exchange windows modally; the start-up step
// takes both items away.
TEST_F(PassTest, ExchangeItemsShowTheirWindowsUntilStartUp) {
  auto* form = MakeForm();
  FormConvToObm = new TFormConvToObm;
  Form_Sp_SXF = new TForm_Sp_SXF;
  ui::MenuItem* file = form->MainMenu1->Items().Find(" &Файл ");
  ASSERT_NE(file, nullptr);
  const int items = file->Count();
  ui::ScriptedInteraction si;
  si.AnswerModal(ui::mrOk);
  si.AnswerModal(ui::mrOk);
  ASSERT_NE(file->Find("Конвертировать в обменный"), nullptr);
  ASSERT_NE(file->Find("Конвертировать из обменного в SXF"), nullptr);
  file->Find("Конвертировать в обменный")->Click();
  file->Find("Конвертировать из обменного в SXF")->Click();
  ASSERT_EQ(si.Questions().size(), 2u);
  EXPECT_EQ(si.Questions()[0].caption, "Преобразование в обменный формат");
  EXPECT_EQ(si.Questions()[1].caption, "Конвертирование Spatial --> SXF");
  form->StartUp();
  EXPECT_EQ(file->Count(), items - 2);
  EXPECT_EQ(file->Find("Конвертировать в обменный"), nullptr);
  EXPECT_EQ(file->Find("Конвертировать из обменного в SXF"), nullptr);
  delete Form_Sp_SXF;
  Form_Sp_SXF = nullptr;
  delete FormConvToObm;
  FormConvToObm = nullptr;
  DropForm(form);
}

// The heartbeat shows a pass's picture every fifth tick (250 ms), the first
// copy 250 ms after the pass began; a resize with no map open keeps its
// redraw pending, and it follows at the next tick once a map is open.
TEST_F(PassTest, HeartbeatCopiesEveryFifthTickAndRedrawsAfterAResize) {
  auto* form = MakeForm();
  FirstTick = false;
  std::vector<int64_t> copies;
  bool ticked = false;
  OnPassMessages = [&] {
    if (ticked) return;
    ticked = true;
    int64_t last = LastCopyTime;
    for (int i = 1; i <= 10; ++i) {
      form->TimerMigTimer();
      if (LastCopyTime != last) copies.push_back(i);
      last = LastCopyTime;
    }
  };
  RedrawMap();
  EXPECT_EQ(copies, (std::vector<int64_t>{5, 10}));
  OnPassMessages = nullptr;

  EXPECT_TRUE(CloseAllMaps());
  ResizeRedrawPending = true;
  for (int i = 0; i < 10; ++i) form->TimerMigTimer();
  EXPECT_TRUE(ResizeRedrawPending);
  ASSERT_EQ(Open(files_), 3);
  const int32_t afterOpen = Project.KoefBackBuf.Current;
  form->TimerMigTimer();
  EXPECT_FALSE(ResizeRedrawPending);
  EXPECT_EQ(Project.KoefBackBuf.Current, std::min(afterOpen + 1, 5));
  DropForm(form);
}

// A scroll-bar step moves the view by the step's plane distance once the
// scroll ends: east for the horizontal bar, south for the vertical one.
TEST_F(PassTest, ScrollBarsShiftTheView) {
  auto* form = MakeForm();
  ASSERT_EQ(Open(files_), 3);
  ASSERT_TRUE(ZoomToRect(TZoomButton::Left, TRect{300, 200, 300, 200}, true));
  ASSERT_GT(form->ScrollBarH->PageSize(), 0);
  // The transform is a packed record: its values are copied out to compare.
  const auto c = [] { return double(Project.KoefGaussScr.c); };
  const auto f = [] { return double(Project.KoefGaussScr.f); };
  const double c0 = c();
  const int32_t h = ScrollPosH;
  form->ScrollBarH->Scroll(ui::ScrollCode::LineDown);
  EXPECT_EQ(c(), c0);  // nothing until the scroll ends
  form->ScrollBarH->Scroll(ui::ScrollCode::EndScroll);
  const int32_t steps = ScrollPosH - h;
  ASSERT_GT(steps, 0);
  EXPECT_NEAR(c0 - c(), steps * ScrollUnit * KtekB, 1.0);
  const double c1 = c(), f1 = f();
  form->ScrollBarV->Scroll(ui::ScrollCode::LineDown);
  form->ScrollBarV->Scroll(ui::ScrollCode::EndScroll);
  EXPECT_LT(f(), f1);
  EXPECT_EQ(c(), c1);
  DropForm(form);
}

// A save chosen on closing that fails keeps the maps open with their edits
// and refuses the close; declining the save closes.
TEST_F(PassTest, AFailedSaveKeepsTheMapsOpen) {
  auto* form = MakeForm();
  WorkOnCopy = true;
  ASSERT_EQ(Open({files_[0]}), 1);
  ISFFile* sf = Project.ElProject[1].SFFile;
  ASSERT_TRUE(testguard::AsCommand([&] { return sf->GetNumbObject(1) && sf->SetAttribLine("9:edited/"); }));
  ASSERT_TRUE(sf->GetChanged());
  // The map's own file becomes a folder: saving onto it fails.
  ASSERT_TRUE(sys::DeleteFile(files_[0]));
  ASSERT_TRUE(sys::CreateDir(files_[0]));
  // "Сохранить" in the prompt "Запись", on closing and on closing the maps.
  answers_.AnswerModal(ui::mrOk);
  answers_.AnswerModal(ui::mrOk);
  bool can = true;
  form->FormCloseQuery(can);
  EXPECT_FALSE(can);
  EXPECT_FALSE(CloseAllMaps());
  EXPECT_EQ(Project.Count, 1);
  EXPECT_TRUE(Project.ElProject[1].SFFile->GetChanged());
  // "Не сохранять".
  answers_.AnswerModal(kSaveAnswerDiscard);
  answers_.AnswerModal(kSaveAnswerDiscard);
  form->FormCloseQuery(can);
  EXPECT_TRUE(can);
  EXPECT_TRUE(CloseAllMaps());
  EXPECT_EQ(Asked("modal", "Запись"), 4u);
  EXPECT_EQ(Project.Count, 0);
  ASSERT_TRUE(sys::RemoveDir(files_[0]));
  DropForm(form);
}
