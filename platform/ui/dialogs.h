// The common dialogs (open, save, font, colour, folder) as the program's
// components use them. Execute asks through the Interaction seam, so tests
// answer them with a ScriptedInteraction and batch code without an
// Application gets "cancelled".
#pragma once
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/interaction.h"

namespace ui {

class OpenDialog {
 public:
  std::string Title;
  std::string Filter;  // "Внутренний|*.SF|All|*.*"
  int FilterIndex = 1;
  std::string InitialDir;
  std::string FileName;
  std::string DefaultExt;
  bool MultiSelect = false;
  std::vector<std::string> Files;  // after Execute
  // True when files were chosen: FileName is the first, Files all of them.
  [[nodiscard]] bool Execute();
};

class SaveDialog {
 public:
  std::string Title;
  std::string Filter;
  int FilterIndex = 1;
  std::string InitialDir;
  std::string FileName;
  std::string DefaultExt;
  bool OverwritePrompt = true;
  [[nodiscard]] bool Execute();
};

class FontDialog {
 public:
  gdi::Font Font;
  [[nodiscard]] bool Execute();
};

class ColorDialog {
 public:
  gdi::Color Color = gdi::clBlack;
  [[nodiscard]] bool Execute();
};

// The shell's folder picker: true with `folder` set when one was chosen.
[[nodiscard]] bool SelectDirectory(const std::string& caption, std::string& folder);

// Splits a filter "desc|pattern|desc|pattern" into its pairs.
std::vector<std::pair<std::string, std::string>> SplitFilter(const std::string& filter);
// Adds the extension when a name has none (the dialog's DefaultExt, or the
// first pattern's extension of the chosen filter).
std::string ApplyDefaultExt(const std::string& name, const std::string& defaultExt);

}  // namespace ui
