// The attribute view: while the main window's attribute button is down, the
// heartbeat finds the object whose outline passes nearest to the cursor and
// lists its attributes in a small window that may follow the mouse. The
// outlines of every object of every open map (those the code mask takes,
// densified to the sensitivity) are filed once in the shared point index
// SpatIndex, in the common plane of the view, under the key of their object.
//
// The key of an object is map x 10,000,000 + record for records below
// 10,000,000 (record 1234 of map 3 is 30001234). It is 64 bits wide and
// carries the multiples of 10,000,000 of larger records above the map
// slots, so every slot and every record decodes back to itself.
#pragma once
#include <cstdint>

#include "platform/ui/controls.h"

extern bool FlowIndexStale;    // the index must be rebuilt before the view is used
// The index of the maps that were open is let go and marked for rebuilding
// (a new map set is opened).
void DropFlowIndex();
// Project slots A and B traded places (the maps reordered in the
// visibility window): the index's keys follow their maps, so that every
// outline still names its own object, and the object last shown is
// forgotten, so that the next step lists it anew.
void ExchangeFlowMaps(int32_t A, int32_t B);
extern bool FlowPrepareAbort;  // "Прервать" was pressed during the preparation
// The cursor position the view last handled and the record it last showed
// (0 for none).
extern int32_t FlowLastX, FlowLastY;
extern int32_t FlowLastRecord;

constexpr int64_t kFlowKeyMapStep = 10000000;
// The key of record Record (1 and more) of map slot Map (1 and more).
int64_t FlowKey(int32_t Map, int32_t Record);
// False for a key no map and record give.
[[nodiscard]] bool DecodeFlowKey(int64_t Key, int32_t& Map, int32_t& Record);

// The attribute window: one line per attribute of the object found.
class TFlowForm : public ui::Form {
 public:
  TFlowForm();
  ui::ListBox* ListBox1;

  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormClose();
};
extern TFlowForm* FlowForm;

// "Подготовка ...", shown while the index is built.
class TPrepareFlowAttrForm : public ui::Form {
 public:
  TPrepareFlowAttrForm();
  ui::Label* Label1;
  ui::Button* Button1;  // "Прервать"
  ui::StatusBar* StatusBar1;

  void FormCreate();
  void Button1Click();
};
extern TPrepareFlowAttrForm* PrepareFlowAttrForm;

// Made by the main block among its windows, freed at exit.
void CreateFlowForms();
void FreeFlowForms();

// Files the outlines of every open map into SpatIndex; true when it holds
// points. With no map, when "Прервать" is pressed or when nothing matches
// the code mask, the index is left empty (false).
[[nodiscard]] bool PrepareFlowIndex();
// Whether an index is built (the heartbeat's view has nothing to look up
// otherwise).
[[nodiscard]] bool FlowIndexReady();
// The indexed outline point nearest to plane point (X, Y) when one lies
// within Reach of it (a farther one may be given); 0 for none.
int32_t NearestFlowPoint(double X, double Y, double Reach);
// The object of indexed point number Point.
[[nodiscard]] bool FlowPointObject(int32_t Point, int32_t& Map, int32_t& Record);
// The object whose indexed outline point is nearest to screen point (X, Y),
// when that point lies within FlowCaptureZone pixels of it in x and in y.
[[nodiscard]] bool FindFlowObject(int32_t X, int32_t Y, int32_t& Map, int32_t& Record);

// The heartbeat's attribute-view step, while FlowInfoMode is set: on a
// cursor move, the object under the cursor is found, highlighted and its
// attributes listed. True when the step ended the tick (no index, nothing
// under the cursor, the same record again, an object that cannot be read):
// the pending copy waits for a later tick then.
[[nodiscard]] bool FlowInfoTick();
