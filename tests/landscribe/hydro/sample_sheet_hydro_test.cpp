// The hydrography of the sample sheet digitised densely (a vertex every
// 15 m along every water course and contour, as a digitised 1:25,000 sheet
// has them) and sparsely (every 150 m and 60 m), conditioned together
// through the utilities window's basin steps and "Этапы 1+2+3": the two
// agree on the flow of every water course, on the mouth and on the heights
// written, and the heights fall along every water course to its mouth.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroBasin.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "landscribe/relief/utils_fixture.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "samples/SampleSheet.h"
#include "basin_tabs_fixture.h"
#include "sheet_hydro_check.h"

namespace {

using SampleSheetHydro = BasinTabsTest;

TEST_F(SampleSheetHydro, DenseAndSparseDigitisingConditionAlike) {
  const struct {
    const char* Name;
    TSheetDigitising D;
  } sheets[] = {{"dense", {15, 15}}, {"sparse", {150, 60}}};
  for (const auto& s : sheets) {
    ASSERT_TRUE(MakeSampleSheet(Path(std::string(s.Name) + ".sf"), s.D));
    OpenRaw(Path(std::string(s.Name) + ".sf"), true);
  }
  // The basin steps, then the stages, over both open maps.
  for (ui::SpeedButton* b :
       {form_->SpeedButton10, form_->SpeedButton8, form_->SpeedButton7, form_->SpeedButton9, form_->SpeedButton13})
    b->Click();
  EXPECT_EQ(UtilsStatus(), "Выполнено");
  // The one message names the files written beside both sheets.
  std::vector<std::string> written;
  for (const char* n : {"dense", "sparse"})
    for (const char* e : {".txt", "_hydro.spi", "_hydro.sf"}) written.push_back(Path(std::string(n) + e));
  EXPECT_EQ(Messages(), std::vector<std::string>{WrittenFilesText(written)});
  sheethydro::TConditioned dense, sparse;
  ASSERT_TRUE(sheethydro::ReadConditioned(Path("dense.sf"), Path("dense_hydro.sf"), Path("dense.txt"), dense));
  ASSERT_TRUE(sheethydro::ReadConditioned(Path("sparse.sf"), Path("sparse_hydro.sf"), Path("sparse.txt"), sparse));
  const sheethydro::TAgreement a = sheethydro::Compare(dense, sparse);
  // The river above and below the first mouth and two tributaries, each
  // with heights falling from source to mouth, on the relief within the
  // contour interval, and agreeing between the two within it.
  EXPECT_EQ(dense.Courses.size(), 4u);
  EXPECT_EQ(sparse.Courses.size(), 4u);
  EXPECT_EQ(a.Matched, 4);
  EXPECT_GE(a.FewestSpots, 5);
  EXPECT_TRUE(a.Rising.empty()) << ::testing::PrintToString(a.Rising);
  EXPECT_LE(a.WorstRelief, kSheetContourStep);
  EXPECT_LE(a.WorstBetween, kSheetContourStep);
  EXPECT_GT(a.Compared, 100);
  // Every section of every course flows the same way in both, never against
  // its digitising.
  EXPECT_TRUE(a.DirectionsDiffer.empty()) << ::testing::PrintToString(a.DirectionsDiffer);
  EXPECT_TRUE(a.Against.empty()) << ::testing::PrintToString(a.Against);
  // One river system with one mouth, at the same place and height.
  EXPECT_EQ(dense.Groups, sparse.Groups);
  EXPECT_EQ(dense.Mouths, 1);
  EXPECT_EQ(sparse.Mouths, 1);
  EXPECT_NEAR(a.Lowest[0], a.Lowest[1], 0.01);
  EXPECT_LT(a.MouthDistance(), 20);
}

}  // namespace
