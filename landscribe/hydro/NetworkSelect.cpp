#include "landscribe/hydro/NetworkSelect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroIndex.h"
#include "landscribe/hydro/LinkJoints.h"
#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpatInd.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/path.h"

namespace {

// Areal kinds that carry no water course of their own.
constexpr const char* kAreaSkipMasks[] = {"32*", "3124*", "3125*", "3131*", "36*", "331*", "31211*"};
constexpr const char* kSeaMask = "3123*";
constexpr const char* kClassMask = "31112*";

bool MatchAny(const std::string& Text, const char* const* Masks, size_t N) {
  for (size_t i = 0; i < N; ++i)
    if (sys::MatchMask(Text, Masks[i])) return true;
  return false;
}

// Grows groups out of a source group: the links whose edges come within
// Eps of a point of a link already in the group join it. Links that
// joined are marked taken and skipped by later queries (the index keeps
// their edges: removing them one by one would rewrite the whole index each
// time, and an unchanged index answers the points of one frame from its
// memo).
class TGroupGrower {
 public:
  // Move: the links taken leave Source instead of being copied (their
  // slots stay empty), for a caller that empties Source afterwards.
  TGroupGrower(TGroupLinkExt& Source, bool SkipKind2, double Eps, int32_t Expansion, bool Move)
      : fSource(Source), fSkip(SkipKind2), fEps(Eps), fExpansion(Expansion), fMove(Move) {
    fTaken.assign(size_t(Source.Count), 0);
    int64_t points = 0;
    int32_t minID = 0, maxID = 0;
    for (int32_t i = 1; i <= Source.Count; ++i)
      if (const TLinkExt* l = Source.Link(i)) {
        points += l->CountXY();
        minID = std::min(minID, l->LinkData.ID);
        maxID = std::max(maxID, l->LinkData.ID);
      }
    // IDs are the positions as the selection numbers them: a table by ID
    // then; any other numbering falls back to a map.
    fDirect = minID >= 0 && maxID <= int64_t(Source.Count) * 4 + 16;
    if (fDirect) {
      fPosByID.assign(size_t(maxID) + 1, 0);
      fSkipID.assign(size_t(maxID) + 1, 0);
    }
    // Links of distinct IDs are filed by their runs of vertices (each ID
    // one line); otherwise the vertex index takes them, where links of one
    // ID staged one after the other make one line.
    fRunIndex = fDirect;
    std::vector<THydroRunGrid::TLine> lines;
    for (int32_t i = 1; i <= Source.Count; ++i) {
      const TLinkExt* l = Source.Link(i);
      if (l == nullptr) continue;
      const int32_t id = l->LinkData.ID;
      if (!fDirect)
        fPos.emplace(id, i);
      else if (fPosByID[size_t(id)] == 0)  // the first link of an ID answers, as the map's emplace
        fPosByID[size_t(id)] = i;
      else
        fRunIndex = false;
      if (l->CountXY() > 0 && id > 0) lines.push_back({id, l->CountXY(), l->LinkData.SpisXY.GetPointerToMetric()});
    }
    if (fRunIndex) {
      fIndexed = fRuns.Build(lines, 20);
      if (fIndexed) {
        const double fr = std::min(fRuns.FrameSizeX(), fRuns.FrameSizeY());
        fEpsFrames = fr > 0 ? fEps / fr : 1;
      }
      return;
    }
    // Room for every point at once: the index otherwise grows its lists
    // line by line, moving them all each time.
    if (points > 0) fIndex.SetAllocMemForPoints(uint32_t(std::min<int64_t>(points, INT32_MAX)));
    // A link the index would not take would never be found through it: the
    // links are then gone through one by one instead.
    bool staged = true;
    for (const THydroRunGrid::TLine& l : lines)
      if (!fIndex.AddLine(l.Count, l.Points, l.Line)) staged = false;
    fIndexed = staged && fIndex.CountStaged() > 0 && fIndex.FormFramesWithEdges(20);
    if (fIndexed) {
      const double fr = std::min(fIndex.FrameSizeX(), fIndex.FrameSizeY());
      fEpsFrames = fr > 0 ? fEps / fr : 1;
    }
  }
  ~TGroupGrower() { fIndex.Clear(); }

  int32_t Taken() const { return fTakenCount; }
  bool IsTaken(int32_t Pos) const { return fTaken[size_t(Pos) - 1] != 0; }

  // Copies (Move: moves) source link Pos into G.
  void Take(int32_t Pos, TGroupLinkExt& G) {
    // The index leaves out the line of a taken link from then on.
    if (fDirect) {
      const int32_t id = fSource.Link(Pos)->LinkData.ID;
      if (id >= 0 && size_t(id) < fPosByID.size() && fPosByID[size_t(id)] == Pos) fSkipID[size_t(id)] = 1;
    }
    if (fMove)
      G.MoveLinkFrom(fSource, Pos);
    else
      G.AddLink(*fSource.Link(Pos));
    fTaken[size_t(Pos) - 1] = 1;
    ++fTakenCount;
  }

  // Walks G from its link First while it grows; Tick runs once per link.
  template <class Fn>
  void Walk(TGroupLinkExt& G, int32_t First, Fn Tick) {
    for (int32_t li = First; li <= G.Count; ++li) {
      Tick();
      TLinkExt* cur = G.Link(li);
      for (int32_t r = 1; cur != nullptr && r <= cur->CountXY(); ++r) {
        if (fSkip && cur->GetH(r).ValInt == 2) continue;
        const TPointDouble p = cur->GetXY(r);
        const std::vector<T3Int>& runs = Query(p);
        for (const T3Int& run : runs) {
          const int32_t pos = PosOf(run.Int1);
          if (pos == 0 || IsTaken(pos)) continue;
          if (TryJoin(*cur, r, p, pos, run.Int2, run.Int3)) Take(pos, G);
        }
      }
    }
  }

 private:
  // The source position of the link with that ID; 0 when there is none.
  int32_t PosOf(int32_t ID) const {
    if (fDirect) return ID >= 0 && size_t(ID) < fPosByID.size() ? fPosByID[size_t(ID)] : 0;
    auto it = fPos.find(ID);
    return it == fPos.end() ? 0 : it->second;
  }

  // The runs of vertices to try around p.
  const std::vector<T3Int>& Query(const TPointDouble& p) {
    // The indices never change while groups grow (taken links are skipped
    // instead of removed), so their answer for the frame of the previous
    // point, which they keep, stays right.
    if (fIndexed && fRunIndex) {
      if (!fRuns.Query(p.X, p.Y, fExpansion, fEpsFrames, fSkipID, fRunsOut)) fRunsOut.clear();
      return fRunsOut;
    }
    fList.clear();
    if (!fIndexed) {
      for (int32_t i = 1; i <= fSource.Count; ++i)
        if (!IsTaken(i)) fList.push_back(T3Int{fSource.Link(i)->LinkData.ID, 1, fSource.Link(i)->CountXY()});
      return fList;
    }
    if (!fIndex.GetObjMinMax(p.X, p.Y, fExpansion, fOut, fEpsFrames)) return fList;
    for (int32_t k = 1; k <= fOut.Count(); ++k) fList.push_back(fOut.GetVal(k));
    return fList;
  }

  // The first of the three tests that holds for a vertex of the run joins
  // source link Pos to the current link.
  bool TryJoin(TLinkExt& Cur, int32_t r, const TPointDouble& p, int32_t Pos, int32_t First, int32_t Last) {
    TLinkExt& o = *fSource.Link(Pos);
    Last = std::min(Last, o.CountXY());
    const double eps2 = fEps * fEps;
    const TPointDouble before = r > 1 ? Cur.GetXY(r - 1) : p;
    const TGabarit aroundP = SearchSquare(p, fEps);
    for (int32_t m = std::max(1, First); m <= Last; ++m) {
      if (fSkip && o.GetH(m).ValInt == 2) continue;
      const TPointDouble q = o.GetXY(m);
      if (CalcDist2Points(p, q) <= eps2) {
        o.SetXY(m, p);
        return true;
      }
      if (r > 1) {
        const TGabarit aroundQ = SearchSquare(q, fEps);
        if (BoxesOfSegmentMeet(aroundQ, before, p) && IsCrossSegmentGabarit(aroundQ, before.X, before.Y, p.X, p.Y)) {
          return Cur.InsertXYH(r, q, TDoubleInt{0, 0});
        }
      }
      if (m > 1) {
        const TPointDouble a = o.GetXY(m - 1);
        if (BoxesOfSegmentMeet(aroundP, a, q) && IsCrossSegmentGabarit(aroundP, a.X, a.Y, q.X, q.Y)) {
          return o.InsertXYH(m, p, TDoubleInt{0, 0});
        }
      }
    }
    return false;
  }

  // Whether the box of the segment A-B meets G: the first test the crossing
  // test makes, with its very comparisons, made here without a call, since
  // nearly every vertex a run offers lies far from the point.
  static bool BoxesOfSegmentMeet(const TGabarit& G, const TPointDouble& A, const TPointDouble& B) {
    return std::max(A.X, B.X) >= G.Xmin && std::min(A.X, B.X) <= G.Xmax && std::max(A.Y, B.Y) >= G.Ymin &&
           std::min(A.Y, B.Y) <= G.Ymax;
  }

  TGroupLinkExt& fSource;
  bool fSkip;
  double fEps;
  int32_t fExpansion;
  bool fMove;
  double fEpsFrames = 1;
  bool fIndexed = false;
  bool fRunIndex = false;
  THydroRunGrid fRuns;
  std::vector<T3Int> fRunsOut;
  TSpatInd fIndex;
  bool fDirect = false;
  std::vector<int32_t> fPosByID;              // ID -> position in the source, when fDirect
  std::vector<uint8_t> fSkipID;               // ID -> its link is taken, when fDirect
  std::unordered_map<int32_t, int32_t> fPos;  // the same otherwise
  std::vector<uint8_t> fTaken;
  int32_t fTakenCount = 0;
  T3IntCont fOut;
  std::vector<T3Int> fList;
};

// The source without the taken links (kept in order).
void RemoveTaken(TGroupLinkExt& Source, const TGroupGrower& Grower) {
  for (int32_t i = Source.Count; i >= 1; --i)
    if (Grower.IsTaken(i)) (void)Source.DelLink(i);  // i runs down over the source's links
}

// A fresh link of the record the map stands on; false when its first part
// has fewer than two points.
bool MakeLink(ISFFile* SF, int32_t Rec, int32_t ID, double FormFactor, const std::string& LakeMask,
              const std::string& ReservoirMask, const std::string& AttrName, TLinkExt& L) {
  TPolyMetric& m = *HydroWorkMetric;
  if (!GetObjMetric(SF, m) || m.CountPoly() < 1 || m.GetArrCountVal(1) < 2) return false;
  const int32_t n = m.GetArrCountVal(1);
  L.Clear();
  L.LinkData.ID = ID;
  L.LinkData.NumbZap = Rec;
  L.LinkData.Loc = uint8_t(SF->GetLoc());
  L.LinkData.Code = SF->GetCode();
  std::string name;
  if (!GetAttrValueByName(SF, AttrName.c_str(), name)) name.clear();
  L.LinkData.Name = name;
  const TPointDouble* pts = m.GetPointerToSubObj(1);
  if (!L.SetMetric(pts, n)) return false;
  // No bounds yet: the bound lists stay empty.
  for (int32_t i = n; i >= 1; --i) L.SetH(i, TDoubleInt{0, 0.0});
  const std::string code = std::to_string(L.LinkData.Code);
  bool eq = sys::MatchMask(code, LakeMask) || sys::MatchMask(code, ReservoirMask);
  if (!eq && FormFactor > 0 && IsAreaLoc(L.LinkData.Loc)) {
    double k = 0;
    eq = CalcCompactness(pts, n, k) && k > FormFactor;
  }
  L.LinkData.AllHEq = eq ? 1 : 0;
  return true;
}

}  // namespace

int64_t AvailableMemoryMB() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("MemAvailable:", 0) == 0) {
      std::istringstream s(line.substr(13));
      int64_t kb = 0;
      s >> kb;
      return kb * 1024 / 1000000;
    }
  return 0;
}

bool FindLinkByID(int32_t ID, const TGroupLinkExt& Group, int32_t& Pos) {
  Pos = 0;
  for (int32_t i = 1; i <= Group.Count; ++i) {
    const TLinkExt* l = Group.Link(i);
    if (l != nullptr && l->LinkData.ID == ID) {
      Pos = i;
      return true;
    }
  }
  return false;
}

bool MarkLinksClassByMask(const std::string& Mask, TArrGroupLinkExt& Network) {
  if (Network.Count == 0) return false;
  for (int32_t g = 1; g <= Network.Count; ++g) {
    TGroupLinkExt* G = Network.Group(g);
    for (int32_t i = 1; G != nullptr && i <= G->Count; ++i)
      if (TLinkExt* l = G->Link(i); l != nullptr && sys::MatchMask(std::to_string(l->LinkData.Code), Mask))
        l->LinkData.Clas = 1;
  }
  return true;
}

bool DistributeLinksToGroups(TGroupLinkExt& Source, TArrGroupLinkExt& Network, int32_t SkipKind2, double Eps) {
  if (Source.Count == 0) return false;
  Eps = HydroFixEps(Eps);
  Network.Clear();
  TGroupGrower grower(Source, SkipKind2 == 1, Eps, 1, true);
  const int32_t total = Source.Count;
  int32_t shownPct = -1;
  auto tick = [&] {
    const int32_t pct = int32_t(std::nearbyint(100.0 * grower.Taken() / total));
    if (pct != shownPct) {
      shownPct = pct;
      HydroStatus("Раскидка по группам " + std::to_string(pct) + "%   Доступ.вирт." +
                  std::to_string(AvailableMemoryMB()));
    }
    HydroPumpMessages();
  };
  int32_t next = Source.Count;  // groups start with the last link left
  while (grower.Taken() < total) {
    while (next >= 1 && grower.IsTaken(next)) --next;
    if (next < 1) break;
    TGroupLinkExt* G = Network.AddEmptyGroup();
    if (G == nullptr) return false;
    grower.Take(next, *G);
    grower.Walk(*G, 1, tick);
  }
  Source.Clear();
  return true;
}

bool SetGroupJoints(TArrGroupLinkExt& Network, double Eps) {
  if (Network.Count == 0) return false;
  Eps = HydroFixEps(Eps);
  for (int32_t g = 1; g <= Network.Count; ++g)
    if (TGroupLinkExt* G = Network.Group(g)) G->CalcGabaritGroup();
  for (int32_t g = 1; g <= Network.Count; ++g) {
    HydroStatus("Установка связей " + std::to_string(int64_t(g) * 100 / Network.Count) + "%");
    TGroupLinkExt* G = Network.Group(g);
    if (G == nullptr || G->Count == 0) continue;
    FindAllLinkJoints(*G, Eps);
    // False only for a link without points, which has no joints to clean.
    for (int32_t i = 1; i <= G->Count; ++i) (void)CleanLinkJoints(*G, i);
  }
  return true;
}

bool CollectConnectedLinks(int32_t Record, TGroupLinkExt& Source, TArrGroupLinkExt& Target, int32_t SkipKind2,
                           double Eps) {
  if (Source.Count == 0) return false;
  int32_t start = 0;
  for (int32_t i = 1; i <= Source.Count && start == 0; ++i)
    if (const TLinkExt* l = Source.Link(i); l != nullptr && l->LinkData.NumbZap == Record) start = i;
  if (start == 0) return false;
  Eps = HydroFixEps(Eps);
  Target.Clear();
  TGroupLinkExt* G = Target.AddEmptyGroup();
  if (G == nullptr) return false;
  {
    TGroupGrower grower(Source, SkipKind2 == 1, Eps, -1, false);
    grower.Take(start, *G);
    grower.Walk(*G, 1, [] { HydroPumpMessages(); });
    RemoveTaken(Source, grower);
  }
  return true;
}

bool FormHydroChains(bool OneGroup, const TIntCont& List, ISFFile* SF, double Eps, double FormFactor,
                     const std::string& LakeMask, const std::string& ReservoirMask, const std::string& AttrH,
                     const std::string& AttrMark, const std::string& AttrName, TArrGroupLinkExt& Network) {
  if (List.Count() == 0 || SF == nullptr) return false;
  Eps = HydroFixEps(Eps);
  Network.Clear();
  TGroupLinkExt& work = *HydroWorkGroup;
  work.Clear();
  const int32_t n = List.Count();
  // Room for every link at once (the group grows by its step otherwise,
  // moving all its slots each time).
  struct TEmpty {
    TGroupLinkExt& G;
    int32_t Step;
    ~TEmpty() {
      G.Clear();
      G.CountMemAdd = Step;
    }
  } emptyAtEnd{work, work.CountMemAdd};
  work.CountMemAdd = std::max(work.CountMemAdd, n);
  HydroStatus("Cбор объектов...");
  // Each link is made in its own place and handed to the group (a copy of
  // a reused one would allocate every list twice).
  auto link = std::make_unique<TLinkExt>();
  int32_t lastPct = -1;
  for (int32_t k = 1; k <= n; ++k) {
    HydroPumpMessages();
    const int32_t pct = int32_t(int64_t(k) * 100 / n);
    if (pct != lastPct) HydroStatus("Cбор объектов " + std::to_string(lastPct = pct));
    const int32_t rec = List.GetValue(k);
    if (rec == 0 || !SF->GetNumbObject(rec)) continue;
    // A link that is not made is left untouched, ready for the next record.
    if (!MakeLink(SF, rec, work.Count + 1, FormFactor, LakeMask, ReservoirMask, AttrName, *link)) continue;
    work.AdoptLink(std::move(link));
    link = std::make_unique<TLinkExt>();
  }
  HydroWorkMetric->Clear();
  if (work.Count == 0) return false;
  HydroStatus("Выборка урезов воды и отметок высот");
  if (CollectWaterEdgeMarks(SF, *WaterEdgeHeights, *WaterEdgePoints, AttrH, AttrMark)) {
    HydroStatus("Присваивание высот рекам от урезов...");
    // False when no mark lies on a link: the links keep no height from marks.
    (void)AssignLinkHeightsFromMarks(*WaterEdgeHeights, *WaterEdgePoints, work, Eps);
  }
  WaterEdgeHeights->Clear();
  WaterEdgePoints->Clear();
  if (OneGroup) {
    Network.AddGroup(work);
    return true;
  }
  return DistributeLinksToGroups(work, Network, 1, Eps) && SetGroupJoints(Network, Eps);
}

bool SelectHydroAndFormChains(ISFFile* SF, const std::string& RiverMask, bool OneGroup, double Eps,
                              double FormFactor, bool ExcludeKnownAreas, const std::string& AttrH,
                              const std::string& AttrMark, const std::string& AttrName) {
  HydroStatus(" Выборка гидрографии и форм. связ. цепочек ...");
  HydroGroups->Clear();
  HydroObjList->Clear();
  HydroKnownAreaList->Clear();
  if (SF == nullptr || !SF->Reset()) return false;
  std::string v;
  while (SF->GetNextObject()) {
    const int32_t c = SF->GetLoc();
    const std::string code = std::to_string(SF->GetCode());
    if (c == 1 || c == 4) continue;
    if (c == 2 || c == 8) {
      if (!sys::MatchMask(code, RiverMask)) continue;
    } else if (c == 3 || c == 9) {
      if (!sys::MatchMask(code, "3*") || MatchAny(code, kAreaSkipMasks, std::size(kAreaSkipMasks))) continue;
      if (ExcludeKnownAreas && (sys::MatchMask(code, kSeaMask) || GetAttrValueByName(SF, AttrH.c_str(), v))) {
        HydroKnownAreaList->AddVal(SF->GetNumbZap());
        continue;
      }
    }
    HydroObjList->AddVal(SF->GetNumbZap());
  }
  bool ok = false;
  if (FormHydroChains(OneGroup, *HydroObjList, SF, Eps, FormFactor, "3121*", "344*", AttrH, AttrMark, AttrName,
                      *HydroGroups) &&
      HydroGroups->Count > 0)
    ok = MarkLinksClassByMask(kClassMask, *HydroGroups);
  HydroStatus("Выборка закончена.");
  HydroObjList->Clear();
  return ok;
}
