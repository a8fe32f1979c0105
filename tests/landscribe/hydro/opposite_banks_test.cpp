// Opposite banks of areal rivers: the pairing of the vertices across, the
// removal of crossing pairs, the pairs carried into the network, the banks
// found by heights and by runs, and the whole alignment with finished areal
// links leaving their groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "hydro_fixture.h"
#include "landscribe/hydro/ArcHeights.h"
#include "landscribe/hydro/NetworkSelect.h"
#include "landscribe/hydro/OppositeBanks.h"
#include "landscribe/hydro/ViewForm.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/interaction.h"

namespace {

constexpr double kW = 25;  // width of the strips

// A strip N steps of S metres long: bank A at X = 0 from Y = 0 up, (a point
// in the middle of the upper end,) bank B at X = kW back down; no closing
// point.
std::vector<TPointDouble> Strip(int32_t N, double S, bool MidTop = false) {
  std::vector<TPointDouble> p;
  for (int32_t i = 0; i <= N; ++i) p.push_back({0, S * i});
  if (MidTop) p.push_back({kW / 2, S * N});
  for (int32_t i = N; i >= 0; --i) p.push_back({kW, S * i});
  return p;
}

std::vector<TPointDouble> Closed(std::vector<TPointDouble> p) {
  p.push_back(p.front());
  return p;
}

class Banks : public HydroTest {
 protected:
  // A network link of record Rec (localisation 3 or 2) with the points Pts.
  static TLinkExt& AddLink(TGroupLinkExt& G, const std::vector<TPointDouble>& Pts, int32_t Rec, int32_t Loc) {
    TLinkExt& l = *G.AddEmptyLink();
    EXPECT_TRUE(l.SetMetric(Pts.data(), int32_t(Pts.size())));
    PadLinkHeights(l);
    l.LinkData.ID = G.Count;
    l.LinkData.NumbZap = Rec;
    l.LinkData.Loc = uint8_t(Loc);
    l.CalcGabarit();
    return l;
  }
  static TLinkExt& AddArea(TGroupLinkExt& G, const std::vector<TPointDouble>& Pts, int32_t Rec) {
    return AddLink(G, Pts, Rec, 3);
  }
  static TLinkExt& AddLine(TGroupLinkExt& G, const std::vector<TPointDouble>& Pts, int32_t Rec) {
    return AddLink(G, Pts, Rec, 2);
  }
  // Vertex numbers (from 1) of the point (X, Y) in Pts.
  static int32_t At(const std::vector<TPointDouble>& Pts, double X, double Y) {
    for (size_t i = 0; i < Pts.size(); ++i)
      if (Pts[i].X == X && Pts[i].Y == Y) return int32_t(i) + 1;
    return 0;
  }
};

TEST_F(Banks, EveryVertexOfANarrowStripPairsWithTheOneAcross) {
  const std::vector<TPointDouble> pts = Strip(60, 10);
  std::vector<int32_t> own, opp, own2, opp2;
  PairOppositeVertices(pts, false, own, opp);
  PairOppositeVertices(pts, true, own2, opp2);
  EXPECT_EQ(own, own2);
  EXPECT_EQ(opp, opp2);
  std::vector<int32_t> paired(pts.size() + 1, 0);
  for (size_t k = 0; k < own.size(); ++k) {
    const TPointDouble a = pts[size_t(own[k] - 1)], b = pts[size_t(opp[k] - 1)];
    EXPECT_EQ(a.Y, b.Y) << own[k] << " " << opp[k];
    EXPECT_EQ(std::abs(a.X - b.X), kW);
    ++paired[size_t(own[k])];
    ++paired[size_t(opp[k])];
  }
  // Away from the ends every vertex is in exactly one pair; the own
  // neighbours of a vertex never are its opposite.
  for (size_t v = 1; v <= pts.size(); ++v) {
    const double y = pts[v - 1].Y;
    if (y > 10 && y < 590) {
      EXPECT_EQ(paired[v], 1) << v;
    }
  }
  EXPECT_EQ(own.size(), 59u);

  // A picture of the pairs to look at.
  gdi::Bitmap bmp(140, 640, gdi::PixelFormat::pf24bit, gdi::clWhite);
  gdi::Canvas& c = bmp.canvas();
  auto at = [](const TPointDouble& p) { return gdi::Point{int(40 + p.X * 2), int(620 - p.Y)}; };
  c.pen.color = 0xC08000;
  std::vector<gdi::Point> poly;
  for (const TPointDouble& p : Closed(pts)) poly.push_back(at(p));
  c.Polyline(poly.data(), int(poly.size()));
  c.pen.color = 0x0000FF;
  for (size_t k = 0; k < own.size(); ++k) {
    const gdi::Point a = at(pts[size_t(own[k] - 1)]), b = at(pts[size_t(opp[k] - 1)]);
    c.MoveTo(a.x, a.y);
    c.LineTo(b.x, b.y);
  }
  EXPECT_TRUE(bmp.SaveToPngFile(ArtefactPath("hydro_bank_pairs.png")));
}

TEST_F(Banks, BothVariantsAgreeOnBentStrips) {
  // A strip bent into an arc of a circle, vertices on both banks at the same
  // angles, and an uneven one.
  for (int variant = 0; variant < 2; ++variant) {
    std::vector<TPointDouble> pts;
    const int32_t n = 80;
    for (int32_t i = 0; i <= n; ++i) {
      const double a = 0.02 * i, r = 500 + (variant ? 5 * std::sin(i * 0.7) : 0);
      pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    for (int32_t i = n; i >= 0; --i) {
      const double a = 0.02 * i + (variant ? 0.003 * std::cos(i * 1.3) : 0), r = 530;
      pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    std::vector<int32_t> own, opp, own2, opp2;
    PairOppositeVertices(pts, false, own, opp);
    PairOppositeVertices(pts, true, own2, opp2);
    EXPECT_EQ(own, own2) << variant;
    EXPECT_EQ(opp, opp2) << variant;
    EXPECT_GT(own.size(), variant == 0 ? 75u : 20u) << variant;
    for (size_t k = 0; k < own.size(); ++k)
      EXPECT_EQ((own[k] <= n + 1), (opp[k] > n + 1)) << variant << " " << own[k] << " " << opp[k];
  }
}

// A meandering river 10 km long, 40 m wide, a vertex every 10 m: the frames
// of the pairing must be wider than the river however long it is.
TEST_F(Banks, ALongMeanderPairsAsTheAllPairsSearchDoes) {
  const int32_t n = 1000;
  std::vector<TPointDouble> pts;
  for (int side : {1, -1})
    for (int32_t k = 0; k < n; ++k) {
      const int32_t i = side > 0 ? k : n - 1 - k;
      const double s = 10.0 * i, dx = 300 * std::cos(s / 700) / 700, len = std::hypot(dx, 1.0);
      pts.push_back({300 * std::sin(s / 700) + side * 20 / len, s - side * 20 * dx / len});
    }
  std::vector<int32_t> own, opp, own2, opp2;
  PairOppositeVertices(pts, false, own, opp);
  PairOppositeVertices(pts, true, own2, opp2);
  EXPECT_EQ(own.size(), size_t(n - 2));
  EXPECT_EQ(own, own2);
  EXPECT_EQ(opp, opp2);
}

TEST_F(Banks, OfTwoCrossingPairsTheShorterStays) {
  // Eight vertices round a square: 1-5 (29 m) crosses 3-7 (28 m), 2-6 and
  // 8-4 (20 m each) cross at the centre.
  const std::vector<TPointDouble> sq{{0, 0}, {0, 10}, {0, 20}, {10, 20}, {20, 21}, {20, 10}, {20, 0}, {10, 0}};
  std::vector<int32_t> own{1, 3}, opp{5, 7};
  RemoveCrossingPairs(sq, own, opp);
  EXPECT_EQ(own, std::vector<int32_t>{3});
  own = {3, 1}, opp = {7, 5};
  RemoveCrossingPairs(sq, own, opp);
  EXPECT_EQ(own, std::vector<int32_t>{3});
  // Equal lengths: the later one goes.
  own = {2, 8}, opp = {6, 4};
  RemoveCrossingPairs(sq, own, opp);
  EXPECT_EQ(own, std::vector<int32_t>{2});
  // A longer first pair crossing two later ones goes at once; the two later
  // ones do not cross and both stay.
  own = {1, 2, 8}, opp = {5, 3, 7};
  RemoveCrossingPairs(sq, own, opp);
  EXPECT_EQ(own, (std::vector<int32_t>{1, 2, 8}));  // 2-3 and 8-7 touch nothing
  own = {1, 8, 2}, opp = {5, 4, 6};
  RemoveCrossingPairs(sq, own, opp);
  EXPECT_EQ(own, (std::vector<int32_t>{8}));
  own = {9, 3}, opp = {1, 7};
  RemoveCrossingPairs(sq, own, opp);
  EXPECT_EQ(own, std::vector<int32_t>{3});
}

TEST_F(Banks, OnlyElongatedAreasArePairedAndTheStatusCountsThem) {
  std::vector<TPointDouble> circle;
  for (int i = 0; i < 40; ++i) circle.push_back({1000 + 100 * std::cos(i * M_PI / 20), 100 * std::sin(i * M_PI / 20)});
  const std::vector<int32_t> recs = MakeMap({
      Obj("31120000", '3', Closed(Strip(30, 10))),
      Obj("31120000", '3', Closed(circle)),
      Obj("31120000", '3', Closed(Strip(30, 10)), "141:5/"),  // has a height
      Obj("31110000", '3', Closed(Strip(30, 10))),            // another code
  });
  for (bool all : {false, true}) {
    HydroStatus("");
    ASSERT_TRUE(all ? CalcOppositeBanksAllPairs(sf_, "3112*", "141", 0.7) : CalcOppositeBanks(sf_, "3112*", "141", 0.7));
    EXPECT_EQ(HydroStatusText(), "Найдено 1 объектов для выравнивания");
    const TInfEqCoast& eq = HydroStageWork->EqCoast;
    ASSERT_EQ(eq.Count(), 1);
    EXPECT_EQ(eq.Get(1)->Nzap, recs[0]);
    EXPECT_EQ(eq.Get(1)->Spis1->Count(), 29);
  }
  // Nothing matching: False and nothing listed; matching but round: True, 0.
  EXPECT_FALSE(CalcOppositeBanks(sf_, "3999*", "141", 0.7));
  EXPECT_EQ(HydroStageWork->EqCoast.Count(), 0);
  EXPECT_TRUE(CalcOppositeBanks(sf_, "3112*", "141", 0.01));
  EXPECT_EQ(HydroStageWork->EqCoast.Count(), 0);
  EXPECT_EQ(HydroStatusText(), "Найдено 0 объектов для выравнивания");
}

// The areal river of a strip with water edges 12.0 at its upper and 10.5 at
// its lower end, a river flowing in at the upper end (at the middle point)
// and one flowing out at the lower end.
class BankRiver : public Banks {
 protected:
  void Make(double Upper, double Lower) {
    // Long enough that the two points of the outline no bank reaches (the
    // middle of the upper end and the closing point) stay below 1%.
    pts_ = Strip(kSteps, 10, true);
    recs_ = MakeMap({Obj("31120000", '3', Closed(pts_)), Obj("31110000", '2', {{0, kTop + 200}, {kW / 2, kTop}}),
                     Obj("31110000", '2', {{0, 0}, {0, -200}})});
    HydroGroups->Clear();
    TGroupLinkExt& g = *HydroGroups->AddEmptyGroup();
    TLinkExt& a = AddArea(g, Closed(pts_), recs_[0]);
    AddLine(g, {{0, kTop + 200}, {kW / 2, kTop + 100}, {kW / 2, kTop}}, recs_[1]);
    AddLine(g, {{0, 0}, {0, -100}, {0, -200}}, recs_[2]);
    ASSERT_TRUE(SetGroupJoints(*HydroGroups, 1));
    for (double x : {0.0, kW}) {
      a.SetH(At(pts_, x, kTop), TDoubleInt{2, Upper});
      a.SetH(At(pts_, x, 0), TDoubleInt{2, Lower});
    }
    ASSERT_TRUE(CalcOppositeBanks(sf_, "3112*", "141", 0.7));
  }
  static constexpr int32_t kSteps = 150;
  static constexpr double kTop = 10.0 * kSteps;
  std::vector<TPointDouble> pts_;
  std::vector<int32_t> recs_;
};

TEST_F(BankRiver, BothBanksFallFromEndToEndWithPairsEqual) {
  Make(12.0, 10.5);
  ASSERT_TRUE(TransferBankInfo(sf_, 1));
  // The finished areal river left the group for the removed links; the two
  // rivers no longer touch and form two groups.
  ASSERT_EQ(HydroGroups->CountDZ, 1);
  const TLinkExt& a = *HydroGroups->DelZven(1);
  EXPECT_EQ(a.LinkData.NumbZap, recs_[0]);
  EXPECT_TRUE(a.LinkData.FindLeftRightCoast);
  ASSERT_EQ(HydroGroups->Count, 2);
  for (int32_t g = 1; g <= 2; ++g) EXPECT_EQ(HydroGroups->Group(g)->Count, 1);
  // Both banks fall from 12.0 to 10.5, pairs carry equal heights.
  for (double x : {0.0, kW}) {
    double prev = 12.0;
    for (int32_t i = kSteps; i >= 0; --i) {
      const TDoubleInt h = a.GetH(At(pts_, x, 10.0 * i));
      EXPECT_GT(h.ValInt, 0) << x << " " << i;
      EXPECT_LE(+h.ValDouble, prev + 1e-12);
      EXPECT_GE(+h.ValDouble, 10.5);
      prev = h.ValDouble;
    }
    EXPECT_NEAR(+a.GetH(At(pts_, x, kTop / 2)).ValDouble, 11.25, 1e-9);
  }
  int32_t eqs = 0;
  for (int32_t e = 1; e <= a.CountEqCoast(); ++e) {
    const T3Int q = a.GetEqCoast(e);
    EXPECT_EQ(+a.GetH(q.Int1).ValDouble, +a.GetH(q.Int3).ValDouble);
    ++eqs;
  }
  EXPECT_GE(eqs, 2 * (kSteps - 2));
  // The river leaving at the lower end took its height there.
  int32_t out = 0;
  for (int32_t g = 1; g <= 2; ++g) {
    const TLinkExt& l = *HydroGroups->Group(g)->Link(1);
    if (l.LinkData.NumbZap != recs_[2]) continue;
    ++out;
    EXPECT_EQ(l.GetH(1).ValInt, 2);
    EXPECT_EQ(+l.GetH(1).ValDouble, 10.5);
  }
  EXPECT_EQ(out, 1);
  // The inflow point at the middle of the upper end was found.
  bool inflow = false;
  for (int32_t k = 1; k <= a.CountIstUst(); ++k) inflow |= a.GetIstUst(k) == At(pts_, kW / 2, kTop);
  EXPECT_TRUE(inflow);
}

TEST_F(BankRiver, EqualReliableHeightsAreNotAlignedByHeights) {
  Make(12.0, 12.0);
  TBankEnds ends;
  EXPECT_FALSE(FindBankEndsByHeights(*HydroGroups->Group(1)->Link(1), ends));
  ASSERT_TRUE(FillOppositeBanks(sf_));
  AlignBanksByHeights();
  const TLinkExt& a = *HydroGroups->Group(1)->Link(1);
  EXPECT_FALSE(a.LinkData.FindLeftRightCoast);
  EXPECT_EQ(a.GetH(At(pts_, 0, kTop / 2)).ValInt, 0);
  // The runs (the inflow points at both ends) still find the banks.
  ASSERT_TRUE(SetInflowPoints());
  AlignBanksByRuns();
  EXPECT_TRUE(a.LinkData.FindLeftRightCoast);
  EXPECT_EQ(+a.GetH(At(pts_, 0, kTop / 2)).ValDouble, 12.0);
}

TEST_F(BankRiver, TheViewerStopsTheInflowSearch) {
  Make(12.0, 10.5);
  ASSERT_TRUE(FillOppositeBanks(sf_));
  EXPECT_EQ(HydroStatusText(), "Информация для выравнивания перенесена");
  ViewForm = new TViewForm;
  GidroForm->CheckBox4->SetChecked(true);
  ui::ScriptedInteraction si;
  si.AnswerModal(ui::mrCancel);
  EXPECT_FALSE(SetInflowPoints());
  EXPECT_EQ(si.Questions().size(), 1u);
  GidroForm->CheckBox4->SetChecked(false);
  EXPECT_TRUE(SetInflowPoints());
  delete ViewForm;
  ViewForm = nullptr;
}

TEST_F(Banks, BanksByRunsNeedTwoLongSimilarGaps) {
  TGroupLinkExt g;
  const std::vector<TPointDouble> pts = Closed(Strip(40, 10));  // 82 vertices and the closing one
  TLinkExt& a = AddArea(g, pts, 1);
  const int32_t top1 = At(pts, 0, 400), top2 = At(pts, kW, 400), bottom = At(pts, kW, 0);
  TBankEnds b;
  // The two ends taken: the banks are the gaps between them.
  ASSERT_TRUE(FindBankEndsByRuns(a, {top1, bottom}, {top2, 1}, b));
  EXPECT_EQ((std::vector<int32_t>{b.From1, b.To1, b.From2, b.To2}), (std::vector<int32_t>{top2, bottom, 1, top1}));
  // One run only, or a third gap nearly as long: no banks.
  EXPECT_FALSE(FindBankEndsByRuns(a, {top1}, {top2}, b));
  EXPECT_FALSE(FindBankEndsByRuns(a, {top1, bottom, 20}, {top2, 1, 20}, b));
  // Runs that leave one long and one short gap: no banks.
  EXPECT_FALSE(FindBankEndsByRuns(a, {10, 30}, {10, 30}, b));
}

TEST_F(Banks, EmptyInputIsRefused) {
  HydroGroups->Clear();
  MakeMap({Obj("31120000", '3', Closed(Strip(10, 10)))});
  EXPECT_FALSE(TransferBankInfo(sf_, 1));
  HydroStageWork->EqCoast.Clear();
  HydroGroups->AddEmptyGroup();
  EXPECT_FALSE(FillOppositeBanks(sf_));
}

}  // namespace
