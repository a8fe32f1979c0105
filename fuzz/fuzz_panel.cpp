// The user tool panel's lines ("  2  4": a bar and a button), read by the
// tool window's loader line by line.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/mapwindow/tools/ToolsForm.h"

std::vector<std::string> fuzz::Seeds() { return {"  2  4\r\n  1  1\r\n  3  8\r\n", "5 1\n0 3\n2\n-1 -1\n 2 99999999999\n"}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string line;
  volatile uint32_t sum = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n' && text[i] != '\r') {
      line += text[i];
      continue;
    }
    int32_t bar = 0, number = 0;
    if (ParseUserPanelLine(line, bar, number)) sum = sum + uint32_t(bar) + uint32_t(number);
    line.clear();
  }
  return 0;
}
