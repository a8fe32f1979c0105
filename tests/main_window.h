// The program's main window made for a test of a subsystem, so that its
// keys, and the seams that reach it, run as in the program: keys are sent
// to it as the person presses them. Its heartbeat is stopped; the paths and
// the classification the test set up are kept.
#pragma once
#include <cstdint>
#include <string>

#include "landscribe/app/SF_Form.h"
#include "landscribe/mapstore/Workspace.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/ui/synthetic.h"
#include "platform/ui/ui_test_app.h"

namespace mainwin {

class TMainWindow {
 public:
  TMainWindow() {
    uitest::App();
    const std::string exeDir = ExeDir, iniDir = IniDir, exeName = ExeName;
    TZClassification* classifier = MainClassifier;
    form_ = new TSF_Form;
    form_->TimerMig.SetEnabled(false);
    ExeDir = exeDir;
    IniDir = iniDir;
    ExeName = exeName;
    if (classifier != nullptr) MainClassifier = classifier;
    SF_Form = form_;
  }
  ~TMainWindow() {
    // A classification the test put in place after the window was made
    // stays; the window's own goes with it.
    TZClassification* classifier = MainClassifier;
    const bool own = classifier == &form_->ZClassification1;
    SF_Form = nullptr;
    delete form_;
    ClosingFlag = false;
    if (!own) MainClassifier = classifier;
  }
  TMainWindow(const TMainWindow&) = delete;
  TMainWindow& operator=(const TMainWindow&) = delete;

  TSF_Form& Form() { return *form_; }
  // A key pressed and released over the window.
  bool Key(uint16_t Vk, ui::Shift Shift = 0) { return ui::SendKey(*form_, Vk, Shift); }

 private:
  TSF_Form* form_ = nullptr;
};

}  // namespace mainwin
