// The undo store against real maps: every step is checked by the map's
// records afterwards, not by the store's own fields alone.
#include <sstream>

#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/UnDo.h"
#include "map_fixture.h"
#include "command_guard.h"

namespace {

class UnDoTest : public MapDirTest {
 protected:
  void SetUp() override {
    MapDirTest::SetUp();
    CreateProjectSlots();
    // Map 1: a line, an area with heights, a point; map 2: one line.
    WriteMap("a.sf", {MakeObj("31110000", '2', Line(3), "1:one/"),
                      Obj3D("41100000", '3', {{0, 0, 10}, {0, 5, 11}, {5, 5, 12}, {0, 0, 10}}),
                      MakeObj("51100000", '1', {{7, 7, 0}})});
    WriteMap("b.sf", {MakeObj("31120000", '2', Line(2, 100))});
    OpenSlot(1, "a.sf");
    OpenSlot(2, "b.sf");
    Project.Count = 2;
  }
  void TearDown() override {
    FreeProjectSlots();
    MapDirTest::TearDown();
  }

  static TSfRawObject Obj3D(const char* code, char loc, std::vector<TXYZ> pts) {
    TSfRawObject o = MakeObj(code, loc, std::move(pts));
    o.Dimension = 3;
    return o;
  }
  void OpenSlot(int32_t n, const char* name) {
    TElProject& e = Project.ElProject[n];
    int32_t err = 0;
    ASSERT_TRUE(e.SFFile->Open(Path(name).c_str(), false, err));
    e.SFFileOpen = true;
  }
  static ISFFile* Map(int32_t n) { return Project.ElProject[n].SFFile; }

  // Every record of a map, in order: code, localisation, attribute line and
  // points (with heights for a 3-D geometry), or "deleted".
  static std::string Dump(int32_t n) {
    ISFFile* sf = Map(n);
    std::ostringstream out;
    const int32_t count = sf->ResetEndObject() ? sf->GetNumbZap() + 1 : 0;
    for (int32_t r = 1; r <= count; ++r) {
      out << r << ":";
      if (!sf->GetNumbObject(r)) {
        out << "deleted\n";
        continue;
      }
      std::string attr;
      (void)GetAttribLineStr(sf, attr);  // an object without attributes reads an empty line
      out << sf->GetCharCode() << " " << sf->GetLoc() << " [" << attr << "]";
      TPolyMetric m;
      TPolyMetric3D m3;
      EXPECT_TRUE(GetObjMetric2D3D(sf, m, m3));
      if (sf->GetMetricDimension() == 3) {
        for (int i = 1; i <= m3.CountPoints(); ++i) {
          const TXYZ p = m3.GetMetricVal(i);
          out << " " << p.X << "," << p.Y << "," << p.Z;
        }
      } else {
        for (int i = 1; i <= m.CountPoints(); ++i) out << " " << m.GetMetricVal(i).X << "," << m.GetMetricVal(i).Y;
      }
      out << " parts " << m.CountPoly() << "\n";
    }
    return out.str();
  }

  // The map window's edits, each recorded as the window records it and
  // made as a command (testguard::AsCommand).
  void Change(int32_t map, int32_t rec, const char* code, const char* attr, std::vector<TPointDouble> pts) {
    testguard::AsCommand([&] {
      ASSERT_TRUE(undo_.AddObj(kUnDoChanged, map, rec));
      ISFFile* sf = Map(map);
      ASSERT_TRUE(sf->GetNumbObject(rec));
      ASSERT_TRUE(sf->SetCharCode(code));
      if (*attr != 0)
        ASSERT_TRUE(sf->SetAttribLine(attr));
      else
        ASSERT_TRUE(sf->DelAllHaracter());
      ASSERT_TRUE(sf->SetMetric(pts.data(), std::vector<int32_t>{int32_t(pts.size())}.data(), 1));
    });
  }
  void Delete(int32_t map, int32_t rec) {
    testguard::AsCommand([&] {
      ASSERT_TRUE(undo_.AddObj(kUnDoDeleted, map, rec));
      ASSERT_TRUE(Map(map)->DelNumbObject(rec));
    });
  }
  int32_t Create(int32_t map, const char* code, int32_t loc, std::vector<TPointDouble> pts) {
    return testguard::AsCommand([&] {
      ISFFile* sf = Map(map);
      EXPECT_TRUE(sf->AddNewObject(0));
      const int32_t rec = sf->GetNumbZap();
      EXPECT_TRUE(sf->SetCharCode(code));
      EXPECT_TRUE(sf->SetLoc(loc));
      const int32_t cnt = int32_t(pts.size());
      EXPECT_TRUE(sf->SetMetric(pts.data(), &cnt, 1));
      EXPECT_TRUE(undo_.AddObj(kUnDoCreated, map, rec));
      return rec;
    });
  }
  // Two objects combined into a new one.
  int32_t Combine(int32_t map, int32_t r1, int32_t r2) {
    return testguard::AsCommand([&] {
      EXPECT_TRUE(undo_.Add2IsxObj(kUnDoReplaced, map, r1, r2));
      EXPECT_TRUE(Map(map)->DelNumbObject(r1));
      EXPECT_TRUE(Map(map)->DelNumbObject(r2));
      ISFFile* sf = Map(map);
      EXPECT_TRUE(sf->AddNewObject(0));
      const int32_t rec = sf->GetNumbZap();
      EXPECT_TRUE(sf->SetCharCode("41100000"));
      EXPECT_TRUE(sf->SetLoc(3));
      std::vector<TPointDouble> pts{{0, 0}, {0, 9}, {9, 9}, {0, 0}};
      const int32_t cnt = 4;
      EXPECT_TRUE(sf->SetMetric(pts.data(), &cnt, 1));
      EXPECT_TRUE(undo_.Set2NewObj(rec, 0));
      return rec;
    });
  }

  TUnDo undo_;
};

TEST_F(UnDoTest, ChangeSwapsBackAndForth) {
  const std::string before = Dump(1);
  Change(1, 1, "31119999", "2:two/", {{50, 50}, {60, 60}});
  const std::string after = Dump(1);
  ASSERT_NE(before, after);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(undo_.UnDoFunc(1));
    EXPECT_EQ(Dump(1), before);
    EXPECT_EQ(undo_.fCntCurr, 0);
    ASSERT_TRUE(undo_.ReDoFunc(1));
    EXPECT_EQ(Dump(1), after);
    EXPECT_EQ(undo_.fCntCurr, 1);
  }
  EXPECT_FALSE(undo_.ReDoFunc(1));  // nothing undone
}

TEST_F(UnDoTest, DeletionIsRestoredAndMadeActive) {
  const std::string before = Dump(1);
  Delete(1, 3);
  ASSERT_NE(Dump(1), before);
  Project.ActiveMap = 2;
  Project.ActiveObject = 1;
  ASSERT_TRUE(undo_.UnDoFunc(1));
  EXPECT_EQ(Dump(1), before);
  EXPECT_EQ(Project.ActiveMap, 1);
  EXPECT_EQ(Project.ActiveObject, 3);
  ASSERT_TRUE(undo_.ReDoFunc(1));
  EXPECT_FALSE(Map(1)->GetNumbObject(3));
}

TEST_F(UnDoTest, CreationIsUndoneAndRedone) {
  const std::string before = Dump(1);
  const int32_t rec = Create(1, "51100000", 1, {{3, 4}});
  const std::string after = Dump(1);
  ASSERT_TRUE(undo_.UnDoFunc(1));
  EXPECT_FALSE(Map(1)->GetNumbObject(rec));
  ASSERT_TRUE(undo_.ReDoFunc(1));
  EXPECT_EQ(Dump(1), after);
  EXPECT_EQ(Project.ActiveObject, rec);
  (void)before;
}

// Heights were lost when snapshots were read and written back in 2-D.
TEST_F(UnDoTest, HeightsSurviveUndoAndRedo) {
  const std::string before = Dump(1);
  ASSERT_NE(before.find("0,5,11"), std::string::npos);
  Change(1, 2, "41109999", "", {{1, 1}, {1, 2}, {2, 2}, {1, 1}});
  const std::string after = Dump(1);
  ASSERT_TRUE(undo_.UnDoFunc(1));
  EXPECT_EQ(Dump(1), before);
  ASSERT_TRUE(undo_.ReDoFunc(1));
  EXPECT_EQ(Dump(1), after);
  ASSERT_TRUE(undo_.UnDoFunc(1));
  EXPECT_EQ(Dump(1), before);

  // A deleted 3-D object comes back with its heights.
  Delete(1, 2);
  ASSERT_TRUE(undo_.UnDoFunc(1));
  EXPECT_EQ(Dump(1), before);
}

TEST_F(UnDoTest, CombinedAreasAreUndoneAndRedone) {
  const std::string before = Dump(1);
  const int32_t rec = Combine(1, 1, 2);
  const std::string after = Dump(1);
  ASSERT_TRUE(undo_.UnDoFunc(1));
  std::string expect = before + std::to_string(rec) + ":deleted\n";
  EXPECT_EQ(Dump(1), expect);
  ASSERT_TRUE(undo_.ReDoFunc(1));
  EXPECT_EQ(Dump(1), after);
}

TEST_F(UnDoTest, OldestOfTwentyOneIsDropped) {
  std::vector<std::string> codes;
  for (int i = 0; i < 21; ++i) {
    codes.push_back(std::to_string(31110100 + i));
    Change(1, 1, codes.back().c_str(), "", {{double(i), 0}, {double(i), 1}});
  }
  EXPECT_EQ(undo_.fCnt, 20);
  EXPECT_EQ(undo_.fCntCurr, 20);
  // Step k holds the state before change k + 1 (changes numbered 1..21).
  EXPECT_EQ(undo_.fUnDo[1].Code, codes[0]);
  EXPECT_EQ(undo_.fUnDo[20].Code, codes[19]);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(undo_.UnDoFunc(1)) << i;
  EXPECT_FALSE(undo_.UnDoFunc(1));
  ASSERT_TRUE(Map(1)->GetNumbObject(1));
  EXPECT_EQ(std::string(Map(1)->GetCharCode()), codes[0]);  // the first change cannot be undone
}

TEST_F(UnDoTest, RecordingAfterUndoDropsTheUndoneSteps) {
  Change(1, 1, "31110001", "", {{1, 1}, {2, 2}});
  Change(1, 1, "31110002", "", {{1, 1}, {3, 3}});
  Change(1, 1, "31110003", "", {{1, 1}, {4, 4}});
  ASSERT_TRUE(undo_.UnDoFunc(1));
  ASSERT_TRUE(undo_.UnDoFunc(1));
  EXPECT_EQ(undo_.fCntCurr, 1);
  Change(1, 3, "51100001", "", {{8, 8}});
  EXPECT_EQ(undo_.fCnt, 2);
  EXPECT_EQ(undo_.fCntCurr, 2);
  EXPECT_FALSE(undo_.ReDoFunc(1));
}

// Refused calls: false, and neither the map nor the counters change.
TEST_F(UnDoTest, RefusedCallsChangeNothing) {
  EXPECT_FALSE(undo_.UnDoFunc(1));  // no step
  EXPECT_FALSE(undo_.Set2NewObj(5, 0));  // no step in effect
  ASSERT_TRUE(testguard::AsCommand([&] { return Map(1)->DelNumbObject(3); }));
  const std::string before = Dump(1);
  struct TCase {
    const char* what;
    int32_t func, map, rec;
  } cases[] = {
      {"deleted record", kUnDoChanged, 1, 3},   {"record 0", kUnDoChanged, 1, 0},
      {"past the end", kUnDoChanged, 1, 99},    {"no active map", kUnDoChanged, 0, 1},
      {"map 1125", kUnDoChanged, 1125, 1},      {"negative map", kUnDoDeleted, -4, 1},
  };
  for (const TCase& c : cases) {
    EXPECT_FALSE(undo_.AddObj(c.func, c.map, c.rec)) << c.what;
    EXPECT_EQ(undo_.fCnt, 0) << c.what;
  }
  EXPECT_FALSE(undo_.Add2IsxObj(kUnDoReplaced, 0, 1, 2));
  EXPECT_FALSE(undo_.Add2IsxObj(kUnDoReplaced, 1125, 1, 2));
  EXPECT_EQ(Dump(1), before);
  EXPECT_EQ(undo_.fCnt, 0);
}

// Undo used to act on the map the caller passed (the active one): after the
// active map changed, it deleted or changed an object of the wrong map.
TEST_F(UnDoTest, StepActsOnItsOwnMapOnly) {
  const std::string map2 = Dump(2);
  const std::string before = Dump(1);
  Create(1, "51100000", 1, {{3, 4}});   // record 4 of map 1
  Change(1, 1, "31119999", "", {{5, 5}, {6, 6}});
  ASSERT_TRUE(undo_.UnDoFunc(2));  // the window passes its active map, 2
  ASSERT_TRUE(undo_.UnDoFunc(2));
  EXPECT_EQ(Dump(2), map2);
  EXPECT_EQ(Dump(1), before + "4:deleted\n");

  // A step whose map was closed is refused and stays in effect.
  ASSERT_TRUE(undo_.ReDoFunc(2));
  Map(1)->Close();
  Project.ElProject[1].SFFileOpen = false;
  EXPECT_FALSE(undo_.ReDoFunc(1));
  EXPECT_FALSE(undo_.UnDoFunc(1));
  EXPECT_EQ(undo_.fCntCurr, 1);
  EXPECT_EQ(Dump(2), map2);
}

// The visibility window exchanges slots: the steps follow their maps.
TEST_F(UnDoTest, StepsFollowExchangedSlots) {
  Delete(2, 1);
  std::swap(Project.ElProject[1].SFFile, Project.ElProject[2].SFFile);
  undo_.ExchangeMaps(1, 2);
  ASSERT_TRUE(undo_.UnDoFunc(2));
  EXPECT_TRUE(Map(1)->GetNumbObject(1));
  EXPECT_EQ(std::string(Map(1)->GetCharCode()), "31120000");
  EXPECT_EQ(Project.ActiveMap, 1);
  std::swap(Project.ElProject[1].SFFile, Project.ElProject[2].SFFile);
}

// A failed redo used to leave fCntCurr advanced, so the next undo replayed
// the step backwards; a half-failed kind 4 deleted the combined object and
// lost both sources.
TEST_F(UnDoTest, FailedStepsLeaveMapAndCountersAlone) {
  // Redo of a deletion whose object someone else deleted meanwhile.
  Delete(1, 3);
  ASSERT_TRUE(undo_.UnDoFunc(1));
  ASSERT_TRUE(testguard::AsCommand([&] { return Map(1)->DelNumbObject(3); }));
  std::string state = Dump(1);
  EXPECT_FALSE(undo_.ReDoFunc(1));
  EXPECT_EQ(undo_.fCntCurr, 0);
  EXPECT_EQ(Dump(1), state);
  undo_.Clear();

  // Kind 4 whose second source number is broken: nothing is deleted.
  ASSERT_TRUE(testguard::AsCommand([&] { return Map(1)->RestoreNumbObject(3); }));
  const int32_t rec = Combine(1, 1, 2);
  undo_.fUnDo[undo_.fCntCurr].NZapIsx2 = 99;
  state = Dump(1);
  EXPECT_FALSE(undo_.UnDoFunc(1));
  EXPECT_EQ(Dump(1), state);
  EXPECT_TRUE(Map(1)->GetNumbObject(rec));
  EXPECT_EQ(undo_.fCntCurr, 1);
  undo_.fUnDo[undo_.fCntCurr].NZapIsx2 = 3;  // a live record is no source either
  EXPECT_FALSE(undo_.UnDoFunc(1));
  EXPECT_EQ(Dump(1), state);
  undo_.fUnDo[undo_.fCntCurr].NZapIsx2 = 2;
  ASSERT_TRUE(undo_.UnDoFunc(1));
  // Redo refused when the combined record is gone past the map's end.
  undo_.fUnDo[1].NZapCr1 = 99;
  state = Dump(1);
  EXPECT_FALSE(undo_.ReDoFunc(1));
  EXPECT_EQ(Dump(1), state);
  EXPECT_EQ(undo_.fCntCurr, 0);
}

// A step keeps its own geometry, whatever the map does afterwards.
TEST_F(UnDoTest, StepKeepsItsGeometry) {
  const std::string before = Dump(1);
  Delete(1, 1);
  // The map changes afterwards: the record's geometry is rewritten while
  // deleted, and another object takes the edit.
  ASSERT_TRUE(testguard::AsCommand([&] { return Map(1)->RestoreNumbObject(1); }));
  ASSERT_TRUE(Map(1)->GetNumbObject(1));
  std::vector<TPointDouble> pts{{70, 70}, {80, 80}};
  const int32_t cnt = 2;
  ASSERT_TRUE(testguard::AsCommand([&] { return Map(1)->SetMetric(pts.data(), &cnt, 1); }));
  ASSERT_TRUE(testguard::AsCommand([&] { return Map(1)->DelNumbObject(1); }));
  ASSERT_TRUE(undo_.UnDoFunc(1));
  EXPECT_EQ(Dump(1), before);
}

}  // namespace
