/*
 * Converts the reference points in a raster's ".corners" file and saves them under the same name.
 * Each conversion loads the file into the shared table RasterCorners, changes the rows in memory,
 * saves, and releases the table again. The datum shift treats each row by itself, while the plane
 * conversion needs a first pass over the rows to settle one zone for them all. RunCornersCommand
 * applies one of these conversions to each file the user picks.
 */
#include "landscribe/raster/reproject/CornersDatum.h"

#include <cmath>
#include <vector>

#include "geokern/api/coords.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/reproject/ReprojectCommon.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/path.h"
#include "platform/ui/interaction.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180;
constexpr double kRadToDeg = 180 / 3.14159265358979323846;

// The ".corners" loaded into the work table RasterCorners, or null.
ICoords* LoadWorkCorners(const std::string& Name) {
  // Whatever table was loaded before is dropped first, so RasterCorners is null after any failure
  // here. On success the global holds the reference and the returned pointer is only borrowed:
  // callers must not use it after releasing RasterCorners.
  ReleaseInterface(RasterCorners);
  if (!sys::FileExists(Name)) return nullptr;
  ICoords* t = CreateCoords(Name.c_str(), 4);
  if (t == nullptr) return nullptr;
  t->AddRef();
  RasterCorners = t;
  if (t->GetColumnCount() < 4) {
    ReleaseInterface(RasterCorners);
    return nullptr;
  }
  return t;
}

bool ShiftCorners(const std::string& Raster, bool ToWGS84) {
  const std::string name = ChangeFileExt(Raster, ".corners");
  if (!sys::FileExists(name)) return false;
  ICoords* t = LoadWorkCorners(name);
  if (t == nullptr) return false;
  // Frame rasters keep latitude in column 0 and longitude in column 1; the others have them the
  // other way round.
  const int32_t bCol = IsFrameFamily(Raster) ? 0 : 1, lCol = 1 - bCol;
  const TTransSK& trans = RasterDatumTrans();
  for (int32_t i = 0; i < t->GetRowCount(); ++i) {
    double* row = t->GetRow(i);
    // The file holds degrees and the transform works in radians, hence the conversion on the way
    // in and out.
    const TBLH s{row[bCol] * kDegToRad, row[lCol] * kDegToRad, 0};
    TBLH d{};
    if (ToWGS84)
      trans.TransBLHSK42_WGS84(s, d);
    else
      trans.TransBLHWGS84_SK42(s, d);
    row[bCol] = d.B * kRadToDeg;
    row[lCol] = d.L * kRadToDeg;
  }
  const bool ok = t->Save(name.c_str());
  ReleaseInterface(RasterCorners);
  return ok;
}

}  // namespace

bool CornersSK42ToWGS84(const std::string& Raster) { return ShiftCorners(Raster, true); }
bool CornersWGS84ToSK42(const std::string& Raster) { return ShiftCorners(Raster, false); }

bool CornersBLToGaussSK42(const std::string& Raster, bool FromWGS84) {
  const std::string name = ChangeFileExt(Raster, ".corners");
  if (!sys::FileExists(name)) return false;
  ICoords* t = LoadWorkCorners(name);
  if (t == nullptr) return false;
  const int32_t n = t->GetRowCount();
  // Without rows the mean below would divide by zero.
  if (n < 1) {
    ReleaseInterface(RasterCorners);
    return false;
  }
  const bool frame = IsFrameFamily(Raster);
  const int32_t bCol = frame ? 0 : 1, lCol = 1 - bCol;
  const TTransSK& trans = RasterDatumTrans();
  // Gives a row's point in SK-42 radians without changing the row, so both passes start from the
  // same file values.
  auto sk42 = [&](const double* row) {
    TBLH p{row[bCol] * kDegToRad, row[lCol] * kDegToRad, 0};
    if (FromWGS84) {
      const TBLH s = p;
      trans.TransBLHWGS84_SK42(s, p);
    }
    return p;
  };
  double sumB = 0, sumL = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TBLH p = sk42(t->GetRow(i));
    sumB += p.B;
    sumL += p.L;
  }
  // The zone of the mean point; every point goes into it, even one that
  // lies in the next zone.
  double mx = 0, my = 0;
  TransBL_XY_TM(ParEllKrasovsky, true, sumB / n, sumL / n, mx, my);
  // The easting carries the zone number in its millions: 7 480 000 gives zone 7.
  const int32_t zone = int32_t(std::trunc(my / 1000000));
  for (int32_t i = 0; i < n; ++i) {
    double* row = t->GetRow(i);
    const TBLH p = sk42(row);
    double x = 0, e = 0;
    TransBL_XY_TMZone(zone, ParEllKrasovsky, true, p.B, p.L, x, e);
    // Puts the zone back in front and adds the 500 km false easting: zone 7 with e = -20 000 gives
    // 7 480 000.
    const double y = zone * 1000000.0 + e + 500000;
    // The row is overwritten only after p was taken from it. Northing goes where latitude was and
    // easting where longitude was.
    row[0] = frame ? x : y;
    row[1] = frame ? y : x;
  }
  const bool ok = t->Save(name.c_str());
  ReleaseInterface(RasterCorners);
  return ok;
}

void RunCornersCommand(TCornersCommand Command) {
  if (MyRastrForm == nullptr) return;
  MyRastrForm->CloseRastersClick();
  ui::OpenDialog& dlg = MyRastrForm->OpenDialog1;
  if (!dlg.Execute() || dlg.FileName.empty()) return;
  // A dialog that fills in only FileName still yields a list of one.
  const std::vector<std::string> files = dlg.Files.empty() ? std::vector<std::string>{dlg.FileName} : dlg.Files;
  std::string firstFailed;
  int32_t failed = 0;
  for (const std::string& f : files) {
    bool ok = false;
    switch (Command) {
      case TCornersCommand::SK42ToWGS84: ok = CornersSK42ToWGS84(f); break;
      case TCornersCommand::WGS84ToSK42: ok = CornersWGS84ToSK42(f); break;
      case TCornersCommand::WGS84ToGauss: ok = CornersBLToGaussSK42(f, true); break;
      case TCornersCommand::SK42ToGauss: ok = CornersBLToGaussSK42(f, false); break;
    }
    // The increment counts every failure, while the comparison with its old value keeps only the
    // first name; three failures show that name and "2" for the rest.
    if (!ok && failed++ == 0) firstFailed = ChangeFileExt(f, ".corners");
  }
  // The files that were rewritten stay so; the others are named.
  if (failed > 0)
    ui::MessageBox(kCornersNotRewritten + firstFailed +
                       (failed > 1 ? " и ещё " + std::to_string(failed - 1) : std::string()),
                   "", ui::MsgKind::Error, ui::MsgButtons::Ok);
}
