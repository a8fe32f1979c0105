// Tidying, merging and cutting the open maps into sheets and overlap
// copies.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "file_limit.h"
#include "landscribe/raster/raster_test_util.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/relief/utilities/MapCutting.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "utils_fixture.h"
#include "command_guard.h"

namespace utest {
namespace {

class CuttingTest : public UtilsTest {
 protected:
  // A B,L map whose frame spans 55..56 by 37..38, with points inside.
  std::string BLMap(const std::string& name, std::vector<TXYZ> pts) {
    std::vector<TSfRawObject> objs;
    for (const TXYZ& p : pts) objs.push_back(Obj("12500000", '1', {p}));
    return WriteHdrMap(name, objs, SameFrames(Frame(55, 37, 56, 38), 3, 1));
  }
  size_t Objects(const std::string& file) { return Exists(file) ? ReadFile(file).size() : 0; }
};

TEST_F(CuttingTest, StepsAndSnapping) {
  EXPECT_DOUBLE_EQ(TruncToStep(55.7, 1), 55);
  EXPECT_DOUBLE_EQ(TruncToStep(-55.7, 1), -55);
  EXPECT_DOUBLE_EQ(RoundToStep(2.5, 1), 2);  // halves to even
  EXPECT_DOUBLE_EQ(RoundToStep(3.5, 1), 4);
  struct TCase {
    double U;
    bool Lower;
    double Want;
  };
  const TCase cases[] = {{55.00005, true, 55}, {55.0002, true, 55}, {55.0002, false, 56}, {55.00005, false, 55},
                         {-37.5, true, -38},   {-37.5, false, -37}, {56, false, 56},        {0, true, 0}};
  for (const TCase& c : cases)
    EXPECT_DOUBLE_EQ(c.Lower ? SnapLowerBound(c.U, 1) : SnapUpperBound(c.U, 1), c.Want) << c.U << " " << c.Lower;
}

TEST_F(CuttingTest, OneDegreeSheetsOfThreeMapsHoldTheObjectsOfAll) {
  const std::string a = BLMap("a.sf", {{55.5, 37.5, 0}, {55.2, 37.8, 0}});
  const std::string b = BLMap("b.sf", {{55.6, 37.1, 0}});
  const std::string c = BLMap("c.sf", {{55.9, 37.9, 0}});
  OpenRaw(a);
  OpenRaw(b);
  OpenRaw(c);
  ASSERT_TRUE(CutMapsIntoDegreeSheets(1));
  // 55..56 x 37..38 gives 2 x 2 sheets; the one over the frame holds all
  // four points, the others none, and are written all the same.
  for (const char* base : {"a", "b", "c"}) {
    const std::string s = std::string(base);
    EXPECT_EQ(Objects(Path(s + "_1_1.sf")), 4u) << s;
    for (const char* sheet : {"_2_1.sf", "_1_2.sf", "_2_2.sf"}) {
      EXPECT_TRUE(Exists(Path(s + sheet))) << s << sheet;
      EXPECT_EQ(Objects(Path(s + sheet)), 0u) << s << sheet;
    }
    EXPECT_FALSE(Exists(Path(s + "_3_1.sf")));
  }
  // The window's button: the step must be a positive number.
  TUtilsForm form;
  form.LabeledEditSheetN->SetText("x");
  form.SpeedButton100Click();
  EXPECT_EQ(UtilsStatus(), "");
  form.LabeledEditSheetN->SetText("1");
  form.SpeedButton100Click();
  EXPECT_EQ(UtilsStatus(), " Выполнено ");
  for (const char* n : {"0", "-1"}) {
    form.LabeledEditSheetN->SetText(n);
    SetUtilsStatus("");
    form.SpeedButton100Click();
    EXPECT_EQ(Messages().back(), kBadSheetStepText);
    EXPECT_EQ(UtilsStatus(), " Процесс запущен... ");
  }
}

// A square of the frame that no object falls into is a sheet of its own:
// the window's button writes it as a map without objects, which opens.
TEST_F(CuttingTest, ASquareWithoutObjectsIsWrittenAsAnEmptySheet) {
  std::vector<TSfRawObject> objs{Obj("12500000", '1', {{55.5, 37.5, 0}}), Obj("12500000", '1', {{55.2, 37.8, 0}})};
  OpenRaw(WriteHdrMap("w.sf", objs, SameFrames(Frame(55, 37, 57, 38), 3, 1)));  // points in 55..56 only
  TUtilsForm form;
  form.LabeledEditSheetN->SetText("1");
  form.SpeedButton100Click();
  EXPECT_EQ(UtilsStatus(), " Выполнено ");
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Objects(Path("w_1_1.sf")), 2u);
  ASSERT_TRUE(Exists(Path("w_2_1.sf")));  // 56..57 x 37..38
  EXPECT_EQ(Objects(Path("w_2_1.sf")), 0u);
  ISFFile* sheet = nullptr;
  CreateSFFile(sheet);
  int32_t err = -1;
  EXPECT_TRUE(sheet->Open(Path("w_2_1.sf").c_str(), false, err)) << err;
  BaseSFType h{};
  EXPECT_TRUE(sheet->GetSFHdr(h));
  EXPECT_EQ(h.Count, 0);
  sheet->Close();
  FreeSFFile(sheet);
}

TEST_F(CuttingTest, OverlapCopiesHoldTheNeighboursWithinTheMargin) {
  const std::string a = BLMap("a.sf", {{55.0, 37.0, 0}, {55.5, 37.5, 0}});  // extent 0.5 x 0.5
  const std::string b = BLMap("b.sf", {{55.55, 37.2, 0}, {55.9, 37.25, 0}});
  const std::string flat = BLMap("flat.sf", {{55.1, 37.3, 0}, {55.3, 37.3, 0}});  // one meridian
  OpenRaw(a);
  OpenRaw(b);
  OpenRaw(flat);
  TUtilsForm form;
  form.LabeledEditOverlap->SetText("20");
  form.LabeledEditOverlapSuffix->SetText("");
  form.SpeedButton28Click();
  EXPECT_EQ(UtilsStatus(), "Расчет завершен");
  // a: 55..55.5 widened by 0.1 takes b's point at 55.55, not the one at 55.9;
  // flat's two points lie inside too.
  EXPECT_EQ(Objects(Path("a_exp.sf")), 5u);
  EXPECT_TRUE(Exists(Path("b_exp.sf")));
  EXPECT_FALSE(Exists(Path("flat_exp.sf")));  // dy = 0
  EXPECT_EQ(CutMapWithOverlap(Project.ElProject[1].SFFile, Path("x.sf"), 0), TOverlapCut::Refused);
  EXPECT_EQ(CutMapWithOverlap(Project.ElProject[1].SFFile, "", 10), TOverlapCut::Refused);
  EXPECT_FALSE(Exists(Path("x.sf")));
}

// A copy that cannot be written is not passed over under "Расчет завершен":
// the run stops, says so, and leaves no half copy; a percentage that every
// map would refuse is told before anything is done.
TEST_F(CuttingTest, OverlapCopyNotWrittenOrRefusedIsTold) {
  const std::string a = BLMap("a.sf", {{55.0, 37.0, 0}, {55.5, 37.5, 0}});
  const std::string b = BLMap("b.sf", {{55.55, 37.2, 0}, {55.9, 37.25, 0}});
  OpenRaw(a);
  OpenRaw(b);
  size_t told = Messages().size();
  for (rlim_t limit : {rlim_t(1), rlim_t(3000)}) {
    SCOPED_TRACE(limit);
    TUtilsForm form;
    form.LabeledEditOverlap->SetText("20");
    form.LabeledEditOverlapSuffix->SetText("");
    SetUtilsStatus("");
    ASSERT_TRUE(testlimit::WithFileLimit(limit, [&] { form.SpeedButton28Click(); }));
    EXPECT_EQ(UtilsStatus(), " Не выполнено ");
    // The first copy stops the run: one message, naming it.
    ASSERT_EQ(Messages().size(), told + 1);
    EXPECT_EQ(Messages().back(), "Не могу записать файл " + Path("a_exp.sf"));
    told = Messages().size();
    for (const char* f : {"a_exp.sf", "a_exp.mf", "a_exp.hf", "b_exp.sf"}) EXPECT_FALSE(Exists(Path(f))) << f;
    ASSERT_EQ(Project.Count, 2);
  }
  TUtilsForm form;
  form.LabeledEditOverlap->SetText("0");
  SetUtilsStatus("");
  form.SpeedButton28Click();
  ASSERT_EQ(Messages().size(), told + 1);
  EXPECT_EQ(Messages().back(), kBadOverlapText);
  EXPECT_EQ(UtilsStatus(), "");
  EXPECT_FALSE(Exists(Path("a_exp.sf")));
}

// A sheet that cannot be written stops the cut with its name, and no
// sheet of it is left.
TEST_F(CuttingTest, ASheetNotWrittenIsToldAndLeavesNothing) {
  OpenRaw(BLMap("a.sf", {{55.5, 37.5, 0}}));
  for (rlim_t limit : {rlim_t(1), rlim_t(3000)}) {
    SCOPED_TRACE(limit);
    const size_t told = Messages().size();
    bool cut = true;
    ASSERT_TRUE(testlimit::WithFileLimit(limit, [&] { cut = CutMapsIntoDegreeSheets(1); }));
    EXPECT_FALSE(cut);
    ASSERT_EQ(Messages().size(), told + 1);
    EXPECT_EQ(Messages().back(), "Не могу записать файл " + Path("a_1_1.sf"));
    for (const char* f : {"a_1_1.sf", "a_1_1.mf", "a_1_1.hf", "a_2_1.sf"}) EXPECT_FALSE(Exists(Path(f))) << f;
  }
}

TEST_F(CuttingTest, MergeNeedsTwoMaps) {
  const std::string a = BLMap("a.sf", {{55.5, 37.5, 0}});
  const std::string b = BLMap("b.sf", {{55.6, 37.6, 0}});
  ASSERT_EQ(Open({a}), 1);
  TUtilsForm form;
  answers_.AnswerSave(Path("u.sf"));
  form.SpeedButton4Click();
  EXPECT_EQ(UtilsStatus(), " Объединение не выполнено");
  ASSERT_EQ(Open({a, b}), 2);
  answers_.AnswerSave(Path("u.sf"));
  form.SpeedButton4Click();
  EXPECT_EQ(UtilsStatus(), " Выполнено");
  EXPECT_EQ(Objects(Path("u.sf")), 2u);
  // Cancelling the dialog does nothing.
  SetUtilsStatus("");
  answers_.CancelNext("save");
  form.SpeedButton4Click();
  EXPECT_EQ(UtilsStatus(), "");
}

TEST_F(CuttingTest, TidyRewritesEveryMapInPlaneMetresAndRestoresTheWorkspace) {
  // Local frames 0..1000 in a plane frame at 6,000,000 / 7,500,000 m.
  auto plane = [&](const std::string& name, double x) {
    THdr h = SameFrames(Frame(0, 0, 1000, 1000), 1, 1);
    h.Gauss = Frame(6000000, 7500000, 6001000, 7501000);
    return WriteHdrMap(name, {Obj("61000000", '2', {{x, 100, 0}, {x, 900, 0}})}, h);
  };
  const std::string a = plane("a.sf", 100), b = plane("b.sf", 500);
  ASSERT_EQ(Open({a, b}), 2);
  // A raster open under the maps is closed with them and opened again with
  // the workspace (the handle held here keeps the old one's address from
  // being reused).
  const std::string raster = Path("r.raster");
  ASSERT_TRUE(rtest::WriteRaster(raster, 1, 16, 16, [](uint32_t, uint32_t, uint8_t* v) { *v = 1; }));
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{raster}));
  ASSERT_EQ(RastrProject.CountRastrs, 1);
  ITransformedRaster* before = RastrProject.ElRastrs[1].FRaster;
  before->AddRef();
  TUtilsForm form;
  form.SpeedButton74Click();
  EXPECT_EQ(UtilsStatus(), " Сделано!");
  ASSERT_EQ(RastrProject.CountRastrs, 1);
  EXPECT_EQ(RastrProject.ElRastrs[1].FileName, raster);
  EXPECT_NE(RastrProject.ElRastrs[1].FRaster, before);
  before->Release();
  ReleaseOpenRasters();
  ASSERT_EQ(Project.Count, 2);
  EXPECT_EQ(Project.ElProject[1].FileName, a);
  const std::vector<TObjRead> got = ReadSF(Project.ElProject[2].SFFile);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].Points[0].X, 6000500, 1e-6);
  EXPECT_NEAR(got[0].Points[1].Y, 7500900, 1e-6);
}

// " Объединить открытые файлы" reads the open maps as the person sees
// them: an object deleted and not saved is not in the union, whatever the
// answer to the save offer; the offer closed without an answer writes no
// union, and the maps stay open with their edit either way.
TEST_F(CuttingTest, MergeTakesTheMapsAsTheyAreOpen) {
  const bool workOnCopy = WorkOnCopy;
  WorkOnCopy = true;
  const struct {
    const char* What;
    int Answer;
    const char* Status;
    size_t Objects;  // in the union, 0 for none written
    bool Saved;      // the deletion is in a's own files afterwards
  } cases[] = {
      {"Не сохранять", kSaveAnswerDiscard, " Выполнено", 2, false},
      {"Сохранить", kSaveAnswerSave, " Выполнено", 2, true},
      {"no answer", ui::mrCancel, " Объединение не выполнено", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string a = BLMap("a.sf", {{55.5, 37.5, 0}, {55.2, 37.8, 0}});
    const std::string b = BLMap("b.sf", {{55.6, 37.6, 0}});
    ASSERT_EQ(Open({a, b}), 2);
    ISFFile* SF = Project.ElProject[1].SFFile;
    ASSERT_TRUE(testguard::AsCommand([&] { return SF->DelNumbObject(1); }));
    ASSERT_TRUE(SF->GetChanged());
    TUtilsForm form;
    answers_.AnswerSave(Path("u.sf"));
    answers_.AnswerModal(c.Answer);
    form.SpeedButton4Click();
    EXPECT_EQ(answers_.Pending(), 0u);
    EXPECT_EQ(UtilsStatus(), c.Status);
    EXPECT_EQ(Objects(Path("u.sf")), c.Objects);
    if (c.Objects > 0) {
      // The point left of a, then b's.
      const std::vector<TObjRead> u = ReadFile(Path("u.sf"));
      EXPECT_NEAR(u[0].Points[0].X, 55.2, 1e-9);
    }
    EXPECT_EQ(ReadFile(a).size(), c.Saved ? 1u : 2u);
    ASSERT_EQ(Project.Count, 2);
    EXPECT_EQ(ReadSF(SF).size(), 1u);
    EXPECT_EQ(SF->GetChanged(), !c.Saved);
    CloseAllMapFiles();
    Project.Count = 0;
    (void)DeleteMapFiles(Path("u.sf"));
  }
  WorkOnCopy = workOnCopy;
}

// Tidying whose maps do not open again is no success: on a disk too full
// for the rewritten map and for the work copies the maps reopen on, the
// maps that are gone are named, and the status says it was not done.
TEST_F(CuttingTest, TidyWhoseMapsDoNotOpenAgainSaysSo) {
  THdr h = SameFrames(Frame(0, 0, 1000, 1000), 1, 1);
  h.Gauss = Frame(6000000, 7500000, 6001000, 7501000);
  const std::string a = WriteHdrMap("a.sf", {Obj("61000000", '2', {{100, 100, 0}, {100, 900, 0}})}, h);
  const std::string before = SetBytes(a);
  ASSERT_EQ(Open({a}), 1);
  TUtilsForm form;
  // Room for the workspace file, not for a map's header.
  ASSERT_TRUE(testlimit::WithFileLimit(1024, [&] { form.SpeedButton74Click(); }));
  EXPECT_EQ(UtilsStatus(), " Не выполнено ");
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages().back(), std::string(kTidyNotReopenedText) + "\n" + a);
  EXPECT_EQ(Project.Count, 0);
  EXPECT_EQ(SetBytes(a), before);
}

}  // namespace
}  // namespace utest
