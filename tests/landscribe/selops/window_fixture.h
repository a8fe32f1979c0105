// The selected-objects window and its two dialogs over the generated maps,
// driven headless, with the map window's picture they redraw; controls are
// found by their captions.
#pragma once
#include <cstdlib>
#include <string>

#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/Navigation.h"
#include "landscribe/selops/window/ListViewForm.h"
#include "landscribe/selops/window/SelectQueryForm.h"
#include "landscribe/selops/window/SelectedWorkForm.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/ui_test_app.h"
#include "selops_fixture.h"

namespace seltest {

// The N-th control (0-based) whose caption, or label of a labelled edit,
// is Caption, anywhere below Root.
template <class T>
T* FindByCaption(ui::WinControl* Root, const std::string& Caption, int N = 0) {
  for (int i = 0; i < Root->ControlCount(); ++i) {
    ui::Control* c = Root->Controls(i);
    auto* le = dynamic_cast<ui::LabeledEdit*>(c);
    const std::string cap = le != nullptr ? le->LabelCaption() : c->Caption();
    if (T* t = dynamic_cast<T*>(c); t != nullptr && cap == Caption && N-- == 0) return t;
    if (auto* w = dynamic_cast<ui::WinControl*>(c)) {
      // Counts the matches below this control before going on.
      int below = 0;
      while (FindByCaption<T>(w, Caption, below) != nullptr) ++below;
      if (N < below) return FindByCaption<T>(w, Caption, N);
      N -= below;
    }
  }
  return nullptr;
}

class WindowTest : public SelTest {
 protected:
  void SetUp() override {
    uitest::App();
    SelTest::SetUp();
    SetSelectionView(nullptr);
    SelectQueryForm = new TSelectQueryForm;
    ListViewForm = new TListViewForm;
    SelectedWorkForm = new TSelectedWorkForm;
    w_ = SelectedWorkForm;
    // The map window's picture, which the operations redraw.
    EXPECT_TRUE(ResizeViewBuffers(400, 300));
  }
  void TearDown() override {
    delete SelectedWorkForm;
    SelectedWorkForm = nullptr;
    delete ListViewForm;
    ListViewForm = nullptr;
    delete SelectQueryForm;
    SelectQueryForm = nullptr;
    OnPassMessages = nullptr;
    MainClassifier = nullptr;
    ShowMainFormRequest = false;
    SelectInAreaMode = false;
    NewObjectMap = 0;
    SelCaptureInclusion = 1;
    SelLineWidth = 2;
    SelObjectColor = 0x8000FF;
    SelectOnSearch = 0;
    SelTest::TearDown();
  }
  template <class T = ui::Button>
  T* Ctl(const std::string& Caption, int N = 0) {
    T* t = FindByCaption<T>(w_, Caption, N);
    EXPECT_NE(t, nullptr) << Caption;
    return t;
  }
  void Press(const std::string& Caption) {
    if (auto* b = Ctl(Caption)) b->Click();
  }
  std::string Status() const { return w_->StatusBar1->SimpleText(); }
  // Counts the map window's drawing passes from here on: a pass lets window
  // messages run between the maps it draws, where it is seen.
  void CountPasses() {
    passes_ = 0;
    inPass_ = false;
    OnPassMessages = [this] {
      if (inPass_) return;
      inPass_ = true;
      AfterPass([this] {
        ++passes_;
        inPass_ = false;
      });
    };
  }
  static void SavePicture(const gdi::Bitmap& Bmp, const std::string& Name) {
    if (const char* dir = std::getenv("LS_UI_SCREENSHOT_DIR")) {
      EXPECT_TRUE(Bmp.SaveToPngFile(std::string(dir) + "/" + Name));
    }
  }
  TSelectedWorkForm* w_ = nullptr;
  int passes_ = 0;
  bool inPass_ = false;
};

}  // namespace seltest
