/*
 * Both routines clear the shared EditLine and lower VertexCaptureOn, yet return false, so a caller
 * sees the edit ended with no object written. Only FinishEditedObject also lowers InsertPointsOn.
 */
#include "landscribe/mapwindow/EditStandIns.h"

#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapwindow/Tools.h"

TEditStandInCalls EditStandInCalls;
std::function<bool(std::string&, int32_t&)> AskObjectCode = [](std::string&, int32_t&) { return false; };

bool CommitEditedLine(double dX, double dY) {
  ++EditStandInCalls.Commits;
  EditStandInCalls.LastDX = dX;
  EditStandInCalls.LastDY = dY;
  VertexCaptureOn = false;
  if (EditLine != nullptr) EditLine->Clear();
  return false;
}

bool FinishEditedObject() {
  ++EditStandInCalls.Finishes;
  VertexCaptureOn = false;
  InsertPointsOn = false;
  if (EditLine != nullptr) EditLine->Clear();
  return false;
}

