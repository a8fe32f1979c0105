#include "landscribe/relief/isolines/Isolines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#define LS_ISOLINES_WIDE_CODES 1
#else
#define LS_ISOLINES_WIDE_CODES 0
#endif

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/JoinStrokes.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/kernel/StrokeChains.h"
#include "landscribe/kernel/WideVectors.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/TriangleUnit.h"
#include "landscribe/relief/isolines/LevelSection.h"

namespace {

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
  (void)CalcAngleAtVertex(B, A, C, ang);  // a corner at a repeated point measures 0: sharp
  return ang < AngleMin;
}

// The corners by value: the caller has just stored them, field by field,
// and reading them back wider would wait for the stores.
bool SharpTriangle(double AX, double AY, double BX, double BY, double CX, double CY, double AngleMin,
                   double Screen2) {
  const TPointDouble A{AX, AY}, B{BX, BY}, C{CX, CY};
  // One screen for all three corners first: twice the area against the
  // two longest sides. Every corner's sine is then above the screen's
  // (less a rounding far below it), so no corner is measured.
  if (Screen2 > 0) {
    const double ux = B.X - A.X, uy = B.Y - A.Y, vx = C.X - A.X, vy = C.Y - A.Y, wx = C.X - B.X, wy = C.Y - B.Y;
    const double cr = ux * vy - uy * vx;
    const double lu = ux * ux + uy * uy, lv = vx * vx + vy * vy, lw = wx * wx + wy * wy;
    const double m = std::max({lu * lv, lu * lw, lv * lw});
    if (m != 0 && cr * cr > Screen2 * m) return false;
  }
  return SharpCorner(A, B, C, AngleMin, Screen2) || SharpCorner(B, C, A, AngleMin, Screen2) ||
         SharpCorner(C, A, B, AngleMin, Screen2);
}

double SharpScreen2(double AngleMin) {
  const double s = AngleMin < kSharpScreen ? std::sin(kSharpScreen * M_PI / 180) : 0;
  return s * s;
}

// Pieces of a level into lines of the map. A line that cannot be made or
// written leaves the others to go on; Failed() then tells the run.
class TIsolineWriter {
 public:
  TIsolineWriter(ISFFile* SF, const std::string& Code, const std::string& AttrName, bool Bezier)
      : fSF(SF), fFile(dynamic_cast<TSFFile*>(SF)), fCode(Code), fAttr(AttrName), fBezier(Bezier) {}
  // A run that leaves early has failed already: the lines kept are written
  // as far as they can be.
  ~TIsolineWriter() { (void)Finish(); }
  TIsolineWriter(const TIsolineWriter&) = delete;
  TIsolineWriter& operator=(const TIsolineWriter&) = delete;

  // Pts: Count pieces, two points each.
  void Write(const TPointDouble* Pts, int64_t Count, double L) {
    if (Count <= 0 || Count > INT32_MAX / 2) return;
    const int32_t parts = static_cast<int32_t>(Count);
    const TPointDouble* pts = nullptr;
    const int32_t* counts = nullptr;
    int32_t lines = 0;
    // Sections of a network meet end to end in pairs but where a level runs
    // through a vertex; such pieces are chained by their equal ends, the
    // others by the kernel's joining.
    if (fChains.Join(Pts, parts, kJoinEps)) {
      pts = fChains.Points().data();
      counts = fChains.Counts().data();
      lines = int32_t(fChains.Counts().size());
      if (fBezier) {
        fLines.ClearAll();
        if (lines > 0 && !fLines.SetMetric(pts, counts, lines)) {
          fFailed = true;
          return;
        }
      }
    } else {
      fCounts.assign(size_t(parts), 2);
      fLines.ClearAll();
      if (!fPieces.SetMetric(Pts, fCounts.data(), parts)) {
        fFailed = true;
        return;
      }
      if (!JoinStrokesToLines(fPieces, fLines, false, false, kJoinEps)) return;
    }
    if (fBezier) SmoothBSplineAnglePolyMetric(kSmoothSteps, fLines, kSmoothAngle);
    if (fBezier || pts == nullptr) {
      pts = fLines.GetPointerToPoints();
      counts = fLines.GetPointerToArrCount();
      lines = fLines.CountPoly();
    }
    const std::string text = GeneralFloatText(L);
    for (int32_t p = 0; p < lines; ++p) {
      int32_t n = counts[p];
      const TPointDouble* line = pts;
      pts += std::max(n, 0);
      if (n < 1) continue;
      // The map object keeps the line whole and writes the lines kept in a
      // few large writes (the same bytes as the calls below).
      if (fFile != nullptr && fFile->AddLineToMem(fCode.c_str(), 2, line, n, text.c_str(), fAttr.c_str())) {
        fKept = true;
        continue;
      }
      // Not taken: the lines kept go first, then this one field by field.
      if (!Finish()) fFailed = true;
      // A failed write of one object leaves the others to go on.
      if (!fSF->AddNewObject(0)) {
        fFailed = true;
        continue;
      }
      if (!fSF->SetCharCode(fCode.c_str()) || !fSF->SetLoc(2) || !fSF->SetMetric(line, &n, 1) ||
          !fSF->SetHaracterByName(text.c_str(), fAttr.c_str()))
        fFailed = true;
    }
  }
  [[nodiscard]] bool Failed() const { return fFailed; }
  // Writes the lines kept; false when they could not all be written.
  [[nodiscard]] bool Finish() {
    if (!fKept) return true;
    fKept = false;
    return fFile->FinishWriteFromMemToFile();
  }

 private:
  ISFFile* fSF;
  TSFFile* fFile;      // the map object's own writing, when it is one
  bool fKept = false;  // lines kept by it and not yet written
  const std::string& fCode;
  const std::string& fAttr;
  bool fBezier;
  TStrokeChains fChains;
  std::vector<int32_t> fCounts;
  TPolyMetric fPieces, fLines;
  bool fFailed = false;
};

struct THideProgress {
  ~THideProgress() { HideProgress(); }
};

// Each line is written field by field, its record rewritten each time: the
// map object keeps those rewrites and the metrics until End (or the end of
// the scope) and then writes them in a few large writes.
class TDeferredWrites {
 public:
  explicit TDeferredWrites(ISFFile* SF) : fFile(dynamic_cast<TSFFile*>(SF)) {
    if (fFile != nullptr) fFile->BeginDeferredWrites();
  }
  // A run that leaves early has failed already: the writes kept are made
  // as far as they can be.
  ~TDeferredWrites() { (void)End(); }
  TDeferredWrites(const TDeferredWrites&) = delete;
  TDeferredWrites& operator=(const TDeferredWrites&) = delete;
  // False when the writes kept could not be made.
  [[nodiscard]] bool End() {
    const bool ok = fFile == nullptr || fFile->EndDeferredWrites();
    fFile = nullptr;
    return ok;
  }

 private:
  TSFFile* fFile;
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
  // The filing codes the points by level on the pass that finds their
  // height range.
  TIsolineLevelIndex index;
  double hmin = pts.Point[0].H, hmax = pts.Point[0].H;
  if (Single) {
    for (int32_t k = 1; k < pts.NumbPoints; ++k) {
      const double h = pts.Point[k].H;
      hmin = std::min(hmin, h);
      hmax = std::max(hmax, h);
    }
  } else {
    index.CodePoints(pts, Step, int32_t(std::min<int64_t>(kMaxIsolineLevels, TIsolineLevelIndex::kNarrowUpTo)), hmin,
                     hmax);
  }
  if (!tris || tris->NumbTri == 0) return false;
  ResetProgress();
  SetProgressBarText("Расчет изолиний...");

  TIsolineWriter writer(SF, Code, AttrName, Bezier);
  TDeferredWrites deferred(SF);
  std::vector<TPointDouble> sections;
  if (Single) {
    RemoveSharpTriangles(tin, tris, kSharpAngle);
    SetProgressStatus(IsolineStepText(1, 1, H));
    if (hmin <= H && H <= hmax) {
      TPolyMetric m;
      // Points and triangles were checked above; a failure is refused like theirs.
      if (!CalcIsolineSegments(&pts, tris, m, H)) return false;
      writer.Write(m.GetPointerToPoints(), m.CountPoints() / 2, H);
    }
  } else {
    int32_t n = 0;
    std::vector<double> built;
    if (!IsolineLevels(hmin, hmax, Step, n, built)) return false;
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
      if (indexed) {
        int64_t count = 0;
        const TPointDouble* pieces = index.Pieces(i, count);
        writer.Write(pieces, count, L);
      } else {
        sections.clear();
        AppendIsolineSections(pts, *tris, all.data(), int64_t(all.size()), L, sections);
        writer.Write(sections.data(), int64_t(sections.size() / 2), L);
      }
    }
    // The sharp triangles the filing left out leave the list too, as
    // RemoveSharpTriangles would have taken them out before the sections.
    if (indexed)
      for (auto it = index.Sharp().rbegin(); it != index.Sharp().rend(); ++it)
        (void)tin.DelTriangle(*it);  // numbers of the list, taken from its end: each one is there
  }
  // The map holds its height points at least, so its frame is computed.
  const bool kept = writer.Finish();
  const bool written = deferred.End() && kept && !writer.Failed();
  return RecalcMapFrame(SF) && written;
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
  if (!tin.GetParam(perFrame, expand, noEq, verify, ignor) || !tin.SetParam(perFrame, expand, false, verify, true))
    return false;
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

namespace {

// A point's code as CodePoints gives it (see there), from the estimate
// E = ceil(h / Step) + 1 held to [1, UpTo + 1].
inline uint32_t LevelCode(double h, double Step, double Inv, int32_t UpTo) {
  if (!(h == h)) return 0;
  auto level = [Step](int32_t i) { return Step * (i - 1); };
  const double e = std::ceil(h * Inv) + 1;
  int32_t g = e < 1 ? 1 : e > UpTo ? UpTo + 1 : static_cast<int32_t>(e);
  // The estimate is off by rounding at most: one way or the other.
  if (g > 1 && level(g - 1) >= h) {
    do --g;
    while (g > 1 && level(g - 1) >= h);
  } else {
    while (g <= UpTo && level(g) < h) ++g;
  }
  return 2 * uint32_t(g) + (g <= UpTo && level(g) == h ? 1 : 0);
}

#if defined(__SSE2__)
// Two points' codes at once, with the same operations on the same numbers
// as LevelCode: the estimate from the quotient held to [0, UpTo] first
// (which gives the same held estimate), the level products as doubles of
// whole numbers. False, with nothing stored, when an estimate is off (a
// height next to a level, by rounding): LevelCode then walks to the level.
inline bool LevelCodes2(__m128d h, __m128d Step, __m128d Inv, __m128d UpTo, uint32_t& C0, uint32_t& C1) {
  const __m128d one = _mm_set1_pd(1), two = _mm_set1_pd(2);
  const __m128d q = _mm_min_pd(_mm_max_pd(_mm_mul_pd(h, Inv), _mm_setzero_pd()), UpTo);
  const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(q));
  const __m128d g = _mm_add_pd(_mm_add_pd(whole, _mm_and_pd(_mm_cmplt_pd(whole, q), one)), one);
  const __m128d below = _mm_mul_pd(Step, _mm_sub_pd(g, two));  // level(g - 1)
  const __m128d at = _mm_mul_pd(Step, _mm_sub_pd(g, one));     // level(g)
  const __m128d within = _mm_cmple_pd(g, UpTo);
  const __m128d off =
      _mm_or_pd(_mm_and_pd(_mm_cmpgt_pd(g, one), _mm_cmpge_pd(below, h)), _mm_and_pd(within, _mm_cmplt_pd(at, h)));
  if (_mm_movemask_pd(off) != 0) return false;
  const __m128d on = _mm_and_pd(_mm_and_pd(within, _mm_cmpeq_pd(at, h)), one);
  // A height that is not a number has code 0.
  const __m128d code = _mm_and_pd(_mm_add_pd(_mm_add_pd(g, g), on), _mm_cmpeq_pd(h, h));
  const __m128i c = _mm_cvttpd_epi32(code);
  C0 = uint32_t(_mm_cvtsi128_si32(c));
  C1 = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(c, 4)));
  return true;
}
#endif

#if LS_ISOLINES_WIDE_CODES
#define LS_TARGET_WIDE_CODES __attribute__((target("avx2,avx512f,avx512vl")))

// Codes of the points from K on, eight at a time while eight are left,
// with the same operations on the same numbers as LevelCodes2, their
// heights' least and greatest taken lane by lane as there; a group with an
// estimate off takes LevelCode point by point. Returns where the
// narrower loops go on; Lo and Hi are the range so far.
template <class TCode>
LS_TARGET_WIDE_CODES int32_t LevelCodes8(const TElPoint* P, int32_t K, int32_t Np, double Step, double Inv,
                                         int32_t UpTo, TCode* Codes, uint8_t* Codes8, uint32_t ByteCode, double& Lo,
                                         double& Hi) {
  static_assert(sizeof(TElPoint) == 32 && offsetof(TElPoint, H) == 20);
  // The heights are dwords 5 and 6 of each 32-byte point: of four points
  // (two loads), the dwords 5, 6, 13, 14, 21, 22, 29, 30.
  const __m512i pick = _mm512_setr_epi32(5, 6, 13, 14, 21, 22, 29, 30, 5, 6, 13, 14, 21, 22, 29, 30);
  const __m512d one = _mm512_set1_pd(1), two = _mm512_set1_pd(2), zero = _mm512_setzero_pd();
  const __m512d step = _mm512_set1_pd(Step), inv = _mm512_set1_pd(Inv), upTo = _mm512_set1_pd(double(UpTo));
  __m512d vlo = _mm512_set1_pd(Lo), vhi = _mm512_set1_pd(Hi);
  const __m256i byteCode = _mm256_set1_epi32(int32_t(ByteCode));
  int32_t k = K;
  for (; Np - k >= 8; k += 8) {
    const int32_t* q = reinterpret_cast<const int32_t*>(P + k);
    const __m512i a = _mm512_permutex2var_epi32(_mm512_loadu_si512(q), pick, _mm512_loadu_si512(q + 16));
    const __m512i b = _mm512_permutex2var_epi32(_mm512_loadu_si512(q + 32), pick, _mm512_loadu_si512(q + 48));
    const __m512d h = _mm512_castsi512_pd(_mm512_inserti64x4(a, _mm512_castsi512_si256(b), 1));
    vlo = _mm512_min_pd(h, vlo);
    vhi = _mm512_max_pd(h, vhi);
    const __m512d qt = _mm512_min_pd(_mm512_max_pd(_mm512_mul_pd(h, inv), zero), upTo);
    const __m512d whole = _mm512_cvtepi32_pd(_mm512_cvttpd_epi32(qt));
    const __m512d g =
        _mm512_add_pd(_mm512_add_pd(whole, _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(whole, qt, _CMP_LT_OS), one)), one);
    const __m512d below = _mm512_mul_pd(step, _mm512_sub_pd(g, two));  // level(g - 1)
    const __m512d at = _mm512_mul_pd(step, _mm512_sub_pd(g, one));     // level(g)
    const __mmask8 within = _mm512_cmp_pd_mask(g, upTo, _CMP_LE_OS);
    const __mmask8 off = (_mm512_cmp_pd_mask(g, one, _CMP_GT_OS) & _mm512_cmp_pd_mask(below, h, _CMP_GE_OS)) |
                         (within & _mm512_cmp_pd_mask(at, h, _CMP_LT_OS));
    __m256i c;
    if (off != 0) {
      alignas(32) uint32_t one8[8];
      for (int j = 0; j < 8; ++j) one8[j] = LevelCode(P[k + j].H, Step, Inv, UpTo);
      c = _mm256_load_si256(reinterpret_cast<const __m256i*>(one8));
    } else {
      const __m512d on = _mm512_maskz_mov_pd(within & _mm512_cmp_pd_mask(at, h, _CMP_EQ_OQ), one);
      // A height that is not a number has code 0.
      const __m512d code =
          _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(h, h, _CMP_EQ_OQ), _mm512_add_pd(_mm512_add_pd(g, g), on));
      c = _mm512_cvttpd_epi32(code);
    }
    if constexpr (sizeof(TCode) == 2)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(Codes + k), _mm256_cvtepi32_epi16(c));
    else
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Codes + k), c);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(Codes8 + k), _mm256_cvtepi32_epi8(_mm256_min_epu32(c, byteCode)));
  }
  // The lanes taken together one after another, as the narrower loop takes
  // its two.
  alignas(64) double l8[8], h8[8];
  _mm512_store_pd(l8, vlo);
  _mm512_store_pd(h8, vhi);
  for (int j = 0; j < 8; ++j) {
    Lo = j == 0 ? l8[0] : std::min(Lo, l8[j]);
    Hi = j == 0 ? h8[0] : std::max(Hi, h8[j]);
  }
  _mm256_zeroupper();
  return k;
}

bool WideCodes() {
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  }();
  return wide;
}
#else
bool WideCodes() { return false; }
#endif

}  // namespace

void TIsolineLevelIndex::CodePoints(const TSpisPoints& Points, double Step, int32_t UpTo, double& Hmin,
                                    double& Hmax) {
  // Per point the first level g at or above its height (by estimate, then
  // by the very products the levels are made of) and whether it lies on
  // that level, as 2 g + on; 0 for a height that is not a number. A
  // triangle holds the levels from the least first of its vertices to the
  // greatest last one (g - 1 + on) of them. Levels beyond UpTo count as
  // one: the filing holds them to its own count.
  const double inv = 1 / Step;
  const int32_t np = std::max(Points.NumbPoints, 0);
  // Codes of up to 16 bits when the levels allow: the filing reads them
  // all over the list, from a table half the size.
  fNarrow = UpTo <= kNarrowUpTo;
  fCodes.clear();
  fCodes16.clear();
  if (fNarrow)
    fCodes16.resize(size_t(np));
  else
    fCodes.resize(size_t(np));
  // And codes of 8 bits, held to kByteCode, for a filing of few levels
  // (the usual run): a table half the size of the 16-bit one stays in
  // the nearer caches as the list's vertices wander over it. The levels
  // are not yet known here; writing these too costs little.
  fCodes8.resize(size_t(np));
  uint8_t* const codes8 = fCodes8.data();
  fCodedStep = Step;
  fCodedUpTo = UpTo;
  Hmin = Hmax = np > 0 ? Points.Point[0].H : 0;
  const auto code = [&](auto* codes) {
    using TCode = std::remove_reference_t<decltype(codes[0])>;
    const TElPoint* P = Points.Point;
    double lo = Hmin, hi = Hmax;
    int32_t k = 0;
#if LS_ISOLINES_WIDE_CODES
    if (WideCodes() && !fPlainCodes) k = LevelCodes8(P, k, np, Step, inv, UpTo, codes, codes8, kByteCode, lo, hi);
#endif
#if defined(__SSE2__)
    // The least and greatest as std::min and std::max take them one after
    // another: a height that is not a number is passed over (unless the
    // first is one), and the two lanes' results are then taken together
    // the same way (of a zero and a negative zero either may come out:
    // the range is only compared).
    __m128d vlo = _mm_set1_pd(lo), vhi = _mm_set1_pd(hi);
    const __m128d step = _mm_set1_pd(Step), vinv = _mm_set1_pd(inv), upTo = _mm_set1_pd(double(UpTo));
    for (; k + 1 < np; k += 2) {
      const __m128d h = _mm_set_pd(P[k + 1].H, P[k].H);
      vlo = _mm_min_pd(h, vlo);
      vhi = _mm_max_pd(h, vhi);
      uint32_t c0, c1;
      if (!LevelCodes2(h, step, vinv, upTo, c0, c1)) {
        c0 = LevelCode(P[k].H, Step, inv, UpTo);
        c1 = LevelCode(P[k + 1].H, Step, inv, UpTo);
      }
      codes[k] = static_cast<TCode>(c0);
      codes[k + 1] = static_cast<TCode>(c1);
      codes8[k] = static_cast<uint8_t>(std::min(c0, kByteCode));
      codes8[k + 1] = static_cast<uint8_t>(std::min(c1, kByteCode));
    }
    double l2[2], h2[2];
    _mm_storeu_pd(l2, vlo);
    _mm_storeu_pd(h2, vhi);
    lo = std::min(l2[0], l2[1]);
    hi = std::max(h2[0], h2[1]);
#endif
    for (; k < np; ++k) {
      const double h = P[k].H;
      lo = std::min(lo, h);
      hi = std::max(hi, h);
      const uint32_t c = LevelCode(h, Step, inv, UpTo);
      codes[k] = static_cast<TCode>(c);
      codes8[k] = static_cast<uint8_t>(std::min(c, kByteCode));
    }
    Hmin = lo;
    Hmax = hi;
  };
  if (fNarrow)
    code(fCodes16.data());
  else
    code(fCodes.data());
}

bool TIsolineLevelIndex::Fill(const TSpisPoints& Points, const TSpisTriangles& Tris, double Step,
                              int32_t Count, int64_t MaxEntries, double SharpAngle) {
  fSlabs.clear();
  fSlabUsed = fSlabSize = 0;
  fPointSlabs.clear();
  fPointsUsed = fPointsSize = 0;
  fChunkPieces = kChunkPieces;
  while (fChunkPieces < kMaxChunkPieces && 4 * fChunkPieces * std::max<int64_t>(Count, 1) <= kChunkBudget)
    fChunkPieces *= 2;
  fHead.assign(size_t(std::max(Count, 0)), nullptr);
  fTail.assign(size_t(std::max(Count, 0)), nullptr);
  fCount.assign(size_t(std::max(Count, 0)), 0);
  fSharp.clear();
  if (Count <= 0 || !(Step > 0)) return true;
  // Codes of 2 g + 1 for g up to Count + 1.
  if (Count > INT32_MAX / 2 - 2) return false;
  const int32_t np = std::max(Points.NumbPoints, 0);
  if (!(fCodedStep == Step && (fNarrow ? fCodes16.size() : fCodes.size()) == size_t(np) && Count <= fCodedUpTo)) {
    double hmin = 0, hmax = 0;
    CodePoints(Points, Step, Count, hmin, hmax);
  }
  auto level = [Step](int32_t i) { return Step * (i - 1); };
  // Of the codes of a triangle's vertices: the least first level (codes of
  // no number count as beyond all) and the greatest last one (they count
  // as below all).
  auto firstOf = [](uint32_t a, uint32_t b, uint32_t c) {
    return int32_t((std::min({a - 1, b - 1, c - 1}) + 1) >> 1);
  };
  auto lastOf = [](uint32_t a, uint32_t b, uint32_t c) { return int32_t((std::max({a, b, c}) + 1) >> 1) - 1; };
  // The list is taken a stretch at a time: first the triangles of the
  // stretch that hold levels are noted (without a branch per triangle:
  // about one in six holds one, at no foreseeable place), then each is cut
  // by all its levels, its vertices fetched some triangles before. The
  // pieces go to their levels in list order.
  constexpr int32_t kFetchCut = 6;
  constexpr int32_t kStretch = 1 << 14;
  int64_t total = 0;
  const TElTriangle* tri = Tris.Tri;
  const TElPoint* P = Points.Point;
  const int32_t nt = Tris.NumbTri;
  const double screen2 = SharpScreen2(SharpAngle);
  // The other triangle of an edge comes soon after the first in the list:
  // a table that stays in the first-level cache keeps nearly all of them.
  TEdgeCuts cuts(10);
  // Each piece goes straight to its level's last chunk.
  const auto keep = [&](int32_t i, const TPointDouble& p1, const TPointDouble& p2) {
    TChunk* c = fTail[size_t(i - 1)];
    if (c == nullptr || c->Count == fChunkPieces) {
      TChunk* n = NewChunk();
      n->Next = nullptr;
      n->Count = 0;
      (c == nullptr ? fHead[size_t(i - 1)] : c->Next) = n;
      fTail[size_t(i - 1)] = c = n;
    }
    c->P[2 * c->Count] = p1;
    c->P[2 * c->Count + 1] = p2;
    ++c->Count;
    ++fCount[size_t(i - 1)];
  };
  std::unique_ptr<int32_t[]> held(new int32_t[size_t(kStretch)]);
  // Triangle k (0-based), its vertices valid, by the levels First..Last.
  const auto cut = [&](int32_t k, int32_t First, int32_t Last) {
    const TElTriangle& T = tri[k];
    const int32_t N[3] = {T.N1, T.N2, T.N3};
    const TXYZ v[3] = {Vertex(Points, N[0]), Vertex(Points, N[1]), Vertex(Points, N[2])};
    if (SharpAngle > 0 && SharpTriangle(v[0].X, v[0].Y, v[1].X, v[1].Y, v[2].X, v[2].Y, SharpAngle, screen2)) {
      fSharp.push_back(k + 1);
      return;
    }
    const TXYZ* vp[3] = {&v[0], &v[1], &v[2]};
    for (int32_t i = First; i <= Last; ++i) {
      TPointDouble p1, p2;
      if (!LevelSection(vp, N, p1, p2, level(i), i, cuts) || (p1.X == p2.X && p1.Y == p2.Y)) continue;
      keep(i, p1, p2);
    }
  };
  const auto scan = [&](const auto* codes) {
    for (int32_t k0 = 0; k0 < nt; k0 += kStretch) {
      const int32_t k1 = nt - k0 > kStretch ? k0 + kStretch : nt;
      int32_t m = 0;
      for (int32_t k = k0; k < k1; ++k) {
        const TElTriangle T = tri[k];
        // Point numbers 1..np, as indices.
        const uint32_t n1 = uint32_t(T.N1) - 1u, n2 = uint32_t(T.N2) - 1u, n3 = uint32_t(T.N3) - 1u;
        if ((n1 >= uint32_t(np)) | (n2 >= uint32_t(np)) | (n3 >= uint32_t(np))) continue;
        const uint32_t a = codes[n1], b = codes[n2], c = codes[n3];
        // Most triangles lie between the same two levels, no vertex on one
        // (or have no heights that are numbers): they hold no level. In
        // plain arithmetic, lest the compiler branch on it.
        const uint32_t differ = (a ^ b) | (a ^ c) | (a & 1u);
        held[size_t(m)] = k;
        m += int32_t((differ | (0u - differ)) >> 31);
      }
      for (int32_t j = 0; j < m; ++j) {
        if (j + kFetchCut < m) {
          const TElTriangle& A = tri[held[size_t(j + kFetchCut)]];
          __builtin_prefetch(P + (A.N1 - 1)), __builtin_prefetch(P + (A.N2 - 1)), __builtin_prefetch(P + (A.N3 - 1));
        }
        const int32_t k = held[size_t(j)];
        const TElTriangle& T = tri[k];
        const uint32_t a = codes[T.N1 - 1], b = codes[T.N2 - 1], c = codes[T.N3 - 1];
        const int32_t i0 = firstOf(a, b, c), i1 = std::min(lastOf(a, b, c), Count);
        if (i0 > i1) continue;
        total += i1 - i0 + 1;
        if (total > MaxEntries) return false;
        cut(k, i0, i1);
      }
    }
    return true;
  };
  // Codes held to kByteCode tell the same levels up to kByteUpTo: a code
  // held stands for a first level above every level of the filing (and not
  // on one), as the code it stands for does. A triangle with no vertex
  // below such a level holds none either way, and any other has its first
  // level from another vertex and its last held to the count either way.
  const bool bytes = Count <= kByteUpTo && fCodes8.size() == size_t(np);
  if (!(bytes ? scan(fCodes8.data()) : fNarrow ? scan(fCodes16.data()) : scan(fCodes.data()))) {
    fSharp.clear();
    fSlabs.clear();
    fSlabUsed = fSlabSize = 0;
    fPointSlabs.clear();
    fPointsUsed = fPointsSize = 0;
    std::fill(fHead.begin(), fHead.end(), nullptr);
    std::fill(fTail.begin(), fTail.end(), nullptr);
    std::fill(fCount.begin(), fCount.end(), 0);
    return false;
  }
  return true;
}

TIsolineLevelIndex::TChunk* TIsolineLevelIndex::NewChunk() {
  if (fSlabUsed == fSlabSize) {
    const size_t n = fSlabSize == 0 ? 64 : 2 * fSlabSize;
    fSlabs.push_back(std::make_unique<workblocks::TWorkArray<TChunk>>());
    if (!fSlabs.back()->Reset(n)) throw std::bad_alloc();
    fSlabUsed = 0;
    fSlabSize = n;
  }
  TChunk* c = fSlabs.back()->get() + fSlabUsed++;
  const size_t points = size_t(2 * fChunkPieces);
  if (fPointsSize - fPointsUsed < points) {
    // At first room for a chunk a level, up to 64 of them.
    const size_t first = std::min<size_t>(64, std::max<size_t>(fHead.size(), 1)) * points;
    const size_t n = std::max(fPointsSize == 0 ? first : 2 * fPointsSize, points);
    fPointSlabs.push_back(std::make_unique<workblocks::TWorkArray<TPointDouble>>());
    if (!fPointSlabs.back()->Reset(n)) throw std::bad_alloc();
    fPointsUsed = 0;
    fPointsSize = n;
  }
  c->P = fPointSlabs.back()->get() + fPointsUsed;
  fPointsUsed += points;
  return c;
}

const TPointDouble* TIsolineLevelIndex::Pieces(int32_t i, int64_t& Count) {
  Count = 0;
  if (i < 1 || size_t(i) > fCount.size()) return nullptr;
  Count = fCount[size_t(i - 1)];
  const TChunk* c = fHead[size_t(i - 1)];
  if (c == nullptr) return nullptr;
  if (c->Next == nullptr) return c->P;
  fJoined.resize(size_t(2 * Count));
  TPointDouble* out = fJoined.data();
  for (; c != nullptr; c = c->Next) out = std::copy(c->P, c->P + 2 * c->Count, out);
  return fJoined.data();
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
    if (!Metric.SetMetric(pts.data(), counts.data(), static_cast<int>(counts.size()))) return false;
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
    // k is a number of the list, taken from its end: it is there.
    if (SharpTriangle(v[0].X, v[0].Y, v[1].X, v[1].Y, v[2].X, v[2].Y, AngleMin, screen2)) (void)Triangle.DelTriangle(k);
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
