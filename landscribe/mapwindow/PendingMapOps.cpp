// TEMPORARY stand-ins; see PendingMapOps.h.
#include "landscribe/mapwindow/PendingMapOps.h"

#include "landscribe/mapstore/SF_Api_int.h"
#include "platform/ui/interaction.h"

// Built on the first call, so it can be used while other globals are still being set up. The hooks
// start empty, hence the test before each call below.
TMapWindowHooks& MapWindowHooks() {
  static TMapWindowHooks h;
  return h;
}

// Key is this function's own copy: a handler that changes it through its reference does not affect
// the caller.
void SendKeyToMainForm(uint16_t Key) {
  if (MapWindowHooks().FormKeyDown) MapWindowHooks().FormKeyDown(Key, 0);
}

// Without a hook, Yes becomes mrOk and any other answer mrCancel; Suffix is "%%%" in both cases.
int AskSavePrompt(std::string& Suffix) {
  if (MapWindowHooks().AskSave) return MapWindowHooks().AskSave(Suffix);
  Suffix = "%%%";
  return ui::MessageBox("В файлы внесены изменения !!!", "Запись", ui::MsgKind::Confirmation,
                        ui::MsgButtons::YesNo) == ui::mrYes
             ? ui::mrOk
             : ui::mrCancel;
}

// Unit 2 divides by 10, so an X1 of 25000 gives 2500. A unit outside 1..3 returns false and leaves
// GaussMeter as it was.
bool CalcGaussMeter(TElProject& El) {
  const BaseSFType& h = El.BaseSF;
  double k = h.GaussUnit == 1 ? 1 : h.GaussUnit == 2 ? 10 : h.GaussUnit == 3 ? 100 : 0;
  if (k == 0) return false;
  const TFrameDouble& r = h.RectGaussD;
  El.GaussMeter = {r.X1 / k, r.Y1 / k, r.X2 / k, r.Y2 / k, r.X3 / k, r.Y3 / k, r.X4 / k, r.Y4 / k};
  return true;
}

bool VerifySheetFrame(TElProject& El) { return El.BaseSF.GaussUnit >= 1 && El.BaseSF.GaussUnit <= 3; }

// A failed map is reported and the loop goes on, so one failure does not keep the others from
// being saved. With Suffix "_1", "a.sf" is saved as "a_1.sf".
bool SaveChangedMaps(const std::string& Suffix) {
  bool ok = true;
  for (int32_t i = 1; i <= Project.Count; ++i) {
    TElProject& el = Project.ElProject[i];
    if (el.SFFile == nullptr || !el.SFFile->GetChanged()) continue;
    std::string name;
    if (!Suffix.empty()) name = el.FileName.substr(0, el.FileName.find_last_of('.')) + Suffix + ".sf";
    if (!el.SFFile->SaveToFile(name.c_str())) {
      ui::MessageBox("Не записан " + el.FileName, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
      ok = false;
    }
  }
  return ok;
}

void CloseAllMapFiles() {
  for (int32_t i = 1; i <= Project.Count && i <= kMaxProjectMaps; ++i) {
    TElProject& el = Project.ElProject[i];
    if (el.SFFile != nullptr) el.SFFile->Close();
    if (el.RankOut != nullptr) el.RankOut->Clear();
    el.SFFileOpen = false;
  }
}

void SetWaitCursor() { ui::SetScreenCursor(ui::crHourGlass); }
void RestoreCursor() { ui::SetScreenCursor(ui::crDefault); }
bool FitCaptionToText(TPolyMetric&, const std::string&) { return false; }
