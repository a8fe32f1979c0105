// The user tool panel's file ("UserPanel.txt") loaded whole by the tool
// window, as at start-up: every line that names a tool puts its copy on the
// user tab. What was loaded is saved and loaded again into a clear tab and
// must come back the same.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/mapstore/Workspace.h"
#include "landscribe/mapview/tools/ToolsForm.h"
#include "platform/sys/file.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

TToolsForm& Form() {
  static TToolsForm* form = [] {
    const std::string p = fuzz::Path("x");
    IniDir = p.substr(0, p.size() - 2);
    return new TToolsForm;
  }();
  return *form;
}

std::vector<std::string> Names() {
  std::vector<std::string> r;
  for (TToolButton* b : Form().UserButtons()) r.push_back(b->Name);
  return r;
}

}  // namespace

std::vector<std::string> fuzz::Seeds() {
  std::vector<std::string> out;
  const int32_t picks[][2] = {{2, 4}, {1, 1}, {3, 8}, {4, 2}, {5, 3}, {1, 15}};
  for (size_t n : {size_t(1), size_t(3), size_t(6)}) {
    Form().ToolButtonUserClearClick();
    for (size_t k = 0; k < n; ++k) Form().AddUserButton(picks[k][0], picks[k][1]);
    std::string text;
    if (Form().SaveUserPanel() && sys::ReadWholeFile(IniDir + "/" + kUserPanelFile, text)) out.push_back(text);
  }
  out.push_back("abc\r\n  2\r\n\r\n  9  1\r\n  0  1\r\n  1  99\r\n  1  7\r\n  2  -1\r\n  2  4\nx 1\r\n 99999999999  1\r\n\t3\t2");
  Form().ToolButtonUserClearClick();
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TToolsForm& form = Form();
  const std::string file = fuzz::Path("in.txt");
  fuzz::Put(file, data, size);
  form.ToolButtonUserClearClick();
  if (!form.LoadUserPanel(file)) std::abort();  // the file is there
  const std::vector<std::string> loaded = Names();
  if (!form.SaveUserPanel()) std::abort();
  form.ToolButtonUserClearClick();
  if (!form.LoadUserPanel(IniDir + "/" + kUserPanelFile) || Names() != loaded) std::abort();
  form.ToolButtonUserClearClick();
  ui::ClearRecordedQuestions();
  // Without an event loop the toolkit's posted events would pile up.
  ui::ProcessMessages();
  return 0;
}
