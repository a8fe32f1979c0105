// The file dialogs of the program open where the person's files are: at
// first in the folder of the first open map, then where a file of their
// kind was last chosen - also after the program was closed and started
// again - never in the program's own folder.
#include <filesystem>

#include "landscribe/raster/raster_test_util.h"
#include "landscribe/raster/window/MyRastr.h"
#include "mouse_tools_fixture.h"
#include "platform/ui/dialogs.h"

namespace mwtest {
namespace {

class DialogFoldersTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    MakeWindow(MyRastrForm);
    ui::RestoreDialogFolders({});
  }
  void TearDown() override {
    if (MyRastrForm != nullptr) MyRastrForm->CloseRastersClick();
    RastrMode = false;
    ui::RestoreDialogFolders({});
    MouseToolsTest::TearDown();
  }
  // Where a command's open dialog opens, asked by cancelling it.
  std::string OpensIn(ui::MenuItem* Command) {
    answers_.CancelNext("open");
    Command->Click();
    EXPECT_EQ(answers_.Questions().back().what, "open");
    return answers_.Questions().back().initialDir;
  }
};

TEST_F(DialogFoldersTest, TheDialogsOpenWhereThePersonsFilesAre) {
  ASSERT_TRUE(sys::CreateDir(Path("maps")));
  ASSERT_TRUE(sys::CreateDir(Path("rasters")));
  const std::string map = WriteMap("maps/m.sf", {Obj("30000000", '3', Box(100, 100, 400, 400))}, TFrame{0, 0, 500, 500});
  const std::string raster = Path("rasters/r.raster");
  ASSERT_TRUE(
      rtest::WriteRaster(raster, 3, 40, 40, [](uint32_t, uint32_t, uint8_t* px) { px[0] = 30, px[1] = 60, px[2] = 90; }));
  ASSERT_TRUE(rtest::WriteCorners(raster, 40, 40, 0, 500, 12.5));
  ASSERT_EQ(Open({map}), 1);

  // Nothing chosen yet: the rasters are looked for beside the map.
  EXPECT_EQ(OpensIn(form_->OpenRastr), Path("maps"));
  ASSERT_FALSE(RastrMode);
  answers_.AnswerOpen({raster});
  form_->OpenRastr->Click();
  ASSERT_EQ(RastrProject.CountRastrs, 1);
  form_->CloseRastr->Click();
  EXPECT_EQ(OpensIn(form_->OpenRastr), Path("rasters"));
  // The raster window's own command opens there as well; the maps are
  // still looked for beside the open map.
  EXPECT_EQ(OpensIn(MyRastrForm->MainMenu1->Items().Find("Открыть растр")), Path("rasters"));
  EXPECT_EQ(OpensIn(form_->OpenMaps), Path("maps"));

  // Closed and started again, with no map open: where the rasters were.
  form_->FormClose();
  ClosingFlag = false;
  ASSERT_TRUE(sys::FileExists(DialogFoldersFileName()));
  ui::RestoreDialogFolders({});
  ASSERT_TRUE(CloseAllMaps());  // and no workspace to restore
  FirstTick = true;
  form_->StartUp();
  ASSERT_EQ(Project.Count, 0);
  EXPECT_EQ(OpensIn(form_->OpenRastr), Path("rasters"));
  EXPECT_EQ(OpensIn(form_->OpenMaps), Path("rasters"));  // no map open: the last folder chosen in
}

}  // namespace
}  // namespace mwtest
