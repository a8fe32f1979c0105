// The key summary ("Hot_Keys.txt", by its bare name from the current
// directory), read into the summary window's list as the window does.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/mapview/dialogs/SmallDialogs.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

THotKeysForm& Form() {
  static THotKeysForm* form = [] {
    const std::string p = fuzz::Path("x");
    if (chdir(p.substr(0, p.size() - 2).c_str()) != 0) std::abort();
    return new THotKeysForm;
  }();
  return *form;
}

}  // namespace

std::vector<std::string> fuzz::Seeds() {
  return {"F1 - help\r\nG - generalisation\r\n\r\nH - maps\n", "Ctrl+Z - отменить\n\rC - координаты\r\rz",
          std::string("A\0B\r\n", 5)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  THotKeysForm& form = Form();
  fuzz::Put(kHotKeysFile, data, size);
  form.LoadKeys();
  if (!HotKeysLoaded) std::abort();  // the file is there
  volatile size_t n = 0;
  for (int i = 0; i < form.ListBox1->Count(); ++i) n = n + form.ListBox1->Item(i).size();
  ui::ClearRecordedQuestions();
  // Without an event loop the toolkit's posted events would pile up.
  ui::ProcessMessages();
  return 0;
}
