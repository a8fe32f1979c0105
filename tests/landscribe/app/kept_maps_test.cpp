// The open maps kept by a batch edit of the selected-objects window, which
// keeps every open map before it starts: the kept pages of each go to its
// journal; an edit that cannot have the memory it needs puts every map back
// and says so instead of leaving the window's button as an exception. A map whose file another
// program cuts short while it is open is told once by the drawing, refuses
// the edit, and when cut during an edit takes no more writes and the maps
// go back. Driven through the window's button, the refused allocation
// thrown and the file cut at a message point of the edit's walk.
#include <unistd.h>

#include <new>

#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/selops/window/SelectedWorkForm.h"
#include "platform/sys/path.h"
#include "mouse_tools_fixture.h"

namespace mwtest {
namespace {

constexpr int kLines = 40;
constexpr int kMaps = 2;

class KeptMapsTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    // In each map, lines from south to north, one every 10 m.
    std::vector<std::string> names;
    for (int m = 0; m < kMaps; ++m) {
      std::vector<TSfRawObject> objs;
      for (int i = 0; i < kLines; ++i)
        objs.push_back(Obj("21110000", '2', {{20, 10.0 + i * 10, 0}, {480, 10.0 + i * 10 + m, 0}}));
      names.push_back(WriteMap(std::string(1, char('a' + m)) + ".sf", objs, TFrame{0, 0, 500, 500}));
    }
    OpenWithView(names, 1.0);
    ASSERT_EQ(Project.Count, kMaps);
    FirstTick = false;
    MakeWindow(SelectedWorkForm);
    SelectedWorkForm->Show();
    SelectedWorkForm->Objects.CheckReverseSel->SetChecked(false);
  }
  void TearDown() override {
    OnSelMessages = nullptr;
    MouseToolsTest::TearDown();
  }
  // How many lines of map n now run north to south (reversed).
  int Reversed(int n) {
    int r = 0;
    for (int rec = 1; rec <= kLines; ++rec) r += Points(rec, nullptr, n).front().X > Points(rec, nullptr, n).back().X;
    return r;
  }
  // How many maps' journals guard a command now (a journal serves its map
  // from command to command, idle between them).
  int KeepFiles() {
    int k = 0;
    for (int n = 1; n <= kMaps; ++n) k += JournalHoldsACommand(dynamic_cast<TSFFile&>(*Map(n)).WorkingFileName());
    return k;
  }
  std::string Status() const { return SelectedWorkForm->StatusBar1->SimpleText(); }
  // Map n's working metric file, cut to half its length as another program
  // would cut it; its name.
  std::string CutMetric(int n) {
    const std::string mf = ChangeFileExt(dynamic_cast<TSFFile&>(*Map(n)).WorkingFileName(), ".mf");
    const int64_t size = sys::FileSize(mf);
    EXPECT_GT(size, 0);
    EXPECT_EQ(truncate(sys::ToSystemPath(mf).c_str(), off_t(size / 2)), 0);
    return mf;
  }
  void Pump() {
    for (int i = 0; i < 5; ++i) ui::ProcessMessages();
  }
  void Reverse() { SelectedWorkForm->Objects.ButtonReverse->Click(); }
};

// Both maps are written by the edit: each map's pages go to its journal.
// The edit ends done, and its journals guard nothing any more.
TEST_F(KeptMapsTest, EveryMapIsKeptInItsJournal) {
  int walked = 0, mostKeepFiles = 0;
  OnSelMessages = [&] {
    ++walked;
    mostKeepFiles = std::max(mostKeepFiles, KeepFiles());
  };
  Reverse();
  OnSelMessages = nullptr;
  EXPECT_EQ(walked, kMaps * kLines);
  EXPECT_EQ(mostKeepFiles, kMaps);
  for (int n = 1; n <= kMaps; ++n) EXPECT_EQ(Reversed(n), kLines) << n;
  EXPECT_EQ(Status(), " Обработано " + std::to_string(kMaps * kLines) + " объектов");
  EXPECT_EQ(KeepFiles(), 0);
}

// Memory refused to the edit on the second map, after it has changed the
// whole first map and part of the second: no exception leaves the button;
// the person is told, both maps are back as they were (from their
// journals), the status says the edit was not done, and the next edit runs.
TEST_F(KeptMapsTest, MemoryRefusedPutsEveryMapBack) {
  int walked = 0;
  OnSelMessages = [&] {
    if (++walked == kLines + 5) {
      EXPECT_EQ(KeepFiles(), kMaps);
      throw std::bad_alloc();
    }
  };
  answers_.AnswerMessage(ui::mrOk);
  EXPECT_NO_THROW(Reverse());
  OnSelMessages = nullptr;
  EXPECT_EQ(walked, kLines + 5);
  EXPECT_EQ(Messages(kSelNoMemoryText), 1u);
  for (int n = 1; n <= kMaps; ++n) EXPECT_EQ(Reversed(n), 0) << n;
  EXPECT_EQ(Status(), kSelNotDoneText);
  EXPECT_FALSE(SelOperationBusy());
  EXPECT_EQ(KeepFiles(), 0);
  Reverse();
  for (int n = 1; n <= kMaps; ++n) EXPECT_EQ(Reversed(n), kLines) << n;
}

// A map's metric file cut short while the maps are open: the next drawing
// tells it once, naming the file, and no later one again; the edit, which
// would write into it, is refused naming it and changes no map.
TEST_F(KeptMapsTest, ACutMapIsToldOnceAndRefusesTheEdit) {
  const std::string mf = CutMetric(2);
  const int64_t cut = sys::FileSize(mf);
  const std::string told = kMapCutText + mf;
  RedrawMap();
  Pump();
  EXPECT_EQ(Messages(told), 1u);
  RedrawMap();
  Pump();
  EXPECT_EQ(Messages(told), 1u);
  answers_.AnswerMessage(ui::mrOk);
  Reverse();
  EXPECT_EQ(Messages(told), 2u);
  EXPECT_EQ(Reversed(1), 0);
  EXPECT_EQ(sys::FileSize(mf), cut);
  EXPECT_FALSE(SelOperationBusy());
}

// The file cut while the edit walks the first map: the second map takes no
// write past the cut (its file keeps the cut length, with no hole of zeros
// written after it), the edit is not told done, both maps go back, the
// person is told which map was not written, because of which file, and, by
// the drawing after, the cut file.
TEST_F(KeptMapsTest, AMapCutDuringAnEditTakesNoWriteAndTheMapsGoBack) {
  std::string mf;
  int64_t cut = 0;
  int walked = 0;
  OnSelMessages = [&] {
    if (++walked != 1) return;
    mf = CutMetric(2);
    cut = sys::FileSize(mf);
  };
  answers_.AnswerMessage(ui::mrOk);
  answers_.AnswerMessage(ui::mrOk);
  Reverse();
  OnSelMessages = nullptr;
  Pump();
  ASSERT_FALSE(mf.empty());
  EXPECT_EQ(sys::FileSize(mf), cut);
  EXPECT_EQ(Reversed(1), 0);
  EXPECT_EQ(Status(), kSelNotDoneText);
  EXPECT_EQ(Messages(kSelMapNotWrittenText + Project.ElProject[2].FileName + ": " + mf + " — " +
                     TSFFile::kCutByOtherText),
            1u);
  EXPECT_EQ(Messages(kMapCutText + mf), 1u);
  EXPECT_FALSE(SelOperationBusy());
}

}  // namespace
}  // namespace mwtest
