// The commands that save a map they made (the batch smoothing of relief
// lines, the shift search of the coast correction, the correction's log,
// the spot heights from a DEM, the maps of undefined cells and of coast
// strokes) with their writes refused by a file-size limit, as on a full disk:
// each names the file it could not write, says nothing of success, and
// leaves every file of the folder as it was before (no half result, the
// user's maps untouched).
#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>

#include "dem_tools_fixture.h"
#include "landscribe/mapstore/MapOpen.h"
#include "landscribe/relief/profile/BezierUnit.h"
#include "file_limit.h"
#include "refusing_map.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"

namespace {

using demtest::DemToolsTest;

using testlimit::WithFileLimit;

TSfRawObject Obj(const std::string& code, char loc, std::vector<TXYZ> pts) {
  TSfRawObject o;
  o.Code = code;
  o.Loc = loc;
  o.Points = std::move(pts);
  return o;
}

class MapWriteRefusedTest : public DemToolsTest {
 protected:
  void TearDown() override {
    delete bezier_;
    bezier_ = nullptr;
    DemToolsTest::TearDown();
  }
  // Every file of the scratch folder with its bytes.
  std::map<std::string, std::string> Folder() {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      std::string bytes;
      EXPECT_TRUE(sys::ReadWholeFile(e.path().string(), bytes));
      all[e.path().filename().string()] = bytes;
    }
    return all;
  }
  int64_t LargestMapFile(const std::string& base) {
    int64_t n = 0;
    for (const char* ext : {".sf", ".mf", ".hf"}) n = std::max(n, sys::FileSize(Path(base + ext)));
    return n;
  }
  TBezierForm* bezier_ = nullptr;
};

struct TCase {
  const char* Name;
  // Makes the files and opens what the command needs; returns the limit
  // that refuses the command's writes.
  std::function<rlim_t()> Prepare;
  std::function<void()> Run;
  std::function<std::string()> Status;
  const char* Success;
  const char* Message;               // the message, before the files it names
  std::vector<std::string> Results;  // the files named in the message
};

TEST_F(MapWriteRefusedTest, EachCommandNamesTheFileAndLeavesTheFolderAsItWas) {
  const TCase cases[] = {
      // Not even the work copy of the source can be made: the map cannot be
      // read for smoothing, the copy is named, and no part of it is left.
      {"batch smoothing",
       [this]() {
         std::vector<TXYZ> arc;
         for (int k = 0; k < 12; ++k) arc.push_back({100 * std::cos(k * M_PI / 22), 100 * std::sin(k * M_PI / 22), 0});
         TSfRawWriter w;
         EXPECT_TRUE(w.Create(Path("r.sf"), true));
         for (int i = 0; i < 40; ++i) {
           TSfRawObject o = Obj("21210000", '2', arc);
           o.AttribLine = "141:100/";
           w.Add(o);
         }
         EXPECT_TRUE(w.Finish());
         bezier_ = new TBezierForm;
         answers_->AnswerOpen({Path("r.sf")});
         return rlim_t(1);
       },
       [this]() { bezier_->SButt7->Click(); },
       [this]() { return bezier_->StatusBar1->SimpleText(); },
       "Закончено",
       kNoWorkCopyText,
       {"r$$tool.sf"}},
      // Not one of the three copies can be made.
      {"shift search",
       [this]() {
         TSfRawWriter w;
         EXPECT_TRUE(w.Create(Path("m.sf"), true));
         w.Add(Obj("32500000", '3', {{1990, 1002, 0}, {1990, 1010, 0}, {1980, 1010, 0}, {1990, 1002, 0}}));
         EXPECT_TRUE(w.Finish());
         OpenMaps({Path("m.sf")});
         OpenRasters({Dem("d.raster", 20, 20, [](uint32_t, uint32_t) { return int16_t(5); })});
         F().LandCode->SetText("32500000");
         F().IterY->SetText("1");
         return rlim_t(1);
       },
       [this]() { F().ShiftSearchBtn->Click(); },
       [this]() { return F().StatusBar1->SimpleText(); },
       "Выполнено",
       "Не могу записать файл ",
       {"m_-40_-40.sf", "m_0_-40.sf", "m_40_-40.sf"}},
      // The coast correction's log in the test mode (the DEM is only read):
      // high ground outside the coastline has points to log, none of which
      // can be written; the log of an earlier run stays.
      {"coast correction log",
       [this]() {
         TSfRawWriter w;
         EXPECT_TRUE(w.Create(Path("m.sf"), true));
         w.Add(Obj("32500000", '3', {{1990, 1002, 0}, {1990, 1010, 0}, {1980, 1010, 0}, {1990, 1002, 0}}));
         EXPECT_TRUE(w.Finish());
         OpenMaps({Path("m.sf")});
         OpenRasters({Dem("d.raster", 20, 20, [](uint32_t, uint32_t) { return int16_t(500); })});
         F().LandCode->SetText("32500000");
         F().TestReplaceCheck->SetChecked(true);
         F().DemCorrectBtn->Click();
         EXPECT_GT(MapObjects(Path("m_log.sf")).size(), 0u);
         return rlim_t(1);
       },
       [this]() { F().DemCorrectBtn->Click(); },
       [this]() { return F().StatusBar1->SimpleText(); },
       "Заменено ячеек",
       "Не могу записать файл ",
       {"m_log.sf"}},
      // The new map's header is written, its spots are not; the map of the
      // same name made before stays.
      {"spot heights from a DEM",
       [this]() {
         OpenRasters({Dem("w.raster", 120, 100, [](uint32_t c, uint32_t r) { return int16_t(c + r); })});
         answers_->AnswerModal(ui::mrOk, [](ui::Form&) { OsrForm->Edit2->SetText("4"); });
         F().SpotsFromDemBtn->Click();
         EXPECT_EQ(MapObjects(Path("w.sf")).size(), 750u);
         answers_->AnswerModal(ui::mrOk, [](ui::Form&) { OsrForm->Edit2->SetText("1"); });
         return rlim_t(3000);
       },
       [this]() { F().SpotsFromDemBtn->Click(); },
       [this]() { return F().StatusBar1->SimpleText(); },
       " Сформирована карта высотных отметок ",
       "Не могу записать файл ",
       {"w.sf"}},
      // The map of the undefined cells, made before; its successor is
      // built beside it and never takes its place.
      {"map of undefined cells",
       [this]() {
         OpenRasters({Dem("h.raster", 12, 9, [](uint32_t c, uint32_t r) { return int16_t(c == r ? 9999 : 5); })});
         F().UnsetMapCheck->SetChecked(true);
         answers_->AnswerMessage(ui::mrOk);
         F().FindUnsetBtn->Click();
         EXPECT_EQ(MapObjects(Path("h_noVal.sf")).size(), 9u);
         return rlim_t(1);
       },
       [this]() { F().FindUnsetBtn->Click(); },
       [this]() { return F().StatusBar1->SimpleText(); },
       "Найдено",
       "Не могу записать файл ",
       {"h_noVal.sf"}},
      // The coast strokes of a DEM, made before.
      {"coast strokes",
       [this]() {
         OpenRasters({Dem("c.raster", 12, 9, [](uint32_t c, uint32_t) { return int16_t(c < 4 ? 9998 : 7); })});
         F().StrokesOpen->SetChecked(false);
         F().StrokesBtn->Click();
         EXPECT_GT(MapObjects(Path("c_sh.sf")).size(), 0u);
         return rlim_t(1);
       },
       [this]() { F().StrokesBtn->Click(); },
       [this]() { return F().StatusBar1->SimpleText(); },
       "Выполнено",
       "Не могу записать файл ",
       {"c_sh.sf"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const rlim_t limit = c.Prepare();
    const std::map<std::string, std::string> before = Folder();
    const size_t asked = answers_->Questions().size();
    answers_->AnswerMessage(ui::mrOk);
    ASSERT_TRUE(WithFileLimit(limit, [&] { c.Run(); }));
    // One message, naming the files.
    std::vector<std::string> messages;
    for (size_t k = asked; k < answers_->Questions().size(); ++k)
      if (answers_->Questions()[k].what == "message") messages.push_back(answers_->Questions()[k].text);
    std::string named;
    for (const std::string& r : c.Results) named += (named.empty() ? "" : ", ") + Path(r);
    EXPECT_EQ(messages, std::vector<std::string>{c.Message + named});
    EXPECT_EQ(c.Status().find(c.Success), std::string::npos);
    // Nothing made, nothing changed: no half result, no work file left, the
    // user's maps (and an earlier result of the same name) as they were.
    const std::map<std::string, std::string> after = Folder();
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : after) {
      const auto was = before.find(name);
      ASSERT_NE(was, before.end()) << name << " was made";
      EXPECT_TRUE(was->second == bytes) << name << " changed";
    }
    TearDown();
    SetUp();
  }
}

// Thinning spot heights marks the thinned ones deleted in place, which no
// file-size limit refuses: with the mark refused the map is named, no count
// of deleted objects is shown and the folder is byte for byte as it was.
TEST_F(MapWriteRefusedTest, ThinningWithItsDeletionRefusedNamesTheMapAndLeavesIt) {
  PointMap(Path("t.sf"), {{0, 0, 10}, {0, 50, 30.5}, {0, 100, 15}, {0, 150, 51.5}});
  const std::map<std::string, std::string> before = Folder();
  testmap::TRefusingSF sf;
  int32_t err = 0;
  ASSERT_TRUE(sf.Open(Path("t.sf").c_str(), false, err));
  sf.Refused = "DelCurrObject DelNumbObject";
  answers_->AnswerMessage(ui::mrOk);
  ReleaseMaps();
  {
    const testmap::TStandInMap open(&sf, Path("t.sf"));
    F().ThinSpotsBtn->Click();
  }
  sf.Close();
  EXPECT_EQ(sf.Refusals, 1);
  EXPECT_EQ(LastMessage(), "Отметки карты " + Path("t.sf") + " не прорежены");
  EXPECT_EQ(F().StatusBar1->SimpleText().find("Удалено"), std::string::npos);
  EXPECT_TRUE(Folder() == before);
}

}  // namespace
