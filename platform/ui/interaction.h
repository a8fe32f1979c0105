// The one seam through which every modal question passes: message boxes,
// file dialogs and modal windows. The default asks the person when an
// application is running; with none running (tests, batch code) questions are
// recorded and answered with the default button. Tests install a scripted
// Interaction that answers from a queue and records what was asked.
#pragma once
#include <string>
#include <vector>

namespace ui {

// Modal results, as the Windows toolkit numbers them.
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                   mrYes = 6, mrNo = 7, mrYesToAll = 12 };

enum class MsgKind { Error, Warning, Information, Confirmation };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };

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
};

// The Interaction in force (never null).
Interaction& CurrentInteraction();
// Installs an Interaction (null restores the default); returns the previous
// one installed, or null for the default.
Interaction* SetInteraction(Interaction* i);

// Questions recorded by the default Interaction while no application runs.
const std::vector<Question>& RecordedQuestions();
void ClearRecordedQuestions();

// Shorthands over CurrentInteraction().
int MessageBox(const std::string& text, const std::string& caption = std::string(),
               MsgKind kind = MsgKind::Information, MsgButtons buttons = MsgButtons::Ok);
inline void ShowMessage(const std::string& text) { MessageBox(text); }

}  // namespace ui
