// How maps open on work copies, decided in one place: the tools that work a
// map over (the Bezier smoothing, the hydrography window's batch run) never
// open a map of the window on the window's work copy, and take the map as
// the window shows it; an open whose work copy cannot be made names that
// copy; work copies left by a session that ended abnormally are offered
// before they are overwritten; a command that fails keeps a line just drawn.
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "file_limit.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/relief/profile/BezierUnit.h"
#include "landscribe/relief/utilities/ParamProjUnit.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "work_copy_fixture.h"

namespace mwtest {
namespace {

class MapOpenTest : public WorkCopyTest {
 protected:
  // A plane map in Gauss-Krueger metres (a known projection, as the
  // hydrography runs want) with contours of a few points.
  std::string GaussMap(const std::string& Name) {
    std::vector<TSfRawObject> contours;
    for (int k = 0; k < 3; ++k)
      contours.push_back(
          Obj("21100000", '2',
              {{50.0 + 20 * k, 50, 0}, {60.0 + 20 * k, 200, 0}, {55.0 + 20 * k, 350, 0}, {70.0 + 20 * k, 450, 0}}, {},
              "141:" + std::to_string(100 + 5 * k) + "/"));
    return HeaderMap(Name, contours, TFrame{0, 0, 500, 500}, 1, 1, 25000);
  }
};

TEST_F(MapOpenTest, ToolsWorkOnACopyOfTheirOwnOfWhatTheWindowShows) {
  const struct {
    const char* Name;
    const char* Result;
    std::function<void(const std::string&)> Run;
  } tools[] = {
      {"Bezier smoothing", "m_smooth.sf",
       [this](const std::string& File) {
         MakeWindow(BezierForm);
         answers_.AnswerOpen({File});
         BezierForm->SButt7->Click();
         EXPECT_EQ(BezierForm->StatusBar1->SimpleText(), "Закончено");
       }},
      {"hydrography batch", "m_hydro.sf",
       [this](const std::string& File) {
         MakeWindow(GidroForm);
         AttrNames->Clear();
         AttrNames->AddVal(File);
         // The run writes its check lists into the current folder.
         const std::filesystem::path cwd = std::filesystem::current_path();
         std::filesystem::current_path(sys::ToSystemPath(dir_));
         GidroForm->Button23->Click();
         std::filesystem::current_path(cwd);
         AttrNames->Clear();
         EXPECT_EQ(HydroStatusText(), "Закончено");
       }},
  };
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.Name);
    const std::string file = GaussMap("m.sf");
    const std::string own = SetBytes(file);
    StartWith(file);
    ASSERT_EQ(Project.Count, 1);
    SetView(1.0, 20, 540);
    DrawLine();
    ISFFile* shown = Project.ElProject[1].SFFile;
    const std::vector<std::string> codes = Codes(shown);
    const std::string work = Path("m$$$.sf"), workBytes = SetBytes(work);
    tool.Run(file);
    // The window's work copy is where it was, as it was, and still its map's.
    EXPECT_EQ(SetBytes(work), workBytes);
    EXPECT_EQ(Project.ElProject[1].SFFile, shown);
    EXPECT_EQ(Codes(shown), codes);
    EXPECT_EQ(SetBytes(file), own);
    EXPECT_EQ(FilesWith("$$tool"), 0);
    // The tool took the map as it is shown, the line just drawn included.
    const std::vector<std::string> result = CodesOf(Path(tool.Result));
    EXPECT_EQ(std::count(result.begin(), result.end(), "10000009"), 1);
    EXPECT_EQ(std::count(result.begin(), result.end(), "21100000"), 3);
    // The window's map saves its edits.
    ASSERT_TRUE(shown->SaveToFile(file.c_str()));
    EXPECT_EQ(CodesOf(file), codes);
    FreeWindows();
    CloseAllMapFiles();
    Project.Count = 0;
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
    ASSERT_TRUE(sys::CreateDir(dir_));
  }
}

TEST_F(MapOpenTest, AWorkCopyThatCannotBeMadeIsNamed) {
  const std::string file = GaussMap("n.sf");
  const std::string own = SetBytes(file);
  answers_.AnswerOpen({file});
  // Not a byte can be written, as on a full disk.
  ASSERT_TRUE(testlimit::WithFileLimit(1, [&] { form_->OpenMaps->Click(); }));
  std::vector<std::string> told;
  for (const auto& q : answers_.Questions())
    if (q.what == "message") told.push_back(q.text);
  EXPECT_EQ(told, std::vector<std::string>{kNoWorkCopyText + Path("n$$$.sf")});
  EXPECT_EQ(Project.Count, 0);
  EXPECT_EQ(SetBytes(file), own);
  EXPECT_EQ(FilesWith("$$$"), 0);
}

TEST_F(MapOpenTest, WorkCopiesLeftByAKilledSessionAreOffered) {
  const struct {
    const char* Name;
    bool Edited;  // the copies left hold an edit (else they are the map's bytes)
    int Answer;   // to the question, when asked
  } cases[] = {{"taken", true, ui::mrYes}, {"declined", true, ui::mrNo}, {"same as the map", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = GaussMap("k.sf");
    const std::string own = SetBytes(file);
    const std::vector<std::string> codes = CodesOf(file);
    // The work copies a killed session left: the map with a line added.
    for (const char* ext : {".sf", ".mf", ".hf"})
      ASSERT_TRUE(sys::CopyFile(ChangeFileExt(file, ext), Path(std::string("k$$$") + ext), false));
    if (c.Edited) {
      ISFFile* sf = nullptr;
      CreateSFFile(sf);
      int32_t err = 0;
      const TPointDouble p[2] = {{10, 10}, {90, 90}};
      int32_t n[1] = {2};
      ASSERT_TRUE(sf->Open(Path("k$$$.sf").c_str(), false, err) && sf->AddNewObject(0) && sf->SetCharCode("10000009") &&
                  sf->SetLoc(2) && sf->SetMetric(p, n, 1));
      FreeSFFile(sf);
    }
    // The map's files are older than the copies, as they were when it opened.
    for (const char* ext : {".sf", ".mf", ".hf"})
      std::filesystem::last_write_time(sys::ToSystemPath(ChangeFileExt(file, ext)),
                                       std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
    const std::string left = SetBytes(Path("k$$$.sf"));
    if (c.Answer != 0) answers_.AnswerMessage(c.Answer);
    const size_t base = answers_.Questions().size();
    StartWith(file);
    ASSERT_EQ(Project.Count, 1);
    ISFFile* sf = Project.ElProject[1].SFFile;
    std::vector<ui::ScriptedInteraction::Asked> asked(answers_.Questions().begin() + long(base),
                                                      answers_.Questions().end());
    ASSERT_EQ(asked.size(), c.Answer == 0 ? 0u : 1u);
    if (c.Answer != 0) {
      EXPECT_EQ(asked[0].what, "message");
      EXPECT_EQ(asked[0].text, kFoundWorkCopiesText + file + kFoundWorkCopiesTail);
      EXPECT_EQ(asked[0].buttons, ui::MsgButtons::YesNo);
      EXPECT_EQ(asked[0].answer, c.Answer);
    }
    std::vector<std::string> expect = codes;
    if (c.Answer == ui::mrYes) expect.push_back("10000009");
    EXPECT_EQ(Codes(sf), expect);
    EXPECT_EQ(sf->GetChanged(), c.Answer == ui::mrYes);
    EXPECT_EQ(SetBytes(file), own);
    // Declined, the copies are the map's again, as at any open.
    EXPECT_EQ(SetBytes(Path("k$$$.sf")), c.Answer == ui::mrYes ? left : own);
    // Closing asks first whether to save when the copies were taken;
    // "Не сохранять" leaves the map's files as they were.
    const size_t prompts = Asked("modal", "Запись");
    if (c.Answer == ui::mrYes) answers_.AnswerModal(kSaveAnswerDiscard);
    form_->CloseMaps->Click();
    EXPECT_EQ(Asked("modal", "Запись"), prompts + (c.Answer == ui::mrYes ? 1 : 0));
    EXPECT_EQ(Project.Count, 0);
    EXPECT_EQ(FilesWith("$$$"), 0);
    EXPECT_EQ(SetBytes(file), own);
    std::filesystem::remove_all(sys::ToSystemPath(dir_));
    ASSERT_TRUE(sys::CreateDir(dir_));
  }
}

// A recalculation whose result cannot be saved (a folder stands where it
// goes) after the person drew a line: the line is still on the map, the
// map's files are as they were.
TEST_F(MapOpenTest, AFailedRecalculationKeepsTheLineJustDrawn) {
  const std::string file =
      HeaderMap("bl.sf", {Obj("61000000", '2', {{55.0, 36.5, 0}, {56.0, 38.5, 0}})}, TFrame{54, 36, 57, 39}, 3, 1);
  const std::string own = SetBytes(file);
  StartWith(file);
  ASSERT_EQ(Project.Count, 1);
  SetView(100.0, 20, 540);
  DrawLine();
  ISFFile* sf = Project.ElProject[1].SFFile;
  ASSERT_TRUE(sf->GetChanged());
  const std::vector<std::string> codes = Codes(sf);
  ASSERT_EQ(codes.size(), 2u);
  ASSERT_TRUE(sys::CreateDir(Path("bl_tr.sf.sav~")));
  ParamProjForm = new TParamProjForm;
  TUtilsForm utils;
  utils.ComboBox1->SetItemIndex(2);  // "B,L => Гаусс-Крюгер"
  utils.RadioGroup1->SetItemIndex(1);
  utils.LabeledEdit21->SetText("_tr");
  const size_t asked = answers_.Questions().size();
  utils.SpeedButton1->Click();
  delete ParamProjForm;
  ParamProjForm = nullptr;
  ASSERT_EQ(answers_.Questions().size(), asked + 1);
  EXPECT_EQ(answers_.Questions()[asked].text, "Не могу записать файл " + Path("bl_tr.sf"));
  EXPECT_NE(UtilsStatus(), " Выполнено ");
  EXPECT_EQ(Project.ElProject[1].SFFile, sf);
  EXPECT_EQ(Codes(sf), codes);
  EXPECT_TRUE(sf->GetChanged());
  EXPECT_EQ(SetBytes(file), own);
  TPolyMetric m;
  ASSERT_TRUE(sf->GetNumbObject(1) && GetObjMetric(sf, m));
  EXPECT_EQ(m.GetMetricVal(1).X, 55.0);  // not recalculated
}

}  // namespace
}  // namespace mwtest
