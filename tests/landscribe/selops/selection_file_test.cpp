// The remembered selection file: its lines, the buttons' dialogs, and lines
// that name no object.
#include <gtest/gtest.h>

#include "landscribe/selops/SelectionFile.h"
#include "platform/sys/file.h"
#include "platform/ui/interaction.h"
#include "selops_fixture.h"

namespace seltest {
namespace {

using P = std::vector<std::pair<int, int>>;

// The columns are a running number, the record, the map and the contour, which is 0 for a whole
// object. They are parted by three spaces, and each line ends in CR LF.
TEST_F(SelTest, SavedLinesAreEntryRecordMapContour) {
  // Map 3 is a third slot holding map one again.
  ASSERT_EQ(OpenInProject("one.sf"), 3);
  for (int r : {1, 2, 3, 4}) EXPECT_TRUE(AppendToSelection(r, 1));
  EXPECT_TRUE(AppendToSelection(kArea, 3));
  ui::ScriptedInteraction si;
  // The name is given with .dat, but the file is expected as kept.txt: the extension is replaced.
  si.AnswerSave(Path("kept.dat"));
  SaveRememberedSelection();
  EXPECT_EQ(FileBytes(Path("kept.txt")),
            "1   1   1   0\r\n2   2   1   0\r\n3   3   1   0\r\n4   4   1   0\r\n5   5   3   0\r\n");
  EXPECT_EQ(view_.Status, " Выполнено ");
  ASSERT_EQ(si.Questions().size(), 1u);
  EXPECT_EQ(si.Questions()[0].what, "save");
}

TEST_F(SelTest, LoadMergesByOverwriteAndSkipsLinesNamingNoObject) {
  EXPECT_TRUE(AppendToSelection(kCaption, 1));
  ASSERT_TRUE(sys::WriteWholeFile(Path("sel.txt"),
                                  "1   5   1   0\r\n"
                                  "2   2   2   0\n"
                                  "\r\n"
                                  "3   5   1   0\r\n"    // a repeat: one candidate
                                  "4   1   7   0\r\n"    // no map 7
                                  "5   0   1   0\r\n"    // record below 1
                                  "6   99   1   0\r\n"   // beyond the map
                                  "7   3   1   2\r\n"    // a hole
                                  "8   3   1\r\n"        // three numbers
                                  "9   3   1   0 x\r\n"  // extra text
                                  "10   3.5   1   0\r"
                                  "11   1   1   0"));
  ui::ScriptedInteraction si;
  si.AnswerOpen({Path("sel.txt")});
  LoadRememberedSelection();
  // The caption selected before is gone, and the loaded objects stand in the order of the file.
  EXPECT_EQ(Pairs(SelObjects), (P{{5, 1}, {2, 2}, {1, 1}}));
  EXPECT_EQ(view_.Status, " Загружено 3 объектов;   пропущено строк: 7");
  EXPECT_EQ(SelCandidates->Count(), 0);
}

TEST_F(SelTest, UnreadableFileOrCancelChangesNothing) {
  EXPECT_TRUE(AppendToSelection(kCaption, 1));
  {
    ui::ScriptedInteraction si;
    // Cancelling the dialog must end the load before the selection is touched.
    si.CancelNext("open");
    LoadRememberedSelection();
    EXPECT_EQ(Pairs(SelObjects), (P{{kCaption, 1}}));
  }
  ui::ScriptedInteraction si;
  si.AnswerOpen({Path("missing.txt")});
  si.AnswerMessage(ui::mrOk);
  LoadRememberedSelection();
  EXPECT_EQ(Pairs(SelObjects), (P{{kCaption, 1}}));
  // The first question is the open dialog, the second the error about the file that could not be
  // read.
  ASSERT_EQ(si.Questions().size(), 2u);
  EXPECT_EQ(si.Questions()[1].kind, ui::MsgKind::Error);
}

}  // namespace
}  // namespace seltest
