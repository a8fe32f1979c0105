// Stands in for the attribute view until it is built: the index is always
// ready and empty, the tick's step does nothing.
#include "landscribe/mapwindow/flow/FlowInfo.h"

TFlowForm* FlowForm = nullptr;
TPrepareFlowAttrForm* PrepareFlowAttrForm = nullptr;
bool FlowIndexStale = true;

TFlowForm::TFlowForm() { SetCaption("Атрибуты"); }
TPrepareFlowAttrForm::TPrepareFlowAttrForm() { SetCaption("Подготовка ..."); }

bool PrepareFlowIndex() {
  FlowIndexStale = false;
  return true;
}

bool FlowInfoTick() { return false; }
