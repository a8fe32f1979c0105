#include "landscribe/relief/utilities/CoordRecalc.h"

#include <cmath>
#include <numbers>

#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/utilities/ParamProjUnit.h"
#include "landscribe/relief/utilities/UtilsStatus.h"

namespace {

constexpr double kDegToRad = std::numbers::pi / 180;
constexpr double kRadToDeg = 180 / std::numbers::pi;

// Every point of every object of map MapNum: first the affine K, then
// Point(X, Y) in place. Heights of three-dimensional objects stay.
template <class PointFn>
bool RecalcMapPoints(int32_t MapNum, const KoefAfType& K, PointFn Point) {
  if (MapNum < 1 || MapNum > Project.Count) return false;
  ISFFile* SF = Project.ElProject[MapNum].SFFile;
  if (SF == nullptr || !SF->Reset()) return false;
  // Every object is rewritten, one after another: the map object keeps the
  // writes page by page and makes them in a few large ones.
  TSFFile* file = dynamic_cast<TSFFile*>(SF);
  if (file != nullptr) file->BeginDeferredWrites();
  TObjGeom g;
  bool ok = true;
  while (ok && SF->GetNextObject()) {
    PumpUtilsMessages();
    if (!g.Read(SF)) continue;
    const int n = g.Metric.CountPoints();
    TPointDouble* p = g.Metric.GetPointerToPoints();
    for (int i = 0; i < n; ++i) {
      double x = 0, y = 0;
      TransPointAf(K, p[i].X, p[i].Y, x, y);
      Point(x, y);
      p[i] = {x, y};
    }
    g.MovePlane();
    ok = g.Write(SF);
  }
  g.Metric.ClearAll();
  g.Metric3D.ClearAll();
  // What was kept goes out even after a failed write: the map is then put
  // back by the caller, whatever it holds.
  const bool ended = file == nullptr || file->EndDeferredWrites();
  return ok && ended;
}

void GaussToBL(double& X, double& Y, int32_t Zone, bool UTM, const TParEll& Ell, double ZoneAdd, double FalseEasting,
               double LonOffsetDeg) {
  const double E = Y - Zone * ZoneAdd - FalseEasting;
  double B = 0, l = 0;
  TransXY_BL_TMCore(Ell, !UTM, X, E, B, l);
  X = B * kRadToDeg;
  Y = l * kRadToDeg + (6.0 * Zone - 3) + LonOffsetDeg;
}

double MeanY(const TFrameDouble& F) { return (F.Y1 + F.Y2 + F.Y3 + F.Y4) / 4; }

// Trunc of a zone quotient; a frame so far off that the quotient is no
// zone number at all gives 0 instead of an integer overflow.
int32_t TruncZone(double Q) {
  if (!std::isfinite(Q) || std::fabs(Q) > 1e6) return 0;
  return int32_t(std::trunc(Q));
}

// What a kind needs of the header and what it sets.
struct TKindRule {
  bool Supported = false;
  bool NeedsGauss = false;    // Projection 1 or 2
  bool NeedsBL = false;       // Projection 3
  bool NeedsMerc = false;     // Projection 4
  int32_t NeedsSistKoord = 0;  // 0: any valid
};

TKindRule RuleOf(int32_t Kind) {
  switch (Kind) {
    case RecalcGaussToBL:
      return {true, true, false, false, 0};
    case RecalcBLToGauss:
      return {true, false, true, false, 0};
    case RecalcSK42ToWGS84:
      return {true, false, true, false, 1};
    case RecalcWGS84ToSK42:
      return {true, false, true, false, 2};
    case RecalcGaussSK42ToWGS84:
      return {true, true, false, false, 1};
    case RecalcBLToMercSphere:
      return {true, false, true, false, 0};
    case RecalcMercSphereToBL:
      return {true, false, false, true, 0};
    default:
      return {};
  }
}

bool ProjectionFits(const TKindRule& R, int32_t Projection) {
  if (R.NeedsGauss) return Projection == ProjGauss || Projection == ProjUTM;
  if (R.NeedsBL) return Projection == ProjGeodetic;
  if (R.NeedsMerc) return Projection == ProjMercator;
  return true;
}

bool KindReadsDialog(int32_t Kind) {
  return Kind == RecalcGaussToBL || Kind == RecalcBLToGauss || Kind == RecalcGaussSK42ToWGS84;
}

// Runs the kind's worker on map n and sets the header's new codes; false
// when the worker could not go through the map (its objects are then partly
// recalculated and the header is left as it was).
[[nodiscard]] bool RunKind(int32_t Kind, int32_t n, const KoefAfType& K, int32_t Zone, const TRecalcParams& P, const TParEll& Ell,
             BaseSFType& Hdr) {
  switch (Kind) {
    case RecalcGaussToBL:
      if (!TransMapGaussToBL(n, K, Zone, P.UTM, Ell, P.ZoneAdd, P.FalseEasting, P.LonOffsetDeg)) return false;
      Hdr.Projection = ProjGeodetic;
      return true;
    case RecalcBLToGauss:
      if (!TransMapBLToGauss(n, K, Zone, P.UTM, Ell, P.ZoneAdd, P.FalseEasting, P.LonOffsetDeg)) return false;
      Hdr.Projection = P.UTM ? ProjUTM : ProjGauss;
      return true;
    case RecalcSK42ToWGS84:
      if (!TransMapSK42ToWGS84(n, K)) return false;
      Hdr.SistKoord = 2;
      return true;
    case RecalcWGS84ToSK42:
      if (!TransMapWGS84ToSK42(n, K)) return false;
      Hdr.SistKoord = 1;
      return true;
    case RecalcGaussSK42ToWGS84:
      if (!TransMapGaussSK42ToWGS84(n, K, Zone, P.UTM, P.ZoneAdd, P.FalseEasting, P.LonOffsetDeg)) return false;
      Hdr.Projection = ProjGeodetic;
      Hdr.SistKoord = 2;
      return true;
    case RecalcBLToMercSphere:
      if (!TransMapBLToMercSphere(n, K)) return false;
      Hdr.Projection = ProjMercator;
      Hdr.SistKoord = 3;
      return true;
    case RecalcMercSphereToBL:
      if (!TransMapMercSphereToBL(n, K)) return false;
      Hdr.Projection = ProjGeodetic;
      return true;
    default:
      return false;
  }
}

}  // namespace

void FrameToPoints(const TFrameDouble& F, TArrPointsXY& A) {
  A = {};
  A.Count = 4;
  const double x[4] = {F.X1, F.X2, F.X3, F.X4}, y[4] = {F.Y1, F.Y2, F.Y3, F.Y4};
  for (int i = 0; i < 4; ++i) {
    A.X[i] = x[i];
    A.Y[i] = y[i];
  }
}

void ShiftSK42WGS84Deg(double& B, double& L, bool ToWGS84) {
  const TBLH s{B * kDegToRad, L * kDegToRad, 0};
  TBLH t{};
  if (ToWGS84)
    CoordTrans->TransBLHSK42_WGS84(s, t);
  else
    CoordTrans->TransBLHWGS84_SK42(s, t);
  B = t.B * kRadToDeg;
  L = t.L * kRadToDeg;
}

const TParEll& EllipsoidOfSistKoord(int32_t SistKoord) {
  switch (SistKoord) {
    case 2:
      return ParEllWGS84;
    case 3:
      return ParEllPZ90;
    case 5:
      return ParEllClarke1880;
    case 6:
      return ParEllInternational1924;
    case 7:
      return ParEllAiry1830;
    case 8:
      return ParEllEverest1956;
    case 9:
      return ParEllWGS72;
    default:
      return ParEllKrasovsky;
  }
}

bool FitFrameToMetres(const TFrameDouble& AngleLoc, const TFrameDouble& Gauss, KoefAfType& K) {
  TArrPointsXY target{}, source{};
  FrameToPoints(Gauss, target);
  FrameToPoints(AngleLoc, source);
  return CalcKoefAf(target, source, K);
}

bool ReadRecalcParams(const TParamProjForm& F, int32_t Kind, TRecalcParams& P) {
  TRecalcParams r;
  r.UTM = F.RadioGroup1->ItemIndex() == 1;
  r.AutoZone = F.CheckBox1->Checked();
  if (KindReadsDialog(Kind)) {
    if (!ConvertTypedReal(F.Edit1->Text(), r.FalseEasting)) return false;
    if (!ConvertTypedReal(F.Edit2->Text(), r.ZoneAdd)) return false;
    if (!ConvertTypedReal(F.LabeledEdit6->Text(), r.LonOffsetDeg)) return false;
    if (!r.AutoZone && !ConvertTypedInt(F.LabeledEdit1->Text(), r.Zone)) return false;
  }
  P = r;
  return true;
}

bool RecalcCoordSystem(int32_t Kind, const std::string& Suffix, std::vector<std::string>* Written) {
  TRecalcParams P;
  if (Kind >= 0 && Project.Count > 0 && ParamProjForm != nullptr && !ReadRecalcParams(*ParamProjForm, Kind, P))
    return false;
  return RecalcCoordSystem(Kind, Suffix, P, Written);
}

bool RecalcCoordSystem(int32_t Kind, const std::string& Suffix, const TRecalcParams& P,
                       std::vector<std::string>* Written) {
  if (Kind < 0) return false;
  if (Project.Count <= 0) {
    SetUtilsStatus(" Выполнено ");
    return true;
  }
  const TKindRule rule = RuleOf(Kind);
  const int32_t count = Project.Count;
  for (int32_t n = 1; n <= count; ++n) {
    SetUtilsStatus("Карта " + std::to_string(n) + "/" + std::to_string(count));
    TElProject& el = Project.ElProject[n];
    ISFFile* SF = el.SFFile;
    const std::string newName = ChangeFileExt(el.FileName, (Suffix + ".sf").c_str());
    if (SF == nullptr || !SF->GetNewFormat()) {
      UtilsError(kOldFormatRecalcText);
      return false;
    }
    // The header is worked on in a copy: a map at which the run stops
    // keeps its header as it was.
    BaseSFType hdr = el.BaseSF;
    const int32_t unit = hdr.GaussUnit;
    if (unit < 1 || unit > 3) {
      UtilsError(kBadGaussUnitText);
      return false;
    }
    TFrameDouble gauss = hdr.RectGaussD;
    for (double* v : {&gauss.X1, &gauss.Y1, &gauss.X2, &gauss.Y2, &gauss.X3, &gauss.Y3, &gauss.X4, &gauss.Y4})
      *v = GaussToMeters(unit, *v);
    KoefAfType K{};
    if (!FitFrameToMetres(hdr.AngleLocD, gauss, K)) continue;
    int32_t zone = P.Zone;
    if (P.AutoZone) {
      if (Kind == RecalcGaussToBL || Kind == RecalcGaussSK42ToWGS84)
        zone = P.ZoneAdd != 0 ? TruncZone(MeanY(gauss) / P.ZoneAdd) : 0;
      else if (Kind == RecalcBLToGauss)
        zone = TruncZone(MeanY(gauss) / 6) + 1;
      else
        zone = 0;
    }
    const int32_t sist = hdr.SistKoord;
    if (sist == 0 || sist > 9) {
      UtilsError(kBadSistKoordText);
      return false;
    }
    const TParEll& ell = Kind == RecalcGaussSK42ToWGS84 ? ParEllKrasovsky : EllipsoidOfSistKoord(sist);
    if (!rule.Supported) {
      UtilsError(kUnsupportedKindText);
      return false;
    }
    if (!ProjectionFits(rule, hdr.Projection)) {
      UtilsError(kBadProjectionText);
      return false;
    }
    if (rule.NeedsSistKoord != 0 && sist != rule.NeedsSistKoord) {
      UtilsError(kBadSistKoordText);
      return false;
    }
    // A map whose recalculation stops half way goes back to how it was,
    // its unsaved edits with it, so that no half result is taken for it.
    TMapGuard guard;
    if (!guard.Keep(el)) return false;
    // The map goes back and the failure is told, with the file that
    // refused a write and why when one did.
    const auto failed = [&] {
      const std::string why = TMapGuard::Why(el);
      guard.PutBack();
      UtilsError(kRecalcMapFailedText + el.FileName + why);
      return false;
    };
    if (!RunKind(Kind, n, K, zone, P, ell, hdr)) return failed();
    hdr.RectGaussD = gauss;
    hdr.GaussUnit = 1;
    if (!SF->SetSFHdr(hdr) || !RecalcFrameOfObjects(SF) || !SF->GetSFHdr(hdr)) return failed();
    // The frame is stored in the new system, as the passport's binding by
    // the extent does: the next run then starts from the identity instead
    // of fitting the old system's frame onto the new extent.
    hdr.RectGaussD = hdr.AngleLocD;
    hdr.GaussUnit = 1;
    // A write into the map that failed on the way, said or not, leaves no
    // result to save.
    if (!SF->SetSFHdr(hdr) || !SF->GetSFHdr(el.BaseSF) || guard.Failing()) return failed();
    if (!SF->SaveToFile(newName.c_str())) {
      // The saved set is left as it was, and so is the map, so that the
      // recalculation is not taken for the result; the file that refused
      // and why are told.
      const TSFFile* file = dynamic_cast<const TSFFile*>(SF);
      const std::string why = file != nullptr ? file->SaveFailure() : std::string();
      guard.PutBack();
      UtilsWriteError(newName + (why.empty() ? "" : ": " + why));
      return false;
    }
    // Under a name of its own the result is that file alone: the open map
    // goes back to what the person had, unsaved edits included, so that
    // nothing at its close can write the recalculation over its own files.
    if (SameMapFile(newName, el.FileName))
      guard.Done();
    else
      guard.PutBack();
    if (Written != nullptr) Written->push_back(newName);
  }
  SetUtilsStatus(" Выполнено ");
  return true;
}

bool TransMapGaussToBL(int32_t MapNum, const KoefAfType& K, int32_t Zone, bool UTM, const TParEll& Ell,
                       double ZoneAdd, double FalseEasting, double LonOffsetDeg) {
  return RecalcMapPoints(MapNum, K, [&](double& X, double& Y) {
    GaussToBL(X, Y, Zone, UTM, Ell, ZoneAdd, FalseEasting, LonOffsetDeg);
  });
}

bool TransMapBLToGauss(int32_t MapNum, const KoefAfType& K, int32_t Zone, bool UTM, const TParEll& Ell,
                       double ZoneAdd, double FalseEasting, double LonOffsetDeg) {
  const double lonOffset = LonOffsetDeg * kDegToRad;
  return RecalcMapPoints(MapNum, K, [&](double& X, double& Y) {
    double N = 0, E = 0;
    TransBL_XY_TMZone(Zone, Ell, !UTM, X * kDegToRad, Y * kDegToRad - lonOffset, N, E);
    X = N;
    Y = E + FalseEasting + Zone * ZoneAdd;
  });
}

bool TransMapSK42ToWGS84(int32_t MapNum, const KoefAfType& K) {
  return RecalcMapPoints(MapNum, K, [](double& X, double& Y) { ShiftSK42WGS84Deg(X, Y, true); });
}

bool TransMapWGS84ToSK42(int32_t MapNum, const KoefAfType& K) {
  return RecalcMapPoints(MapNum, K, [](double& X, double& Y) { ShiftSK42WGS84Deg(X, Y, false); });
}

bool TransMapGaussSK42ToWGS84(int32_t MapNum, const KoefAfType& K, int32_t Zone, bool UTM, double ZoneAdd,
                              double FalseEasting, double LonOffsetDeg) {
  return RecalcMapPoints(MapNum, K, [&](double& X, double& Y) {
    GaussToBL(X, Y, Zone, UTM, ParEllKrasovsky, ZoneAdd, FalseEasting, LonOffsetDeg);
    ShiftSK42WGS84Deg(X, Y, true);
  });
}

bool TransMapBLToMercSphere(int32_t MapNum, const KoefAfType& K) {
  return RecalcMapPoints(MapNum, K, [](double& X, double& Y) {
    double E = 0, N = 0;
    TransBL_XY_MercSphere(X * kDegToRad, Y * kDegToRad, E, N);
    X = N;
    Y = E;
  });
}

bool TransMapMercSphereToBL(int32_t MapNum, const KoefAfType& K) {
  return RecalcMapPoints(MapNum, K, [](double& X, double& Y) {
    double B = 0, L = 0;
    TransXY_BL_MercSphere(Y, X, B, L);
    X = B * kRadToDeg;
    Y = L * kRadToDeg;
  });
}
