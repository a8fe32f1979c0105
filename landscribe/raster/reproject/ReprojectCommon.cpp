/*
 * Turns points between geodetic degrees and Gauss-Krueger zones, asks the operator for a grid or a
 * zone, and builds side-file names and ".corners" lines for the raster commands. The conversions
 * work in radians inside and in degrees at their edges, with SK-42 as the middle step whenever
 * WGS-84 is involved. Both prompts use dialogs shared by the program, return false when the dialog
 * is not made or not accepted, and report bad input through the same message box.
 */
#include "landscribe/raster/reproject/ReprojectCommon.h"

#include <climits>
#include <cmath>

#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/raster/dialogs/RastrDialogs.h"
#include "landscribe/raster/dialogs/RastrInfo.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180;
constexpr double kRadToDeg = 180 / 3.14159265358979323846;

}  // namespace

bool IsFrameFamily(const std::string& Name) {
  const size_t slash = Name.find_last_of("/\\"), dot = Name.rfind('.');
  // A dot before the last slash belongs to a folder: "maps.frm/a" has no extension and is not of
  // this family.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  const std::string ext = Name.substr(dot);
  return ext == ".frm" || ext == ".rlf";
}

void BLToGKZone(const TTransSK& Trans, double BDeg, double LDeg, int32_t Zone, bool FromWGS84, double& X,
                double& Y) {
  TBLH p{BDeg * kDegToRad, LDeg * kDegToRad, 0};
  if (FromWGS84) {
    TBLH s = p;
    Trans.TransBLHWGS84_SK42(s, p);
  }
  TransBL_XY_TMZone(Zone, ParEllKrasovsky, true, p.B, p.L, X, Y);
  // Zone 7 adds 7 500 000, so an offset of -20 000 from the axis becomes 7 480 000, and the
  // millions still give the zone.
  Y += Zone * 1000000.0 + 500000;
}

void GKZoneToBL(const TTransSK& Trans, int32_t Zone, bool ToWGS84, double X, double Y, double& BDeg, double& LDeg) {
  TBLH p{0, 0, 0};
  TransXY_BL_TMZone(Zone, ParEllKrasovsky, true, X, Y, p.B, p.L);
  if (ToWGS84) {
    TBLH s = p;
    Trans.TransBLHSK42_WGS84(s, p);
  }
  BDeg = p.B * kRadToDeg;
  LDeg = p.L * kRadToDeg;
}

const TTransSK& RasterDatumTrans() {
  if (MyRastrForm != nullptr && MyRastrForm->RastrCoordTrans) return *MyRastrForm->RastrCoordTrans;
  if (CoordTrans != nullptr) return *CoordTrans;
  // Built on the first call that gets here and kept until the program ends, so the returned
  // reference stays valid.
  static const TTransSK own;
  return own;
}

void ReprojectMessage(const std::string& Text) {
  ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
}

bool AskGrid(const std::string& Caption, double MinX, double MaxX, double MinY, double MaxY, double StepX,
             double StepY, TGridChoice& Grid) {
  if (MatrParamForm == nullptr) return false;
  if (!(std::isfinite(StepX) && StepX > 0 && std::isfinite(StepY) && StepY > 0)) {
    // A degenerate georeference: two neighbouring pixels at one place.
    ReprojectMessage(kBadGridStep);
    return false;
  }
  TMatrParamForm& f = *MatrParamForm;
  f.SetGrid(MinX, MaxX, MinY, MaxY, StepX, StepY);
  // The caption names the raster while the dialog asks; the other grids
  // show the dialog's own.
  const std::string own = f.Caption();
  if (!Caption.empty()) f.SetCaption(Caption);
  const int answer = f.ShowModal();
  // Restored before the answer is examined, so a cancelled dialog gets its own caption back too.
  f.SetCaption(own);
  if (answer != ui::mrOk) return false;
  double sx = 0, sy = 0;
  if (!ParseTypedDouble(f.StepX->Text(), sx) || !ParseTypedDouble(f.StepY->Text(), sy) ||
      !(std::isfinite(sx) && sx > 0 && std::isfinite(sy) && sy > 0)) {
    ReprojectMessage(kBadGridStep);
    return false;
  }
  // Parsed in 64 bits so that 4294967297 is refused; narrowed first, it would pass as 1.
  int64_t cx = 0, cy = 0;
  if (!ParseTypedInt(f.CountXNew->Text(), cx) || !ParseTypedInt(f.CountYNew->Text(), cy) || cx < 1 || cy < 1 ||
      cx > INT32_MAX || cy > INT32_MAX) {
    ReprojectMessage(kBadGridCount);
    return false;
  }
  // Written only after every check has passed: on false the caller's Grid is unchanged.
  Grid.CountX = int32_t(cx);
  Grid.CountY = int32_t(cy);
  Grid.StepX = sx;
  Grid.StepY = sy;
  return true;
}

bool AskZone(int32_t Proposed, int32_t& Zone) {
  if (GetParamForm == nullptr) return false;
  GetParamForm->Label1->SetCaption("Номер зоны");
  // Proposed is not range-checked here; a proposal of 0 is shown, and refused below if accepted as
  // it stands.
  GetParamForm->Edit1->SetText(std::to_string(Proposed));
  if (GetParamForm->ShowModal() != ui::mrOk) return false;
  int64_t z = 0;
  if (!sys::ParseIntText(GetParamForm->Edit1->Text(), z) || z < 1 || z > 60) {
    ReprojectMessage(kBadZone);
    return false;
  }
  Zone = int32_t(z);
  return true;
}

std::string CornersLine(const double* Values, int32_t Count) {
  std::string line;
  for (int32_t i = 0; i < Count; ++i) {
    if (i > 0) line += ' ';
    line += sys::FormatExp23(Values[i]);
  }
  return line + "\r\n";
}

std::string SideName(const std::string& Raster, const std::string& Suffix, const char* Ext) {
  // Suffix and Ext are joined first and replace the old extension as one piece.
  return ChangeFileExt(Raster, (Suffix + Ext).c_str());
}
