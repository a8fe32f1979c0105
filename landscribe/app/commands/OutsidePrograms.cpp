/*
 * Resolves a program name to an existing file, splits the argument into words and launches the two
 * together; either failure shows a message and returns false.
 */
#include "landscribe/app/commands/OutsidePrograms.h"

#include <vector>

#include "landscribe/mapstore/Workspace.h"
#include "platform/sys/path.h"
#include "platform/sys/process.h"
#include "platform/ui/interaction.h"

namespace {

std::string Trimmed(std::string S) {
  while (!S.empty() && S.back() == ' ') S.pop_back();
  return S;
}

// The program in the program directory, as named or without ".exe".
std::string LocateProgram(const std::string& Name) {
  // The name constants end in a blank, so "control.exe " must become "control.exe" before the file
  // test and the suffix comparison. No separator is added here, so ExeDir has to end with one.
  const std::string path = ExeDir + Trimmed(Name);
  if (sys::FileExists(path)) return path;
  const std::string ext = ".exe";
  // The size test comes first because the unsigned subtraction would wrap on a shorter path.
  if (path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0) {
    const std::string bare = path.substr(0, path.size() - ext.size());
    if (sys::FileExists(bare)) return bare;
  }
  return std::string();
}

}  // namespace

std::string OutsideCommandLine(const std::string& Name, const std::string& Argument) {
  return ExeDir + Name + Argument;
}

bool StartOutsideProgram(const std::string& Name, const std::string& Argument) {
  const std::string path = LocateProgram(Name);
  if (path.empty()) {
    ui::MessageBox(kNoProgramText + OutsideCommandLine(Trimmed(Name)), "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  // The path stays one element, so blanks in the directory cannot split it; only the argument is
  // split.
  std::vector<std::string> argv{path};
  for (const std::string& a : sys::SplitCommandLine(Argument)) argv.push_back(a);
  if (!sys::RunProcess(argv, "", false).started) {
    ui::MessageBox(kNoProgramText + path, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  return true;
}
