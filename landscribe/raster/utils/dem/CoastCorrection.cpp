#include "landscribe/raster/utils/dem/CoastCorrection.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/SpatInside.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "platform/sys/numtext.h"
#include "platform/ui/application.h"
#include "platform/ui/interaction.h"

namespace {

// Within this many pixels of a crossing, a vertex or a level edge a cell
// centre is decided by the exact point test, not by the row's crossings.
constexpr double kBorderEps = 1e-6;
// Edges per frame of the prepared land polygons.
constexpr int32_t kPointsPerFrame = 20;
constexpr const char* kLogCode = "12500000";

enum TKind { kForbidden = 0, kLake = 1, kLand = 2 };

// One candidate object: its map geometry, its contours in the band's pixel
// space, and what the rules need of it.
struct TPoly {
  int32_t Rec = 0;
  TGabarit Gab{};
  TPolyMetric Metric;
  std::vector<base::VERTEX> Pix;  // (column, row) of every point, 0-based
  double RowMin = 0, RowMax = 0;
  int16_t Level = 0;  // a lake's water level
};
using TPolyPtr = std::shared_ptr<TPoly>;

// A crossing of a row with a contour (Kind 0) or a stretch of the row that
// lies on a contour (Kind 1, X .. X2).
struct TCross {
  int32_t Poly;
  double X, X2;
  int32_t Kind;
};

bool HoldsPoint(const TGabarit& G, double X, double Y) {
  return X >= G.Xmin && X <= G.Xmax && Y >= G.Ymin && Y <= G.Ymax;
}

int16_t LakeLevel(ISFFile* Map) {
  std::string t;
  if (!GetAttrValueByName(Map, "141", t)) return 0;
  double v = 0;
  if (!sys::ParseDoubleText(t, v, true) || !std::isfinite(v)) return 0;
  return int16_t(int32_t(std::clamp(std::nearbyint(v), -32768.0, 32767.0)));
}

// A map is geodetic by its header as the map window decides it.
bool IsGeodetic(ISFFile* Map) {
  BaseSFType h;
  if (!Map->GetSFHdr(h)) return false;
  return h.Projection == 3 || (h.Projection == 0 && !(h.GabaritList.Xmax > 360));
}

class TCorrector {
 public:
  TCorrector(bool Test, ITransformedRaster* R, ISFFile* M, const std::string* Codes, int16_t Land, int16_t Ocean,
             int16_t Lo, int16_t Hi)
      : test_(Test), r_(R), map_(M), land_(Land), ocean_(Ocean), lo_(Lo), hi_(Hi) {
    for (int k = 0; k < 3; ++k) codes_[k] = Codes[k];
    W_ = R->GetImageWidth();
    H_ = R->GetImageHeight();
  }
  int32_t LandToOcean = 0, OceanToLand = 0, ToLake = 0;

  void Run(ISFFile* Log) {
    log_ = Log;
    if (W_ < 1 || H_ < 1) return;
    const int32_t rows = int32_t(std::max<int64_t>(1, kCoastBandBytes / (2 * int64_t(W_))));
    std::vector<int16_t> band;
    try {
      band.resize(size_t(rows) * size_t(W_));
    } catch (const std::bad_alloc&) {
      ui::MessageBox(std::string(kNoBandMemoryText) + std::to_string(kCoastBandBytes), "", ui::MsgKind::Error,
                     ui::MsgButtons::Ok);
      return;
    }
    for (int32_t start = 1; start <= H_; start += rows) {
      const int32_t end = std::min(start + rows - 1, H_), n = end - start + 1;
      if (!r_->GetPixelBlock(0, start - 1, W_, n, band.data())) continue;
      if (!Candidates(start, end)) continue;
      Layout(start - 1, end - 1);
      bool changed = false;
      for (int32_t r = start - 1; r <= end - 1; ++r) changed |= Row(r, &band[size_t(r - start + 1) * size_t(W_)]);
      if (changed && !test_ && !r_->SetPixelBlock(0, start - 1, W_, n, band.data())) {
        // The rows below are not corrected either: the run stops here.
        RasterRefused = true;
        return;
      }
    }
  }

 private:
  // The band's frame and the objects of the three codes whose frames meet
  // it, in record order; geometries of the band before are kept.
  bool Candidates(int32_t Start, int32_t End) {
    base::VERTEX c[2] = {{-0.5, Start - 1.5}, {W_ - 0.5, End - 0.5}};
    if (!r_->ColRow2XY(c, c, 2)) return false;
    const TGabarit band{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x),
                        std::max(c[0].y, c[1].y)};
    std::unordered_map<int32_t, TPolyPtr> kept;
    for (auto& list : polys_)
      for (TPolyPtr& p : list) kept.emplace(p->Rec, p);
    for (auto& list : polys_) list.clear();
    spat_.Clear();
    if (!map_->Reset()) return true;
    while (map_->GetNextObject()) {
      const std::string code = map_->GetCharCode();
      int kind = -1;
      for (int k = 0; k < 3 && kind < 0; ++k)
        if (code == codes_[k]) kind = k;
      if (kind < 0) continue;
      TRectDouble g;
      map_->GetGabarit(g);
      if (g.Right < band.Xmin || g.Left > band.Xmax || g.Bottom < band.Ymin || g.Top > band.Ymax) continue;
      const int32_t rec = map_->GetNumbZap();
      auto it = kept.find(rec);
      TPolyPtr p;
      if (it != kept.end()) {
        p = it->second;
      } else {
        p = std::make_shared<TPoly>();
        p->Rec = rec;
        p->Gab = TGabarit{g.Left, g.Top, g.Right, g.Bottom};
        if (!GetObjMetric(map_, p->Metric) || p->Metric.CountPoints() < 1) continue;
        if (kind == kLake) p->Level = LakeLevel(map_);
        const int32_t n = p->Metric.CountPoints();
        p->Pix.resize(size_t(n));
        const TPointDouble* m = p->Metric.GetPointerToPoints();
        for (int32_t i = 0; i < n; ++i) p->Pix[size_t(i)] = base::VERTEX{m[i].X, m[i].Y};
        if (!r_->XY2ColRow(p->Pix.data(), p->Pix.data(), n)) continue;
        p->RowMin = p->RowMax = p->Pix[0].y;
        for (const base::VERTEX& v : p->Pix) {
          p->RowMin = std::min(p->RowMin, v.y);
          p->RowMax = std::max(p->RowMax, v.y);
        }
      }
      polys_[kind].push_back(p);
    }
    return true;
  }

  // The crossings of every row of the band with the contours of each kind,
  // filed by row.
  void Layout(int32_t R0, int32_t R1) {
    r0_ = R0;
    const int32_t nr = R1 - R0 + 1;
    for (int k = 0; k < 3; ++k) {
      std::vector<int32_t>& start = rowStart_[k];
      std::vector<TCross>& cross = cross_[k];
      start.assign(size_t(nr) + 1, 0);
      // Twice: first counted, then filed.
      for (int pass = 0; pass < 2; ++pass) {
        std::vector<int32_t> at;
        if (pass == 1) {
          for (int32_t i = 0; i < nr; ++i) start[size_t(i) + 1] += start[size_t(i)];
          cross.resize(size_t(start[size_t(nr)]));
          at.assign(start.begin(), start.end() - 1);
        }
        const auto put = [&](int32_t Row, const TCross& C) {
          if (pass == 0)
            ++start[size_t(Row - R0) + 1];
          else
            cross[size_t(at[size_t(Row - R0)]++)] = C;
        };
        for (size_t pi = 0; pi < polys_[k].size(); ++pi) {
          const TPoly& p = *polys_[k][pi];
          if (p.RowMax < R0 - 1 || p.RowMin > R1 + 1) continue;
          const int32_t nParts = p.Metric.CountPoly();
          int32_t first = 0;
          for (int32_t part = 1; part <= nParts; ++part) {
            const int32_t cnt = p.Metric.GetArrCountVal(part);
            for (int32_t i = 0; i < cnt; ++i) {
              // Each part a ring: its last point joins its first.
              const base::VERTEX& a = p.Pix[size_t(first + i)];
              const base::VERTEX& b = p.Pix[size_t(first + (i + 1) % cnt)];
              Edge(int32_t(pi), a, b, R0, R1, put);
            }
            first += cnt;
          }
        }
      }
    }
  }

  template <class Put>
  static void Edge(int32_t Poly, const base::VERTEX& A, const base::VERTEX& B, int32_t R0, int32_t R1, Put& put) {
    const double lo = std::min(A.y, B.y), hi = std::max(A.y, B.y);
    if (hi < R0 - kBorderEps || lo > R1 + kBorderEps) return;
    // An end on a row: the cell there lies on the contour, and so does a
    // stretch of the row that the edge runs along.
    const double rb = std::nearbyint(B.y);
    if (std::fabs(B.y - rb) < kBorderEps && rb >= R0 && rb <= R1) {
      if (std::fabs(A.y - rb) < kBorderEps)
        put(int32_t(rb), TCross{Poly, std::min(A.x, B.x), std::max(A.x, B.x), 1});
      else
        put(int32_t(rb), TCross{Poly, B.x, B.x, 1});
    }
    if (!(A.y != B.y)) return;
    // The rows r with lo <= r < hi (the half-open rule counts a vertex on a
    // row once), clipped to the band.
    const int32_t ra = int32_t(std::max(std::ceil(lo), double(R0)));
    const int32_t rz = int32_t(std::min(std::ceil(hi) - 1, double(R1)));
    const double k = (B.x - A.x) / (B.y - A.y);
    for (int32_t r = ra; r <= rz; ++r) put(r, TCross{Poly, A.x + (r - A.y) * k, 0, 0});
  }

  // The cells of one row decided by the rules; true when one changed.
  bool Row(int32_t R, int16_t* Cells) {
    SetProgressPos(int32_t(int64_t(R + 1) * 100 / H_));
    SetProgressStatus(std::to_string(R + 1) + "/" + std::to_string(H_) + "    (" + std::to_string(LandToOcean) +
                      " " + std::to_string(OceanToLand) + ")");
    forbid_.assign(size_t(W_), 0);
    land_m_.assign(size_t(W_), 0);
    lake_.assign(size_t(W_), -1);
    unsure_.assign(size_t(W_), 0);
    Fill(kForbidden, R);
    Fill(kLake, R);
    Fill(kLand, R);
    bool changed = false;
    for (int32_t c = 0; c < W_; ++c) {
      const int16_t v = Cells[c];
      bool forbidden = forbid_[size_t(c)] != 0, land = land_m_[size_t(c)] != 0;
      int32_t lake = lake_[size_t(c)];
      base::VERTEX P{0, 0};
      bool haveP = false;
      if (unsure_[size_t(c)] != 0) {
        P = Centre(c, R);
        haveP = true;
        Exact(P, forbidden, lake, land);
      }
      if (forbidden) continue;
      if (lake >= 0) {
        ++ToLake;
        const int16_t level = polys_[kLake][size_t(lake)]->Level;
        if (v != level && !test_) {
          Cells[c] = level;
          changed = true;
        }
        continue;
      }
      if (land) {
        if (v == ocean_ || v <= 0) {
          ++OceanToLand;
          if (!test_ && v != land_) {
            Cells[c] = land_;
            changed = true;
          }
        }
        continue;
      }
      if (v == ocean_) continue;
      if (v >= lo_ && v <= hi_) {
        if (!test_) {
          ++LandToOcean;
          Cells[c] = ocean_;
          changed = true;
        }
        continue;
      }
      if (!haveP) P = Centre(c, R);
      LogPoint(P);
    }
    return changed;
  }

  base::VERTEX Centre(int32_t C, int32_t R) {
    base::VERTEX p{double(C), double(R)};
    // A cell the raster cannot place lies nowhere: NaN is inside no object.
    if (!r_->ColRow2XY(&p, &p, 1)) return base::VERTEX{NAN, NAN};
    return p;
  }

  // The row's cells inside the objects of one kind, from its crossings;
  // the cells next to a crossing, a vertex or a level stretch are marked
  // for the exact test. Lakes are laid last to first, so that the first
  // lake holding a cell gives it its level.
  void Fill(int K, int32_t R) {
    const std::vector<int32_t>& start = rowStart_[K];
    const size_t b = size_t(start[size_t(R - r0_)]), e = size_t(start[size_t(R - r0_) + 1]);
    if (b == e) return;
    row_.assign(cross_[K].begin() + ptrdiff_t(b), cross_[K].begin() + ptrdiff_t(e));
    std::sort(row_.begin(), row_.end(), [K](const TCross& x, const TCross& y) {
      if (x.Poly != y.Poly) return K == kLake ? x.Poly > y.Poly : x.Poly < y.Poly;
      return x.X < y.X;
    });
    const auto mark = [&](double X1, double X2) {
      const int32_t c1 = int32_t(std::max(std::ceil(X1 - kBorderEps), 0.0));
      const int32_t c2 = int32_t(std::min(std::floor(X2 + kBorderEps), double(W_ - 1)));
      for (int32_t c = c1; c <= c2; ++c) unsure_[size_t(c)] = 1;
    };
    const auto set = [&](int32_t Poly, double X1, double X2) {
      const int32_t c1 = int32_t(std::max(std::ceil(X1), 0.0));
      const int32_t c2 = int32_t(std::min(std::floor(X2), double(W_ - 1)));
      for (int32_t c = c1; c <= c2; ++c) {
        if (K == kForbidden)
          forbid_[size_t(c)] = 1;
        else if (K == kLand)
          land_m_[size_t(c)] = 1;
        else
          lake_[size_t(c)] = Poly;
      }
    };
    size_t i = 0;
    while (i < row_.size()) {
      const int32_t poly = row_[i].Poly;
      double open = 0;
      bool in = false;
      for (; i < row_.size() && row_[i].Poly == poly; ++i) {
        const TCross& x = row_[i];
        if (x.Kind == 1) {
          mark(x.X, x.X2);
          continue;
        }
        if (std::fabs(x.X - std::nearbyint(x.X)) < kBorderEps) mark(x.X, x.X);
        if (!(std::fabs(x.X) < 1e9)) continue;
        if (in) set(poly, open, x.X);
        open = x.X;
        in = !in;
      }
    }
  }

  // The rules' own point tests for a cell next to a border: every candidate
  // of each kind, in list order, whose frame holds the point.
  void Exact(const base::VERTEX& P, bool& Forbidden, int32_t& Lake, bool& Land) {
    Forbidden = false;
    for (const TPolyPtr& p : polys_[kForbidden])
      if (HoldsPoint(p->Gab, P.x, P.y) && PointInPolyMetric(p->Metric, P.x, P.y) >= 0) {
        Forbidden = true;
        break;
      }
    Lake = -1;
    for (size_t i = 0; i < polys_[kLake].size() && Lake < 0; ++i) {
      const TPoly& p = *polys_[kLake][i];
      if (HoldsPoint(p.Gab, P.x, P.y) && PointInPolyMetric(p.Metric, P.x, P.y) >= 0) Lake = int32_t(i);
    }
    Land = false;
    for (const TPolyPtr& p : polys_[kLand]) {
      if (!HoldsPoint(p->Gab, P.x, P.y)) continue;
      // Land polygons are prepared once a band for the tests they get.
      TSpatInside* s = spat_.GetObj(p->Rec);
      if (s == nullptr) {
        // Not taken (memory), the polygon is tested plainly below.
        (void)spat_.AddObj(p->Rec, kPointsPerFrame, p->Metric);
        s = spat_.GetObj(p->Rec);
      }
      const int32_t in = s != nullptr ? s->Inside(P.x, P.y) : PointInPolyMetric(p->Metric, P.x, P.y);
      if (in >= 0) {
        Land = true;
        break;
      }
    }
  }

  void LogPoint(const base::VERTEX& P) {
    if (log_ == nullptr) return;
    pt_.Clear();
    // A point the log did not take makes the log incomplete: the run goes
    // on (the DEM's cells are the work), the log is refused at the end.
    if (!pt_.AddPointToLastSubObj(TPointDouble{P.x, P.y}) ||
        !log_->AddObjToMem(kLogCode, 1, nullptr, nullptr, &pt_, nullptr))
      LogLost = true;
  }

 public:
  bool LogLost = false;
  bool RasterRefused = false;  // a band of corrected cells was not written

 private:

  bool test_;
  ITransformedRaster* r_;
  ISFFile* map_;
  ISFFile* log_ = nullptr;
  std::string codes_[3];
  int16_t land_, ocean_, lo_, hi_;
  int32_t W_ = 0, H_ = 0, r0_ = 0;
  std::vector<TPolyPtr> polys_[3];
  std::vector<int32_t> rowStart_[3];
  std::vector<TCross> cross_[3];
  std::vector<TCross> row_;
  std::vector<uint8_t> forbid_, land_m_, unsure_;
  std::vector<int32_t> lake_;
  TArrSpatInside spat_;
  TPolyMetric pt_;
};

// Small compact islands the cells missed get a land cell at their label
// point. Areas are measured in metres: geodetic maps through Gauss-Krueger,
// plane maps as they are. False when the raster refused a cell.
[[nodiscard]] bool SmallIslands(ITransformedRaster* R, ISFFile* Map, int16_t Land, int16_t Ocean, int32_t& OceanToLand) {
  SetProgressBarText("Обработка мелких островов...");
  const bool geo = IsGeodetic(Map);
  const auto toMetres = [geo](TPolyMetric& M) { return !geo || M.Trans_BL_XY(-1); };
  base::VERTEX c[3] = {{1, 1}, {1, 2}, {2, 1}};
  if (!R->ColRow2XY(c, c, 3)) return true;  // no place for the cells: no island can be found
  double p = 0;
  for (int k = 1; k <= 2; ++k) {
    TPolyMetric m;
    if (!m.AddPointToLastSubObj(TPointDouble{c[0].x, c[0].y}) || !m.AddPointToLastSubObj(TPointDouble{c[k].x, c[k].y}) ||
        !toMetres(m))
      return true;
    p = std::max(p, CalcDistPoints(m.GetMetricVal(1), m.GetMetricVal(2)));
  }
  if (!Map->Reset()) return true;
  TPolyMetric g, gm;
  while (Map->GetNextObject()) {
    int32_t loc = Map->GetLoc();
    ConvertLocToBase(loc);
    if (loc != 3 || !GetObjMetric(Map, g) || g.CountPoly() < 1) continue;
    if (!gm.CopyFrom(g) || !toMetres(gm)) continue;
    const int32_t n = gm.GetArrCountVal(1);
    const double A = std::fabs(CalcAreaPoints(gm.GetPointerToPoints(), n));
    double k = 0;
    if (!(A > 0.1 * p * p && A < 2 * p * p)) continue;
    if (!CalcCompactness(gm.GetPointerToPoints(), n, k) || k < 0.3) continue;
    double x = 0, y = 0;
    if (!CalcLabelPoint(false, &g, x, y)) continue;
    base::VERTEX cr{x, y};
    if (!R->XY2ColRow(&cr, &cr, 1) || !(std::fabs(cr.x) < 2e9) || !(std::fabs(cr.y) < 2e9)) continue;
    const int32_t col = int32_t(std::nearbyint(cr.x)), row = int32_t(std::nearbyint(cr.y));
    int16_t v = 0;
    if (col < 0 || row < 0 || col >= R->GetImageWidth() || row >= R->GetImageHeight()) continue;
    if (!R->GetPixel(col, row, &v)) continue;
    if (v == Ocean || v <= 0) {
      if (!R->SetPixel(col, row, &Land)) return false;
      ++OceanToLand;
    }
  }
  return true;
}

int32_t OpenMapCount() {
  int32_t n = 0;
  for (int32_t i = 1; i <= Project.Count; ++i) n += Project.ElProject[i].SFFileOpen ? 1 : 0;
  return n;
}

void Refuse(const char* Text) { ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok); }

// The two checks of both commands.
bool OneMapOneRaster() {
  if (OpenMapCount() != 1 || !Project.ElProject[1].SFFileOpen) {
    Refuse("Должна быть открыта одна карта");
    return false;
  }
  if (RastrProject.CountRastrs != 1) {
    Refuse("Должен быть открыт один растр");
    return false;
  }
  return true;
}

struct TValues {
  int32_t Ocean = 0, Land = 0, Lo = 0, Hi = 0;
  std::string Codes[3];  // forbidden, lake, land
};

bool ReadValues(TRastrUtilsForm& F, TValues& V) {
  if (!UtilsInt(*F.OceanValue, V.Ocean) || !UtilsInt(*F.LandValue, V.Land) || !UtilsInt(*F.SrcMin, V.Lo) ||
      !UtilsInt(*F.SrcMax, V.Hi))
    return false;
  V.Codes[kForbidden] = F.ForbiddenCode->Text();
  V.Codes[kLake] = F.LakeCode->Text();
  V.Codes[kLand] = F.LandCode->Text();
  return true;
}

[[nodiscard]] bool Run(bool Test, const std::string& Log, ISFFile* Map, const TValues& V, int32_t& L2O,
                       int32_t& O2L, int32_t& ToLake, bool* RasterRefused = nullptr) {
  // The typed values are taken by their low 16 bits.
  return CorrectDemByCoastline(Test, Log, RastrProject.ElRastrs[1].FRaster, Map, V.Codes[kLand], V.Codes[kLake],
                        V.Codes[kForbidden], int16_t(V.Land), int16_t(V.Ocean), int16_t(V.Lo), int16_t(V.Hi), L2O,
                        O2L, ToLake, RasterRefused);
}

}  // namespace

bool CorrectDemByCoastline(bool TestMode, const std::string& LogName, ITransformedRaster* Raster, ISFFile* Map,
                           const std::string& LandCode, const std::string& LakeCode,
                           const std::string& ForbiddenCode, int16_t LandValue, int16_t OceanValue,
                           int16_t MinHeight, int16_t MaxHeight, int32_t& LandToOcean, int32_t& OceanToLand,
                           int32_t& ToLake, bool* RasterRefused) {
  LandToOcean = OceanToLand = ToLake = 0;
  if (RasterRefused != nullptr) *RasterRefused = false;
  if (Map == nullptr || Raster == nullptr || Raster->GetCellSize() != 2) return true;
  const std::string codes[3] = {ForbiddenCode, LakeCode, LandCode};
  TCorrector work(TestMode, Raster, Map, codes, LandValue, OceanValue, MinHeight, MaxHeight);
  // The log is built beside its name and moved over it only when whole: a
  // log that cannot be written leaves an earlier one as it was.
  const std::string part = NewMapTempName(LogName);
  ISFFile* log = nullptr;
  CreateSFFile(log);
  bool logged = log != nullptr && log->NewMap(part.c_str());
  if (!logged && log != nullptr) log->Close();
  ResetProgress();
  ShowProgress();
  SetProgressCaption("Корректировка DEM");
  work.Run(logged ? log : nullptr);
  LandToOcean = work.LandToOcean;
  OceanToLand = work.OceanToLand;
  ToLake = work.ToLake;
  bool refused = work.RasterRefused;
  if (!TestMode && !refused) refused = !SmallIslands(Raster, Map, LandValue, OceanValue, OceanToLand);
  if (RasterRefused != nullptr) *RasterRefused = refused;
  ResetProgress();
  HideProgress();
  if (logged) {
    logged = !work.LogLost && log->FinishWriteFromMemToFile();
    if (logged && IsMapEmpty(log)) {
      // Nothing to log: no log map, and none of an earlier run stays to be
      // taken for this one's.
      log->Close();
      logged = DeleteMapFiles(LogName);
    } else {
      logged = logged && RecalcMapFrame(log);
      log->Close();
      logged = logged && MoveMapFiles(part, LogName);
    }
  }
  if (log != nullptr) FreeSFFile(log);
  // Whatever is left of the temporary (all of it after a failure) is not
  // a log; a failure to remove it changes nothing the caller could act on.
  (void)DeleteMapFiles(part);
  return logged && !refused;
}

std::string ShiftCopyName(const std::string& MapName, double dX, double dY) {
  const auto r = [](double v) { return std::to_string(int64_t(std::nearbyint(v))); };
  std::string ext = "_";
  ext.append(r(dX)).append(1, '_').append(r(dY));
  return ChangeFileExt(MapName, ext.c_str()) + ".sf";
}

void DemCorrectCommand(TRastrUtilsForm& F) {
  if (!OneMapOneRaster()) return;
  TValues v;
  if (!ReadValues(F, v)) return;
  const bool test = F.TestReplaceCheck->Checked();
  F.Status(" Процесс запущен... ");
  const TElProject& m = Project.ElProject[1];
  int32_t l2o = 0, o2l = 0, lake = 0;
  const std::string log = ChangeFileExt(m.FileName, "_log.sf");
  bool refused = false;
  if (!Run(test, log, m.SFFile, v, l2o, o2l, lake, &refused)) {
    if (refused) {
      // Not every corrected cell reached the raster: no count passes for it.
      F.Status("");
      RedrawMap();
      Refuse((kCantWriteDemText + RastrProject.ElRastrs[1].FileName).c_str());
      return;
    }
    // The cells were corrected (outside the test) but the log is not whole:
    // the person is told which file, and no count passes for a whole run.
    F.Status("");
    RedrawMap();
    Refuse((kCantWriteLogText + log).c_str());
    return;
  }
  F.Status(" Заменено ячеек растра:  \"суша=>океан\" " + std::to_string(l2o) + "     \"океан=>суша\" " +
           std::to_string(o2l) + "     \"...=>озеро\" " + std::to_string(lake));
  RedrawMap();
}

void ShiftSearchCommand(TRastrUtilsForm& F) {
  if (!OneMapOneRaster()) return;
  TValues v;
  if (!ReadValues(F, v)) return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t nx = 0, ny = 0;
  if (!UtilsReal(*F.ShiftXmin, x1) || !UtilsReal(*F.ShiftYmin, y1) || !UtilsReal(*F.ShiftXmax, x2) ||
      !UtilsReal(*F.ShiftYmax, y2) || !UtilsInt(*F.IterX, nx) || !UtilsInt(*F.IterY, ny))
    return;
  const double sx = nx >= 2 ? (x2 - x1) / (nx - 1) : 0, sy = ny >= 2 ? (y2 - y1) / (ny - 1) : 0;
  const std::string name = Project.ElProject[1].FileName;
  ISFFile* map = Project.ElProject[1].SFFile;
  // A copy that cannot be written is passed over for the next shift, but
  // never in silence: the search then ends naming what it could not write.
  std::string refused;
  for (int32_t iy = 1; iy <= ny; ++iy)
    for (int32_t ix = 1; ix <= nx; ++ix) {
      const double dx = x1 + (ix - 1) * sx, dy = y1 + (iy - 1) * sy;
      F.Status(" Итерация  " + std::to_string(ix) + " " + std::to_string(iy));
      const std::string copy = ShiftCopyName(name, dx, dy);
      const auto refuse = [&] { refused += (refused.empty() ? "" : ", ") + copy; };
      WorkMap2->Close();
      // The copy is the map as the person sees it, unsaved edits included,
      // as the correction beside this command reads it; not its saved
      // files. Written from the open map, it replaces one of its name only
      // when whole, and the open map stays as changed as it was.
      if (map == nullptr || !map->SaveToFile(copy.c_str())) {
        refuse();
        continue;
      }
      int32_t err = 0;
      if (!WorkMap2->Open(copy.c_str(), false, err)) {
        refuse();
        continue;
      }
      if (!ShiftMapObjects(WorkMap2, 0, dx, dy) || !WorkMap2->SaveToFile(copy.c_str())) {
        // A copy not shifted or not written whole is of no use: it goes,
        // as far as it can; the refusal below names it either way.
        WorkMap2->Close();
        (void)DeleteMapFiles(copy);  // best effort: the refusal below names the copy
        refuse();
        continue;
      }
      int32_t a = 0, b = 0, c = 0;
      const std::string log = ChangeFileExt(copy, "_log.sf");
      if (!Run(true, log, WorkMap2, v, a, b, c)) refused += (refused.empty() ? "" : ", ") + log;
      WorkMap2->Close();
    }
  if (!refused.empty()) {
    F.Status("");
    Refuse(("Не могу записать файл " + refused).c_str());
    return;
  }
  F.Status("Выполнено");
}
