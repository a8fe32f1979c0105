/*
 * Turns an aerial photo with known control points into an orthophoto: a raster with square ground
 * cells, written beside the photo with its own control file. Control points are converted from
 * pixels to photo millimetres, given heights from an optional relief, and used with a typed focal
 * length to solve the camera orientation. The user sees the residuals and confirms before a result
 * file is created. The photo's corners, projected to the ground at the relief's mean height, then
 * fix the extent and cell size of the grid that is resampled. The rasters and control points sit
 * in shared globals, so the command runs under a guard and releases what an earlier run left
 * there.
 */
#include "landscribe/raster/reproject/Orthophoto.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "geokern/api/coords.h"
#include "geokern/api/raster.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/raster/RasterWorkObjects.h"
#include "landscribe/raster/dialogs/RastrInfo.h"
#include "landscribe/raster/georef/ElemOrientForm.h"
#include "landscribe/raster/georef/OrientUnit.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/process/RasterSampling.h"
#include "landscribe/raster/reproject/ReprojectCommon.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kRadToDeg = 180 / 3.14159265358979323846;
// The largest result: its cells are counted in 32 bits by the library.
constexpr double kMaxSide = 1000000;

// Division rounded up, for Size and Tile of at least 1: 1000 cells in tiles of 256 give 999 / 256
// + 1 = 4, and 1024 cells also give 4.
int32_t TilesOf(int32_t Size, int32_t Tile) { return (Size - 1) / Tile + 1; }

void OrthoError(const char* Text) { ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok); }

// The mean accepted height of the relief's cells inside its image; 0 when
// there is none. A tile the file lacks adds nothing.
double MeanReliefHeight(IRaster* Relief) {
  const int32_t W = Relief->GetImageWidth(), H = Relief->GetImageHeight();
  const int32_t TW = Relief->GetTileWidth(), TH = Relief->GetTileHeight();
  // The cells are read as int16_t, so a raster with another cell size counts as having no heights.
  if (W < 1 || H < 1 || TW < 1 || TH < 1 || Relief->GetCellSize() != 2) return 0;
  double sum = 0;
  int64_t count = 0;
  std::vector<int16_t> cells(size_t(TW) * size_t(TH));
  for (int32_t t = 0; t < TilesOf(H, TH); ++t) {
    for (int32_t u = 0; u < TilesOf(W, TW); ++u) {
      const void* tile = Relief->GetTile(u, t);
      if (tile == nullptr) continue;
      // A full tile is copied even at the right and bottom edges, so the row stride below stays
      // TW, not cw.
      std::memcpy(cells.data(), tile, cells.size() * 2);
      // Edge tiles extend past the image and their surplus cells must not enter the mean: with W =
      // 1000 and TW = 256, tile 3 has only 1000 - 768 = 232 valid columns.
      const int32_t cw = std::min(TW, W - u * TW), ch = std::min(TH, H - t * TH);
      for (int32_t r = 0; r < ch; ++r) {
        for (int32_t c = 0; c < cw; ++c) {
          double h = 0;
          if (AcceptedHeight(cells[size_t(r) * size_t(TW) + size_t(c)], h)) sum += h, ++count;
        }
      }
    }
  }
  return count > 0 ? sum / double(count) : 0;
}

std::string Fixed(const char* Format, double V) { return sys::FormatC(Format, V); }

}  // namespace

// Values from DemUndefValue upward are refused and leave Height untouched. The ocean marker is
// accepted as height 0, so sea cells do count in the mean.
bool AcceptedHeight(int16_t Value, double& Height) {
  if (Value >= DemUndefValue) return false;
  Height = Value == DemOceanValue ? 0 : Value;
  return true;
}

namespace {

// The accepted height of the relief cell nearest to pixel position P.
bool ReliefPixelHeight(IRaster* Relief, const base::VERTEX& P, double& Height) {
  const double c = std::nearbyint(P.x), r = std::nearbyint(P.y);
  // Written as a negated test so that NaN fails too. It must come before the casts, because
  // converting an out-of-range double to int32_t is undefined. The image's far edges are left to
  // GetPixel's result.
  if (!(c >= 0 && r >= 0 && c < INT32_MAX && r < INT32_MAX)) return false;
  int16_t v = 0;
  return Relief->GetPixel(int32_t(c), int32_t(r), &v) && AcceptedHeight(v, Height);
}

}  // namespace

// X is easting and Y is northing. False means the point could not be converted to a pixel, the
// pixel could not be read or its height is undefined.
bool ReliefHeight(ITransformedRaster* Relief, double X, double Y, double& Height) {
  const base::VERTEX m{Y, X};  // northing first
  base::VERTEX p{0, 0};
  return Relief->XY2ColRow(&p, &m, 1) && ReliefPixelHeight(Relief, p, Height);
}

// Returns true only once the finished result is in place. Cancelling a required dialog returns
// false without a message, while bad input or a failed write shows one first.
bool MakeOrthophoto() {
  TRasterCommandGuard guard;
  if (!guard.Taken()) return false;
  if (RastrProject.CountRastrs < 1 && MyRastrForm != nullptr) MyRastrForm->OpenPyramClick();
  if (RastrProject.CountRastrs < 1 || CurrRaster == nullptr) return false;
  if (!RastrHasGeoRef) {
    OrthoError(kOrthoNoGeoRef);
    return false;
  }
  const std::string name = RastrProject.ElRastrs[1].FileName;
  THeadRastr& head = WorkHead;
  if (ReadRasterHead(name.c_str(), &head, int32_t(sizeof head)) == 0) {
    OrthoError(kCantOpenRaster);
    return false;
  }
  if (head.xCenter <= 0 || head.yCenter <= 0) {
    OrthoError(kOrthoNoCenter);
    return false;
  }
  // Both resolutions are divisors in the millimetre conversions below; the negated form also
  // refuses NaN.
  if (!(head.XResolution > 0 && head.YResolution > 0 && std::isfinite(head.XResolution) &&
        std::isfinite(head.YResolution))) {
    OrthoError(kOrthoNoResolution);
    return false;
  }
  if (head.ResolutionUnit <= 0) {
    OrthoError(kOrthoNoUnits);
    return false;
  }
  IRaster* photo = CurrRaster;
  const int32_t cs = photo->GetCellSize();
  if (cs != 1 && cs != 3) {
    OrthoError(kOrthoBadCell);
    return false;
  }
  const double W = photo->GetImageWidth(), H = photo->GetImageHeight();
  // The needed header values are copied into locals, since head refers to the shared WorkHead.
  const double xC = double(head.xCenter), yC = double(head.yCenter);
  const double XRes = head.XResolution, YRes = head.YResolution;

  // Control points, each ".corners" in its own family's order.
  ReleaseInterface(RasterCorners);
  const std::string cornersName = ChangeFileExt(name, ".corners");
  if (sys::FileExists(cornersName)) {
    ICoords* t = CreateCoords(cornersName.c_str(), 4);
    if (t != nullptr) t->AddRef(), RasterCorners = t;
  }
  // Rows are read up to row[3], so a table with fewer than four columns is unusable.
  if (RasterCorners == nullptr || RasterCorners->GetColumnCount() < 4) {
    ReleaseInterface(RasterCorners);
    OrthoError(kOrthoNoCorners);
    return false;
  }
  std::unique_ptr<TPriv> ownPriv;
  if (OrientPriv == nullptr) ownPriv = std::make_unique<TPriv>();
  // Uses the shared orientation object when it exists, otherwise a temporary one that ownPriv
  // keeps alive until return. ClearAll drops points left from an earlier run, which would
  // otherwise join the solution.
  TPriv& priv = OrientPriv != nullptr ? *OrientPriv : *ownPriv;
  priv.ClearAll();
  const bool frame = IsFrameFamily(name);
  for (int32_t i = 0; i < RasterCorners->GetRowCount(); ++i) {
    const double* row = RasterCorners->GetRow(i);
    OpoznRec p{};
    p.ID = i + 1;
    p.Xmap = frame ? row[1] : row[0];  // easting
    p.Ymap = frame ? row[0] : row[1];  // northing
    p.Zmap = 0;
    // Pixels become millimetres from the principal point: column 1500 with xC = 1000 and 254
    // pixels per inch gives 500 / 254 * 25.4 = 50 mm. Y is negated because rows grow downward and
    // photo Y grows upward.
    p.Xfoto = (row[2] - xC) / XRes * kMmPerInch;
    p.Yfoto = -(row[3] - yC) / YRes * kMmPerInch;
    p.Q = 1.0;
    (void)priv.AddOpozn(p);  // appends; never refused
  }

  // The relief, when one is chosen.
  ReleaseInterface(AuxRaster);
  double Hm = 0;
  {
    ui::OpenDialog dlg;
    dlg.Title = "Открыть файл рельефа";
    dlg.Filter = "Рельеф|*.RLF|Все |*.*";
    // Cancelling here does not end the command: it goes on without a relief, with Hm and the
    // heights of the points at 0.
    if (dlg.Execute() && !dlg.FileName.empty()) {
      ITransformedRaster* r = OpenTransformedRaster(dlg.FileName.c_str(), true, !IsFrameFamily(dlg.FileName));
      if (r == nullptr) {
        OrthoError(kOrthoCantOpenRelief);
        return false;
      }
      r->AddRef();
      // Stored in the global before the readiness check, so that the failure path releases it
      // through the same variable.
      AuxRaster = r;
      if (!r->IsReady()) {
        ReleaseInterface(AuxRaster);
        OrthoError(kOrthoReliefNoGeoRef);
        return false;
      }
      Hm = MeanReliefHeight(r);
      for (OpoznRec& p : priv.OpoznTable.OpoznArr) {
        double h = 0;
        // A point with no accepted relief height keeps the 0 set when it was added.
        if (ReliefHeight(r, p.Xmap, p.Ymap, h)) p.Zmap = h;
      }
    }
  }

  // The focal length.
  if (GetParamForm == nullptr) return false;
  GetParamForm->Label1->SetCaption("Фокус объектива [мм]");
  GetParamForm->Edit1->SetText("0");
  if (GetParamForm->ShowModal() != ui::mrOk) return false;
  double foc = 0;
  // The preset "0" is refused here, so confirming the dialog without typing a value ends the
  // command.
  if (!sys::ParseDoubleText(GetParamForm->Edit1->Text(), foc, true) || foc == 0 || !std::isfinite(foc))
    return false;
  // The focal length and the point heights must both be set before CalcVneshPar solves the
  // orientation.
  priv.SetFoc(foc);
  VneshParArr par{};
  if (!priv.CalcVneshPar(par)) {
    OrthoError(kOrthoNoSolution);
    return false;
  }

  // The orientation dialog with the residuals of the control points.
  if (ElemOrientForm == nullptr) return false;
  TElemOrientForm& f = *ElemOrientForm;
  // The form is shared between runs, so rows of an earlier photo are removed first.
  f.ListView1->Clear();
  for (const OpoznRec& p : priv.OpoznTable.OpoznArr) {
    double gx = 0, gy = 0, fx = 0, fy = 0;
    // A point the solution cannot carry (its ray parallel to the ground)
    // has no residual: "-" rather than a number made of zeros.
    const bool toGround = priv.Foto_Suf(p.Xfoto, p.Yfoto, p.Zmap, gx, gy);
    const bool toPhoto = priv.Suf_Foto(p.Xmap, p.Ymap, p.Zmap, fx, fy);
    ui::ListItem* it = f.ListView1->Add();
    it->SetCaption(std::to_string(p.ID));
    it->AddSubItem(Fixed("%.3f", p.Q));
    it->AddSubItem(toGround ? Fixed("%.3f", p.Xmap - gx) : std::string("-"));
    it->AddSubItem(toGround ? Fixed("%.3f", p.Ymap - gy) : std::string("-"));
    // Photo residuals are shown in pixels, reversing the conversion used for the points: 0.1 mm at
    // 254 pixels per inch is 1 pixel. The Y residual is negated to follow the row direction again.
    it->AddSubItem(toPhoto ? Fixed("%.3f", (p.Xfoto - fx) * XRes / kMmPerInch) : std::string("-"));
    it->AddSubItem(toPhoto ? Fixed("%.3f", -(p.Yfoto - fy) * YRes / kMmPerInch) : std::string("-"));
  }
  f.X->SetText(Fixed("%.5f", par[kParXc].Par));
  f.Y->SetText(Fixed("%.5f", par[kParYc].Par));
  f.H->SetText(Fixed("%.5f", par[kParH].Par));
  f.Alfa->SetText(Fixed("%.5f", par[kParAlfa].Par * kRadToDeg));
  f.Omega->SetText(Fixed("%.5f", par[kParOmega].Par * kRadToDeg));
  f.Kappa->SetText(Fixed("%.5f", par[kParKappa].Par * kRadToDeg));
  f.Foc->SetText(Fixed("%.5f", par[kParFoc].Par));
  f.dX->SetText(Fixed("%.5f", par[kParX0].Par));
  f.dY->SetText(Fixed("%.5f", par[kParY0].Par));
  if (f.ShowModal() != ui::mrOk) return false;
  TOrthoGrid g;
  g.Interpolate = f.CheckBoxInterp->Checked();
  // The typed factor is parsed only when CheckBoxRazr is clear; otherwise it stays 1. It divides
  // the cell size below, so 2 halves the cell and roughly doubles both the columns and the rows.
  double k = 1.0;
  if (!f.CheckBoxRazr->Checked() &&
      (!ParseTypedDouble(f.CoefRazr->Text(), k) || !(k > 0) || !std::isfinite(k))) {
    OrthoError(kOrthoBadFactor);
    return false;
  }

  // The ground extent of the photo's corners and the ground size of one
  // pixel at the principal point, both at the mean height.
  const double mmX = kMmPerInch / XRes, mmY = kMmPerInch / YRes;
  // Corner pixels are numbered from 1 and taken relative to the principal point, Y upward: W =
  // 1000 and xC = 500 give X from -499 to 500.
  const double corners[4][2] = {{1 - xC, yC - 1}, {W - xC, yC - 1}, {1 - xC, yC - H}, {W - xC, yC - H}};
  // A corner or the principal point that does not reach the ground leaves
  // no extent: refused as one of no size.
  bool reached = true;
  double xmin = DBL_MAX, xmax = -DBL_MAX, ymin = DBL_MAX, ymax = -DBL_MAX;
  for (const auto& c : corners) {
    double gx = 0, gy = 0;
    // Foto_Suf stands left of && so it runs for each corner even after one has failed. Zeros from
    // a failed corner may enter the extent, but reached then refuses it.
    reached = priv.Foto_Suf(c[0] * mmX, c[1] * mmY, Hm, gx, gy) && reached;
    xmin = std::min(xmin, gx), xmax = std::max(xmax, gx);
    ymin = std::min(ymin, gy), ymax = std::max(ymax, gy);
  }
  double ax = 0, ay = 0, bx = 0, by = 0;
  reached = priv.Foto_Suf(0, 0, Hm, ax, ay) && reached;
  reached = priv.Foto_Suf(mmX, 0, Hm, bx, by) && reached;
  // The ground distance between the principal point and a point one pixel to its right, divided by
  // the factor, is the side of a result cell.
  const double S = std::hypot(bx - ax, by - ay) / k;
  if (!(reached && S > 0 && std::isfinite(S) && xmax > xmin && ymax > ymin && std::isfinite(xmax - xmin) &&
        std::isfinite(ymax - ymin))) {
    OrthoError(kOrthoZeroSize);
    return false;
  }
  // An extent of 100 with S = 0.5 gives 201 cells. The counts stay doubles until the limit is
  // checked, so the int32_t casts below cannot overflow.
  const double U = std::nearbyint((xmax - xmin) / S + 1), V = std::nearbyint((ymax - ymin) / S + 1);
  if (!(U <= kMaxSide && V <= kMaxSide)) {
    OrthoError(kOrthoTooLarge);
    return false;
  }
  g.Xmin = xmin, g.Ymin = ymin, g.S = S, g.U = int32_t(U), g.V = int32_t(V), g.Hm = Hm;
  g.XRes = XRes, g.YRes = YRes, g.xCenter = xC, g.yCenter = yC;

  const std::string result = ChangeFileExt(name, "_tr.frm");
  ReleaseInterface(OutRaster);
  // Built beside its name: an earlier orthophoto stays as it was until the
  // new one is whole, and a failed one leaves nothing.
  TRasterResultBuild build(result);
  TRef<ITransformedRaster> out;
  if (CreateRaster(build.Work().c_str(), g.U, g.V, photo->GetTileWidth(), photo->GetTileHeight(), cs, 0))
    out.Reset(OpenTransformedRaster(build.Work().c_str(), false, false));
  if (!out) {
    OrthoError(kCantCreateNewFile);
    return false;
  }
  ResetProgress();
  ShowProgress();
  SetProgressCaption("Ортотрансформирование");
  const bool whole = ResampleOrthophoto(photo, priv, AuxRaster, g, out.Get());
  ResetProgress();
  HideProgress();
  // The result's reference is dropped before its header is rewritten by file name and the file is
  // moved into place.
  out.Reset();
  if (!whole) {
    // A result with tiles missing would pass for a finished orthophoto.
    OrthoError(kCantCreateNewFile);
    return false;
  }

  THeadRastr outHead{};
  if (ReadRasterHead(build.Work().c_str(), &outHead, int32_t(sizeof outHead)) != 0) {
    // The result's header carries the ground size of a cell as its resolution, unlike the photo's
    // pixels per inch.
    outHead.XResolution = S;
    outHead.YResolution = S;
    outHead.ResolutionUnit = 4;
    if (WriteRasterHead(build.Work().c_str(), &outHead, int32_t(sizeof outHead)) == 0) {
      OrthoError(kCantCreateNewFile);
      return false;
    }
  }
  // The corner cells, row 1 first: northing, easting, column, row from 0.
  std::string text;
  const int32_t cols[2] = {1, g.U}, rows[2] = {1, g.V};
  // A result one row or one column wide gets fewer lines, so no corner is written twice.
  for (int32_t ri = 0; ri < (g.V > 1 ? 2 : 1); ++ri) {
    for (int32_t ci = 0; ci < (g.U > 1 ? 2 : 1); ++ci) {
      const int32_t c = cols[ci], r = rows[ri];
      // Row 1 is the northernmost: with V = 100, S = 0.5 and ymin = 1000 it gets northing 1050,
      // and row 100 gets 1000.5.
      const double line[4] = {double(g.V - r + 1) * S + ymin, double(c - 1) * S + xmin, double(c - 1), double(r - 1)};
      text += CornersLine(line, 4);
    }
  }
  // The control file is written under the working name before Place, and a failed write skips
  // Place, so the earlier result is not replaced.
  if (!sys::WriteWholeFile(ChangeFileExt(build.Work(), ".corners"), text) || !build.Place()) {
    ReleaseInterface(RasterCorners);
    OrthoError(kCantCreateNewFile);
    return false;
  }
  // The earlier orthophoto's other files (its levels, its side files) are
  // not the new one's; any other file of its name (a map recalculated with
  // the suffix "_tr") is no result's.
  build.DropEarlier();
  ReleaseInterface(RasterCorners);
  return true;
}
