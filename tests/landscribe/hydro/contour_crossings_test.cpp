// Heights of rivers where they cross contours, and the flow direction told
// by the bend of the contour around the crossing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <numbers>
#include <tuple>

#include "hydro_fixture.h"
#include "platform/ui/interaction.h"
#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/NetworkSelect.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "samples/HydroSample.h"
#include "samples/SampleSheet.h"

namespace {

// A straight river along the easting at northing 0 from Y0 to Y1, a vertex
// every Step metres, digitised from Y0 towards Y1.
std::vector<TPointDouble> River(double Y0, double Y1, double Step) {
  std::vector<TPointDouble> p;
  const int32_t n = int32_t(std::lround(std::fabs(Y1 - Y0) / Step));
  for (int32_t i = 0; i <= n; ++i) p.push_back({0, Y0 + (Y1 - Y0) * i / n});
  return p;
}
// A contour bent at (0, Apex): its k-th vertex either side lies at
// (+-Half * k, Apex + Along * k); Along > 0 opens the bend towards larger
// easting. First: the apex's vertex number (1-based; vertices before it
// are dropped from the left arm).
std::vector<TPointDouble> Bend(double Apex, double Half, double Along, int32_t Arm = 3, int32_t First = 4) {
  std::vector<TPointDouble> p;
  for (int32_t k = First - 1; k >= 1; --k) p.push_back({-Half * k, Apex + Along * k});
  p.push_back({0, Apex});
  for (int32_t k = 1; k <= Arm; ++k) p.push_back({Half * k, Apex + Along * k});
  return p;
}

class Crossings : public HydroInDirTest {
 protected:
  static TSfRawObject Contour(std::vector<TPointDouble> p, const std::string& h = "140") {
    return Obj("21100000", '2', std::move(p), "141:" + h + "/");
  }
  bool Run(double Eps = 1) {
    if (!SelectHydroAndFormChains(sf_, "311*", false, Eps, 0.7, true, "141", "12", "180")) return false;
    return ProcessRiverContourCrossings(sf_, "2*", "141", Eps);
  }
  static TLinkExt* LinkOf(int32_t Rec) {
    int32_t g = 0, p = 0;
    return FindNetworkLinkByNumbZap(Rec, g, p) ? HydroGroups->Group(g)->Link(p) : nullptr;
  }
  static std::vector<int32_t> Kind3(const TLinkExt& l) {
    std::vector<int32_t> v;
    for (int32_t i = 1; i <= l.CountXY(); ++i)
      if (l.GetH(i).ValInt == 3) v.push_back(i);
    return v;
  }
};

TEST(CrossingAngles, DirectionAndDifference) {
  struct {
    TPointDouble b;
    double deg;
  } dirs[] = {{{0, 1}, 0}, {{1, 0}, 90}, {{-1, 0}, -90}, {{0, -1}, 180}, {{1, 1}, 45}, {{0, 0}, 90}};
  for (const auto& d : dirs) EXPECT_DOUBLE_EQ(DirectionAngle({0, 0}, d.b), d.deg) << d.b.X << " " << d.b.Y;
  struct {
    double a, b, diff;
  } diffs[] = {{10, 350, 20}, {350, 10, -20}, {180, 0, 180}, {0, 180, 180}, {-90, 90, 180}, {270, 0, -90}};
  for (const auto& d : diffs) EXPECT_DOUBLE_EQ(AngleDifference(d.a, d.b), d.diff) << d.a << " " << d.b;
}

TEST_F(Crossings, TwiceCrossedRiverGetsTwoHeights) {
  const auto r = MakeMap({Obj("31110000", '2', River(0, 1000, 100)),
                          Contour({{-100, 250}, {100, 250}, {100, 750}, {-100, 750}})});
  ASSERT_TRUE(Run());
  const TLinkExt& l = *LinkOf(r[0]);
  EXPECT_EQ(l.CountXY(), 13);
  const auto k3 = Kind3(l);
  ASSERT_EQ(k3.size(), 2u);
  for (int32_t v : k3) EXPECT_EQ(double(l.GetH(v).ValDouble), 140);
  EXPECT_EQ(l.GetXY(k3[0]).Y, 250);
  EXPECT_EQ(l.GetXY(k3[1]).Y, 750);
  EXPECT_EQ(HydroStatusText(), "Всего пересечений 2  Присвоено высот 2 (0+2)  Определено направл. 0");
}

TEST_F(Crossings, NearVertexUsedFartherInsertedJointsKept) {
  // River A ends where B starts; a contour crosses A 0.5 m from its vertex
  // at 300, another one midway between 600 and 700.
  const auto r = MakeMap({Obj("31110000", '2', River(0, 1000, 100)), Obj("31110000", '2', River(1000, 1500, 100)),
                          Contour({{-100, 300.5}, {100, 300.5}}), Contour({{-100, 650}, {100, 650}}, "145")});
  ASSERT_TRUE(Run());
  const TLinkExt& a = *LinkOf(r[0]);
  ASSERT_EQ(a.CountXY(), 12);
  EXPECT_EQ(a.GetH(4).ValInt, 3);
  EXPECT_EQ(a.GetXY(4).Y, 300);
  EXPECT_EQ(a.GetH(8).ValInt, 3);
  EXPECT_EQ(double(a.GetH(8).ValDouble), 145);
  EXPECT_EQ(a.GetXY(8).Y, 650);
  // The joint with B still names A's last point and B's first.
  ASSERT_GE(a.CountLinks(), 1);
  const TLinkExt& b = *LinkOf(r[1]);
  for (int32_t j = 1; j <= a.CountLinks(); ++j) {
    EXPECT_EQ(a.GetXY(a.GetPointSelf(j)).Y, 1000);
  }
  for (int32_t j = 1; j <= b.CountLinks(); ++j) EXPECT_EQ(a.GetXY(b.GetPointOut(j)).Y, 1000);
}

TEST_F(Crossings, FlowFromTheBendOfTheContour) {
  // The bend points upstream (towards smaller easting): the water runs
  // towards larger easting.
  // A closed contour round a hill, bent up the valley of a stream that
  // rises inside it: from the vertex before the apex round to it again.
  std::vector<TPointDouble> hill = Bend(1000, 50, 100, 6, 2);
  for (const TPointDouble& p : {TPointDouble{700, 1600}, {700, -500}, {-700, -500}, {-700, 1600}}) hill.push_back(p);
  for (int32_t k = 6; k >= 1; --k) hill.push_back({-50.0 * k, 1000 + 100.0 * k});
  struct Case {
    const char* what;
    std::vector<TPointDouble> river;
    std::vector<std::vector<TPointDouble>> contours;
    int32_t direct;
    int32_t reports;
  } cases[] = {
      {"with the flow", River(0, 2000, 200), {Bend(1000, 50, 100)}, 1, 0},
      {"against the flow", River(2000, 0, 200), {Bend(1000, 50, 100)}, -1, 1},
      {"disagreeing bends", River(0, 4000, 200), {Bend(1000, 50, 100), Bend(3000, 50, -100)}, 0, 1},
      {"wide bend", River(0, 2000, 200), {Bend(1000, 100, 30)}, 0, 0},
      {"near the contour's start", River(0, 2000, 200), {Bend(1000, 50, 100, 3, 2)}, 0, 0},
      {"near the contour's end", River(0, 2000, 200), {Bend(1000, 50, 100, 2)}, 0, 0},
      // A stream off a hill across the hill's closed contour: the contour's
      // closing point lies beside the crossing, and the contour goes on
      // round it.
      {"closed contour, its closing point beside the crossing", River(0, 2000, 200), {hill}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TSfRawObject> objs{Obj("31110000", '2', c.river)};
    for (const auto& k : c.contours) objs.push_back(Contour(k));
    const auto r = MakeMap(objs, std::string("f") + std::to_string(&c - cases) + ".sf");
    ASSERT_TRUE(Run());
    const TLinkExt& l = *LinkOf(r[0]);
    EXPECT_EQ(int32_t(l.LinkData.Direct), c.direct);
    EXPECT_EQ(Kind3(l).size(), c.contours.size());
    EXPECT_EQ(HydroDebugList->Count(), c.reports);
    TSpisok saved;
    ASSERT_TRUE(saved.LoadFromFile(kHydroDebugFile));
    EXPECT_EQ(saved.Count(), c.reports);
    TElSpis el{};
    saved.Get(1, el);
    if (c.reports > 0) {
      EXPECT_EQ(el.NumbZap, r[0]);
    }
  }
}

// Three bends along one river, read in order along it: once two of them
// disagree, the third sets no direction again, whichever it agrees with.
TEST_F(Crossings, CrossingsThatDisagreeLeaveNoDirectionHoweverManyFollow) {
  const auto with = [](double Apex) { return Bend(Apex, 50, 100); };
  const auto against = [](double Apex) { return Bend(Apex, 50, -100); };
  struct Case {
    const char* what;
    std::vector<std::vector<TPointDouble>> contours;
    int32_t reports;
  } cases[] = {
      {"with, against, with", {with(1000), against(3000), with(5000)}, 1},
      {"against, with, with", {against(1000), with(3000), with(5000)}, 1},
      {"with, against, against", {with(1000), against(3000), against(5000)}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TSfRawObject> objs{Obj("31110000", '2', River(0, 6000, 200))};
    for (const auto& k : c.contours) objs.push_back(Contour(k));
    const auto r = MakeMap(objs, std::string("d") + std::to_string(&c - cases) + ".sf");
    ASSERT_TRUE(Run());
    const TLinkExt& l = *LinkOf(r[0]);
    EXPECT_EQ(Kind3(l).size(), 3u);
    EXPECT_EQ(int32_t(l.LinkData.Direct), 0);
    EXPECT_EQ(HydroDebugList->Count(), c.reports);
    EXPECT_EQ(HydroStatusText(), "Всего пересечений 3  Присвоено высот 3 (3+0)  Определено направл. 0");
  }
}

TEST_F(Crossings, TurningRiverGetsAHeightButNoDirection) {
  // Along the northing up to the bend's apex, then along the easting into
  // the bend: the river turns by 90 degrees at the crossing.
  const std::vector<TPointDouble> river = {{-600, 800}, {-400, 800}, {-200, 800}, {0, 800}, {0, 1100}, {0, 1400}};
  const auto r = MakeMap({Obj("31110000", '2', river), Contour(Bend(800, 50, 100))});
  ASSERT_TRUE(Run());
  EXPECT_EQ(LinkOf(r[0])->LinkData.Direct, 0);
  EXPECT_EQ(Kind3(*LinkOf(r[0])).size(), 1u);
}

TEST_F(Crossings, BadContoursTakeNoPartAndErrorsAreShown) {
  const auto r = MakeMap({Obj("31110000", '2', River(0, 1000, 100)),
                          Obj("21100000", '8', {{-100, 150}, {100, 150}, {-100, 170}, {100, 170}}, "141:120/", {2, 2}),
                          Obj("21100000", '8', {{-100, 250}, {100, 250}}, "141:120/"),
                          Obj("21100000", '2', {{-100, 350}, {100, 350}}),  // no height
                          Obj("21100000", '2', {{-100, 450}, {100, 450}}, "141:130/")});
  ASSERT_TRUE(Run());
  EXPECT_EQ(Kind3(*LinkOf(r[0])).size(), 1u);
  // No contour at all: no crossing.
  MakeMap({Obj("31110000", '2', River(0, 1000, 100))}, "none.sf");
  EXPECT_FALSE(Run());
  EXPECT_EQ(HydroStatusText(), "Пересечений не найдено");
  // A height that is not a number: the command shows it.
  MakeMap({Obj("31110000", '2', River(0, 1000, 100)), Contour({{-100, 450}, {100, 450}}, "x1")}, "bad.sf");
  ui::ScriptedInteraction si;
  EXPECT_TRUE(RunHydroCommand([&] { Run(); }));
  ASSERT_EQ(si.Questions().size(), 1u);
  EXPECT_EQ(si.Questions()[0].text, "'x1' is not a valid floating point value");
  // An empty network.
  HydroGroups->Clear();
  EXPECT_FALSE(ProcessRiverContourCrossings(sf_, "2*", "141", 1));
}

TEST_F(Crossings, SimpleChainsGetTheHeights) {
  const auto r = MakeMap({Obj("31110000", '2', River(0, 1000, 100)), Contour({{-100, 250}, {100, 250}}),
                          Contour({{-100, 400.5}, {100, 400.5}}, "150")});
  ASSERT_TRUE(SelectRiversAndFormChains(sf_, "311*", "141"));
  ASSERT_TRUE(AddRiverContourCrossings(sf_, "2*", "141", 1));
  int32_t g = 0, p = 0;
  ASSERT_TRUE(FindSimpleChainLinkByObj(r[0], g, p));
  const TLink& l = *HydroChains->Group(g)->Link(p);
  ASSERT_EQ(l.CountXY(), 12);
  EXPECT_EQ(l.GetH(4).ValInt, 3);
  EXPECT_EQ(double(l.GetH(4).ValDouble), 140);
  EXPECT_EQ(l.GetXY(4).Y, 250);
  EXPECT_EQ(double(l.GetH(6).ValDouble), 150);
  EXPECT_EQ(HydroStatusText(), "Всего пересечений 2  Присвоено высот 2 (1+1)");
  HydroChains->Clear();
  EXPECT_FALSE(AddRiverContourCrossings(sf_, "2*", "141", 1));
}

// On the generated valleys every river link crossed by a contour at its
// valley floor gets the direction the generator knows; no link gets the
// opposite one.
TEST_F(Crossings, GeneratedValleysGiveTheTrueFlow) {
  THydroSampleParams p;
  p.Rivers = 3;
  p.LinksPerRiver = 4;
  p.Tributaries = 2;
  p.Seed = 7;
  p.Rows = 2;  // the second row's rivers above the first row's sources
  THydroSample truth;
  ASSERT_TRUE(MakeHydroSampleMap(Path("gen.sf"), p, truth));
  Open("gen.sf");
  ASSERT_TRUE(Run());
  int32_t main = 0, against = 0;
  for (const THydroSampleLink& t : truth.Links) {
    const TLinkExt* l = LinkOf(t.NumbZap);
    ASSERT_NE(l, nullptr);
    EXPECT_NE(int32_t(l->LinkData.Direct), -t.Direct) << t.NumbZap;
    if (t.Tributary) continue;
    ++main;
    EXPECT_EQ(int32_t(l->LinkData.Direct), t.Direct) << t.NumbZap;
    against += t.Direct < 0;
  }
  EXPECT_EQ(main, 24);
  EXPECT_GT(against, 0);
  // Every report names a link digitised against the flow, and each main
  // link against the flow is reported.
  std::map<int32_t, int32_t> reported;
  for (int32_t i = 1; i <= HydroDebugList->Count(); ++i) {
    TElSpis el{};
    HydroDebugList->Get(i, el);
    ++reported[el.NumbZap];
  }
  for (const THydroSampleLink& t : truth.Links) {
    const size_t n = reported.count(t.NumbZap);
    EXPECT_TRUE(t.Direct > 0 ? n == 0 : t.Tributary || n > 0) << t.NumbZap;
  }
}

// The direction does not depend on how densely the rivers are digitised:
// the generated valleys with 7, 20 and 100 points a link give every link
// the same direction, every main link its true one, none the wrong one.
TEST_F(Crossings, GeneratedValleysGiveTheSameFlowAtAnyDensity) {
  std::map<int32_t, std::vector<int32_t>> byDensity;
  for (int32_t points : {7, 20, 100}) {
    SCOPED_TRACE(points);
    THydroSampleParams p;
    p.Rivers = 3;
    p.LinksPerRiver = 4;
    p.Tributaries = 2;
    p.Seed = 7;
    p.Rows = 2;
    p.PointsPerLink = points;
    THydroSample truth;
    const std::string name = "gen" + std::to_string(points) + ".sf";
    ASSERT_TRUE(MakeHydroSampleMap(Path(name), p, truth));
    Open(name);
    ASSERT_TRUE(Run());
    for (const THydroSampleLink& t : truth.Links) {
      const TLinkExt* l = LinkOf(t.NumbZap);
      ASSERT_NE(l, nullptr);
      const int32_t d = l->LinkData.Direct;
      byDensity[points].push_back(d);
      EXPECT_NE(d, -t.Direct) << t.NumbZap;
      if (!t.Tributary) {
        EXPECT_EQ(d, t.Direct) << t.NumbZap;
      }
    }
  }
  EXPECT_EQ(byDensity[20], byDensity[7]);
  EXPECT_EQ(byDensity[100], byDensity[7]);
}

// A river digitised every 10 m, and a contour whose bend is rounded at the
// river (as a smooth valley floor draws it) digitised every 5 m, tell the
// flow as when digitised every 200 m and 50 m.
TEST_F(Crossings, DenseRiversAndContoursTellTheFlow) {
  // The contour's arms open towards larger easting from its rounded tip at
  // (0, Apex): easting Apex + x^2 / 120 at northing x, a vertex every Step
  // metres of northing.
  auto rounded = [](double Apex, double Step) {
    std::vector<TPointDouble> p;
    for (double x = -300; x <= 300 + 1e-9; x += Step) p.push_back({x, Apex + x * x / 120});
    return p;
  };
  struct Case {
    const char* what;
    std::vector<TPointDouble> river;
    std::vector<TPointDouble> contour;
    int32_t direct;
  } cases[] = {
      {"sparse river, sharp bend", River(0, 2000, 200), Bend(1000, 50, 100), 1},
      {"dense river, sharp bend", River(0, 2000, 10), Bend(1000, 50, 100), 1},
      {"dense river against the flow", River(2000, 0, 10), Bend(1000, 50, 100), -1},
      {"sparse river, sparse rounded bend", River(0, 2000, 200), rounded(1000, 50), 1},
      {"sparse river, dense rounded bend", River(0, 2000, 200), rounded(1000, 5), 1},
      {"dense river, dense rounded bend", River(0, 2000, 10), rounded(1000, 5), 1},
      {"dense river against the flow, dense rounded bend", River(2000, 0, 10), rounded(1000, 5), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = MakeMap({Obj("31110000", '2', c.river), Contour(c.contour)},
                           std::string("d") + std::to_string(&c - cases) + ".sf");
    ASSERT_TRUE(Run());
    EXPECT_EQ(int32_t(LinkOf(r[0])->LinkData.Direct), c.direct);
    EXPECT_EQ(HydroDebugList->Count(), c.direct < 0 ? 1 : 0);
  }
}

// A contour walked from its crossing at (0, Apex) in steps of a metre:
// Sign -1 out to smaller northing, +1 to larger; its heading starts Slope
// degrees from the northing towards larger easting (downstream) and turns
// by Turn more degrees over TurnLength metres once Flat metres out.
std::vector<TPointDouble> Arm(double Sign, double Flat, double Turn, double TurnLength, double Slope,
                              double Apex = 1000, int32_t Metres = 600) {
  std::vector<TPointDouble> p{{0, Apex}};
  double heading = Slope;
  for (int32_t i = 0; i < Metres; ++i) {
    if (i >= Flat && i < Flat + TurnLength) heading += Turn / TurnLength;
    const double h = heading * std::numbers::pi / 180;
    p.push_back({p.back().X + Sign * std::cos(h), p.back().Y + std::sin(h)});
  }
  return p;
}
// Both arms as one line, from the end of the first.
std::vector<TPointDouble> Arms(const std::vector<TPointDouble>& First, const std::vector<TPointDouble>& Second) {
  std::vector<TPointDouble> p(First.rbegin(), First.rend());
  p.insert(p.end(), Second.begin() + 1, Second.end());
  return p;
}
// Line P with a vertex every Step metres along it (and its last point).
std::vector<TPointDouble> Resampled(const std::vector<TPointDouble>& P, double Step) {
  std::vector<TPointDouble> out{P.front()};
  double carried = 0;
  for (size_t i = 1; i < P.size(); ++i) {
    const TPointDouble a = P[i - 1], b = P[i];
    const double len = std::hypot(b.X - a.X, b.Y - a.Y);
    double t = Step - carried;
    for (; t <= len; t += Step) out.push_back({a.X + (b.X - a.X) * t / len, a.Y + (b.Y - a.Y) * t / len});
    carried = len - (t - Step);
  }
  if (std::hypot(out.back().X - P.back().X, out.back().Y - P.back().Y) > 1e-9) out.push_back(P.back());
  return out;
}

// A contour bent at a river flowing towards larger easting, as a valley
// draws it: the apex at (0, Apex) points upstream and each arm runs Arm
// metres downstream at Half degrees from the river, the apex rounded to radius
// Round; with a notch Depth metres deep and 20 m wide at the apex pointing
// downstream (a levee on the valley floor, the river crossing at its tip).
// Digitised as by hand: each vertex 2 to 10 m after the one before, drawn
// from Seed, the first Phase metres from the start.
struct TBendShape {
  double Half = 30, Round = 0, Depth = 0, Phase = 1;
  uint32_t Seed = 1;
  int32_t Truth = 1;  // the river digitised with the flow (1) or against it (-1)
  double Arm = 700;
};

std::vector<TPointDouble> BendContour(const TBendShape& S, double Apex) {
  const double rad = S.Half * std::numbers::pi / 180, reach = S.Arm * std::sin(rad);
  std::vector<TPointDouble> fine;
  for (double x = -reach; x <= reach + 1e-9; x += 0.05) {
    const double ax = std::fabs(x);
    fine.push_back({x, Apex + (std::hypot(ax, S.Round) - S.Round) / std::tan(rad) + S.Depth * std::max(0.0, 1 - ax / 10)});
  }
  std::vector<TPointDouble> out{fine.front()};
  uint32_t seed = S.Seed;
  double along = 0, next = S.Phase;
  for (size_t i = 1; i < fine.size(); ++i) {
    const TPointDouble a = fine[i - 1], b = fine[i];
    const double len = std::hypot(b.X - a.X, b.Y - a.Y);
    for (; along + len >= next; next += 2 + 8 * double((seed = seed * 1664525u + 1013904223u) >> 8) / double(1u << 24)) {
      const double f = (next - along) / len;
      out.push_back({a.X + (b.X - a.X) * f, a.Y + (b.Y - a.Y) * f});
    }
    along += len;
  }
  out.push_back(fine.back());
  return out;
}

// Shapes of contours that tell the flow at one scale and the opposite at
// another, or cross the river more than once: every river gets its true
// direction or none, never the wrong one. The rivers are digitised every
// 10 m with the flow (Direct +1) unless said.
TEST_F(Crossings, MisleadingBendsGiveTheTrueFlowOrNone) {
  // A V bent downstream sharper than a right angle within 20 m of the
  // river, with a notch 20 m wide pointing 45 m downstream at the river (a
  // levee), digitised every 20 m.
  std::vector<TPointDouble> notched = Arms(Arm(-1, 0, 60, 20, 0), Arm(1, 0, 60, 20, 0));
  for (TPointDouble& p : notched)
    if (std::fabs(p.X) < 10 && std::fabs(p.Y - 1000) < 25) p.Y += 45 * (1 - std::fabs(p.X) / 10);
  notched = Resampled(notched, 20);
  // A narrow valley: the contour runs 10 m and 15 m beside a slightly
  // winding river for 300 m before it crosses.
  std::vector<TPointDouble> wind, along{{-310, 1400}, {-10, 1300}};
  for (double y = 1000; y <= 2000 + 1e-9; y += 10) wind.push_back({2 * std::sin(2 * std::numbers::pi * y / 60), y});
  for (double y = 300; y > 0; y -= 5) along.push_back({-10, 1000 + y});
  along.push_back({0, 995});
  for (double y = 0; y < 300; y += 5) along.push_back({15, 1000 + y});
  along.push_back({315, 1400});
  std::vector<TPointDouble> windingBefore;
  for (double y = 0; y < 1000; y += 10) windingBefore.push_back({2 * std::sin(2 * std::numbers::pi * y / 60), y});
  windingBefore.insert(windingBefore.end(), wind.begin(), wind.end());
  // A river swinging 105 m aside across a contour bent downstream, which
  // it crosses twice: to the river the contour is S-shaped.
  std::vector<TPointDouble> meander;
  for (double y = 0; y <= 2000 + 1e-9; y += 10)
    meander.push_back({105 * std::sin(2 * std::numbers::pi * y / 430 + 4.1) * std::exp(-std::pow((y - 1000) / 430, 2)), y});
  std::vector<TPointDouble> twice = Arms(Arm(-1, 77, 10, 15, 39), Arm(1, 88, 72, 54, 58));
  for (TPointDouble& p : twice) p.Y -= 61;
  twice = Resampled(twice, 10);
  // A tributary from (-600, 250) joining the river at (0, 1000), and a
  // contour above the confluence that bends up both valleys: from beyond
  // the river up to its apex on the river at (0, 800), back down the ridge
  // between the two, up to its apex on the tributary at (-360, 550) and out
  // beyond the tributary. Each river must get its true direction from the
  // bend of its own valley, the other valley's bend beside it.
  const std::vector<TPointDouble> confluence =
      Resampled({{600, 1500}, {0, 800}, {-60, 900}, {-360, 550}, {-600, 900}, {-800, 1200}}, 20);
  std::vector<TPointDouble> tributary;
  for (int32_t i = 0; i <= 100; ++i) tributary.push_back({-600 + 6.0 * i, 250 + 7.5 * i});
  struct Case {
    const char* what;
    std::vector<std::vector<TPointDouble>> rivers;  // each digitised with the flow
    std::vector<TPointDouble> contour;
    bool against;  // the rivers digitised against the flow
    std::vector<int32_t> told;  // per river: the direction it must get; else its true one or none
  } cases[] = {
      {"notch in a sharp bend", {River(0, 2000, 10)}, notched, false, {}},
      {"notch in a sharp bend, against the flow", {River(2000, 0, 10)}, notched, true, {}},
      // Arms too short for the coarsest reading: what the notch tells cannot
      // be checked there, so it is not taken.
      {"notch in a sharp bend of a short contour", {River(0, 2000, 10)}, BendContour({65, 0, 60, 2, 5, 1, 400}, 940),
       false, {}},
      {"contour along the river", {windingBefore}, along, false, {}},
      {"S-shaped contour crossing twice", {meander}, twice, false, {}},
      {"confluence", {River(0, 1000, 10), River(1000, 2000, 10), tributary}, confluence, false, {1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TSfRawObject> objs;
    for (const auto& r : c.rivers) objs.push_back(Obj("31110000", '2', r));
    objs.push_back(Contour(c.contour));
    const auto r = MakeMap(objs, std::string("m") + std::to_string(&c - cases) + ".sf");
    ASSERT_TRUE(Run());
    for (size_t i = 0; i < c.rivers.size(); ++i) {
      const TLinkExt* l = LinkOf(r[i]);
      ASSERT_NE(l, nullptr);
      EXPECT_NE(int32_t(l->LinkData.Direct), c.against ? 1 : -1) << "river " << i;
      if (i < c.told.size() && c.told[i] != 0) {
        EXPECT_EQ(int32_t(l->LinkData.Direct), c.told[i]) << "river " << i;
      }
    }
  }
}

// A river digitised against the flow is reported at its crossing with the
// contour that tells it so, with the vertex that took the contour's height,
// however far along the river the contour's chords were read.
TEST_F(Crossings, AgainstTheFlowIsReportedAtTheCrossing) {
  auto rounded = [](double Apex, double Step) {
    std::vector<TPointDouble> p;
    for (double x = -300; x <= 300 + 1e-9; x += Step) p.push_back({x, Apex + x * x / 120});
    return p;
  };
  struct Case {
    const char* what;
    std::vector<TPointDouble> river;
    std::vector<TPointDouble> contour;
  } cases[] = {
      {"sparse", River(2000, 0, 200), Bend(1000, 50, 100)},
      {"dense river", River(2000, 0, 10), Bend(1000, 50, 100)},
      {"dense river, dense rounded bend", River(2000, 0, 10), rounded(1000, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = MakeMap({Obj("31110000", '2', c.river), Contour(c.contour)},
                           std::string("r") + std::to_string(&c - cases) + ".sf");
    ASSERT_TRUE(Run());
    const TLinkExt& l = *LinkOf(r[0]);
    ASSERT_EQ(int32_t(l.LinkData.Direct), -1);
    TSpisok saved;
    ASSERT_TRUE(saved.LoadFromFile(kHydroDebugFile));
    ASSERT_EQ(saved.Count(), 1);
    TElSpis el{};
    saved.Get(1, el);
    EXPECT_EQ(el.NumbZap, r[0]);
    ASSERT_EQ(Kind3(l), std::vector<int32_t>{el.NumbVertex});
    EXPECT_NEAR(el.Xloc, 0, 1);
    EXPECT_NEAR(el.Yloc, 1000, 1);
  }
}

// Every water course of the sample sheet, digitised densely, sparsely or
// as drawn, gets the flow from source to mouth (its digitising) from the
// bends of the contours.
TEST_F(Crossings, SampleSheetCoursesFlowFromSourceToMouth) {
  const TSheetDigitising sheets[] = {{}, {15, 15}, {150, 60}};
  for (const TSheetDigitising& d : sheets) {
    SCOPED_TRACE(std::to_string(d.RiverStep) + " " + std::to_string(d.ContourStep));
    const std::string name = "sheet" + std::to_string(&d - sheets) + ".sf";
    ASSERT_TRUE(MakeSampleSheet(Path(name), d));
    Open(name);
    ASSERT_TRUE(Run());
    int32_t courses = 0;
    for (int32_t g = 1; g <= HydroGroups->Count; ++g)
      for (int32_t i = 1; i <= HydroGroups->Group(g)->Count; ++i) {
        const TLinkExt& l = *HydroGroups->Group(g)->Link(i);
        if (l.LinkData.Loc != 2) continue;
        ++courses;
        EXPECT_EQ(int32_t(l.LinkData.Direct), 1) << l.LinkData.NumbZap;
      }
    EXPECT_EQ(courses, 4);
  }
}

// Sharp bends with a notch 40 to 60 m deep at the river (which the
// contour's few vertices at the crossing read as a bend the other way), and
// plain valleys with a sharp or rounded apex, all in one map, each crossed
// by a straight river digitised every 10 m. No notch gives the wrong
// direction: the coarser readings of the contour overrule its vertices at
// the crossing wherever the contour runs far enough, however near the
// crossing one of its vertices lies. Every plain valley keeps its true
// direction. The suite reads the steepest notches and a share of the
// valleys; LS_HYDRO_FULL_SWEEP reads all 4,608 notches and 2,400 valleys.
TEST_F(Crossings, GeneratedNotchesGiveTheTrueFlowOrNone) {
  const bool full = std::getenv("LS_HYDRO_FULL_SWEEP") != nullptr;
  std::vector<TBendShape> notches, valleys;
  uint32_t seed = 0;
  for (int32_t rep = 0; rep < 24; ++rep)
    for (double depth : {40, 44, 48, 52, 56, 60})
      for (double half : {50, 55, 60, 65})
        for (double phase : {1, 2, 3, 4})
          for (int32_t truth : {1, -1})
            if (++seed; full || (depth >= 56 && half >= 60)) notches.push_back({half, 0, depth, phase, seed, truth});
  for (int32_t rep = 0; rep < 60; ++rep)
    for (double round : {0, 10, 20, 30, 40})
      for (double half : {20, 25, 30, 35})
        for (int32_t truth : {1, -1})
          if (++seed; full || rep < 6) valleys.push_back({half, round, 0, 1.0 + rep % 4, seed, truth});
  std::vector<TBendShape> shapes = notches;
  shapes.insert(shapes.end(), valleys.begin(), valleys.end());
  std::vector<TSfRawObject> objs;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const TPointDouble at{double(i / 80) * 2500, double(i % 80) * 2500};
    std::vector<TPointDouble> river = River(0, 2000, 10), contour = BendContour(shapes[i], 800);
    if (shapes[i].Truth < 0) std::reverse(river.begin(), river.end());
    for (auto* line : {&river, &contour})
      for (TPointDouble& p : *line) p = {p.X + at.X, p.Y + at.Y};
    objs.push_back(Obj("31110000", '2', river));
    objs.push_back(Contour(contour));
  }
  const auto rec = MakeMap(objs, "bends.sf");
  ASSERT_TRUE(Run());
  int32_t wrong = 0, none = 0, lost = 0;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const TBendShape& s = shapes[i];
    const int32_t d = LinkOf(rec[2 * i])->LinkData.Direct;
    SCOPED_TRACE(std::to_string(i) + ": depth " + std::to_string(s.Depth) + " half " + std::to_string(s.Half) +
                 " seed " + std::to_string(s.Seed));
    if (i < notches.size()) {
      EXPECT_NE(d, -s.Truth);
      wrong += d == -s.Truth;
      none += d == 0;
    } else {
      EXPECT_EQ(d, s.Truth);
      lost += d != s.Truth;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(lost, 0);
  // The notches do mislead the contour's vertices at the crossing.
  EXPECT_GT(none, int32_t(notches.size()) / 2);
}

// A valley whose contour ends near the river, as on every real sheet: one
// arm broken for a height label (the contour goes on beyond the gap as
// another record of its level), one arm cut by the sheet frame (nothing
// beyond), or the contour a small closed one round a hill top the stream
// rises on. The contour runs on End metres along it from the crossing
// before it ends (round a closed contour, End each way to its far side).
// The valley is bent as in TBendShape (Half, Round, a notch Depth deep at
// the river), digitised as by hand from Seed.
struct TEndValley {
  enum TKind { kLabel, kFrame, kRing };
  TKind Kind = kFrame;
  double End = 120, Half = 30, Round = 0, Depth = 0;
  double Gap = 0;  // the label's gap, along the contour
  int32_t Truth = 1;
  uint32_t Seed = 1;
  bool Left = false;  // the arm that ends is the one to smaller northing
};

// The valley floor's contour at easting offset from the apex, X the northing.
double ValleyAt(const TEndValley& S, double X) {
  const double ax = std::fabs(X), rad = S.Half * std::numbers::pi / 180;
  return (std::hypot(ax, S.Round) - S.Round) / std::tan(rad) + S.Depth * std::max(0.0, 1 - ax / 10);
}
// Line P digitised as by hand: each vertex 2 to 10 m along it after the one
// before, drawn from Seed; its first and last points kept.
std::vector<TPointDouble> ByHand(const std::vector<TPointDouble>& P, uint32_t Seed) {
  std::vector<TPointDouble> out{P.front()};
  double along = 0, next = 1 + Seed % 4;
  for (size_t i = 1; i < P.size(); ++i) {
    const TPointDouble a = P[i - 1], b = P[i];
    const double len = std::hypot(b.X - a.X, b.Y - a.Y);
    for (; along + len >= next;
         next += 2 + 8 * double((Seed = Seed * 1664525u + 1013904223u) >> 8) / double(1u << 24)) {
      const double f = (next - along) / len;
      out.push_back({a.X + (b.X - a.X) * f, a.Y + (b.Y - a.Y) * f});
    }
    along += len;
  }
  if (std::hypot(out.back().X - P.back().X, out.back().Y - P.back().Y) > 0.5)
    out.push_back(P.back());
  else
    out.back() = P.back();
  return out;
}
// The part of fine line P from S0 to S1 metres along it.
std::vector<TPointDouble> Stretch(const std::vector<TPointDouble>& P, double S0, double S1) {
  std::vector<TPointDouble> out;
  double s = 0;
  for (size_t i = 0; i < P.size(); ++i) {
    if (i > 0) s += std::hypot(P[i].X - P[i - 1].X, P[i].Y - P[i - 1].Y);
    if (s >= S0 && s <= S1) out.push_back(P[i]);
  }
  return out;
}
double LineLength(const std::vector<TPointDouble>& P) {
  double s = 0;
  for (size_t i = 1; i < P.size(); ++i) s += std::hypot(P[i].X - P[i - 1].X, P[i].Y - P[i - 1].Y);
  return s;
}
// The contour records of valley S with its apex at (0, Apex), and where its
// river starts (a stream rising inside a closed contour starts there).
std::vector<std::vector<TPointDouble>> EndValleyContours(const TEndValley& S, double Apex, double& Source) {
  Source = 0;
  if (S.Kind == TEndValley::kRing) {
    constexpr double kFine = 0.25;
    // The valley's arms out to northing +-W, then round the hill top
    // upstream of the apex; W such that half the ring is End long.
    auto ring = [&](double W) {
      std::vector<TPointDouble> p;
      for (double x = -W; x <= W + 1e-9; x += kFine) p.push_back({x, Apex + ValleyAt(S, x)});
      const double y0 = Apex + ValleyAt(S, W), c = y0 - Apex + 0.5 * W + 20;
      const int32_t n = int32_t(std::ceil(std::numbers::pi * std::max(W, c) / kFine));
      for (int32_t i = 1; i <= n; ++i) {
        const double t = std::numbers::pi * i / n;
        p.push_back({W * std::cos(t), y0 - c * std::sin(t)});
      }
      p.back() = p.front();
      return p;
    };
    double lo = 1, hi = S.End;
    for (int32_t i = 0; i < 30; ++i) (LineLength(ring((lo + hi) / 2)) < 2 * S.End ? lo : hi) = (lo + hi) / 2;
    const std::vector<TPointDouble> fine = ring(lo);
    Source = Apex - (0.5 * lo + 20) / 2;
    // Digitised from the far side of the hill top round to it again: the
    // ring's closing point lies End from the crossing either way.
    std::vector<double> along{0};
    for (size_t i = 1; i < fine.size(); ++i)
      along.push_back(along.back() + std::hypot(fine[i].X - fine[i - 1].X, fine[i].Y - fine[i - 1].Y));
    const double at = along[size_t(std::lround(lo / kFine))] + along.back() / 2;
    const size_t far = size_t(std::lower_bound(along.begin(), along.end(), at) - along.begin());
    std::vector<TPointDouble> from(fine.begin() + std::ptrdiff_t(far), fine.end());
    from.insert(from.end(), fine.begin() + 1, fine.begin() + std::ptrdiff_t(far) + 1);
    std::vector<TPointDouble> r = ByHand(from, S.Seed);
    r.back() = r.front();
    return {r};
  }
  const double reach = 700 * std::sin(S.Half * std::numbers::pi / 180);
  std::vector<TPointDouble> fine;
  for (double x = -reach; x <= reach + 1e-9; x += 0.05) fine.push_back({x, Apex + ValleyAt(S, x)});
  if (S.Left) std::reverse(fine.begin(), fine.end());
  // Along the fine line: the crossing lies at its middle; the arm that ends
  // is the one after it.
  const double mid = LineLength(fine) / 2, total = 2 * mid;
  std::vector<std::vector<TPointDouble>> out{ByHand(Stretch(fine, 0, mid + S.End), S.Seed)};
  if (S.Kind == TEndValley::kLabel) out.push_back(ByHand(Stretch(fine, mid + S.End + S.Gap, total), S.Seed + 7));
  return out;
}

// A sharp valley whose contour at the river runs only 100 m either way,
// too short for any reading of its thinned points, broken there for height
// labels: the pieces beyond the gaps are read on as the same contour, and
// the bend they make with it tells the flow. A piece of another level, one
// beyond a gap wider than a label, or one that turns away from the gap is
// not the contour going on, and the crossing tells nothing.
TEST_F(Crossings, AContourIsReadOnAcrossALabelToItsOwnLevel) {
  TEndValley valley;
  valley.Half = 20;
  const double reach = 700 * std::sin(valley.Half * std::numbers::pi / 180);
  std::vector<TPointDouble> fine;
  for (double x = -reach; x <= reach + 1e-9; x += 0.05) fine.push_back({x, 800 + ValleyAt(valley, x)});
  const double mid = LineLength(fine) / 2;
  // The pieces beyond gaps of Gap metres, turned by Turn degrees about
  // their ends at the gaps.
  auto beyond = [&](double Gap, double Turn) {
    std::vector<std::vector<TPointDouble>> out{Stretch(fine, 0, mid - 100 - Gap),
                                               Stretch(fine, mid + 100 + Gap, 2 * mid)};
    const double t = Turn * std::numbers::pi / 180;
    for (auto* piece : {&out[0], &out[1]}) {
      const TPointDouble o = piece == &out[0] ? piece->back() : piece->front();
      const double sign = piece == &out[0] ? 1 : -1;  // away from the river
      for (TPointDouble& p : *piece)
        p = {o.X + (p.X - o.X) * std::cos(sign * t) - (p.Y - o.Y) * std::sin(sign * t),
             o.Y + (p.X - o.X) * std::sin(sign * t) + (p.Y - o.Y) * std::cos(sign * t)};
      *piece = ByHand(*piece, 11);
    }
    return out;
  };
  struct Case {
    const char* what;
    double gap, turn;
    const char* level;  // of the pieces beyond
    bool against;       // the river digitised against the flow
    int32_t direct;
  } cases[] = {
      {"label gaps either side", 60, 0, "140", false, 1},
      {"label gaps, the river against the flow", 60, 0, "140", true, -1},
      {"pieces of another level beyond", 60, 0, "145", false, 0},
      {"gaps wider than a label", 200, 0, "140", false, 0},
      {"pieces turned away from the gaps", 60, 90, "140", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TPointDouble> river = River(0, 2000, 10);
    if (c.against) std::reverse(river.begin(), river.end());
    std::vector<TSfRawObject> objs{Obj("31110000", '2', river),
                                   Contour(ByHand(Stretch(fine, mid - 100, mid + 100), 3))};
    for (const auto& piece : beyond(c.gap, c.turn)) objs.push_back(Contour(piece, c.level));
    const auto r = MakeMap(objs, std::string("l") + std::to_string(&c - cases) + ".sf");
    ASSERT_TRUE(Run());
    EXPECT_EQ(int32_t(LinkOf(r[0])->LinkData.Direct), c.direct);
    EXPECT_EQ(HydroDebugList->Count(), c.direct < 0 ? 1 : 0);
  }
}

// Valleys whose contour ends 120 to 450 m from the river along it: broken
// for a height label 40 or 100 m long, cut by the sheet frame, or a small
// closed contour round a hill top the stream rises on, each crossed by a
// straight river digitised every 10 m with the flow or against it. No
// valley gets the wrong direction. A contour broken for a label is read on
// across the gap and tells the flow as an unbroken one; one cut by the
// frame tells it from the readings it allows where they agree, 120 m from
// the river as farther out; a closed contour too small for the coarsest
// reading tells none. Valleys with a notch 44 or 60 m deep at the river
// (which the contour's vertices at the crossing read as a bend the other
// way) get their true direction or none. The suite reads the ends of
// kSuiteEnds and the deeper notch (256 shapes); LS_HYDRO_FULL_SWEEP reads
// every end of kEnds (680) and prints the counts.
constexpr double kEnds[] = {120, 130, 140, 150, 160, 170, 180, 190, 200, 240, 270, 300, 330, 360, 390, 420, 450};
constexpr double kSuiteEnds[] = {120, 130, 140, 180, 240, 300, 360, 420};
// The plain valleys of the sweep without their direction at commit
// 20a2c91e, before a contour was read across a label's gap and before a
// direction read where the contour ends too soon for a reading was
// checked: per end of kEnds, of each kind (label 40 m, label 100 m, frame,
// closed) the sharp valley's two and the rounded valleys' four. Of open
// contours no kind and family loses more at any end; the closed ones are
// not held to it end by end, as their bends then stood unchecked and every
// notched one got the wrong direction, but the sweep as a whole is.
constexpr int32_t kLostAt20a2c91e[std::size(kEnds)][4][2] = {
    {{0, 4}, {0, 4}, {0, 4}, {0, 4}}, {{0, 4}, {0, 4}, {0, 4}, {0, 4}}, {{0, 4}, {0, 4}, {0, 4}, {0, 4}},  // 120-140
    {{0, 4}, {0, 4}, {0, 4}, {0, 4}}, {{0, 4}, {0, 4}, {0, 4}, {0, 4}}, {{0, 4}, {0, 4}, {0, 4}, {0, 4}},  // 150-170
    {{0, 4}, {0, 4}, {0, 4}, {0, 4}}, {{0, 4}, {0, 4}, {0, 4}, {0, 4}}, {{0, 4}, {0, 4}, {0, 4}, {0, 4}},  // 180-200
    {{0, 0}, {0, 0}, {0, 0}, {0, 2}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}, {0, 4}},  // 240-300
    {{0, 0}, {0, 0}, {0, 0}, {0, 4}}, {{0, 0}, {0, 0}, {0, 0}, {0, 4}}, {{0, 0}, {0, 0}, {0, 0}, {0, 4}},  // 330-390
    {{0, 0}, {0, 0}, {0, 0}, {0, 4}}, {{0, 0}, {0, 0}, {0, 0}, {0, 4}},                                    // 420, 450
};
TEST_F(Crossings, GeneratedContourEndsGiveTheTrueFlowOrNone) {
  const bool full = std::getenv("LS_HYDRO_FULL_SWEEP") != nullptr;
  struct TShape {
    double Half, Round, Depth;
  };
  // The sharp valley, the rounded ones, the notched ones.
  const TShape bends[] = {{20, 0, 0}, {30, 20, 0}, {35, 40, 0}, {65, 0, 60}, {50, 0, 44}};
  const size_t suiteBends = 4;
  const struct {
    TEndValley::TKind Kind;
    double Gap;
    const char* Name;
  } kinds[] = {{TEndValley::kLabel, 40, "label 40 m"},
               {TEndValley::kLabel, 100, "label 100 m"},
               {TEndValley::kFrame, 0, "frame"},
               {TEndValley::kRing, 0, "closed"}};
  static_assert(std::size(kinds) == std::size(kLostAt20a2c91e[0]));
  struct TPlace {
    size_t Kind, End, Bend;
  };
  std::vector<TEndValley> shapes;
  std::vector<TPlace> placeOf;
  for (size_t k = 0; k < std::size(kinds); ++k)
    for (size_t e = 0; e < std::size(kEnds); ++e) {
      if (!full && std::find(std::begin(kSuiteEnds), std::end(kSuiteEnds), kEnds[e]) == std::end(kSuiteEnds)) continue;
      for (size_t b = 0; b < (full ? std::size(bends) : suiteBends); ++b)
        for (int32_t truth : {1, -1}) {
          // Each valley digitised alike in the suite and the full sweep.
          const uint32_t seed = uint32_t(1 + 2 * (b + std::size(bends) * (e + std::size(kEnds) * k)) + (truth < 0));
          shapes.push_back({kinds[k].Kind, kEnds[e], bends[b].Half, bends[b].Round, bends[b].Depth, kinds[k].Gap, truth,
                            seed, seed % 2 == 0});
          placeOf.push_back({k, e, b});
        }
    }
  std::vector<TSfRawObject> objs;
  std::vector<size_t> riverAt;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const TPointDouble at{double(i / 40) * 3000, double(i % 40) * 3000};
    double source = 0;
    std::vector<std::vector<TPointDouble>> contours = EndValleyContours(shapes[i], 800, source);
    std::vector<TPointDouble> river = River(source, 2000, 10);
    if (shapes[i].Truth < 0) std::reverse(river.begin(), river.end());
    for (TPointDouble& p : river) p = {p.X + at.X, p.Y + at.Y};
    riverAt.push_back(objs.size());
    objs.push_back(Obj("31110000", '2', river));
    for (auto& c : contours) {
      for (TPointDouble& p : c) p = {p.X + at.X, p.Y + at.Y};
      objs.push_back(Contour(c));
    }
  }
  const auto rec = MakeMap(objs, "ends.sf");
  ASSERT_TRUE(Run());
  // Per kind, end and family (sharp, rounded, notched): valleys, with
  // their true direction, with none, with the wrong one.
  std::array<std::array<std::array<std::array<int32_t, 4>, 3>, std::size(kEnds)>, std::size(kinds)> counts{};
  for (size_t i = 0; i < shapes.size(); ++i) {
    const TEndValley& s = shapes[i];
    const TPlace& at = placeOf[i];
    const int32_t d = LinkOf(rec[riverAt[i]])->LinkData.Direct;
    SCOPED_TRACE(std::string(kinds[at.Kind].Name) + ", end " + std::to_string(s.End) + ", half " +
                 std::to_string(s.Half) + ", notch " + std::to_string(s.Depth) + ", truth " + std::to_string(s.Truth));
    EXPECT_NE(d, -s.Truth);
    std::array<int32_t, 4>& c = counts[at.Kind][at.End][at.Bend == 0 ? 0 : s.Depth == 0 ? 1 : 2];
    ++c[0];
    ++c[d == s.Truth ? 1 : d == 0 ? 2 : 3];
  }
  const char* const families[] = {"sharp", "rounded", "notched"};
  std::string told;
  int32_t valleys = 0, lost = 0, lostThen = 0, wrong = 0;
  for (size_t k = 0; k < std::size(kinds); ++k)
    for (size_t e = 0; e < std::size(kEnds); ++e)
      for (size_t f = 0; f < std::size(families); ++f) {
        const std::array<int32_t, 4>& c = counts[k][e][f];
        if (c[0] == 0) continue;
        const std::string cell =
            std::string(kinds[k].Name) + ", end " + std::to_string(int32_t(kEnds[e])) + ", " + families[f] + ": ";
        told += cell + std::to_string(c[1]) + " found, " + std::to_string(c[2]) + " none, " + std::to_string(c[3]) +
                " wrong of " + std::to_string(c[0]) + "\n";
        wrong += c[3];
        if (f == 2) continue;
        const int32_t then = kLostAt20a2c91e[e][k][f];
        valleys += c[0];
        lost += c[2] + c[3];
        lostThen += then;
        // Read across its gap, a contour broken for a label loses nothing.
        if (kinds[k].Kind == TEndValley::kLabel) {
          EXPECT_EQ(c[2] + c[3], 0) << cell;
        }
        if (kinds[k].Kind != TEndValley::kRing) {
          EXPECT_LE(c[2] + c[3], then) << cell;
        }
      }
  if (full)
    std::printf("%s%d of %d valleys without their direction (%d at 20a2c91e), %d wrong\n", told.c_str(), lost, valleys,
                lostThen, wrong);
  EXPECT_EQ(wrong, 0);
  EXPECT_LE(lost, lostThen) << told;
}

}  // namespace
