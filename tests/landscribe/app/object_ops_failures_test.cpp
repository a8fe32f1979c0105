// The object operations that replace objects when a write fails: each
// writes its results before it deletes or shortens a source, and a failed
// write (or a source that cannot be deleted) leaves the map as it was, with
// no half-written result. A map object that fails its N-th geometry write
// stands in for a full disk.
#include <algorithm>
#include <functional>
#include <memory>

#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/edit/ObjectOps.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/pick/Pickers.h"
#include "mouse_tools_fixture.h"
#include "platform/ui/interaction.h"

namespace mwtest {
namespace {

class TFailingSF : public TSFFile {
 public:
  int FailMetricAt = 0;  // the geometry write that fails, from 1; 0 none
  bool FailDelete = false;
  int Writes = 0;
  bool SetMetric(const TPointDouble* M, const int32_t* C, int32_t N) override {
    return ++Writes != FailMetricAt && TSFFile::SetMetric(M, C, N);
  }
  bool SetMetric3D(const TXYZ* M, const int32_t* C, int32_t N) override {
    return ++Writes != FailMetricAt && TSFFile::SetMetric3D(M, C, N);
  }
  bool DelNumbObject(int32_t NumbZap) override { return !FailDelete && TSFFile::DelNumbObject(NumbZap); }
};

class ObjectOpsFailuresTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    OpenWithView({Make("first.sf")}, 1.0);
    Project.ActiveMap = 1;
  }
  void TearDown() override {
    Restore();
    EditLine->ClearAll();
    MouseToolsTest::TearDown();
  }
  std::string Make(const std::string& Name) {
    std::vector<TSfRawObject> objs;
    objs.push_back(Obj("31110000", '3', Box(100, 100, 200, 200), {}, "141:5/"));            // 1
    objs.push_back(Obj("31120000", '3', Box(0, 140, 500, 160)));                            // 2: a strip across 1
    objs.push_back(Obj("31130000", '3', Box(150, 150, 300, 300)));                          // 3: overlaps 1
    objs.push_back(Obj("21110000", '2', {{150, 80, 0}, {150, 260, 0}}));                    // 4: across 1
    objs.push_back(Obj("21120000", '2', {{10, 10, 0}, {10, 50, 0}}));                       // 5
    objs.push_back(Obj("21120000", '2', {{10, 50, 0}, {10, 90, 0}}));                       // 6: continues 5
    objs.push_back(Obj("21130000", '2', {{400, 10, 0}, {400, 20, 0}, {400, 30, 0}, {400, 40, 0}}));  // 7
    std::vector<TXYZ> area = Box(300, 300, 450, 450);
    const std::vector<TXYZ> hole = Box(350, 350, 400, 400);
    area.insert(area.end(), hole.begin(), hole.end());
    objs.push_back(Obj("31140000", '9', area, {5, 5}));  // 8: with a hole
    return WriteMap(Name, objs, TFrame{0, 0, 500, 500});
  }
  // Map slot 1 becomes a failing map object over a fresh copy of the map.
  TFailingSF& Use(const std::string& Name) {
    Restore();
    orig_ = Project.ElProject[1].SFFile;
    orig_->Close();
    fail_ = std::make_unique<TFailingSF>();
    int32_t err = 0;
    EXPECT_TRUE(fail_->Open(Make(Name).c_str(), false, err));
    Project.ElProject[1].SFFile = fail_.get();
    return *fail_;
  }
  void Restore() {
    if (!fail_) return;
    fail_->Close();
    Project.ElProject[1].SFFile = orig_;
    int32_t err = 0;
    EXPECT_TRUE(orig_->Open(Path("first.sf").c_str(), false, err));
    fail_.reset();
  }
  // Every undeleted record with its points, as (record, X, Y) rows.
  std::vector<std::vector<double>> State() {
    std::vector<std::vector<double>> r;
    for (int rec = 1; rec <= 40; ++rec)
      if (Exists(rec))
        for (const TPointDouble& p : Points(rec)) r.push_back({double(rec), p.X, p.Y});
    return r;
  }
  ISFFile* orig_ = nullptr;
  std::unique_ptr<TFailingSF> fail_;
};

TEST_F(ObjectOpsFailuresTest, AFailedWriteLeavesTheMapAsItWas) {
  struct Case {
    const char* Name;
    std::function<bool()> Op;
    int Results;   // geometry writes of a successful run
    bool Deletes;  // a source is deleted after them
  };
  const Case cases[] = {
      {"subtraction into two pieces", [] { return SubtractAreaObjects(1, 1, 2); }, 2, true},
      {"union", [] { return UnionAreaObjects(1, 1, 3); }, 1, true},
      {"cut by a line", [] { return CutAreaByLineObject(1, 1, 4); }, 2, true},
      {"join", [] { return JoinLineObjects(1, 5, 6); }, 1, true},
      {"split", [] {
         Project.ActiveObject = 7;
         EditLine->Clear();
         EXPECT_TRUE(EditLine->AddEmptySubObj());
         for (double y : {10, 20, 30, 40}) EXPECT_TRUE(EditLine->AddPointToLastSubObj({400, y}));
         EXPECT_TRUE(EditLine->SetActiveVertex(2));
         return SplitActiveLineAtVertex();
       },
       2, false},
      {"reverse", [] {
         Project.ActiveObject = 7;
         return ReverseActiveObject();
       },
       1, false},
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      // It works, and writes that many geometries.
      TFailingSF& sf = Use("ok" + std::to_string(serial++) + ".sf");
      ASSERT_TRUE(c.Op());
      EXPECT_EQ(sf.Writes, c.Results);
    }
    // Each of its writes failing in turn, then the deletion of the source.
    for (int at = 1; at <= c.Results + (c.Deletes ? 1 : 0); ++at) {
      SCOPED_TRACE(at);
      TFailingSF& sf = Use(('f' + std::to_string(serial++)).append(".sf"));
      const auto before = State();
      if (at <= c.Results)
        sf.FailMetricAt = at;
      else
        sf.FailDelete = true;
      ui::ScriptedInteraction ui;
      EXPECT_FALSE(c.Op());
      // The person is told which map could not be written.
      const std::string told = kCantSaveObjectMapText + Project.ElProject[1].FileName;
      EXPECT_TRUE(std::any_of(ui.Questions().begin(), ui.Questions().end(),
                              [&](const ui::ScriptedInteraction::Asked& q) { return q.text == told; }));
      sf.FailMetricAt = 0;
      sf.FailDelete = false;
      EXPECT_EQ(State(), before);
    }
  }
}

// Writing an edit back: a failed write keeps the edit going (the line, the
// picked object) and changes nothing; the next write succeeds.
TEST_F(ObjectOpsFailuresTest, AFailedWriteBackKeepsTheEdit) {
  for (int hole : {0, 2}) {
    SCOPED_TRACE(hole);
    TFailingSF& sf = Use("edit" + std::to_string(hole) + ".sf");
    const auto before = State();
    Project.ActiveObject = hole ? 8 : 7;
    Project.ActiveHole = hole;
    ASSERT_TRUE(hole ? EditLineFromActiveHole(*EditLine) : EditLineFromActiveObject(*EditLine));
    VertexCaptureOn = true;
    EditLine->SetMetricVal(2, {EditLine->GetMetricVal(2).X + 5, EditLine->GetMetricVal(2).Y});
    sf.FailMetricAt = 1;
    EXPECT_FALSE(hole ? FinishEditedHole() : FinishEditedObject());
    EXPECT_TRUE(VertexCaptureOn);
    EXPECT_GT(EditLine->CountPoints(), 0);
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(hole ? FinishEditedHole() : FinishEditedObject());
    EXPECT_FALSE(VertexCaptureOn);
    EXPECT_NE(State(), before);
  }
  VertexCaptureOn = false;
}

// A spot height whose point cannot be written leaves no record behind and
// no undo step.
TEST_F(ObjectOpsFailuresTest, AFailedSpotHeightWritesNothing) {
  TFailingSF& sf = Use("height.sf");
  const auto before = State();
  sf.FailMetricAt = 1;
  MapUnDo->Clear();
  int sx = 0, sy = 0;
  Screen(480, 480, sx, sy);
  EXPECT_FALSE(CreateHeightPoint(sx, sy, SpotHeightCode, SpotHeightAttr, "0"));
  EXPECT_EQ(State(), before);
  EXPECT_EQ(MapUnDo->fCnt, 0);
}

// The delete tool records its undo step only for a delete that happened: a
// delete that fails is told, leaves the object, the store and its buttons
// as they were, and the step undone before can still be redone.
TEST_F(ObjectOpsFailuresTest, AFailedDeleteRecordsNoUndoStep) {
  TFailingSF& sf = Use("del.sf");
  Press("ToolButtonDel");
  ASSERT_TRUE(DelMode);
  answers_.AnswerMessage(ui::mrOk);  // "Удалить объект ?"
  ClickAt(10, 70);                   // line 6
  ASSERT_FALSE(Exists(6));
  ASSERT_EQ(MapUnDo->fCnt, 1);
  form_->sbUnDo->Click();
  ASSERT_TRUE(Exists(6));
  EXPECT_FALSE(form_->sbUnDo->Enabled());
  EXPECT_TRUE(form_->sbReDo->Enabled());
  sf.FailDelete = true;
  answers_.AnswerMessage(ui::mrOk);
  ClickAt(10, 30);  // line 5: its delete fails
  EXPECT_TRUE(Exists(5));
  EXPECT_EQ(Messages(kNotDeletedText + Project.ElProject[1].FileName), 1u);
  EXPECT_EQ(MapUnDo->fCnt, 1);
  EXPECT_EQ(MapUnDo->fCntCurr, 0);
  EXPECT_FALSE(form_->sbUnDo->Enabled());
  EXPECT_TRUE(form_->sbReDo->Enabled());
  sf.FailDelete = false;
  form_->sbReDo->Click();
  EXPECT_FALSE(Exists(6));
  EXPECT_TRUE(Exists(5));
  EXPECT_TRUE(form_->sbUnDo->Enabled());
  EXPECT_FALSE(form_->sbReDo->Enabled());
  DelMode = false;
}

}  // namespace
}  // namespace mwtest
