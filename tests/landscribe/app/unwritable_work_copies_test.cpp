// Commands over an open map whose work copies cannot take a byte: made
// immutable after the map was opened (as `chattr +i` makes them), or on a
// full disk. The program stays (a write through a mapped view that the file
// system refuses would end it), the command stops at its first refused
// write, one message names the map, the file that refused and why, and the
// map holds exactly what it held before, its unsaved edits included.
#include "landscribe/relief/utilities/CoordRecalc.h"
#include "write_refused_fixture.h"

#include "immutable_file.h"

namespace wrtest {
namespace {

// The work copies of open map K (system paths).
std::vector<std::string> WorkCopies(int32_t K) {
  auto* f = dynamic_cast<TSFFile*>(Project.ElProject[K].SFFile);
  if (f == nullptr || !f->OnWorkCopies()) return {};
  const TMapFileNames n = MapFileNames(f->WorkingFileName());
  return {sys::ToSystemPath(n.SF), sys::ToSystemPath(n.MF), sys::ToSystemPath(n.HF)};
}

struct TCommand {
  const char* Name;
  std::function<void()> Prepare;  // the map opened with unsaved edits, the person's answers
  std::function<void()> Run;
};

class UnwritableWorkCopies : public WriteRefusedTable {
 protected:
  // A Gauss-Krueger map (zone 7, metres) of lines long enough to smooth.
  void GaussMap() {
    std::vector<TSfRawObject> objs;
    for (int i = 0; i < 40; ++i) {
      // Zigzags, whose smoothing keeps its points.
      const double x = 6100100 + 200 * i, y = 7400100;
      objs.push_back(Obj("61000000", '2',
                         {{x, y, 0}, {x + 150, y + 100, 0}, {x, y + 200, 0}, {x + 150, y + 300, 0},
                          {x, y + 400, 0}, {x + 150, y + 500, 0}},
                         "141:" + std::to_string(i) + "/"));
    }
    WriteMap("a.sf", objs, {Frame(6100000, 7400000, 6110000, 7410000), 1, 1});
    OpenMaps({"a.sf"});
    EditUnsaved(1, {6105000, 7405000}, {6106000, 7406000});
  }
  std::vector<TCommand> Commands() {
    return {
        {"recalculation Gauss-Krueger => B,L over the files", [&] { GaussMap(); },
         [] {
           UtilsForm->ComboBox1->SetItemIndex(RecalcGaussToBL);
           UtilsForm->RadioGroup1->SetItemIndex(0);
           UtilsForm->SpeedButton1->Click();
         }},
        {"Bezier smoothing of every object",
         [&] {
           GaussMap();
           SelectedWorkForm->Conditions.ButtonAll->Click();
         },
         [] {
           // Four points into every interval: every object grows, past
           // what its work copy holds.
           SelectedWorkForm->Objects.EditBezierPoints->SetText("4");
           SelectedWorkForm->Objects.EditBezierAngle->SetText("179");
           SelectedWorkForm->Objects.ButtonBezier->Click();
         }},
        {"points inserted into every object",
         [&] {
           GaussMap();
           SelectedWorkForm->Conditions.ButtonAll->Click();
         },
         [] {
           // A point every 5 m: every object grows past what its work copy holds.
           SelectedWorkForm->Objects.EditDensify->SetText("5");
           SelectedWorkForm->Objects.ButtonDensify->Click();
         }},
        {"save", [&] { GaussMap(); }, [] { SF_Form->MainMenu1->Items().Find("Сохранить")->Click(); }},
    };
  }
  // What the open map holds as the person sees it.
  static std::vector<TReadObj> Shown() { return ReadObjects(Project.ElProject[1].SFFile); }
  // The checks after a command that met the refusal: one message, which
  // names the map, then the file that refused (for which Refuser holds)
  // and the reason Why.
  void CheckRefused(const std::vector<TReadObj>& Before, size_t Asked, const std::string& Why,
                    const std::function<bool(const std::string&)>& Refuser) {
    std::vector<std::string> told;
    for (size_t i = Asked; i < Person().Questions().size(); ++i)
      if (Person().Questions()[i].what == "message") told.push_back(Person().Questions()[i].text);
    std::string all;
    for (const std::string& t : told) all += "[" + t + "] ";
    ASSERT_EQ(told.size(), 1u) << all << " status: " << SelectedWorkForm->StatusBar1->SimpleText() << " / "
                               << UtilsStatus();
    EXPECT_NE(told[0].find(Path("a.sf")), std::string::npos) << all;
    const std::string map = Path("a.sf") + ": ", dash = " — ";
    const size_t at = told[0].find(map), end = told[0].rfind(dash);
    ASSERT_TRUE(at != std::string::npos && end != std::string::npos && end > at) << all;
    const std::string file = told[0].substr(at + map.size(), end - at - map.size());
    EXPECT_TRUE(Refuser(file)) << file;
    EXPECT_EQ(told[0].substr(end + dash.size()), Why) << all;
    ASSERT_EQ(Project.Count, 1);
    ASSERT_TRUE(Project.ElProject[1].SFFileOpen);
    std::string why;
    EXPECT_TRUE(SameObjects(Shown(), Before, why)) << why;
    EXPECT_TRUE(Project.ElProject[1].SFFile->GetChanged());
  }
  // The checks after a save that went through: nothing told, the map
  // unchanged and its own files holding what it holds.
  void CheckSaved(const std::vector<TReadObj>& Before, size_t Asked) {
    std::string all;
    for (size_t i = Asked; i < Person().Questions().size(); ++i) all += "[" + Person().Questions()[i].text + "] ";
    EXPECT_EQ(all, "");
    ASSERT_EQ(Project.Count, 1);
    std::string why;
    EXPECT_TRUE(SameObjects(Shown(), Before, why)) << why;
    EXPECT_FALSE(Project.ElProject[1].SFFile->GetChanged());
    // Read from a copy: the map's own name is the open map's.
    for (const char* ext : {".sf", ".mf", ".hf"})
      ASSERT_TRUE(sys::CopyFile(Path(std::string("a") + ext), Path(std::string("saved") + ext), false));
    ISFFile* saved = nullptr;
    CreateSFFile(saved);
    int32_t err = 0;
    std::vector<TReadObj> own;
    if (saved->Open(Path("saved.sf").c_str(), false, err)) own = ReadObjects(saved);
    FreeSFFile(saved);
    EXPECT_TRUE(SameObjects(own, Before, why)) << why;
  }
};

TEST_F(UnwritableWorkCopies, ImmutableAfterOpening) {
  for (const TCommand& c : Commands()) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(sys::CreateDir(Dir()));
    c.Prepare();
    const std::vector<TReadObj> before = Shown();
    ASSERT_FALSE(before.empty());
    const size_t asked = Person().Questions().size();
    const std::vector<std::string> copies = WorkCopies(1);
    {
      testfolder::TImmutableFiles immutable(copies);
      if (!immutable.Made())
        GTEST_SKIP() << "the file system of " << sys::ToSystemPath(Dir())
                     << " or the process's rights (CAP_LINUX_IMMUTABLE) refuse the immutable flag";
      c.Run();
    }
    if (std::string(c.Name) == "save") {
      // The save reads the work copies and writes only the map's own files:
      // copies that take no byte do not stop it.
      CheckSaved(before, asked);
    } else {
      // A work copy refused, not the map's own file.
      CheckRefused(before, asked, "файл защищён от записи", [&](const std::string& File) {
        return std::find(copies.begin(), copies.end(), sys::ToSystemPath(File)) != copies.end();
      });
    }
    TearDown();
    SetUp();
  }
}

TEST_F(UnwritableWorkCopies, FullDisk) {
  for (const TCommand& c : Commands()) {
    // The smoothing of these lines takes no block the work copies lack
    // (it ran through on the full disk): the insertion of points stands
    // for the batch edits here.
    if (std::string(c.Name).rfind("Bezier", 0) == 0) continue;
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(sys::CreateDir(Dir()));
    auto disk = std::make_unique<testfolder::TSmallDisk>(sys::ToSystemPath(Dir()), int64_t(64) << 20);
    if (!disk->Mounted()) GTEST_SKIP() << "this process may not mount a small file system (CAP_SYS_ADMIN) to fill";
    c.Prepare();
    const std::vector<TReadObj> before = Shown();
    ASSERT_FALSE(before.empty());
    const size_t asked = Person().Questions().size();
    ASSERT_TRUE(disk->Fill(".ballast", 0));
    c.Run();
    disk->Empty();
    // A file beside the map that the command or the save writes (a work
    // copy, the journal, a temporary), not the map's own file.
    CheckRefused(before, asked, "нет места на диске", [&](const std::string& File) {
      return File.rfind(Dir() + "/", 0) == 0 && File != Path("a.sf") && File != Path("a.mf") && File != Path("a.hf");
    });
    // Away before the folder goes: the maps still open on it close on
    // their files all the same.
    disk.reset();
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace wrtest
