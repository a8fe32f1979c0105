// The object operations of the map window on a generated map: the
// examples of subtraction, union, split, cut and join, the refusals, and
// writing one object as a map.
#include <filesystem>

#include "file_limit.h"
#include "platform/sys/file.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/edit/ObjectOps.h"
#include "mouse_tools_fixture.h"

namespace mwtest {
namespace {

class ObjectOpsTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    std::vector<TSfRawObject> objs;
    objs.push_back(Obj("31110000", '3', Box(100, 100, 200, 200), {}, "141:5/"));  // 1
    objs.push_back(Obj("31110000", '3', Box(50, 50, 250, 250)));                    // 2: covers 1
    objs.push_back(Obj("31120000", '3', Box(150, 150, 300, 300), {}, "141:7/9:a/"));  // 3: overlaps 1
    objs.push_back(Obj("31130000", '3', Box(400, 400, 450, 450)));                    // 4: apart from 1
    objs.push_back(Obj("21110000", '2', {{10, 10, 0}, {10, 20, 0}, {10, 30, 0}, {10, 40, 0}, {10, 50, 0}}, {},
                       "5:x/"));                                                      // 5
    objs.push_back(Obj("21110000", '2', {{150, 80, 0}, {150, 260, 0}}));              // 6: across 1
    OpenWithView({WriteMap("o.sf", objs, TFrame{0, 0, 500, 500})}, 1.0);
    ASSERT_EQ(Project.Count, 1);
    Project.ActiveMap = 1;
  }
  void TearDown() override {
    EditLine->ClearAll();
    MouseToolsTest::TearDown();
  }
  std::string AttrLine(int Rec) {
    EXPECT_TRUE(Map()->GetNumbObject(Rec));
    std::vector<char> b(size_t(Map()->GetSizeAttribLine()) + 1, '\0');
    EXPECT_TRUE(Map()->GetAttribLine(b.data()));
    return b.data();
  }
};

TEST_F(ObjectOpsTest, SubtractionExamples) {
  // An area less itself, or less a line, is refused silently.
  EXPECT_FALSE(SubtractAreaObjects(1, 1, 1));
  EXPECT_FALSE(SubtractAreaObjects(1, 1, 6));
  EXPECT_TRUE(answers_.Questions().empty());
  EXPECT_TRUE(Exists(1));
  // Less an area covering it: deleted, nothing written.
  EXPECT_TRUE(SubtractAreaObjects(1, 1, 2));
  EXPECT_FALSE(Exists(1));
  EXPECT_FALSE(Exists(7));
  // Overlapping: the rest is a new area with the source's code and attributes.
  EXPECT_TRUE(SubtractAreaObjects(1, 3, 2));
  EXPECT_FALSE(Exists(3));
  ASSERT_TRUE(Exists(7));
  EXPECT_EQ(std::string(Map()->GetCharCode()), "31120000");
  EXPECT_EQ(AttrLine(7), "141:7/9:a/");
}

TEST_F(ObjectOpsTest, UnionMergesAttributesAndRefusesAreasApart) {
  EXPECT_FALSE(UnionAreaObjects(1, 1, 4));
  EXPECT_EQ(Messages(kUnionApartText), 1u);
  EXPECT_TRUE(Exists(1));
  EXPECT_TRUE(Exists(4));
  EXPECT_FALSE(Exists(7));
  EXPECT_FALSE(UnionAreaObjects(1, 1, 6));  // a line
  EXPECT_TRUE(UnionAreaObjects(1, 1, 3));
  EXPECT_FALSE(Exists(1));
  EXPECT_FALSE(Exists(3));
  ASSERT_TRUE(Exists(7));
  EXPECT_EQ(Map()->GetNumbZap(), 7);
  EXPECT_EQ(std::string(Map()->GetCharCode()), "31110000");
  EXPECT_EQ(Map()->GetLoc(), 3);
  EXPECT_EQ(AttrLine(7), "141:5 + 7/9:a/");
}

TEST_F(ObjectOpsTest, SplitFivePointsAtThree) {
  Project.ActiveObject = 5;
  ASSERT_TRUE(EditLineFromActiveObject(*EditLine));
  ASSERT_TRUE(EditLine->TransAfForw(Project.KoefGaussScr));
  ASSERT_TRUE(EditLine->TransAfBack(Project.ElProject[1].KoefLocScr));
  for (int v : {1, 5}) {
    EditLine->ClearAllActiveVertexes();
    ASSERT_TRUE(EditLine->SetActiveVertex(v));
    EXPECT_FALSE(SplitActiveLineAtVertex());
  }
  EXPECT_EQ(Messages(kCannotSplitText), 2u);
  EditLine->ClearAllActiveVertexes();
  ASSERT_TRUE(EditLine->SetActiveVertex(3));
  ASSERT_TRUE(SplitActiveLineAtVertex());
  const auto a = Points(5), b = Points(7);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(a[2].Y, 30);
  EXPECT_EQ(b[0].Y, 30);
  EXPECT_EQ(b[2].Y, 50);
  EXPECT_EQ(std::string(Map()->GetCharCode()), "21110000");
  EXPECT_EQ(AttrLine(7), "5:x/");
}

TEST_F(ObjectOpsTest, CutAreaByLineAndJoin) {
  EXPECT_FALSE(CutAreaByLineObject(1, 6, 1));  // arguments the wrong way round
  EXPECT_TRUE(CutAreaByLineObject(1, 1, 6));
  EXPECT_FALSE(Exists(1));
  ASSERT_TRUE(Exists(7));
  ASSERT_TRUE(Exists(8));
  EXPECT_TRUE(Exists(6));  // the line stays
  // Join: two lines become one new line.
  EXPECT_TRUE(JoinLineObjects(1, 5, 6));
  EXPECT_FALSE(Exists(5));
  EXPECT_FALSE(Exists(6));
  ASSERT_TRUE(Exists(9));
  EXPECT_EQ(Map()->GetLoc(), 2);
  EXPECT_EQ(Points(9).size(), 7u);
}

TEST_F(ObjectOpsTest, OneObjectAsAMapButNeverOverAnOpenMap) {
  Project.ActiveObject = 3;
  const std::string open = Project.ElProject[1].FileName;
  answers_.AnswerMessage(ui::mrOk);
  EXPECT_FALSE(SaveActiveObjectAsMap(open));
  EXPECT_EQ(answers_.Questions().back().text, kCantSaveObjectMapText + open);
  const std::string out = dir_ + "/one.txt";
  ASSERT_TRUE(SaveActiveObjectAsMap(out));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/one.sf"));
  // A write refused (a file-size limit, as on a full disk) is named and
  // leaves the map written before byte for byte, with nothing beside it.
  std::string before;
  ASSERT_TRUE(sys::ReadWholeFile(dir_ + "/one.sf", before));
  answers_.AnswerMessage(ui::mrOk);
  bool saved = true;
  ASSERT_TRUE(testlimit::WithFileLimit(1, [&] { saved = SaveActiveObjectAsMap(out); }));
  EXPECT_FALSE(saved);
  EXPECT_EQ(answers_.Questions().back().text, kCantSaveObjectMapText + dir_ + "/one.sf");
  std::string after;
  ASSERT_TRUE(sys::ReadWholeFile(dir_ + "/one.sf", after));
  EXPECT_TRUE(after == before);
  // Nothing of the new map's temporary is left; the open map's own work
  // copies ("o$$$.*", while work copies are on) belong to it and stay.
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    const std::string f = e.path().filename().string();
    EXPECT_FALSE(f.rfind("one", 0) == 0 && f.find("$$$") != std::string::npos) << e.path();
  }
  EXPECT_TRUE(ReverseActiveObject());
  EXPECT_EQ(Points(3)[1].X, 150);
  EXPECT_EQ(Points(3)[1].Y, 300);
}

}  // namespace
}  // namespace mwtest
