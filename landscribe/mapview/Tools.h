// The tool modes of the map window. Buttons never act on the map: a mode
// button of the main window or a tool button of the editing-tool palette
// changes its own pressed state and raises ToolsChanged; the heartbeat then
// calls PollToolModes, which releases the other group's buttons, latches
// every button's pressed state into its mode flag, derives the umbrella
// modes (CreateMode: a line is built point by point; RedMode: a picked
// object is edited), enables the palette's lock and capture buttons and
// picks the map surface's cursor. The mouse, key and timer handlers read
// the flags.
#pragma once
#include <cstdint>

namespace ui {
class SpeedButton;
class Form;
}  // namespace ui

// 0 nothing to do; 1 a main-window mode button was pressed (the palette's
// buttons are released); 2 a palette button (or a colour-picking button of
// the colour-separation window) was pressed (the main window's mode buttons
// are released). 1 at start, so that the first poll latches ZoomIn.
extern int32_t ToolsChanged;

// Latched from the main window's mode buttons.
extern bool PanMode, ZoomInMode, ZoomOutMode, DistanceMode, InfoMode, SelectMode, FlowInfoMode;
// Latched from the palette's tool buttons.
extern bool CreateMode, CreateByListMode, DelMode, CreateHoleMode, DeleteHoleMode, RedMode, EditHoleMode,
    SdvigPointMode, CutMode, CopyPending, MoveMode, ShiftHoleMode, HouseMode, RectMode, CreateObjInHoleMode,
    ChangeContourMode, CutHoleMode, SaveOneObjMode, ReversMode, UnionMode, CutSqMode, UrezMode, UrezDEMMode,
    HeightPointMode, IzolineMode, SlaveLineMode, ProfilObjMode, DelGroupMode, CircleMode, HoleUnderObjMode,
    HydroLinkMode, BrushRastrMode, ClearRastrMode;
// Set elsewhere, read or cleared here: selection inside a drawn polygon;
// the colour-separation window's picking modes; the one-shot rectangles of
// the palette (cut the maps, punch a hole, cut the raster).
extern bool SelectInAreaMode;
extern bool CDivPickMain, CDivPickExp, CDivPickEros, CDivPickPal;
extern bool CutMapMode, HoleMapMode, RastrCutMode;
// The edit state (not latched from buttons): a line is being created; an
// object or hole is picked for editing; points are being inserted.
extern bool CreatingLine, VertexCaptureOn, InsertPointsOn;

extern bool FlowInfoModeWas;      // FlowInfoMode at the previous poll
extern bool ShowMainFormRequest;  // bring the main window back to the front
extern int32_t MainCursor;        // cursor number of the map surface

// The attribute-view button of the main window (SBFlowInfo), for windows
// that do not know the main window's class.
extern ui::SpeedButton* FlowInfoButton;
// The main window's mouse-mode buttons in the order of the modes PanMode,
// ZoomInMode, ZoomOutMode, DistanceMode, InfoMode, SelectMode, FlowInfoMode
// (MoveOut, ZoomIn, ZoomOut, SpeedButtonDistance, InfoNew, SBSetSelect,
// SBFlowInfo), set by the main window and cleared when it goes.
extern ui::SpeedButton* MainModeButtons[7];
// The main window's save, undo and redo buttons, likewise.
extern ui::SpeedButton* SaveButton;
extern ui::SpeedButton* UndoButton;
extern ui::SpeedButton* RedoButton;


// The colour-separation window's four picking buttons (SpeedButton1,
// SpeedButton33, SpeedButton34, SpeedButton8), set by that window; the
// release of the palette's tools releases them too.
extern ui::SpeedButton* CDivPickButtons[4];
// The window of the list of objects to create, set by that window; hidden
// when the create-by-list mode ends.
extern ui::Form* CreateObjSpisWindow;

// The heartbeat's mode poll.
void PollToolModes();
// A main-window mode was chosen: every palette button is released, a line
// being created is committed, an edited one written back.
void ReleaseToolButtons();
// A palette tool was chosen: the main window's mode buttons are released.
void ReleaseMainModeButtons();
