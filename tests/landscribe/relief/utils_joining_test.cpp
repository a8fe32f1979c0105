// Line joining: the joint, crossroad and attribute policies on small maps,
// rings, tolerances in degrees, and repeated joining on random networks
// against an independent line merge.
#include <algorithm>
#include <map>
#include <cstdlib>
#include <random>

#include "platform/gdi/bitmap.h"

#include "landscribe/relief/chains/LinkChains.h"
#include "landscribe/relief/utilities/LineJoining.h"
#include "landscribe/relief/utilities/Pickets.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "utils_fixture.h"
#include "command_guard.h"

namespace {

using utest::TObjRead;

struct TLine {
  std::vector<TPointDouble> Pts;
  std::string Attr;
};

TSfRawObject LineObj(const std::vector<TPointDouble>& P, const std::string& Attr = "", const std::string& Code = "61000000") {
  std::vector<TXYZ> xyz;
  for (const TPointDouble& p : P) xyz.push_back(TXYZ{p.X, p.Y, 0});
  return utest::Obj(Code, '2', xyz, {}, Attr);
}

class JoiningTest : public utest::UtilsTest {
 protected:
  int32_t OpenLines(const std::vector<TSfRawObject>& objs) {
    const std::string f = WriteMap("j" + std::to_string(serial_++) + ".sf", objs, mwtest::TFrame{-100, -100, 1000, 1000});
    return OpenRaw(f);
  }
  // The undeleted objects: points and attribute lines.
  static std::vector<TLine> Lines(ISFFile* SF) {
    std::vector<TLine> out;
    TPolyMetric m;
    EXPECT_TRUE(SF->Reset());
    while (SF->GetNextObject()) {
      TLine l;
      EXPECT_TRUE(GetObjMetric(SF, m));
      for (int32_t i = 1; i <= m.CountPoints(); ++i) l.Pts.push_back(m.GetMetricVal(i));
      (void)GetAttribLineStr(SF, l.Attr);  // a piece without attributes: empty
      out.push_back(l);
    }
    return out;
  }
  int32_t Join(int32_t k, int32_t JointMode, int32_t CrossMode, int32_t AttrMode, double Eps) {
    TLineJoiner j;
    int32_t count = -1;
    testguard::AsCommand([&] { j.JoinLinesInMap(Project.ElProject[k].SFFile, "6*", JointMode, count, CrossMode, AttrMode, Eps); });
    return count;
  }
  // Two pieces of one line meeting at (10, 0), the first with attributes.
  std::string PairMap(const std::string& Name) {
    return WriteMap(Name, {LineObj({{0, 0}, {10, 0}}, "9:long/"), LineObj({{10, 0}, {20, 0}})},
                    mwtest::TFrame{-100, -100, 1000, 1000});
  }
  int serial_ = 0;
};

bool SamePoints(std::vector<TPointDouble> A, std::vector<TPointDouble> B) {
  auto eq = [](const std::vector<TPointDouble>& a, const std::vector<TPointDouble>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].X != b[i].X || a[i].Y != b[i].Y) return false;
    return true;
  };
  if (eq(A, B)) return true;
  std::reverse(B.begin(), B.end());
  return eq(A, B);
}

TEST_F(JoiningTest, TwoPiecesMeetingExactlyBecomeOneLine) {
  const int32_t k = OpenLines({LineObj({{0, 0}, {10, 0}}), LineObj({{10, 0}, {20, 0}})});
  EXPECT_EQ(Join(k, kJointExactOrEps, kCrossNone, kAttrAny, 1), 1);
  const std::vector<TLine> l = Lines(Project.ElProject[k].SFFile);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_TRUE(SamePoints(l[0].Pts, {{0, 0}, {10, 0}, {20, 0}}));
}

// Each joiner keeps the pieces it read: chains built by another joiner in
// between, on another map, change nothing of them; and a joiner's chains
// take joints only on the map they were built from.
TEST_F(JoiningTest, TwoJoinersKeepTheirOwnPieces) {
  const int32_t k1 = OpenLines({LineObj({{0, 0}, {10, 0}}), LineObj({{10, 0}, {20, 0}})});
  const int32_t k2 = OpenLines({LineObj({{100, 100}, {110, 100}}), LineObj({{110, 100}, {120, 100}}),
                                LineObj({{120, 100}, {130, 100}})});
  ISFFile* sf1 = Project.ElProject[k1].SFFile;
  ISFFile* sf2 = Project.ElProject[k2].SFFile;
  TIntCont recs1, recs2;
  for (int32_t r : {1, 2}) recs1.AddVal(r);
  for (int32_t r : {1, 2, 3}) recs2.AddVal(r);
  TLineJoiner one, two;
  ASSERT_TRUE(one.BuildLineChains(sf1, recs1, 1));
  ASSERT_TRUE(two.BuildLineChains(sf2, recs2, 1));
  TGroupLink& chain = *one.Chains().Group(1);
  EXPECT_FALSE(one.LinkEndsOfChain(sf2, 1, chain, true, 1));
  EXPECT_FALSE(one.LinkEndsOfChain(nullptr, 1, chain, true, 1));
  int32_t n = -1;
  EXPECT_FALSE(one.JoinChainedLines(sf2, true, kAttrAny, n, kCrossNone, 1));
  ASSERT_TRUE(testguard::AsCommand([&] { return one.JoinChainedLines(sf1, true, kAttrAny, n, kCrossNone, 1); }));
  EXPECT_EQ(n, 1);
  ASSERT_TRUE(testguard::AsCommand([&] { return two.JoinChainedLines(sf2, true, kAttrAny, n, kCrossNone, 1); }));
  EXPECT_EQ(n, 2);
  const std::vector<TLine> l1 = Lines(sf1), l2 = Lines(sf2);
  ASSERT_EQ(l1.size(), 1u);
  EXPECT_TRUE(SamePoints(l1[0].Pts, {{0, 0}, {10, 0}, {20, 0}}));
  ASSERT_EQ(l2.size(), 1u);
  EXPECT_TRUE(SamePoints(l2[0].Pts, {{100, 100}, {110, 100}, {120, 100}, {130, 100}}));
}

TEST_F(JoiningTest, JointModesAndTolerance) {
  struct Case {
    double BStart;
    int32_t Mode;
    int32_t Joins;
  } cases[] = {
      {10, kJointExact, 1},    {10, kJointEpsOnly, 0},  {10.5, kJointEpsOnly, 1},
      {10.5, kJointExact, 0},  {10.5, kJointExactOrEps, 1}, {11.5, kJointExactOrEps, 0},
  };
  for (const Case& c : cases) {
    const int32_t k = OpenLines({LineObj({{0, 0}, {10, 0}}), LineObj({{c.BStart, 0}, {20, 0}})});
    EXPECT_EQ(Join(k, c.Mode, kCrossNone, kAttrAny, 1), c.Joins) << c.BStart << " mode " << c.Mode;
    EXPECT_EQ(Lines(Project.ElProject[k].SFFile).size(), size_t(2 - c.Joins));
  }
}

TEST_F(JoiningTest, CrossroadsJoinOnlyUnderAnyContinuation) {
  const std::vector<TSfRawObject> star = {LineObj({{0, 0}, {10, 0}}), LineObj({{10, 0}, {20, 0}}),
                                          LineObj({{10, 0}, {10, 10}})};
  int32_t k = OpenLines(star);
  EXPECT_EQ(Join(k, kJointExactOrEps, kCrossNone, kAttrAny, 1), 0);
  EXPECT_EQ(Lines(Project.ElProject[k].SFFile).size(), 3u);
  k = OpenLines(star);
  EXPECT_EQ(Join(k, kJointExactOrEps, kCrossLonger, kAttrAny, 1), 0);
  k = OpenLines(star);
  EXPECT_EQ(Join(k, kJointExactOrEps, kCrossAny, kAttrAny, 1), 1);
  const std::vector<TLine> l = Lines(Project.ElProject[k].SFFile);
  ASSERT_EQ(l.size(), 2u);
  // The first piece went into its first listed partner, the second piece.
  EXPECT_TRUE(SamePoints(l[0].Pts, {{0, 0}, {10, 0}, {20, 0}}));
  // Equal attributes choose the partner under policy 1.
  k = OpenLines({LineObj({{0, 0}, {10, 0}}, "9:a/"), LineObj({{10, 0}, {20, 0}}, "9:b/"),
                 LineObj({{10, 0}, {10, 10}}, "9:A/")});
  EXPECT_EQ(Join(k, kJointExactOrEps, kCrossEqualAttr, kAttrAny, 1), 1);
  const std::vector<TLine> m = Lines(Project.ElProject[k].SFFile);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_TRUE(SamePoints(m[1].Pts, {{0, 0}, {10, 0}, {10, 10}}));
}

TEST_F(JoiningTest, AttributePolicies) {
  struct Case {
    const char *A, *B;
    int32_t Mode;
    int32_t Joins;
  } cases[] = {
      {"", "", kAttrAbsentOrEqual, 1},          {"9:x/", "", kAttrAbsentOrEqual, 0},
      {"9:x/", "9:X/", kAttrAbsentOrEqual, 1},  {"", "", kAttrPresentEqual, 0},
      {"9:x/", "9:x/", kAttrPresentEqual, 1},   {"9:/", "9:/", kAttrPresentEqual, 0},
      {"9:x/", "", kAttrAny, 1},
  };
  for (const Case& c : cases) {
    const int32_t k = OpenLines({LineObj({{0, 0}, {10, 0}}, c.A), LineObj({{10, 0}, {20, 0}}, c.B)});
    EXPECT_EQ(Join(k, kJointExactOrEps, kCrossNone, c.Mode, 1), c.Joins) << c.A << "|" << c.B << " " << c.Mode;
  }
  // The joined line keeps the longer attribute line.
  const int32_t k = OpenLines({LineObj({{0, 0}, {10, 0}}, "9:long/"), LineObj({{10, 0}, {20, 0}}, "")});
  EXPECT_EQ(Join(k, kJointExactOrEps, kCrossNone, kAttrAny, 1), 1);
  EXPECT_EQ(Lines(Project.ElProject[k].SFFile).at(0).Attr, "9:long/");
}

TEST_F(JoiningTest, RingsMultipartAndOtherCodesAreLeftAlone) {
  const int32_t k = OpenLines({LineObj({{10, 0}, {15, 5}, {20, 0}, {10, 0}}), LineObj({{0, 0}, {10, 0}}),
                               LineObj({{20, 0}, {30, 0}}, "", "51000000")});
  EXPECT_EQ(Join(k, kJointExactOrEps, kCrossAny, kAttrAny, 1), 0);
  EXPECT_EQ(Lines(Project.ElProject[k].SFFile).size(), 3u);
}

TEST_F(JoiningTest, EpsIsDegreesOnGeodeticMaps) {
  EXPECT_DOUBLE_EQ(JoinToleranceOf(1), 1);
  MetricCoords = false;
  EXPECT_DOUBLE_EQ(JoinToleranceOf(1), 1.0 / 108000);
  const double d = 1.0 / 108000;
  int32_t k = OpenLines({LineObj({{0, 0}, {1, 0}}), LineObj({{1 + 0.5 * d, 0}, {2, 0}})});
  EXPECT_EQ(Join(k, kJointEpsOnly, kCrossNone, kAttrAny, 1), 1);
  k = OpenLines({LineObj({{0, 0}, {1, 0}}), LineObj({{1 + 1.5 * d, 0}, {2, 0}})});
  EXPECT_EQ(Join(k, kJointEpsOnly, kCrossNone, kAttrAny, 1), 0);
  MetricCoords = true;
}

// Random networks: long lines on a grid of integer points cut into pieces,
// no point shared by two lines, so no junction of three pieces. Repeated
// joining must give back the long lines (up to direction; rings up to their
// start), which is what a line merge gives on such networks.
TEST_F(JoiningTest, RepeatedJoiningRebuildsCutLines) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 4; ++round) {
    std::vector<std::vector<TPointDouble>> lines;
    std::vector<TSfRawObject> pieces;
    // Each line is a monotone staircase in its own horizontal band.
    for (int l = 0; l < 25; ++l) {
      std::vector<TPointDouble> p;
      const int n = 3 + int(rng() % 30);
      double x = 0, y = l * 40.0;
      for (int i = 0; i < n; ++i) {
        p.push_back({x, y});
        if (rng() % 2) x += 1 + rng() % 5; else y += 1;
        if (y >= l * 40.0 + 30) y = l * 40.0 + 30, x += 1;
      }
      lines.push_back(p);
      // Cut at random vertices.
      size_t from = 0;
      while (from + 1 < p.size()) {
        size_t to = std::min(p.size() - 1, from + 1 + rng() % 6);
        std::vector<TPointDouble> piece(p.begin() + long(from), p.begin() + long(to) + 1);
        if (rng() % 2) std::reverse(piece.begin(), piece.end());
        pieces.push_back(LineObj(piece));
        from = to;
      }
    }
    std::shuffle(pieces.begin(), pieces.end(), rng);
    const int32_t k = OpenLines(pieces);
    int32_t total = 0, joins = 0;
    do {
      joins = Join(k, kJointExact, kCrossNone, kAttrAny, 0);
      total += joins;
    } while (joins > 0);
    EXPECT_EQ(total, int32_t(pieces.size() - lines.size()));
    const std::vector<TLine> got = Lines(Project.ElProject[k].SFFile);
    ASSERT_EQ(got.size(), lines.size());
    for (const TLine& g : got) {
      bool found = false;
      for (const auto& want : lines) found = found || SamePoints(g.Pts, want);
      EXPECT_TRUE(found);
    }
  }
}

TEST_F(JoiningTest, TheWindowsButtonJoinsOnEveryOpenMap) {
  OpenLines({LineObj({{0, 0}, {10, 0}}), LineObj({{10, 0}, {20, 0}})});
  OpenLines({LineObj({{0, 0}, {10, 0}}), LineObj({{10.4, 0}, {20, 0}}), LineObj({{30, 0}, {40, 0}})});
  TUtilsForm form;
  form.EditJoinEps->SetText("0,5");
  form.SpeedButton3->Click();
  EXPECT_EQ(Lines(Project.ElProject[1].SFFile).size(), 1u);
  EXPECT_EQ(Lines(Project.ElProject[2].SFFile).size(), 2u);
  EXPECT_EQ(form.StatusBar1->SimpleText(), " Выполнено!  Сделано 2 сшивок");
  // Eps that is not a number: nothing happens.
  form.EditJoinEps->SetText("eps");
  form.StatusBar1->SetSimpleText("");
  form.SpeedButton3->Click();
  EXPECT_EQ(form.StatusBar1->SimpleText(), "");
}

TEST_F(JoiningTest, OpenMapsAreJoinedUntilAPassMakesNone) {
  // A chain of four pieces needs more than one pass when the map order
  // pairs them badly.
  const int32_t k = OpenLines({LineObj({{0, 0}, {1, 0}}), LineObj({{2, 0}, {3, 0}}), LineObj({{3, 0}, {4, 0}}),
                               LineObj({{1, 0}, {2, 0}})});
  (void)k;
  EXPECT_EQ(JoinLinesOnOpenMaps("6*", kJointExactOrEps, kCrossNone, kAttrAny, 0.5), 3);
  EXPECT_EQ(Lines(Project.ElProject[1].SFFile).size(), 1u);
  EXPECT_EQ(UtilsStatus(), " Выполнено!  Сделано 3 сшивок");
}

}  // namespace

namespace {

// A map object whose writes of attribute lines or of geometries fail.
class TFailingSF : public TSFFile {
 public:
  bool FailAttr = false, FailMetric = false, FailDelete = false;
  bool SetAttribLine(const char* Line) override { return !FailAttr && TSFFile::SetAttribLine(Line); }
  bool SetMetric(const TPointDouble* M, const int32_t* C, int32_t N) override {
    return !FailMetric && TSFFile::SetMetric(M, C, N);
  }
  bool DelNumbObject(int32_t NumbZap) override { return !FailDelete && TSFFile::DelNumbObject(NumbZap); }
};

// Opens f as a failing map: which = 0 refuses attribute lines, 1 geometries,
// 2 deletions.
bool OpenFailing(TFailingSF& sf, const std::string& f, int which) {
  int32_t err = 0;
  if (!sf.Open(f.c_str(), false, err)) return false;
  sf.FailAttr = which == 0;
  sf.FailMetric = which == 1;
  sf.FailDelete = which == 2;
  return true;
}

TEST_F(JoiningTest, AFailedWriteLeavesBothPiecesAndCountsNoJoin) {
  for (int which = 0; which < 3; ++which) {
    const std::string f = PairMap("fail" + std::to_string(which) + ".sf");
    TFailingSF sf;
    ASSERT_TRUE(OpenFailing(sf, f, which));
    TLineJoiner j;
    int32_t count = -1;
    j.JoinLinesInMap(&sf, "6*", kJointExactOrEps, count, kCrossNone, kAttrAny, 1);
    sf.FailAttr = sf.FailMetric = sf.FailDelete = false;
    const std::vector<TLine> l = Lines(&sf);
    if (which == 0) {
      // The first piece's attributes could not be written into the second:
      // the pair is joined the other way, into the piece that holds them.
      EXPECT_EQ(count, 1);
      ASSERT_EQ(l.size(), 1u);
      EXPECT_TRUE(SamePoints(l[0].Pts, {{0, 0}, {10, 0}, {20, 0}}));
      EXPECT_EQ(l[0].Attr, "9:long/");
      sf.Close();
      continue;
    }
    EXPECT_EQ(count, 0) << which;
    ASSERT_EQ(l.size(), 2u) << which;
    EXPECT_TRUE(SamePoints(l[0].Pts, {{0, 0}, {10, 0}})) << which;
    EXPECT_TRUE(SamePoints(l[1].Pts, {{10, 0}, {20, 0}})) << which;
    EXPECT_EQ(l[0].Attr, "9:long/");
    EXPECT_EQ(l[1].Attr, "") << which;
    sf.Close();
  }
}

// The joining command over the open maps: a join that cannot be written is
// told with the map's name, and no count of joins done is shown; a join
// that failed one way and was made the other way is no failure.
TEST_F(JoiningTest, AJoinNotWrittenOnAnOpenMapIsTold) {
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    const std::string f = PairMap("told" + std::to_string(which) + ".sf");
    TFailingSF sf;
    ASSERT_TRUE(OpenFailing(sf, f, which));
    const size_t told = Messages().size();
    int32_t joins = -1;
    {
      const utest::TStandInMap open(&sf, f);
      joins = JoinLinesOnOpenMaps("6*", kJointExactOrEps, kCrossNone, kAttrAny, 0.5);
    }
    if (which == 0) {
      EXPECT_EQ(joins, 1);
      EXPECT_EQ(Messages().size(), told);
      EXPECT_EQ(UtilsStatus(), " Выполнено!  Сделано 1 сшивок");
    } else {
      EXPECT_EQ(joins, 0);
      ASSERT_EQ(Messages().size(), told + 1);
      EXPECT_EQ(Messages().back(), "Не могу записать сшивку в карту " + f);
      EXPECT_EQ(UtilsStatus(), " Не выполнено ");
      sf.FailMetric = sf.FailDelete = false;
      EXPECT_EQ(Lines(&sf).size(), 2u);
    }
    sf.Close();
  }
}

// A map object whose N-th deletion or N-th geometry write fails, once.
class TFailOnceSF : public TSFFile {
 public:
  int32_t FailDeleteAt = 0, FailMetricAt = 0, Deletes = 0, Metrics = 0;
  bool SetMetric(const TPointDouble* M, const int32_t* C, int32_t N) override {
    return ++Metrics != FailMetricAt && TSFFile::SetMetric(M, C, N);
  }
  bool DelNumbObject(int32_t NumbZap) override { return ++Deletes != FailDeleteAt && TSFFile::DelNumbObject(NumbZap); }
};

// Two lines cut into pieces, joined while writes fail at one point or
// another of the pass: every join counted is a piece gone, and the lines
// left hold each segment of the two lines exactly once.
TEST_F(JoiningTest, AWriteFailingAnywhereLosesNoPieceAndCountsOnlyJoinsMade) {
  std::vector<TSfRawObject> pieces;
  for (int line = 0; line < 2; ++line)
    for (int i = 0; i < 6; ++i) {
      std::vector<TPointDouble> p = {{double(i), line * 10.0}, {i + 1.0, line * 10.0}};
      if (i % 2) std::reverse(p.begin(), p.end());
      pieces.push_back(LineObj(p, i == 3 ? "9:x/" : ""));
    }
  std::shuffle(pieces.begin(), pieces.end(), std::mt19937(3));
  for (int mode = 0; mode < 2; ++mode)
    for (int32_t at = 1; at <= 11; ++at) {
      const std::string f = WriteMap("once" + std::to_string(mode) + "_" + std::to_string(at) + ".sf", pieces,
                                     mwtest::TFrame{-100, -100, 1000, 1000});
      TFailOnceSF sf;
      int32_t err = 0;
      ASSERT_TRUE(sf.Open(f.c_str(), false, err));
      (mode == 0 ? sf.FailDeleteAt : sf.FailMetricAt) = at;
      TLineJoiner j;
      int32_t total = 0, count = 0;
      do {
        j.JoinLinesInMap(&sf, "6*", kJointExact, count, kCrossNone, kAttrAny, 0);
        total += count;
      } while (count > 0);
      const std::vector<TLine> l = Lines(&sf);
      EXPECT_EQ(total, int32_t(pieces.size() - l.size())) << mode << " " << at;
      std::map<std::pair<double, double>, int> segs;
      for (const TLine& line : l)
        for (size_t i = 0; i + 1 < line.Pts.size(); ++i) {
          const TPointDouble a = line.Pts[i], b = line.Pts[i + 1];
          EXPECT_EQ(a.Y, b.Y);
          ++segs[{a.Y, std::min(a.X, b.X)}];
        }
      EXPECT_EQ(segs.size(), pieces.size()) << mode << " " << at;
      for (const auto& [seg, n] : segs) EXPECT_EQ(n, 1) << mode << " " << at << " " << seg.first << " " << seg.second;
      // The attribute lines of the two pieces that had one are on their lines.
      int32_t withAttr = 0;
      for (const TLine& line : l) withAttr += line.Attr == "9:x/";
      EXPECT_EQ(withAttr, 2) << mode << " " << at;
      sf.Close();
    }
}

TEST_F(JoiningTest, ClipFormIsMadeWithItsDefaultsAndJoinsNothing) {
  TClipForm form;
  EXPECT_EQ(form.Caption(), "Сшивка линейных объектов");
  EXPECT_EQ(form.MaskEdit->Text(), "6*");
  EXPECT_EQ(form.RadioGroupEnds->ItemIndex(), 1);
  EXPECT_EQ(form.RadioGroupCross->ItemIndex(), 3);
  EXPECT_EQ(form.RadioGroupAttr->ItemIndex(), 0);
  const int32_t k = OpenLines({LineObj({{0, 0}, {10, 0}}), LineObj({{10, 0}, {20, 0}})});
  form.ButtonStart->Click();
  EXPECT_EQ(form.StatusBar1->SimpleText(), " Выполнено!  Сделано 0 сшивок");
  EXPECT_EQ(Lines(Project.ElProject[k].SFFile).size(), 2u);
  gdi::Bitmap shot;
  ASSERT_TRUE(form.RenderTo(shot));
  if (const char* shots = std::getenv("LS_UTILS_SHOTS")) {
    ASSERT_TRUE(shot.SaveToPngFile(std::string(shots) + "/clip_form.png"));
  }
  form.EditEps->SetText("x");
  form.StatusBar1->SetSimpleText("");
  form.ButtonStart->Click();
  EXPECT_EQ(form.StatusBar1->SimpleText(), "");
}

// Both windows that offer the joining show its options with the same
// captions, item k for the value k the engine takes.
TEST_F(JoiningTest, JoiningOptionsCarryTheirCaptionsInBothWindows) {
  const std::vector<std::string> ends{"Полное", "Полное + в Eps-окрестности", "в Eps-окрестности (искл.полное)"};
  const std::vector<std::string> cross{"Сшивать с любым продолжением", "Сшивать при наличии и совпадении атрибутов",
                                       "Преимущество сшивки более длинных объектов", "Не сшивать"};
  const std::vector<std::string> attr{"Сшивать независимо от атрибутов",
                                      "Сшивать при отсутствии или совпадении атрибутов",
                                      "Сшивать при наличии и совпадении атрибутов "};
  auto items = [](const ui::RadioGroup& r) {
    std::vector<std::string> v;
    for (int i = 0; i < r.Count(); ++i) v.push_back(r.Item(i));
    return v;
  };
  TUtilsForm utils;
  TClipForm clip;
  const struct {
    const char* Window;
    const ui::RadioGroup *Ends, *Cross, *Attr;
  } windows[] = {
      {"utilities", utils.RadioGroupJoinEnds, utils.RadioGroupJoinCross, utils.RadioGroupJoinAttr},
      {"joining", clip.RadioGroupEnds, clip.RadioGroupCross, clip.RadioGroupAttr},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.Window);
    EXPECT_EQ(w.Ends->Caption(), " Совпадение начала и конца ");
    EXPECT_EQ(w.Cross->Caption(), " Сшивка \"перекрестка\" ");
    EXPECT_EQ(w.Attr->Caption(), " Атрибуты при сшивке начала и конца ");
    EXPECT_EQ(items(*w.Ends), ends);
    EXPECT_EQ(items(*w.Cross), cross);
    EXPECT_EQ(items(*w.Attr), attr);
  }
  // The utilities window's picture of the group (LS_UTILS_SHOTS=folder).
  utils.PageControl1->SetActivePageIndex(1);
  gdi::Bitmap shot;
  ASSERT_TRUE(utils.RenderTo(shot));
  if (const char* shots = std::getenv("LS_UTILS_SHOTS")) {
    ASSERT_TRUE(shot.SaveToPngFile(std::string(shots) + "/utils_joining.png"));
  }
}

}  // namespace
