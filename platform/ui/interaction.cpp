#include "platform/ui/interaction.h"

namespace ui {
namespace {

std::vector<Question>& Recorded() {
  static std::vector<Question> q;
  return q;
}

int DefaultAnswer(MsgButtons b) {
  switch (b) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel: return mrOk;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return mrYes;
  }
  return mrOk;
}

// Without a running application nobody can be asked: the question is
// recorded and the default button taken.
class Recording : public Interaction {
 public:
  int MessageBox(const std::string& text, const std::string& caption, MsgKind, MsgButtons buttons) override {
    int a = DefaultAnswer(buttons);
    Recorded().push_back({"message", text, caption, a});
    return a;
  }
};

Recording g_recording;
Interaction* g_installed = nullptr;

}  // namespace

Interaction& CurrentInteraction() { return g_installed ? *g_installed : g_recording; }

Interaction* SetInteraction(Interaction* i) {
  Interaction* old = g_installed;
  g_installed = i;
  return old;
}

const std::vector<Question>& RecordedQuestions() { return Recorded(); }
void ClearRecordedQuestions() { Recorded().clear(); }

int MessageBox(const std::string& text, const std::string& caption, MsgKind kind, MsgButtons buttons) {
  return CurrentInteraction().MessageBox(text, caption, kind, buttons);
}

}  // namespace ui
