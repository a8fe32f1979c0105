// Drawing and editing in the map window when the map refuses the write: the
// person is told which map, no object is left half made, and what was
// drawn stays (for Esc) instead of passing for a written object. A map
// object that fails its geometry writes stands in for a full disk.
#include <functional>
#include <memory>

#include "landscribe/app/mouse_tools_fixture.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/Tools.h"
#include "platform/ui/interaction.h"

namespace mwtest {
namespace {

class TRefusingSF : public TSFFile {
 public:
  bool Refuse = false;
  bool SetMetric(const TPointDouble* M, const int32_t* C, int32_t N) override {
    return !Refuse && TSFFile::SetMetric(M, C, N);
  }
  bool SetMetric3D(const TXYZ* M, const int32_t* C, int32_t N) override {
    return !Refuse && TSFFile::SetMetric3D(M, C, N);
  }
};

class EditFailuresTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    std::vector<TSfRawObject> objs;
    objs.push_back(Obj("21130000", '2', {{400, 10, 0}, {400, 20, 0}, {400, 30, 0}, {400, 40, 0}}));  // 1
    std::vector<TXYZ> area = Box(300, 300, 450, 450);
    objs.push_back(Obj("31140000", '3', area));  // 2
    OpenWithView({WriteMap("first.sf", objs, TFrame{0, 0, 500, 500})}, 1.0);
    Project.ActiveMap = 1;
    // Map slot 1 becomes the refusing map object over the same file.
    orig_ = Project.ElProject[1].SFFile;
    orig_->Close();
    sf_ = std::make_unique<TRefusingSF>();
    int32_t err = 0;
    ASSERT_TRUE(sf_->Open(Path("first.sf").c_str(), false, err));
    Project.ElProject[1].SFFile = sf_.get();
    KeepCode("21110000", 1);
  }
  void TearDown() override {
    for (bool* f : {&CreateMode, &RedMode, &CreatingLine, &VertexCaptureOn, &InsertPointsOn, &NoCodeDialog})
      *f = false;
    EditLine->ClearAll();
    sf_->Close();
    Project.ElProject[1].SFFile = orig_;
    int32_t err = 0;
    (void)!orig_->Open(Path("first.sf").c_str(), false, err);
    MouseToolsTest::TearDown();
  }
  int Records() {
    int n = 0;
    while (Exists(n + 1)) ++n;
    return n;
  }
  std::vector<std::pair<double, double>> Xy(int Rec) {
    std::vector<std::pair<double, double>> v;
    for (const TPointDouble& p : Points(Rec)) v.push_back({p.X, p.Y});
    return v;
  }
  std::string Told() const { return kObjectNotWrittenText + Project.ElProject[1].FileName; }
  // Object 1 taken into the edit line, one vertex moved.
  void StartEdit() {
    RedMode = true;
    Project.ActiveObject = 1;
    ASSERT_TRUE(EditLineFromActiveObject(*EditLine));
    VertexCaptureOn = true;
    EditLine->SetMetricVal(2, {EditLine->GetMetricVal(2).X + 5, EditLine->GetMetricVal(2).Y});
  }
  ISFFile* orig_ = nullptr;
  std::unique_ptr<TRefusingSF> sf_;
};

TEST_F(EditFailuresTest, ARefusedWriteIsToldAndNothingPassesForDone) {
  struct Case {
    const char* Name;
    std::function<void()> Act;
    std::function<void()> Kept;  // what stays for the person after the message
  };
  const Case cases[] = {
      {"a new line ended by the right button",
       [this] {
         CreateMode = true;
         ClickAt(10, 10);
         ClickAt(10, 40);
         ClickAt(10, 40, ui::MouseButton::Right);
       },
       [] {
         EXPECT_TRUE(CreatingLine);
         EXPECT_EQ(EditLine->CountPoints(), 2);
       }},
      {"an edited object ended by the right button",
       [this] {
         StartEdit();
         ClickAt(10, 10, ui::MouseButton::Right);
       },
       [] {
         EXPECT_TRUE(VertexCaptureOn);
         EXPECT_GT(EditLine->CountPoints(), 0);
       }},
      {"an edited object when the tools are released",
       [this] {
         StartEdit();
         ReleaseToolButtons();
       },
       [] { EXPECT_GT(EditLine->CountPoints(), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const int before = Records();
    const auto line1 = Xy(1);
    const size_t told = Messages(Told());
    sf_->Refuse = true;
    c.Act();
    sf_->Refuse = false;
    EXPECT_EQ(Messages(Told()), told + 1);
    c.Kept();
    EXPECT_EQ(Records(), before);
    EXPECT_EQ(Xy(1), line1);
    for (bool* f : {&CreateMode, &RedMode, &CreatingLine, &VertexCaptureOn, &InsertPointsOn}) *f = false;
    EditLine->Clear();
  }
}

// The same line, written once the map takes it: no message, one new object.
TEST_F(EditFailuresTest, TheLineIsWrittenWhenTheMapTakesIt) {
  const int before = Records();
  CreateMode = true;
  ClickAt(10, 10);
  ClickAt(10, 40);
  ClickAt(10, 40, ui::MouseButton::Right);
  EXPECT_EQ(Messages(Told()), 0u);
  EXPECT_FALSE(CreatingLine);
  EXPECT_EQ(Records(), before + 1);
}

}  // namespace
}  // namespace mwtest
