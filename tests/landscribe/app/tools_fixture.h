// The main window with the tool palette, the options window and the tool
// list, made for a test and driven by calling the heartbeat's tick: the
// window's own timer is stopped, so the clock grows by 50 only when a test
// ticks.
#pragma once
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapstore/UnDo.h"
#include "landscribe/app/Heartbeat.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/edit/CodeForm.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/flow/FlowInfo.h"
#include "landscribe/mapview/tools/AddToolsForm.h"
#include "landscribe/mapview/tools/BufZoneForm.h"
#include "landscribe/mapview/tools/ToolsForm.h"
#include "map_window_fixture.h"
#include "platform/ui/ui_test_app.h"

namespace mwtest {

class ToolsTest : public MapWindowTest {
 protected:
  void SetUp() override {
    MapWindowTest::SetUp();
    uitest::App();
    form_ = new TSF_Form;
    form_->TimerMig.SetEnabled(false);
    ExeDir = dir_ + "/";
    IniDir = dir_ + "/Ini";
    ExeName = "Landscribe";
    MainClassifier = classif_.get();
    SF_Form = form_;
    ToolsForm = new TToolsForm;
    OptionEditForm = new TOptionEditForm;
    AddToolsForm = new TAddToolsForm;
    BufZoneForm = new TBufZoneForm;
    CodeForm = new TCodeForm;
    ResetModes();
    MainClock = LastCopyTime = LastSaveCheckTime = LastAutosaveTime = 0;
    EditLine->ClearAll();
  }
  void TearDown() override {
    FreeWindows();
    NoCodeDialog = false;
    delete CodeForm;
    CodeForm = nullptr;
    delete BufZoneForm;
    BufZoneForm = nullptr;
    delete AddToolsForm;
    AddToolsForm = nullptr;
    delete OptionEditForm;
    OptionEditForm = nullptr;
    delete ToolsForm;
    ToolsForm = nullptr;
    SF_Form = nullptr;
    delete form_;
    FirstTick = true;
    ClosingFlag = false;
    ResetModes();
    MapWindowTest::TearDown();
  }
  static void ResetModes() {
    ToolsChanged = 1;
    for (bool* f : {&PanMode, &ZoomInMode, &ZoomOutMode, &DistanceMode, &InfoMode, &SelectMode, &FlowInfoMode,
                    &CreateMode, &CreateByListMode, &RedMode, &CopyPending, &CreatingLine, &VertexCaptureOn,
                    &InsertPointsOn, &FlowInfoModeWas, &CutMapMode, &HoleMapMode, &RastrCutMode, &AutosaveBusy,
                    &HeldKeyPending, &ResizeRedrawPending})
      *f = false;
  }
  // The first tick (the start-up step) and the second (the first poll).
  void StartTicks() {
    FirstTick = true;
    Tick(2);
  }
  void Tick(int N = 1) {
    for (int i = 0; i < N; ++i) form_->TimerMigTimer();
  }
  TToolButton* Tool(const char* Name) { return ToolsForm->Button(Name); }
  // Presses a palette button as the person does and lets the poll latch it.
  void Press(const char* Name) {
    Tool(Name)->Click();
    PollToolModes();
  }
  // The person's answers in the code dialog "Код объекта и лок.": the next
  // dialog answered with Code and the localisation item Index (0 point,
  // 1 line, 2 area, 3 caption); or the dialog's tick "Не показывать больше
  // это окно" with those fields, so that every new object takes them.
  void AnswerCode(const std::string& Code, int32_t Index, int Result = ui::mrOk) {
    answers_.AnswerModal(Result, [Code, Index](ui::Form& f) {
      auto& c = static_cast<TCodeForm&>(f);
      c.Edit1->SetText(Code);
      c.ComboBox1->SetItemIndex(Index);
    });
  }
  static void KeepCode(const std::string& Code, int32_t Index) {
    CodeForm->Edit1->SetText(Code);
    CodeForm->ComboBox1->SetItemIndex(Index);
    NoCodeDialog = true;
  }
  // Where the line tracer stands: a pixel marked visited by a trace of the
  // line, as a trace step leaves it; the pixels visited so far.
  static void MarkTrace() {
    ASSERT_NE(TraceChain, nullptr);
    TraceChain->ClearForNewTrace();
    ASSERT_TRUE(TraceChain->AddValueToIndex(TPoint{5, 7}));
    ASSERT_EQ(TraceVisited(), 1);
  }
  static int32_t TraceVisited() { return TraceChain != nullptr ? TraceChain->CountVisited() : -1; }

  TSF_Form* form_ = nullptr;
};

}  // namespace mwtest
