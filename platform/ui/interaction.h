// The one seam through which every modal question passes: message boxes,
// file dialogs and modal windows. The default asks the person when an
// application is running on a display; with none running (tests, batch code),
// or on the off-screen display, questions are recorded and answered with the
// default button (dialogs: cancelled). Tests install a scripted
// Interaction that answers from a queue and records what was asked.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace ui {

class Form;

// What a file dialog asks and, when it is answered, what was chosen.
struct FileRequest {
  std::string title;
  std::string filter;       // "description|*.ext;*.ex2|description|*.*"
  int filterIndex = 1;      // 1-based; the chosen one on return
  std::string initialDir;
  std::string fileName;     // proposed; the (first) chosen one on return
  std::string defaultExt;   // added to a typed name without extension
  bool multiSelect = false;
  bool overwritePrompt = false;
  std::vector<std::string> files;  // chosen (open with multi-select: all)
};

// Modal results, as the Windows toolkit numbers them.
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                   mrYes = 6, mrNo = 7, mrYesToAll = 12 };

enum class MsgKind { Error, Warning, Information, Confirmation };
// The button sets of the program's message boxes. OkNo is the "OK and No"
// box of the Windows toolkit's MessageDlg: a question whose refusal is an
// answer in its own right (not a cancel), as "Проводить интерполяцию?".
// YesNoDefaultNo: "Да" and "Нет" with "Нет" the default, for a question
// whose "Да" may cost the person's work if given in haste.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, OkNo, YesNoDefaultNo };

// The modal results a box with these buttons can give, its default first.
std::vector<int> ButtonResults(MsgButtons buttons);

// One question as it was asked (texts in Windows-1251).
struct Question {
  std::string what;  // "message", "open", "save", "modal", ...
  std::string text;
  std::string caption;
  int answer = mrNone;
};

class Interaction {
 public:
  virtual ~Interaction() = default;
  // Returns the modal result of the button chosen.
  virtual int MessageBox(const std::string& text, const std::string& caption, MsgKind kind, MsgButtons buttons) = 0;
  // A form shown modally; returns its modal result. The default runs the
  // form's modal loop when an Application runs; otherwise it records the
  // question (the form's caption) and answers Cancel.
  virtual int ShowModal(Form& form);
  // File, folder, colour and font dialogs: true when the person chose
  // (the request or value then holds the choice). Without an Application
  // the defaults record the question and answer "cancelled".
  [[nodiscard, gnu::warn_unused_result]] virtual bool OpenFile(FileRequest& request);
  [[nodiscard, gnu::warn_unused_result]] virtual bool SaveFile(FileRequest& request);
  [[nodiscard, gnu::warn_unused_result]] virtual bool SelectFolder(const std::string& caption, std::string& folder);
  [[nodiscard, gnu::warn_unused_result]] virtual bool ChooseColor(gdi::Color& color);
  [[nodiscard, gnu::warn_unused_result]] virtual bool ChooseFont(gdi::Font& font);
};

// An Interaction for tests: answers from a queue, in order, and records
// every question. A question whose kind does not match the next answer, or
// that finds the queue empty, gets the default answer (the default button;
// cancelled dialogs) and is recorded with `unanswered` set. Installed for
// its lifetime.
class ScriptedInteraction : public Interaction {
 public:
  ScriptedInteraction();
  ~ScriptedInteraction() override;

  void AnswerMessage(int modalResult);
  // `fill` runs on the form before the result is returned (to set what the
  // person would have typed).
  void AnswerModal(int modalResult, std::function<void(Form&)> fill = {});
  void AnswerOpen(std::vector<std::string> files, int filterIndex = 1);
  void AnswerSave(std::string file, int filterIndex = 1);
  void AnswerFolder(std::string folder);
  void AnswerColor(gdi::Color c);
  void AnswerFont(const gdi::Font& f);
  void CancelNext(std::string what);  // "open", "save", "folder", "color", "font", "modal"

  struct Asked : Question {
    MsgKind kind = MsgKind::Information;
    MsgButtons buttons = MsgButtons::Ok;
    bool unanswered = false;
    // False when the scripted answer is not one of the box's buttons (a
    // person could not have given it): a test answering "No" to an
    // OK/Cancel box sees this.
    bool offered = true;
    // A file dialog: the folder it opens in (empty: the toolkit's choice).
    std::string initialDir;
    // A message box: the caption the person sees (BoxCaption).
    std::string shownCaption;
  };
  const std::vector<Asked>& Questions() const { return asked_; }
  size_t Pending() const { return queue_.size(); }

  int MessageBox(const std::string& text, const std::string& caption, MsgKind kind, MsgButtons buttons) override;
  int ShowModal(Form& form) override;
  [[nodiscard, gnu::warn_unused_result]] bool OpenFile(FileRequest& request) override;
  [[nodiscard, gnu::warn_unused_result]] bool SaveFile(FileRequest& request) override;
  [[nodiscard, gnu::warn_unused_result]] bool SelectFolder(const std::string& caption, std::string& folder) override;
  [[nodiscard, gnu::warn_unused_result]] bool ChooseColor(gdi::Color& color) override;
  [[nodiscard, gnu::warn_unused_result]] bool ChooseFont(gdi::Font& font) override;

 private:
  struct Answer {
    std::string what;
    bool cancel = false;
    int result = 0;
    std::function<void(Form&)> fill;
    std::vector<std::string> files;
    int filterIndex = 1;
    gdi::Color color = 0;
    gdi::Font font;
  };
  [[nodiscard]] bool Take(const std::string& what, Answer& a);
  Asked& Record(const std::string& what, const std::string& text, const std::string& caption);
  std::deque<Answer> queue_;
  std::vector<Asked> asked_;
  Interaction* previous_;
};

// The Interaction in force (never null).
Interaction& CurrentInteraction();
// Installs an Interaction (null restores the default); returns the previous
// one installed, or null for the default.
Interaction* SetInteraction(Interaction* i);

// Questions recorded by the default Interaction while no application runs.
const std::vector<Question>& RecordedQuestions();
void ClearRecordedQuestions();

// The caption a message box shows for the one it is given: the program's
// name for none, and a Russian one for the English captions the Windows
// toolkit's message dialog gave by kind ("Error", "Warning",
// "Information", "Confirm"), so that a box never greets the person in
// English. Every other caption is shown as given.
std::string BoxCaption(const std::string& caption);
// The title a toolkit dialog shows for the one it is given: a Russian one
// for none (the toolkit's own would be English without its translations).
// What: "open", "save", "folder", "color", "font".
std::string DialogTitle(const std::string& what, const std::string& title);
// The program's name as its windows show it (the application's title;
// empty without an application).
std::string ProgramTitle();

// Shorthands over CurrentInteraction().
int MessageBox(const std::string& text, const std::string& caption = std::string(),
               MsgKind kind = MsgKind::Information, MsgButtons buttons = MsgButtons::Ok);
inline void ShowMessage(const std::string& text) { MessageBox(text); }

}  // namespace ui
