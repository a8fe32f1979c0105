// TSF_Form: the main window of the program. Its creation fixes the program's
// paths, registers the custom cursors, loads the main classification and
// publishes its parts; the heartbeat timer runs the start-up step on its
// first tick (styles, the maps of the command line or the last workspace)
// and afterwards redraws, shows a pass's growing picture and redraws after
// a resize. Closing guards against a running pass and writes the workspace.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/mapstore/ZClassification.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

extern bool FirstTick;
extern bool ClosingFlag;
extern bool ResizeRedrawPending;
extern int64_t ResizeMarkTime;

inline constexpr const char* kCloseDuringPassText = "Попытка выхода в процессе работы. Выйти ?";
inline constexpr int kCustomCursors = 11;

class ISFFile;

class TSF_Form : public ui::Form {
 public:
  TSF_Form();
  ~TSF_Form() override;

  ui::Panel* Panel1;
  ui::SpeedButton *ZoomIn, *ZoomOut, *MoveOut, *SpeedButtonDistance, *SBSetSelect, *SBFlowInfo, *InfoNew;
  ui::SpeedButton* SpeedButtonGen;
  ui::SpeedButton *sbSave, *sbUnDo, *sbReDo;
  ui::Panel* PanelDraw;
  ui::PaintBox* PaintBox;
  ui::ScrollBar* ScrollBarH;
  ui::ScrollBar* ScrollBarV;
  ui::StatusBar* StatusBar1;
  std::unique_ptr<ui::MainMenu> MainMenu1;
  // "Конвертировать в обменный" and "Конвертировать из обменного в SXF",
  // until the start-up step removes them.
  ui::MenuItem* N7 = nullptr;
  ui::MenuItem* R1 = nullptr;
  // The command buttons of the tool bar.
  ui::SpeedButton *Open, *Sloi, *VidButton, *FitIn, *OneButton, *SpeedButtonBack, *RepeatOut, *Find,
      *SpeedButtonTools, *SpeedButtonUtil, *SpeedButton5, *SpeedButtonCheck, *SpeedButton4, *SpeedButtonRemember,
      *SpeedButtonRestore, *SpeedButton6, *SpeedButtonPalette, *SpeedButton1;
  // The menus " &Файл ", " &Карта ", " &Растр ", " &Инструменты ",
  // " Классификатор ", " Опции " and their items.
  ui::MenuItem *OpenMaps, *ReadSXF, *AddMaps, *CloseMaps, *NewMaps, *SaveMaps, *N8, *XF1, *Exit1;
  ui::MenuItem *ZoomInMenu, *ZoomOutMenu, *MoveMenu, *N24, *PlaneMenu, *VidMenu, *ViewAllMenu, *ViewOneMenu,
      *BackMenu, *RepeatMenu, *FindMenu, *CopyMenu;
  ui::MenuItem *OpenRastr, *N18, *N11, *N12, *Pyramid, *N17, *CloseRastr, *ImportRastr, *IFF1, *CDiv, *N16;
  ui::MenuItem *Tools, *N14, *N13, *SpisokWindow, *N15, *N20, *N21, *N25, *N10;
  ui::OpenDialog OpenSFDialog, OpenDialogRastr, OpenClassifyDialog, OpenSXFDialog, OpenTXFDialog;
  ui::SaveDialog SaveSFDialog, SaveDialogBMP;
  ui::Timer TimerMig;
  TZClassification ZClassification1, ZClassification2, ZClassificationSpis;

  // The events, public so that tests drive them as the window does.
  void FormCreate();
  void FormCloseQuery(bool& CanClose);
  void FormClose();
  void FormDestroy();
  void TimerMigTimer();
  void FormResize();
  void PaintBoxPaint();
  void StartUp();
  void FormKeyDown(uint16_t& Key, ui::Shift Shift);
  void FormMouseWheel(ui::Shift Shift, int WheelDelta, int X, int Y, bool& Handled);
  void PaintBoxMouseLeave();
  // Makes the menus and the command buttons (after the mode buttons, from
  // tool-bar position X).
  void BuildCommands(int X);
  void OpenRastrClick();
  void CloseRastrClick();
  void ToolsClick();
  void N20Click();
  void N7Click();
  void R1Click();
  // The mode buttons (ZoomIn, ZoomOut, MoveOut, SpeedButtonDistance,
  // InfoNew, SBSetSelect, SBFlowInfo).
  void ZoomInClick();
  void ZoomButtonClick(ui::SpeedButton* B);
  void MoveOutClick();
  void SpeedButtonDistanceClick();
  void InfoNewClick();
  void SBSetSelectClick();
  void SBFlowInfoClick();

 private:
  void ScrollBarScroll(bool Vertical, ui::ScrollCode Code, int& Pos);
  void PaintBoxMouseDown(ui::MouseButton Button, ui::Shift Shift, int X, int Y);
  void PaintBoxMouseUp(ui::MouseButton Button, ui::Shift Shift, int X, int Y);
  void PaintBoxMouseMove(ui::Shift Shift, int X, int Y);
  // A close beneath a command that did not stop: the command's maps put
  // back; those that could not be (told), which are not to be saved.
  std::vector<ISFFile*> PutBackRunningCommand();
  bool CloseAfterPass = false;
  bool CloseAfterCommand = false;  // a close waits for a tool window's command
};
extern TSF_Form* SF_Form;

// The existing map files named on the command line; parameters split at
// blanks are joined back until one ends in "SF" or names a Spatial data
// set (".spatial", ".bspatial"; any letter case). Names keep the spelling
// given.
void ReadCommandLine(const std::vector<std::string>& Params, std::vector<std::string>& Names);
// Sets ExeDir, ExeName and IniDir from the executable's path (creating
// IniDir when missing).
void SetProgramPaths(const std::string& ExePath);
// Clears the classification and loads it from the file; a missing or
// malformed file leaves it empty, silently.
void LoadMainClassification(TZClassification& Classif, const std::string& FileName);
// Draws and registers the eleven cursors.
void RegisterMapCursors();
// The program's command-line parameters (set by the main block).
extern std::vector<std::string> CommandLineParams;
