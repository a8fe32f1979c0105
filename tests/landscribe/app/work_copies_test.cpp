// Maps named on the command line open on work copies: an edit declined at
// the save prompt, a save under a suffix, the coordinate recalculation and
// the spot heights of the utilities saved under their suffixes all leave the
// files the person opened byte for byte as they were.
#include <cmath>
#include <filesystem>

#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapview/dialogs/SaveForm.h"
#include "landscribe/relief/utilities/ParamProjUnit.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "mouse_tools_fixture.h"
#include "platform/sys/file.h"

namespace mwtest {
namespace {

class WorkCopiesTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    ParamProjForm = new TParamProjForm;
    FreeSaveForm();
  }
  void TearDown() override {
    CloseAllMapFiles();
    Project.Count = 0;
    FreeSaveForm();
    delete ParamProjForm;
    ParamProjForm = nullptr;
    WorkOnCopy = true;
    MouseToolsTest::TearDown();
  }
  // A map whose header says Projection and SistKoord, its frame Lo..Hi in
  // both systems.
  std::string HeaderMap(const std::string& Name, const std::vector<TSfRawObject>& Objs, TFrame F,
                        uint16_t Projection, uint16_t SistKoord) {
    TSfRawWriter w;
    EXPECT_TRUE(w.Create(Path(Name), true));
    for (const TSfRawObject& o : Objs) w.Add(o);
    BaseSFType& h = w.Header();
    h.GaussUnit = 1;
    h.Projection = Projection;
    h.SistKoord = SistKoord;
    h.Scale = 100000;
    h.AngleLocD = h.RectGaussD = TFrameDouble{F.Xmax, F.Ymin, F.Xmax, F.Ymax, F.Xmin, F.Ymax, F.Xmin, F.Ymin};
    h.GabaritList = TGabarit{F.Xmin, F.Ymin, F.Xmax, F.Ymax};
    EXPECT_TRUE(w.Finish());
    return Path(Name);
  }
  // The program started with File on its command line (the start-up tick).
  void StartWith(const std::string& File) {
    CommandLineParams = {File};
    StartTicks();
    CommandLineParams.clear();
    ASSERT_EQ(Project.Count, 1);
    ASSERT_TRUE(WorkOnCopy);
  }
  static std::string SetBytes(const std::string& File) {
    std::string s, all;
    for (const char* ext : {".sf", ".mf", ".hf"}) {
      EXPECT_TRUE(sys::ReadWholeFile(ChangeFileExt(File, ext), s)) << ext;
      all += s + "|";
    }
    return all;
  }
  static int Objects(const std::string& File) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    int n = 0;
    if (sf->Open(File.c_str(), false, err)) {
      EXPECT_TRUE(sf->Reset());
      while (sf->GetNextObject()) ++n;
    }
    FreeSFFile(sf);
    return n;
  }
  // Files of the folder whose names hold "$$$" (work copies left behind).
  int WorkCopiesLeft() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(sys::ToSystemPath(dir_)))
      n += e.path().filename().string().find("$$$") != std::string::npos;
    return n;
  }
  // A line drawn with the palette's "Создать" by clicks on the map surface
  // and ended by the right button, taken with its code.
  void DrawLine() {
    Press("ToolButtonCreate");
    ASSERT_TRUE(CreateMode);
    AnswerCode("10000009", 1);
    Click(100, 100);
    Click(200, 150);
    Click(250, 100, ui::MouseButton::Right);
    Tool("ToolButtonCreate")->Click();
    PollToolModes();
    ASSERT_TRUE(Project.ElProject[1].SFFile->GetChanged());
  }
};

TEST_F(WorkCopiesTest, DecliningTheSaveLeavesTheFilesAsOpened) {
  struct Case {
    const char* Name;
    int Answer;
    const char* Suffix;  // the file "Сохранить как" writes, or none
  } cases[] = {{"discard", kSaveAnswerDiscard, nullptr}, {"suffix", kSaveAnswerSaveAs, "_v2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = WriteMap(std::string(c.Name) + ".sf", {Obj("30000000", '3', Box(50, 50, 450, 450))},
                                      TFrame{0, 0, 500, 500});
    const std::string before = SetBytes(file);
    StartWith(file);
    SetView(1.0, 20, 540);
    DrawLine();
    const std::string suffix = c.Suffix != nullptr ? c.Suffix : "";
    answers_.AnswerModal(c.Answer, [suffix](ui::Form&) {
      if (!suffix.empty()) SaveForm->Edit1->SetText(suffix);
    });
    form_->CloseMaps->Click();
    EXPECT_EQ(Asked("modal", "Запись"), c.Suffix != nullptr ? 2u : 1u);
    EXPECT_EQ(Project.Count, 0);
    EXPECT_EQ(SetBytes(file), before);
    EXPECT_EQ(WorkCopiesLeft(), 0);
    if (c.Suffix != nullptr) {
      EXPECT_EQ(Objects(Path(std::string(c.Name) + c.Suffix + ".sf")), 2);
    }
  }
}

// The recalculation of the utilities, saved with "_tr": the recalculated
// map is the new file, named to the person; the opened one is untouched on
// disk and, open in the window, stays as it was with its unsaved edit, so
// that no later save can put the recalculation over it.
TEST_F(WorkCopiesTest, RecalculationUnderASuffixLeavesTheOpenedMap) {
  const std::string file =
      HeaderMap("bl.sf", {Obj("61000000", '2', {{55.0, 36.5, 0}, {56.0, 38.5, 0}})}, TFrame{54, 36, 57, 39}, 3, 1);
  const std::string before = SetBytes(file);
  StartWith(file);
  ISFFile* shown = Project.ElProject[1].SFFile;
  ASSERT_TRUE(shown->GetNumbObject(1) && shown->SetHaracterByName("unsaved", "9"));
  TUtilsForm utils;
  utils.ComboBox1->SetItemIndex(2);  // "B,L => Гаусс-Крюгер"
  utils.RadioGroup1->SetItemIndex(1);
  utils.LabeledEdit21->SetText("_tr");
  utils.SpeedButton1->Click();
  EXPECT_EQ(Asked("modal", "Запись"), 0u);
  EXPECT_EQ(Asked("message", WrittenFilesText({Path("bl_tr.sf")})), 1u);
  EXPECT_EQ(UtilsStatus(), " Выполнено ");
  EXPECT_EQ(SetBytes(file), before);
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0;
  ASSERT_TRUE(sf->Open(Path("bl_tr.sf").c_str(), false, err));
  TPolyMetric m;
  ASSERT_TRUE(sf->GetNumbObject(1));
  ASSERT_TRUE(GetObjMetric(sf, m));
  EXPECT_GT(m.GetMetricVal(1).X, 6000000);  // northing in metres
  FreeSFFile(sf);
  // The open map: its degrees and its unsaved attribute, still to be saved.
  ASSERT_EQ(Project.Count, 1);
  EXPECT_EQ(Project.ElProject[1].FileName, file);
  EXPECT_EQ(Project.ElProject[1].SFFile, shown);
  ASSERT_TRUE(shown->GetNumbObject(1) && GetObjMetric(shown, m));
  EXPECT_NEAR(m.GetMetricVal(1).X, 55.0, 1e-12);
  std::string v;
  EXPECT_TRUE(GetAttrValueByName(shown, "9", v));
  EXPECT_EQ(v, "unsaved");
  EXPECT_TRUE(shown->GetChanged());
}

// The spot heights of a cone of contours, saved with "_summ": the summit
// is in the new file only.
TEST_F(WorkCopiesTest, SpotHeightsUnderASuffixLeaveTheOpenedMap) {
  std::vector<TSfRawObject> cone;
  const double lat = 55.05, lon = 37.1, pi = 3.14159265358979323846;
  for (int h = 120; h >= 20; h -= 20) {
    const double r = (130.0 - h) / 0.04;
    const double kx = r / 111320.0, ky = r / (111320.0 * std::cos(lat * pi / 180));
    std::vector<TXYZ> p;
    for (int i = 0; i <= 36; ++i) {
      const double a = 2 * pi * (i % 36) / 36 + 0.12;
      p.push_back(TXYZ{lat + kx * std::cos(a), lon + ky * std::sin(a), 0});
    }
    cone.push_back(Obj("21100000", '2', p, {}, "141:" + std::to_string(h) + "/"));
  }
  const std::string file = HeaderMap("cone.sf", cone, TFrame{55.0, 37.0, 55.1, 37.2}, 3, 1);
  const std::string before = SetBytes(file);
  StartWith(file);
  TUtilsForm utils;
  utils.SpeedButton27->Click();
  EXPECT_EQ(UtilsStatus(), "Расчет высот вершин завершен");
  EXPECT_EQ(SetBytes(file), before);
  EXPECT_EQ(Objects(Path("cone_summ.sf")), int(cone.size()) + 1);
  EXPECT_EQ(Objects(file), int(cone.size()));
  // The person is told where the result went, and the map, whose own
  // files lack it, stays changed: closing it asks, and "Не сохранять"
  // leaves its files as they were.
  EXPECT_EQ(Asked("message", kWrittenFileText + Path("cone_summ.sf")), 1u);
  ASSERT_EQ(Project.Count, 1);
  EXPECT_TRUE(Project.ElProject[1].SFFile->GetChanged());
  const size_t prompts = Asked("modal", "Запись");
  answers_.AnswerModal(kSaveAnswerDiscard);
  EXPECT_TRUE(CloseAllMaps());
  EXPECT_EQ(Asked("modal", "Запись"), prompts + 1);
  EXPECT_EQ(SetBytes(file), before);
}

}  // namespace
}  // namespace mwtest
