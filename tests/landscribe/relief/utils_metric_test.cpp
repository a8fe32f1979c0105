// Metric control of the open maps: the check, the fix by localisation,
// localisation 9 to 3 and the removal of repeated points.
#include <gtest/gtest.h>

#include "landscribe/relief/utilities/MetricControl.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "utils_fixture.h"

namespace utest {
namespace {

class MetricTest : public UtilsTest {
 protected:
  std::string PlaneMap(const std::string& name, const std::vector<TSfRawObject>& objs) {
    return WriteHdrMap(name, objs, SameFrames(Frame(0, 0, 1000, 1000), 1, 1));
  }
};

TEST_F(MetricTest, CheckAndFixCountByLocalisation) {
  const std::vector<TSfRawObject> objs = {
      Obj("1", '1', {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}),               // point of 3 points: keeps 2
      Obj("2", '2', {{5, 5, 0}}),                                      // line of 1 point: deleted
      Obj("3", '3', {{0, 0, 0}, {9, 9, 0}}),                           // area of 2 points: deleted
      Obj("9", '9', Box(0, 0, 100, 100), {5}),                         // one part: becomes 3
      Obj("9h", '9', {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 0, 0}, {10, 10, 0}, {20, 20, 0}, {30, 30, 0}, {40, 40, 0}},
          {4, 2, 2}),                                                  // two 2-point holes: dropped, becomes 3
      Obj("8", '8', {{0, 0, 0}, {5, 5, 0}, {7, 7, 0}}, {2, 1}),        // a 1-point part: dropped, becomes 2
      Obj("ok", '2', {{0, 0, 0}, {5, 5, 0}}),                          // valid
  };
  OpenRaw(PlaneMap("m.sf", objs));
  const TMetricCounts c = CheckMetrics();
  EXPECT_EQ(c.Total, 7);
  EXPECT_EQ(c.Point, 1);
  EXPECT_EQ(c.Line, 1);
  EXPECT_EQ(c.Area, 1);
  EXPECT_EQ(c.MultiArea, 2);
  EXPECT_EQ(c.MultiLine, 1);
  EXPECT_EQ(UtilsStatus(),
            " Всего 7 объектов;     Ош. в точ.=1    Ош. в лин.=1    Ош. в поли-лин.=1    Ош. в пл.=1    Ош. в поли-пл.=2");
  EXPECT_EQ(ReadSF(Project.ElProject[1].SFFile).size(), 7u);  // the check changes nothing

  TUtilsForm form;
  form.SpeedButton63Click();
  EXPECT_EQ(UtilsStatus(),
            " Всего 7 объектов;     Испр. в точ.=1    Испр. в лин.=1    Испр. в поли-лин.=1    Испр. в пл.=1    Испр. "
            "в поли-пл.=2");
  const std::vector<TObjRead> got = ReadSF(Project.ElProject[1].SFFile);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].Points.size(), 2u);
  EXPECT_EQ(got[0].Points[1].X, 2);
  EXPECT_EQ(got[1].Code, "9");
  EXPECT_EQ(got[1].Loc, 3);
  EXPECT_EQ(got[2].Code, "9h");
  EXPECT_EQ(got[2].Loc, 3);
  EXPECT_EQ(got[2].Parts, std::vector<int32_t>{4});
  EXPECT_EQ(got[3].Code, "8");
  EXPECT_EQ(got[3].Loc, 2);
  EXPECT_EQ(got[3].Points.size(), 2u);
  EXPECT_EQ(got[4].Code, "ok");
  // Now every metric suits its localisation.
  form.SpeedButton62Click();
  EXPECT_EQ(CheckMetrics().Line + CheckMetrics().Area + CheckMetrics().Point, 0);
}

// A map object whose geometry writes fail.
class TNoMetricSF : public TSFFile {
 public:
  bool SetMetric(const TPointDouble*, const int32_t*, int32_t) override { return false; }
  bool SetMetric3D(const TXYZ*, const int32_t*, int32_t) override { return false; }
};

// A repair that cannot be written is told with the map's name, and no count
// of repairs is shown.
TEST_F(MetricTest, ARepairNotWrittenIsTold) {
  const std::string f = PlaneMap(
      "w.sf", {Obj("1", '1', {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}), Obj("d", '2', {{0, 0, 0}, {0, 0, 0}, {5, 5, 0}})});
  TNoMetricSF sf;
  int32_t err = 0;
  ASSERT_TRUE(sf.Open(f.c_str(), false, err));
  TMetricCounts c;
  std::vector<std::string> afterFix;
  TDuplicateCounts d;
  {
    const utest::TStandInMap open(&sf, f);
    c = FixMetrics();
    afterFix = Messages();
    d = DeleteDuplicatePoints(0.001);
  }
  EXPECT_EQ(c.Total, 2);
  ASSERT_EQ(afterFix.size(), 1u);
  EXPECT_EQ(afterFix[0], "Не могу записать изменения карты " + f);
  EXPECT_EQ(d.Objects, 0);
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[1], "Не могу записать изменения карты " + f);
  EXPECT_EQ(UtilsStatus(), " Не выполнено ");
  sf.Close();
}

// The repairs that overwrite a map in place (a deletion mark, a
// localisation) with that write refused, which no file-size limit refuses:
// the map is named, no count of repairs is shown, and the map reads as it
// was (byte for byte where nothing before the refused write was written; the
// full repair writes the same points back before it changes the
// localisation).
TEST_F(MetricTest, ARepairRefusedInPlaceIsToldAndLeavesTheMapAsItWas) {
  struct Case {
    const char* Name;
    TSfRawObject Object;
    const char* Refused;  // the map object's writes that fail
    void (TUtilsForm::*Button)();
    bool SameBytes;
  } cases[] = {
      {"a line of one point deleted", Obj("2", '2', {{5, 5, 0}}), "DelCurrObject", &TUtilsForm::SpeedButton63Click,
       true},
      {"one part, localisation 9 to 3", Obj("9", '9', Box(0, 0, 100, 100), {5}), "SetLoc",
       &TUtilsForm::SpeedButton63Click, false},
      {"localisation 9 to 3 alone", Obj("9", '9', Box(0, 0, 100, 100), {5}), "SetLoc",
       &TUtilsForm::SpeedButton5Click, true},
  };
  // A map's objects as text: code, localisation, parts and points.
  auto text = [](const std::vector<TObjRead>& objs) {
    std::string t;
    for (const TObjRead& o : objs) {
      t += o.Code + " " + std::to_string(o.Loc) + " [";
      for (int32_t n : o.Parts) t += std::to_string(n) + " ";
      t += "]";
      for (const TPointDouble& p : o.Points)
        t.append(1, ' ').append(std::to_string(p.X)).append(1, ',').append(std::to_string(p.Y));
      t += "\n";
    }
    return t;
  };
  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string f = PlaneMap("r" + std::to_string(serial++) + ".sf", {c.Object, Obj("ok", '2', {{0, 0, 0}, {5, 5, 0}})});
    const std::string was = SetBytes(f), wasRead = text(ReadFile(f));
    testmap::TRefusingSF sf;
    int32_t err = 0;
    ASSERT_TRUE(sf.Open(f.c_str(), false, err));
    sf.Refused = c.Refused;
    const size_t asked = Messages().size();
    SetUtilsStatus("");
    {
      const utest::TStandInMap open(&sf, f);
      TUtilsForm form;
      (form.*c.Button)();
    }
    sf.Close();
    EXPECT_EQ(sf.Refusals, 1);
    const std::vector<std::string> all = Messages();
    const std::vector<std::string> said(all.begin() + std::ptrdiff_t(asked), all.end());
    EXPECT_EQ(said, std::vector<std::string>{"Не могу записать изменения карты " + f});
    EXPECT_EQ(UtilsStatus(), " Не выполнено ");
    EXPECT_EQ(text(ReadFile(f)), wasRead);
    if (c.SameBytes) {
      EXPECT_TRUE(SetBytes(f) == was);
    }
  }
}

TEST_F(MetricTest, SinglePartMultiAreasBecomeAreas) {
  OpenRaw(PlaneMap("m.sf", {Obj("9", '9', Box(0, 0, 10, 10), {5}), Obj("9b", '9', Box(0, 0, 10, 10), {5}),
                            Obj("9h", '9', {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 0, 0}, {10, 10, 0}, {20, 20, 0}, {10, 30, 0}},
                                {4, 3})}));
  TUtilsForm form;
  form.SpeedButton5Click();
  EXPECT_EQ(UtilsStatus(), " Исправлено 2 объектов");
  const std::vector<TObjRead> got = ReadSF(Project.ElProject[1].SFFile);
  EXPECT_EQ(got[0].Loc, 3);
  EXPECT_EQ(got[1].Loc, 3);
  EXPECT_EQ(got[2].Loc, 9);
}

TEST_F(MetricTest, DuplicatePointsAreRemovedAndDegenerateObjectsReportedNotDeleted) {
  OpenRaw(PlaneMap("m.sf", {Obj("2", '2', {{0, 0, 0}, {0.05, 0, 0}, {10, 0, 0}, {10, 0.01, 0}}),
                            Obj("deg", '2', {{5, 5, 0}, {5.01, 5, 0}}),
                            Obj("pt", '1', {{1, 1, 0}, {1, 1, 0}}),
                            Obj("far", '2', {{0, 0, 0}, {50, 50, 0}}),
                            // Two close pairs, one point removed: the third
                            // is beyond 0,1 of the first, which stays.
                            Obj("chain", '2', {{0, 0, 0}, {0.08, 0, 0}, {0.16, 0, 0}, {20, 0, 0}})}));
  TUtilsForm form;
  form.LabeledEditDupEps->SetText("0,1");
  form.SpeedButton6Click();
  EXPECT_EQ(UtilsStatus(), "Удалено дублир. точек 4 в 3 объектах;     Обнаружено вырожденных объектов 1");
  const std::vector<TObjRead> got = ReadSF(Project.ElProject[1].SFFile);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[4].Points.size(), 3u);
  EXPECT_EQ(got[0].Points.size(), 2u);
  EXPECT_EQ(got[1].Points.size(), 1u);  // kept, reported
  EXPECT_EQ(got[2].Points.size(), 2u);  // points are not looked at
  // Text that is not a number does nothing.
  SetUtilsStatus("");
  form.LabeledEditDupEps->SetText("abc");
  form.SpeedButton6Click();
  EXPECT_EQ(UtilsStatus(), "");
}

TEST_F(MetricTest, ThirtyMetresAreOneArcSecondOnGeodeticMaps) {
  const double sec = 1.0 / 3600;
  OpenRaw(WriteHdrMap("g.sf",
                      {Obj("a", '2', {{55, 37, 0}, {55, 37 + 0.9 * sec, 0}, {55, 37 + 3 * sec, 0}}),
                       Obj("b", '2', {{55, 37, 0}, {55, 37 + 1.1 * sec, 0}, {55, 37 + 3 * sec, 0}})},
                      SameFrames(Frame(54, 36, 56, 38), 3, 1)));
  MetricCoords = false;
  const TDuplicateCounts c = DeleteDuplicatePoints(30);
  EXPECT_EQ(c.Points, 1);
  EXPECT_EQ(c.Objects, 1);
  const std::vector<TObjRead> got = ReadSF(Project.ElProject[1].SFFile);
  EXPECT_EQ(got[0].Points.size(), 2u);
  EXPECT_EQ(got[1].Points.size(), 3u);
}

}  // namespace
}  // namespace utest
