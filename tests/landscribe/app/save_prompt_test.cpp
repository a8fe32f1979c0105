// The save prompt "Запись" as the program shows it when changed maps are
// closed ("Закрыть" of the main window's menu, the program's exit, a new
// list opened): the person's three answers through the Interaction seam, a
// save that fails, the prompt closed without an answer (Esc, the window's
// close button) that discards nothing, a save under a suffix that names its
// files and leaves the map changed, the exit that asks once, and the window
// as it is drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "landscribe/app/dialogs/NewMapForm.h"
#include "landscribe/mapstore/read_objects.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/mapview/dialogs/SaveForm.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/synthetic.h"
#include "tools_fixture.h"
#include "command_guard.h"

namespace mwtest {
namespace {

class SavePromptTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    // The program makes the prompt when it first asks.
    FreeSaveForm();
    FirstTick = false;
    workOnCopy_ = WorkOnCopy;
    WorkOnCopy = true;
    form_->SetClientSize(700, 640);
    form_->Show();
    file_ = WriteMap("m.sf", {Obj("10000000", '1', {{100, 100, 0}})}, TFrame{0, 0, 500, 500});
  }
  void TearDown() override {
    CloseAllMapFiles();
    Project.Count = 0;
    FreeSaveForm();
    WorkOnCopy = workOnCopy_;
    ToolsTest::TearDown();
  }
  void OpenAndTouch() {
    if (Project.Count == 0) {
      ASSERT_EQ(Open({file_}), 1);
    }
    ISFFile* SF = Project.ElProject[1].SFFile;
    ASSERT_TRUE(testguard::AsCommand([&] { return SF->GetNumbObject(1) && SF->SetAttribLine("5:edited/"); }));
    ASSERT_TRUE(SF->GetChanged());
  }
  // The attribute line of the first object of a map file; "<none>" when
  // the file does not open.
  std::string SavedAttr(const std::string& File) {
    ISFFile* sf = nullptr;
    CreateSFFile(sf);
    int32_t err = 0;
    std::vector<TReadObj> objs;
    if (sf->Open(File.c_str(), false, err)) objs = ReadObjects(sf);
    FreeSFFile(sf);
    return objs.empty() ? "<none>" : objs[0].Attr;
  }
  size_t Prompts() const { return Asked("modal", "Запись"); }
  std::string file_;
  bool workOnCopy_ = true;
};

// The window shown: its caption, text, the three buttons with their modal
// results and the suffix box, as the person sees them.
TEST_F(SavePromptTest, Controls) {
  OpenAndTouch();
  bool seen = false;
  answers_.AnswerModal(kSaveAnswerDiscard, [&](ui::Form& f) {
    seen = true;
    ASSERT_EQ(&f, SaveForm);
    EXPECT_EQ(SaveForm->Caption(), "Запись");
    EXPECT_EQ(SaveForm->Label1->Caption(), "В файлы внесены изменения !!!");
    EXPECT_EQ(SaveForm->Button1->Caption(), "Сохранить");
    EXPECT_EQ(SaveForm->Button1->ModalResult, 1);
    EXPECT_EQ(SaveForm->Button2->Caption(), "Не сохранять");
    // An answer of its own, not the Cancel that Esc and the close button give.
    EXPECT_EQ(SaveForm->Button2->ModalResult, ui::mrNo);
    EXPECT_FALSE(SaveForm->Button2->Cancel);
    EXPECT_EQ(SaveForm->GroupTitle->Caption(), " Сохранить как ");
    EXPECT_EQ(SaveForm->Button3->Caption(), "Сохранить как");
    EXPECT_EQ(SaveForm->Button3->ModalResult, 6);
    EXPECT_EQ(SaveForm->Edit1Label->Caption(), "Добавить к имени файла : ");
    EXPECT_EQ(SaveForm->Edit1->Text(), "%%%");
  });
  form_->CloseMaps->Click();
  EXPECT_TRUE(seen);
  EXPECT_EQ(Prompts(), 1u);
}

// "Закрыть" with a changed map: "Не сохранять" closes and leaves the file
// as it was, "Сохранить как" writes the map under its name with the suffix,
// names that file and leaves the map's own, "Сохранить" writes the file; a
// save that fails is reported and keeps the map open. Nothing changed: no
// question.
TEST_F(SavePromptTest, Answers) {
  ASSERT_EQ(Open({file_}), 1);
  form_->CloseMaps->Click();
  EXPECT_EQ(Project.Count, 0);
  EXPECT_TRUE(answers_.Questions().empty());

  OpenAndTouch();
  answers_.AnswerModal(kSaveAnswerDiscard);  // "Не сохранять"
  form_->CloseMaps->Click();
  EXPECT_EQ(Project.Count, 0);
  EXPECT_EQ(SavedAttr(file_), "");

  OpenAndTouch();
  answers_.AnswerModal(kSaveAnswerSaveAs, [](ui::Form&) { SaveForm->Edit1->SetText("_v2"); });
  form_->CloseMaps->Click();
  EXPECT_EQ(Project.Count, 0);
  EXPECT_EQ(SavedAttr(Path("m_v2.sf")), "5:edited/");
  EXPECT_EQ(SavedAttr(file_), "");

  OpenAndTouch();
  answers_.AnswerModal(kSaveAnswerSave);  // "Сохранить"
  form_->CloseMaps->Click();
  EXPECT_EQ(Project.Count, 0);
  EXPECT_EQ(SavedAttr(file_), "5:edited/");
  // Three prompts, and the message naming the file the suffix save wrote.
  ASSERT_EQ(answers_.Questions().size(), 4u);
  for (size_t i : {0u, 1u, 3u}) EXPECT_EQ(answers_.Questions()[i].caption, "Запись");
  EXPECT_EQ(answers_.Questions()[2].what, "message");
  EXPECT_EQ(answers_.Questions()[2].text, "Записан файл " + Path("m_v2.sf"));

  // A save that fails is reported and the map stays open with its edit.
  OpenAndTouch();
  answers_.AnswerModal(kSaveAnswerSaveAs, [](ui::Form&) { SaveForm->Edit1->SetText("/no/such/dir"); });
  form_->CloseMaps->Click();
  ASSERT_EQ(answers_.Questions().size(), 6u);
  EXPECT_EQ(answers_.Questions()[5].what, "message");
  EXPECT_NE(answers_.Questions()[5].text.find(file_), std::string::npos);
  EXPECT_EQ(Project.Count, 1);
  EXPECT_TRUE(Project.ElProject[1].SFFile->GetChanged());
}

// An interaction that lets the save prompt run its own modal loop, as on the
// person's screen, and closes it without an answer the way the person
// would: Esc in its suffix box, or its window's close button. Every other
// question is answered from the script.
class ClosesThePrompt : public ui::ScriptedInteraction {
 public:
  enum class How { Esc, CloseButton, Scripted };
  explicit ClosesThePrompt(How H) : how_(H) {}
  // The prompt's turn among the scripted questions: Cancel, as the seam
  // gives for a window closed without an answer.
  void Prompt() {
    if (how_ == How::Scripted) AnswerModal(ui::mrCancel);
  }
  int ShowModal(ui::Form& f) override {
    if (&f != SaveForm || how_ == How::Scripted) return ScriptedInteraction::ShowModal(f);
    ++prompts;
    ui::PostCall([this] {
      if (how_ == How::Esc)
        EXPECT_TRUE(ui::SendKey(*SaveForm->Edit1, ui::VK_ESCAPE));
      else
        SaveForm->Close();
    });
    return f.RunModal();
  }
  int prompts = 0;

 private:
  How how_;
};

// The prompt closed without one of its three answers discards nothing,
// whatever asked it: "Закрыть", the main window's close, a new list opened
// and "Новая карта" leave the map open with its unsaved edit, its work copy
// and its selection, its file as it was, and go no further.
TEST_F(SavePromptTest, APromptClosedWithoutAnAnswerDiscardsNothing) {
  const std::string other = WriteMap("other.sf", {Obj("10000000", '1', {{200, 200, 0}})}, TFrame{0, 0, 500, 500});
  const std::string saved = SavedAttr(file_);
  MakeWindow(NewMapForm);
  const struct {
    const char* What;
    std::function<void(ClosesThePrompt&)> Ask;
  } asks[] = {
      {"Закрыть",
       [this](ClosesThePrompt& s) {
         s.Prompt();
         form_->CloseMaps->Click();
       }},
      {"the main window's close",
       [this](ClosesThePrompt& s) {
         s.Prompt();
         bool can = true;
         form_->FormCloseQuery(can);
         EXPECT_FALSE(can);
       }},
      {"a new list",
       [&](ClosesThePrompt& s) {
         s.AnswerOpen({other});
         s.Prompt();
         form_->OpenMaps->Click();
       }},
      {"Новая карта",
       [&](ClosesThePrompt& s) {
         s.AnswerModal(ui::mrOk);  // the new map's window with its defaults
         s.AnswerSave(Path("new.sf"));
         s.Prompt();
         form_->NewMaps->Click();
         EXPECT_FALSE(sys::FileExists(Path("new.sf")));
       }},
  };
  for (const auto how : {ClosesThePrompt::How::Esc, ClosesThePrompt::How::CloseButton,
                         ClosesThePrompt::How::Scripted}) {
    for (const auto& a : asks) {
      SCOPED_TRACE(std::string(a.What) + " " + std::to_string(int(how)));
      OpenAndTouch();
      if (SelObjects->Count() == 0) {
        ASSERT_TRUE(AppendToSelection(1, 1));
      }
      ASSERT_EQ(SelObjects->Count(), 1);
      ClosesThePrompt s(how);
      a.Ask(s);
      if (how != ClosesThePrompt::How::Scripted) {
        EXPECT_EQ(s.prompts, 1);
      }
      EXPECT_EQ(s.Pending(), 0u);
      for (const auto& q : s.Questions()) EXPECT_NE(q.what, "message") << q.text;
      ASSERT_EQ(Project.Count, 1);
      EXPECT_EQ(Project.ElProject[1].FileName, file_);
      ISFFile* SF = Project.ElProject[1].SFFile;
      EXPECT_TRUE(SF->GetChanged());
      ASSERT_TRUE(SF->GetNumbObject(1));
      std::string attr;
      ASSERT_TRUE(GetAttribLineStr(SF, attr));
      EXPECT_EQ(attr, "5:edited/");
      EXPECT_TRUE(sys::FileExists(ChangeFileExt(file_, "$$$.sf")));
      EXPECT_EQ(SelObjects->Count(), 1);
      EXPECT_EQ(SavedAttr(file_), saved);
    }
  }
}

// A save under a suffix leaves the open map changed, since its own files
// lack the edit: the prompt of the union of the palette answered "Сохранить
// как" names the file written, the union takes the maps as they are open,
// and the exit's prompt still comes; "Сохранить" there puts the edit into
// the map's own files.
TEST_F(SavePromptTest, ASaveUnderASuffixLeavesTheMapChanged) {
  const std::string other = WriteMap("other.sf", {Obj("10000000", '1', {{200, 200, 0}})}, TFrame{0, 0, 500, 500});
  ASSERT_EQ(Open({file_, other}), 2);
  OpenAndTouch();
  answers_.AnswerSave(Path("u.sf"));
  answers_.AnswerModal(kSaveAnswerSaveAs, [](ui::Form&) { SaveForm->Edit1->SetText("_copy"); });
  ToolsForm->ToolButtonUnionMapsClick();
  EXPECT_EQ(answers_.Pending(), 0u);
  EXPECT_EQ(SavedAttr(Path("m_copy.sf")), "5:edited/");
  EXPECT_EQ(SavedAttr(file_), "");
  EXPECT_EQ(Asked("message", "Записан файл " + Path("m_copy.sf")), 1u);
  EXPECT_EQ(SavedAttr(Path("u.sf")), "5:edited/");
  ASSERT_EQ(Project.Count, 2);
  EXPECT_TRUE(Project.ElProject[1].SFFile->GetChanged());
  bool can = false;
  answers_.AnswerModal(kSaveAnswerSave);
  form_->FormCloseQuery(can);
  EXPECT_TRUE(can);
  EXPECT_EQ(Prompts(), 2u);
  EXPECT_EQ(SavedAttr(file_), "5:edited/");
  EXPECT_FALSE(Project.ElProject[1].SFFile->GetChanged());
}

// The main window's close asks once; a failed save refuses the close.
TEST_F(SavePromptTest, TheMainWindowsCloseAsksOnce) {
  OpenAndTouch();
  bool can = false;
  answers_.AnswerModal(kSaveAnswerDiscard);
  form_->FormCloseQuery(can);
  EXPECT_TRUE(can);
  EXPECT_EQ(Prompts(), 1u);
  answers_.AnswerModal(kSaveAnswerSaveAs, [](ui::Form&) { SaveForm->Edit1->SetText("/no/such/dir"); });
  form_->FormCloseQuery(can);
  EXPECT_FALSE(can);
  EXPECT_EQ(Prompts(), 2u);
}

// "Выйти" from the menu with the program's event loop running: the changed
// map is offered for saving once, declined, and the program ends.
TEST_F(SavePromptTest, ExitWithAChangedMapAsksOnce) {
  OpenAndTouch();
  ui::Application& app = uitest::App();
  ui::Form* main = app.MainForm();
  app.SetMainForm(form_);
  answers_.AnswerModal(kSaveAnswerDiscard);
  ui::PostCall([this] { form_->Exit1->Click(); });
  ui::Timer guard;  // ends the loop if the exit never does
  guard.SetInterval(10000);
  bool stuck = false;
  guard.OnTimer = [&] {
    stuck = true;
    guard.SetEnabled(false);
    app.Terminate();
  };
  app.Run();
  guard.SetEnabled(false);
  app.SetMainForm(main);
  EXPECT_FALSE(stuck);
  EXPECT_TRUE(app.Terminated());
  EXPECT_EQ(Prompts(), 1u);
  EXPECT_EQ(answers_.Questions().size(), 1u);
  EXPECT_EQ(SavedAttr(file_), "");
}

// Dark pixels (text, borders) inside a rectangle of the picture.
int DarkPixels(const gdi::Bitmap& b, int x0, int y0, int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h && y < b.Height(); ++y)
    for (int x = x0; x < x0 + w && x < b.Width(); ++x) {
      const gdi::Color c = b.Pixel(x, y);
      if ((c & 0xFF) < 96 && ((c >> 8) & 0xFF) < 96 && ((c >> 16) & 0xFF) < 96) ++n;
    }
  return n;
}

TEST_F(SavePromptTest, RenderedOffscreen) {
  OpenAndTouch();
  answers_.AnswerModal(kSaveAnswerDiscard, [](ui::Form&) {
    gdi::Bitmap shot;
    ASSERT_TRUE(SaveForm->RenderTo(shot));
    if (const char* out = std::getenv("LS_UI_SCREENSHOT")) {
      ASSERT_TRUE(shot.SaveToFile(out)) << out;
    }
    const int dy = shot.Height() - 177;  // a frame or caption above the client area
    ASSERT_GE(dy, 0);
    auto ink = [&](ui::Control* c, int ox = 0, int oy = 0) {
      return DarkPixels(shot, ox + c->Left(), dy + oy + c->Top(), c->Width(), c->Height());
    };
    const int gx = SaveForm->GroupBox1->Left(), gy = SaveForm->GroupBox1->Top();
    EXPECT_GT(ink(SaveForm->Label1), 20);
    EXPECT_GT(ink(SaveForm->Button1), 20);
    EXPECT_GT(ink(SaveForm->Button2), 20);
    EXPECT_GT(ink(SaveForm->Button3, gx, gy), 20);
    EXPECT_GT(ink(SaveForm->GroupTitle, gx, gy), 20);
    EXPECT_GT(ink(SaveForm->Edit1Label, gx, gy), 20);
    EXPECT_GT(ink(SaveForm->Edit1, gx, gy), 10);  // "%%%"
    // The edit box shows its text: blank it and the ink goes.
    const int withText = ink(SaveForm->Edit1, gx, gy);
    SaveForm->Edit1->SetText("");
    gdi::Bitmap blank;
    ASSERT_TRUE(SaveForm->RenderTo(blank));
    shot = std::move(blank);
    EXPECT_LT(ink(SaveForm->Edit1, gx, gy), withText);
  });
  form_->CloseMaps->Click();
  EXPECT_EQ(Prompts(), 1u);
}

}  // namespace
}  // namespace mwtest
