/*
 * Lays out the buffer zone dialog and carries its settings through to objects in the active map.
 * RunBufferZone checks the fields, copies the edited line, brings it into map coordinates, lets
 * TBufZone build a left and a right border, and writes these either as separate lines or joined
 * into one area. The writing runs inside RunMapEdit, so a false from any step there rejects the
 * zone as a whole. ToolsLine, Zone and the shared WorkMetric serve as working storage, and their
 * former contents are lost.
 */
#include "landscribe/mapview/tools/BufZoneForm.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "landscribe/kernel/BufferZone.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/tools/ToolsForm.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

TBufZoneForm* BufZoneForm = nullptr;

TBufZoneForm::TBufZoneForm() {
  SetCaption("Параметры буферной зоны");
  SetClientSize(330, 330);
  Edit1 = new ui::LabeledEdit(this, "Радиус буферной зоны");
  Edit1->SetBounds(12, 24, 100, 21);
  Edit1->SetText("50");
  (new ui::Label(this, "м"))->SetBounds(118, 27, 20, 16);
  RadioGroup1 = new ui::RadioGroup(this, "Исх. данные рассматривать как ");
  RadioGroup1->SetItems({"Линия", "Полигон"});
  RadioGroup1->SetItemIndex(0);
  RadioGroup1->SetBounds(12, 54, 300, 64);
  CheckBox1 = new ui::CheckBox(this, "Разобрать зону на лев. и прав. границы");
  CheckBox1->SetBounds(12, 124, 300, 18);
  CheckBox1->SetChecked(true);
  CheckBox2 = new ui::CheckBox(this, "Без \"дырок\"");
  CheckBox2->SetBounds(12, 146, 300, 18);
  CheckBox2->SetChecked(true);
  Edit3 = new ui::LabeledEdit(this, "Код левой границы");
  Edit3->SetBounds(12, 186, 100, 21);
  Edit3->SetText("21410000");
  Edit4 = new ui::LabeledEdit(this, "Код правой границы");
  Edit4->SetBounds(170, 186, 100, 21);
  Edit4->SetText("31320000");
  CheckBox3 = new ui::CheckBox(this, "Расставить точки через ");
  CheckBox3->SetBounds(12, 216, 170, 18);
  Edit5 = new ui::LabeledEdit(this, "");
  Edit5->SetBounds(186, 214, 60, 21);
  Edit5->SetText("10");
  (new ui::Label(this, "[м]"))->SetBounds(252, 217, 30, 16);
  Edit2 = new ui::LabeledEdit(this, "Поворотная хорда - через");
  Edit2->SetBounds(12, 260, 60, 21);
  Edit2->SetText("10");
  Edit2->SetEnabled(false);
  (new ui::Label(this, "град."))->SetBounds(78, 263, 40, 16);
  Button1 = new ui::Button(this, "OK");
  Button1->ModalResult = ui::mrOk;
  Button1->SetBounds(70, 296, 80, 25);
  Button2 = new ui::Button(this, "Cancel");
  Button2->ModalResult = ui::mrCancel;
  Button2->SetBounds(170, 296, 80, 25);
}

namespace {

// The zone as one area: the left border, then the right one backwards,
// closed; the loops of either side follow as further parts.
bool JoinBorders(TPolyMetric& L, TPolyMetric& R, TPolyMetric& Out) {
  Out.Clear();
  // Both sides need a first part, since the ring is made from those two.
  if (L.CountPoly() < 1 || R.CountPoly() < 1) return false;
  TPolyMetric right;
  if (!right.CopySubObjFrom(R, 1)) return false;
  // Reversed so that the ring runs on without crossing over: left A B C and right D E F become A B
  // C F E D, then back to A.
  right.ReversMetric();
  if (!Out.CopySubObjFrom(L, 1) || !Out.AddPointsToLastSubObj(right.GetPointerToPoints(), right.CountPoints()))
    return false;
  // The ring is finished before other parts are added, because points are appended to the last
  // part and that must still be the ring.
  if (!Out.LockMetric()) return false;
  // Part 1 of each side is already in the ring, so the loops start at 2.
  for (TPolyMetric* side : {&L, &R})
    for (int p = 2; p <= side->CountPoly(); ++p)
      if (!Out.AddSubObj(side->GetPointerToSubObj(p), side->GetArrCountVal(p))) return false;
  return true;
}

// An object that the map does not take whole fails the zone, which then
// puts the map back as it was.
bool WriteObject(ISFFile* SF, TRankOut* Rank, const std::string& Code, int32_t Loc, TPolyMetric& M) {
  // The new record comes first, as the calls after it fill it in. The chain stops at the first
  // refusal and leaves the undoing to RunMapEdit.
  if (!SF->AddNewObject(0) || !SF->SetCharCode(Code.c_str()) || !SF->SetLoc(Loc) || !SetObjMetric(SF, M))
    return false;
  // Ranking waits until code, localisation and metric are in place; a map may have no ranker.
  if (Rank != nullptr) Rank->Rank(SF, false);
  return true;
}

// Adds to the number instead of appending a digit: 1 gives 11111111, which stays within eight
// characters.
std::string ResultCode(int32_t I) { return std::to_string(11111110 + I); }

}  // namespace

int32_t RunBufferZone(TBufZoneForm& Form, TPolyPolyLineM& ToolsLine, TBufZone& Zone) {
  if (Form.ShowModal() != ui::mrOk) return 0;
  // Every field is read and checked before anything is written.
  double radius = 0;
  // The finite test also turns away infinity and not-a-number, which a check for radius <= 0 would
  // let through in part.
  if (!sys::ParseDoubleText(Form.Edit1->Text(), radius, true) || !std::isfinite(radius) || radius <= 0) {
    ui::MessageBox(kBufRadiusText, "", ui::MsgKind::Error);
    return 0;
  }
  const bool split = Form.CheckBox1->Checked();
  const bool densify = Form.CheckBox3->Checked();
  int64_t spacing = 0;
  // The spacing matters just when points are to be set, so bad text beside an unticked box does
  // not stop the zone.
  if (densify && (!sys::ParseIntText(Form.Edit5->Text(), spacing) || spacing <= 0)) {
    ui::MessageBox(kBufSpacingText, "", ui::MsgKind::Error);
    return 0;
  }
  const std::string left = Form.Edit3->Text(), right = Form.Edit4->Text();
  // Codes are needed for separate borders alone; each must have 1 to 8 characters. The joined area
  // takes its code from ResultCode.
  if (split && (left.empty() || left.size() > 8 || right.empty() || right.size() > 8)) {
    ui::MessageBox(kBufCodeText, "", ui::MsgKind::Error);
    return 0;
  }
  const int32_t nmap = Project.ActiveMap;
  // Maps are numbered from 1, and the range is tested before ElProject is indexed.
  if (EditLine == nullptr || nmap < 1 || nmap > Project.Count || Project.ElProject[nmap].SFFile == nullptr) return 0;
  if (!EditLine->CopyActiveMetricTo(ToolsLine) || ToolsLine.CountPoints() == 0) return 0;
  // The edited line is in the view's plane; the zone is built and written
  // in the map's own coordinates.
  if (!PlaneLineToMap(ToolsLine, nmap)) return 0;
  TPolyMetric& source = *WorkMetric;
  // With the box for no holes ticked, the first part alone is taken and inner contours never reach
  // the zone.
  const bool taken = Form.CheckBox2->Checked() ? source.CopySubObjFrom(ToolsLine, 1) : source.CopyFrom(ToolsLine);
  // Self-crossings bring a warning and nothing more; the zone is still attempted.
  if (taken && Zone.VerifyCrossSelf(&source) > 0) ui::MessageBox(kBufSelfCrossText, "", ui::MsgKind::Warning);
  const bool set = taken && Zone.SetIsxMetric(source);
  // The shared work metric is emptied on success and failure alike, before either path goes on.
  source.Clear();
  if (!set) {
    ui::MessageBox(kBufFailedText, "", ui::MsgKind::Error);
    return 0;
  }
  ui::SetScreenCursor(ui::crHourGlass);
  const bool built = Zone.BufferZone(radius, Form.RadioGroup1->ItemIndex() == 1 ? 3 : 2, split ? 2 : 3, nullptr);
  // Restored before the result is looked at, so that the error message does not appear under an
  // hourglass.
  ui::SetScreenCursor(ui::crDefault);
  if (!built) {
    ui::MessageBox(kBufFailedText, "", ui::MsgKind::Error);
    return 0;
  }
  ISFFile* sf = Project.ElProject[nmap].SFFile;
  TRankOut* rank = Project.ElProject[nmap].RankOut;
  // The records written so far. The zone goes into the map whole or not at
  // all: one that the map does not take whole puts the map back as it was
  // before the zone (RunMapEdit), so that no half of it stays.
  std::vector<int32_t> records;
  const auto write = [&](const std::string& Code, int32_t Loc, TPolyMetric& M) {
    if (!WriteObject(sf, rank, Code, Loc, M)) return false;
    // The number is taken right after the write, before the next object is added.
    records.push_back(sf->GetNumbZap());
    return true;
  };
  const bool ok = RunMapEdit(nmap, [&] {
    // records lives outside the body, so each run of the body starts its own count.
    records.clear();
    bool written = true;
    if (split) {
      TPolyMetric* sides[2] = {&Zone.GetMetricL(), &Zone.GetMetricR()};
      int32_t i = 0;
      for (TPolyMetric* side : sides) {
        // A side without points gives no object and takes no number.
        if (side->CountPoints() == 0) continue;
        ++i;
        const std::string code = i == 1 ? left : i == 2 ? right : "11111110" + std::to_string(i);
        for (int p = 1; written && p <= side->CountPoly(); ++p) {
          TPolyMetric part, dense;
          if (!part.CopySubObjFrom(*side, p)) continue;  // an empty part has nothing to write
          TPolyMetric* out = &part;
          // When no denser copy results, the part is written with the points it has.
          if (densify && DensifyPolyMetric(&part, &dense, double(spacing))) out = &dense;
          // Each part of a border becomes a line object of its own, with localisation 2.
          written = write(code, 2, *out);
        }
        if (!written) break;
      }
    } else {
      TPolyMetric area;
      // One ring is written with localisation 3, an area with further parts with 9: a ring and one
      // loop make CountPoly 2, hence 9.
      if (JoinBorders(Zone.GetMetricL(), Zone.GetMetricR(), area))
        written = write(ResultCode(1), area.CountPoly() == 1 ? 3 : 9, area);
    }
    if (!written) TellEditFailure(kBufNotWrittenText + Project.ElProject[nmap].FileName);
    return written;
  });
  // records may still hold numbers of objects that were taken back, so its size counts only after
  // success.
  if (!ok) return 0;
  return int32_t(records.size());
}
