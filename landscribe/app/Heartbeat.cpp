#include "landscribe/app/Heartbeat.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "landscribe/kernel/MessagePump.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/UnDo.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/tools/ToolsForm.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"

int64_t LastSaveCheckTime = 0;
int64_t LastAutosaveTime = 0;
bool AutosaveBusy = false;
bool HeldKeyPending = false;
uint16_t HeldKey = 0;
ui::Shift HeldShift = 0;

namespace {
constexpr int64_t kSaveCheckPeriod = 500;
constexpr int64_t kMsPerMinute = 60000;

void EmptyUndoStore() {
  if (MapUnDo != nullptr) MapUnDo->Clear();
  if (UndoButton != nullptr) UndoButton->SetEnabled(false);
  if (RedoButton != nullptr) RedoButton->SetEnabled(false);
}
}  // namespace

bool AnyMapChanged() {
  for (int32_t i = 1; i <= Project.Count; ++i)
    if (ISFFile* sf = Project.ElProject[i].SFFile; sf != nullptr && sf->GetChanged()) return true;
  return false;
}

void RefreshSaveState() {
  if (MainClock - LastSaveCheckTime < kSaveCheckPeriod) return;
  LastSaveCheckTime = MainClock;
  if (SaveButton != nullptr) SaveButton->SetEnabled(AnyMapChanged());
  for (int32_t i = 1; i <= Project.Count; ++i) {
    TElProject& el = Project.ElProject[i];
    if (el.SFFile == nullptr || !el.SFFileOpen || !el.SFFile->GetChangedGab()) continue;
    // A header that could not be read keeps the extent flag up, so the next check tries again.
    if (!el.SFFile->GetSFHdr(el.BaseSF)) continue;
    el.SFFile->ResetChangedGab();
  }
}

bool EditInProgress() { return (RedMode && VertexCaptureOn) || (CreateMode && CreatingLine); }

void AutosaveStep() {
  // A period the options could not refuse (set in code) still counts at
  // least a minute, so the question never comes at every tick.
  const int64_t period = int64_t(std::max<int32_t>(AutoSavePeriod, 1)) * kMsPerMinute;
  // Nor while a command of a tool window runs beneath the heartbeat, or an
  // edit of the map window waits for the person in one of its dialogs: a
  // save would write half of it into the user's files.
  if (MainClock - LastAutosaveTime < period || EditInProgress() || CommandRuns() || TMapGuard::AnyOpen()) return;
  LastAutosaveTime = MainClock;
  AutosaveBusy = true;
  if (AnyMapChanged()) {
    if (AutoSaveMode == 1) {
      if (AskSaveChangedMaps()) EmptyUndoStore();
    } else if (AutoSaveMode == 2) {
      // Undo steps of a map that could not be saved are the only way back
      // to its edits: they are kept when any save failed.
      if (SaveChangedMaps("")) EmptyUndoStore();
    }
  }
  LastAutosaveTime = MainClock;
  AutosaveBusy = false;
}

void CopyOffsetsInPlane(int32_t OffsetX, int32_t OffsetY, double& DX, double& DY) {
  DX = DY = 0;
  const KoefAfType& k = Project.KoefGaussScr;
  if (k.a * k.e - k.b * k.d == 0) return;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Not singular (checked above): the transforms below always succeed.
  (void)TransPointAfBack(k, 0, 0, x0, y0);
  if (OffsetX != 0) {
    (void)TransPointAfBack(k, OffsetX, 0, x1, y1);  // not singular, as above
    DX = std::copysign(std::hypot(x1 - x0, y1 - y0), double(OffsetX));
  }
  if (OffsetY != 0) {
    (void)TransPointAfBack(k, 0, OffsetY, x1, y1);  // not singular, as above
    DY = std::copysign(std::hypot(x1 - x0, y1 - y0), double(OffsetY));
  }
}

void PendingCopyStep() {
  CopyPending = false;
  if (ToolsForm != nullptr)
    if (TToolButton* b = ToolsForm->Button("ToolButtonCopy")) b->SetDown(false);
  std::string attr;
  const int32_t m = Project.ActiveMap;
  if (m >= 1 && m <= Project.Count)
    if (ISFFile* sf = Project.ElProject[m].SFFile; sf != nullptr && sf->GetNumbObject(Project.ActiveObject))
      if (!GetAttribLineStr(sf, attr)) attr.clear();  // an object without attributes copies none
  double dx = 0, dy = 0;
  CopyOffsetsInPlane(CopyShiftX, CopyShiftY, dx, dy);
  // The copy and its attributes go into the map together, or neither does.
  (void)RunMapEdit(kEveryOpenMap, [&] {  // false: not written (told), the maps as they were
    if (!CommitEditedLine(dx, dy)) return false;
    // The new object is the active one after a commit.
    const int32_t n = Project.ActiveMap;
    if (attr.empty() || n < 1 || n > Project.Count) return true;
    ISFFile* sf = Project.ElProject[n].SFFile;
    if (sf != nullptr && sf->GetNumbObject(Project.ActiveObject) && sf->SetAttribLine(attr.c_str())) return true;
    TellEditFailure("Не могу записать атрибуты объекта в файл " + Project.ElProject[n].FileName);
    return false;
  });
  SendKeyToMainForm(ui::VK_ESCAPE);
  DelayProcessMessages(50);
  RedrawMap();
}
