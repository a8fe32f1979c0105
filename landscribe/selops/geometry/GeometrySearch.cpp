#include "landscribe/selops/geometry/GeometrySearch.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "geokern/api/indices.h"
#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/CodeMask.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/Intersect.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/SpatIndMod.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/selops/geometry/ExtentIndex.h"
#include "landscribe/selops/objects/ObjectWalk.h"
#include "platform/sys/numtext.h"

namespace {

std::string N(int64_t V) { return std::to_string(V); }

void Finish() {
  ReplaceSelectionByCandidates();
  SelSearchStatus("Отобрано " + N(SelObjects->Count()) + " объектов");
  RequestMainWindow();
}

// Metres as map units: degrees on geodetic maps.
double MapDistance(double Metres) { return MetricCoords ? Metres : Metres / 30.0 / 60.0 / 60.0; }

// The geometry in plane metres (Gauss-Krueger zone of its first point on
// geodetic maps).
bool ToPlane(TPolyMetric& M) {
  if (MetricCoords) return true;
  return M.CountPoints() > 0 && M.Trans_BL_XY(CalcNZoneByL(M.GetMetricVal(1).Y));
}

bool IsArea(int32_t Loc) { return Loc == 3 || Loc == 9; }
bool IsLine(int32_t Loc) { return Loc == 2 || Loc == 8; }

bool BaseLocMatches(int32_t Loc, const std::string& Mask) {
  ConvertLocToBase(Loc);
  return MatchesMask(std::to_string(Loc), Mask);
}

bool Extent(const TPolyMetric& M, TGabarit& G) { return M.CountPoints() > 0 && M.CalcGabarit(G); }

}  // namespace

void SelectByArea(double MinSqM, double MaxSqM, bool FromSelected) {
  ClearCandidates();
  TPolyMetric& m = *WorkMetric;
  WalkObjects(FromSelected, [&](ISFFile* SF, int32_t Map) {
    if (!IsArea(SF->GetLoc()) || !GetObjMetric(SF, m) || !ToPlane(m)) return;
    const double a = CalcAreaPolyMetric(m);
    if (MinSqM <= a && a <= MaxSqM) AddCandidate(SF->GetNumbZap(), Map);
  });
  Finish();
}

void SelectByLength(double MinM, double MaxM, bool FromSelected) {
  ClearCandidates();
  TPolyMetric& m = *WorkMetric;
  WalkObjects(FromSelected, [&](ISFFile* SF, int32_t Map) {
    double d = 0;
    if (!IsLine(SF->GetLoc()) || !GetObjMetric(SF, m) || !ToPlane(m) || !m.CalcDist(1, m.CountPoints(), d)) return;
    if (MinM <= d && d <= MaxM) AddCandidate(SF->GetNumbZap(), Map);
  });
  Finish();
}

void SelectSelfIntersecting(bool FromSelected) {
  ClearCandidates();
  TPolyMetric& m = *WorkMetric;
  int32_t found = 0;
  WalkObjects(FromSelected, [&](ISFFile* SF, int32_t Map) {
    if (SF->GetLoc() == 1 || !GetObjMetric(SF, m) || m.CountPoints() < 2) return;
    Intersector->Clear();
    const int32_t rec = SF->GetNumbZap();
    if (!Intersector->AddLine(m.GetPointerToPoints(), m.GetPointerToArrCount(), m.CountPoly(), 0, 1, rec)) return;
    ObjSpisok2->Clear();
    // False with the list left empty when there is no crossing to find.
    (void)Intersector->VerifyCrossMod(1, true, ObjSpisok2);
    if (ObjSpisok2->Count() > 0) {
      AddCandidate(rec, Map);
      ++found;
    }
  });
  Intersector->Clear();
  ObjSpisok2->Clear();
  ReplaceSelectionByCandidates();
  SelSearchStatus(" Выделено " + N(found) + " объектов");
  RequestMainWindow();
}

void SelectMutualIntersections(bool FromSelected) {
  ClearCandidates();
  Intersector->Clear();
  TPolyMetric& m = *WorkMetric;
  // Every line gets an identifier of its own across the maps, so that
  // objects of different maps with one record number are told apart.
  std::vector<TPoint> owner{TPoint{0, 0}};
  WalkObjects(FromSelected, [&](ISFFile* SF, int32_t Map) {
    if (SF->GetLoc() == 1 || !GetObjMetric(SF, m) || m.CountPoints() < 2) return;
    const int32_t id = int32_t(owner.size());
    if (Intersector->AddLine(m.GetPointerToPoints(), m.GetPointerToArrCount(), m.CountPoly(), 100, Map, id))
      owner.push_back(TPoint{SF->GetNumbZap(), Map});
  });
  const int32_t added = int32_t(owner.size()) - 1;
  // A walk the person stopped looks for no crossing among what it read.
  if (added > 0 && !SelStopRequested() && Intersector->VerifyCrossMod(2, false, nullptr)) {
    for (TDoubleDoubleCont* ids : {&Intersector->GetSpisCrossID1(), &Intersector->GetSpisCrossID2()})
      for (int32_t i = 1; i <= ids->Count(); ++i) {
        const int64_t id = std::llround(ids->GetVal(i).Y);
        if (id >= 1 && id <= added) AddCandidate(owner[size_t(id)].X, owner[size_t(id)].Y);
      }
  }
  Intersector->Clear();
  ReplaceSelectionByCandidates();
  SelSearchStatus(" Обработано " + N(added) + " объектов" + "   выделено " + N(SelObjects->Count()));
  RequestMainWindow();
}

namespace {

struct TObjAt {
  int32_t Rec, Map;
};

constexpr int64_t kKeptPointsLimit = 8000000;

// The two passes of the inside and near searches. Keep(SF) chooses the
// reference objects; Test(subject metric, reference metric) decides for one
// pair, Done(): the subject is decided by the last test. The reference
// objects overlapping a subject are tried in walk order.
template <class K, class S, class T>
void PairSearch(K&& Keep, S&& IsSubject, T&& Test) {
  ClearCandidates();
  std::vector<TObjAt> refs;
  std::vector<TGabarit> ext;
  TPolyMetric& rm = *WorkMetric3;
  TPolyMetric& sm = *WorkMetric;
  int64_t total = 0;
  // The reference geometries are kept in memory while they are few enough
  // points; past that they are read again for each test.
  std::vector<std::unique_ptr<TPolyMetric>> kept;
  int64_t keptPoints = 0;
  WalkObjects(false, [&](ISFFile* SF, int32_t Map) {
    ++total;
    TGabarit g;
    if (Keep(SF) && GetObjMetric(SF, rm) && Extent(rm, g)) {
      refs.push_back({SF->GetNumbZap(), Map});
      ext.push_back(g);
      keptPoints += rm.CountPoints();
      if (keptPoints <= kKeptPointsLimit) {
        kept.push_back(std::make_unique<TPolyMetric>());
        if (!kept.back()->CopyFrom(rm)) kept.back().reset();
      }
    }
  });
  TExtentIndex index;
  index.Build(ext);
  std::vector<int32_t> hits;
  int64_t walked = 0;
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr || !sf->Reset()) continue;
    while (sf->GetNextObject()) {
      if (++walked % 100 == 0)
        SelStatus("Карта " + N(n) + "/" + N(Project.Count) + "   " + N(total > 0 ? walked * 100 / total : 0) + "%");
      if (!SelKeepGoing()) {
        n = Project.Count;
        break;
      }
      TGabarit g;
      if (!IsSubject(sf) || !GetObjMetric(sf, sm) || !Extent(sm, g)) continue;
      const int32_t rec = sf->GetNumbZap();
      index.Query(g, hits);
      bool taken = false, moved = false;
      for (int32_t i : hits) {
        const TObjAt& r = refs[size_t(i)];
        if (r.Rec == rec && r.Map == n) continue;
        const TPolyMetric* ref = size_t(i) < kept.size() ? kept[size_t(i)].get() : nullptr;
        if (ref == nullptr) {
          ISFFile* rf = SelMap(r.Map);
          moved = moved || rf == sf;
          if (rf == nullptr || !rf->GetNumbObject(r.Rec) || !GetObjMetric(rf, rm)) continue;
          ref = &rm;
        }
        if (Test(sm, *ref)) {
          taken = true;
          break;
        }
      }
      // Opening a reference object of the same map moved the walk.
      const bool back = !moved || sf->GetNumbObject(rec);
      if (taken) AddCandidate(rec, n);
      if (!back) break;  // the walk cannot find its place again: the rest of this map is not searched
    }
  }
  Finish();
}

}  // namespace

void SelectObjectsInsideObjects(const std::string& EnclosingMask, const std::string& SubjectMask,
                                const std::string& SubjectLocMask, bool Full) {
  TPolyMetric& probe = *WorkMetric2;
  PairSearch(
      [&](ISFFile* SF) {
        const int32_t loc = SF->GetLoc();
        if (!MatchesMask(SF->GetCharCode(), EnclosingMask)) return false;
        if (IsArea(loc)) return true;
        return IsLine(loc) && GetObjMetric(SF, probe) && probe.IsLockedAll();
      },
      [&](ISFFile* SF) {
        return MatchesMask(SF->GetCharCode(), SubjectMask) && BaseLocMatches(SF->GetLoc(), SubjectLocMask);
      },
      [&](const TPolyMetric& S, const TPolyMetric& R) {
        for (int32_t i = 1; i <= S.CountPoints(); ++i) {
          const TPointDouble p = S.GetMetricVal(i);
          const bool in = IsPointInPolyMetric(R, p.X, p.Y);
          if (Full && !in) return false;
          if (!Full && in) return true;
        }
        return Full;
      });
}

void SelectObjectsNearObjects(const std::string& BorderMask, const std::string& BorderLocMask,
                              const std::string& SubjectMask, const std::string& SubjectLocMask, double EpsM) {
  const double eps = MapDistance(EpsM);
  PairSearch(
      [&](ISFFile* SF) {
        return MatchesMask(SF->GetCharCode(), BorderMask) && BaseLocMatches(SF->GetLoc(), BorderLocMask);
      },
      [&](ISFFile* SF) {
        return MatchesMask(SF->GetCharCode(), SubjectMask) && BaseLocMatches(SF->GetLoc(), SubjectLocMask);
      },
      [&](const TPolyMetric& S, const TPolyMetric& R) {
        for (int32_t i = 1; i <= S.CountPoints(); ++i)
          if (IsPointNearPolyMetric(S.GetMetricVal(i), R, eps)) return true;
        return false;
      });
}

bool SelectContoursByHeightStep(const std::string& Mask, const std::string& LocMask, const std::string& AttrName,
                                int64_t Step, bool FromSelected) {
  if (Step == 0) return false;
  ClearCandidates();
  std::string value;
  WalkObjects(FromSelected, [&](ISFFile* SF, int32_t Map) {
    double h = 0;
    if (!MatchesMask(SF->GetCharCode(), Mask) || !MatchesMask(std::to_string(SF->GetLoc()), LocMask)) return;
    if (!GetAttrValueByName(SF, AttrName.c_str(), value) || !sys::ParseDoubleText(value, h, true)) return;
    const double r = std::nearbyint(h);  // halves to even
    if (std::fabs(r) < 9.0e18 && int64_t(r) % Step == 0) AddCandidate(SF->GetNumbZap(), Map);
  });
  Finish();
  return true;
}

void SelectNonNumericAttribute(const std::string& AttrName, bool FromSelected) {
  ClearCandidates();
  std::string value;
  WalkObjects(FromSelected, [&](ISFFile* SF, int32_t Map) {
    double v = 0;
    if (GetAttrValueByName(SF, AttrName.c_str(), value) && !sys::ParseDoubleText(value, v, true))
      AddCandidate(SF->GetNumbZap(), Map);
  });
  Finish();
}

void SelectOvershoots(bool OnlySelected) {
  ClearCandidates();
  TPolyMetric& m = *WorkMetric;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t Map) {
    if (!IsArea(SF->GetLoc()) || !GetObjMetric(SF, m)) return;
    const int32_t before = m.CountPoints();
    // On the copy only: the map is not changed. False for fewer than two
    // points, which have nothing to cut and keep their count.
    (void)m.DelZaxlest();
    if (m.CountPoints() != before) AddCandidate(SF->GetNumbZap(), Map);
  });
  Finish();
}

void Select3DObjects() {
  ClearCandidates();
  // Objects of old-format maps report dimension 0: only a stored third
  // coordinate makes an object three-dimensional.
  WalkObjects(false, [&](ISFFile* SF, int32_t Map) {
    if (SF->GetMetricDimension() == 3) AddCandidate(SF->GetNumbZap(), Map);
  });
  Finish();
}

void SelectByRecordRange(int32_t From, int32_t To, int32_t Map) {
  ClearCandidates();
  SelStatus(kProcessStartedText);
  ISFFile* sf = Map >= 1 && Map <= Project.Count ? SelMap(Map) : nullptr;
  // Only the records the map has are tried: a range typed far past them
  // ends with the map.
  const int64_t last = sf != nullptr && sf->ResetEndObject() ? int64_t(sf->GetNumbZap()) + 1 : 0;
  const int64_t to = std::min<int64_t>(To, last);
  for (int64_t r = std::max<int64_t>(From, 1); r <= to; ++r) {
    if (!SelKeepGoing()) break;
    if (sf->GetNumbObject(int32_t(r))) AddCandidate(sf->GetNumbZap(), Map);
  }
  Finish();
}

void SelectByPointCount(int64_t Min, int64_t Max, bool FromSelected) {
  ClearCandidates();
  TPolyMetric& m = *WorkMetric;
  WalkObjects(FromSelected, [&](ISFFile* SF, int32_t Map) {
    if (!GetObjMetric(SF, m)) return;
    if (Min <= m.CountPoints() && m.CountPoints() <= Max) AddCandidate(SF->GetNumbZap(), Map);
  });
  Finish();
}

void SelectByClosure(bool FromSelected, bool Closed) {
  ClearCandidates();
  TPolyMetric& m = *WorkMetric;
  WalkObjects(FromSelected, [&](ISFFile* SF, int32_t Map) {
    if (SF->GetLoc() == 1 || !GetObjMetric(SF, m) || m.CountPoints() < 1) return;
    if (m.IsLockedAll() == Closed) AddCandidate(SF->GetNumbZap(), Map);
  });
  Finish();
}

namespace {

// Part 1 of an object with its closing point dropped, and the extent of
// the whole opened geometry.
struct TDupLine {
  std::vector<TPointDouble> Part1;
  TGabarit Ext{0, 0, 0, 0};
  bool Ok = false;
};

bool ReadDupLine(const TPoint& P, TPolyMetric& M, TDupLine& L) {
  ISFFile* sf = SelMap(P.Y);
  if (sf == nullptr || !sf->GetNumbObject(P.X) || !GetObjMetric(sf, M)) return false;
  (void)M.UnLockMetric();  // false only without points, refused just below
  if (M.CountPoints() < 3 || !M.CalcGabarit(L.Ext)) return false;
  const TPointDouble* p = M.GetPointerToSubObj(1);
  L.Part1.assign(p, p + M.GetArrCountVal(1));
  return true;
}

// At least 3 pairs of points of the first parts closer than Eps.
bool CloseEnough(const TDupLine& A, const TDupLine& B, double Eps2, bool Exact) {
  int32_t pairs = 0;
  for (const TPointDouble& a : A.Part1) {
    SelPumpMessages();
    for (const TPointDouble& b : B.Part1) {
      const bool close = Exact ? (a.X == b.X && a.Y == b.Y)
                               : (a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) <= Eps2;
      if (close && ++pairs >= 3) return true;
    }
  }
  return false;
}

}  // namespace

void SelectDuplicateLines(bool FromSelected, double EpsM) {
  const double eps = MapDistance(EpsM);
  if (!FromSelected) {
    ClearCandidates();
    WalkObjects(false, [&](ISFFile* SF, int32_t Map) {
      if (SF->GetLoc() != 1) AddCandidate(SF->GetNumbZap(), Map);
    });
    ReplaceSelectionByCandidates();
  }
  ClearCandidates();
  SelStatus(kProcessStartedText);
  const int32_t n = SelObjects->Count();
  std::vector<TDupLine> lines(size_t(std::max(n, 0)));
  std::vector<TGabarit> ext(lines.size(), TGabarit{1, 1, -1, -1});  // unreadable: overlaps nothing
  for (int32_t i = 0; i < n; ++i) {
    TDupLine& l = lines[size_t(i)];
    l.Ok = ReadDupLine(SelObjects->GetVal(i + 1), *WorkMetric, l);
    if (l.Ok) ext[size_t(i)] = l.Ext;
    if (!SelKeepGoing()) break;
  }
  // Pairs j < k in selection order whose extents overlap.
  TExtentIndex index;
  index.Build(ext);
  std::vector<int32_t> hits;
  for (int32_t j = 0; j + 1 < n && !SelStopRequested(); ++j) {
    if (!lines[size_t(j)].Ok) continue;
    index.Query(ext[size_t(j)], hits);
    for (int32_t k : hits) {
      if (k <= j || !lines[size_t(k)].Ok) continue;
      if (!CloseEnough(lines[size_t(j)], lines[size_t(k)], eps * eps, eps == 0)) continue;
      const TPoint a = SelObjects->GetVal(j + 1), b = SelObjects->GetVal(k + 1);
      AddCandidate(a.X, a.Y);
      AddCandidate(b.X, b.Y);
    }
  }
  Finish();
}

namespace {

// Codes and attribute lines are compared as numbers given to each text
// when first met; attribute line 0 is none.
struct TIndexedPoint {
  int32_t Rec, Map, Code, Attr;
};

// The lists of the point search are sized for the maps' objects up front,
// up to this many.
constexpr int64_t kMaxReservedPoints = 8000000;
// Objects walked between two looks at the window's messages.
constexpr int32_t kPumpEvery = 256;

// Close pairs kept for the point search, per point and over all: beyond
// them the Eps is wide against the grid's frames.
constexpr size_t kMaxClosePerPoint = 8, kMaxCloseExtra = 1 << 16;

// One of the points within Eps of Point: its place in the frame order.
struct TClosePoint {
  int32_t Point, At;
};

class TTextIds {
 public:
  int32_t Of(const std::string& Text) { return fIds.try_emplace(Text, int32_t(fIds.size()) + 1).first->second; }

 private:
  std::unordered_map<std::string, int32_t> fIds;
};

}  // namespace

void FindDuplicatePoints(bool Select, bool SameMap, bool SameCode, int32_t& Count, bool SameAttrs, double EpsM) {
  Count = 0;
  ClearCandidates();
  SelStatus("Запущен процесс...");
  const double eps = MapDistance(EpsM);
  TSpatIndMod index;
  std::vector<TIndexedPoint> pts{TIndexedPoint{0, 0, 0, 0}};  // [1..]
  TTextIds codes, attrs;
  std::string text;
  TPolyMetric& m = *WorkMetric;
  // Room for every object of the maps, so that the lists never move.
  int64_t objects = 0;
  for (int32_t n = 1; n <= Project.Count; ++n) {
    BaseSFType hdr{};
    if (ISFFile* sf = SelMap(n); sf != nullptr && sf->GetSFHdr(hdr)) objects += std::max(hdr.Count, 0);
  }
  objects = std::min<int64_t>(objects, kMaxReservedPoints);
  pts.reserve(size_t(objects) + 1);
  index.SetMemForPoints(uint32_t(objects));
  // Neighbouring objects mostly share their code: the last one's number is
  // kept.
  std::string lastCode;
  int32_t lastCodeId = 0;
  int64_t walked = 0;
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr || !sf->Reset()) continue;
    while (sf->GetNextObject() && !SelStopRequested()) {
      if (++walked % kPumpEvery == 0) SelPumpMessages();
      if (sf->GetLoc() != 1 || !GetObjMetric(sf, m) || m.CountPoints() < 1) continue;
      TIndexedPoint p{sf->GetNumbZap(), n, 0, 0};
      if (SameCode) {
        const char* code = sf->GetCharCode();
        if (lastCodeId == 0 || lastCode != code) {
          lastCode = code;
          lastCodeId = codes.Of(lastCode);
        }
        p.Code = lastCodeId;
      }
      if (SameAttrs && GetAttribLineStr(sf, text) && !text.empty()) p.Attr = attrs.Of(text);
      (void)index.AddPoint(m.GetMetricVal(1), p.Rec, n);  // always true
      pts.push_back(p);
    }
  }
  const int32_t count = int32_t(pts.size()) - 1;
  TDoubleDoubleCont* xy = nullptr;
  int32_t frames = 0, nx = 0, ny = 0;
  // A walk the person stopped pairs and takes nothing more.
  if (count > 0 && !SelStopRequested() && index.FormFrames(20) && index.GetPointerToPoints(xy) &&
      index.GetCountFrames(frames, nx, ny) && nx > 0 && ny > 0) {
    // The frames' points copied out in the index's own frame order, with
    // their coordinates beside them. A point's candidates are the points of
    // the block of 3 x 3 frames about its frame, tried from the last of
    // that order to the first.
    std::vector<int32_t> start(size_t(nx) * size_t(ny) + 2, 0), ids;
    std::vector<TPointDouble> at;
    ids.reserve(size_t(count));
    at.reserve(size_t(count));
    TIntCont frame;
    for (int32_t iy = 1; iy <= ny; ++iy)
      for (int32_t ix = 1; ix <= nx; ++ix) {
        const int32_t fr = ix + (iy - 1) * nx;
        start[size_t(fr)] = int32_t(ids.size());
        (void)index.GetIndOnFrame(ix, iy, 0, frame);  // (ix, iy) is a frame of the grid: true
        for (int32_t t = 1; t <= frame.Count(); ++t) {
          const int32_t j = frame.GetValue(t);
          if (j < 1 || j > count) continue;
          ids.push_back(j);
          at.push_back(xy->GetVal(j));
        }
      }
    start[size_t(nx) * size_t(ny) + 1] = int32_t(ids.size());
    // Of the candidates only those within Eps can be taken, and being within
    // Eps goes both ways: the close pairs are found once each, frame by
    // frame through memory in order, each frame against itself and the
    // frames ahead of it (right, and the three of the next row). An Eps
    // wide against the frames makes far more pairs than points: then the
    // pairs are not kept, and each point's block is tried in turn.
    const double eps2 = eps * eps * (1 + 1e-9);
    const auto within = [&](const TPointDouble& p, const TPointDouble& q) {
      const double dx = q.X - p.X, dy = q.Y - p.Y;
      return dx * dx + dy * dy <= eps2 && std::hypot(dx, dy) <= eps;
    };
    const size_t maxClose = kMaxClosePerPoint * size_t(count) + kMaxCloseExtra;
    std::vector<TClosePoint> close;
    const auto scan = [&](int32_t k, int32_t b, int32_t e) {
      const TPointDouble p = at[size_t(k)];
      for (int32_t q = b; q < e; ++q) {
        if (!within(p, at[size_t(q)])) continue;
        close.push_back({ids[size_t(k)], q});
        close.push_back({ids[size_t(q)], k});
      }
    };
    bool dense = false;
    for (int32_t iy = 1; iy <= ny && !dense; ++iy) {
      if (!SelKeepGoing()) break;
      for (int32_t ix = 1; ix <= nx && !dense; ++ix) {
        const int32_t fr = ix + (iy - 1) * nx;
        const int32_t b = start[size_t(fr)], e = start[size_t(fr) + 1];
        if (b == e) continue;
        const int32_t right = ix < nx ? start[size_t(fr) + 2] : e;
        const int32_t nb = iy < ny ? start[size_t(std::max(ix - 1, 1) + iy * nx)] : 0;
        const int32_t ne = iy < ny ? start[size_t(std::min(ix + 1, nx) + iy * nx + 1)] : 0;
        for (int32_t k = b; k < e; ++k) {
          scan(k, k + 1, right);
          scan(k, nb, ne);
        }
        dense = close.size() > maxClose;
      }
    }
    std::vector<uint8_t> taken(size_t(count) + 1, 0);
    auto take = [&](int32_t i) {
      TIndexedPoint& q = pts[size_t(i)];
      taken[size_t(i)] = 1;
      if (Select) {
        const int32_t before = SelCandidates->Count();
        AddCandidate(q.Rec, q.Map);
        if (SelCandidates->Count() > before) ++Count;
      } else if (ISFFile* sf = SelMap(q.Map); sf != nullptr && sf->DelNumbObject(q.Rec)) {
        ++Count;
      }
    };
    // Point j, untaken and within Eps of untaken point i: one of the two is
    // taken when they match.
    const auto consider = [&](int32_t i, int32_t j) {
      const TIndexedPoint &a = pts[size_t(i)], &q = pts[size_t(j)];
      if (SameMap && a.Map != q.Map) return;
      if (SameCode && a.Code != q.Code) return;
      if (SameAttrs && a.Attr != 0 && q.Attr != 0 && a.Attr != q.Attr) return;
      // Of a pair of which only one carries attributes the bare one is the
      // duplicate: the attributes are kept.
      if (SameAttrs && a.Attr == 0 && q.Attr != 0)
        take(i);
      else
        take(j);
    };
    // The points in index order; each not taken takes its untaken
    // duplicates.
    if (!dense) {
      // Each point's close ones in the order its block is tried: the last
      // place first.
      std::sort(close.begin(), close.end(), [](const TClosePoint& a, const TClosePoint& b) {
        return a.Point != b.Point ? a.Point < b.Point : a.At > b.At;
      });
      for (size_t c = 0; c < close.size();) {
        const int32_t i = close[c].Point;
        size_t e = c;
        while (e < close.size() && close[e].Point == i) ++e;
        if (!SelKeepGoing()) break;
        for (; c < e && !taken[size_t(i)]; ++c) {
          const int32_t j = ids[size_t(close[c].At)];
          if (!taken[size_t(j)]) consider(i, j);
        }
        c = e;
      }
    } else {
      std::vector<TClosePoint>().swap(close);
      std::vector<int32_t> frameOf(size_t(count) + 1, 0);
      for (int32_t fr = 1; fr <= nx * ny; ++fr)
        for (int32_t k = start[size_t(fr)]; k < start[size_t(fr) + 1]; ++k) frameOf[size_t(ids[size_t(k)])] = fr;
      for (int32_t i = 1; i <= count; ++i) {
        if (taken[size_t(i)] || frameOf[size_t(i)] == 0) continue;
        if (!SelKeepGoing()) break;
        const TPointDouble p = xy->GetVal(i);
        const int32_t fx = (frameOf[size_t(i)] - 1) % nx + 1, fy = (frameOf[size_t(i)] - 1) / nx + 1;
        const int32_t x1 = std::max(fx - 1, 1), x2 = std::min(fx + 1, nx);
        const int32_t y1 = std::max(fy - 1, 1), y2 = std::min(fy + 1, ny);
        for (int32_t y = y2; y >= y1 && !taken[size_t(i)]; --y) {
          const int32_t b = start[size_t(x1 + (y - 1) * nx)], e = start[size_t(x2 + (y - 1) * nx + 1)];
          for (int32_t k = e - 1; k >= b && !taken[size_t(i)]; --k) {
            const int32_t j = ids[size_t(k)];
            if (j != i && !taken[size_t(j)] && within(p, at[size_t(k)])) consider(i, j);
          }
        }
      }
    }
  }
  if (Select) {
    ReplaceSelectionByCandidates();
    SelSearchStatus("Расчет завершен, выделено " + N(Count) + " объектов");
  } else {
    SelEditStatus("Расчет завершен, удалено " + N(Count) + " объектов", Count);
  }
  SelRedrawMap();
}
