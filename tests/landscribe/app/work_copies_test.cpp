// Maps named on the command line open on work copies: an edit declined at
// the save prompt, a save under a suffix, the coordinate recalculation and
// the spot heights of the utilities saved under their suffixes all leave the
// files the person opened byte for byte as they were.
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/relief/utilities/ParamProjUnit.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "work_copy_fixture.h"
#include "command_guard.h"

namespace mwtest {
namespace {

class WorkCopiesTest : public WorkCopyTest {
 protected:
  void SetUp() override {
    WorkCopyTest::SetUp();
    ParamProjForm = new TParamProjForm;
  }
  void TearDown() override {
    WorkCopyTest::TearDown();
    delete ParamProjForm;
    ParamProjForm = nullptr;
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
    EXPECT_EQ(FilesWith("$$$"), 0);
    if (c.Suffix != nullptr) {
      EXPECT_EQ(Objects(Path(std::string(c.Name) + c.Suffix + ".sf")), 2);
    }
  }
}

// A map whose files were removed from under it while it was open (by
// another program, or by hand): where its work copies are still there, the
// save writes the map anew from them; where the files it is saved from are
// gone too (its work copies, or its own files when it is open on them), the
// save names the file missing and why, and the map stays changed, so that
// closing it still asks; "Сохранить как" there writes it under the name
// given, from what the program holds.
TEST_F(WorkCopiesTest, ASaveOfAMapWhoseFilesWereRemoved) {
  struct Case {
    const char* Name;
    bool OnCopies;       // "Работа с файлом-копией"
    bool CopiesRemoved;  // the work copies went with the map's files
  } cases[] = {{"copies", true, false}, {"all", true, true}, {"own", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file =
        WriteMap(std::string(c.Name) + ".sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
    WorkOnCopy = c.OnCopies;
    CommandLineParams = {file};
    StartTicks();
    CommandLineParams.clear();
    ASSERT_EQ(Project.Count, 1);
    SetView(1.0, 20, 540);
    DrawLine();
    ISFFile* shown = Project.ElProject[1].SFFile;
    const std::vector<std::string> codes = Codes(shown);
    ASSERT_EQ(codes.size(), 2u);
    const TMapFileNames own = MapFileNames(file), work = WorkCopyNames(file);
    for (const std::string* f : {&own.SF, &own.MF, &own.HF}) ASSERT_TRUE(sys::DeleteFile(*f));
    if (c.CopiesRemoved) {
      for (const std::string* f : {&work.SF, &work.MF, &work.HF}) ASSERT_TRUE(sys::DeleteFile(*f));
    }

    const size_t asked = answers_.Questions().size();
    form_->sbSave->SetEnabled(true);
    form_->sbSave->Click();
    const std::string missing = !c.OnCopies ? own.SF : c.CopiesRemoved ? work.SF : std::string();
    if (missing.empty()) {
      EXPECT_EQ(answers_.Questions().size(), asked);
      EXPECT_FALSE(shown->GetChanged());
      EXPECT_EQ(CodesOf(file), codes);
    } else {
      ASSERT_EQ(answers_.Questions().size(), asked + 1);
      EXPECT_EQ(answers_.Questions().back().text, "Не удалось сохранить:\n" + file + ": " +
                                                      sys::FromSystemPath(sys::ToSystemPath(missing)) +
                                                      " — нет такой папки или файла");
      EXPECT_TRUE(shown->GetChanged());
      // "Сохранить как" at the close writes the map as this program holds
      // it under the name given.
      const std::string kept = Path(std::string(c.Name) + "_kept.sf");
      answers_.AnswerModal(kSaveAnswerSaveAs, [](ui::Form&) { SaveForm->Edit1->SetText("_kept"); });
      form_->CloseMaps->Click();
      EXPECT_EQ(answers_.Questions().back().text, WrittenFilesText({kept}));
      EXPECT_EQ(Project.Count, 0);
      EXPECT_EQ(CodesOf(kept), codes);
    }
    CloseAllMapFiles();
    Project.Count = 0;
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
  ASSERT_TRUE(testguard::AsCommand([&] { return shown->GetNumbObject(1) && shown->SetHaracterByName("unsaved", "9"); }));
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
  ContourCone(cone, 55.05, 37.1);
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
