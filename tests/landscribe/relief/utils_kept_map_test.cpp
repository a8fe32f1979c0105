// The utilities that change the open map in place and then fail (their
// result cannot be saved, or the map's own working file refuses a write
// half way, as on a full disk): the open map keeps exactly what it held
// before the command, its unsaved edits included, and stays on its work
// copy; the map's own files are byte for byte as they were; the person is
// told which file failed; no success is shown.
#include <cmath>
#include <functional>
#include <memory>

#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/read_objects.h"
#include "landscribe/relief/utilities/CoordRecalc.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "utils_fixture.h"

#include "file_limit.h"
#include "command_guard.h"

namespace utest {
namespace {

using testlimit::WithFileLimit;

// Lines that make a map's records reach past a file-size limit.
std::vector<TSfRawObject> Fillers(int N, double X0, double Y0, double Step) {
  std::vector<TSfRawObject> objs;
  for (int i = 0; i < N; ++i)
    objs.push_back(Obj("61000000", '2', {{X0 + i * Step, Y0, 0}, {X0 + i * Step, Y0 + Step, 0}}));
  return objs;
}

class KeptMapTest : public UtilsTest {
 protected:
  // A B,L map (SK-42) with lines, for the recalculation.
  std::string BLMap(const std::string& name) {
    std::vector<TSfRawObject> objs{Obj("21210000", '2', {{55.01, 38.01, 0}, {55.05, 38.1, 0}}, {}, "141:120/")};
    for (const TSfRawObject& o : Fillers(60, 55.02, 38.02, 0.001)) objs.push_back(o);
    return WriteHdrMap(name, objs, SameFrames(Frame(55, 38, 55.1, 38.2), 3, 1));
  }
  // Closed contours of a cone in B,L, for the spot heights.
  std::string ConeMap(const std::string& name) {
    std::vector<TSfRawObject> cone;
    mwtest::ContourCone(cone, 55.05, 37.1);
    return WriteHdrMap(name, cone, SameFrames(Frame(55.0, 37.0, 55.1, 37.2), 3, 1));
  }
  // A plane map with three pairs of special objects.
  std::string PairsMap(const std::string& name) {
    std::vector<TSfRawObject> objs{Obj("61000000", '2', {{100, 100, 0}, {900, 500, 0}})};
    for (TPointDouble p : {TPointDouble{0, 0}, {1000, 0}, {0, 1000}})
      objs.push_back(Obj("31350000", '2', {{p.X, p.Y, 0}, {p.X + 10, p.Y - 20, 0}}));
    for (const TSfRawObject& o : Fillers(60, 200, 200, 5)) objs.push_back(o);
    return WriteHdrMap(name, objs, SameFrames(Frame(0, 0, 1000, 1000), 1, 1));
  }
  // A B,L map at 1:1 000 000 with its frame object a little off the grid.
  std::string FrameMap(const std::string& name) {
    std::vector<TSfRawObject> objs{
        Obj("13000000", '2',
            {{55.01, 37.02, 0}, {55.98, 36.99, 0}, {56.02, 38.01, 0}, {54.99, 37.97, 0}, {55.01, 37.02, 0}})};
    for (const TSfRawObject& o : Fillers(60, 55.2, 37.2, 0.01)) objs.push_back(o);
    return WriteHdrMap(name, objs, SameFrames(Frame(54.5, 36.5, 56.5, 38.5), 3, 1, 1000000));
  }

  // Edits of the open map not yet saved: an attribute changed, a line added.
  static void EditUnsaved(ISFFile* SF, TPointDouble A, TPointDouble B) {
    testguard::AsCommand([&] {
      ASSERT_TRUE(SF->GetNumbObject(1));
      ASSERT_TRUE(SF->SetHaracterByName("unsaved", "9"));
      ASSERT_TRUE(SF->AddNewObject(0) && SF->SetCharCode("62000000") && SF->SetLoc(2));
      const TPointDouble p[2] = {A, B};
      int32_t c[1] = {2};
      ASSERT_TRUE(SF->SetMetric(p, c, 1));
      ASSERT_TRUE(SF->GetChanged());
    });
  }
  static void ExpectSameObjects(const std::vector<TReadObj>& Now, const std::vector<TReadObj>& Then) {
    ASSERT_EQ(Now.size(), Then.size());
    for (size_t i = 0; i < Now.size(); ++i) {
      SCOPED_TRACE("object " + std::to_string(i));
      EXPECT_EQ(Now[i].Code, Then[i].Code);
      EXPECT_EQ(Now[i].Loc, Then[i].Loc);
      EXPECT_EQ(Now[i].Attr, Then[i].Attr);
      EXPECT_EQ(Now[i].Parts, Then[i].Parts);
      ASSERT_EQ(Now[i].Points.size(), Then[i].Points.size());
      for (size_t j = 0; j < Now[i].Points.size(); ++j) {
        EXPECT_EQ(Now[i].Points[j].X, Then[i].Points[j].X);
        EXPECT_EQ(Now[i].Points[j].Y, Then[i].Points[j].Y);
      }
    }
  }
  // The files of the scratch folder whose names end so.
  int FilesEnding(const std::string& Tail) const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(sys::ToSystemPath(Path(""))))
      n += e.path().filename().string().ends_with(Tail);
    return n;
  }
  // The journals of the scratch folder that guard a command (a journal
  // serves the open map from command to command, idle between them).
  int JournalsGuarding() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(sys::ToSystemPath(Path("")))) {
      const std::string name = e.path().filename().string();
      if (name.ends_with(".keep~")) n += JournalHoldsACommand(Path(name.substr(0, name.size() - 6)));
    }
    return n;
  }
};

struct TCase {
  const char* Name;
  std::function<std::string()> Map;  // writes the map "a.sf", returns its file
  TPointDouble A, B;                 // the unsaved line, inside the map
  // How the command is made to fail: a folder stands where the result's
  // save goes; the map's header cannot be written (a map object that
  // refuses it); or no file can grow, as on a full disk.
  enum { Blocked, HeaderRefused, DiskFull } How;
  std::function<void(TUtilsForm&)> Run;  // the command, as the window runs it
  const char* Success;                   // its text of success
  const char* Told;                      // the message, followed by the file named
  const char* ToldFile;                  // that file in the scratch folder: the result, or the map
};

TEST_F(KeptMapTest, AFailedCommandLeavesTheOpenMapWithItsUnsavedEdits) {
  auto recalc = [](TUtilsForm& f) {
    f.ComboBox1->SetItemIndex(RecalcBLToGauss);
    f.RadioGroup1->SetItemIndex(1);
    f.LabeledEdit21->SetText("_tr");
    f.SpeedButton1->Click();
  };
  auto summits = [](TUtilsForm& f) { f.SpeedButton27->Click(); };
  const std::string cantWrite = "Не могу записать файл ";
  const TCase cases[] = {
      {"recalculation, result refused",
       [this] { return BLMap("a.sf"); },
       {55.03, 38.03},
       {55.06, 38.15},
       TCase::Blocked,
       recalc,
       " Выполнено ",
       cantWrite.c_str(),
       "a_tr.sf"},
      {"recalculation, header refused",
       [this] { return BLMap("a.sf"); },
       {55.03, 38.03},
       {55.06, 38.15},
       TCase::HeaderRefused,
       recalc,
       " Выполнено ",
       kRecalcMapFailedText,
       "a.sf"},
      {"vertex heights, result refused",
       [this] { return ConeMap("a.sf"); },
       {55.01, 37.01},
       {55.02, 37.02},
       TCase::Blocked,
       summits,
       "Расчет высот вершин завершен",
       cantWrite.c_str(),
       "a_summ.sf"},
      {"vertex heights, disk full",
       [this] { return ConeMap("a.sf"); },
       {55.01, 37.01},
       {55.02, 37.02},
       TCase::DiskFull,
       summits,
       "Расчет высот вершин завершен",
       cantWrite.c_str(),
       "a_summ.sf"},
      {"height grid",
       [this] { return ConeMap("a.sf"); },
       {55.01, 37.01},
       {55.02, 37.02},
       TCase::Blocked,
       [](TUtilsForm& f) { f.SpeedButton26->Click(); },
       "Расчет сетки точек завершен",
       cantWrite.c_str(),
       "a_mesh.sf"},
      {"special objects",
       [this] { return PairsMap("a.sf"); },
       {300, 300},
       {400, 450},
       TCase::HeaderRefused,
       [](TUtilsForm& f) { f.SpeedButton55->Click(); },
       "Выполнено",
       kRecalcMapFailedText,
       "a.sf"},
      {"sheet frame",
       [this] { return FrameMap("a.sf"); },
       {55.5, 37.5},
       {55.6, 37.6},
       TCase::HeaderRefused,
       [](TUtilsForm& f) { f.SpeedButton22->Click(); },
       "Выполнено",
       kRecalcMapFailedText,
       "a.sf"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = c.Map();
    const std::string own = SetBytes(file);
    {
      // The window's map object, or one that refuses to write the header
      // in its place.
      testmap::TRefusingSF refusing;
      std::unique_ptr<TStandInMap> standIn;
      if (c.How == TCase::HeaderRefused) {
        int32_t err = 0;
        ASSERT_TRUE(refusing.Open(file.c_str(), true, err));
        standIn = std::make_unique<TStandInMap>(&refusing, file);
        ASSERT_TRUE(refusing.GetSFHdr(Project.ElProject[1].BaseSF));
      } else {
        OpenRaw(file);
      }
      ISFFile* SF = Project.ElProject[1].SFFile;
      EditUnsaved(SF, c.A, c.B);
      if (HasFatalFailure()) return;
      refusing.Refused = "SetSFHdr";
      const std::vector<TReadObj> shown = ReadObjects(SF);
      const BaseSFType hdr = Project.ElProject[1].BaseSF;
      TUtilsForm form;
      if (c.How == TCase::DiskFull) {
        // Nothing may grow past the working files as they are now.
        rlim_t limit = 0;
        for (const char* ext : {".sf", ".mf", ".hf"})
          limit = std::max<rlim_t>(limit, rlim_t(sys::FileSize(ChangeFileExt(Path("a$$$.sf"), ext))));
        ASSERT_TRUE(WithFileLimit(limit, [&] { c.Run(form); }));
      } else {
        if (c.How == TCase::Blocked) {
          ASSERT_TRUE(sys::CreateDir(Path(std::string(c.ToldFile) + ".sav~")));
        }
        c.Run(form);
      }

      ASSERT_EQ(Messages().size(), 1u) << Messages()[0] << " / " << Messages().back();
      if (c.How == TCase::DiskFull) {
        // The file of the open map that refused (its work copy or journal)
        // and why follow the result's name.
        const std::string head = std::string(c.Told) + Path(c.ToldFile) + ": " + dir_ + "/";
        const std::string why = " — файл слишком велик";
        const std::string m = Messages()[0];
        EXPECT_TRUE(m.size() > head.size() + why.size() && m.rfind(head, 0) == 0 &&
                    m.compare(m.size() - why.size(), why.size(), why) == 0 &&
                    m.find('/', head.size()) == std::string::npos)
            << m;
      } else {
        EXPECT_EQ(Messages()[0], std::string(c.Told) + Path(c.ToldFile));
      }
      EXPECT_NE(UtilsStatus(), c.Success);
      EXPECT_NE(form.StatusBar1->SimpleText(), c.Success);
      EXPECT_EQ(SetBytes(file), own);
      if (c.How != TCase::HeaderRefused) {
        EXPECT_FALSE(Exists(Path(c.ToldFile)));
      }
      ASSERT_EQ(Project.Count, 1);
      const TElProject& el = Project.ElProject[1];
      EXPECT_TRUE(el.SFFileOpen && el.SFFileVisible);
      EXPECT_EQ(el.SFFile, SF);
      EXPECT_TRUE(static_cast<TSFFile*>(SF)->OnWorkCopies());
      ExpectSameObjects(ReadObjects(SF), shown);
      EXPECT_EQ(std::memcmp(&el.BaseSF, &hdr, sizeof hdr), 0);
      EXPECT_TRUE(SF->GetChanged());
      EXPECT_EQ(JournalsGuarding(), 0);
      // The edits are still the map's to save.
      refusing.Refused.clear();
      ASSERT_TRUE(SF->SaveToFile(file.c_str()));
      std::vector<TReadObj> saved;
      {
        ISFFile* again = nullptr;
        CreateSFFile(again);
        int32_t err = 0;
        ASSERT_TRUE(again->Open(file.c_str(), false, err));
        saved = ReadObjects(again);
        FreeSFFile(again);
      }
      ExpectSameObjects(saved, shown);
      if (standIn) {
        standIn.reset();
        refusing.Close();
      }
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace utest
