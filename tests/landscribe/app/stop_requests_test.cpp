// A batch edit of the selected-objects window and a drawing pass each have
// their own stop request: what stops a pass (a new window size, an arrow
// key, a redraw asked for) never stops an edit, a pass ending beneath an
// edit does not swallow the person's Esc, and Esc, pressed in the map
// window or in the selected-objects window, stops the edit with a status
// that says so and how many objects it changed. Driven through the real
// windows: the page's button, synthetic keys and a synthetic resize, each
// sent at a message point of the pass or of the edit's walk. The main
// window's search has a stop request of its own too, which only Esc raises.
// Beneath a running command the maps keep their order and the raster
// window's commands that replace the rasters wait for it.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <optional>

#include "landscribe/app/Heartbeat.h"
#include "landscribe/app/commands/MainCommands.h"
#include "landscribe/app/dialogs/FindForm.h"
#include "landscribe/hydro/HydroBasin.h"
#include "landscribe/kernel/MessagePump.h"
#include "landscribe/kernel/RefusalText.h"
#include "landscribe/mapstore/KeepJournal.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/settings/NavigatForm.h"
#include "landscribe/raster/raster_test_util.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "landscribe/selops/info/SFInfoFormNew.h"
#include "landscribe/selops/window/SelectedWorkForm.h"
#include "platform/sys/file.h"
#include "platform/sys/filesteps.h"
#include "platform/sys/path.h"
#include "mouse_tools_fixture.h"
#include "command_guard.h"
#include "file_steps.h"

namespace mwtest {
namespace {

constexpr int kLines = 40;

class StopRequestsTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    // Lines from south to north, one every 10 m.
    std::vector<TSfRawObject> objs;
    for (int i = 0; i < kLines; ++i)
      objs.push_back(Obj("21110000", '2', {{20, 10.0 + i * 10, 0}, {480, 10.0 + i * 10, 0}}));
    OpenWithView({WriteMap("m.sf", objs, TFrame{0, 0, 500, 500})}, 1.0);
    ASSERT_EQ(Project.Count, 1);
    FirstTick = false;
    MakeWindow(SelectedWorkForm);
    SelectedWorkForm->Show();
    SelectedWorkForm->Objects.CheckReverseSel->SetChecked(false);
  }
  void TearDown() override {
    OnPassMessages = nullptr;
    OnSelMessages = nullptr;
    HeldKeyPending = false;
    MouseToolsTest::TearDown();
  }
  // The records whose line now runs north to south (reversed).
  std::vector<int> Reversed() {
    std::vector<int> r;
    for (int rec = 1; rec <= kLines; ++rec)
      if (Points(rec).front().X > Points(rec).back().X) r.push_back(rec);
    return r;
  }
  // The records whose direction differs from the one in Before.
  std::vector<int> TurnedSince(const std::vector<int>& Before) {
    std::vector<int> now = Reversed(), r;
    std::set_symmetric_difference(Before.begin(), Before.end(), now.begin(), now.end(), std::back_inserter(r));
    return r;
  }
  static std::vector<int> FirstRecords(int N) {
    std::vector<int> r;
    for (int rec = 1; rec <= N; ++rec) r.push_back(rec);
    return r;
  }
  std::string Status() const { return SelectedWorkForm->StatusBar1->SimpleText(); }
  // Of the lines of the map saved in File: how many are there, and how
  // many of them run north to south.
  static std::pair<int, int> SavedLines(const std::string& File) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    if (sf == nullptr) return {-1, -1};
    int there = 0, reversed = 0;
    int32_t err = 0;
    if (sf->Open(File.c_str(), false, err))
      for (int rec = 1; rec <= kLines; ++rec) {
        TPolyMetric m;
        if (!sf->GetNumbObject(rec) || !GetObjMetric(sf, m) || m.CountPoints() < 2) continue;
        ++there;
        reversed += m.GetMetricVal(1).X > m.GetMetricVal(m.CountPoints()).X;
      }
    sf->Close();
    FreeSFFile(sf);
    return {there, reversed};
  }
  void Reverse() { SelectedWorkForm->Objects.ButtonReverse->Click(); }
};

// "Реверсировать метрику" pressed while a drawing pass is suspended: the
// window is resized, an arrow key pressed and a redraw asked for beneath
// the edit, which goes on; Esc, in either window, stops it after the ninth
// object, and the status tells the nine. The pass then stops, and the new
// size and the held key are taken after it.
TEST_F(StopRequestsTest, AnEditBeneathAPassStopsOnlyOnEsc) {
  struct Case {
    const char* Where;
    bool InSelectedWindow;
  } cases[] = {{"the selected-objects window", true}, {"the map window", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Where);
    const int width = form_->PaintBox->Width();
    int passPoints = 0, walked = 0;
    bool passBusyBeneath = false;
    OnPassMessages = [&] {
      if (++passPoints == 2) {
        passBusyBeneath = true;
        Reverse();
      }
    };
    OnSelMessages = [&] {
      ++walked;
      EXPECT_TRUE(DrawBusy);  // the pass is still suspended beneath the edit
      ui::Control& escTarget = c.InSelectedWindow ? static_cast<ui::Control&>(*SelectedWorkForm)
                                                  : static_cast<ui::Control&>(*form_);
      switch (walked) {
        case 3: ui::SendResize(*form_, 660 + 20 * int(c.InSelectedWindow), 600); break;
        case 5: EXPECT_TRUE(ui::SendKey(*form_, ui::VK_RIGHT)); break;
        case 7: RedrawMap(); break;
        case 9: EXPECT_TRUE(ui::SendKey(escTarget, ui::VK_ESCAPE)); break;
        default: break;
      }
    };
    const std::vector<int> dirs = Reversed();
    RedrawMap();
    OnPassMessages = nullptr;
    OnSelMessages = nullptr;
    ASSERT_TRUE(passBusyBeneath);
    EXPECT_EQ(walked, 9);
    EXPECT_EQ(TurnedSince(dirs), FirstRecords(9));
    EXPECT_EQ(Status(), "Прервано: изменено объектов 9");
    EXPECT_FALSE(SelOperationBusy());
    EXPECT_FALSE(SelStopRequested());
    // The pass stopped at its next message point and took the new size
    // after it; the arrow waits for the heartbeat.
    EXPECT_EQ(passPoints, 2);
    EXPECT_FALSE(DrawBusy);
    EXPECT_NE(form_->PaintBox->Width(), width);
    EXPECT_EQ(ViewWidth, form_->PaintBox->Width());
    EXPECT_TRUE(HeldKeyPending);
    Tick();
    EXPECT_FALSE(HeldKeyPending);
    // The next edit runs whole: the stop ended with the one it stopped.
    const std::vector<int> stopped = Reversed();
    Reverse();
    EXPECT_EQ(TurnedSince(stopped), FirstRecords(kLines));
    EXPECT_EQ(Status(), " Обработано " + std::to_string(kLines) + " объектов");
  }
}

// A redraw run beneath the edit's walk (no pass suspended under it) gets
// the person's Esc while it draws: the pass draws to its end and the edit
// stops at its next object, instead of the pass taking the request away.
TEST_F(StopRequestsTest, EscDuringARedrawBeneathAnEditStopsTheEdit) {
  int walked = 0, passPoints = 0;
  OnSelMessages = [&] {
    if (++walked != 4) return;
    OnPassMessages = [&] {
      if (++passPoints == 2) {
        EXPECT_TRUE(ui::SendKey(*SelectedWorkForm, ui::VK_ESCAPE));
      }
    };
    RedrawVectorMaps();
    OnPassMessages = nullptr;
  };
  Reverse();
  EXPECT_EQ(walked, 4);
  EXPECT_GT(passPoints, kLines);  // the pass was not stopped
  EXPECT_EQ(Reversed(), FirstRecords(4));
  EXPECT_EQ(Status(), "Прервано: изменено объектов 4");
  // Esc with nothing running leaves no request behind.
  EXPECT_TRUE(ui::SendKey(*SelectedWorkForm, ui::VK_ESCAPE));
  OnSelMessages = nullptr;
  Reverse();
  EXPECT_EQ(TurnedSince(FirstRecords(4)), FirstRecords(kLines));
}

// The main window beneath a batch edit. Its commands that close, save,
// replace or export the maps say that the running command must end first
// and do nothing; closing the window asks, stops the edit (which keeps what
// it did) and asks about the maps only once the edit has ended, so that no
// save writes half an edit into the user's files.
TEST_F(StopRequestsTest, TheMainWindowWaitsForAnEditBeneathIt) {
  const std::string file = Project.ElProject[1].FileName;
  const std::string saved = SetBytes(file);
  const char* items[] = {"Закрыть", "Сохранить", "Новая карта", "Открыть внутр. формат", "Добавить",
                         "Импортировать из SXF и открыть", "Экспорт в TXF"};
  int walked = 0;
  bool canClose = true;
  size_t asked = 0;
  OnSelMessages = [&] {
    if (++walked == 2) {
      asked = answers_.Questions().size();
      for (const char* c : items) form_->MainMenu1->Items().Find(c)->Click();
      // The save button too, when the heartbeat has enabled it.
      form_->sbSave->Click();
      EXPECT_EQ(answers_.Questions().size(), asked + std::size(items) + size_t(form_->sbSave->Enabled()));
      for (size_t i = asked; i < answers_.Questions().size(); ++i)
        EXPECT_EQ(answers_.Questions()[i].text, kCommandBusyText) << i;
      EXPECT_EQ(Project.Count, 1);
      EXPECT_TRUE(Project.ElProject[1].SFFileOpen);
    } else if (walked == 3) {
      answers_.AnswerMessage(1);
      form_->FormCloseQuery(canClose);
      EXPECT_EQ(answers_.Questions().back().text, kCloseDuringPassText);
      EXPECT_EQ(Asked("modal", "Запись"), 0u);
    }
  };
  Reverse();
  OnSelMessages = nullptr;
  EXPECT_FALSE(canClose);
  EXPECT_EQ(walked, 3);
  EXPECT_EQ(Reversed(), FirstRecords(3));
  EXPECT_EQ(Status(), "Прервано: изменено объектов 3");
  // The close comes once the edit has ended; the prompt closed without an
  // answer keeps the program and the edit.
  EXPECT_EQ(Asked("modal", "Запись"), 0u);
  answers_.AnswerModal(ui::mrCancel);
  for (int i = 0; i < 20 && Asked("modal", "Запись") == 0; ++i) ui::ProcessMessages();
  EXPECT_EQ(Asked("modal", "Запись"), 1u);
  EXPECT_FALSE(ClosingFlag);
  ASSERT_EQ(Project.Count, 1);
  EXPECT_EQ(Reversed(), FirstRecords(3));
  EXPECT_TRUE(SetBytes(file) == saved);
  // With nothing running the commands go on as before.
  EXPECT_FALSE(CommandRuns());
}

// Beneath a batch edit the maps may be looked at but not changed: the
// menu commands that change the maps, the rasters or the classification,
// undo and redo, the palette's buttons that write at once, the tools whose
// release on the map deletes or selects, and the commands of the other
// tool windows say that the running command must end first and do nothing.
// The view and the readings stay free, and what they read does not move
// the edit off its own object: it still changes every object, once. All of
// it arrives as window messages that the edit lets through. After the edit
// each of the refused commands works again.
TEST_F(StopRequestsTest, NothingChangesTheMapsBeneathAnEdit) {
  MakeWindow(UtilsForm);
  WireUtilsHydroTabs(*UtilsForm);
  MakeWindow(RastrUtilsForm);
  ui::MenuItem& root = form_->MainMenu1->Items();
  const std::pair<const char*, const char*> items[] = {
      {" &Карта ", "Паспорт"},          {" &Растр ", "Открыть растр"}, {" &Растр ", "Сформировать пирамиду"},
      {" &Растр ", "Закрыть"},          {" &Растр ", "Импорт"},        {" &Растр ", "Экспорт"},
      {" Классификатор ", "Загрузить"}, {" Опции ", "Карта для записи новых объектов"}};
  // The plane point of line Rec halfway along it (X is the northing).
  auto onLine = [](int Rec) { return TPointDouble{250, 10.0 + (Rec - 1) * 10}; };
  auto dragOver = [&](int FromRec, int ToRec) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Screen(485, onLine(FromRec).Y - 3, x1, y1);
    Screen(15, onLine(ToRec).Y + 3, x2, y2);
    Down(x1, y1);
    // Through the middle: a move to where the cursor already is is no move.
    Move((x1 + x2) / 2, (y1 + y2) / 2, ui::ssLeft);
    Move(x2, y2, ui::ssLeft);
    Up(x2, y2);
  };
  size_t asked = 0, expected = 0;
  bool ran = false;
  auto beneath = [&] {
    ran = true;
    asked = answers_.Questions().size();
    for (const auto& [menu, item] : items) {
      ui::MenuItem* m = root.Find(menu);
      ASSERT_NE(m, nullptr) << menu;
      ASSERT_NE(m->Find(item), nullptr) << item;
      m->Find(item)->Click();
      ++expected;
    }
    ui::SpeedButton* undo[] = {form_->sbUnDo, form_->sbReDo};
    for (ui::SpeedButton* b : undo) {
      expected += b->Enabled();
      b->Click();
    }
    for (const char* b : {"ToolButtonChangeCode", "ToolButtonUnionMaps", "ToolButtonFirstPoint"}) {
      ASSERT_NE(Tool(b), nullptr) << b;
      expected += Tool(b)->Enabled();
      Tool(b)->Click();
    }
    DelMode = true;
    ClickAt(onLine(5).X, onLine(5).Y);
    DelMode = false;
    SelectMode = true;
    dragOver(20, 25);
    SelectMode = false;
    expected += 2;
    UtilsForm->SpeedButton74->Click();  // "Упорядочить открытые файлы"
    UtilsForm->SpeedButton14->Click();  // the basin's first stage
    RastrUtilsForm->ImportHgtBtn->Click();
    expected += 3;
    // The view and the readings go on as before, with nothing to say.
    const double k = Project.ElProject[1].KoefLocScr.b;
    EXPECT_TRUE(ui::SendKey(*form_, ui::VK_ADD));
    EXPECT_NE(Project.ElProject[1].KoefLocScr.b, k);
    root.Find("Отобразить все листы")->Click();
    InfoMode = true;
    ClickAt(onLine(30).X, onLine(30).Y);
    InfoMode = false;
  };
  int walked = 0;
  OnSelMessages = [&] {
    if (++walked != 2) return;
    ui::PostCall(beneath);
    ui::ProcessMessages();
  };
  Reverse();
  OnSelMessages = nullptr;
  ASSERT_TRUE(ran);
  EXPECT_EQ(answers_.Questions().size(), asked + expected);
  for (size_t i = asked; i < answers_.Questions().size(); ++i)
    EXPECT_EQ(answers_.Questions()[i].text, kCommandBusyText) << i;
  EXPECT_EQ(walked, kLines);
  EXPECT_EQ(Reversed(), FirstRecords(kLines));
  EXPECT_EQ(Status(), " Обработано " + std::to_string(kLines) + " объектов");
  for (int rec = 1; rec <= kLines; ++rec) EXPECT_TRUE(Exists(rec)) << rec;
  EXPECT_TRUE(SelectedObjects().empty());
  // With nothing running the tools change the maps again.
  asked = answers_.Questions().size();
  SetView(1.0, 20, 540);
  SelectMode = true;
  dragOver(20, 25);
  SelectMode = false;
  EXPECT_EQ(SelectedObjects().size(), 6u);
  DelMode = true;
  answers_.AnswerMessage(ui::mrOk);
  ClickAt(onLine(5).X, onLine(5).Y);
  DelMode = false;
  EXPECT_FALSE(Exists(5));
  for (size_t i = asked; i < answers_.Questions().size(); ++i)
    EXPECT_NE(answers_.Questions()[i].text, kCommandBusyText) << i;
}

// A close asked for again while the command it waits for still runs (one
// that waits for an outside program that does not end) goes on at once:
// the command's maps go back as they were before it, the prompt comes
// beneath the command about the edits made before it, and closed without
// an answer it keeps the program, with no close left to come after the
// command. The command, stopped, ends not done: its work is put back.
TEST_F(StopRequestsTest, ACloseAskedAgainBeneathACommandGoesOn) {
  // An edit before the command: the prompt asks about it.
  Reverse();
  ASSERT_EQ(Reversed(), FirstRecords(kLines));
  int walked = 0;
  bool first = true, second = true;
  OnSelMessages = [&] {
    if (++walked != 2) return;
    answers_.AnswerMessage(1);
    form_->FormCloseQuery(first);
    answers_.AnswerMessage(1);
    answers_.AnswerModal(ui::mrCancel);
    form_->FormCloseQuery(second);
    EXPECT_EQ(Asked("modal", "Запись"), 1u);
  };
  Reverse();
  OnSelMessages = nullptr;
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(Status(), kSelNotDoneText);
  EXPECT_EQ(Reversed(), FirstRecords(kLines));
  for (int i = 0; i < 20; ++i) ui::ProcessMessages();
  EXPECT_EQ(Asked("modal", "Запись"), 1u);
  EXPECT_FALSE(ClosingFlag);
  EXPECT_EQ(Project.Count, 1);
}

// The window closed twice beneath a command that does not stop (a fake one
// that never looks at the stop request, as one waiting for an outside
// program): it has deleted lines 1 to 5 of a map whose lines the person
// had reversed before. The second close puts the command's map back before
// "Запись" asks, so the question is about the reversed lines alone: saved,
// the user's files hold them and no deletion; not saved, the user's files
// stay as they were; either way the work copies hold the map as it was
// before the command, then and after the command has gone on to its end.
// A map that cannot be put back (its file cut short by another program) is
// not offered for saving: the person is told why, naming the map, and the
// user's files stay as they were. Nor is one whose put back the disk
// refuses half way: the person is told the map, the file, why, and that
// its journal puts it back at the next open, which stays beside it; what
// the command does after takes no write, and is not told again.
TEST_F(StopRequestsTest, ASecondCloseBeneathACommandPutsItsMapsBackBeforeTheSaveQuestion) {
  struct Case {
    const char* Name;
    int Answer;  // to "Запись"; 0 when it must not be asked
    bool Cut;
    bool Refused = false;  // the work copy's ".sf" takes no write from the close on
  } cases[] = {{"Сохранить", kSaveAnswerSave, false},
               {"Не сохранять", kSaveAnswerDiscard, false},
               {"a map that cannot be put back", 0, true},
               {"a map whose put back is refused", 0, false, true}};
  constexpr int kDeleted = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Project.ElProject[1].FileName;
    const std::string saved = SetBytes(file);
    Reverse();
    ASSERT_EQ(Reversed(), FirstRecords(kLines));
    bool first = true, second = false, deletedAll = true;
    std::string cutFile;
    const size_t prompts = Asked("modal", "Запись"), notSaved = Messages(kMapNotSavedText + file);
    const std::string work = dynamic_cast<TSFFile&>(*Map()).WorkingFileName();
    const std::string left = kMapPutBackFailedText + file + ": " + work + " — " + RefusalReason(ENOSPC) +
                             kMapPutBackAtOpenText + JournalName(work) + kMapPutBackAtOpenTail;
    std::optional<teststeps::TWritesRefused> refused;
    ASSERT_TRUE(RunSelOperation([&] {
      for (int rec = 1; rec <= 2 * kDeleted; ++rec) {
        // What it does after the close is not looked at: it may be refused.
        const bool deleted = Map()->GetNumbObject(rec) && Map()->DelCurrObject();
        if (rec <= kDeleted) deletedAll = deletedAll && deleted;
        ui::ProcessMessages();
        if (rec != kDeleted) continue;
        if (c.Cut) {
          cutFile = ChangeFileExt(dynamic_cast<TSFFile&>(*Map()).WorkingFileName(), ".mf");
          ASSERT_EQ(truncate(sys::ToSystemPath(cutFile).c_str(), off_t(sys::FileSize(cutFile) / 2)), 0);
        }
        if (c.Refused) refused.emplace("$$$.sf");
        answers_.AnswerMessage(1);
        form_->FormCloseQuery(first);
        answers_.AnswerMessage(1);
        if (c.Answer != 0) answers_.AnswerModal(c.Answer);
        form_->FormCloseQuery(second);
        if (c.Cut || c.Refused) continue;
        // Beneath the command, once asked: the map as it was before it.
        for (int r = 1; r <= kDeleted; ++r) EXPECT_TRUE(Exists(r)) << r;
        EXPECT_EQ(Reversed(), FirstRecords(kLines));
      }
    }));
    EXPECT_TRUE(deletedAll);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(Asked("modal", "Запись") - prompts, c.Answer != 0 ? 1u : 0u);
    refused.reset();
    EXPECT_EQ(Messages(kMapNotSavedText + file) - notSaved, c.Cut ? 1u : 0u);
    EXPECT_EQ(Messages(left), c.Refused ? 1u : 0u);
    EXPECT_EQ(JournalHoldsACommand(work), c.Refused);
    EXPECT_EQ(answers_.Pending(), 0u);
    if (c.Answer == kSaveAnswerSave) {
      // What the user's files hold now: the edit before the command alone.
      EXPECT_EQ(SavedLines(file), std::make_pair(kLines, kLines));
    } else {
      EXPECT_TRUE(SetBytes(file) == saved);
    }
    if (!c.Cut && !c.Refused) {
      // The command has gone on to its end: what it did after the close
      // went back too.
      for (int rec = 1; rec <= 2 * kDeleted; ++rec) EXPECT_TRUE(Exists(rec)) << rec;
      EXPECT_EQ(Reversed(), FirstRecords(kLines));
    }
    EXPECT_FALSE(CommandRuns());
    TearDown();
    SetUp();
  }
}

// An autosave that falls due beneath a batch edit waits for it: saving
// there would write half the edit into the user's files. It saves at the
// first tick after the edit.
TEST_F(StopRequestsTest, TheAutosaveWaitsForAnEditBeneathIt) {
  const std::string file = Project.ElProject[1].FileName;
  const std::string saved = SetBytes(file);
  AutoSaveMode = 2;
  AutoSavePeriod = 1;
  int walked = 0;
  OnSelMessages = [&] {
    if (++walked != 2) return;
    LastAutosaveTime = MainClock - 2 * 60000;  // two minutes ago
    Tick();
    EXPECT_TRUE(Project.ElProject[1].SFFile->GetChanged());
    EXPECT_TRUE(SetBytes(file) == saved);
  };
  Reverse();
  OnSelMessages = nullptr;
  EXPECT_EQ(walked, kLines);
  EXPECT_EQ(Reversed(), FirstRecords(kLines));
  Tick();
  EXPECT_FALSE(Project.ElProject[1].SFFile->GetChanged());
  EXPECT_FALSE(SetBytes(file) == saved);
  AutoSaveMode = 1;
  AutoSavePeriod = 30;
}

// "Управление листами" beneath a batch edit says that the running command
// must end first, from the menu and from its button, and shows no window:
// the edit walks the maps by slot, and a map moved to another slot under it
// would be walked twice or not at all. The edit changes every object of
// both maps, once; afterwards the window comes again.
TEST_F(StopRequestsTest, TheMapsKeepTheirOrderBeneathAnEdit) {
  MakeWindow(NavigatForm);
  const std::string a = Project.ElProject[1].FileName;
  std::vector<TSfRawObject> objs;
  for (int i = 0; i < kLines; ++i)
    objs.push_back(Obj("21110000", '2', {{20, 510.0 + i * 10, 0}, {480, 510.0 + i * 10, 0}}));
  OpenWithView({a, WriteMap("b.sf", objs, TFrame{0, 500, 500, 1000})}, 1.0);
  ASSERT_EQ(Project.Count, 2);
  const std::string b = Project.ElProject[2].FileName;
  size_t asked = 0;
  int walked = 0;
  OnSelMessages = [&] {
    if (++walked != 2) return;
    asked = answers_.Questions().size();
    // Were the window shown, its answer would move map 1 below map 2.
    answers_.AnswerModal(ui::mrOk, [](ui::Form&) {
      NavigatForm->ListBox1->SetItemIndex(0);
      NavigatForm->SpeedButtonDownClick();
      NavigatForm->BitBtnOKClick();
    });
    form_->MainMenu1->Items().Find(" &Карта ")->Find("Управление листами")->Click();
    form_->OneButton->Click();
  };
  Reverse();
  OnSelMessages = nullptr;
  ASSERT_EQ(answers_.Questions().size(), asked + 2);
  for (size_t i = asked; i < answers_.Questions().size(); ++i)
    EXPECT_EQ(answers_.Questions()[i].text, kCommandBusyText) << i;
  EXPECT_EQ(Project.ElProject[1].FileName, a);
  EXPECT_EQ(Project.ElProject[2].FileName, b);
  EXPECT_EQ(walked, 2 * kLines);
  EXPECT_EQ(Status(), " Обработано " + std::to_string(2 * kLines) + " объектов");
  for (int n : {1, 2})
    for (int rec = 1; rec <= kLines; ++rec) EXPECT_GT(Points(rec, nullptr, n).front().X, 250) << n << " " << rec;
  // With nothing running the window comes, and its answer moves the maps.
  form_->OneButton->Click();
  EXPECT_EQ(Asked("modal", "Управление видимостью проекта"), 1u);
  EXPECT_EQ(Project.ElProject[1].FileName, b);
  EXPECT_EQ(Project.ElProject[2].FileName, a);
}

// The files whose writes the test refuses, as a failing device would: the
// first step on a system path that begins so. The edit stops at a refused
// write and puts its maps back at once, which a device that failed once
// lets it do.
std::string gRefusedFiles, gRefusedPath;
bool RefuseListedFiles(sys::FileStep, const std::string& Path) {
  if (gRefusedFiles.empty() || Path.compare(0, gRefusedFiles.size(), gRefusedFiles) != 0) return true;
  gRefusedFiles.clear();
  gRefusedPath = Path;
  return false;
}

// A batch edit keeps each map it changes by the map itself, not by the slot
// it was in: a map moved to another slot beneath the edit (the list window's
// exchange, which now waits, is the one move there is) whose writes then
// fail, as on a full disk, is noticed, and both maps go back as they were,
// unsaved edits included, the person told which map failed.
TEST_F(StopRequestsTest, AKeptMapIsFollowedToAnotherSlot) {
  const std::string a = Project.ElProject[1].FileName;
  std::vector<TSfRawObject> objs;
  for (int i = 0; i < kLines; ++i)
    objs.push_back(Obj("21110000", '2', {{20, 510.0 + i * 10, 0}, {480, 510.0 + i * 10, 0}}));
  OpenWithView({a, WriteMap("b.sf", objs, TFrame{0, 500, 500, 1000})}, 1.0);
  ASSERT_EQ(Project.Count, 2);
  // An unsaved edit of map A that must survive the failed command.
  Project.ActiveMap = 1;
  ASSERT_TRUE(testguard::AsCommand([&] { return Map(1)->GetNumbObject(kLines) && Map(1)->DelCurrObject(); }));
  ISFFile* mapA = Map(1);
  ISFFile* mapB = Map(2);
  auto* fileA = dynamic_cast<TSFFile*>(mapA);
  ASSERT_NE(fileA, nullptr);
  const std::string work = fileA->WorkingFileName();
  const std::string stem = sys::ToSystemPath(work.substr(0, work.find_last_of('.')));
  // The lines of a map object, by record, whichever slot holds it: X and Y
  // of each point.
  auto lines = [](ISFFile* SF) {
    std::vector<std::vector<double>> r;
    TPolyMetric m;
    for (int rec = 1; rec <= kLines; ++rec) {
      r.emplace_back();
      if (!SF->GetNumbObject(rec)) continue;
      EXPECT_TRUE(GetObjMetric(SF, m));
      for (int i = 1; i <= m.CountPoints(); ++i) {
        r.back().push_back(m.GetMetricVal(i).X);
        r.back().push_back(m.GetMetricVal(i).Y);
      }
    }
    return r;
  };
  const auto beforeA = lines(mapA), beforeB = lines(mapB);
  int walked = 0;
  OnSelMessages = [&] {
    ++walked;
    if (walked == 3) {
      ExchangeMapSlots(1, 2);
      gRefusedFiles = stem;
      sys::FileStepHook = &RefuseListedFiles;
    } else if (walked == 8) {
      sys::FileStepHook = nullptr;
      gRefusedFiles.clear();
    }
  };
  const size_t asked = answers_.Questions().size();
  // Points inserted every 20 m: each line grows, and its file with it.
  SelectedWorkForm->Objects.CheckDensifySel->SetChecked(false);
  SelectedWorkForm->Objects.EditDensify->SetText("20");
  SelectedWorkForm->Objects.ButtonDensify->Click();
  OnSelMessages = nullptr;
  sys::FileStepHook = nullptr;
  gRefusedFiles.clear();
  ASSERT_EQ(Map(2), mapA);
  EXPECT_EQ(Status(), kSelNotDoneText);
  // The edit stops at the refused write and names the map, once, with the
  // file that refused and why.
  ASSERT_EQ(answers_.Questions().size(), asked + 1);
  ASSERT_FALSE(gRefusedPath.empty());
  EXPECT_EQ(answers_.Questions().back().text,
            kSelMapNotWrittenText + a + ": " + sys::FromSystemPath(gRefusedPath) + " — нет места на диске");
  EXPECT_TRUE(lines(mapA) == beforeA);
  EXPECT_TRUE(lines(mapB) == beforeB);
  EXPECT_FALSE(mapA->GetNumbObject(kLines));
  EXPECT_TRUE(mapA->GetChanged());
  // Nothing is kept any more: a later write into either map stays.
  EXPECT_FALSE(fileA->Keeping());
  EXPECT_FALSE(dynamic_cast<TSFFile*>(mapB)->Keeping());
}

// "Найти" beneath which the window is resized, an arrow key pressed and a
// redraw asked for goes on over every object: those wait for it. Esc, in the
// map window, stops it after the eighth object; it then says so with the
// eight found, and the object window and the selection hold those eight.
// The new size and the held key are taken after the search.
TEST_F(StopRequestsTest, TheSearchStopsOnlyOnEsc) {
  MakeWindow(SF_Find_Form);
  MakeWindow(SFInfoFormNew);
  struct Case {
    const char* Name;
    int EscAt;  // the message point of the search at which Esc comes; 0 none
    int Found;
  } cases[] = {{"Esc", 9, 8}, {"no Esc", 0, kLines}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearSelection();
    SelectOnSearch = 1;
    const int width = form_->PaintBox->Width();
    int points = 0;
    OnPassMessages = [&] {
      ++points;
      EXPECT_TRUE(DrawBusy);
      if (points == 3) ui::SendResize(*form_, 660 + 20 * int(c.EscAt == 0), 600);
      if (points == 5) {
        EXPECT_TRUE(ui::SendKey(*form_, ui::VK_RIGHT));
      }
      if (points == 7) RedrawMap();
      if (points == c.EscAt) {
        EXPECT_TRUE(ui::SendKey(*form_, ui::VK_ESCAPE));
      }
    };
    answers_.AnswerModal(ui::mrOk, [](ui::Form&) {
      SF_Find_Form->Button1Click();
      SF_Find_Form->RadioGroupFind->SetItemIndex(-1);  // no layer: all ten
      SF_Find_Form->EditCode->SetText("2*");
      SF_Find_Form->EditLoc->SetText("*");
    });
    answers_.AnswerModal(ui::mrCancel);  // the object window
    const size_t asked = answers_.Questions().size();
    form_->Find->Click();
    OnPassMessages = nullptr;
    // The walk's message points (before each record and at its end, or up
    // to the Esc, which ends the search there), then one before each object
    // found is listed.
    EXPECT_EQ(points, c.EscAt != 0 ? c.EscAt : kLines + 1 + c.Found);
    EXPECT_FALSE(SearchRuns());
    ASSERT_EQ(FoundObjects->Count(), c.Found);
    EXPECT_EQ(int(SelectedObjects().size()), c.Found);
    // The stop said before the object window, with what was found.
    std::vector<std::string> said;
    for (size_t i = asked; i < answers_.Questions().size(); ++i) said.push_back(answers_.Questions()[i].text);
    const std::string window = SFInfoFormNew->Caption();
    std::vector<std::string> want{SF_Find_Form->Caption()};
    if (c.EscAt != 0) want.push_back("Прервано: найдено объектов " + std::to_string(c.Found));
    want.push_back(window);
    EXPECT_EQ(said, want);
    // What waited for the search has been done after it.
    EXPECT_FALSE(DrawBusy);
    EXPECT_NE(form_->PaintBox->Width(), width);
    EXPECT_EQ(ViewWidth, form_->PaintBox->Width());
    EXPECT_TRUE(HeldKeyPending);
    Tick();
    EXPECT_FALSE(HeldKeyPending);
  }
  SelectOnSearch = 0;
  ClearSelection();
}

// On a map large enough for the search to take a while, the search shows
// its progress on the status bar, the share of the records walked with the
// objects found so far and then the share of those listed, and hears Esc
// throughout: early and late while it walks the records (by code, or every
// record when no field is given) and while it lists what it found into the
// found objects and the selection. One Esc ends the whole search there and
// then: no record is walked and nothing is listed with a look at the
// window after it, and the bar has its panels back before the stop is told.
// Every object found up to the Esc is the result, never fewer: said with
// its number, which the progress showed, and all that the found objects,
// the selection and the object window hold.
TEST_F(StopRequestsTest, OneEscStopsTheWholeSearchAndKeepsWhatItFound) {
  constexpr int kMany = 20000;
  std::vector<TSfRawObject> objs;
  for (int i = 0; i < kMany; ++i)
    objs.push_back(Obj(i % 3 == 0 ? "31110000" : "21110000", '1', {{20.0 + i % 400, 10.0 + i / 400 * 8.0, 0}}));
  OpenWithView({WriteMap("big.sf", objs, TFrame{0, 0, 500, 500})}, 1.0);
  ASSERT_EQ(Project.Count, 1);
  MakeWindow(SF_Find_Form);
  MakeWindow(SFInfoFormNew);
  const std::string walk = kSearchProgressText, list = kListProgressText;
  struct Case {
    const char* Name;
    const char* Code;
    const std::string* Phase;  // the progress during which Esc comes, at Percent; none
    int Percent;
    int Found;  // -1: the number the progress showed at the Esc
  } const cases[] = {
      {"by code, Esc early in the walk", "2*", &walk, 3, -1},
      {"every record, Esc halfway through the walk", "", &walk, 50, -1},
      {"by code, Esc late in the walk", "2*", &walk, 97, -1},
      {"by code, Esc in the listing", "2*", &list, 60, kMany * 2 / 3},
      {"by code, no Esc", "2*", nullptr, 0, kMany * 2 / 3},
  };
  SelectOnSearch = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearSelection();
    // The texts of the progress in order, each once.
    std::vector<std::string> shown;
    int found = c.Found;
    bool sent = false;
    int heardAfter = 0;  // the search's message points after the Esc
    OnPassMessages = [&] {
      if (!SearchRuns()) return;
      if (sent) {
        ++heardAfter;
        return;
      }
      EXPECT_TRUE(MainStatusBar->SimplePanel());
      const std::string t = MainStatusBar->SimpleText();
      if (shown.empty() || shown.back() != t) shown.push_back(t);
      if (c.Phase == nullptr || t.rfind(*c.Phase, 0) != 0) return;
      if (std::atoi(t.c_str() + c.Phase->size()) < c.Percent) return;
      sent = true;
      if (found < 0) found = std::atoi(t.c_str() + t.rfind(' ') + 1);
      EXPECT_TRUE(ui::SendKey(*form_, ui::VK_ESCAPE));
    };
    answers_.AnswerModal(ui::mrOk, [&c](ui::Form&) {
      SF_Find_Form->Button1Click();
      SF_Find_Form->EditCode->SetText(c.Code);
      SF_Find_Form->EditLoc->SetText(*c.Code != 0 ? "*" : "");
    });
    int windowRows = -1;
    bool barBack = false;
    answers_.AnswerModal(ui::mrCancel, [&](ui::Form&) {  // the object window
      windowRows = SFInfoFormNew->ListObjects->Count();
      barBack = !MainStatusBar->SimplePanel() && MainStatusBar->SimpleText().empty();
    });
    const size_t asked = answers_.Questions().size();
    form_->Find->Click();
    OnPassMessages = nullptr;
    EXPECT_EQ(sent, c.Phase != nullptr);
    EXPECT_EQ(heardAfter, 0);
    ASSERT_GT(found, 0);
    if (c.Phase == &walk) {
      EXPECT_LT(found, kMany * (*c.Code != 0 ? 2 : 3) / 3);
    }
    std::vector<std::string> said;
    for (size_t i = asked; i < answers_.Questions().size(); ++i) said.push_back(answers_.Questions()[i].text);
    std::vector<std::string> want{SF_Find_Form->Caption()};
    if (c.Phase != nullptr) want.push_back(kStoppedFindText + std::to_string(found));
    want.push_back(SFInfoFormNew->Caption());
    EXPECT_EQ(said, want);
    EXPECT_TRUE(barBack);
    EXPECT_EQ(windowRows, found);
    EXPECT_EQ(FoundObjects->Count(), found);
    EXPECT_EQ(int(SelectedObjects().size()), found);
    // The objects found are those the search meets first, in record order.
    for (int32_t i = 1; i <= FoundObjects->Count(); i += FoundObjects->Count() / 7 + 1) {
      const TPoint p = FoundObjects->GetVal(i);
      EXPECT_EQ(p.X, 1);
      EXPECT_EQ(p.Y, *c.Code != 0 ? (i - 1) / 2 * 3 + (i - 1) % 2 + 2 : i) << i;
    }
    // The walk's progress, then the listing's, each rising, up to the Esc
    // or the end.
    ASSERT_FALSE(shown.empty());
    size_t i = 0;
    for (const std::string* phase : {&walk, &list}) {
      int last = -1;
      const size_t from = i;
      for (; i < shown.size() && shown[i].rfind(*phase, 0) == 0; ++i) {
        const int pct = std::atoi(shown[i].c_str() + phase->size());
        EXPECT_GT(pct, last) << shown[i];
        last = pct;
      }
      if (phase == c.Phase) {
        EXPECT_EQ(last, c.Percent);
        break;
      }
      EXPECT_GT(i, from + 2) << *phase;
      if (phase == &list) {
        EXPECT_EQ(last, 99);
      }
    }
    EXPECT_EQ(i, shown.size());
    EXPECT_EQ(shown.front(), walk + "0%" + kSearchFoundText + "0");
    // The bar's panels are back once the search has ended.
    EXPECT_FALSE(MainStatusBar->SimplePanel());
    EXPECT_FALSE(SearchRuns());
    EXPECT_FALSE(DrawBusy);
  }
  SelectOnSearch = 0;
  ClearSelection();
}

// The raster window's commands that open, close, import, export or build
// the rasters, beneath a command of the raster utilities, say that it must
// end first and do nothing, as the main window's raster menu does: the
// raster the command works on stays open. After it they work again.
TEST_F(StopRequestsTest, TheRasterWindowWaitsForARasterCommand) {
  MakeWindow(MyRastrForm);
  MakeWindow(RastrUtilsForm);
  const std::string r = Path("r.raster");
  ASSERT_TRUE(rtest::WriteRaster(r, 3, 20, 10, [](uint32_t, uint32_t, uint8_t* px) { px[0] = px[1] = px[2] = 9; }));
  ASSERT_TRUE(OpenRasterList({r}));
  ASSERT_EQ(RastrProject.CountRastrs, 1);
  IRasterView* view = RastrProject.ElRastrs[1].RasterView;
  ui::MenuItem& menu = MyRastrForm->MainMenu1->Items();
  std::vector<std::function<void()>> presses{
      [] { MyRastrForm->SpeedButtonOpen->Click(); }, [&] { menu.Find("Открыть растр")->Click(); },
      [&] { menu.Find("Закрыть")->Click(); },        [] { MyRastrForm->SpeedButtonImport->Click(); },
      [&] { menu.Find("Импорт")->Click(); },         [] { MyRastrForm->SpeedButton6->Click(); },
      [&] { menu.Find("Экспорт")->Click(); },        [] { MyRastrForm->SpeedButton8->Click(); }};
  size_t asked = 0;
  bool ran = false;
  RastrUtilsForm->Guarded([&] {
    ui::PostCall([&] {
      ran = true;
      asked = answers_.Questions().size();
      for (const auto& press : presses) press();
    });
    ui::ProcessMessages();
  });
  ASSERT_TRUE(ran);
  ASSERT_EQ(answers_.Questions().size(), asked + presses.size());
  for (size_t i = asked; i < answers_.Questions().size(); ++i)
    EXPECT_EQ(answers_.Questions()[i].text, kCommandBusyText) << i;
  ASSERT_EQ(RastrProject.CountRastrs, 1);
  EXPECT_EQ(RastrProject.ElRastrs[1].RasterView, view);
  EXPECT_EQ(RastrProject.ElRastrs[1].FileName, r);
  // With nothing running the window closes its rasters.
  asked = answers_.Questions().size();
  menu.Find("Закрыть")->Click();
  EXPECT_EQ(RastrProject.CountRastrs, 0);
  EXPECT_EQ(answers_.Questions().size(), asked);
}

}  // namespace
}  // namespace mwtest
