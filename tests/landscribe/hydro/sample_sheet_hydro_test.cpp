// The hydrography of the sample sheet digitised densely (a vertex every
// 15 m along every water course and contour, as a digitised 1:25,000 sheet
// has them) and sparsely (every 150 m and 60 m), conditioned together
// through the utilities window's basin steps and "Этапы 1+2+3": the two
// agree on the flow of every water course, on the mouth and on the heights
// written, and the heights fall along every water course to its mouth.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HeightSources.h"
#include "landscribe/hydro/HydroBasin.h"
#include "landscribe/hydro/NetworkSelect.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "landscribe/relief/utils_fixture.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "samples/SampleSheet.h"
#include "basin_tabs_fixture.h"
#include "sheet_hydro_check.h"

namespace {

using SampleSheetHydro = BasinTabsTest;

// A water course's flow as the contours alone tell it: its code, source
// (first point) and Direct.
struct TCourseFlow {
  int32_t Code = 0;
  TPointDouble Source{};
  int32_t Direct = 0;
};

// The flow of every water course of open map I after the network stages up
// to the contour crossings, with the parameters the stages run with; the
// work state emptied after.
std::vector<TCourseFlow> FlowFromContours(int32_t I) {
  std::vector<TCourseFlow> out;
  ISFFile* sf = Project.ElProject[I].SFFile;
  ClearHydroWork();
  if (SelectHydroAndFormChains(sf, "311*", false, 1, 0.7, true, "141", "12", "180")) {
    (void)AssignRiverHeightsFromAreal(sf, "141", *HydroGroups, 1);  // false: nothing to take
    (void)MarkSeaJunctions(sf, 1);                                  // as above
    EXPECT_TRUE(ProcessRiverContourCrossings(sf, "2*", "141", 1));
    for (int32_t g = 1; g <= HydroGroups->Count; ++g)
      for (int32_t i = 1; i <= HydroGroups->Group(g)->Count; ++i) {
        const TLinkExt& l = *HydroGroups->Group(g)->Link(i);
        if (l.LinkData.Loc == 2 && l.LinkData.Code / 10000 == 3111)
          out.push_back({l.LinkData.Code, l.GetXY(1), l.LinkData.Direct});
      }
  }
  ClearHydroWork();
  return out;
}

// The courses of A and B (matched by code and source) whose flow differs
// or is not from source to mouth, and a course without its twin.
std::vector<std::string> FlowDiffers(const std::vector<TCourseFlow>& A, const std::vector<TCourseFlow>& B) {
  std::vector<std::string> bad;
  if (A.size() != 4 || B.size() != A.size()) bad.push_back("courses " + std::to_string(A.size()) + " " + std::to_string(B.size()));
  for (const TCourseFlow& a : A) {
    const TCourseFlow* twin = nullptr;
    for (const TCourseFlow& b : B)
      if (b.Code == a.Code && std::hypot(a.Source.X - b.Source.X, a.Source.Y - b.Source.Y) < 20) twin = &b;
    const std::string name = std::to_string(a.Code) + " " + std::to_string(a.Direct);
    if (twin == nullptr) bad.push_back(name + " without twin");
    else if (a.Direct != 1 || twin->Direct != 1) bad.push_back(name + " / " + std::to_string(twin->Direct));
  }
  return bad;
}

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
  for (ui::SpeedButton* b : {form_->SpeedButton10, form_->SpeedButton8, form_->SpeedButton7, form_->SpeedButton9})
    b->Click();
  // The flow the contours tell, before the heights along the courses tell
  // it again (and would hide a contour reading that fails).
  const std::vector<TCourseFlow> flowDense = FlowFromContours(1), flowSparse = FlowFromContours(2);
  form_->SpeedButton13->Click();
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
  // So already from the contours alone: every course, dense or sparse,
  // flows from source to mouth.
  EXPECT_EQ(FlowDiffers(flowDense, flowSparse), std::vector<std::string>{});
  // One river system with one mouth, at the same place and height.
  EXPECT_EQ(dense.Groups, sparse.Groups);
  EXPECT_EQ(dense.Mouths, 1);
  EXPECT_EQ(sparse.Mouths, 1);
  EXPECT_NEAR(a.Lowest[0], a.Lowest[1], 0.01);
  EXPECT_LT(a.MouthDistance(), 20);
}

}  // namespace
