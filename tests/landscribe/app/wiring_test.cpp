// The whole program wired as main() wires it: every seam the program has
// filled, every window made, the raster commands of the main window's menu
// and of the raster window reaching their windows, and everything freed
// again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "landscribe/app/SF_Form.h"
#include "landscribe/app/Wiring.h"
#include "landscribe/kernel/Seam.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/raster/georef/RastrPrivForm.h"
#include "landscribe/raster/import/ImportRasters.h"
#include "landscribe/raster/raster_test_util.h"
#include "landscribe/raster/tiff/ExportRasters.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/selops/ClassifyObjectsForm.h"
#include "landscribe/selops/info/SFInfoFormNew.h"
#include "landscribe/selops/window/SelectedWorkForm.h"
#include "platform/ui/interaction.h"
#include "platform/ui/ui_test_app.h"

namespace {

// Every seam of the program by the name it is listed under. A seam added to
// the program is added here, and the wiring fills it: the test below fails
// on a seam the sources declare that is not listed here, on one listed that
// the program does not make at its start, and on one the wiring leaves
// empty.
const char* const kProgramSeams[] = {
    "MapWindowHooks.ShowSelection",
    "MapWindowHooks.RequestFullRedraw",
    "MapWindowHooks.FormKeyDown",
    "MapWindowHooks.AskSave",
    "CommitHooks.CaptureObjectsInPolygon",
    "CommitHooks.ClearLineTrace",
    "MapListSeams.OpenMapList",
    "MapListSeams.OpenMapFile",
    "MapListSeams.CloseAllMaps",
    "MapListSeams.RestoreWorkspace",
    "PickCodeFromClassifier",
    "ShowObjectInfoWindow",
    "UtilsRasterHooks.OpenRasterList",
    "UtilsRasterHooks.CloseAllRasters",
};

std::string Joined(const std::set<std::string>& Names) {
  std::string r;
  for (const std::string& n : Names) r += (r.empty() ? "" : ", ") + n;
  return r;
}

std::set<std::string> Listed() { return {std::begin(kProgramSeams), std::end(kProgramSeams)}; }

std::set<std::string> Made() {
  std::set<std::string> s;
  for (const TSeamBase* seam : AllSeams()) s.insert(seam->Name());
  return s;
}

// The name a seam declaration starting at At (at "TSeam<") gives its seam:
// TSeam<Signature> Member{"Name"}; empty for a declaration without one
// (an extern, the class itself).
std::string SeamNameAt(const std::string& S, size_t At) {
  size_t p = At + 5;
  for (int depth = 0; p < S.size(); ++p) {
    if (S[p] == '<') ++depth;
    if (S[p] == '>' && --depth == 0) break;
  }
  const auto spaces = [&] {
    while (p < S.size() && std::isspace(static_cast<unsigned char>(S[p]))) ++p;
  };
  ++p;
  spaces();
  const size_t name = p;
  while (p < S.size() && (std::isalnum(static_cast<unsigned char>(S[p])) || S[p] == '_')) ++p;
  if (p == name) return {};
  spaces();
  if (p >= S.size() || S[p] != '{') return {};
  ++p;
  spaces();
  if (p >= S.size() || S[p] != '"') return {};
  const size_t end = S.find('"', p + 1);
  return end == std::string::npos ? std::string() : S.substr(p + 1, end - p - 1);
}

// The names of the seams the program's sources declare.
std::set<std::string> Declared() {
  std::set<std::string> names;
  for (const char* folder : {"platform", "geokern", "landscribe"}) {
    const std::filesystem::path root = std::filesystem::path(LS_SOURCE_ROOT) / folder;
    for (const auto& f : std::filesystem::recursive_directory_iterator(root)) {
      const std::string ext = f.path().extension().string();
      if (!f.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(f.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      for (size_t at = s.find("TSeam<"); at != std::string::npos; at = s.find("TSeam<", at + 1)) {
        const std::string name = SeamNameAt(s, at);
        if (!name.empty()) names.insert(name);
      }
    }
  }
  return names;
}

std::set<std::string> Minus(const std::set<std::string>& A, const std::set<std::string>& B) {
  std::set<std::string> r;
  std::set_difference(A.begin(), A.end(), B.begin(), B.end(), std::inserter(r, r.begin()));
  return r;
}

TEST(ProgramWiring, EverySeamIsFilledAndTheWindowsAreMade) {
  uitest::App();
  ui::ScriptedInteraction person;
  // The list is the program's: what its sources declare, what it makes at
  // its start (whether or not anything has asked for a seam yet).
  const std::set<std::string> declared = Declared(), listed = Listed(), made = Made();
  ASSERT_FALSE(declared.empty());
  EXPECT_TRUE(Minus(declared, listed).empty()) << "seams not listed here: " << Joined(Minus(declared, listed));
  EXPECT_TRUE(Minus(listed, declared).empty())
      << "seams the sources do not declare: " << Joined(Minus(listed, declared));
  EXPECT_TRUE(Minus(listed, made).empty()) << "seams not made at the start: " << Joined(Minus(listed, made));
  EXPECT_TRUE(Minus(made, listed).empty()) << "seams made but not listed here: " << Joined(Minus(made, listed));

  // From nothing: whatever the environment filled is taken away, so that
  // only the program's own wiring can fill the seams.
  for (TSeamBase* s : AllSeams()) s->Clear();
  const std::vector<std::string> cleared = EmptySeams();
  EXPECT_EQ(std::set<std::string>(cleared.begin(), cleared.end()), made);
  WireProgram();
  const std::vector<std::string> empty = EmptySeams();
  EXPECT_TRUE(empty.empty()) << "empty seams: " << Joined({empty.begin(), empty.end()});
  EXPECT_NE(SF_Form, nullptr);
  EXPECT_NE(MyRastrForm, nullptr);
  EXPECT_NE(RastrUtilsForm, nullptr);
  EXPECT_NE(SelectedWorkForm, nullptr);
  EXPECT_NE(SFInfoFormNew, nullptr);
  EXPECT_NE(ClassifyObjectsForm, nullptr);
  UnwireProgram();
  EXPECT_EQ(SF_Form, nullptr);
  EXPECT_EQ(SFInfoFormNew, nullptr);
  // The seams stay filled for the tests after: without their windows they
  // do what the program does without them.
  EXPECT_TRUE(EmptySeams().empty());
}

// The raster commands of the main window's "Растр" menu and of the raster
// window, through the program's wiring: each reaches the window or the
// question its command begins with.
class RasterCommandsWiring : public rtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    uitest::App();
    person_ = std::make_unique<ui::ScriptedInteraction>();
    WireProgram();
    // A raster without a georeference: the reference points offer to make
    // them.
    raster_ = Path("bare.raster");
    ASSERT_TRUE(rtest::WriteRaster(raster_, 1, 8, 6, [](uint32_t c, uint32_t, uint8_t* p) { p[0] = uint8_t(c); }));
    ASSERT_TRUE(OpenRasterList(std::vector<std::string>{raster_}));
    seen_ = person_->Questions().size();  // what the program says at its start (no symbol libraries here)
  }
  void TearDown() override {
    MyRastrForm->CloseRastersClick();
    UnwireProgram();
    person_.reset();
    TempDirTest::TearDown();
  }
  // The questions asked since the last call.
  std::vector<ui::ScriptedInteraction::Asked> Asked() {
    std::vector<ui::ScriptedInteraction::Asked> q(person_->Questions().begin() + long(seen_),
                                                  person_->Questions().end());
    seen_ = person_->Questions().size();
    return q;
  }
  static ui::MenuItem* RasterWindowMenu(const std::string& Caption) {
    return MyRastrForm->MainMenu1->Items().Find(Caption);
  }
  std::unique_ptr<ui::ScriptedInteraction> person_;
  std::string raster_;
  size_t seen_ = 0;
};

TEST_F(RasterCommandsWiring, ImportAndExportAskForTheirFiles) {
  const struct {
    const char* What;
    std::function<void()> Do;
    bool Export;  // else an import
  } commands[] = {{"the main window's import", [] { SF_Form->ImportRastr->Click(); }, false},
                  {"the raster window's import button", [] { MyRastrForm->SpeedButtonImport->Click(); }, false},
                  {"the raster window's import item", [] { RasterWindowMenu("Импорт")->Click(); }, false},
                  {"the main window's export", [] { SF_Form->IFF1->Click(); }, true},
                  {"the raster window's export button", [] { MyRastrForm->SpeedButton6->Click(); }, true},
                  {"the raster window's export item", [] { RasterWindowMenu("Экспорт")->Click(); }, true}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.What);
    // A file chosen, the window that follows cancelled: an import's
    // parameters, or the export dialog (nothing written).
    person_->AnswerOpen({raster_});
    person_->AnswerModal(ui::mrCancel);
    c.Do();
    const auto q = Asked();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].what, "open");
    EXPECT_EQ(q[1].what, "modal");
    EXPECT_EQ(q[1].text, c.Export ? ExportGeoTIFFForm->Caption() : QueryRastrsImportForm->Caption());
    if (!c.Export) continue;
    EXPECT_EQ(q[0].text, MyRastrForm->OpenDialog1.Title);
    EXPECT_FALSE(sys::FileExists(ChangeFileExt(raster_, ".TIF")));
  }
}

TEST_F(RasterCommandsWiring, ReferencePointsAndUtilitiesShowTheirWindows) {
  const struct {
    const char* What;
    std::function<void()> Do;
  } refs[] = {{"the main window's reference points", [] { SF_Form->N12->Click(); }},
              {"the raster window's button", [] { MyRastrForm->SpeedButtonPriv->Click(); }},
              {"the raster window's item", [] { RasterWindowMenu("Привязка")->Click(); }}};
  for (const auto& c : refs) {
    SCOPED_TRACE(c.What);
    RastrPrivForm->Hide();
    person_->AnswerMessage(ui::mrYes);  // points made for the raster without any
    c.Do();
    const auto q = Asked();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].text, kNoRefPointsCreate);
    EXPECT_TRUE(RastrPrivForm->Visible());
    EXPECT_EQ(RastrPrivForm->RasterName, raster_);
  }
  RastrPrivForm->Hide();
  RastrUtilsForm->Hide();
  RasterWindowMenu("Открыть окно утилит")->Click();
  EXPECT_TRUE(RastrUtilsForm->Visible());
  RastrUtilsForm->Hide();
}

}  // namespace
