// The hydrography of the sample sheet digitised densely (a vertex every
// 15 m along every water course and contour, as a digitised 1:25,000 sheet
// has them) and sparsely (every 150 m and 60 m), conditioned together
// through the utilities window's basin steps and "Этапы 1+2+3": the two
// agree on the flow of every water course, on the mouth and on the heights
// written, and the heights fall along every water course to its mouth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "basin_tabs_fixture.h"
#include "landscribe/hydro/ArcHeights.h"
#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HeightSources.h"
#include "landscribe/hydro/HydroBasin.h"
#include "landscribe/hydro/NetworkSelect.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "landscribe/relief/utils_fixture.h"
#include "platform/sys/file.h"
#include "platform/sys/path.h"
#include "samples/HydroSample.h"
#include "samples/SampleSheet.h"
#include "sheet_hydro_check.h"

namespace {

using SampleSheetHydro = BasinTabsTest;

// The line from A to B with a vertex every Step metres or a little less.
std::vector<TPointDouble> Digitised(const TPointDouble& A, const TPointDouble& B, double Step) {
  const int32_t n = std::max(1, int32_t(std::ceil(std::hypot(B.X - A.X, B.Y - A.Y) / Step)));
  std::vector<TPointDouble> l;
  for (int32_t i = 0; i <= n; ++i) l.push_back({A.X + (B.X - A.X) * i / n, A.Y + (B.Y - A.Y) * i / n});
  return l;
}

// Where polyline L crosses polyline C.
std::vector<TPointDouble> Crossings(const std::vector<TPointDouble>& L, const std::vector<TPointDouble>& C) {
  std::vector<TPointDouble> out;
  for (size_t i = 1; i < L.size(); ++i)
    for (size_t j = 1; j < C.size(); ++j) {
      const TPointDouble a = L[i - 1], b = L[i], p = C[j - 1], q = C[j];
      const double ex = b.X - a.X, ey = b.Y - a.Y, fx = q.X - p.X, fy = q.Y - p.Y, d = ex * fy - ey * fx;
      if (d == 0) continue;
      const double t = ((p.X - a.X) * fy - (p.Y - a.Y) * fx) / d, u = ((p.X - a.X) * ey - (p.Y - a.Y) * ex) / d;
      if (t >= 0 && t <= 1 && u >= 0 && u <= 1) out.push_back({a.X + t * ex, a.Y + t * ey});
    }
  return out;
}

// Appends a one-part object without attributes to an open map.
void AddObject(ISFFile* SF, const char* Code, int32_t Loc, const std::vector<TPointDouble>& Pts) {
  const int32_t n = int32_t(Pts.size());
  ASSERT_TRUE(SF->AddNewObject(0) && SF->SetCharCode(Code) && SF->SetLoc(Loc) && SF->SetMetric(Pts.data(), &n, 1));
}

// The point (u east of the western edge, v north of the lower southern
// corner) of the sheet in map coordinates.
TPointDouble SheetPoint(double U, double V) {
  const TSheetCorners c = SampleSheetCorners();
  return {std::min(c.X[2], c.X[3]) + V, c.Y[3] + U};
}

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
  // Marks, contour crossings and levels lie where they were measured on
  // both: what is left is the difference of the two lines' own places.
  EXPECT_LE(a.WorstBetween, 0.25);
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

// Rivers that meet a lake or the sea between their vertices take its level
// where they meet it, on the sheet digitised densely and sparsely alike: one
// drawn through the northern lake, one ending half a metre short of the
// coast of a sea put on the sheet (Eps is 1 m), one drawn 40 m into it.
// The network is selected and given its reliable heights through the
// hydrography window's step buttons.
TEST_F(SampleSheetHydro, RiversTakeTheLevelWhereTheyMeetALakeOrTheSea) {
  // The sea in the south-west of the sheet, its coast at v = 500.
  const std::vector<TPointDouble> sea = {SheetPoint(300, 100), SheetPoint(300, 500), SheetPoint(1100, 500),
                                         SheetPoint(1100, 100), SheetPoint(300, 100)};
  const struct {
    const char* What;
    TPointDouble From, To;
    bool Lake;       // the lake's level, else the sea's
    size_t Crosses;  // the outline, at least
  } rivers[] = {
      {"through the lake", SheetPoint(6900, 8100), SheetPoint(5700, 8100), true, 2},
      {"short of the coast", SheetPoint(500, 1300), SheetPoint(500, 500.5), false, 0},
      {"into the sea", SheetPoint(900, 1300), SheetPoint(900, 460), false, 1},
  };
  const struct {
    const char* Name;
    TSheetDigitising D;
  } sheets[] = {{"dense", {15, 15}}, {"sparse", {150, 60}}};
  for (const auto& s : sheets) {
    SCOPED_TRACE(s.Name);
    const std::string file = Path(std::string(s.Name) + ".sf");
    ASSERT_TRUE(MakeSampleSheet(file, s.D));
    WorkMap->Close();
    int32_t err = 0;
    ASSERT_TRUE(WorkMap->Open(file.c_str(), true, err));
    // The northern lake: the one the first river crosses.
    std::vector<TPointDouble> shore;
    double level = 0;
    ASSERT_TRUE(WorkMap->Reset());
    TPolyMetric m;
    std::string v;
    while (WorkMap->GetNextObject())
      if (std::string(WorkMap->GetCharCode()) == kHydroLakeCode && GetObjMetric(WorkMap, m) &&
          GetAttrValueByName(WorkMap, "141", v)) {
        std::vector<TPointDouble> pts;
        for (int32_t i = 1; i <= m.CountPoints(); ++i) pts.push_back(m.GetMetricVal(i));
        if (!Crossings(Digitised(rivers[0].From, rivers[0].To, 1000), pts).empty()) shore = pts, level = std::stod(v);
      }
    ASSERT_FALSE(shore.empty());
    AddObject(WorkMap, kHydroSeaCode, 3, sea);
    std::vector<int32_t> recs;
    for (const auto& r : rivers) {
      AddObject(WorkMap, kHydroRiverCode, 2, Digitised(r.From, r.To, s.D.RiverStep));
      recs.push_back(WorkMap->GetNumbZap());
    }
    for (ui::Button* b : {GidroForm->Button18, GidroForm->Button17, GidroForm->Button19}) b->Click();
    EXPECT_TRUE(Messages().empty());
    for (size_t k = 0; k < std::size(rivers); ++k) {
      const auto& r = rivers[k];
      SCOPED_TRACE(r.What);
      int32_t g = 0, pos = 0;
      ASSERT_TRUE(FindNetworkLinkByNumbZap(recs[k], g, pos));
      const TLinkExt& l = *HydroGroups->Group(g)->Link(pos);
      // Where it meets the water: its crossings with the shore, or its end
      // at the coast.
      const std::vector<TPointDouble> at =
          r.Lake ? Crossings(Digitised(r.From, r.To, 1000), shore) : Crossings(Digitised(r.From, r.To, 1000), sea);
      ASSERT_GE(at.size(), r.Crosses) << "the fixture";
      std::vector<TPointDouble> places = at;
      if (r.Crosses == 0) places.push_back(r.To);
      for (const TPointDouble& p : places) {
        int32_t found = 0;
        for (int32_t i = 1; i <= l.CountXY(); ++i)
          if (std::fabs(l.GetXY(i).X - p.X) <= 1 && std::fabs(l.GetXY(i).Y - p.Y) <= 1) {
            ++found;
            EXPECT_EQ(+l.GetH(i).ValInt, 1);
            EXPECT_EQ(+l.GetH(i).ValDouble, r.Lake ? level : 0);
          }
        EXPECT_EQ(found, 1) << p.X << " " << p.Y;
      }
    }
    WorkMap->Close();
    ClearHydroWork();
  }
}

// The simple-river driver ("Монотонность отдельных рек") on the sheet
// digitised densely and sparsely: every water course carries the same
// heights at the same places on both (marks at their feet, contour
// crossings where they cross), and the monotonic check finds the same.
TEST_F(SampleSheetHydro, TheSimpleRiverDriverGivesDenseAndSparseRiversTheSameHeights) {
  struct TKnown {
    double Along, H;
    int32_t Kind;
  };
  struct TCourse {
    std::vector<TPointDouble> Line;
    std::vector<TKnown> Known;  // places along the dense sheet's course
    int32_t Direct = 0;
  };
  // The water courses every 15 m and every 150 m, the contours alike.
  const TSheetDigitising sheets[] = {{15, 15}, {150, 15}};
  std::vector<TCourse> runs[2];
  int32_t errors[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const std::string file = Path("rivers" + std::to_string(k) + ".sf");
    ASSERT_TRUE(MakeSampleSheet(file, sheets[k]));
    WorkMap->Close();
    int32_t err = 0;
    ASSERT_TRUE(WorkMap->Open(file.c_str(), true, err));
    GidroForm->BitBtn1->Click();
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(HydroChains->Count, 1);
    const TGroupLink& g = *HydroChains->Group(1);
    ASSERT_EQ(g.Count, 4);  // the river above and below the first mouth, two tributaries
    errors[k] = HydroDebugList->Count();
    for (int32_t i = 1; i <= g.Count; ++i) {
      const TLink& l = *g.Link(i);
      TCourse c;
      for (int32_t p = 1; p <= l.CountXY(); ++p) c.Line.push_back(l.GetXY(p));
      c.Direct = l.LinkData.Direct;
      // The same course on the dense sheet: the one from the same source.
      const std::vector<TPointDouble>* dense = &c.Line;
      for (const TCourse& d : runs[0])
        if (std::hypot(d.Line[0].X - c.Line[0].X, d.Line[0].Y - c.Line[0].Y) < 20) dense = &d.Line;
      for (int32_t p = 1; p <= l.CountXY(); ++p)
        if (l.GetH(p).ValInt != 0)
          c.Known.push_back({sheethydro::AlongLine(*dense, l.GetXY(p)), l.GetH(p).ValDouble, l.GetH(p).ValInt});
      runs[k].push_back(c);
    }
    WorkMap->Close();
    ClearHydroWork();
  }
  // Every known height of one is found on the other within a few metres of
  // its place, of its kind and height (marks are measured anew on each
  // sheet, to a tenth of a metre); each course flows the same way on both.
  ASSERT_EQ(runs[1].size(), runs[0].size());
  double worstPlace = 0;
  int32_t compared = 0;
  for (int a = 0; a < 2; ++a)
    for (const TCourse& c : runs[a]) {
      const TCourse* twin = nullptr;
      for (const TCourse& o : runs[1 - a])
        if (std::hypot(o.Line[0].X - c.Line[0].X, o.Line[0].Y - c.Line[0].Y) < 20) twin = &o;
      ASSERT_NE(twin, nullptr);
      EXPECT_EQ(c.Known.size(), twin->Known.size());
      EXPECT_EQ(c.Direct, twin->Direct);
      for (const TKnown& h : c.Known) {
        double best = 1e300;
        for (const TKnown& o : twin->Known)
          if (o.Kind == h.Kind && std::fabs(o.H - h.H) <= 0.15) best = std::min(best, std::fabs(o.Along - h.Along));
        worstPlace = std::max(worstPlace, best);
        ++compared;
      }
    }
  EXPECT_GT(compared, 40);
  EXPECT_LE(worstPlace, 2);
  EXPECT_EQ(errors[0], errors[1]);
}

// Where a river meets a lake's level: the vertices of a water course
// carrying the level of one water body (kind 1), and the error points a
// check listed on it.
struct TLevelCheck {
  std::vector<TPointDouble> Levels;  // the vertices at a water body's level
  int32_t Body = 0;                  // that water body (when they agree)
  std::vector<TPointDouble> Errors;  // the check's error points on it
  std::vector<double> Contours;      // its contour heights in the order of its points
  int32_t Direct = 0;
};
template <class TLinkT>
TLevelCheck LevelCheck(const TLinkT& L, int32_t Rec, const TSpisok& Errors) {
  TLevelCheck c;
  c.Direct = L.LinkData.Direct;
  for (int32_t i = 1; i <= L.CountXY(); ++i) {
    if (L.GetH(i).ValInt == 1 && L.GetLevel(i) != 0) {
      c.Levels.push_back(L.GetXY(i));
      c.Body = c.Levels.size() == 1 || c.Body == L.GetLevel(i) ? L.GetLevel(i) : -1;
    }
    if (L.GetH(i).ValInt == 3) c.Contours.push_back(double(L.GetH(i).ValDouble));
  }
  for (int32_t i = 1; i <= Errors.Count(); ++i) {
    TElSpis e{};
    Errors.Get(i, e);
    if (e.NumbZap == Rec) c.Errors.push_back({e.Xloc, e.Yloc});
  }
  return c;
}
// The point S along polyline L.
TPointDouble OnLine(const std::vector<TPointDouble>& L, double S) {
  for (size_t i = 1; i < L.size(); ++i) {
    const double len = std::hypot(L[i].X - L[i - 1].X, L[i].Y - L[i - 1].Y);
    if (S <= len && len > 0) return {L[i - 1].X + (L[i].X - L[i - 1].X) * S / len, L[i - 1].Y + (L[i].Y - L[i - 1].Y) * S / len};
    S -= len;
  }
  return L.back();
}
// Whether point P is one of Pts (within a metre).
bool Among(const TPointDouble& P, const std::vector<TPointDouble>& Pts) {
  for (const TPointDouble& q : Pts)
    if (std::hypot(P.X - q.X, P.Y - q.Y) <= 1) return true;
  return false;
}

// Rivers drawn through the sample sheet's lakes, digitised densely and
// sparsely, on the network (the hydrography window's steps) and as simple
// rivers ("Монотонность отдельных рек"). The second tributary, drawn from
// the higher ground east of the eastern lake through it and out by its
// outlet, takes the lake's level where it enters and leaves it and falls
// through it: no error point, and the direction its contours give. The
// northern lake has no outlet (the 110 m contour runs all round it): a river
// drawn through it climbs out of its hollow, and the lake is reported as the
// pit on its way, at both ends of its stretch. A mark planted on the
// tributary below the outlet made a metre higher than the lake is a rise
// against the lake: reported, with the lake, on both.
TEST_F(SampleSheetHydro, RiversThroughLakesFallThroughThem) {
  const struct {
    const char* Name;
    TSheetDigitising D;
  } sheets[] = {{"dense", {15, 15}}, {"sparse", {150, 60}}};
  for (const auto& sh : sheets) {
    SCOPED_TRACE(sh.Name);
    const std::string file = Path(std::string(sh.Name) + ".sf");
    ASSERT_TRUE(MakeSampleSheet(file, sh.D));
    WorkMap->Close();
    int32_t err = 0;
    ASSERT_TRUE(WorkMap->Open(file.c_str(), true, err));
    // The second tributary: the water course starting farthest east (at
    // the eastern lake's outlet), drawn on from 450 m east of the lake's
    // middle along its own line.
    int32_t trib = 0;
    std::vector<TPointDouble> course;
    ASSERT_TRUE(WorkMap->Reset());
    TPolyMetric m;
    while (WorkMap->GetNextObject())
      if (std::string(WorkMap->GetCharCode()) == kHydroRiverCode && GetObjMetric(WorkMap, m) &&
          (course.empty() || m.GetMetricVal(1).Y > course[0].Y)) {
        trib = WorkMap->GetNumbZap();
        course.clear();
        for (int32_t i = 1; i <= m.CountPoints(); ++i) course.push_back(m.GetMetricVal(i));
      }
    ASSERT_GT(trib, 0);
    std::vector<TPointDouble> through = Digitised(SheetPoint(7450, 1100 + 0.1 * (7400 - 7450)), course[0], sh.D.RiverStep);
    through.insert(through.end(), course.begin() + 1, course.end());
    const int32_t n = int32_t(through.size());
    ASSERT_TRUE(WorkMap->GetNumbObject(trib) && WorkMap->SetMetric(through.data(), &n, 1));
    AddObject(WorkMap, kHydroRiverCode, 2, Digitised(SheetPoint(6900, 8100), SheetPoint(5700, 8100), sh.D.RiverStep));
    const int32_t pit = WorkMap->GetNumbZap();

    // The network, checked when the crossings have given their heights and
    // then conditioned along its arcs.
    auto network = [&](bool Interpolate) {
      for (ui::Button* b : {GidroForm->Button17, GidroForm->Button18, GidroForm->Button19, GidroForm->Button20})
        b->Click();
      // The check as the interpolation makes it first: on every link, the
      // directions the contours' bends gave put aside.
      for (int32_t g = 1; g <= HydroGroups->Count; ++g)
        for (int32_t i = 1; i <= HydroGroups->Group(g)->Count; ++i) HydroGroups->Group(g)->Link(i)->LinkData.Direct = 0;
      TSpisok errors;
      int32_t directed = 0;
      CheckLinksMonotonic(*HydroGroups, errors, directed);
      std::vector<TLevelCheck> out;
      for (int32_t rec : {trib, pit}) {
        int32_t g = 0, pos = 0;
        EXPECT_TRUE(FindNetworkLinkByNumbZap(rec, g, pos));
        out.push_back(LevelCheck(*HydroGroups->Group(g)->Link(pos), rec, errors));
      }
      if (Interpolate) {
        GidroForm->Button24->Click();
        // Every piece of each river: the tributary falls from its start to
        // its mouth, the river through the northern lake has no direction.
        for (int32_t g = 1; g <= HydroGroups->Count; ++g)
          for (int32_t i = 1; i <= HydroGroups->Group(g)->Count; ++i) {
            const TLinkExt& l = *HydroGroups->Group(g)->Link(i);
            if (l.LinkData.NumbZap == trib || l.LinkData.NumbZap == pit) {
              EXPECT_EQ(+l.LinkData.Direct, l.LinkData.NumbZap == trib ? 1 : 0);
            }
          }
      }
      return out;
    };
    // The simple rivers, checked by the driver into "otl.spi".
    auto simple = [&] {
      GidroForm->BitBtn1->Click();
      TSpisok errors;
      EXPECT_TRUE(errors.LoadFromFile(kHydroDebugFile));
      std::vector<TLevelCheck> out;
      for (int32_t rec : {trib, pit}) {
        int32_t g = 0, pos = 0;
        EXPECT_TRUE(FindSimpleChainLinkByObj(rec, g, pos));
        out.push_back(LevelCheck(*HydroChains->Group(g)->Link(pos), rec, errors));
      }
      return out;
    };
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run == 0 ? "network" : "simple rivers");
      const std::vector<TLevelCheck> c = run == 0 ? network(true) : simple();
      // Both rivers take one lake's level where they meet its shore, twice.
      for (const TLevelCheck& k : c) {
        EXPECT_EQ(k.Levels.size(), 2u);
        EXPECT_GT(k.Body, 0);
      }
      EXPECT_NE(c[0].Body, c[1].Body);
      // The tributary falls through its lake, the way its contours fall.
      EXPECT_TRUE(c[0].Errors.empty()) << c[0].Errors.size();
      EXPECT_EQ(c[0].Direct, 1);
      EXPECT_EQ(c[1].Direct, 0);
      ASSERT_GE(c[0].Contours.size(), 3u);
      EXPECT_GT(c[0].Contours.front(), c[0].Contours.back());
      // The northern lake is a pit on the other river's way: reported at the
      // ends of its stretch and nowhere else.
      EXPECT_EQ(c[1].Errors.size(), 2u);
      for (const TPointDouble& e : c[1].Errors) EXPECT_TRUE(Among(e, c[1].Levels)) << e.X << " " << e.Y;
    }
    // The rise: the tributary's first water-edge mark below the outlet
    // (the one the simple rivers take) made a metre higher than the lake.
    int32_t markRec = 0;
    TPointDouble mark{};
    double first = 1e300;
    ASSERT_TRUE(WorkMap->Reset());
    while (WorkMap->GetNextObject())
      if (std::string(WorkMap->GetCharCode()) == kHydroMarkCode && GetObjMetric(WorkMap, m) && m.CountPoints() == 1) {
        const TPointDouble p = m.GetMetricVal(1);
        const double along = sheethydro::AlongLine(course, p);
        if (along > 1 && along < first && std::hypot(p.X - OnLine(course, along).X, p.Y - OnLine(course, along).Y) < 1)
          first = along, markRec = WorkMap->GetNumbZap(), mark = p;
      }
    ASSERT_TRUE(markRec > 0 && WorkMap->GetNumbObject(markRec) && WorkMap->SetHaracterByName("149", "12"));
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run == 0 ? "network with the rise" : "simple rivers with the rise");
      const TLevelCheck c = (run == 0 ? network(false) : simple())[0];
      EXPECT_TRUE(Among(mark, c.Errors));
      for (const TPointDouble& p : c.Levels) EXPECT_TRUE(Among(p, c.Errors));
    }
    EXPECT_TRUE(Messages().empty());
    WorkMap->Close();
    ClearHydroWork();
  }
}

// A lake drawn as two records of one level, cut at a bridge or a dam (the
// records share the cut, or their outlines meet within Eps there) or drawn
// as two lakes apart (a bridge drawn as a gap wider than Eps, or two lakes
// joined by a stretch of river). Each scene is a river falling from the
// 120 m contour through the water at 111 m to the 100 m contour, drawn
// straight so that only its heights tell its flow, on the network (the
// hydrography window's steps) and as simple rivers ("Монотонность
// отдельных рек"). Where the river passes from one record into the other
// without leaving the water, the level is one stretch: no error point, and
// the river falls; where it runs between two lakes of one level, the two
// equal heights are error points, as they always were.
TEST_F(SampleSheetHydro, ALakeDrawnAsTwoRecordsIsOneWater) {
  const struct {
    const char* What;
    double Apart;  // between the two records along the river (m)
    bool OneWater;
  } scenes[] = {
      {"cut, the records sharing the cut", 0, true},
      {"cut, the records 0.5 m apart", 0.5, true},
      {"a bridge drawn as a gap of 5 m", 5, false},
      {"two lakes 200 m apart", 200, false},
  };
  auto square = [](double X0, double Y0, double X1, double Y1) {
    return std::vector<TXYZ>{{X0, Y0, 0}, {X1, Y0, 0}, {X1, Y1, 0}, {X0, Y1, 0}, {X0, Y0, 0}};
  };
  auto object = [](const char* Code, char Loc, std::vector<TXYZ> Pts, const std::string& Attr) {
    TSfRawObject o;
    o.Code = Code;
    o.Loc = Loc;
    o.Points = std::move(Pts);
    o.AttribLine = Attr;
    return o;
  };
  TSfRawWriter w;
  ASSERT_TRUE(w.Create(Path("lakes.sf"), true));
  std::vector<int32_t> rivers;
  std::vector<std::vector<TPointDouble>> cuts;  // where each river meets its water bodies' outlines
  for (size_t k = 0; k < std::size(scenes); ++k) {
    const double x = kHydroX0 + 2000.0 * double(k), y = kHydroY0, apart = scenes[k].Apart;
    std::vector<TXYZ> river;
    for (double d = 0; d <= 3000; d += 50) river.push_back({x, y + d, 0});
    rivers.push_back(w.Add(object(kHydroRiverCode, '2', river, "")).NumbZap);
    for (double d : {200.0, 2800.0})
      w.Add(object(kHydroContourCode, '2', {{x - 300, y + d, 0}, {x + 300, y + d, 0}},
                   d < 1000 ? "141:120/" : "141:100/"));
    w.Add(object(kHydroLakeCode, '3', square(x - 150, y + 800, x + 150, y + 1200), "141:111/"));
    w.Add(object(kHydroLakeCode, '3', square(x - 150, y + 1200 + apart, x + 150, y + 1600 + apart), "141:111/"));
    cuts.push_back({{x, y + 800}, {x, y + 1200}, {x, y + 1200 + apart}, {x, y + 1600 + apart}});
  }
  // A spot height away from the water: the simple rivers' heights start
  // from the marks of the map.
  w.Add(object(kHydroSpotCode, '1', {{kHydroX0 - 1000, kHydroY0, 0}}, "141:130/"));
  ASSERT_TRUE(w.Finish());
  WorkMap->Close();
  int32_t err = 0;
  ASSERT_TRUE(WorkMap->Open(Path("lakes.sf").c_str(), true, err));
  // The network's check as the interpolation makes it first, the bends'
  // directions put aside, then the interpolation itself.
  for (ui::Button* b : {GidroForm->Button17, GidroForm->Button18, GidroForm->Button19, GidroForm->Button20}) b->Click();
  for (int32_t g = 1; g <= HydroGroups->Count; ++g)
    for (int32_t i = 1; i <= HydroGroups->Group(g)->Count; ++i) HydroGroups->Group(g)->Link(i)->LinkData.Direct = 0;
  TSpisok netErrors;
  int32_t directed = 0;
  CheckLinksMonotonic(*HydroGroups, netErrors, directed);
  std::vector<TLevelCheck> network;
  for (int32_t rec : rivers) {
    int32_t g = 0, pos = 0;
    ASSERT_TRUE(FindNetworkLinkByNumbZap(rec, g, pos));
    network.push_back(LevelCheck(*HydroGroups->Group(g)->Link(pos), rec, netErrors));
  }
  GidroForm->Button24->Click();
  std::vector<int32_t> interpolated(rivers.size(), 2);  // every piece's Direct when they agree, else 2
  for (int32_t g = 1; g <= HydroGroups->Count; ++g)
    for (int32_t i = 1; i <= HydroGroups->Group(g)->Count; ++i) {
      const TLinkExt& l = *HydroGroups->Group(g)->Link(i);
      const auto at = std::find(rivers.begin(), rivers.end(), l.LinkData.NumbZap);
      if (at == rivers.end()) continue;
      int32_t& d = interpolated[size_t(at - rivers.begin())];
      d = d == 2 || d == l.LinkData.Direct ? l.LinkData.Direct : 3;
    }
  ClearHydroWork();
  GidroForm->BitBtn1->Click();
  TSpisok simpleErrors;
  ASSERT_TRUE(simpleErrors.LoadFromFile(kHydroDebugFile));
  std::vector<TLevelCheck> simple;
  for (int32_t rec : rivers) {
    int32_t g = 0, pos = 0;
    ASSERT_TRUE(FindSimpleChainLinkByObj(rec, g, pos));
    simple.push_back(LevelCheck(*HydroChains->Group(g)->Link(pos), rec, simpleErrors));
  }
  for (size_t k = 0; k < std::size(scenes); ++k) {
    SCOPED_TRACE(scenes[k].What);
    for (const TLevelCheck* c : {&network[k], &simple[k]}) {
      SCOPED_TRACE(c == &network[k] ? "network" : "simple rivers");
      // The river takes the level where it meets each outline: at the cut
      // once where the records meet within Eps (1 m), else on each.
      const size_t meets = scenes[k].Apart < 1 ? 3 : 4;
      ASSERT_EQ(c->Levels.size(), meets);
      for (const TPointDouble& p : c->Levels) EXPECT_TRUE(Among(p, cuts[k])) << p.X << " " << p.Y;
      if (scenes[k].OneWater) {
        EXPECT_GT(c->Body, 0);
        EXPECT_TRUE(c->Errors.empty()) << c->Errors.size();
        EXPECT_EQ(c->Direct, 1);
      } else {
        // Leaving the first water body and entering the second: both listed.
        ASSERT_EQ(c->Errors.size(), 2u);
        EXPECT_TRUE(Among(cuts[k][1], c->Errors));
        EXPECT_TRUE(Among(cuts[k][2], c->Errors));
        EXPECT_EQ(c->Direct, 0);
      }
    }
    if (scenes[k].OneWater) {
      EXPECT_EQ(interpolated[k], 1);
    }
  }
  EXPECT_TRUE(Messages().empty());
  WorkMap->Close();
  ClearHydroWork();
}

}  // namespace
