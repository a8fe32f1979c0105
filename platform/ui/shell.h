// Opening a file with the program the desktop associates with its kind (the
// shell's "open" verb). Where nobody could see the program (no running
// application, or the off-screen display of tests) the request is only
// recorded.
#pragma once
#include <string>
#include <vector>

namespace ui {

// FileName in Windows-1251. Returns at once; the program runs by itself.
void ShellOpenFile(const std::string& FileName);
// The requests recorded instead of opened, oldest first.
const std::vector<std::string>& RecordedShellOpens();
void ClearRecordedShellOpens();

}  // namespace ui
