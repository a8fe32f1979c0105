#include "landscribe/hydro/HeightSources.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "geokern/api/indices.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroIndex.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/JoinStrokes.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/ClassifierChecks.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/TriangleUnit.h"  // EConvertError
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"

double HydroFixEps(double Eps) { return Eps == 0 ? kHydroEpsMin : Eps; }

double HydroHeightFromText(const std::string& Text) {
  double v = 0;
  if (!sys::ParseDoubleText(Text, v, true)) throw EConvertError("'" + Text + "' is not a valid floating point value");
  return v;
}

namespace {

// The code of the sheet frame line.
constexpr int32_t kFrameCode = 13000000;
// The areal objects whose height is carried onto rivers.
constexpr const char* kArealMask = "3*";


std::string Pct(int64_t i, int64_t total) { return std::to_string(total > 0 ? i * 100 / total : 0); }


TGabarit MetricBox(const TPolyMetric& M) {
  TGabarit g{0, 0, -1, -1};
  if (M.CountPoints() > 0 && !M.CalcGabarit(g)) g = TGabarit{0, 0, -1, -1};
  return g;
}

// The current object's metric and box; false when it has none.
bool ReadObject(ISFFile* SF, int32_t Rec, TPolyMetric& M, TGabarit& Box) {
  if (Rec == 0 || !SF->GetNumbObject(Rec) || !GetObjMetric(SF, M) || M.CountPoints() == 0) return false;
  Box = MetricBox(M);
  return true;
}

// Point P lies on the contour M (its box MBox) within Eps: the nearer end of
// the edge it lies on (the edge, by its first vertex, into Edge when given),
// else 0.
int32_t PointOnContour(const TPolyMetric& M, const TGabarit& MBox, const TPointDouble& P, double Eps,
                       int32_t* Edge = nullptr) {
  const TGabarit sq = SearchSquare(P, Eps);
  if (!IsOverlapGabarits(sq, MBox)) return 0;
  int32_t edge = 0, near = 0;
  if (!FindEdgeCrossGabarit(M, sq, edge, near)) return 0;
  if (Edge != nullptr) *Edge = edge;
  return near;
}

// The index of the marks (mark i is box i).
void IndexPoints(const TDoubleDoubleCont& Points, THydroBoxGrid& Index) {
  std::vector<TGabarit> boxes(size_t(Points.Count()));
  for (int32_t i = 1; i <= Points.Count(); ++i) {
    const TPointDouble p = Points.GetVal(i);
    boxes[size_t(i) - 1] = TGabarit{p.X, p.Y, p.X, p.Y};
  }
  Index.Build(boxes);
}

TGabarit PointsBox(const TDoubleDoubleCont& P) {
  TGabarit g{0, 0, -1, -1};
  if (P.Count() > 0 && !P.CalcGabarit(g)) g = TGabarit{0, 0, -1, -1};
  return g;
}

// A one-part metric of a link's points.
void LinkMetric(const TDoubleDoubleCont& Points, TPolyMetric& M) {
  M.Clear();
  if (Points.Count() > 0 && !M.AddSubObj(Points.GetPointerToMetric(), Points.Count())) M.Clear();
}

// The water bodies of the masks that have no height: HydroCodeList := the
// codes of the areas, HydroObjList := their records.
bool CollectWaterBodies(ISFFile* SF, const std::vector<std::string>& Masks, const std::string& AttrH) {
  if (!CollectCodesByLoc(3, 9, SF, *HydroCodeList)) return false;
  HydroObjList->Clear();
  for (int32_t i = 1; i <= HydroCodeList->Count(); ++i) {
    const int32_t code = HydroCodeList->GetValue(i);
    const std::string text = std::to_string(code);
    for (const std::string& m : Masks)
      if (sys::MatchMask(text, m)) {
        if (!CollectObjectsByCode(code, 3, 9, *HydroObjList, SF, AttrH, -1)) return false;
        break;
      }
  }
  return true;
}

// The marks of the map (false when there is none) and the water bodies of
// the masks that have no height, with their status texts.
bool MarksAndWaterBodies(ISFFile* SF, const std::vector<std::string>& Masks, const std::string& AttrH,
                         const std::string& AttrMark) {
  HydroStatus("Выборка урезов воды и отметок высот");
  if (!CollectWaterEdgeMarks(SF, *WaterEdgeHeights, *WaterEdgePoints, AttrH, AttrMark) ||
      WaterEdgeHeights->Count() == 0)
    return false;
  HydroStatus("Выборка озер и вдхр.");
  return CollectWaterBodies(SF, Masks, AttrH);
}

// Every link of a network with where it is.
struct TNetLink {
  TLinkExt* Link;
  TGabarit Box;  // of its points
  TGroupLinkExt* Group;
  int32_t Pos;  // in Group
};

std::vector<TNetLink> NetworkLinks(TArrGroupLinkExt& Groups, bool AreasOnly) {
  std::vector<TNetLink> out;
  for (int32_t g = 1; g <= Groups.Count; ++g) {
    TGroupLinkExt* G = Groups.Group(g);
    if (G == nullptr) continue;
    for (int32_t i = 1; i <= G->Count; ++i) {
      TLinkExt* l = G->Link(i);
      if (l == nullptr || l->CountXY() == 0 || (AreasOnly && !IsAreaLoc(l->LinkData.Loc))) continue;
      out.push_back(TNetLink{l, PointsBox(l->LinkData.SpisXY), G, i});
    }
  }
  return out;
}

void IndexNetLinks(const std::vector<TNetLink>& Links, THydroBoxGrid& Index) {
  std::vector<TGabarit> boxes;
  boxes.reserve(Links.size());
  for (const TNetLink& l : Links) boxes.push_back(l.Box);
  Index.Build(boxes);
}

bool WithinEps(const TPointDouble& A, const TPointDouble& B, double Eps) {
  return std::fabs(A.X - B.X) <= Eps && std::fabs(A.Y - B.Y) <= Eps;
}

// Where a mark at P lying on the edge of L that starts at vertex Edge (Near
// its nearer end) puts its height: false when Near lies within Eps of the
// mark, else true with Foot, the mark's foot on the edge, to become vertex
// Edge + 1. So the height stays where the mark is, however far apart the
// river's vertices are.
template <class TLinkT>
bool MarkFoot(const TLinkT& L, int32_t Edge, int32_t Near, const TPointDouble& P, double Eps, TPointDouble& Foot) {
  const TPointDouble n = L.GetXY(Near);
  if (std::fabs(n.X - P.X) < Eps && std::fabs(n.Y - P.Y) < Eps) return false;
  const TPointDouble a = L.GetXY(Edge), b = L.GetXY(Edge + 1);
  const double ex = b.X - a.X, ey = b.Y - a.Y, len2 = ex * ex + ey * ey;
  const double t = len2 > 0 ? std::clamp(((P.X - a.X) * ex + (P.Y - a.Y) * ey) / len2, 0.0, 1.0) : 0;
  Foot = TPointDouble{a.X + t * ex, a.Y + t * ey};
  return true;
}

// Puts mark height H on link Pos of Group at the place MarkFoot names;
// where no vertex can be added it goes to the nearer end. True when a
// vertex was added.
bool PutMarkHeight(TGroupLinkExt& Group, int32_t Pos, int32_t Edge, int32_t Near, const TPointDouble& P,
                   const TDoubleInt& H, double Eps) {
  TLinkExt& L = *Group.Link(Pos);
  TPointDouble foot;
  if (MarkFoot(L, Edge, Near, P, Eps, foot) && Group.InsertXYHWithKorr(Pos, Edge + 1, foot, H)) return true;
  L.SetH(Near, H);
  return false;
}

// The same on a simple chain link (its joints name links, not points).
bool PutMarkHeight(TLink& L, int32_t Edge, int32_t Near, const TPointDouble& P, const TDoubleInt& H, double Eps) {
  TPointDouble foot;
  if (MarkFoot(L, Edge, Near, P, Eps, foot) && L.InsertXYH(Edge + 1, foot, H)) return true;
  L.SetH(Near, H);
  return false;
}

// The distance from P to the segment A B.
double PointSegmentDistance(const TPointDouble& P, const TPointDouble& A, const TPointDouble& B) {
  const double ex = B.X - A.X, ey = B.Y - A.Y, len2 = ex * ex + ey * ey;
  const double t = len2 > 0 ? std::clamp(((P.X - A.X) * ex + (P.Y - A.Y) * ey) / len2, 0.0, 1.0) : 0;
  return std::hypot(P.X - (A.X + t * ex), P.Y - (A.Y + t * ey));
}

// Whether segments A B and C D come within Eps of each other.
bool SegmentsWithin(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C, const TPointDouble& D,
                    double Eps) {
  TPointDouble x{};
  if (CrossSegments(A, B, C, D, x)) return true;
  return std::min({PointSegmentDistance(A, C, D), PointSegmentDistance(B, C, D), PointSegmentDistance(C, A, B),
                   PointSegmentDistance(D, A, B)}) <= Eps;
}

// A place where an edge of a line crosses an outline: the edge (by its
// first vertex), how far along it (0 .. 1) and the point.
struct TCrossing {
  int32_t Edge;
  double T;
  TPointDouble P;
};

// The edges of an outline (every part of its metric), indexed by their
// boxes, to find where the edges of a line cross it.
class TOutlineEdges {
 public:
  explicit TOutlineEdges(const TPolyMetric& M) {
    std::vector<TGabarit> boxes;
    int32_t a = 0;
    for (int32_t s = 1; s <= M.CountPoly(); ++s) {
      const int32_t cnt = M.GetArrCountVal(s);
      if (cnt < 0 || a + cnt > M.CountPoints()) break;
      for (int32_t i = 1; i < cnt; ++i) {
        const TPointDouble p = M.GetMetricVal(a + i), q = M.GetMetricVal(a + i + 1);
        fEdges.push_back({p, q});
        boxes.push_back(TGabarit{std::min(p.X, q.X), std::min(p.Y, q.Y), std::max(p.X, q.X), std::max(p.Y, q.Y)});
      }
      a += cnt;
    }
    fIndex.Build(boxes);
  }

  // Where the edges of the line of points Pts cross the outline farther
  // than Eps from both ends of the edge and from one another (a vertex
  // within Eps of a crossing lies on the outline itself), in order along
  // the line. A line running along an edge of the outline crosses it
  // nowhere.
  void CrossingsApart(const TDoubleDoubleCont& Pts, double Eps, std::vector<TCrossing>& Out) {
    Out.clear();
    for (int32_t i = 1; i < Pts.Count(); ++i) {
      const TPointDouble a = Pts.GetVal(i), b = Pts.GetVal(i + 1);
      fIndex.Query(TGabarit{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)}, fCand);
      const size_t first = Out.size();
      const double ex = b.X - a.X, ey = b.Y - a.Y;
      for (int32_t c : fCand) {
        const TPointDouble p = fEdges[size_t(c) - 1].first, q = fEdges[size_t(c) - 1].second;
        const double fx = q.X - p.X, fy = q.Y - p.Y, d = ex * fy - ey * fx;
        if (d == 0) continue;
        const double t = ((p.X - a.X) * fy - (p.Y - a.Y) * fx) / d, u = ((p.X - a.X) * ey - (p.Y - a.Y) * ex) / d;
        if (t < 0 || t > 1 || u < 0 || u > 1) continue;
        const TPointDouble x{a.X + t * ex, a.Y + t * ey};
        if (!WithinEps(x, a, Eps) && !WithinEps(x, b, Eps)) Out.push_back(TCrossing{i, t, x});
      }
      std::sort(Out.begin() + std::ptrdiff_t(first), Out.end(),
                [](const TCrossing& l, const TCrossing& r) { return l.T < r.T; });
      // One place for crossings within Eps of each other (at a vertex of
      // the outline both its edges are crossed).
      size_t keep = first;
      for (size_t k = first; k < Out.size(); ++k)
        if (keep == first || !WithinEps(Out[keep - 1].P, Out[k].P, Eps)) Out[keep++] = Out[k];
      Out.resize(keep);
    }
  }

  // Whether an edge of the outline comes within Eps of an edge of Other
  // (they cross, touch or run along each other).
  bool Near(TOutlineEdges& Other, double Eps) const {
    for (const auto& [a, b] : fEdges) {
      Other.fIndex.Query(TGabarit{std::min(a.X, b.X) - Eps, std::min(a.Y, b.Y) - Eps, std::max(a.X, b.X) + Eps,
                                  std::max(a.Y, b.Y) + Eps},
                         Other.fCand);
      for (const int32_t c : Other.fCand)
        if (SegmentsWithin(a, b, Other.fEdges[size_t(c) - 1].first, Other.fEdges[size_t(c) - 1].second, Eps))
          return true;
    }
    return false;
  }

 private:
  std::vector<std::pair<TPointDouble, TPointDouble>> fEdges;
  THydroBoxGrid fIndex;
  std::vector<int32_t> fCand;
};

// The water of each areal object of List (records), in the order of List:
// water bodies of one level whose outlines come within Eps of each other (a
// lake drawn as two records, cut at a bridge, a dam or the sheet frame,
// whose records touch or share an edge) are one water, named by the least
// record of them; any other object is a water of its own, named by its
// record. A river passing from one such record into the other never leaves
// the water, and its level is one stretch there; two lakes of one level
// apart, joined by a stretch of river, stay two waters.
std::vector<int32_t> WatersOfOneLevel(ISFFile* SF, const TIntCont& List, const std::string& AttrH, double Eps) {
  const size_t n = size_t(List.Count());
  std::vector<int32_t> water(n);
  std::vector<TGabarit> boxes(n, TGabarit{0, 0, -1, -1});
  std::vector<double> level(n, 0);
  std::vector<std::optional<TOutlineEdges>> outline(n);
  TPolyMetric m;
  std::string v;
  for (size_t i = 0; i < n; ++i) {
    water[i] = List.GetValue(int32_t(i) + 1);
    TGabarit box;
    if (!ReadObject(SF, water[i], m, box) || !GetAttrValueByName(SF, AttrH.c_str(), v)) continue;
    level[i] = HydroHeightFromText(v);
    outline[i].emplace(m);
    boxes[i] = WidenBox(box, Eps);
  }
  // The places of List joined into waters as they are found to touch:
  // each water's root is its place of the least record.
  std::vector<size_t> root(n);
  for (size_t i = 0; i < n; ++i) root[i] = i;
  auto find = [&](size_t i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  THydroBoxGrid index;
  index.Build(boxes);
  std::vector<int32_t> cand;
  for (size_t i = 0; i < n; ++i) {
    if (!outline[i]) continue;
    index.Query(boxes[i], cand);
    for (const int32_t c : cand) {
      const size_t j = size_t(c) - 1;
      if (j <= i || !outline[j] || level[j] != level[i] || find(i) == find(j) || !outline[i]->Near(*outline[j], Eps))
        continue;
      const size_t a = find(i), b = find(j);
      if (water[a] <= water[b])
        root[b] = a;
      else
        root[a] = b;
    }
  }
  std::vector<int32_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = water[find(i)];
  return out;
}

// Point P of link L takes the level H (kind 1) of water Water (see
// WatersOfOneLevel).
template <class TLinkT>
void SetLevelHeight(TLinkT& L, int32_t P, const TDoubleInt& H, int32_t Water) {
  L.SetH(P, H);
  L.SetLevel(P, Water);
}

// Every point of link L on the contour of a water body of water Water (the
// metric in HydroWorkMetric, its box Box) takes its level H; the number of
// points.
template <class TLinkT>
int32_t LevelOnContour(TLinkT& L, const TGabarit& Box, const TDoubleInt& H, int32_t Water, double Eps) {
  int32_t n = 0;
  for (int32_t p = 1; p <= L.CountXY(); ++p)
    if (PointOnContour(*HydroWorkMetric, Box, L.GetXY(p), Eps) != 0) {
      SetLevelHeight(L, p, H, Water);
      ++n;
    }
  return n;
}

// The marks onto the links of one group through the marks' index.
int32_t MarksOntoGroup(const TDoubleIntCont& Heights, const TDoubleDoubleCont& Points, THydroBoxGrid& Marks,
                       TGroupLinkExt& Group, double Eps) {
  int32_t count = 0;
  std::vector<int32_t> cand;
  for (int32_t p = 1; p <= Group.Count; ++p) {
    if (p % 100 == 0)
      HydroStatus("Присваивание высот рекам от урезов  " + std::to_string(p) + "/" + std::to_string(Group.Count));
    HydroPumpMessages();
    TLinkExt* L = Group.Link(p);
    if (L == nullptr || L->CountXY() == 0) continue;
    LinkMetric(L->LinkData.SpisXY, *HydroWorkMetric2);
    const TGabarit box = L->GetGabarit();
    Marks.Query(WidenBox(box, Eps), cand);
    for (int32_t m : cand) {
      const TPointDouble at = Points.GetVal(m);
      int32_t edge = 0;
      const int32_t near = PointOnContour(*HydroWorkMetric2, box, at, Eps, &edge);
      if (near == 0) continue;
      ++count;
      // The later marks see the new vertex.
      if (PutMarkHeight(Group, p, edge, near, at, TDoubleInt{2, Heights.GetVal(m).ValDouble}, Eps))
        LinkMetric(L->LinkData.SpisXY, *HydroWorkMetric2);
    }
  }
  return count;
}

void AddErrorPoint(TSpisok& ErrList, const TLink& L, int32_t Vertex, int32_t& Added) {
  const int64_t key = int64_t(L.LinkData.LinkObj) * (int64_t(1) << 32) + Vertex;
  int32_t found = 0;
  if (FindII64(HydroPointIndex, key, &found)) return;
  (void)InsertII64(HydroPointIndex, key, 1);  // new: FindII64 just missed it
  const TPointDouble p = L.GetXY(Vertex);
  ErrList.Add(TElSpis{1, L.LinkData.LinkObj, Vertex, p.X, p.Y});
  ++Added;
}

}  // namespace

// ---------------------------------------------------------------------------

bool CollectObjectsByCode(int32_t Code, int32_t Loc1, int32_t Loc2, TIntCont& List, ISFFile* SF,
                          const std::string& AttrName, int32_t Mode) {
  if (SF == nullptr || !SF->Reset()) return false;
  std::string v;
  while (SF->GetNextObject()) {
    const int32_t loc = SF->GetLoc();
    if (!((Loc1 > 0 && loc == Loc1) || (Loc2 > 0 && loc == Loc2)) || SF->GetCode() != Code) continue;
    if (Mode != 0 && GetAttrValueByName(SF, AttrName.c_str(), v) != (Mode > 0)) continue;
    List.AddVal(SF->GetNumbZap());
  }
  return true;
}

bool BuildSimpleLinks(const TIntCont& List, ISFFile* SF, TArrGroupLink& Chains) {
  if (List.Count() == 0 || SF == nullptr) return false;
  Chains.Clear();
  TGroupLink* group = Chains.AddGroup();
  group->AddMemoryForLinks(List.Count());
  HydroStatus("Cбор объектов...");
  TPolyMetric& m = *HydroWorkMetric;
  for (int32_t i = 1; i <= List.Count(); ++i) {
    const int32_t rec = List.GetValue(i);
    HydroPumpMessages();
    if (rec == 0 || !SF->GetNumbObject(rec) || !GetObjMetric(SF, m)) continue;
    const int32_t n = m.CountPoints();
    if (n <= 1 || m.CountPoly() > 1) continue;
    const TPointDouble a = m.GetMetricVal(1), b = m.GetMetricVal(n);
    if (a.X == b.X && a.Y == b.Y) continue;
    TLink* l = group->AddLink();
    (void)!l->SetMetric(m.GetPointerToPoints(), n);  // n is 2 or more here: always taken
    l->LinkData.LinkObj = rec;
    l->LinkData.ID = group->Count;
  }
  m.Clear();
  return true;
}

bool SelectRiversAndFormChains(ISFFile* SF, const std::string& RiverMask, const std::string& AttrName) {
  HydroStatus(" Выборка лин. речек и форм. связ. цепочек ...");
  bool ok = CollectCodesByLoc(2, 0, SF, *HydroCodeList);
  if (ok) {
    HydroObjList->Clear();
    for (int32_t i = 1; ok && i <= HydroCodeList->Count(); ++i) {
      const int32_t code = HydroCodeList->GetValue(i);
      if (sys::MatchMask(std::to_string(code), RiverMask))
        ok = CollectObjectsByCode(code, 2, 0, *HydroObjList, SF, AttrName, 0);
    }
    ok = ok && BuildSimpleLinks(*HydroObjList, SF, *HydroChains) && HydroChains->Count > 0;
  }
  HydroStatus("Выборка закончена.");
  return ok;
}

bool CollectWaterEdgeMarks(ISFFile* SF, TDoubleIntCont& Heights, TDoubleDoubleCont& Points, const std::string& AttrH,
                           const std::string& AttrMark) {
  if (SF == nullptr || !SF->Reset()) return false;
  Heights.Clear();
  Points.Clear();
  TPolyMetric m;
  std::string v;
  while (SF->GetNextObject()) {
    if (SF->GetLoc() != 1) continue;
    if (!GetAttrValueByName(SF, AttrH.c_str(), v) && !GetAttrValueByName(SF, AttrMark.c_str(), v)) continue;
    const double h = HydroHeightFromText(v);
    // A mark is one point: an object without its point is none (its metric
    // would read as a point at (0, 0)).
    int32_t size = 0, stored = 0;
    SF->GetSizeMetric(size, stored);
    if (stored != 1 || !GetObjMetric(SF, m) || m.CountPoly() != 1 || m.CountPoints() != 1) continue;
    Heights.AddVal(TDoubleInt{SF->GetNumbZap(), h});
    Points.AddVal(m.GetMetricVal(1));
  }
  return true;
}

bool AssignLakeHeights(ISFFile* SF, const std::string& Mask1, const std::string& Mask2, const std::string& Mask3,
                       int32_t& Count, double Eps, const std::string& AttrH, const std::string& AttrMark) {
  Count = 0;
  if (SF == nullptr || !SF->Reset()) return false;
  if (!MarksAndWaterBodies(SF, {Mask1, Mask2, Mask3}, AttrH, AttrMark)) return false;
  Eps = HydroFixEps(Eps);
  int32_t unwritten = 0;
  THydroBoxGrid marks;
  IndexPoints(*WaterEdgePoints, marks);
  std::vector<int32_t> cand;
  const int32_t total = HydroObjList->Count();
  for (int32_t i = 1; i <= total; ++i) {
    HydroStatus("Присваивание высот водоемам " + Pct(i, total) + "%");
    const int32_t rec = HydroObjList->GetValue(i);
    TGabarit box;
    if (!ReadObject(SF, rec, *HydroWorkMetric, box)) continue;
    marks.Query(WidenBox(box, Eps), cand);
    int32_t found = 0;
    bool agree = true;
    double h = 0;
    for (int32_t m : cand) {
      if (PointOnContour(*HydroWorkMetric, box, WaterEdgePoints->GetVal(m), Eps) == 0) continue;
      const double hm = WaterEdgeHeights->GetVal(m).ValDouble;
      if (found++ == 0)
        h = hm;
      else if (hm != h)
        agree = false;
    }
    if (found == 0 || !agree) continue;
    if (SF->GetNumbObject(rec) && SF->SetHaracterByName(GeneralFloatText(h).c_str(), AttrH.c_str()))
      ++Count;
    else
      ++unwritten;
  }
  HydroHeightsUnwritten(unwritten, SF->GetNameMap());
  HydroStatus("Присвоено " + std::to_string(Count) + " достоверных высот");
  WaterEdgeHeights->Clear();
  WaterEdgePoints->Clear();
  HydroObjList->Clear();
  HydroCodeList->Clear();
  return true;
}

bool AssignLinkHeightsFromMarks(const TDoubleIntCont& Heights, const TDoubleDoubleCont& Points, TGroupLinkExt& Group,
                                double Eps, int32_t* Assigned) {
  if (Assigned != nullptr) *Assigned = 0;
  if (Points.Count() == 0 || Group.Count == 0) return false;
  Eps = HydroFixEps(Eps);
  Group.CalcGabaritGroup();
  THydroBoxGrid marks;
  IndexPoints(Points, marks);
  const int32_t count = MarksOntoGroup(Heights, Points, marks, Group, Eps);
  HydroStatus("Присвоено " + std::to_string(count) + " достоверных высот");
  if (Assigned != nullptr) *Assigned = count;
  return true;
}

bool AssignNetworkHeightsFromMarks(ISFFile* SF, TArrGroupLinkExt& Groups, const std::string& AttrH,
                                   const std::string& AttrMark, double Eps) {
  HydroStatus("Выборка урезов воды и отметок высот");
  if (!CollectWaterEdgeMarks(SF, *WaterEdgeHeights, *WaterEdgePoints, AttrH, AttrMark) ||
      WaterEdgeHeights->Count() == 0)
    return false;
  Eps = HydroFixEps(Eps);
  if (Groups.Count == 0) return false;
  THydroBoxGrid marks;
  IndexPoints(*WaterEdgePoints, marks);
  int32_t total = 0;
  for (int32_t g = 1; g <= Groups.Count; ++g) {
    HydroStatus("Присваивание высот рекам от урезов " + Pct(g, Groups.Count) + " %");
    TGroupLinkExt* G = Groups.Group(g);
    if (G == nullptr || G->Count == 0) continue;
    G->CalcGabaritGroup();
    total += MarksOntoGroup(*WaterEdgeHeights, *WaterEdgePoints, marks, *G, Eps);
  }
  WaterEdgeHeights->Clear();
  WaterEdgePoints->Clear();
  HydroStatus("Присвоено " + std::to_string(total) + " достоверных высот");
  return true;
}

bool AssignRiverHeightsFromAreal(ISFFile* SF, const std::string& AttrH, TArrGroupLinkExt& Groups, double Eps) {
  if (SF == nullptr || !SF->Reset()) return false;
  int32_t count = 0;
  HydroStatus("Выборка объектов площадной гидрографии c H");
  if (!SelectAreasByAttr(SF, 1, kArealMask, AttrH, *HydroObjList) || HydroObjList->Count() == 0 || Groups.Count == 0)
    return false;
  Eps = HydroFixEps(Eps);
  std::vector<TNetLink> links = NetworkLinks(Groups, false);
  THydroBoxGrid index;
  IndexNetLinks(links, index);
  std::vector<int32_t> cand;
  std::vector<TCrossing> crossings;
  std::string v;
  const int32_t total = HydroObjList->Count();
  const std::vector<int32_t> waters = WatersOfOneLevel(SF, *HydroObjList, AttrH, Eps);
  for (int32_t i = 1; i <= total; ++i) {
    HydroStatus("Присваивание высот рекам от водоемов " + Pct(i, total) + " %");
    const int32_t rec = HydroObjList->GetValue(i), water = waters[size_t(i) - 1];
    TGabarit box;
    if (!ReadObject(SF, rec, *HydroWorkMetric, box)) continue;
    if (!GetAttrValueByName(SF, AttrH.c_str(), v)) continue;
    const TDoubleInt H{1, HydroHeightFromText(v)};
    index.Query(WidenBox(box, Eps), cand);
    std::optional<TOutlineEdges> outline;  // made when a river line is near
    for (int32_t c : cand) {
      TLinkExt& L = *links[size_t(c) - 1].Link;
      const int32_t loc = L.LinkData.Loc;
      if (IsAreaLoc(loc) && L.LinkData.NumbZap == rec) {
        for (int32_t p = 1; p <= L.CountXY(); ++p) SetLevelHeight(L, p, H, water);
        ++count;
        continue;
      }
      if (!IsAreaLoc(loc) && loc != 2 && loc != 8) continue;
      count += LevelOnContour(L, box, H, water, Eps);
      if (loc != 2) continue;
      // A river crossing the outline between its vertices takes the level
      // at a vertex of its own there, as it would have one there if drawn
      // densely: last first, so that the earlier edges keep their numbers.
      if (!outline) outline.emplace(*HydroWorkMetric);
      outline->CrossingsApart(L.LinkData.SpisXY, Eps, crossings);
      const TNetLink& n = links[size_t(c) - 1];
      for (auto x = crossings.rbegin(); x != crossings.rend(); ++x)
        if (n.Group->InsertXYHWithKorr(n.Pos, x->Edge + 1, x->P, H)) {
          L.SetLevel(x->Edge + 1, water);
          ++count;
        }
    }
  }
  HydroObjList->Clear();
  HydroWorkMetric->Clear();
  HydroStatus("Присвоено " + std::to_string(count) + " достоверных высот");
  return true;
}

bool MarkSeaJunctions(ISFFile* SF, double Eps) {
  if (SF == nullptr || !SF->Reset() || HydroKnownAreaList->Count() == 0 || HydroGroups == nullptr ||
      HydroGroups->Count == 0)
    return false;
  Eps = HydroFixEps(Eps);
  std::vector<TNetLink> links = NetworkLinks(*HydroGroups, false);
  for (TNetLink& l : links) l.Link->ClearOnSea();
  std::vector<TNetLink> areas;
  for (const TNetLink& l : links)
    if (IsAreaLoc(l.Link->LinkData.Loc)) areas.push_back(l);
  THydroBoxGrid index;
  IndexNetLinks(areas, index);
  std::vector<int32_t> cand;
  int32_t n = 0;
  for (int32_t i = 1; i <= HydroKnownAreaList->Count(); ++i) {
    HydroPumpMessages();
    const int32_t rec = HydroKnownAreaList->GetValue(i);
    TGabarit box;
    if (!ReadObject(SF, rec, *HydroWorkMetric, box)) continue;
    index.Query(WidenBox(box, Eps), cand);
    for (int32_t c : cand) {
      TLinkExt& L = *areas[size_t(c) - 1].Link;
      if (L.LinkData.NumbZap == rec) continue;
      for (int32_t p = 1; p <= L.CountXY(); ++p)
        if (PointOnContour(*HydroWorkMetric, box, L.GetXY(p), Eps) != 0) {
          L.SetOnSea(L.CountOnSea() + 1, p);
          ++n;
        }
    }
  }
  HydroStatus("Найдено " + std::to_string(n) + " примыканий к морям и др...");
  return true;
}

bool MarkFramePoints(ISFFile* SF, double Eps) {
  if (HydroGroups == nullptr || HydroGroups->Count == 0 || SF == nullptr || !SF->Reset()) return false;
  TPolyMetric frame;
  bool found = false;
  while (SF->GetNextObject())
    if (SF->GetCode() == kFrameCode && SF->GetLoc() == 2) {
      found = GetObjMetric(SF, frame) && frame.CountPoints() > 0;
      break;
    }
  if (!found) return false;
  Eps = HydroFixEps(Eps);
  const TGabarit frameBox = MetricBox(frame);
  std::vector<TNetLink> links = NetworkLinks(*HydroGroups, false);
  int32_t n = 0;
  for (int32_t g = 1; g <= HydroGroups->Count; ++g)
    if (TGroupLinkExt* G = HydroGroups->Group(g))
      for (int32_t i = 1; i <= G->Count; ++i)
        if (TLinkExt* l = G->Link(i)) l->ClearOnFrame();
  for (TNetLink& l : links) {
    HydroPumpMessages();
    for (int32_t p = 1; p <= l.Link->CountXY(); ++p)
      if (PointOnContour(frame, frameBox, l.Link->GetXY(p), Eps) != 0) {
        l.Link->SetOnFrame(l.Link->CountOnFrame() + 1, p);
        ++n;
      }
  }
  HydroStatus("Найдено " + std::to_string(n) + " точек на рамке");
  return true;
}

bool AssignHeightsFromWaterEdges(ISFFile* SF, const std::string& LakeMask, const std::string& ReservoirMask,
                                 double Eps, const std::string& AttrH, const std::string& AttrMark) {
  if (SF == nullptr || !SF->Reset()) return false;
  int32_t count = 0, unwritten = 0;
  bool result = false;
  if (!MarksAndWaterBodies(SF, {LakeMask, ReservoirMask}, AttrH, AttrMark)) return false;
  Eps = HydroFixEps(Eps);
  // Each mark serves one water body: a used mark leaves the index at once
  // and the lists after the water bodies.
  int32_t left = WaterEdgeHeights->Count();
  std::vector<int32_t> cand;
  auto finish = [&] {
    HydroHeightsUnwritten(unwritten, SF->GetNameMap());
    HydroStatus("Присвоено " + std::to_string(count) + " достоверных высот");
    return result;
  };
  {
    THydroBoxGrid marks;
    IndexPoints(*WaterEdgePoints, marks);
    std::vector<uint8_t> used(size_t(WaterEdgeHeights->Count()), 0);
    const int32_t total = HydroObjList->Count();
    for (int32_t i = 1; i <= total; ++i) {
      if (left == 0) return finish();
      HydroStatus("Присваивание высот водоемам " + Pct(i, total) + "%");
      const int32_t rec = HydroObjList->GetValue(i);
      TGabarit box;
      if (!ReadObject(SF, rec, *HydroWorkMetric, box)) continue;
      marks.Query(WidenBox(box, Eps), cand);
      for (int32_t m : cand) {
        if (PointOnContour(*HydroWorkMetric, box, WaterEdgePoints->GetVal(m), Eps) == 0) continue;
        if (SF->GetNumbObject(rec) &&
            SF->SetHaracterByName(GeneralFloatText(WaterEdgeHeights->GetVal(m).ValDouble).c_str(), AttrH.c_str()))
          ++count;
        else
          ++unwritten;
        used[size_t(m) - 1] = 1;
        marks.Remove(m);
        --left;
        break;
      }
    }
    for (int32_t m = WaterEdgeHeights->Count(); m >= 1; --m)
      if (used[size_t(m) - 1]) {
        // m runs down from Count: always an element of both lists.
        (void)WaterEdgeHeights->DelVal(m);
        (void)WaterEdgePoints->DelVal(m);
      }
  }
  THydroBoxGrid marks;
  IndexPoints(*WaterEdgePoints, marks);
  TPolyMetric& lm = *HydroWorkMetric2;
  for (int32_t g = 1; g <= HydroChains->Count; ++g) {
    HydroStatus("Присваивание высот рекам от урезов " + Pct(g, HydroChains->Count) + " %");
    TGroupLink* G = HydroChains->Group(g);
    for (int32_t i = 1; G != nullptr && i <= G->Count; ++i) {
      if (left == 0) return finish();
      HydroPumpMessages();
      TLink* L = G->Link(i);
      if (L == nullptr || L->CountXY() == 0) continue;
      const TGabarit box = PointsBox(L->LinkData.SpisXY);
      LinkMetric(L->LinkData.SpisXY, lm);
      marks.Query(WidenBox(box, Eps), cand);
      for (int32_t m : cand) {
        const TPointDouble at = WaterEdgePoints->GetVal(m);
        int32_t edge = 0;
        const int32_t near = PointOnContour(lm, box, at, Eps, &edge);
        if (near == 0) continue;
        // Whether a vertex was added does not matter here: the height is on the link either way.
        (void)PutMarkHeight(*L, edge, near, at, TDoubleInt{2, WaterEdgeHeights->GetVal(m).ValDouble}, Eps);
        ++count;
        break;
      }
    }
  }
  HydroStatus("Выборка объектов площадной гидрографии c H");
  if (SelectAreasByAttr(SF, 1, kArealMask, AttrH, *HydroObjList)) {
    std::vector<TLink*> chain;
    std::vector<TGabarit> boxes;
    for (int32_t g = 1; g <= HydroChains->Count; ++g)
      if (TGroupLink* G = HydroChains->Group(g))
        for (int32_t i = 1; i <= G->Count; ++i) {
          TLink* L = G->Link(i);
          if (L == nullptr || L->CountXY() == 0) continue;
          chain.push_back(L);
          boxes.push_back(PointsBox(L->LinkData.SpisXY));
        }
    THydroBoxGrid index;
    index.Build(boxes);
    std::vector<TCrossing> crossings;
    std::string v;
    const int32_t total = HydroObjList->Count();
    result = total > 0;
    const std::vector<int32_t> waters = WatersOfOneLevel(SF, *HydroObjList, AttrH, Eps);
    for (int32_t i = 1; i <= total; ++i) {
      HydroStatus("Присваивание высот рекам от водоемов " + Pct(i, total) + " %");
      const int32_t rec = HydroObjList->GetValue(i), water = waters[size_t(i) - 1];
      TGabarit box;
      if (!ReadObject(SF, rec, *HydroWorkMetric, box) || !GetAttrValueByName(SF, AttrH.c_str(), v)) continue;
      const TDoubleInt H{1, HydroHeightFromText(v)};
      index.Query(WidenBox(box, Eps), cand);
      std::optional<TOutlineEdges> outline;  // made when a river is near
      for (int32_t c : cand) {
        // As on the network: the river's points on the outline, and a
        // vertex of its own where it crosses the outline between two.
        TLink& L = *chain[size_t(c) - 1];
        count += LevelOnContour(L, box, H, water, Eps);
        if (!outline) outline.emplace(*HydroWorkMetric);
        outline->CrossingsApart(L.LinkData.SpisXY, Eps, crossings);
        for (auto x = crossings.rbegin(); x != crossings.rend(); ++x)
          if (L.InsertXYH(x->Edge + 1, x->P, H)) {
            L.SetLevel(x->Edge + 1, water);
            ++count;
          }
      }
    }
  }
  return finish();
}

bool AssignSeaHeights(ISFFile* SF, const std::string& Mask, bool Assign, int32_t& Count, double H,
                      const std::string& AttrH) {
  HydroStatus(" Выборка морей и т.п.");
  if (!SelectAreasByAttr(SF, -1, Mask, AttrH, *HydroObjList)) return false;
  Count = HydroObjList->Count();
  if (Assign) {
    const std::string text = GeneralFloatText(H);
    int32_t unwritten = 0;
    for (int32_t i = 1; i <= Count; ++i) {
      HydroPumpMessages();
      if (SF->GetNumbObject(HydroObjList->GetValue(i)) && !SF->SetHaracterByName(text.c_str(), AttrH.c_str()))
        ++unwritten;
    }
    HydroHeightsUnwritten(unwritten, SF->GetNameMap());
    Count -= unwritten;
  }
  if (HydroAssignSeaZero())
    HydroStatus(" Присвоена нулевая высота " + std::to_string(Count) + " объектам");
  else
    HydroStatus(" Найдено " + std::to_string(Count) + " объектов с неприсвоенной высотой");
  HydroObjList->Clear();
  return true;
}

void CheckCourseMonotonic(const std::vector<TCourseHeight>& Known, std::vector<int32_t>& Errors, int32_t& Rises,
                          int32_t& Falls) {
  Errors.clear();
  Rises = Falls = 0;
  // The stretches in turn: a height alone, or heights of one water body's
  // level one after the other (their first and last).
  size_t next = 0;
  auto stretch = [&](size_t& First, size_t& Last) {
    if (next >= Known.size()) return false;
    First = next;
    while (next + 1 < Known.size()) {
      const TCourseHeight &a = Known[next], &b = Known[next + 1];
      if (a.H.ValInt != 1 || b.H.ValInt != 1 || a.Level == 0 || a.Level != b.Level || a.H.ValDouble != b.H.ValDouble)
        break;
      ++next;
    }
    Last = next++;
    return true;
  };
  size_t prev = 0, first = 0, last = 0, nFirst = 0, nLast = 0;
  bool hasPrev = false;
  if (!stretch(first, last)) return;
  for (; stretch(nFirst, nLast); hasPrev = true, prev = last, first = nFirst, last = nLast) {
    const TCourseHeight &a = Known[last], &b = Known[nFirst];
    const double h = a.H.ValDouble, hn = b.H.ValDouble;
    if (hn > h) ++Rises;
    if (hn < h) ++Falls;
    if (h == hn && a.H.ValInt == b.H.ValInt) {
      Errors.push_back(a.Vertex);
      Errors.push_back(b.Vertex);
    }
    if (!hasPrev) continue;
    const double hp = Known[prev].H.ValDouble;
    if ((h < hp && h < hn) || (h > hp && h > hn)) {
      Errors.push_back(Known[first].Vertex);
      if (last != first) Errors.push_back(a.Vertex);
    }
  }
}

bool CheckRiversMonotonic(TSpisok& ErrList, int32_t& CountNonMono) {
  if (HydroChains == nullptr || HydroChains->Count == 0) return false;
  ClearII64(HydroPointIndex);
  CountNonMono = 0;
  int32_t rivers = 0, errors = 0;
  HydroStatus("Анализ рек на монотонность");
  std::vector<TCourseHeight> known;
  std::vector<int32_t> bad;
  for (int32_t g = 1; g <= HydroChains->Count; ++g) {
    TGroupLink* G = HydroChains->Group(g);
    for (int32_t i = 1; G != nullptr && i <= G->Count; ++i) {
      TLink* L = G->Link(i);
      if (L == nullptr || L->CountXY() < 2) continue;
      HydroPumpMessages();
      ++rivers;
      known.clear();
      for (int32_t v = 1; NextKnownHeight(*L, v); ++v) known.push_back({v, L->GetH(v), L->GetLevel(v)});
      int32_t falls = 0, rises = 0, added = 0;
      CheckCourseMonotonic(known, bad, rises, falls);
      for (int32_t v : bad) AddErrorPoint(ErrList, *L, v, added);
      errors += added;
      if (added > 0)
        ++CountNonMono;
      else if (falls > 1 && rises == 0)
        L->LinkData.Direct = 1;
      else if (rises > 1 && falls == 0)
        L->LinkData.Direct = -1;
    }
  }
  HydroStatus("Из " + std::to_string(rivers) + " рек  " + std::to_string(CountNonMono) +
              " немонотонных.   Ошибочных точек " + std::to_string(errors));
  return true;
}

bool NextKnownHeight(const TLink& Link, int32_t& ind) {
  if (ind < 1) ind = 1;
  for (; ind <= Link.CountXY(); ++ind)
    if (IsKnownHeightKind(Link.GetH(ind).ValInt)) return true;
  return false;
}

bool NextKnownHeightInList(const TDoubleIntCont& List, int32_t& ind) {
  if (ind < 1) ind = 1;
  for (; ind <= List.Count(); ++ind)
    if (IsKnownHeightKind(List.GetVal(ind).ValInt)) return true;
  return false;
}

bool NextPendingHeight(const TDoubleIntCont& List, int32_t& ind) {
  if (ind < 1) ind = 1;
  for (; ind <= List.Count(); ++ind)
    if (List.GetVal(ind).ValInt == 5) return true;
  return false;
}
