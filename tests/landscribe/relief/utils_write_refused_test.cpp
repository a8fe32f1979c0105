// The relief utilities' commands with their result's write refused (a
// file-size limit, as on a full disk): each tells the person which file it
// could not write, says nothing of success, leaves no half result and the
// open maps as they were.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "landscribe/relief/utilities/CoordRecalc.h"
#include "landscribe/relief/utilities/DemSpotHeights.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "utils_fixture.h"

#include "file_limit.h"
#include "platform/ui/ui_test_app.h"
#include "folder_snapshot.h"

namespace {

using utest::Frame;
using utest::Obj;

using testlimit::WithFileLimit;

class WriteRefusedTest : public utest::UtilsTest {
 protected:
  std::string BLMap(const std::string& name) {
    return WriteHdrMap(name,
                       {Obj("21210000", '2', {TXYZ{55.01, 38.01, 120}, TXYZ{55.05, 38.1, 0}, TXYZ{55.09, 38.19, 130}},
                            {}, "141:120/"),
                        Obj("12500000", '1', {TXYZ{55.03, 38.05, 0}}, {}, "141:125/")},
                       utest::SameFrames(Frame(55, 38, 55.1, 38.2), 3, 1));
  }
  std::string Txt(const std::string& name, const std::string& text) {
    EXPECT_TRUE(sys::WriteWholeFile(Path(name), text));
    return Path(name);
  }
};

// Whether Message is Lead followed by a file of Folder that refused a write
// under the file-size limit, and why, as the recalculation tells it:
// "<lead>: <Folder>/<file> — файл слишком велик".
bool ToldWithTheRefusal(const std::string& Message, const std::string& Lead, const std::string& Folder) {
  const std::string why = " — файл слишком велик";
  const std::string head = Lead + ": " + Folder + "/";
  if (Message.size() <= head.size() + why.size() || Message.rfind(head, 0) != 0) return false;
  const std::string file = Message.substr(head.size(), Message.size() - head.size() - why.size());
  return Message.compare(Message.size() - why.size(), why.size(), why) == 0 && file.find('/') == std::string::npos;
}

struct TCase {
  const char* Name;
  std::string Result;                        // the file the command writes, in the scratch folder
  std::function<void(TUtilsForm&)> Run;      // the command, as the window runs it
  const char* Success;                       // its text of success
  bool OnOpenMap;                            // run over the open map
  // The open map's own write refused on the way (its work copy, its
  // journal) or the result's save: the message names that file and why.
  bool ToldWhy = false;
};

TEST_F(WriteRefusedTest, EveryCommandTellsTheFileAndLeavesTheMapsAsTheyWere) {
  const std::string picketText = "1 2 3\n4 5 6 name\n";
  const std::string isoText = "Z= 100 top\n1 2\n3 4\n5 6\n";
  const TCase cases[] = {
      {"recalculation", "a_tr.sf",
       [](TUtilsForm& f) {
         f.ComboBox1->SetItemIndex(RecalcBLToGauss);
         f.RadioGroup1->SetItemIndex(1);
         f.LabeledEdit21->SetText("_tr");
         f.SpeedButton1Click();
       },
       " Выполнено ", true},
      {"vertex heights", "a_summ.sf",
       [](TUtilsForm& f) {
         f.CheckBoxSummNewFile->SetChecked(true);
         f.LabeledEditSummSuffix->SetText("_summ");
         f.SpeedButton27Click();
       },
       "Расчет высот вершин завершен", true, true},
      {"height grid", "a_mesh.sf", [](TUtilsForm& f) { f.SpeedButton26->Click(); }, "Расчет сетки точек завершен",
       true, true},
      {"strokes", "a_sh.sf", [](TUtilsForm& f) { f.SpeedButton30->Click(); }, " Выполнено ", true},
      {"stroke assembly", "a_sb.sf", [](TUtilsForm& f) { f.SpeedButton48->Click(); }, " Выполнено ", true},
      {"picket import", "p.sf", [](TUtilsForm& f) { f.SpeedButton102->Click(); }, " Выполнено ", false},
      {"isoline import", "i.sf", [](TUtilsForm& f) { f.SpeedButton103->Click(); }, " Выполнено ", false},
  };
  for (rlim_t limit : {rlim_t(1), rlim_t(3000)}) {
    for (const TCase& c : cases) {
     for (bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + ", limit " + std::to_string(limit) + (earlier ? ", over an earlier result" : ""));
      const std::string f = BLMap("a.sf");
      // An earlier result of the name stays byte for byte.
      const std::string was = earlier ? SetBytes(BLMap(c.Result)) : std::string();
      const testfolder::TFolder folder = testfolder::Snapshot(dir_);
      OpenRaw(f);
      const std::string bytes = SetBytes(f);
      const std::vector<utest::TObjRead> shown = ReadSF(Project.ElProject[1].SFFile);
      const BaseSFType hdr = Project.ElProject[1].BaseSF;
      const std::string result = Path(c.Result);
      if (!c.OnOpenMap) {
        answers_.AnswerOpen({Txt(c.Result == "p.sf" ? "p.txt" : "i.txt", c.Result == "p.sf" ? picketText : isoText)});
        answers_.AnswerSave(result);
      }
      TUtilsForm form;
      ASSERT_TRUE(WithFileLimit(limit, [&] { c.Run(form); }));
      ASSERT_EQ(Messages().size(), 1u);
      // A recalculation over the open map may meet the limit in the map's
      // own work copy or its journal first (its writes go through the file,
      // as every write does): it names the map then. Either way it names
      // the file that refused and why.
      if (std::string(c.Name) == "recalculation") {
        EXPECT_TRUE(ToldWithTheRefusal(Messages()[0], kRecalcMapFailedText + f, dir_) ||
                    ToldWithTheRefusal(Messages()[0], "Не могу записать файл " + result, dir_))
            << Messages()[0];
      } else if (c.ToldWhy) {
        EXPECT_TRUE(ToldWithTheRefusal(Messages()[0], "Не могу записать файл " + result, dir_)) << Messages()[0];
      } else {
        EXPECT_EQ(Messages()[0], "Не могу записать файл " + result);
      }
      EXPECT_NE(UtilsStatus(), c.Success);
      EXPECT_NE(form.StatusBar1->SimpleText(), c.Success);
      // No half result: neither the map nor its other two files, nor a
      // work file beside them; an earlier result as it was.
      if (earlier) {
        EXPECT_EQ(SetBytes(result), was);
      } else {
        EXPECT_FALSE(Exists(result));
        EXPECT_FALSE(Exists(ChangeFileExt(result, ".mf")));
        EXPECT_FALSE(Exists(ChangeFileExt(result, ".hf")));
      }
      // The open map, on disk and as shown, is as it was.
      ASSERT_EQ(Project.Count, 1);
      EXPECT_TRUE(Project.ElProject[1].SFFileOpen);
      EXPECT_EQ(SetBytes(f), bytes);
      const std::vector<utest::TObjRead> now = ReadSF(Project.ElProject[1].SFFile);
      ASSERT_EQ(now.size(), shown.size());
      for (size_t i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i].Code, shown[i].Code);
        ASSERT_EQ(now[i].Points.size(), shown[i].Points.size());
        for (size_t j = 0; j < now[i].Points.size(); ++j) {
          EXPECT_EQ(now[i].Points[j].X, shown[i].Points[j].X);
          EXPECT_EQ(now[i].Points[j].Y, shown[i].Points[j].Y);
        }
      }
      EXPECT_EQ(std::memcmp(&Project.ElProject[1].BaseSF, &hdr, sizeof hdr), 0);
      EXPECT_FALSE(Project.ElProject[1].SFFile->GetChanged());
      for (const auto& [name, bytes] : testfolder::Snapshot(dir_))
        EXPECT_TRUE(folder.count(name) || name == "p.txt" || name == "i.txt" || name.find("$$$") != std::string::npos)
            << name << " made";
      TearDown();
      SetUp();
     }
    }
  }
}

// The recalculation's failure greets the person in Russian, or with the
// program's name: no box of it has an English caption, neither the one the
// command gives nor the one shown.
TEST_F(WriteRefusedTest, TheRecalculationsFailureHasNoEnglishCaption) {
  uitest::App();
  const auto russian = [](const std::string& s) {
    // Windows-1251 letters А..я and Ё, ё.
    return std::any_of(s.begin(), s.end(), [](char c) {
      const unsigned char u = static_cast<unsigned char>(c);
      return u >= 0xC0 || u == 0xA8 || u == 0xB8;
    });
  };
  OpenRaw(BLMap("a.sf"));
  TUtilsForm form;
  ASSERT_TRUE(WithFileLimit(1, [&] {
    form.ComboBox1->SetItemIndex(RecalcBLToGauss);
    form.RadioGroup1->SetItemIndex(1);
    form.LabeledEdit21->SetText("_tr");
    form.SpeedButton1Click();
  }));
  // The limit meets the result or, first, the map's own work copy.
  ASSERT_EQ(Messages().size(), 1u);
  ASSERT_TRUE(ToldWithTheRefusal(Messages()[0], "Не могу записать файл " + Path("a_tr.sf"), dir_) ||
              ToldWithTheRefusal(Messages()[0], "Не могу пересчитать карту " + Path("a.sf"), dir_))
      << Messages()[0];
  ASSERT_NE(ui::ProgramTitle(), "");
  for (size_t i = msgBase_; i < answers_.Questions().size(); ++i) {
    const auto& q = answers_.Questions()[i];
    if (q.what != "message") continue;
    EXPECT_TRUE(q.caption.empty() || russian(q.caption)) << q.caption;
    EXPECT_TRUE(q.shownCaption == ui::ProgramTitle() || russian(q.shownCaption)) << q.shownCaption;
  }
}

}  // namespace
