// The off-screen main window with the windows of its commands made for the
// test (find, copy, jump, new map, information, display settings) over two
// generated maps.
#pragma once
#include <sys/stat.h>

#include <fstream>

#include "landscribe/mapstore/ClassifierChecks.h"
#include "landscribe/app/commands/CommandHooks.h"
#include "landscribe/app/commands/KeyBindings.h"
#include "landscribe/app/commands/MainCommands.h"
#include "landscribe/app/commands/OutsidePrograms.h"
#include "landscribe/app/dialogs/FindForm.h"
#include "landscribe/app/dialogs/MainInfoForm.h"
#include "landscribe/app/dialogs/NewMapForm.h"
#include "landscribe/mapview/dialogs/SmallDialogs.h"
#include "landscribe/mapview/settings/DisplayForms.h"
#include "landscribe/mapview/settings/NavigatForm.h"
#include "mouse_tools_fixture.h"

namespace mwtest {

template <class T>
struct TFormScope {
  explicit TFormScope(T*& G) : Global(G) { Global = new T; }
  ~TFormScope() {
    delete Global;
    Global = nullptr;
  }
  T*& Global;
};

class CommandsTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    FirstTick = false;
    MainCommandHooks() = TMainCommandHooks{};
    MainCommandHooks().ShowObjectWindow = [this] {
      ++objectWindows_;
      return ui::mrCancel;
    };
    forms_.push_back(std::make_shared<TFormScope<TSF_Find_Form>>(SF_Find_Form));
    forms_.push_back(std::make_shared<TFormScope<TClipboardForm>>(ClipboardForm));
    forms_.push_back(std::make_shared<TFormScope<TGotoForm>>(GotoForm));
    forms_.push_back(std::make_shared<TFormScope<TNewMapForm>>(NewMapForm));
    forms_.push_back(std::make_shared<TFormScope<TMainInfoForm>>(MainInfoForm));
    forms_.push_back(std::make_shared<TFormScope<TCoordInfoForm>>(CoordInfoForm));
    forms_.push_back(std::make_shared<TFormScope<TNewObjMapForm>>(NewObjMapForm));
    forms_.push_back(std::make_shared<TFormScope<TVidForm>>(VidForm));
    forms_.push_back(std::make_shared<TFormScope<TForm_Sloi>>(Form_Sloi));
    forms_.push_back(std::make_shared<TFormScope<TNavigatForm>>(NavigatForm));
    forms_.push_back(std::make_shared<TFormScope<TRankOutForm>>(RankOutForm));
    for (auto& v : SavedViews) v.NoData = true;
    Project.KoefScreenPlace.NoData = true;
    SelectOnSearch = 0;
    ClearFoundObjects();
  }
  void TearDown() override {
    forms_.clear();
    MainCommandHooks() = TMainCommandHooks{};
    for (int i = 1; i <= 9; ++i) LayerVisible[i] = true;
    for (int k = 1; k <= 4; ++k) RankOrder[k] = k;
    NewObjectMap = 0;
    MouseToolsTest::TearDown();
  }
  // Two maps of 500 x 500 m side by side.
  void OpenTwo() {
    std::vector<TSfRawObject> a{Obj("61110000", '2', {{100, 100, 0}, {100, 400, 0}}),
                                Obj("11110000", '1', {{200, 200, 0}}),
                                Obj("61120000", '2', {{300, 100, 0}, {300, 400, 0}})};
    std::vector<TSfRawObject> b{Obj("31110000", '3', Box(100, 600, 300, 900)), Obj("61110000", '1', {{250, 700, 0}}),
                                Obj("41110000", '1', {{260, 710, 0}})};
    OpenWithView({WriteMap("a.sf", a, TFrame{0, 0, 500, 500}), WriteMap("b.sf", b, TFrame{0, 500, 500, 1000})}, 0.5);
    ASSERT_EQ(Project.Count, 2);
    ZoomFactor = KtekB / KisxB;
  }
  std::vector<std::pair<int, int>> Found() const {
    std::vector<std::pair<int, int>> r;
    for (int i = 1; i <= FoundObjects->Count(); ++i) r.push_back({FoundObjects->GetVal(i).X, FoundObjects->GetVal(i).Y});
    return r;
  }
  static bool SameView(const KoefAfType& A, const KoefAfType& B) { return std::memcmp(&A, &B, sizeof A) == 0; }
  // A stand-in for an outside program: writes its argument count and
  // arguments into Out.
  void StandIn(const std::string& Name, const std::string& Out) {
    const std::string path = ExeDir + Name;
    std::ofstream f(sys::ToSystemPath(path));
    f << "#!/bin/sh\necho \"$#|$1\" > '" << sys::ToSystemPath(Out) << ".tmp'\nmv '" << sys::ToSystemPath(Out)
      << ".tmp' '" << sys::ToSystemPath(Out) << "'\n";
    f.close();
    chmod(sys::ToSystemPath(path).c_str(), 0755);
  }
  // The stand-in's output, waited for (the program is not waited for).
  static std::string WaitFor(const std::string& Out) {
    for (int i = 0; i < 500; ++i) {
      std::ifstream f(sys::ToSystemPath(Out));
      std::string line;
      if (f && std::getline(f, line)) return line;
      usleep(10000);
    }
    return "(none)";
  }

  int objectWindows_ = 0;
  std::vector<std::shared_ptr<void>> forms_;
};

}  // namespace mwtest
