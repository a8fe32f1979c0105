// The merges, the loss question, the hole owners and the counters.
#include <gtest/gtest.h>

#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "platform/ui/interaction.h"
#include "selops_fixture.h"

namespace seltest {
namespace {

using P = std::vector<std::pair<int, int>>;

// Pairs are record and map, so {1, 1} and {1, 2} are different objects. The candidates {2, 1} and
// {1, 1} are selected already and keep places 2 and 1; {5, 1} and {1, 2} go to the end as 4 and 5.
TEST_F(SelTest, AddKeepsSelectedPairsInPlace) {
  Select({{1, 1}, {2, 1}, {3, 1}});
  Candidates({{2, 1}, {5, 1}, {1, 1}, {1, 2}});
  AddCandidatesToSelection();
  EXPECT_EQ(Pairs(SelObjects), (P{{1, 1}, {2, 1}, {3, 1}, {5, 1}, {1, 2}}));
  // The index holds each pair's place in the list, counted from 1, and must agree with it after
  // every merge.
  for (int i = 1; i <= SelObjects->Count(); ++i)
    EXPECT_EQ(PositionOf(SelObjectsIndex, SelObjects->GetVal(i).X, SelObjects->GetVal(i).Y), i);
  EXPECT_EQ(SelCandidates->Count(), 0);
  EXPECT_EQ(CountII64(SelCandidatesIndex), 0);
  // Adding what is all selected already changes nothing.
  Candidates({{3, 1}, {1, 1}});
  AddCandidatesToSelection();
  EXPECT_EQ(Pairs(SelObjects), (P{{1, 1}, {2, 1}, {3, 1}, {5, 1}, {1, 2}}));
}

TEST_F(SelTest, RemoveCompactsInOrderAndRenumbersTheIndex) {
  Select({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}});
  Candidates({{2, 1}, {9, 9}, {1, 2}});
  RemoveCandidatesFromSelection();
  EXPECT_EQ(Pairs(SelObjects), (P{{1, 1}, {3, 1}, {4, 1}}));
  EXPECT_EQ(CountII64(SelObjectsIndex), 3);
  // Removing {2, 1} moves {4, 1} from place 4 to 3, so the index has to be renumbered as well. The
  // candidate {9, 9} was never selected and is passed over; -1 means that a pair is absent.
  EXPECT_EQ(PositionOf(SelObjectsIndex, 4, 1), 3);
  EXPECT_EQ(PositionOf(SelObjectsIndex, 2, 1), -1);
  // Candidates none of which is selected: the selection stays, the
  // candidates go.
  Candidates({{7, 1}});
  RemoveCandidatesFromSelection();
  EXPECT_EQ(Pairs(SelObjects), (P{{1, 1}, {3, 1}, {4, 1}}));
  EXPECT_EQ(SelCandidates->Count(), 0);
}

TEST_F(SelTest, LossQuestionComesAboveTheLimitOnly) {
  view_.Ask = true;
  view_.Limit = 100;
  struct Row {
    int selected;
    bool asked;
  };
  // The limit itself does not ask yet: 100 selected objects are replaced silently, 101 bring the
  // question.
  for (Row r : {Row{100, false}, Row{101, true}}) {
    ClearObjectSelection();
    for (int i = 1; i <= r.selected; ++i) EXPECT_TRUE(AppendToSelection(i, 1));
    Candidates({{1, 2}});
    ui::ScriptedInteraction si;
    si.AnswerMessage(ui::mrCancel);
    ReplaceSelectionByCandidates();
    ASSERT_EQ(si.Questions().size(), r.asked ? 1u : 0u) << r.selected;
    if (r.asked) {
      EXPECT_EQ(si.Questions()[0].text, kLossQuestionText);
      // Declined: the selection stays and so do the candidates.
      EXPECT_EQ(SelObjects->Count(), r.selected);
      EXPECT_EQ(Pairs(SelCandidates), (P{{1, 2}}));
    } else {
      EXPECT_EQ(Pairs(SelObjects), (P{{1, 2}}));
    }
  }
  // The question off, or a limit that is no number: never asked.
  view_.Ask = false;
  // The candidate {1, 2} is still there from the declined replacement, so {2, 2} joins it and both
  // replace the 101 selected objects.
  Candidates({{2, 2}});
  ui::ScriptedInteraction si;
  ReplaceSelectionByCandidates();
  EXPECT_TRUE(si.Questions().empty());
  EXPECT_EQ(Pairs(SelObjects), (P{{1, 2}, {2, 2}}));
}

// The second number packs contour and map as contour * 10000 + map: contour 2 on map 3 gives
// 20003.
TEST_F(SelTest, HolePairsPackTheContourAndOwnersFollow) {
  TPoint p{};
  PackMapZap(17, 3, 2, p);
  EXPECT_EQ(p.X, 17);
  EXPECT_EQ(p.Y, 20003);
  AddHoleCandidate(kHoledArea, 1 + 20000);
  AddHoleCandidate(kHoledArea, 1 + 30000);
  // A repeat of the first hole, which must not be taken twice.
  AddHoleCandidate(kHoledArea, 1 + 20000);
  AddHoleCandidatesToSelection();
  EXPECT_EQ(Pairs(SelHoles), (P{{3, 20001}, {3, 30001}}));
  // Two holes of one object make a single owner. It is stored with 0 instead of a place in a list,
  // so a test for presence must compare with -1, not with 0.
  EXPECT_EQ(CountII64(SelHoleObjectsIndex), 1);
  EXPECT_EQ(PositionOf(SelHoleObjectsIndex, kHoledArea, 1), 0);
  EXPECT_EQ(view_.Counters.Holes, 2);
  AddHoleCandidate(kHoledArea, 1 + 20000);
  AddHoleCandidate(kHoledArea, 1 + 30000);
  RemoveHoleCandidatesFromSelection();
  EXPECT_EQ(SelHoles->Count(), 0);
  // The owner goes only when its last hole has gone.
  EXPECT_EQ(CountII64(SelHoleObjectsIndex), 0);
  EXPECT_EQ(view_.Counters.Holes, 0);
}

TEST_F(SelTest, CountersClassifyByLocalisation) {
  Select({{kPoint, 1}, {kLine, 1}, {kHoledArea, 1}, {kCaption, 1}, {kArea, 1}, {1, 2}, {2, 2}, {99, 1}});
  AddHoleCandidate(kHoledArea, 1 + 20000);
  AddHoleCandidate(kArea, 1 + 20000);  // its owner is of localisation 3
  AddHoleCandidatesToSelection();
  const TSelCounters c = view_.Counters;
  // The classes add up to 7, not 8: {99, 1} names no record of the map, so it counts in the total
  // but has no localisation to be classed by.
  EXPECT_EQ(c.Total, 8);
  EXPECT_EQ(c.Points, 1);
  EXPECT_EQ(c.Lines, 2);
  EXPECT_EQ(c.Areas, 3);
  EXPECT_EQ(c.Texts, 1);
  EXPECT_EQ(c.Holes, 1);
  EXPECT_TRUE(SelListChanged);
  ClearSelection();
  EXPECT_EQ(view_.Counters.Total, 0);
  EXPECT_EQ(CountII64(SelObjectsIndex), 0);
  EXPECT_EQ(SelHoles->Count(), 0);
}

TEST_F(SelTest, ListElementsBecomeCandidatesOnce) {
  TSpisok l;
  // List elements take the map first and the record second, so {1, 4} becomes the candidate {4,
  // 1}.
  for (auto [m, r] : P{{1, 4}, {2, 1}, {1, 4}, {1, 2}}) l.Add(TElSpis{m, r, 0, 0, 0});
  // A leftover that must disappear: the conversion replaces the candidates and does not add to
  // them.
  AddCandidate(9, 9);
  SpisokToCandidates(l);
  EXPECT_EQ(Pairs(SelCandidates), (P{{4, 1}, {1, 2}, {2, 1}}));
}

// An operation that tells a failed write leaves the selection as it found
// it: the same pairs in the same order, each at its place in the index, the
// holes with their owners, and no candidate left over.
TEST_F(SelTest, AToldWriteFailurePutsTheSelectionBack) {
  // Deliberately out of order, so that a selection put back sorted would be noticed.
  Select({{3, 1}, {1, 1}, {2, 2}});
  AddHoleCandidate(kHoledArea, 1 + 20000);
  AddHoleCandidatesToSelection();
  ui::ScriptedInteraction si;
  // The result is true although a failure was told inside; the failure shows in the message and
  // the status. Before it, the selection is replaced, the holes are cleared and a new candidate is
  // added, so each of these has to be undone.
  EXPECT_TRUE(RunSelOperation([] {
    Candidates({{4, 1}, {1, 2}});
    ReplaceSelectionByCandidates();
    ClearHoleSelection();
    Candidates({{5, 1}});
    TellSelWriteFailure("write refused");
  }));
  ASSERT_EQ(si.Questions().size(), 1u);
  EXPECT_EQ(si.Questions()[0].text, "write refused");
  EXPECT_EQ(Pairs(SelObjects), (P{{3, 1}, {1, 1}, {2, 2}}));
  EXPECT_EQ(CountII64(SelObjectsIndex), 3);
  for (int i = 1; i <= SelObjects->Count(); ++i)
    EXPECT_EQ(PositionOf(SelObjectsIndex, SelObjects->GetVal(i).X, SelObjects->GetVal(i).Y), i);
  EXPECT_EQ(Pairs(SelHoles), (P{{kHoledArea, 20001}}));
  EXPECT_EQ(CountII64(SelHoleObjectsIndex), 1);
  EXPECT_EQ(SelCandidates->Count(), 0);
  // The counters must follow the restored lists too, not keep the values from the middle of the
  // operation.
  EXPECT_EQ(view_.Counters.Total, 3);
  EXPECT_EQ(view_.Counters.Holes, 1);
  EXPECT_EQ(view_.Status, kSelNotDoneText);
}

}  // namespace
}  // namespace seltest
