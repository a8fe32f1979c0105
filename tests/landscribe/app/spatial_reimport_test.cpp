// A Spatial data set opened again through the map window's open command
// over the map an earlier import made of it: the new map takes the earlier
// one's place only when it is whole.
#include <sys/stat.h>

#include <functional>

#include "as_reader.h"
#include "file_limit.h"
#include "folder_snapshot.h"
#include "geokern/api/spatial.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/mapstore/SfFile.h"
#include "main_window.h"
#include "map_window_fixture.h"
#include "platform/sys/file.h"

using namespace mwtest;

namespace {

// A text Spatial data set Base (".spatial", ".attribute") of Lines line
// records, each its own two points, easting first as the sets keep them;
// with Short the geometry file lacks the last record.
void WriteLineSet(const std::string& Base, int Lines, bool Short = false) {
  void* s = CreateExSW((Base + ".spatial").c_str(), false);
  void* a = CreateExAW((Base + ".attribute").c_str(), false);
  ASSERT_TRUE(s != nullptr && a != nullptr);
  const int32_t two = 2;
  for (int i = 1; i <= Lines; ++i) {
    const base::VERTEX line[] = {{100.0 + i, 50}, {400.0 + i, 450}};
    if (!Short || i < Lines) {
      EXPECT_GE(AddRecordSW(s, i, 2, &two, line, 1), 0);
    }
    EXPECT_GE(AddRecordAW(a, i, i, "311100002"), 0);
  }
  FreeSW(s);
  FreeAW(a);
}

int32_t Objects(const std::string& Map) {
  ISFFile* sf = nullptr;
  CreateSFFile(sf);
  int32_t err = 0, n = 0;
  if (sf->Open(Map.c_str(), false, err) && sf->Reset())
    while (sf->GetNextObject()) ++n;
  FreeSFFile(sf);
  return n;
}

// Made to fail (the writes refused by a file-size limit, a folder that
// cannot be written, a geometry file cut short), the import names the file
// that failed, opens nothing, and leaves the earlier map byte for byte with
// nothing beside it; a good import then replaces it and opens it.
TEST_F(MapWindowTest, ASpatialSetOpenedAgainReplacesItsMapOnlyWhenWhole) {
  mainwin::TMainWindow win;
  const std::string ro = Path("ro");
  ASSERT_TRUE(sys::CreateDir(ro));
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  const auto open = [&](const std::string& Set) {
    const size_t asked = answers_.Questions().size();
    answers_.AnswerOpen({Set});
    win.Form().OpenMaps->Click();
    std::vector<std::string> shown;
    for (size_t i = asked; i < answers_.Questions().size(); ++i)
      if (answers_.Questions()[i].what == "message") shown.push_back(answers_.Questions()[i].text);
    return shown;
  };
  for (const std::string& folder : {dir_, ro}) {
    SCOPED_TRACE(folder);
    const std::string base = folder + "/rivers", set = base + ".spatial", map = base + "###.sf";
    WriteLineSet(base, 2);
    ASSERT_TRUE(open(set).empty());
    ASSERT_EQ(Project.Count, 1);
    EXPECT_EQ(Project.ElProject[1].FileName, map);
    ASSERT_TRUE(CloseAllMaps());
    ASSERT_EQ(Objects(map), 2);
    struct Way {
      const char* Name;
      std::string Named;  // what the message names
      std::function<std::vector<std::string>()> Run;
    };
    std::vector<Way> ways = {{"file-size limit", "Не удалось записать карту " + map, [&] {
                                std::vector<std::string> shown;
                                EXPECT_TRUE(testlimit::WithFileLimit(1, [&] { shown = open(set); }));
                                return shown;
                              }},
                             {"geometry cut short", "Файл " + set + " короче файла " + base + ".attribute", [&] {
                                WriteLineSet(base, 3, true);
                                return open(set);
                              }}};
    if (folder == ro)
      ways.push_back({"read-only folder", "Не удалось записать карту " + map, [&] {
                        std::vector<std::string> shown;
                        EXPECT_EQ(testuser::InReadOnlyFolder(ro, [&] { shown = open(set); }), 0);
                        return shown;
                      }});
    for (const Way& w : ways) {
      SCOPED_TRACE(w.Name);
      WriteLineSet(base, 3);
      const testfolder::TFolder before = testfolder::Snapshot(folder);
      const std::vector<std::string> shown = w.Run();
      // The import's own message first; then the set, opened as it is,
      // is named as no map.
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown[0], w.Named);
      EXPECT_EQ(Project.Count, 0);
      const testfolder::TFolder after = testfolder::Snapshot(folder);
      EXPECT_EQ(after.at("rivers###.sf"), before.at("rivers###.sf"));
      EXPECT_EQ(after.at("rivers###.mf"), before.at("rivers###.mf"));
      EXPECT_EQ(after.at("rivers###.hf"), before.at("rivers###.hf"));
      for (const auto& [name, bytes] : after) EXPECT_TRUE(before.count(name)) << name << " made";
    }
    WriteLineSet(base, 3);
    EXPECT_TRUE(open(set).empty());
    ASSERT_EQ(Project.Count, 1);
    EXPECT_EQ(Project.ElProject[1].FileName, map);
    ASSERT_TRUE(CloseAllMaps());
    EXPECT_EQ(Objects(map), 3);
  }
}

}  // namespace
