#include "landscribe/mapstore/AreaCleanup.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "geokern/api/indices.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/Intersect.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpatIndMod.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/path.h"
#include "platform/ui/application.h"

namespace {

[[nodiscard]] bool IsArea(int32_t Loc) { return Loc == 3 || Loc == 9; }

// One area of the hole pass; its points are kept in the pass's shared
// lists.
struct TAreaEntry {
  int32_t Rec = 0;
  double Key = 0;  // minus the area of part 1: largest first
  TRectDouble Box{0, 0, 0, 0};
  bool Present = true;
  bool Is3D = false;
  int32_t Rank = 0;   // of its code, in first-seen order
  int32_t Order = 0;  // in the map
  int32_t PtFirst = 0, PartFirst = 0, Parts = 0, ZFirst = 0;
};

// The points and part sizes of all entries, and the heights of those that
// have them.
struct TAreaStore {
  std::vector<TPointDouble> Pts;
  std::vector<double> Z;
  std::vector<int32_t> Counts;
  // E's geometry into M, its heights (0 for a plane area) into Zs; false
  // when the entry has no points or memory was refused (the user told).
  [[nodiscard]] bool Get(const TAreaEntry& E, TPolyMetric& M, std::vector<double>& Zs) const {
    if (!M.SetMetric(Pts.data() + E.PtFirst, Counts.data() + E.PartFirst, E.Parts)) return false;
    const size_t n = size_t(M.CountPoints());
    if (E.Is3D)
      Zs.assign(Z.begin() + E.ZFirst, Z.begin() + E.ZFirst + int64_t(n));
    else
      Zs.assign(n, 0.0);
    return true;
  }
};

double SignedRingArea(const TPointDouble* p, int32_t n) {
  double s = 0;
  for (int32_t i = 0; i + 1 < n; ++i) s += p[i].X * p[i + 1].Y - p[i + 1].X * p[i].Y;
  if (n > 1) s += p[n - 1].X * p[0].Y - p[0].X * p[n - 1].Y;
  return s / 2;
}

[[nodiscard]] bool BoxesOverlap(const TRectDouble& a, const TRectDouble& b) {
  return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

// A grid over the entries' extents; an entry is filed in every cell its
// extent covers (the cells' lists one after another in one array).
class TBoxGrid {
 public:
  void Build(const std::vector<TAreaEntry>& E) {
    if (E.empty()) return;
    g_ = E[0].Box;
    for (const TAreaEntry& e : E) {
      g_.Left = std::min(g_.Left, e.Box.Left);
      g_.Top = std::min(g_.Top, e.Box.Top);
      g_.Right = std::max(g_.Right, e.Box.Right);
      g_.Bottom = std::max(g_.Bottom, e.Box.Bottom);
    }
    n_ = std::max<int64_t>(1, std::min<int64_t>(1024, int64_t(std::sqrt(double(E.size())))));
    w_ = std::max((g_.Right - g_.Left) / double(n_), 1e-12);
    h_ = std::max((g_.Bottom - g_.Top) / double(n_), 1e-12);
    first_.assign(size_t(n_ * n_) + 1, 0);
    for (const TAreaEntry& e : E) ForCells(e.Box, [&](size_t c) { ++first_[c + 1]; });
    for (size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
    items_.resize(first_.back());
    std::vector<int64_t> fill(first_.begin(), first_.end() - 1);
    for (size_t i = 0; i < E.size(); ++i) ForCells(E[i].Box, [&](size_t c) { items_[size_t(fill[c]++)] = int32_t(i); });
  }
  // Positions after From whose extents may overlap Box, ascending.
  void Query(const TRectDouble& Box, int32_t From, std::vector<int32_t>& Out) {
    Out.clear();
    ForCells(Box, [&](size_t c) {
      for (int64_t k = first_[c]; k < first_[c + 1]; ++k)
        if (items_[size_t(k)] > From) Out.push_back(items_[size_t(k)]);
    });
    std::sort(Out.begin(), Out.end());
    Out.erase(std::unique(Out.begin(), Out.end()), Out.end());
  }

 private:
  int64_t Cell(double v, double o, double s) const {
    const double c = std::floor((v - o) / s);
    return c < 0 ? 0 : c >= double(n_) ? n_ - 1 : int64_t(c);
  }
  template <class F>
  void ForCells(const TRectDouble& B, F&& f) const {
    if (n_ == 0) return;
    const int64_t x1 = Cell(B.Left, g_.Left, w_), x2 = Cell(B.Right, g_.Left, w_);
    const int64_t y1 = Cell(B.Top, g_.Top, h_), y2 = Cell(B.Bottom, g_.Top, h_);
    for (int64_t y = y1; y <= y2; ++y)
      for (int64_t x = x1; x <= x2; ++x) f(size_t(y * n_ + x));
  }
  TRectDouble g_{0, 0, 0, 0};
  int64_t n_ = 0;
  double w_ = 1, h_ = 1;
  std::vector<int64_t> first_;  // cell c's entries: items_[first_[c] .. first_[c + 1])
  std::vector<int32_t> items_;
};

// The inner's vertices against the outer: 1 inside, 0 on a border, -1
// outside; what the pair is.
enum class TRelation { Unrelated, Listed, Candidate };

TRelation Classify(const TPolyMetric& Outer, const TPolyMetric& Inner) {
  bool in = false, on = false, out = false;
  for (int i = 1; i <= Inner.CountPoints(); ++i) {
    const TPointDouble p = Inner.GetMetricVal(i);
    const int32_t r = PointInPolyMetric(Outer, p.X, p.Y);
    (r > 0 ? in : r == 0 ? on : out) = true;
  }
  if (in && out) return TRelation::Listed;  // crossing
  if (in && on) return TRelation::Listed;   // touching
  if (out) return TRelation::Unrelated;
  return TRelation::Candidate;  // all inside, or all on borders
}

// An inner inside the outer's contour that holds one of the outer's holes
// does not lie inside the outer: as a further hole it would hold that hole.
[[nodiscard]] bool HoldsAHole(TPolyMetric& Outer, const TPolyMetric& Inner) {
  for (int32_t k = 2; k <= Outer.CountPoly(); ++k) {
    const TPointDouble* p = Outer.GetPointerToSubObj(k);
    for (int32_t i = 0; i < Outer.GetArrCountVal(k); ++i)
      if (PointInPolyMetric(Inner, p[i].X, p[i].Y) >= 0) return true;
  }
  return false;
}

// Whether an edge of any of M's parts has a box that meets Box (edges
// whose boxes are apart never meet), or has an end that is not finite.
[[nodiscard]] bool AnyEdgeNear(TPolyMetric& M, const TRectDouble& Box) {
  const TPointDouble* p = M.GetPointerToPoints();
  for (int32_t k = 1, at = 0; k <= M.CountPoly(); at += M.GetArrCountVal(k), ++k)
    for (int32_t i = at; i + 1 < at + M.GetArrCountVal(k); ++i) {
      const TPointDouble &a = p[i], &b = p[i + 1];
      if (!std::isfinite(a.X) || !std::isfinite(a.Y) || !std::isfinite(b.X) || !std::isfinite(b.Y)) return true;
      if (std::max(a.X, b.X) >= Box.Left && std::min(a.X, b.X) <= Box.Right && std::max(a.Y, b.Y) >= Box.Top &&
          std::min(a.Y, b.Y) <= Box.Bottom)
        return true;
    }
  return false;
}

// The extent of all of M's points; everything when one of them is not
// finite (no box says where such a point's edges go).
TRectDouble PointsBox(TPolyMetric& M) {
  const TPointDouble* p = M.GetPointerToPoints();
  TRectDouble b{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int32_t i = 0; i < M.CountPoints(); ++i) {
    if (!std::isfinite(p[i].X) || !std::isfinite(p[i].Y)) return {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL};
    b.Left = std::min(b.Left, p[i].X);
    b.Top = std::min(b.Top, p[i].Y);
    b.Right = std::max(b.Right, p[i].X);
    b.Bottom = std::max(b.Bottom, p[i].Y);
  }
  return b;
}

[[nodiscard]] bool MetricsCross(TPolyMetric& Outer, int32_t OuterRec, TPolyMetric& Inner, int32_t InnerRec) {
  // Only pairs of edges of the two lines whose boxes meet can cross: with no
  // outer edge near the inner's extent there is nothing to search.
  if (!AnyEdgeNear(Outer, PointsBox(Inner))) return false;
  TIntersect local;
  TIntersect& x = Intersector != nullptr ? *Intersector : local;
  x.Clear();
  // A line with no part crosses nothing; a search that finds no point or
  // no extent leaves the crossings empty.
  const bool crossing =
      x.AddLine(Outer.GetPointerToPoints(), Outer.GetPointerToArrCount(), Outer.CountPoly(), OuterRec, 1, OuterRec) &&
      x.AddLine(Inner.GetPointerToPoints(), Inner.GetPointerToArrCount(), Inner.CountPoly(), InnerRec, 1, InnerRec) &&
      x.VerifyCrossMod(2, true, nullptr) && x.GetSpisCross().Count() > 0;
  x.Clear();
  return crossing;
}

int32_t SlotOf(ISFFile* SF) {
  for (int32_t k = 1; k <= Project.Count && k <= kMaxProjectMaps; ++k)
    if (Project.ElProject[k].SFFile == SF) return k;
  return 1;
}

// Files the vertices of part 1 (or, for lines, all parts) of the objects
// of localisation LocA or LocB matching Mask, tagged with their records.
[[nodiscard]] bool IndexVertices(ISFFile* SF, const std::string& Mask, int32_t LocA, int32_t LocB, bool OuterOnly,
                                 TSpatIndMod& Index) {
  Index.Clear();
  if (!SF->Reset()) return false;
  TPolyMetric m;
  int32_t n = 0;
  while (SF->GetNextObject()) {
    const int32_t loc = SF->GetLoc();
    if ((loc != LocA && loc != LocB) || !sys::MatchMask(SF->GetCharCode(), Mask) || !GetObjMetric(SF, m)) continue;
    const int32_t last = OuterOnly ? std::min(1, m.CountPoly()) : m.CountPoly();
    int32_t i = 0;
    for (int32_t k = 1; k <= last; ++k)
      for (int32_t v = 0; v < m.GetArrCountVal(k); ++v)
        if (!Index.AddPoint(m.GetPointerToSubObj(k)[v], ++i, SF->GetNumbZap())) return false;
    n += i;
  }
  return n > 0 && Index.FormFrames(20);
}

double SegmentDistance(const TPointDouble& P, const TPointDouble& A, const TPointDouble& B) {
  const double dx = B.X - A.X, dy = B.Y - A.Y, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((P.X - A.X) * dx + (P.Y - A.Y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(P.X - (A.X + t * dx), P.Y - (A.Y + t * dy));
}

// The shortest distance from P to the contours (all parts) of M.
double ContourDistance(const TPointDouble& P, TPolyMetric& M) {
  double best = HUGE_VAL;
  for (int32_t k = 1; k <= M.CountPoly(); ++k) {
    const TPointDouble* q = M.GetPointerToSubObj(k);
    const int32_t n = M.GetArrCountVal(k);
    if (n == 1) best = std::min(best, std::hypot(P.X - q[0].X, P.Y - q[0].Y));
    for (int32_t i = 0; i + 1 < n; ++i) best = std::min(best, SegmentDistance(P, q[i], q[i + 1]));
  }
  return best;
}

// The point objects matching Mask: (record, first point).
std::vector<std::pair<int32_t, TPointDouble>> ListPoints(ISFFile* SF, const std::string& Mask) {
  std::vector<std::pair<int32_t, TPointDouble>> out;
  if (!SF->Reset()) return out;
  TPolyMetric m;
  while (SF->GetNextObject())
    if (SF->GetLoc() == 1 && sys::MatchMask(SF->GetCharCode(), Mask) && GetObjMetric(SF, m) && m.CountPoints() > 0)
      out.push_back({SF->GetNumbZap(), m.GetMetricVal(1)});
  return out;
}

// The height of M's vertex nearest to P.
double NearestHeight(TPolyMetric& M, const std::vector<double>& Z, const TPointDouble& P) {
  double best = HUGE_VAL, z = 0;
  const TPointDouble* q = M.GetPointerToPoints();
  for (int32_t i = 0; i < M.CountPoints(); ++i) {
    const double d = std::hypot(q[i].X - P.X, q[i].Y - P.Y);
    if (d < best) {
      best = d;
      z = Z[size_t(i)];
    }
  }
  return z;
}

// M written to the current object: with the heights Z when Is3D.
[[nodiscard]] bool WriteGeometry(ISFFile* SF, TPolyMetric& M, const std::vector<double>& Z, bool Is3D) {
  if (!Is3D) return SetObjMetric(SF, M);
  TPolyMetric3D m3;
  TDoubleCont z;
  for (double v : Z) z.AddVal(v);
  return m3.CopyFrom2D_Z(M, z) && SF->SetMetric3D(m3.GetPointerToPoints(), m3.GetPointerToArrCount(), m3.CountPoly());
}

}  // namespace

bool MakeHolesFromInnerAreas(const std::string& Mask1, const std::string& Mask2, ISFFile* SF, TSpisok& Spisok,
                             int32_t& Count) {
  Count = 0;
  if (SF == nullptr || !SF->Reset()) return false;
  const int32_t mapNum = SlotOf(SF);
  // The pass rewrites and deletes records all over the map: the map object
  // keeps those writes and makes them at the end in a few large ones.
  TSFFile* file = dynamic_cast<TSFFile*>(SF);
  if (file != nullptr) file->BeginDeferredWrites();
  // One list over both masks, read in one pass: codes are ranked in
  // first-seen order, and the list is ordered largest area first, then by
  // code rank, then as in the map.
  std::unordered_map<int32_t, int32_t> rank;
  std::vector<TAreaEntry> list;
  TAreaStore store;
  BaseSFType hdr{};
  if (SF->GetSFHdr(hdr) && hdr.Count > 0 && hdr.Count < (1 << 26)) {
    list.reserve(size_t(hdr.Count));
    store.Counts.reserve(size_t(hdr.Count));
    store.Pts.reserve(size_t(hdr.Count) * 8);
  }
  TObjGeom g;
  if (!SF->Reset()) {
    // Nothing is written yet: the deferred writes end empty; the failure is what the caller hears.
    if (file != nullptr) (void)file->EndDeferredWrites();
    return false;
  }
  while (SF->GetNextObject()) {
    if (!IsArea(SF->GetLoc())) continue;
    const char* code = SF->GetCharCode();
    if (!sys::MatchMask(code, Mask1) && !sys::MatchMask(code, Mask2)) continue;
    if (!g.Read(SF) || g.Metric.CountPoly() < 1) continue;
    TAreaEntry e;
    e.Rec = SF->GetNumbZap();
    e.Key = -std::fabs(SignedRingArea(g.Metric.GetPointerToSubObj(1), g.Metric.GetArrCountVal(1)));
    e.Rank = rank.emplace(SF->GetCode(), int32_t(rank.size())).first->second;
    e.Order = int32_t(list.size());
    SF->GetGabarit(e.Box);
    e.Is3D = g.Is3D;
    e.PtFirst = int32_t(store.Pts.size());
    e.PartFirst = int32_t(store.Counts.size());
    e.Parts = g.Metric.CountPoly();
    const int32_t n = g.Metric.CountPoints();
    store.Pts.insert(store.Pts.end(), g.Metric.GetPointerToPoints(), g.Metric.GetPointerToPoints() + n);
    store.Counts.insert(store.Counts.end(), g.Metric.GetPointerToArrCount(),
                        g.Metric.GetPointerToArrCount() + e.Parts);
    e.ZFirst = int32_t(store.Z.size());
    if (g.Is3D)
      for (int32_t i = 0; i < n; ++i) store.Z.push_back(g.Metric3D.GetPointerToPoints()[i].Z);
    list.push_back(e);
  }
  {
    // Sorted through small keys; the entries move once.
    struct TKey {
      double Key;
      int32_t Rank, Order;
    };
    std::vector<TKey> keys(list.size());
    for (size_t k = 0; k < list.size(); ++k) keys[k] = {list[k].Key, list[k].Rank, list[k].Order};
    std::sort(keys.begin(), keys.end(), [](const TKey& a, const TKey& b) {
      if (a.Key != b.Key) return a.Key < b.Key;
      return a.Rank != b.Rank ? a.Rank < b.Rank : a.Order < b.Order;
    });
    // Position k takes entry keys[k].Order, moved in place cycle by cycle.
    for (size_t k = 0; k < keys.size(); ++k) {
      if (keys[k].Order < 0) continue;
      const TAreaEntry first = list[k];
      for (size_t at = k;;) {
        const size_t from = size_t(keys[at].Order);
        keys[at].Order = -1;
        if (from == k) {
          list[at] = first;
          break;
        }
        list[at] = list[from];
        at = from;
      }
    }
  }
  TBoxGrid grid;
  grid.Build(list);
  std::vector<int32_t> cand;
  TPolyMetric outer, inner;
  std::vector<double> outerZ, innerZ;
  // A refused write stops the pass before the inner area is deleted, so
  // that nothing is lost; the caller tells the person.
  bool failed = false;
  for (int32_t i = 0; i < int32_t(list.size()) && !failed; ++i) {
    TAreaEntry& o = list[size_t(i)];
    if (!o.Present) continue;
    bool outerLoaded = false;
    grid.Query(o.Box, i, cand);
    for (int32_t j : cand) {
      TAreaEntry& e = list[size_t(j)];
      if (!e.Present || !BoxesOverlap(o.Box, e.Box)) continue;
      ui::ProcessMessages();
      if (!outerLoaded) {
        // Until its own turn an area gains no holes: the list holds its
        // metric as stored. One that cannot be read holds nothing.
        if (!store.Get(o, outer, outerZ)) break;
        outerLoaded = true;
      }
      if (!store.Get(e, inner, innerZ)) continue;
      TRelation r = Classify(outer, inner);
      if (r == TRelation::Candidate && (MetricsCross(outer, o.Rec, inner, e.Rec) || HoldsAHole(outer, inner)))
        r = TRelation::Listed;
      if (r == TRelation::Listed) {
        const TPointDouble p = inner.GetMetricVal(1);
        Spisok.Add(TElSpis{mapNum, e.Rec, 1, p.X, p.Y});
        continue;
      }
      if (r != TRelation::Candidate) continue;
      if (!SF->GetNumbObject(o.Rec)) break;
      ++Count;
      const std::string outerCode = SF->GetCharCode();
      // The inner's outer contour runs the way outer contours run; as a
      // hole it must run the other way. Its points keep their heights; a
      // plane inner's points take the height of the outer's nearest vertex.
      const int32_t n = inner.GetArrCountVal(1);
      std::vector<TPointDouble> ring(inner.GetPointerToSubObj(1), inner.GetPointerToSubObj(1) + n);
      std::vector<double> ringZ(innerZ.begin(), innerZ.begin() + n);
      if (o.Is3D && !e.Is3D)
        for (int32_t k = 0; k < n; ++k) ringZ[size_t(k)] = NearestHeight(outer, outerZ, ring[size_t(k)]);
      const double so = SignedRingArea(outer.GetPointerToSubObj(1), outer.GetArrCountVal(1));
      if ((SignedRingArea(ring.data(), n) > 0) == (so > 0)) {
        std::reverse(ring.begin(), ring.end());
        std::reverse(ringZ.begin(), ringZ.end());
      }
      // A refused growth (the user told) stops the pass before the inner
      // area is deleted.
      const int32_t had = outer.CountPoints();
      if (!outer.AddSubObj(ring.data(), n) || outer.CountPoints() != had + n) {
        --Count;
        failed = true;
        break;
      }
      outerZ.insert(outerZ.end(), ringZ.begin(), ringZ.end());
      if (!WriteGeometry(SF, outer, outerZ, o.Is3D)) {
        --Count;
        failed = true;
        break;
      }
      // The inner's own holes become areas of the outer's code.
      TPolyMetric part;
      for (int32_t k = 2; k <= inner.CountPoly() && !failed; ++k) {
        part.ClearAll();
        const int32_t cnt = inner.GetArrCountVal(k);
        const int32_t first = int32_t(inner.GetPointerToSubObj(k) - inner.GetPointerToPoints());
        const std::vector<double> partZ(innerZ.begin() + first, innerZ.begin() + first + cnt);
        failed =
            !(part.AddSubObj(inner.GetPointerToSubObj(k), cnt) && part.CountPoints() == cnt && SF->AddNewObject(0) &&
              SF->SetCharCode(outerCode.c_str()) && SF->SetLoc(3) && WriteGeometry(SF, part, partZ, e.Is3D));
      }
      if (failed) break;
      // An inner area left in place beside the hole cut for it would be counted twice: the pass stops.
      if (!SF->DelNumbObject(e.Rec)) {
        --Count;
        failed = true;
        break;
      }
      e.Present = false;
    }
  }
  const bool ended = file == nullptr || file->EndDeferredWrites();
  return ended && !failed;
}

bool FillHolesWithAreas(int32_t MapNum, ISFFile* SF, const std::string& HoleMask, const std::string& Code,
                        bool OnlySelected, int32_t& Count) {
  Count = 0;
  if (SF == nullptr || !SF->Reset()) return false;
  TSpatIndMod index;
  TIntCont* owners = nullptr;
  const bool indexed = IndexVertices(SF, Code, 3, 9, true, index) && index.GetPointerToIndex2(owners);
  // The multi-part areas with their holes, read before any area is added.
  struct THole {
    int32_t Rec, Part;
    std::vector<TPointDouble> Ring;
  };
  std::vector<THole> holes;
  TPolyMetric m;
  if (!SF->Reset()) return false;
  while (SF->GetNextObject()) {
    if (SF->GetLoc() != 9 || !sys::MatchMask(SF->GetCharCode(), HoleMask) || !GetObjMetric(SF, m)) continue;
    const int32_t rec = SF->GetNumbZap();
    for (int32_t k = 2; k <= m.CountPoly(); ++k) {
      int32_t v = 0;
      if (OnlySelected && (SelHolesIndex == nullptr || !FindII64(SelHolesIndex, SelKey(MapNum + 10000 * k, rec), &v)))
        continue;
      const TPointDouble* p = m.GetPointerToSubObj(k);
      holes.push_back({rec, k, std::vector<TPointDouble>(p, p + m.GetArrCountVal(k))});
    }
  }
  TPolyMetric hole, owner;
  for (const THole& h : holes) {
    ui::ProcessMessages();
    hole.ClearAll();
    const int32_t n = int32_t(h.Ring.size());
    // A hole whose copy was refused memory (the user told) is left unfilled.
    if (n == 0 || !hole.AddSubObj(h.Ring.data(), n) || hole.CountPoints() != n) continue;
    double x = 0, y = 0;
    if (!CalcLabelPoint(true, &hole, x, y)) continue;
    int32_t id = 0;
    index.ClearFlagsBuf();
    if (indexed && index.GetNearestIndex(h.Ring[0].X, h.Ring[0].Y, 1, id) && id > 0 &&
        SF->GetNumbObject(owners->GetValue(id)) && GetObjMetric(SF, owner) && owner.CountPoly() > 0 &&
        PointInPolygon(owner.GetPointerToSubObj(1), owner.GetArrCountVal(1), x, y) >= 0)
      continue;  // already filled
    if (SF->AddNewObject(0) && SF->SetCharCode(Code.c_str()) && SF->SetLoc(3) && SetObjMetric(SF, hole)) ++Count;
  }
  return true;
}

bool DelPointsNearObjects(ISFFile* SF, const std::string& PointMask, const std::string& AreaMask, double Dist,
                          const std::string& LineMask, int32_t& Count) {
  Count = 0;
  if (SF == nullptr || !SF->Reset()) return false;
  TSpatIndMod index;
  TIntCont* owners = nullptr;
  TDoubleIntCont near;
  TPolyMetric m;
  for (int stage = 0; stage < 2; ++stage) {
    const bool areas = stage == 0;
    if (!(areas ? IndexVertices(SF, AreaMask, 3, 9, true, index) : IndexVertices(SF, LineMask, 2, 2, false, index)) ||
        !index.GetPointerToIndex2(owners))
      continue;
    for (const auto& [rec, p] : ListPoints(SF, PointMask)) {
      ui::ProcessMessages();
      near.Clear();
      index.ClearFlagsBuf();
      // A point the index cannot place (not finite) has no neighbour.
      if (!index.GetArrNearestIndexes(p.X, p.Y, 1, near)) continue;
      if (near.Count() == 0) {
        index.ClearFlagsBuf();
        if (!index.GetArrNearestIndexes(p.X, p.Y, 3, near)) continue;
      }
      const int32_t last = areas ? near.Count() : std::min(3, near.Count());
      int32_t prev = 0;
      for (int32_t k = 1; k <= last; ++k) {
        const TDoubleInt d = near.GetVal(k);
        const int32_t owner = owners->GetValue(d.ValInt);
        if (owner == prev) continue;
        prev = owner;
        if (!SF->GetNumbObject(owner) || !GetObjMetric(SF, m)) continue;
        const bool close =
            d.ValDouble <= Dist || ContourDistance(p, m) <= Dist || (areas && PointInPolyMetric(m, p.X, p.Y) >= 0);
        if (close) {
          if (SF->DelNumbObject(rec)) ++Count;
          break;
        }
      }
    }
  }
  return true;
}
