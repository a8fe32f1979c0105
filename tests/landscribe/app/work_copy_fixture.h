// The main window with maps started from its command line on "$$$" work
// copies, and what the tests of those copies look at: the bytes of a map's
// three files, the codes of its objects, the copies left in the folder.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapview/dialogs/SaveForm.h"
#include "mouse_tools_fixture.h"
#include "platform/sys/file.h"

namespace mwtest {

class WorkCopyTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    // The program makes the save prompt when it first asks.
    FreeSaveForm();
    WorkOnCopy = true;
  }
  void TearDown() override {
    CloseAllMapFiles();
    Project.Count = 0;
    FreeSaveForm();
    WorkOnCopy = true;
    MouseToolsTest::TearDown();
  }
  // A map whose header says Projection and SistKoord at Scale, its frame F
  // in both systems.
  std::string HeaderMap(const std::string& Name, const std::vector<TSfRawObject>& Objs, TFrame F, uint16_t Projection,
                        uint16_t SistKoord, int32_t Scale = 100000) {
    TSfRawWriter w;
    EXPECT_TRUE(w.Create(Path(Name), true));
    for (const TSfRawObject& o : Objs) w.Add(o);
    BaseSFType& h = w.Header();
    h.GaussUnit = 1;
    h.Projection = Projection;
    h.SistKoord = SistKoord;
    h.Scale = Scale;
    h.AngleLocD = h.RectGaussD = TFrameDouble{F.Xmax, F.Ymin, F.Xmax, F.Ymax, F.Xmin, F.Ymax, F.Xmin, F.Ymin};
    h.GabaritList = TGabarit{F.Xmin, F.Ymin, F.Xmax, F.Ymax};
    EXPECT_TRUE(w.Finish());
    return Path(Name);
  }
  // The program started with File on its command line (the start-up tick):
  // one map, open on its work copy.
  void StartWith(const std::string& File) {
    CommandLineParams = {File};
    StartTicks();
    CommandLineParams.clear();
    ASSERT_EQ(Project.Count, 1);
    ASSERT_TRUE(WorkOnCopy);
  }
  // The codes of a map's objects in their order.
  static std::vector<std::string> Codes(ISFFile* SF) {
    std::vector<std::string> out;
    EXPECT_TRUE(SF->Reset());
    while (SF->GetNextObject()) out.push_back(SF->GetCharCode());
    return out;
  }
  // The same of the map File, opened for this alone; none when it does not
  // open.
  static std::vector<std::string> CodesOf(const std::string& File) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    std::vector<std::string> out;
    if (sf->Open(File.c_str(), false, err)) out = Codes(sf);
    FreeSFFile(sf);
    return out;
  }
  static int Objects(const std::string& File) { return int(CodesOf(File).size()); }
  // Files of the folder whose names hold Part ("$$$": work copies left
  // behind).
  int FilesWith(const std::string& Part) const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(sys::ToSystemPath(dir_)))
      n += e.path().filename().string().find(Part) != std::string::npos;
    return n;
  }
  // The files of Folder by name, with their bytes.
  static std::map<std::string, std::string> FolderBytes(const std::string& Folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(sys::ToSystemPath(Folder))) {
      std::string bytes;
      EXPECT_TRUE(sys::ReadWholeFile(sys::FromSystemPath(e.path().string()), bytes)) << e.path();
      out[e.path().filename().string()] = bytes;
    }
    return out;
  }
  // A line drawn with the palette's "Создать" by clicks on the map surface
  // and ended by the right button, offered to the map with its code.
  void StrokeLine() {
    Press("ToolButtonCreate");
    ASSERT_TRUE(CreateMode);
    AnswerCode("10000009", 1);
    Click(100, 100);
    Click(200, 150);
    Click(250, 100, ui::MouseButton::Right);
    Tool("ToolButtonCreate")->Click();
    PollToolModes();
  }
  // StrokeLine taken by the map: an unsaved edit.
  void DrawLine() {
    StrokeLine();
    ASSERT_TRUE(Project.ElProject[1].SFFile->GetChanged());
  }
};

}  // namespace mwtest
