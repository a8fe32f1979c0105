// Every long operation of the selected-objects window stops where the person
// presses Esc in the window (the first look at the window's messages after
// the press), tells that it stopped instead of that it is done, and leaves
// no request behind for the next one. Edits tell how many objects they
// changed; lists, sums and a classification made of part of the maps are
// neither shown nor saved as the maps' own.
#include <functional>
#include <utility>
#include <vector>

#include "landscribe/selops/general/GeneralOps.h"
#include "platform/sys/file.h"
#include "platform/ui/synthetic.h"
#include "window_fixture.h"

namespace seltest {
namespace {

class StopTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    w_->Show();  // where the person presses Esc
  }
  void TearDown() override {
    OnSelMessages = nullptr;
    WindowTest::TearDown();
  }
  // Presses B with Esc sent to the window at the walk's first look at the
  // messages; the number of looks.
  int PressAndStop(ui::Button* B) {
    int looks = 0;
    OnSelMessages = [&] {
      if (++looks == 1) {
        EXPECT_TRUE(ui::SendKey(*w_, ui::VK_ESCAPE));
      }
    };
    B->Click();
    OnSelMessages = nullptr;
    return looks;
  }
  static bool StartsWith(const std::string& S, const std::string& P) { return S.rfind(P, 0) == 0; }
  // The points of record Rec of map Map as (X, Y) pairs.
  static std::vector<std::pair<double, double>> Points(int32_t Map, int32_t Rec) {
    std::vector<std::pair<double, double>> v;
    ISFFile* sf = Project.ElProject[Map].SFFile;
    TPolyMetric m;
    EXPECT_TRUE(sf->GetNumbObject(Rec) && GetObjMetric(sf, m));
    for (int32_t i = 1; i <= m.CountPoints(); ++i) v.push_back({m.GetMetricVal(i).X, m.GetMetricVal(i).Y});
    return v;
  }
  // Every record of both maps as its code, localisation, attributes and
  // points, to tell what an operation changed.
  static std::string Snapshot() {
    std::string s;
    for (int32_t n = 1; n <= Project.Count; ++n) {
      ISFFile* sf = Project.ElProject[n].SFFile;
      TPolyMetric m;
      if (sf == nullptr || !sf->Reset()) continue;
      while (sf->GetNextObject()) {
        std::string attr;
        (void)GetAttribLineStr(sf, attr);
        s += std::to_string(n) + ":" + std::to_string(sf->GetNumbZap()) + " " + sf->GetCharCode() + " " +
             std::to_string(sf->GetLoc()) + " " + attr;
        if (GetObjMetric(sf, m))
          for (int32_t i = 1; i <= m.CountPoints(); ++i)
            s.append(1, ' ').append(std::to_string(m.GetMetricVal(i).X)).append(1, ',').append(std::to_string(m.GetMetricVal(i).Y));
        s += "\n";
      }
    }
    return s;
  }
};

// Each row: what the person sets on the page, the button, and how the
// status then begins.
TEST_F(StopTest, EveryLongOperationStopsOnEscAndSaysSo) {
  const std::string edit = "Прервано: изменено объектов ", search = "Прервано: отобрано объектов ";
  struct Row {
    const char* Name;
    std::function<void()> Set;
    std::function<ui::Button*()> Button;
    std::string Status;  // the beginning of the status after the stop
    bool Unchanged;      // the maps are as before (nothing done before the stop)
  };
  const Row rows[] = {
      {"labels made from an attribute", [&] { w_->Labels.EditAttr->SetText("9"); },
       [&] { return w_->Labels.ButtonCreate; }, edit + "0", true},
      {"labels recoded by link", [&] { w_->Labels.RadioRecode->SetItemIndex(0); },
       [&] { return w_->Labels.ButtonRecode; }, edit, false},
      {"labels recoded by name", [&] { w_->Labels.RadioRecode->SetItemIndex(1); },
       [&] { return w_->Labels.ButtonRecode; }, edit + "0", true},
      {"labels of duplicate names", [] {}, [&] { return w_->Labels.ButtonSelectDup; }, search, true},
      {"caption lines thinned", [] {}, [&] { return w_->Labels.ButtonThin; }, edit, false},
      {"poly-labels converted", [] {}, [&] { return w_->Labels.ButtonConvert; }, edit, false},
      {"objects beyond the sheet frame", [&] { w_->Objects.Frame.EditMask->SetText("31120000"); },
       [&] { return w_->Objects.Frame.ButtonSelect; }, search, true},
      {"objects cut by the sheet frame", [&] { w_->Objects.Frame.EditMask->SetText("31120000"); },
       [&] { return w_->Objects.Frame.ButtonCut; }, edit + "0", true},
      {"objects pulled onto the sheet frame",
       [&] {
         w_->Objects.Frame.EditMask->SetText("31120000");
         Select({{kLine, 1}, {kArea, 1}});
       },
       [&] { return w_->Objects.Frame.ButtonExtend; }, edit + "0", true},
      {"buildings simplified", [] {}, [&] { return w_->Building.ButtonSimplify; }, edit + "0", true},
      {"hole points of the selected", [&] { Select({{kHoledArea, 1}, {2, 2}}); },
       [&] { return w_->Special.ButtonFindPoints; }, "Прервано: найдено ", true},
      {"multi-part areas repaired", [] {}, [&] { return w_->Special.ButtonRepair; }, edit + "0", true},
      {"multi-part lines split", [] {}, [&] { return w_->Special.ButtonSplit; }, edit + "0", true},
      {"computed values written", [] {}, [&] { return w_->Special.ButtonCompute; }, edit, false},
      {"holes cut by masks", [] {}, [&] { return w_->Holes.ButtonCut; }, edit + "0", true},
      {"objects made in holes", [] {}, [&] { return w_->Holes.ButtonCreate; }, edit + "0", true},
      {"holes collected", [] {}, [&] { return w_->Holes.ButtonCollect; }, edit + "0", true},
      {"objects shifted", [] {}, [&] { return w_->Objects.ButtonShift; }, edit + "1", false},
      {"objects thinned", [] {}, [&] { return w_->Objects.ButtonThin; }, edit + "0", true},
      {"objects densified", [] {}, [&] { return w_->Objects.ButtonDensify; }, edit, false},
      {"the list of codes", [] {}, [&] { return w_->General.ButtonCodes; }, edit + "0", true},
      {"the sum of areas", [] {}, [&] { return w_->General.ButtonArea; }, edit + "0", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    ClearSelection();
    r.Set();
    const std::string before = Snapshot();
    ListViewForm->Hide();
    EXPECT_EQ(PressAndStop(r.Button()), 1);
    EXPECT_TRUE(StartsWith(Status(), r.Status)) << Status();
    if (r.Unchanged) {
      EXPECT_EQ(Snapshot(), before);
    }
    EXPECT_FALSE(ListViewForm->Visible());  // no partial report shown as the maps'
    EXPECT_FALSE(SelOperationBusy());
    EXPECT_FALSE(SelStopRequested());
  }
}

// A stopped edit counts exactly what it changed: the shift stopped after
// its first object moved that one alone, and says 1; run to its end it
// moves the rest and is done.
TEST_F(StopTest, AStoppedShiftTellsTheObjectsItMoved) {
  w_->Objects.EditShiftRight->SetText("0");
  w_->Objects.EditShiftUp->SetText("10");
  const auto was = Points(1, kLine);
  ASSERT_EQ(PressAndStop(w_->Objects.ButtonShift), 1);
  EXPECT_EQ(Status(), "Прервано: изменено объектов 1");
  EXPECT_EQ(Points(1, kPoint).front().first, 510);  // the first object moved
  EXPECT_EQ(Points(1, kLine), was);                 // the second did not
  w_->Objects.ButtonShift->Click();
  EXPECT_EQ(Status(), " Выполнено");
  EXPECT_EQ(Points(1, kLine).front().first, was.front().first + 10);
}

// A classification built from part of the maps is not saved; the next one
// is, whole.
TEST_F(StopTest, AStoppedClassificationIsNotSaved) {
  ui::ScriptedInteraction si;
  si.AnswerSave(Path("c.cls"));
  ASSERT_EQ(PressAndStop(w_->General.ButtonCls), 1);
  EXPECT_EQ(Status(), "Прервано: изменено объектов 0");
  EXPECT_FALSE(sys::FileExists(Path("c.cls")));
  si.AnswerSave(Path("c.cls"));
  w_->General.ButtonCls->Click();
  EXPECT_TRUE(sys::FileExists(Path("c.cls")));
}

}  // namespace
}  // namespace seltest
