#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <type_traits>

#include "platform/gdi/bitmap.h"
#include "platform/sys/path.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"
#include "ui_test_app.h"

using namespace ui;

namespace {

// Runs in a process of its own that never makes an Application.
void WithoutApplication() {
  if (ApplicationRunning()) std::exit(10);
  ClearRecordedQuestions();
  if (MessageBox("Нет карты", "Ошибка", MsgKind::Error, MsgButtons::OkCancel) != mrOk) std::exit(11);
  if (MessageBox("Удалить?", "", MsgKind::Confirmation, MsgButtons::YesNo) != mrYes) std::exit(12);
  const auto& q = RecordedQuestions();
  if (q.size() != 2 || q[0].what != "message" || q[0].text != "Нет карты" || q[0].caption != "Ошибка") std::exit(13);
  if (static_cast<unsigned char>(q[0].text[0]) != 0xCD) std::exit(14);  // Н in Windows-1251
  bool ran = false;
  PostCall([&] { ran = true; });
  ProcessMessages();
  if (ran) std::exit(15);
  OpenDialog od;
  od.Title = "Открыть карту";
  if (od.Execute()) std::exit(16);
  if (RecordedQuestions().back().what != "open") std::exit(17);
  std::string folder = "/tmp";
  if (SelectDirectory("Папка", folder) || folder != "/tmp") std::exit(18);
  {
    // A window made without an Application: its modal question is recorded.
    Form dlg;
    dlg.SetCaption("Get Param");
    if (dlg.ShowModal() != mrCancel) std::exit(19);
    if (RecordedQuestions().back().what != "modal" || RecordedQuestions().back().text != "Get Param") std::exit(20);
    gdi::Bitmap shot;
    if (!dlg.RenderTo(shot) || shot.Width() != dlg.Width()) std::exit(21);
  }
  // The Application made afterwards takes the toolkit's object over and
  // runs what was posted before it.
  int argc = 1;
  char arg0[] = "t";
  char* argv[] = {arg0, nullptr};
  Application app(argc, argv);
  if (!ApplicationRunning()) std::exit(22);
  ProcessMessages();
  if (!ran) std::exit(23);
  std::exit(0);
}

}  // namespace

TEST(InteractionDeathTest, WithoutAnApplicationQuestionsAreRecordedAndNothingRuns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(WithoutApplication(), ::testing::ExitedWithCode(0), "");
}

TEST(Interaction, ScriptedAnswersMessageBoxesAndRecordsTheText) {
  uitest::App();
  ScriptedInteraction s;
  EXPECT_EQ(&CurrentInteraction(), &s);
  s.AnswerMessage(mrNo);
  s.AnswerMessage(mrCancel);
  EXPECT_EQ(MessageBox("Сохранить изменения в карте?", "Карта", MsgKind::Confirmation, MsgButtons::YesNo), mrNo);
  EXPECT_EQ(MessageBox("Попытка выхода в процессе работы. Выйти ?", "", MsgKind::Confirmation, MsgButtons::OkCancel),
            mrCancel);
  // Nothing left in the queue: the default button, marked as unanswered.
  EXPECT_EQ(MessageBox("Готово", "", MsgKind::Information, MsgButtons::Ok), mrOk);
  ASSERT_EQ(s.Questions().size(), 3u);
  const auto& q0 = s.Questions()[0];
  EXPECT_EQ(q0.text, "Сохранить изменения в карте?");
  EXPECT_EQ(static_cast<unsigned char>(q0.text[0]), 0xD1u);  // С in Windows-1251
  EXPECT_EQ(q0.caption, "Карта");
  EXPECT_EQ(q0.kind, MsgKind::Confirmation);
  EXPECT_EQ(q0.buttons, MsgButtons::YesNo);
  EXPECT_FALSE(q0.unanswered);
  EXPECT_TRUE(s.Questions()[2].unanswered);
  EXPECT_EQ(s.Pending(), 0u);
}

TEST(Interaction, EveryButtonSetAnswersWithItsOwnResults) {
  uitest::App();
  // Each set the program's questions use, its results (default first), and
  // an answer no button of it gives.
  const struct {
    MsgButtons Buttons;
    std::vector<int> Results;
    int Foreign;
  } sets[] = {{MsgButtons::Ok, {mrOk}, mrCancel},           {MsgButtons::OkCancel, {mrOk, mrCancel}, mrNo},
              {MsgButtons::YesNo, {mrYes, mrNo}, mrCancel}, {MsgButtons::YesNoCancel, {mrYes, mrNo, mrCancel}, mrOk},
              {MsgButtons::OkNo, {mrOk, mrNo}, mrCancel},   {MsgButtons::YesNoDefaultNo, {mrNo, mrYes}, mrCancel}};
  for (const auto& set : sets) {
    SCOPED_TRACE(int(set.Buttons));
    EXPECT_EQ(ButtonResults(set.Buttons), set.Results);
    ScriptedInteraction s;
    for (int r : set.Results) s.AnswerMessage(r);
    for (int r : set.Results) EXPECT_EQ(MessageBox("Вопрос?", "", MsgKind::Confirmation, set.Buttons), r);
    // Unanswered: the default button.
    EXPECT_EQ(MessageBox("Вопрос?", "", MsgKind::Confirmation, set.Buttons), set.Results.front());
    s.AnswerMessage(set.Foreign);
    MessageBox("Вопрос?", "", MsgKind::Confirmation, set.Buttons);
    const auto& q = s.Questions();
    ASSERT_EQ(q.size(), set.Results.size() + 2);
    for (size_t i = 0; i < set.Results.size(); ++i) {
      EXPECT_EQ(q[i].buttons, set.Buttons);
      EXPECT_TRUE(q[i].offered);
      EXPECT_FALSE(q[i].unanswered);
    }
    EXPECT_TRUE(q[q.size() - 2].unanswered);
    EXPECT_TRUE(q[q.size() - 2].offered);
    EXPECT_FALSE(q.back().offered);  // no person could have answered so
  }
  // Without a person (the off-screen display) the default button is taken.
  ClearRecordedQuestions();
  EXPECT_EQ(MessageBox("Проводить интерполяцию?", "", MsgKind::Confirmation, MsgButtons::OkNo), mrOk);
  EXPECT_EQ(MessageBox("Продолжать ?", "", MsgKind::Confirmation, MsgButtons::YesNoCancel), mrYes);
  ASSERT_EQ(RecordedQuestions().size(), 2u);
  EXPECT_EQ(RecordedQuestions()[0].answer, mrOk);
}

TEST(Interaction, ScriptedAnswersShowModalAndFillsTheForm) {
  uitest::App();
  Form dlg;
  dlg.SetCaption("Get Param");
  Edit* e = new Edit(&dlg);
  int created = 0;
  dlg.OnCreate = [&] { ++created; };
  ScriptedInteraction s;
  s.AnswerModal(mrOk, [&](Form& f) {
    EXPECT_EQ(&f, &dlg);
    e->SetText("25.5");
  });
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(dlg.ModalResult(), mrOk);
  EXPECT_EQ(e->Text(), "25.5");
  EXPECT_EQ(created, 1);
  s.AnswerModal(mrYesToAll);
  EXPECT_EQ(dlg.ShowModal(), mrYesToAll);
  EXPECT_EQ(dlg.ShowModal(), mrCancel);  // unanswered
  ASSERT_EQ(s.Questions().size(), 3u);
  EXPECT_EQ(s.Questions()[0].what, "modal");
  EXPECT_EQ(s.Questions()[0].text, "Get Param");
  EXPECT_TRUE(s.Questions()[2].unanswered);
  EXPECT_EQ(created, 1);
  // A message asked while the modal question is expected does not take it.
  s.AnswerModal(mrOk);
  EXPECT_EQ(MessageBox("Вопрос", "", MsgKind::Warning, MsgButtons::OkCancel), mrOk);
  EXPECT_TRUE(s.Questions().back().unanswered);
  EXPECT_EQ(s.Pending(), 1u);
}

TEST(Interaction, ScriptedFileDialogs) {
  uitest::App();
  ScriptedInteraction s;
  OpenDialog od;
  od.Filter = "Внутренний|*.SF|Обменный текст|*.Spatial|All|*.*";
  od.MultiSelect = true;
  s.AnswerOpen({"/maps/a.sf", "/maps/b.sf"}, 1);
  ASSERT_TRUE(od.Execute());
  EXPECT_EQ(od.Files, (std::vector<std::string>{"/maps/a.sf", "/maps/b.sf"}));
  EXPECT_EQ(od.FileName, "/maps/a.sf");
  EXPECT_EQ(s.Questions().back().caption, od.Filter);

  SaveDialog sd;
  sd.DefaultExt = "sf";
  s.AnswerSave("/maps/new");
  ASSERT_TRUE(sd.Execute());
  EXPECT_EQ(sd.FileName, "/maps/new.sf");
  s.CancelNext("save");
  EXPECT_FALSE(sd.Execute());
  EXPECT_FALSE(s.Questions().back().unanswered);

  ColorDialog cd;
  s.AnswerColor(0x123456);
  ASSERT_TRUE(cd.Execute());
  EXPECT_EQ(cd.Color, 0x123456u);
  std::string folder;
  s.AnswerFolder("/data/tiles");
  ASSERT_TRUE(SelectDirectory("Каталог", folder));
  EXPECT_EQ(folder, "/data/tiles");

  auto f = SplitFilter("SXF бинарный|*.SXF|SXF текстовый|*.TXF|текстовый|*.txt");
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[1].first, "SXF текстовый");
  EXPECT_EQ(f[2].second, "*.txt");
  EXPECT_EQ(ApplyDefaultExt("/a.b/name", "bmp"), "/a.b/name.bmp");
  EXPECT_EQ(ApplyDefaultExt("name.sf", "bmp"), "name.sf");
}

TEST(Interaction, ScriptedRestoresThePreviousOnDestruction) {
  uitest::App();
  Interaction* before = &CurrentInteraction();
  {
    ScriptedInteraction outer;
    {
      ScriptedInteraction inner;
      EXPECT_EQ(&CurrentInteraction(), &inner);
    }
    EXPECT_EQ(&CurrentInteraction(), &outer);
  }
  EXPECT_EQ(&CurrentInteraction(), before);
}

TEST(Interaction, OffscreenQuestionsAreRecordedNotShown) {
  uitest::App();
  ClearRecordedQuestions();
  // Nobody could click a box on the off-screen display: it must not wait.
  EXPECT_EQ(MessageBox("Отсутствует или некорректный файл x.pgm", "", MsgKind::Error, MsgButtons::Ok), mrOk);
  ShowMessage("Готово");
  ASSERT_EQ(RecordedQuestions().size(), 2u);
  EXPECT_EQ(RecordedQuestions()[1].text, "Готово");
  OpenDialog od;
  EXPECT_FALSE(od.Execute());
  EXPECT_EQ(RecordedQuestions().back().what, "open");
}

// The open and save dialogs open where the person last chose a file of their
// kind, at first in the start folder the program names, else where a file
// of any kind was last chosen; a folder given to the dialog, or one that is
// gone, is not overridden by the memory.
TEST(Interaction, FileDialogsOpenWhereTheLastSuchFileWasChosen) {
  uitest::App();
  const std::string base = sys::TempDir() + "/ls_dialog_folders_" + std::to_string(getpid());
  const std::string maps = base + "/maps", rasters = base + "/rasters", texts = base + "/texts";
  std::filesystem::remove_all(sys::ToSystemPath(base));
  for (const std::string& d : {base, maps, rasters, texts}) ASSERT_TRUE(sys::CreateDir(d)) << d;
  RestoreDialogFolders({});
  std::string start;
  SetDialogStartFolder([&start] { return start; });
  ScriptedInteraction s;
  OpenDialog sf, raster, text;
  sf.Filter = "SF|*.sf|ALL|*.*";
  raster.Filter = "Raster|*.raster|Frame|*.frm";
  text.Filter = "TEXT|*.TXT;*.csv|ALL|*.*";
  SaveDialog textOut;
  textOut.Filter = "Text|*.txt";
  // Where each dialog opens, asked by cancelling it.
  const auto opensIn = [&s](auto& Dialog) {
    s.CancelNext(std::is_same_v<std::decay_t<decltype(Dialog)>, SaveDialog> ? "save" : "open");
    EXPECT_FALSE(Dialog.Execute());
    return s.Questions().back().initialDir;
  };
  EXPECT_EQ(opensIn(sf), "");  // nothing to go by: the toolkit's choice
  start = maps;                // a map is open there
  EXPECT_EQ(opensIn(sf), maps);
  EXPECT_EQ(opensIn(raster), maps);
  s.AnswerOpen({rasters + "/r.raster"});
  ASSERT_TRUE(raster.Execute());
  EXPECT_EQ(opensIn(raster), rasters);
  EXPECT_EQ(opensIn(sf), maps);  // another kind keeps to the start folder
  start.clear();                 // no map open
  EXPECT_EQ(opensIn(text), rasters);
  s.AnswerSave(texts + "\\out");
  ASSERT_TRUE(textOut.Execute());
  EXPECT_EQ(opensIn(text), texts);  // "*.TXT" is the kind "*.txt"
  EXPECT_EQ(opensIn(textOut), texts);
  raster.InitialDir = base;
  EXPECT_EQ(opensIn(raster), base);
  EXPECT_TRUE(raster.InitialDir == base);
  raster.InitialDir.clear();
  std::filesystem::remove_all(sys::ToSystemPath(rasters));
  start = maps;
  EXPECT_EQ(opensIn(raster), maps);
  // The folder picker given none starts where the file dialogs would.
  std::string folder;
  s.CancelNext("folder");
  EXPECT_FALSE(SelectDirectory("Каталог", folder));
  EXPECT_EQ(s.Questions().back().initialDir, maps);
  EXPECT_EQ(folder, "");
  // What is kept from one start to the next, the oldest first.
  const std::vector<DialogFolder> kept = RememberedDialogFolders();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].kind, "*.raster");
  EXPECT_EQ(kept[0].folder, rasters);
  EXPECT_EQ(kept[1].kind, "*.txt");
  EXPECT_EQ(kept[1].folder, texts);
  RestoreDialogFolders({});
  start.clear();
  EXPECT_EQ(opensIn(text), "");
  RestoreDialogFolders(kept);
  EXPECT_EQ(opensIn(text), texts);
  SetDialogStartFolder({});
  RestoreDialogFolders({});
  std::filesystem::remove_all(sys::ToSystemPath(base));
}

// No box greets the person in English: one given no caption shows the
// program's name, the captions the Windows toolkit's message dialog gave by
// kind show in Russian, and the toolkit's own dialogs given no title get a
// Russian one.
TEST(Interaction, NoCaptionShownIsEnglish) {
  uitest::App();
  ASSERT_NE(ProgramTitle(), "");
  ScriptedInteraction s;
  for (MsgKind kind : {MsgKind::Error, MsgKind::Warning, MsgKind::Information, MsgKind::Confirmation}) {
    MessageBox("Текст", "", kind, MsgButtons::Ok);
    EXPECT_EQ(s.Questions().back().caption, "");
    EXPECT_EQ(s.Questions().back().shownCaption, ProgramTitle());
  }
  const std::pair<const char*, const char*> captions[] = {
      {"Error", "Ошибка"},       {"Warning", "Предупреждение"}, {"Information", "Информация"},
      {"Confirm", "Подтверждение"}, {"Confirmation", "Подтверждение"}, {" ERROR ", "Ошибка"},
      {"Запрет", "Запрет"},      {"Утилиты", "Утилиты"}};
  for (const auto& [given, shown] : captions) {
    EXPECT_EQ(BoxCaption(given), shown) << given;
    MessageBox("Текст", given, MsgKind::Error, MsgButtons::Ok);
    EXPECT_EQ(s.Questions().back().shownCaption, shown) << given;
  }
  const std::pair<const char*, const char*> titles[] = {
      {"open", "Открыть"}, {"save", "Сохранить как"}, {"folder", "Выбор папки"}, {"color", "Цвет"}, {"font", "Шрифт"}};
  for (const auto& [what, title] : titles) {
    EXPECT_EQ(DialogTitle(what, ""), title) << what;
    EXPECT_EQ(DialogTitle(what, "Открыть растр"), "Открыть растр") << what;
  }
}
