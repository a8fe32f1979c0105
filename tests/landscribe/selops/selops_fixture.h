// Two generated maps opened into project slots 1 and 2, in plane units
// (X northing, Y easting), with a view of one pixel per unit: screen x = Y,
// screen y = 1000 - X. A stub window records the counters and the status
// and answers the loss question's controls.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geokern/api/indices.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/mapops_fixture.h"
#include "landscribe/mapview/Selection.h"

namespace seltest {

struct TStubView : ISelectionView {
  TSelCounters Counters;
  int Recounts = 0;
  std::string Status;
  bool Ask = false;
  int32_t Limit = 100;
  void ShowCounters(const TSelCounters& C) override { Counters = C; }
  void SelectionRecounted() override { ++Recounts; }
  void SetStatus(const std::string& Text) override { Status = Text; }
  bool LossLimit(int32_t& L) override {
    L = Limit;
    return Ask;
  }
};

// Map 1, records in this order; map 2: a line, an area, a line coded as an
// area, a point.
enum : int32_t { kPoint = 1, kLine = 2, kHoledArea = 3, kCaption = 4, kArea = 5, kBareLine = 6 };

// For its lifetime a stand-in map object (a TSFFile that fails or stops on
// purpose) serves project slot Map over the slot's own file.
class TSlotStandIn {
 public:
  TSlotStandIn(int32_t Map, TSFFile& StandIn)
      : map_(Map), own_(Project.ElProject[Map].SFFile), standIn_(&StandIn) {
    own_->Close();
    int32_t err = 0;
    EXPECT_TRUE(StandIn.Open(Project.ElProject[Map].FileName.c_str(), false, err));
    Project.ElProject[Map].SFFile = &StandIn;
  }
  ~TSlotStandIn() {
    standIn_->Close();
    Project.ElProject[map_].SFFile = own_;
    int32_t err = 0;
    EXPECT_TRUE(own_->Open(Project.ElProject[map_].FileName.c_str(), false, err));
  }
  TSlotStandIn(const TSlotStandIn&) = delete;
  TSlotStandIn& operator=(const TSlotStandIn&) = delete;

 private:
  int32_t map_;
  ISFFile* own_;
  TSFFile* standIn_;
};

// A map object that refuses every new object, as a full disk would.
class TRefusingSF : public TSFFile {
 public:
  bool AddNewObject(int32_t) override { return false; }
};

// A map object that refuses every geometry written to its objects, as a
// full disk would.
class TRefusingMetricSF : public TSFFile {
 public:
  bool SetMetric(const TPointDouble*, const int32_t*, int32_t) override { return false; }
  bool SetMetric3D(const TXYZ*, const int32_t*, int32_t) override { return false; }
};

inline std::vector<TXYZ> Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}};
}

class SelTest : public MapOpsTest {
 protected:
  void SetUp() override {
    MapOpsTest::SetUp();
    SetSelectionView(&view_);
    std::vector<TXYZ> holed = Rect(600, 100, 900, 400);
    for (const TXYZ& p : Rect(700, 200, 800, 300)) holed.push_back(p);
    for (const TXYZ& p : Rect(650, 350, 680, 380)) holed.push_back(p);
    MakeMap("one.sf", {MakeObj("41100000", '1', {{500, 500, 0}}, "141:12.0/9:Москва/"),
                       MakeObj("31410000", '2', {{150, 250, 0}, {250, 345, 0}}, "141:100/"),
                       MakeObj("31120000", '9', holed, "9:лес/", {5, 5, 5}),
                       MakeObj("91000000", '4', {{300, 600, 0}, {310, 700, 0}}, "9:ПОДПИСЬ/"),
                       MakeObj("31120000", '3', Rect(100, 600, 200, 700)),
                       MakeObj("31410000", '2', {{400, 800, 0}, {450, 900, 0}, {420, 950, 0}})});
    MakeMap("two.sf", {MakeObj("31410000", '2', {{520, 520, 0}, {560, 580, 0}}, "141:100.5/"),
                       MakeObj("32000000", '9', Rect(0, 0, 50, 50), "141:abc/"),
                       MakeObj("31120000", '2', {{950, 950, 0}, {980, 990, 0}}, "141:0/"),
                       MakeObj("41100000", '1', {{20, 900, 0}}, "141:12,0/9:/")});
    ASSERT_EQ(OpenInProject("one.sf"), 1);
    ASSERT_EQ(OpenInProject("two.sf"), 2);
    Project.KoefGaussScr = KoefAfType{0, 1, 0, -1, 0, 1000};
    // The maps' own frames are the plane's: each map is drawn through the
    // view's transform, as the view sets it for them.
    for (int32_t n : {1, 2}) Project.ElProject[n].KoefLocScr = Project.KoefGaussScr;
  }
  void TearDown() override {
    SetSelectionView(nullptr);
    MapOpsTest::TearDown();
  }
  static std::vector<std::pair<int, int>> Pairs(const TIntIntCont* L) {
    std::vector<std::pair<int, int>> v;
    for (int32_t i = 1; i <= L->Count(); ++i) v.push_back({L->GetVal(i).X, L->GetVal(i).Y});
    return v;
  }
  static void Select(std::vector<std::pair<int, int>> pairs) {
    for (auto [r, m] : pairs) EXPECT_TRUE(AppendToSelection(r, m));
  }
  static void Candidates(std::vector<std::pair<int, int>> pairs) {
    for (auto [r, m] : pairs) AddCandidate(r, m);
  }
  static int32_t PositionOf(void* Index, int r, int m) {
    int32_t v = -1;
    return FindII64(Index, SelPairKey(TPoint{r, m}), &v) ? v : -1;
  }
  TStubView view_;
};

}  // namespace seltest
