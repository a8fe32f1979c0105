// The common dialogs (open, save, font, colour, folder) as the program's
// components use them. Execute asks through the Interaction seam, so tests
// answer them with a ScriptedInteraction and batch code without an
// Application gets "cancelled".
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/interaction.h"

namespace ui {

// Open and save dialogs whose InitialDir is left empty open where the person
// last was for that kind of file (see DialogFolderFor below), and remember
// the folder of the file chosen.
class OpenDialog {
 public:
  std::string Title;
  std::string Filter;  // "Внутренний|*.SF|All|*.*"
  int FilterIndex = 1;
  std::string InitialDir;  // empty: where the last such file was chosen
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

// Where the open and save dialogs open. Each dialog opens in the folder of
// the last file chosen in a dialog for the same kind of file (the first
// pattern of its filter, "*.sf", "*.raster": the map dialogs share one
// folder, the raster dialogs another), as long as that folder exists. A
// kind never chosen yet opens in the start folder the program names (the
// folder of its first open map), else in the folder of the last file chosen
// in any dialog; with none of these the toolkit's own choice stands. The
// program keeps the remembered folders from one start to the next
// (RememberedDialogFolders, RestoreDialogFolders).
struct DialogFolder {
  std::string kind;    // the first pattern of the filter, lower case
  std::string folder;  // without a trailing separator
};
// The start folder's source; an empty result, or none set, means none.
void SetDialogStartFolder(std::function<std::string()> Source);
// The kind of file a filter is for.
std::string DialogKindOf(const std::string& filter);
// The folder a dialog with this filter opens in (empty: the toolkit's).
std::string DialogFolderFor(const std::string& filter);
// Notes the folder of a file chosen in a dialog with this filter (a name
// without a folder notes nothing).
void RememberDialogFile(const std::string& filter, const std::string& file);
// The remembered folders, the one chosen longest ago first.
std::vector<DialogFolder> RememberedDialogFolders();
// Replaces the remembered folders (in that order).
void RestoreDialogFolders(std::vector<DialogFolder> folders);

// Splits a filter "desc|pattern|desc|pattern" into its pairs.
std::vector<std::pair<std::string, std::string>> SplitFilter(const std::string& filter);
// Adds the extension when a name has none (the dialog's DefaultExt, or the
// first pattern's extension of the chosen filter).
std::string ApplyDefaultExt(const std::string& name, const std::string& defaultExt);

}  // namespace ui
