// The attribute view of the object under the cursor: its window, the index
// of object outlines it searches, and the heartbeat's step.
#pragma once
#include "platform/ui/controls.h"

// The window that follows the cursor with the attributes of the object
// under it.
class TFlowForm : public ui::Form {
 public:
  TFlowForm();
};
// The progress window of the index preparation.
class TPrepareFlowAttrForm : public ui::Form {
 public:
  TPrepareFlowAttrForm();
};
extern TFlowForm* FlowForm;
extern TPrepareFlowAttrForm* PrepareFlowAttrForm;
// The index must be rebuilt before the attribute view is switched on.
extern bool FlowIndexStale;
// Builds the index; false when it failed or was stopped.
bool PrepareFlowIndex();
// The heartbeat's attribute-view step; true when it ended the tick early.
bool FlowInfoTick();
