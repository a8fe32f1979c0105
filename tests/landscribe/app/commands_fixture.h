// The off-screen main window with the windows of its commands made for the
// test (find, the object window, copy, jump, new map, information, display
// settings) over two generated maps.
#pragma once
#include <sys/stat.h>

#include <fstream>

#include "landscribe/mapstore/ClassifierChecks.h"
#include "landscribe/app/commands/KeyBindings.h"
#include "landscribe/app/commands/MainCommands.h"
#include "landscribe/app/commands/OutsidePrograms.h"
#include "landscribe/app/dialogs/FindForm.h"
#include "landscribe/app/dialogs/MainInfoForm.h"
#include "landscribe/app/dialogs/NewMapForm.h"
#include "landscribe/mapview/dialogs/SmallDialogs.h"
#include "landscribe/mapview/settings/DisplayForms.h"
#include "landscribe/mapview/settings/NavigatForm.h"
#include "landscribe/selops/info/SFInfoFormNew.h"
#include "mouse_tools_fixture.h"

namespace mwtest {

class CommandsTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    FirstTick = false;
    MakeWindow(SF_Find_Form);
    MakeWindow(SFInfoFormNew);
    MakeWindow(ClipboardForm);
    MakeWindow(GotoForm);
    MakeWindow(NewMapForm);
    MakeWindow(MainInfoForm);
    MakeWindow(CoordInfoForm);
    MakeWindow(NewObjMapForm);
    MakeWindow(VidForm);
    MakeWindow(Form_Sloi);
    MakeWindow(NavigatForm);
    MakeWindow(RankOutForm);
    for (auto& v : SavedViews) v.NoData = true;
    Project.KoefScreenPlace.NoData = true;
    SelectOnSearch = 0;
    ClearFoundObjects();
  }
  void TearDown() override {
    FreeWindows();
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
  // The object window "Информация по объектам" as the person sees it when
  // it is shown: each row's (map, record) as its columns "Карта" and
  // "Запись" read, and its code column.
  struct TObjectRow {
    int Map, Rec;
    std::string Code;
    bool operator==(const TObjectRow& o) const { return Map == o.Map && Rec == o.Rec && Code == o.Code; }
  };
  static std::vector<TObjectRow> ObjectRows(ui::Form& F) {
    auto& w = static_cast<TSFInfoFormNew&>(F);
    std::vector<TObjectRow> r;
    for (int i = 0; i < w.ListObjects->Count(); ++i) {
      const ui::ListView& l = *w.ListObjects;
      r.push_back({std::stoi(l.CellText(i, 2)), std::stoi(l.CellText(i, 1)), l.CellText(i, 3)});
    }
    return r;
  }
  // The person closes the next object window with Result; Rows gets what
  // its list showed.
  void AnswerObjectWindow(std::vector<TObjectRow>* Rows = nullptr, int Result = ui::mrCancel) {
    answers_.AnswerModal(Result, [Rows](ui::Form& f) {
      EXPECT_EQ(&f, SFInfoFormNew);
      if (Rows != nullptr) *Rows = ObjectRows(f);
    });
  }
  size_t ObjectWindows() const { return Asked("modal", "Информация по объектам"); }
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

};

}  // namespace mwtest
