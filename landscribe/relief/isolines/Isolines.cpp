#include "landscribe/relief/isolines/Isolines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/JoinStrokes.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/isolines/LevelSection.h"

namespace {

// The height a filed sharp triangle is given: above every level.
constexpr double kAboveAll = std::numeric_limits<double>::infinity();
// Triangles with an angle below this (degrees) are left out of the sections.
constexpr double kSharpAngle = 1e-5;
// Pieces whose ends lie this close are one line.
constexpr double kJoinEps = 1e-15;
// Smoothing: samples per span and the angle above which vertices stay.
constexpr int32_t kSmoothSteps = 3;
constexpr double kSmoothAngle = 170;
// How far a height near a level is moved off it.
constexpr double kLevelShift = 0.01;
// The filing of triangles by level may hold this many numbers (256 MB);
// beyond it every level scans every triangle.
constexpr int64_t kMaxIndexEntries = int64_t(1) << 26;
// Angles are computed exactly only for triangles with a corner narrower
// than this (degrees), or wider than its supplement: a sharp corner is far
// below it.
constexpr double kSharpScreen = 1.0;

TXYZ Vertex(const TSpisPoints& P, int32_t N) {
  const TElPoint* e = P.Point + (N - 1);
  return TXYZ{e->X, e->Y, e->H};
}

bool ValidTriangle(const TSpisPoints& P, const TElTriangle& T) {
  return T.N1 >= 1 && T.N1 <= P.NumbPoints && T.N2 >= 1 && T.N2 <= P.NumbPoints && T.N3 >= 1 &&
         T.N3 <= P.NumbPoints;
}

void AppendSection(const TSpisPoints& P, const TElTriangle& T, double H, std::vector<TPointDouble>& Pts) {
  if (!ValidTriangle(P, T)) return;
  const TXYZ a = Vertex(P, T.N1), b = Vertex(P, T.N2), c = Vertex(P, T.N3);
  if (H < std::min({a.Z, b.Z, c.Z}) || H > std::max({a.Z, b.Z, c.Z})) return;
  TPointDouble p1, p2;
  if (!LevelSection(a, b, c, p1, p2, H)) return;
  if (p1.X == p2.X && p1.Y == p2.Y) return;
  Pts.push_back(p1);
  Pts.push_back(p2);
}

// Whether the corner at A of the triangle A, B, C is below AngleMin; only
// corners that the screen lets through (narrower than kSharpScreen, or
// wider than its supplement) are measured.
bool SharpCorner(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C, double AngleMin,
                 double Screen2) {
  const double ux = B.X - A.X, uy = B.Y - A.Y, vx = C.X - A.X, vy = C.Y - A.Y;
  const double cr = ux * vy - uy * vx;
  const double d = (ux * ux + uy * uy) * (vx * vx + vy * vy);
  if (d != 0 && Screen2 > 0 && cr * cr > Screen2 * d) return false;
  double ang = 0;
  CalcAngleAtVertex(B, A, C, ang);
  return ang < AngleMin;
}

bool SharpTriangle(const TXYZ* V, double AngleMin, double Screen2) {
  const TPointDouble A{V[0].X, V[0].Y}, B{V[1].X, V[1].Y}, C{V[2].X, V[2].Y};
  return SharpCorner(A, B, C, AngleMin, Screen2) || SharpCorner(B, C, A, AngleMin, Screen2) ||
         SharpCorner(C, A, B, AngleMin, Screen2);
}

double SharpScreen2(double AngleMin) {
  const double s = AngleMin < kSharpScreen ? std::sin(kSharpScreen * M_PI / 180) : 0;
  return s * s;
}

// Pieces of a level into lines of the map.
class TIsolineWriter {
 public:
  TIsolineWriter(ISFFile* SF, const std::string& Code, const std::string& AttrName, bool Bezier)
      : fSF(SF), fCode(Code), fAttr(AttrName), fBezier(Bezier) {}

  void Write(const std::vector<TPointDouble>& Pts, double L) {
    if (Pts.empty()) return;
    const int32_t parts = static_cast<int32_t>(Pts.size() / 2);
    fCounts.assign(size_t(parts), 2);
    fPieces.SetMetric(Pts.data(), fCounts.data(), parts);
    fLines.ClearAll();
    if (!JoinStrokesToLines(fPieces, fLines, false, false, kJoinEps)) return;
    if (fBezier) SmoothBSplineAnglePolyMetric(kSmoothSteps, fLines, kSmoothAngle);
    const std::string text = GeneralFloatText(L);
    for (int32_t p = 1; p <= fLines.CountPoly(); ++p) {
      int32_t n = fLines.GetArrCountVal(p);
      if (n < 1) continue;
      // A failed write of one object leaves the others to go on.
      if (!fSF->AddNewObject(0)) continue;
      fSF->SetCharCode(fCode.c_str());
      fSF->SetLoc(2);
      fSF->SetMetric(fLines.GetPointerToSubObj(p), &n, 1);
      fSF->SetHaracterByName(text.c_str(), fAttr.c_str());
    }
  }

 private:
  ISFFile* fSF;
  const std::string& fCode;
  const std::string& fAttr;
  bool fBezier;
  std::vector<int32_t> fCounts;
  TPolyMetric fPieces, fLines;
};

struct THideProgress {
  ~THideProgress() { HideProgress(); }
};

// What both builders do after the triangulation: Single holds the one
// level of CreateIsoline (then Step is unused).
bool DrawFromTin(TTriangle& tin, TSpisTriangles* tris, ISFFile* SF, const std::string& Code,
                 const std::string& AttrName, bool Bezier, double Step, double HEps, bool Single, double H) {
  TSpisPoints& pts = *tin.GetSpisPoints();
  if (pts.NumbPoints < 1) return false;
  if (HEps > 0) {
    for (int32_t k = 0; k < pts.NumbPoints; ++k) {
      const double h = pts.Point[k].H;
      const double L = Single ? H : std::nearbyint(h / Step) * Step;
      pts.Point[k].H = ShiftHeightOffLevel(h, L, HEps);
    }
  }
  double hmin = pts.Point[0].H, hmax = pts.Point[0].H;
  for (int32_t k = 1; k < pts.NumbPoints; ++k) {
    const double h = pts.Point[k].H;
    hmin = std::min(hmin, h);
    hmax = std::max(hmax, h);
  }
  if (!tris || tris->NumbTri == 0) return false;
  ResetProgress();
  SetProgressBarText("Расчет изолиний...");

  TIsolineWriter writer(SF, Code, AttrName, Bezier);
  std::vector<TPointDouble> sections;
  if (Single) {
    RemoveSharpTriangles(tin, tris, kSharpAngle);
    SetProgressStatus(IsolineStepText(1, 1, H));
    if (hmin <= H && H <= hmax) {
      TPolyMetric m;
      CalcIsolineSegments(&pts, tris, m, H);
      sections.assign(m.GetPointerToPoints(), m.GetPointerToPoints() + m.CountPoints());
      writer.Write(sections, H);
    }
  } else {
    int32_t n = 0;
    std::vector<double> built;
    if (!IsolineLevels(hmin, hmax, Step, n, built)) return false;
    TIsolineLevelIndex index;
    const bool indexed = index.Fill(pts, *tris, Step, n, kMaxIndexEntries, kSharpAngle);
    std::vector<int32_t> all;
    if (!indexed) {
      RemoveSharpTriangles(tin, tris, kSharpAngle);
      all.resize(size_t(tris->NumbTri));
      for (int32_t k = 0; k < tris->NumbTri; ++k) all[size_t(k)] = k + 1;
    }
    for (int32_t i = 1; i <= n; ++i) {
      const double L = Step * (i - 1);
      SetProgressStatus(IsolineStepText(i, n, L));
      if (!(hmin <= L && L <= hmax)) continue;
      sections.clear();
      if (indexed)
        index.AppendSections(i, L, sections);
      else
        AppendIsolineSections(pts, *tris, all.data(), int64_t(all.size()), L, sections);
      writer.Write(sections, L);
    }
    // The sharp triangles the filing left out leave the list too, as
    // RemoveSharpTriangles would have taken them out before the sections.
    if (indexed)
      for (auto it = index.Sharp().rbegin(); it != index.Sharp().rend(); ++it) tin.DelTriangle(*it);
  }
  RecalcMapFrame(SF);
  return true;
}

// The common body of both builders.
bool BuildIsolines(ISFFile* SF, const std::string& Code, const std::string& AttrName, bool Bezier, double Step,
                   double HEps, bool Single, double H) {
  if (!SF) return false;
  if (!Single && !(std::isfinite(Step) && Step > 0)) return false;
  THideProgress hide;
  TTriangle tin;
  ResetProgress();
  ShowProgress();
  SetProgressBarText("Загрузка данных...");
  if (!LoadHeightsShowingErrors(tin, SF, true)) return false;
  if (tin.GetSpisPoints()->NumbPoints < 3) return true;
  int32_t perFrame = 0, expand = 0;
  bool noEq = false, verify = false, ignor = false;
  tin.GetParam(perFrame, expand, noEq, verify, ignor);
  tin.SetParam(perFrame, expand, false, verify, true);
  ResetProgress();
  SetProgressBarText("Триангуляция...");
  int32_t cross = 0;
  if (!tin.TriangleFrame(cross, nullptr)) return true;
  // The triangle list depends on the network only, not on the heights the
  // shift changes: it is formed here, with the network.
  return DrawFromTin(tin, tin.FormAndGetSpisTriangles(), SF, Code, AttrName, Bezier, Step, HEps, Single, H);
}

}  // namespace

double ShiftHeightOffLevel(double H, double L, double HEps) {
  if (!(HEps > 0) || !(std::fabs(L - H) <= HEps)) return H;
  return H >= L ? L + kLevelShift : L - kLevelShift;
}

bool IsolineLevels(double Hmin, double Hmax, double Step, int32_t& Count, std::vector<double>& Built) {
  Count = 0;
  Built.clear();
  if (!(std::isfinite(Step) && Step > 0)) return false;
  const double q = std::nearbyint(Hmax / Step) + 2;
  if (!(q <= double(kMaxIsolineLevels))) return false;
  Count = q < 0 ? 0 : static_cast<int32_t>(q);
  for (int32_t i = 1; i <= Count; ++i) {
    const double L = Step * (i - 1);
    if (Hmin <= L && L <= Hmax) Built.push_back(L);
  }
  return true;
}

std::string IsolineStepText(int32_t i, int32_t n, double L) {
  return "Шаг " + std::to_string(i) + "/" + std::to_string(n) + "   H=" + GeneralFloatText(L);
}

bool TIsolineLevelIndex::Fill(const TSpisPoints& Points, const TSpisTriangles& Tris, double Step,
                              int32_t Count, int64_t MaxEntries, double SharpAngle) {
  fStart.assign(size_t(std::max(Count, 0)) + 1, 0);
  fFiled.clear();
  fSpans.clear();
  fSharp.clear();
  if (Count <= 0 || !(Step > 0)) return true;
  // Per point the first level at or above its height and the last at or
  // below it (by estimate, then by the very products the levels are made
  // of); a triangle holds the levels from the least first to the greatest
  // last of its vertices.
  auto level = [Step](int32_t i) { return Step * (i - 1); };
  const double inv = 1 / Step;
  const int32_t np = std::max(Points.NumbPoints, 0);
  fCodes.resize(size_t(np));
  for (int32_t k = 0; k < np; ++k) {
    const double h = Points.Point[k].H;
    int32_t g = Count + 1, f = 0;
    if (h == h) {
      const double e = std::ceil(h * inv) + 1;
      g = e < 1 ? 1 : e > Count ? Count + 1 : static_cast<int32_t>(e);
      while (g > 1 && level(g - 1) >= h) --g;
      while (g <= Count && level(g) < h) ++g;
      f = g <= Count && level(g) == h ? g : g - 1;
    }
    fCodes[size_t(k)] = TCodes{g, f};
  }
  const TCodes* codes = fCodes.data();
  const double screen2 = SharpScreen2(SharpAngle);
  int64_t total = 0;
  for (int32_t k = 0; k < Tris.NumbTri; ++k) {
    const TElTriangle T = Tris.Tri[k];
    if (!ValidTriangle(Points, T)) continue;
    const TCodes a = codes[T.N1 - 1], b = codes[T.N2 - 1], c = codes[T.N3 - 1];
    const int32_t i0 = std::min({a.First, b.First, c.First}), i1 = std::max({a.Last, b.Last, c.Last});
    if (i0 > i1) continue;
    fSpans.push_back(TSpan{k, i0, i1});
    total += i1 - i0 + 1;
    if (total > MaxEntries) return false;
    for (int32_t i = i0; i <= i1; ++i) ++fStart[size_t(i)];
  }
  for (int32_t i = 1; i <= Count; ++i) fStart[size_t(i)] += fStart[size_t(i - 1)];
  // Each level's triangles in a row, so that a level reads them in order.
  fFiled.resize(size_t(total));
  std::vector<int64_t> pos(fStart.begin(), fStart.end() - 1);
  for (const TSpan& s : fSpans) {
    const TElTriangle T = Tris.Tri[s.Tri];
    TFiled f{{Vertex(Points, T.N1), Vertex(Points, T.N2), Vertex(Points, T.N3)}};
    // A sharp triangle keeps its places but no level meets it.
    if (SharpAngle > 0 && SharpTriangle(f.V, SharpAngle, screen2)) {
      fSharp.push_back(s.Tri + 1);
      for (TXYZ& v : f.V) v.Z = kAboveAll;
    }
    for (int32_t i = s.First; i <= s.Last; ++i) fFiled[size_t(pos[size_t(i - 1)]++)] = f;
  }
  fSpans.clear();
  return true;
}

void TIsolineLevelIndex::AppendSections(int32_t i, double H, std::vector<TPointDouble>& Pts) const {
  if (i < 1 || size_t(i) >= fStart.size()) return;
  for (int64_t k = fStart[size_t(i - 1)]; k < fStart[size_t(i)]; ++k) {
    const TXYZ* v = fFiled[size_t(k)].V;
    TPointDouble p1, p2;
    if (!LevelSection(v[0], v[1], v[2], p1, p2, H)) continue;
    if (p1.X == p2.X && p1.Y == p2.Y) continue;
    Pts.push_back(p1);
    Pts.push_back(p2);
  }
}

void AppendIsolineSections(const TSpisPoints& Points, const TSpisTriangles& Tris, const int32_t* Numbers,
                           int64_t Count, double H, std::vector<TPointDouble>& Pts) {
  for (int64_t k = 0; k < Count; ++k) {
    const int32_t n = Numbers[k];
    if (n >= 1 && n <= Tris.NumbTri) AppendSection(Points, Tris.Tri[n - 1], H, Pts);
  }
}

bool CalcIsolineSegments(const TSpisPoints* SpisPoints, const TSpisTriangles* SpisTriangles, TPolyMetric& Metric,
                         double H) {
  Metric.ClearAll();
  if (!SpisPoints || !SpisTriangles || SpisTriangles->NumbTri <= 0 || SpisPoints->NumbPoints <= 0) return false;
  std::vector<TPointDouble> pts;
  for (int32_t k = 0; k < SpisTriangles->NumbTri; ++k) AppendSection(*SpisPoints, SpisTriangles->Tri[k], H, pts);
  if (!pts.empty()) {
    std::vector<int32_t> counts(pts.size() / 2, 2);
    Metric.SetMetric(pts.data(), counts.data(), static_cast<int>(counts.size()));
  }
  return true;
}

void RemoveSharpTriangles(TTriangle& Triangle, TSpisTriangles* SpisTriangles, double AngleMin) {
  const TSpisPoints* P = Triangle.GetSpisPoints();
  if (!SpisTriangles || !P || P->NumbPoints < 3) return;
  const double screen2 = SharpScreen2(AngleMin);
  for (int32_t k = SpisTriangles->NumbTri; k >= 1; --k) {
    const TElTriangle T = SpisTriangles->Tri[k - 1];
    if (!ValidTriangle(*P, T)) continue;
    const TXYZ v[3] = {Vertex(*P, T.N1), Vertex(*P, T.N2), Vertex(*P, T.N3)};
    if (SharpTriangle(v, AngleMin, screen2)) Triangle.DelTriangle(k);
  }
}

bool CreateAllIsolines(ISFFile* SFFile, const std::string& Code, const std::string& AttrName, bool Bezier,
                       double Step, double HEps) {
  return BuildIsolines(SFFile, Code, AttrName, Bezier, Step, HEps, false, 0);
}

bool CreateIsoline(ISFFile* SFFile, const std::string& Code, const std::string& AttrName, bool Bezier, double H,
                   double HEps) {
  return BuildIsolines(SFFile, Code, AttrName, Bezier, 0, HEps, true, H);
}

bool CreateAllIsolinesFromTin(TTriangle& Tin, TSpisTriangles* Tris, ISFFile* SFFile, const std::string& Code,
                              const std::string& AttrName, bool Bezier, double Step, double HEps) {
  if (!SFFile || !(std::isfinite(Step) && Step > 0)) return false;
  THideProgress hide;
  return DrawFromTin(Tin, Tris, SFFile, Code, AttrName, Bezier, Step, HEps, false, 0);
}
