// Simple link chains: TLink is one line object taken from a map (its points,
// a height with kind per point, the numbers of the links joined at its start
// and at its end), TGroupLink a list of such links and TArrGroupLink a list
// of groups. The hydrography keeps its simple river chains and the outlines
// of areal water bodies in them, and the line joining keeps its line pieces
// with their end joints; the unit lies here, below both, so that the
// hydrography (which needs the triangulation) and the joining share it.
//
// Heights with kind are those of the water-course network (HydroGroups.h):
// ValDouble metres, ValInt 0 none, 1 to 4 known, 5 waiting, 9 interpolated.
// Everything is numbered from 1; a link number is its position in the group,
// and DelLink moves the later links down without renumbering the numbers
// held in the joint lists of the others.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"

struct TLinkData {
  int32_t ID = 0;       // number of the link inside its group
  int32_t LinkObj = 0;  // record number of the map object it was built from
  int32_t PrimObjBeg = 0, PrimObjEnd = 0;      // no routine sets them
  int32_t PrimPointBeg = 0, PrimPointEnd = 0;  // no routine sets them
  TIntCont SpisBeg;  // links joined at the start point
  TIntCont SpisEnd;  // links joined at the end point
  bool OnFrameBeg = false, OnFrameEnd = false;  // no routine sets them
  int32_t Tag = 0;
  int32_t Direct = 0;        // 1 along the point order, -1 against it, 0 unknown
  TDoubleDoubleCont SpisXY;  // the points
  TDoubleIntCont SpisH;      // height with kind per point (may be shorter)
  // Per point, the water whose level the point took as its height (kind
  // 1): the record of the water body, or the least record of the water
  // bodies of one level that touch; else 0 (may be shorter: the points past
  // it took none).
  TIntCont SpisLevel;
};

class TLink {
 public:
  TLink() { Clear(); }
  TLink(const TLink&) = delete;
  TLink& operator=(const TLink&) = delete;

  TLinkData LinkData;

  // Scalars to zero, the five lists emptied with their memory.
  void Clear();

  void AddBegLink(int32_t Val) { LinkData.SpisBeg.AddVal(Val); }
  void AddEndLink(int32_t Val) { LinkData.SpisEnd.AddVal(Val); }
  [[nodiscard]] bool DelBegLink(int32_t ind) { return LinkData.SpisBeg.DelVal(ind); }
  [[nodiscard]] bool DelEndLink(int32_t ind) { return LinkData.SpisEnd.DelVal(ind); }
  int32_t GetBegLink(int32_t ind) const { return LinkData.SpisBeg.GetValue(ind); }
  int32_t GetEndLink(int32_t ind) const { return LinkData.SpisEnd.GetValue(ind); }

  TPointDouble GetXY(int32_t ind) const { return LinkData.SpisXY.GetVal(ind); }
  void SetXY(int32_t ind, const TPointDouble& XY) { LinkData.SpisXY.SetVal(ind, XY); }
  TDoubleInt GetH(int32_t ind) const { return LinkData.SpisH.GetVal(ind); }
  void SetH(int32_t ind, const TDoubleInt& H) { LinkData.SpisH.SetVal(ind, H); }
  int32_t GetLevel(int32_t ind) const { return LinkData.SpisLevel.GetValue(ind); }
  void SetLevel(int32_t ind, int32_t Rec) { LinkData.SpisLevel.SetValue(ind, Rec); }
  // Inserts a point and its height at ind (1..CountXY + 1), of no water
  // body's level.
  [[nodiscard]] bool InsertXYH(int32_t ind, const TPointDouble& XY, const TDoubleInt& Hprob);
  // Points 1..Count := Metric[0..Count-1]; heights are not touched.
  [[nodiscard]] bool SetMetric(const TPointDouble* Metric, int32_t Count);
  // The link's own points (no copy); null, 0 and false when empty.
  [[nodiscard]] bool GetMetric(TPointDouble*& Metric, int32_t& Count) const;
  void CopyFrom(const TLink& Data);

  int32_t CountBegLink() const { return LinkData.SpisBeg.Count(); }
  int32_t CountEndLink() const { return LinkData.SpisEnd.Count(); }
  int32_t CountXY() const { return LinkData.SpisXY.Count(); }
  // Point 1, or (0, 0) without a point; writing stores point 1.
  TPointDouble BegKoord() const;
  void SetBegKoord(const TPointDouble& XY) { LinkData.SpisXY.SetVal(1, XY); }
  // The last point of at least two, else (0, 0); writing stores the point
  // at max(CountXY, 2).
  TPointDouble EndKoord() const;
  void SetEndKoord(const TPointDouble& XY);
};

class TGroupLink {
 public:
  TGroupLink() { Clear(); }
  TGroupLink(const TGroupLink&) = delete;
  TGroupLink& operator=(const TGroupLink&) = delete;

  bool FlagSee = false;
  bool NoUst = true;
  int32_t Count = 0;
  int32_t CountLoop = 0;  // loops found by the loop analysis
  int32_t CountMem = 0;   // allocated slots
  TIntCont OnFrame;

  // Link ind, null outside 1..Count.
  TLink* Link(int32_t ind) const;
  // The slot array; tells a caller whether it moved.
  const std::unique_ptr<TLink>* Slots() const { return LinksData.data(); }

  void Clear();
  // Appends an empty link (CountMem := Count + 10 when it runs out).
  TLink* AddLink();
  // CountMem := Count + CountIn, the slots reallocated to exactly that.
  void AddMemoryForLinks(int32_t CountIn);
  [[nodiscard]] bool DelLink(int32_t ind);
  // Removes NumbLink from the start and end lists of every other link and
  // empties those of link NumbLink.
  [[nodiscard]] bool ClearForwBackLinks(int32_t NumbLink);

 private:
  void Realloc(int32_t Mem);
  std::vector<std::unique_ptr<TLink>> LinksData;
};

class TArrGroupLink {
 public:
  TArrGroupLink() = default;
  TArrGroupLink(const TArrGroupLink&) = delete;
  TArrGroupLink& operator=(const TArrGroupLink&) = delete;

  int32_t Count = 0;
  TGroupLink* Group(int32_t ind) const {
    return ind >= 1 && ind <= Count ? GroupsData[size_t(ind) - 1].get() : nullptr;
  }
  void Clear();
  TGroupLink* AddGroup();

 private:
  std::vector<std::unique_ptr<TGroupLink>> GroupsData;
};
