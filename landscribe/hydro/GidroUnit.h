// The hydrography window and the hydrography work state.
//
// TGidroForm is made once at start-up and never shown by a command; its
// creation makes the work objects every hydrography routine borrows (the
// containers, chains, networks, triangulation, crossing finder, spatial
// index and progress sink below), its settings keep their defaults and are
// read by the routines, and its status bar is where every routine writes
// its progress and result texts. The routines run the message loop between
// objects while they change the shared work state, so the commands that
// start them go through RunHydroCommand, which refuses a second command
// while one runs and turns an error that escapes a routine into a message
// box.
//
// The other units of the hydrography: HydroGroups.h (the network),
// LinkJoints.h (joints between links), ViewForm.h (the debugging viewer),
// HeightSources.h (heights of water bodies and rivers); the simple chains
// are in landscribe/relief/chains/LinkChains.h.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "landscribe/hydro/HeightSources.h"
#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/hydro/LinkJoints.h"
#include "landscribe/hydro/ViewForm.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/ListsMatrices.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/relief/chains/LinkChains.h"
#include "platform/ui/controls.h"

class TMapGuard;
class TSpisok;
class TTriangle;
class TIntersect;
class TSpatInd;
class TPolyMetric;
class ITransformedRaster;

namespace GidroUnit {

// The hydrography's progress sink (handed to the triangulation): as the
// program's sink (bounds fixed at 0 and 100, StepIt does nothing, the stop
// flag kept), but each position is shown as "Триангуляция N%" in the
// hydrography status bar instead of the shared progress window. The work
// state holds one reference and frees it.
class TProgress : public ::TProgress {
 public:
  int32_t GetPosition() override { return fPos; }
  void SetPosition(const int32_t Value) override;

 private:
  int32_t fPos = 0;
};

}  // namespace GidroUnit

// The hydrography window. Control names are those the routines and the
// tools read; texts are edited as strings and converted when read.
class TGidroForm : public ui::Form {
 public:
  // Makes the controls and the work state (FormCreate).
  TGidroForm();
  // Frees the work state (FormDestroy).
  ~TGidroForm() override;

  // " Eps-окрестность ": Eps in metres.
  ui::Edit* Edit2;
  // " Отбор рек ": the river mask.
  ui::Edit* Edit1;
  // The first " Отбор озер и вдхр. " group (read by no routine).
  ui::Edit *Edit5, *Edit3, *Edit4;
  ui::CheckBox* CheckBox2;
  // The second " Отбор озер и вдхр. " group: lakes, reservoirs (disabled),
  // form factor and "Остальные" (both disabled).
  ui::Edit *Edit9, *Edit7, *Edit8;
  ui::CheckBox* CheckBox5;
  // " Отбор морей ": sea mask and "Присвоить высоту = 0".
  ui::Edit* Edit6;
  ui::CheckBox* CheckBox3;
  // " Отбор  ": mask and form factor of the contour adjacency.
  ui::Edit *Edit10, *Edit11;
  // " Пометить ": form factor.
  ui::Edit* Edit12;
  ui::Edit* Edit13;  // "Характерист. расстояние = ", metres
  ui::Edit* Edit14;  // raster step of the preliminary DEM, metres
  ui::RadioGroup* RadioGroup1;  // " Деление больших групп "
  ui::CheckBox* CheckBox4;  // "C отладкой "
  ui::CheckBox* CheckBox7;  // "Принудительная триангуляция и растеризация"
  ui::CheckBox* CheckBox9;  // "Расчитывать истоки"
  ui::CheckBox* CheckBox6;  // "Быстрая запись точек"
  ui::CheckBox* CheckBox1;  // "Прервать после площ. объектов"
  ui::CheckBox* CheckBox8;  // point export

  // One button per step; the tools wire their clicks.
  ui::BitBtn* BitBtn1;  // "Монотонность отдельных рек"
  ui::Button* Button13;  // "Анализ петель в цепочках рек"
  ui::Button* Button16;  // "Выборка площ. гидр. с примыкающими гориз."
  ui::Button *Button17, *Button18, *Button19, *Button20, *Button21, *Button22, *Button23, *Button24, *Button25,
      *Button26, *Button27, *Button28, *Button1, *Button3, *Button5;
  ui::SpeedButton* SpeedButton1;  // "Монотонность по Contours"
  ui::BitBtn* BitBtn2;            // "Выход": closes the window
  ui::StatusBar* StatusBar1;      // one simple panel
  ui::MainMenu* MainMenu1;        // "File" with "Exit" (no action)

  void BitBtn2Click() { Close(); }
  // Heights of compact water bodies of the " Отбор  " mask on the work map
  // from the contours crossing their shore (Eps 1, the group's form
  // factor, 0.5 when it is not a number).
  void Button16Click();

 private:
  ui::Label* AddLabel(ui::WinControl* Parent, std::string_view Text, int X, int Y, int W);
  ui::Edit* AddEdit(ui::WinControl* Parent, std::string_view Text, int X, int Y, int W);
  ui::Panel* AddGroup(std::string_view Title, int X, int Y, int W, int H);
};

extern TGidroForm* GidroForm;

// The work objects, made by TGidroForm and freed with it.
extern TIntCont* HydroCodeList;        // distinct object codes of a localisation
extern TIntCont* HydroObjList;         // record numbers of selected objects
extern TIntCont* HydroKnownAreaList;   // seas and areal water bodies with a height
extern TDoubleIntCont* WaterEdgeHeights;    // marks: (record number, height)
extern TDoubleDoubleCont* WaterEdgePoints;  // their points
extern TArrGroupLink* HydroChains;     // the simple river chains
extern TGroupLink* AreaOutlines;       // outlines of areal water bodies
extern TSpisok* HydroDebugList;        // error points and loop reports ("otl.spi")
extern void* HydroPointIndex;          // int64-keyed index: points already reported
extern TTriangle* HydroWorkTin;        // triangulation of the preliminary DEM
extern ITransformedRaster* HydroDem;   // the preliminary DEM once opened, or none
extern TIntersect* HydroIntersect;
extern TSpatInd* HydroSpatInd;
extern TPolyMetric* HydroWorkMetric;   // metric of the object in hand
extern TPolyMetric* HydroWorkMetric2;
extern TGroupLinkExt* HydroWorkGroup;  // group under construction
extern GidroUnit::TProgress* HydroProgress;

// The work containers of the network stages (selection to writing) that
// outlive one routine: the opposite-bank pairs and the two networks the
// bank transfer builds.
struct THydroStageWork {
  TInfEqCoast EqCoast;
  std::array<TArrGroupLinkExt, 2> Networks;
  // The track-forming settings.
  bool TrackFlag = false;
  int32_t TrackLimit = 100000;
};
extern THydroStageWork* HydroStageWork;

// Holds the preliminary DEM; the one held before is released.
void SetHydroDem(ITransformedRaster* Dem);

// Empties every work object, the program-wide network and group under
// construction, and releases the preliminary DEM. Harmless when repeated
// and without the window.
void ClearHydroWork();

// Writes Text into the hydrography status bar (nothing without the window)
// and processes pending window messages.
void HydroStatus(const std::string& Text);
// What the status bar shows; empty without the window.
std::string HydroStatusText();
// Processes pending window messages (once per object of a long loop).
void HydroPumpMessages();
// Tells the person that Failed objects of the map did not get the height
// written to them (nothing when Failed is 0).
void HydroHeightsUnwritten(int32_t Failed, const std::string& MapName);
// While one lives, the heights a step could not write are noted as a
// failure of the map (File) in the guard of the run instead of told: the
// guard puts the maps back and tells the failure once, naming the map.
class THydroUnwrittenCount {
 public:
  THydroUnwrittenCount(TMapGuard& Guard, std::string File);
  ~THydroUnwrittenCount();
  THydroUnwrittenCount(const THydroUnwrittenCount&) = delete;
  THydroUnwrittenCount& operator=(const THydroUnwrittenCount&) = delete;
  void Add(int32_t N);

 private:
  TMapGuard& fGuard;
  std::string fFile;
  THydroUnwrittenCount* fOuter;
};

// True while a hydrography command runs.
[[nodiscard]] bool HydroWorkBusy();
// Runs a hydrography command: false, and nothing run, while another one
// runs (the buttons of the hydrography and utilities windows start their
// routines through it). An exception that escapes the command (a height
// that is not a number) is shown in a message box; what the command
// changed before stays. True when the command ran.
[[nodiscard]] bool RunHydroCommand(const std::function<void()>& Command);
// A button's click on a hydrography command: RunHydroCommand, whose refusal
// of a click made while another run pumps messages is what the click is
// meant to get (the running command goes on and its status texts show it
// at work), so nothing more is done about it. A click while a command of
// another tool window runs is refused with kCommandBusyText.
void ClickHydroCommand(const std::function<void()>& Command);

// Settings of the window as the routines read them, with the window's
// defaults when it does not exist or a text is not a number.
double HydroEpsSetting();            // Edit2, metres
std::string HydroRiverMask();        // Edit1
std::string HydroLakeMask();         // Edit9
std::string HydroReservoirMask();    // Edit7
std::string HydroSeaMask();          // Edit6
[[nodiscard]] bool HydroAssignSeaZero();           // CheckBox3
