// TToolsForm "Инструменты редактирования": the editing-tool palette. Six
// tabs, each with one tool bar; a tool button only changes its own pressed
// state and raises ToolsChanged := 2 (the heartbeat's mode poll does the
// rest); a few buttons act at once (close a line, capture points, change
// code, buffer zone, new first point, union of maps, the rubber-band
// rectangles). Any listed tool can be copied onto the user tab, which the
// file "UserPanel.txt" of the Ini directory keeps between runs.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"

class TPolyPolyLineM;
class TPolyMetric;
class TBufZone;

// How a palette button behaves: a check button of its bar's group, a check
// button of its own, a push button, or a separator.
enum class TToolKind { Group, Check, Push, Separator };

// One button of bars 1 to 5 as the palette is made.
struct TToolDef {
  const char* Name;
  const char* Caption;
  const char* Hint;
  TToolKind Kind;
  bool Disabled;  // enabled by the edit code while a line is built
};
// Bars 1 to 5, in button order (the position from 1, separators included,
// is the button's number on its bar).
const std::vector<TToolDef>& ToolBarDefs(int32_t Bar);

// A palette button with its name and its place.
class TToolButton : public ui::ToolButton {
 public:
  TToolButton(ui::ToolBar* Bar, const TToolDef& Def);
  std::string Name;
  std::string Hint;
  TToolKind Kind;
};

class TToolsForm : public ui::Form {
 public:
  TToolsForm();
  ~TToolsForm() override;

  ui::PageControl* PageControl1;
  ui::ToolBar *ToolBarBase, *ToolBarSpes, *ToolBarHole, *ToolBarMap, *ToolBarRastr, *ToolBarUser;
  TToolButton *ToolButton4, *ToolButton5, *ToolButtonUserAdd, *ToolButtonUserClear;
  std::unique_ptr<TPolyPolyLineM> ToolsLine;
  std::unique_ptr<TBufZone> ToolsBufZone;

  // Bars 1 to 5 (null otherwise) and the user bar.
  ui::ToolBar* Bar(int32_t N) const;
  // A button of bars 1 to 5 or of the user bar by its name; null when none.
  TToolButton* Button(const std::string& Name) const;
  // Button Number (from 1) of bar N (1..5); null when there is none.
  TToolButton* BarButton(int32_t N, int32_t Number) const;
  // The copied buttons of the user tab, from left to right.
  std::vector<TToolButton*> UserButtons() const;

  void FormCreate();
  void FormDestroy();
  void FormActivate();
  void PageControl1Change();
  [[nodiscard]] bool LoadUserPanel(const std::string& FileName);
  [[nodiscard]] bool SaveUserPanel();
  bool AddUserButton(int32_t Bar, int32_t Number);
  [[nodiscard]] bool FindUserButton(const std::string& Name) const;
  [[nodiscard]] bool FindToolOfUserButton(const std::string& Name, int32_t& Bar, int32_t& Number) const;
  void ToolButtonUserClick(TToolButton* Sender);
  void ToolButtonCreateMouseUp(TToolButton* Sender, ui::MouseButton Button);
  void ToolButtonUserClearClick();
  void ToolButtonUserAddClick();

  void ToolButtonLockClick();
  void ToolButtonZaxvClick();
  void ToolButtonChangeCodeClick();
  void ToolButtonFirstPointClick();
  void ToolButtonUnionMapsClick();
  void ToolButtonCreateObjSpisClick();
  void ToolButtonBufZoneClick();
  // Every button of bars 1 to 5 released (or of all six with User).
  void ReleaseAll(bool User);

 private:
  TToolButton* MakeCopy(TToolButton* Source);
  // The options page a right or middle release over a button opens; -1
  // for none.
  int32_t OptionsPageOf(const std::string& Name) const;
  void ButtonMouseUp(TToolButton* B, ui::MouseButton Button);
  std::vector<TToolButton*> buttons_[6];  // bars 1..5 at 0..4
};
extern TToolsForm* ToolsForm;

// The texts of the palette.
inline constexpr const char* kLockTooFewText = " Количество точек менее 3. Операция невыполнима";
inline constexpr const char* kLockFailedText = "Не могу замкнуть линию";
inline constexpr const char* kUserPanelFile = "UserPanel.txt";

// The line of the view's common plane taken into map Nmap's own coordinates
// (forward through the view, back through the map's transform), as a
// committed line is; false, the line unchanged, when Nmap is not an open
// map or a transform cannot be inverted.
[[nodiscard]] bool PlaneLineToMap(TPolyMetric& Line, int32_t Nmap);
// Parses one "UserPanel.txt" line: two integers separated by white space.
[[nodiscard]] bool ParseUserPanelLine(const std::string& Line, int32_t& Bar, int32_t& Number);
