// The water-course network of the hydrography: every selected water course
// or water body is a link (TLinkExt) with its points, a height with kind per
// point, lower and upper height bounds per point and its joints with other
// links; links that touch form a group (TGroupLinkExt), one river system;
// the groups of a map and the links taken out of the network form the
// network (TArrGroupLinkExt). TInfEqCoast records which points of the two
// banks of an areal river correspond.
//
// Heights with kind (TDoubleInt): ValDouble metres, ValInt where the height
// came from: 0 none; 1 an areal water body with a height; 2 a water-edge
// mark or spot height; 3 a contour crossing; 4 derived by a later stage;
// 5 waiting for interpolation; 9 interpolated without a definite fall.
// Kinds 1 to 4 are known heights. Bounds keep only ValDouble (ValInt 0);
// minus and plus the largest double mean no bound.
//
// Everything is numbered from 1. A link number is a position in its group:
// deleting a link moves the later ones down without renumbering what the
// joint lists, tracks, mouths or arcs of the others hold, so a link number
// must not be used across a deletion. Adding copies (MoveLinkFrom moves): links and
// groups are never shared between owners.
//
// The program-wide network (HydroGroups) and group under construction
// (HydroGroup) are made, emptied and freed with the other program-wide work
// objects once RegisterHydroWorkObjects has handed them to the map store.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/ListsMatrices.h"
#include "landscribe/kernel/MyTypes.h"
#include "platform/sys/codepage.h"

// The largest double: a bound of -kNoHeightBound or +kNoHeightBound is no
// bound, and a fresh link's extent spans the whole plane.
constexpr double kNoHeightBound = 1.7976931348623157e308;

// True for the kinds of a known height (1 to 4).
[[nodiscard]] inline bool IsKnownHeightKind(int32_t Kind) { return Kind >= 1 && Kind <= 4; }
// True for an areal localisation (3 or 9).
[[nodiscard]] inline bool IsAreaLoc(int32_t Loc) { return Loc == 3 || Loc == 9; }
// True for a line localisation (2 or 8).
[[nodiscard]] inline bool IsLineLoc(int32_t Loc) { return Loc == 2 || Loc == 8; }
// Two proper names are the same river's, letters A to Z taken without
// their case (other letters as they are).
[[nodiscard]] inline bool SameNameAZ(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (sys::LowerAscii(A[i]) != sys::LowerAscii(B[i])) return false;
  return true;
}

// What a link carries (the link owns every list; they are made once with
// the link and only emptied afterwards).
struct TLinkExtData {
  int32_t ID = 0;       // number of the link inside its group
  int32_t Code = 0;     // classification code of the source object
  int32_t NumbZap = 0;  // record number of the source object
  std::string Name;     // proper name of the source object
  uint8_t Clas = 0;     // class mark (0 or 1)
  uint8_t Loc = 0;      // localisation of the source object (2, 8 line; 3, 9 area)
  uint8_t LocBuf = 0;   // localisation of the link a piece was cut from, else 0
  uint8_t AllHEq = 0;   // 1 when every point of a water body has one height
  TGabarit Gabarit{-kNoHeightBound, -kNoHeightBound, kNoHeightBound, kNoHeightBound};
  TDoubleDoubleCont SpisXY;  // the points in the order of the source metric
  TDoubleIntCont SpisH;      // height with kind per point (may be shorter)
  // Bounds per point; a point beyond the end of a bound list has no bound
  // there (a fresh link holds none, so millions of points cost no memory
  // for bounds until one is set).
  TDoubleIntCont SpisHmin;   // lower bound per point
  TDoubleIntCont SpisHmax;   // upper bound per point
  // Per point, the water whose level the point took as its height (kind
  // 1): the record of the water body, or the least record of the water
  // bodies of one level that touch; else 0 (may be shorter: the points past
  // it took none).
  TIntCont SpisLevel;
  T3IntCont SpisEqCoast;     // (own point, other link, other link's point)
  TIntCont SpisIstUst;       // sources or mouths found on a bank
  TIntCont SpisOnSea;        // points touching a sea or a water body of the sea list
  bool FindLeftRightCoast = false;
  // The joints: four parallel lists, entry i of each describes joint i.
  TIntCont SpisLink;       // joined link (same group)
  TIntCont SpisPointSelf;  // own point at the joint
  TIntCont SpisPointOut;   // joined link's point at the joint
  TIntCont SpisLinkLock;   // 0 when added; locked joints are not followed
  TIntCont Treck;          // (link, vertex) pairs from the mouth up to this source
  double DistTreck = 0;
  TIntCont OnFrame;  // points on the sheet frame
  uint8_t Tag = 0;
  uint8_t Istok = 0;
  bool AlsoSee = false;
  double Dist = 0;     // length along the points
  int8_t Direct = 0;   // +1 along the point order, -1 against it, 0 unknown
  TIntCont SpisUstVn;  // points at which a mouth of the group lies
};

class TLinkExt {
 public:
  TLinkExt() { Clear(); }
  TLinkExt(const TLinkExt&) = delete;
  TLinkExt& operator=(const TLinkExt&) = delete;

  TLinkExtData LinkData;

  // Every scalar to zero, the name empty, the all-plane extent, every list
  // emptied with its memory.
  void Clear();

  // Points 1..Count := Metric[0..Count-1], written from the last so that
  // the list grows once; heights and points beyond Count stay. False for no
  // points.
  [[nodiscard]] bool SetMetric(const TPointDouble* Metric, int32_t Count);
  // The link's own points (no copy); null, 0 and false when it has none.
  [[nodiscard]] bool GetPointerToMetric(TPointDouble*& Metric, int32_t& Count) const;

  TPointDouble GetXY(int32_t ind) const { return LinkData.SpisXY.GetVal(ind); }
  void SetXY(int32_t ind, const TPointDouble& XY) { LinkData.SpisXY.SetVal(ind, XY); }
  TDoubleInt GetH(int32_t ind) const { return LinkData.SpisH.GetVal(ind); }
  void SetH(int32_t ind, const TDoubleInt& H) { LinkData.SpisH.SetVal(ind, H); }
  // A point of the link beyond the end of the bound list reads as no bound;
  // setting a bound there gives the points between no bound either.
  double GetHmin(int32_t ind) const { return BoundAt(LinkData.SpisHmin, ind, -kNoHeightBound); }
  void SetHmin(int32_t ind, double H) { SetBound(LinkData.SpisHmin, ind, H, -kNoHeightBound); }
  double GetHmax(int32_t ind) const { return BoundAt(LinkData.SpisHmax, ind, kNoHeightBound); }
  void SetHmax(int32_t ind, double H) { SetBound(LinkData.SpisHmax, ind, H, kNoHeightBound); }
  int32_t GetLevel(int32_t ind) const { return LinkData.SpisLevel.GetValue(ind); }
  void SetLevel(int32_t ind, int32_t Rec) { LinkData.SpisLevel.SetValue(ind, Rec); }

  // Inserts a point at ind (1..CountXY + 1) with height Hprob, no bounds
  // and no water body's level, moving points ind.. up in the point lists;
  // joints are not adjusted (TGroupLinkExt::InsertXYHWithKorr does that).
  [[nodiscard]] bool InsertXYH(int32_t ind, const TPointDouble& XY, const TDoubleInt& Hprob);
  void ClearXYH();

  void AddLink(int32_t Link, int32_t PointSelf, int32_t PointOut);
  [[nodiscard]] bool DelLink(int32_t ind);
  void DelAllLinks();
  int32_t GetLink(int32_t ind) const { return LinkData.SpisLink.GetValue(ind); }
  void SetLink(int32_t ind, int32_t v) { LinkData.SpisLink.SetValue(ind, v); }
  int32_t GetPointSelf(int32_t ind) const { return LinkData.SpisPointSelf.GetValue(ind); }
  void SetPointSelf(int32_t ind, int32_t v) { LinkData.SpisPointSelf.SetValue(ind, v); }
  int32_t GetPointOut(int32_t ind) const { return LinkData.SpisPointOut.GetValue(ind); }
  void SetPointOut(int32_t ind, int32_t v) { LinkData.SpisPointOut.SetValue(ind, v); }
  int32_t GetLinkLock(int32_t ind) const { return LinkData.SpisLinkLock.GetValue(ind); }
  void SetLinkLock(int32_t ind, int32_t v) { LinkData.SpisLinkLock.SetValue(ind, v); }

  T3Int GetEqCoast(int32_t ind) const { return LinkData.SpisEqCoast.GetVal(ind); }
  void SetEqCoast(int32_t ind, const T3Int& v) { LinkData.SpisEqCoast.SetVal(ind, v); }
  void ClearEqCoast() { LinkData.SpisEqCoast.ClearAll(); }
  int32_t GetIstUst(int32_t ind) const { return LinkData.SpisIstUst.GetValue(ind); }
  void SetIstUst(int32_t ind, int32_t v) { LinkData.SpisIstUst.SetValue(ind, v); }
  void ClearIstUst() { LinkData.SpisIstUst.ClearAll(); }
  int32_t GetOnSea(int32_t ind) const { return LinkData.SpisOnSea.GetValue(ind); }
  void SetOnSea(int32_t ind, int32_t v) { LinkData.SpisOnSea.SetValue(ind, v); }
  void ClearOnSea() { LinkData.SpisOnSea.ClearAll(); }
  int32_t GetOnFrame(int32_t ind) const { return LinkData.OnFrame.GetValue(ind); }
  void SetOnFrame(int32_t ind, int32_t v) { LinkData.OnFrame.SetValue(ind, v); }
  void ClearOnFrame() { LinkData.OnFrame.ClearAll(); }
  int32_t GetTreck(int32_t ind) const { return LinkData.Treck.GetValue(ind); }
  void SetTreck(int32_t ind, int32_t v) { LinkData.Treck.SetValue(ind, v); }
  void ClearTreck() { LinkData.Treck.ClearAll(); }
  TIntCont& MyGetTreck() { return LinkData.Treck; }
  int32_t GetUst(int32_t ind) const { return LinkData.SpisUstVn.GetValue(ind); }
  void SetUst(int32_t ind, int32_t v) { LinkData.SpisUstVn.SetValue(ind, v); }
  void ClearUst() { LinkData.SpisUstVn.ClearAll(); }

  // The extent of the points; nothing changes without a point.
  void CalcGabarit();
  const TGabarit& GetGabarit() const { return LinkData.Gabarit; }
  // Dist := the length along the points; 0 and false below two points.
  [[nodiscard]] bool CalcDist();
  // The length between two points along the link; on an area link the
  // walk goes forward from Ind1 and passes the closing point when
  // Ind2 < Ind1. False (Distance 0) below two points, for an index outside
  // 1..CountXY or for equal indices.
  [[nodiscard]] bool CalcDistInd(int32_t Ind1, int32_t Ind2, double& Distance) const;
  // Deep copy: every scalar and every list, entry by entry.
  void CopyFrom(const TLinkExt& Data);

  int32_t CountXY() const { return LinkData.SpisXY.Count(); }
  int32_t CountLinks() const { return LinkData.SpisLink.Count(); }
  int32_t CountEqCoast() const { return LinkData.SpisEqCoast.Count(); }
  int32_t CountIstUst() const { return LinkData.SpisIstUst.Count(); }
  int32_t CountOnSea() const { return LinkData.SpisOnSea.Count(); }
  int32_t CountOnFrame() const { return LinkData.OnFrame.Count(); }
  int32_t CountTreck() const { return LinkData.Treck.Count(); }
  int32_t CountUst() const { return LinkData.SpisUstVn.Count(); }
  // The first and the last of at least two points are equal.
  [[nodiscard]] bool IsLocked() const;

 private:
  double BoundAt(const TDoubleIntCont& L, int32_t ind, double None) const {
    return ind > L.Count() && ind >= 1 && ind <= CountXY() ? None : L.GetVal(ind).ValDouble;
  }
  static void SetBound(TDoubleIntCont& L, int32_t ind, double H, double None);
};

// A river system: its links (slot i holds link i), mouths and arcs.
class TGroupLinkExt {
 public:
  TGroupLinkExt() { Clear(); }
  TGroupLinkExt(const TGroupLinkExt&) = delete;
  TGroupLinkExt& operator=(const TGroupLinkExt&) = delete;

  int32_t CountMem = 0;       // allocated slots
  int32_t CountMemAdd = 100;  // growth step
  bool FlagSee = false;
  bool NoUst = true;  // until a mouth of the group is found
  int32_t Count = 0;
  TIntCont OnFrame;
  TIntCont SpisUst;       // link numbers of the mouths
  TIntCont SpisPointUst;  // point of each mouth on its link
  TArrIntCont GroupArc;   // arcs, each a list of link numbers

  // Link ind, null outside 1..Count.
  TLinkExt* Link(int32_t ind) const;

  void Clear();
  // Appends a deep copy of Zveno / an empty link; returns the new link.
  TLinkExt* AddLink(const TLinkExt& Zveno);
  // Moves link ind of From, not a copy, to the end of this group; the slot
  // it leaves in From stays empty (Link gives null there, Count unchanged)
  // until From is emptied. Null when From has no such link.
  TLinkExt* MoveLinkFrom(TGroupLinkExt& From, int32_t ind);
  // Appends Link itself (no copy); null for no link.
  TLinkExt* AdoptLink(std::unique_ptr<TLinkExt> Link);
  TLinkExt* AddEmptyLink();
  // Appends CountZv empty links; false for CountZv <= 0 or without memory.
  [[nodiscard]] bool AddEmptyGroupLink(int32_t CountZv);
  // Removes the joints to and from link ind, frees it and moves the later
  // links down one slot.
  [[nodiscard]] bool DelLink(int32_t ind);
  // Removes every joint of the other links that names NumbLink and every
  // joint of link NumbLink.
  [[nodiscard]] bool ClearForwBackLinks(int32_t NumbLink);
  // Inserts a point into link indZv and keeps the joints naming the same
  // places on both sides.
  [[nodiscard]] bool InsertXYHWithKorr(int32_t indZv, int32_t indPoint, const TPointDouble& XYin, const TDoubleInt& Hin);
  void DelAllSsil();
  void SetAllDist0();
  void SetAllDistTreckMax();
  void CalcAllDist();
  void ClearAllAlsoSee();
  void ClearAllTrecks();
  void SetAllTags0();
  void CalcGabaritGroup();
  void CopyFrom(const TGroupLinkExt& Data);

 private:
  // Room for NewCount links (CountMem := NewCount + CountMemAdd when it
  // grows).
  void Grow(int32_t NewCount);
  template <class Fn>
  void ForEachLink(Fn fn) {
    for (int32_t i = 1; i <= Count; ++i)
      if (TLinkExt* l = Link(i)) fn(*l);
  }
  std::vector<std::unique_ptr<TLinkExt>> LinksData;
};

// A network: its groups and copies of the links removed from it.
class TArrGroupLinkExt {
 public:
  TArrGroupLinkExt() = default;
  TArrGroupLinkExt(const TArrGroupLinkExt&) = delete;
  TArrGroupLinkExt& operator=(const TArrGroupLinkExt&) = delete;

  int32_t Count = 0;
  int32_t CountDZ = 0;

  TGroupLinkExt* Group(int32_t ind) const;
  TLinkExt* DelZven(int32_t ind) const;

  void Clear() {
    ClearLink();
    ClearDZ();
  }
  void ClearLink();
  void ClearDZ();
  TGroupLinkExt* AddEmptyGroup();
  // False for CountGr <= 0 or without memory.
  [[nodiscard]] bool AddEmptyArrGroup(int32_t CountGr);
  TGroupLinkExt* AddGroup(const TGroupLinkExt& Data);
  [[nodiscard]] bool DelGroup(int32_t ind);
  void AddDelZven(const TLinkExt& Zveno);

 private:
  std::vector<std::unique_ptr<TGroupLinkExt>> GroupsData;
  std::vector<std::unique_ptr<TLinkExt>> DelZvenData;
};

// Corresponding points of the two banks of areal rivers.
class TInfEqCoast {
 public:
  struct TEntry {
    int32_t Nzap = 0;  // record number of the areal object
    std::unique_ptr<TIntCont> Spis1, Spis2;
  };
  TInfEqCoast() = default;
  TInfEqCoast(const TInfEqCoast&) = delete;
  TInfEqCoast& operator=(const TInfEqCoast&) = delete;

  int32_t Count() const { return int32_t(Arr.size()); }
  // Entry ind, null outside 1..Count.
  const TEntry* Get(int32_t ind) const;
  void Clear() { Arr.clear(); }
  void Add(int32_t Nzap, const TIntCont& Spis1, const TIntCont& Spis2);

 private:
  std::vector<TEntry> Arr;
};

extern TArrGroupLinkExt* HydroGroups;
extern TGroupLinkExt* HydroGroup;

// Hands HydroGroups and HydroGroup to the program-wide work objects; the
// main block calls it before the hidden window of those objects is
// created.
void RegisterHydroWorkObjects();
