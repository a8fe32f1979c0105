// Undo and redo of every step the map window records (an object created,
// changed, deleted, two replaced by one) give back maps that read exactly
// as before: codes, localisations, attributes, points and heights. Driven
// by synthetic mouse events (1 pixel per metre).
#include <sstream>

#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/EditHeights.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/pick/Pickers.h"
#include "file_steps.h"
#include "mouse_tools_fixture.h"

namespace mwtest {
namespace {

class UndoRedoTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    std::vector<TSfRawObject> objs;
    objs.push_back(Obj("31110000", '3', Box(50, 50, 250, 250), {}, "141:5/"));  // 1
    objs.push_back(Obj("21110000", '2', {{300, 50, 0}, {300, 200, 0}}));         // 2
    objs.push_back(Obj("21110000", '2', {{300, 230, 0}, {300, 400, 0}}, {}, "9:a/"));  // 3: 30 beyond 2's end
    objs.push_back(Obj("11110000", '1', {{400, 450, 0}}));                       // 4
    TSfRawObject h = Obj("21120000", '2', {{450, 50, 7}, {450, 150, 9}});
    h.Dimension = 3;
    objs.push_back(h);  // 5: with heights
    OpenWithView({WriteMap("u.sf", objs, TFrame{0, 0, 500, 500})}, 1.0);
    KeepCode("21130000", 1);
  }
  void TearDown() override {
    for (bool* f : {&CreateMode, &RedMode, &DelMode, &UnionMode, &CreatingLine, &VertexCaptureOn, &InsertPointsOn})
      *f = false;
    EditLine->ClearAll();
    EditHeights.Clear();
    MouseToolsTest::TearDown();
  }
  // The whole map as text: every undeleted record with what it holds.
  std::string State() {
    std::ostringstream s;
    s.precision(17);
    for (int rec = 1; rec <= 30; ++rec) {
      if (!Map()->GetNumbObject(rec)) continue;
      std::string attr;
      if (!GetAttribLineStr(Map(), attr)) attr.clear();  // a record without attributes shows none
      s << rec << " " << Map()->GetCharCode() << " " << Map()->GetLoc() << " [" << attr << "] d"
        << Map()->GetMetricDimension();
      TObjGeom g;
      EXPECT_TRUE(g.Read(Map()));
      for (int k = 1; k <= g.Metric.CountPoly(); ++k) s << " |" << g.Metric.GetArrCountVal(k);
      for (int i = 1; i <= g.Metric.CountPoints(); ++i) {
        const TPointDouble p = g.Metric.GetMetricVal(i);
        s << " " << p.X << "," << p.Y;
        if (g.Is3D) s << "," << g.Metric3D.GetMetricVal(i).Z;
      }
      s << "\n";
    }
    return s.str();
  }
};

TEST_F(UndoRedoTest, EveryKindGivesBackTheMapAsItWas) {
  std::vector<std::string> states{State()};
  // 1: a line created.
  CreateMode = true;
  ClickAt(20, 20);
  ClickAt(40, 60);
  ClickAt(40, 60, ui::MouseButton::Right);
  CreateMode = false;
  states.push_back(State());
  // 2: the line with heights changed (a point inserted after its end).
  RedMode = true;
  ClickAt(450, 100);
  ASSERT_TRUE(VertexCaptureOn);
  int sx = 0, sy = 0;
  Screen(450, 148, sx, sy);
  Move(sx, sy);
  Click(sx, sy);
  ClickAt(470, 180);
  ClickAt(470, 180, ui::MouseButton::Right);
  RedMode = false;
  states.push_back(State());
  // 3: the point deleted.
  DelMode = true;
  answers_.AnswerMessage(ui::mrOk);
  ClickAt(400, 450);
  DelMode = false;
  states.push_back(State());
  // 4: two lines joined into one.
  UnionMode = true;
  ClickAt(300, 200);
  UnionMode = false;
  states.push_back(State());
  ASSERT_EQ(MapUnDo->fCnt, 4);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(MapUnDo->fUnDo[k].Func, k);
  for (size_t i = 1; i < states.size(); ++i) EXPECT_NE(states[i], states[i - 1]) << i;
  // Back step by step to the start, then forward again.
  for (int k = 4; k >= 1; --k) {
    ASSERT_TRUE(MapUnDo->UnDoFunc(1)) << k;
    EXPECT_EQ(State(), states[size_t(k - 1)]) << "undo of kind " << k;
  }
  EXPECT_FALSE(MapUnDo->UnDoFunc(1));
  for (int k = 1; k <= 4; ++k) {
    ASSERT_TRUE(MapUnDo->ReDoFunc(1)) << k;
    EXPECT_EQ(State(), states[size_t(k)]) << "redo of kind " << k;
  }
  EXPECT_FALSE(MapUnDo->ReDoFunc(1));
}

// Undo, redo and the edits that record steps run as commands over their map:
// one whose writes do not all go through puts the map back as it was, is
// told once, naming the map, and leaves the undo store as it was: no step
// for an edit that is not in the map, and a step that could not be redone
// still there to redo.
TEST_F(UndoRedoTest, AStepOrAnEditThatIsNotWrittenWholeLeavesTheMapAndTheStore) {
  const auto hole = [&] {
    CreateMode = CreateHoleMode = true;
    for (const TPointDouble& p : {TPointDouble{100, 100}, {100, 150}, {150, 150}, {150, 100}}) ClickAt(p.X, p.Y);
    ClickAt(150, 100, ui::MouseButton::Right);
    CreateMode = CreateHoleMode = CreatingLine = false;
  };
  const std::string plain = State();
  // Named with the work copy that refused and why.
  const std::string told = kObjectNotWrittenText + Project.ElProject[1].FileName + ": " +
                           ChangeFileExt(WorkCopyNames(Project.ElProject[1].FileName).SF, ".mf") +
                           " — нет места на диске";
  // A hole whose geometry the map cannot take: no hole, no step.
  {
    teststeps::TWritesRefused refused(".mf");
    hole();
  }
  EXPECT_EQ(State(), plain);
  EXPECT_EQ(Messages(told), 1u);
  EXPECT_EQ(MapUnDo->fCnt, 0);
  EXPECT_FALSE(MapUnDo->UnDoFunc(1));
  // Taken: the area of two parts (localisation 9), one step.
  hole();
  const std::string holed = State();
  ASSERT_NE(holed, plain);
  ASSERT_EQ(MapUnDo->fCnt, 1);
  ASSERT_TRUE(MapUnDo->UnDoFunc(1));
  ASSERT_EQ(State(), plain);
  // The redo writes the localisation, then the geometry, which is refused:
  // the map stays as the undo left it, not an area of one part marked as
  // one of several; the step is there to redo.
  const size_t asked = answers_.Questions().size();
  bool redone = true;
  {
    teststeps::TWritesRefused refused(".mf");
    redone = MapUnDo->ReDoFunc(1);
  }
  EXPECT_FALSE(redone);
  EXPECT_EQ(State(), plain);
  // Told once, naming the map and the file that refused.
  std::vector<std::string> messages;
  for (size_t i = asked; i < answers_.Questions().size(); ++i)
    if (answers_.Questions()[i].what == "message") messages.push_back(answers_.Questions()[i].text);
  ASSERT_EQ(messages.size(), 1u);
  const std::string notWritten = TMapGuard::kMapEditsNotWrittenText + Project.ElProject[1].FileName + ": ";
  EXPECT_EQ(messages[0].rfind(notWritten, 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find(".mf — "), std::string::npos) << messages[0];
  EXPECT_EQ(MapUnDo->fCnt, 1);
  EXPECT_EQ(MapUnDo->fCntCurr, 0);
  ASSERT_TRUE(MapUnDo->ReDoFunc(1));
  EXPECT_EQ(State(), holed);
  ASSERT_TRUE(MapUnDo->UnDoFunc(1));
  EXPECT_EQ(State(), plain);
}

}  // namespace
}  // namespace mwtest
