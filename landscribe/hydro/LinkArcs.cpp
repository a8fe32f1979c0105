/*
 * Cuts the links of a group at their joints and strings the resulting pieces into arcs, which are
 * lists of piece numbers. SplitLinksIntoArcs builds the pieces in HydroWorkGroup while it still
 * reads the group, then empties the group and copies them back in the same order, so that the
 * numbers in its arcs stay valid. BuildNamedArcs chains the named lines, which the first step
 * leaves out of the arcs. It follows joints, and fresh pieces have none, so joints must be found
 * again between the two calls.
 */
#include "landscribe/hydro/LinkArcs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroGroups.h"

namespace {


// A height list may be shorter than the point list; a point past its end gets kind 0 and the value
// None.
TDoubleInt HeightAt(const TDoubleIntCont& List, int32_t i, double None) {
  return i <= List.Count() ? List.GetVal(i) : TDoubleInt{0, None};
}

// Appends to Piece point i of Src with its height, bounds and level.
void AddPoint(TLinkExt& Piece, const TLinkExt& Src, int32_t i) {
  // Taken once, before the first point is set, so that all the lists are written at the same
  // number.
  const int32_t k = Piece.CountXY() + 1;
  Piece.SetXY(k, Src.GetXY(i));
  Piece.SetH(k, HeightAt(Src.LinkData.SpisH, i, 0));
  Piece.SetHmin(k, HeightAt(Src.LinkData.SpisHmin, i, -kNoHeightBound).ValDouble);
  Piece.SetHmax(k, HeightAt(Src.LinkData.SpisHmax, i, kNoHeightBound).ValDouble);
  if (const int32_t level = Src.GetLevel(i); level != 0) Piece.SetLevel(k, level);
}

// A new piece of Src in Work with Src's fields (Loc as given).
TLinkExt& NewPiece(TGroupLinkExt& Work, const TLinkExt& Src, int32_t Loc, bool Wrap) {
  TLinkExt& p = *Work.AddEmptyLink();
  const TLinkExtData& s = Src.LinkData;
  p.LinkData.ID = Work.Count;
  p.LinkData.Clas = s.Clas;
  p.LinkData.NumbZap = s.NumbZap;
  p.LinkData.AllHEq = s.AllHEq;
  p.LinkData.Name = s.Name;
  // Keeps the source's localisation, since Loc becomes 2 for a cut piece; BuildNamedArcs tells
  // pieces of lines from pieces of contours by it.
  p.LinkData.LocBuf = s.Loc;
  p.LinkData.Loc = uint8_t(Loc);
  if (!Wrap) {
    p.LinkData.Code = s.Code;
    p.LinkData.Direct = s.Direct;
  }
  return p;
}

// From and To are both included, so neighbouring pieces share the point of the cut.
void AddRange(TGroupLinkExt& Work, const TLinkExt& Src, int32_t From, int32_t To, int32_t Loc, TIntCont* Arc) {
  TLinkExt& p = NewPiece(Work, Src, Loc, false);
  for (int32_t i = From; i <= To; ++i) AddPoint(p, Src, i);
  if (Arc != nullptr) Arc->AddVal(Work.Count);
}

}  // namespace

bool SplitLinksIntoArcs(TGroupLinkExt* Group) {
  if (Group == nullptr || Group->Count == 0) return false;
  TGroupLinkExt& work = *HydroWorkGroup;
  work.Clear();
  std::vector<int32_t> splits;
  TIntCont arc;
  for (int32_t li = 1; li <= Group->Count; ++li) {
    const TLinkExt* L = Group->Link(li);
    if (L == nullptr) continue;
    const int32_t n = L->CountXY(), loc = L->LinkData.Loc;
    if (L->CountLinks() == 0) {
      AddRange(work, *L, 1, n, loc, nullptr);
      continue;
    }
    splits.clear();
    for (int32_t j = 1; j <= L->CountLinks(); ++j) splits.push_back(L->GetPointSelf(j));
    arc.Clear();
    if (IsLineLoc(loc)) {
      // A river taken by the first part of a multi-part object is a line.
      splits.push_back(1);
      splits.push_back(n);
    } else if (IsAreaLoc(loc)) {
      for (int32_t i = 1; i <= std::min(n, L->LinkData.SpisH.Count()); ++i) {
        const int32_t kind = L->GetH(i).ValInt;
        if (kind == 1 || kind == 2) splits.push_back(i);
      }
      // On a closed contour the closing point is point 1.
      if (L->IsLocked())
        for (int32_t& s : splits)
          if (s == n) s = 1;
    } else {
      continue;
    }
    std::erase_if(splits, [n](int32_t s) { return s < 1 || s > n; });
    // Unique drops only adjacent repeats, hence the sort first. A line of 10 points with joints at
    // 4, 4 and 7 gives 1, 4, 7, 10 and so the pieces 1-4, 4-7 and 7-10.
    std::sort(splits.begin(), splits.end());
    splits.erase(std::unique(splits.begin(), splits.end()), splits.end());
    if (IsLineLoc(loc)) {
      for (size_t k = 0; k + 1 < splits.size(); ++k)
        AddRange(work, *L, splits[k], splits[k + 1], 2, L->LinkData.Name.empty() ? &arc : nullptr);
    } else if (splits.size() == 1) {
      // One cut does not divide a contour, so it stays whole, keeps its localisation and enters no
      // arc.
      AddRange(work, *L, 1, n, loc, nullptr);
    } else if (splits.size() >= 2) {
      for (size_t k = 0; k + 1 < splits.size(); ++k) AddRange(work, *L, splits[k], splits[k + 1], 2, &arc);
      TLinkExt& wrap = NewPiece(work, *L, 2, true);
      for (int32_t i = splits.back(); i <= n; ++i) AddPoint(wrap, *L, i);
      // On a closed contour point n has already given point 1, so the wrap goes on from 2: with 10
      // points and cuts at 3 and 7 it takes 7 to 10, then 2 and 3.
      for (int32_t i = L->IsLocked() ? 2 : 1; i <= splits.front(); ++i) AddPoint(wrap, *L, i);
      arc.AddVal(work.Count);
    }
    if (arc.Count() > 0) work.GroupArc.AddVal(arc);
  }
  Group->Clear();
  for (int32_t i = 1; i <= work.Count; ++i) Group->AddLink(*work.Link(i));
  for (int32_t a = 1; a <= work.GroupArc.Count(); ++a) Group->GroupArc.AddVal(*work.GroupArc.GetVal(a));
  return true;
}

bool BuildNamedArcs(TGroupLinkExt* Group) {
  if (Group == nullptr || Group->Count == 0) return false;
  TGroupLinkExt& G = *Group;
  // A non-zero Tag takes a piece out of play: unsuitable from the outset, already chained, or a
  // surplus branch.
  G.SetAllTags0();
  for (int32_t i = 1; i <= G.Count; ++i) {
    TLinkExt& l = *G.Link(i);
    if (!IsLineLoc(l.LinkData.LocBuf) || l.LinkData.Name.empty() || l.CountLinks() == 0) l.LinkData.Tag = 1;
  }
  auto joined = [&](int32_t Self, int32_t j) -> TLinkExt* { return G.Link(G.Link(Self)->GetLink(j)); };
  for (;;) {
    int32_t start = 0;
    for (int32_t i = 1; i <= G.Count && start == 0; ++i) {
      TLinkExt& l = *G.Link(i);
      if (l.LinkData.Tag != 0) continue;
      TLinkExt *begConn = nullptr, *endConn = nullptr;
      for (int32_t j = 1; j <= l.CountLinks(); ++j) {
        TLinkExt* o = joined(i, j);
        if (o == nullptr || o == &l || !SameNameAZ(o->LinkData.Name, l.LinkData.Name)) continue;
        const int32_t p = l.GetPointSelf(j);
        TLinkExt** conn = p == 1 ? &begConn : p == l.CountXY() ? &endConn : nullptr;
        if (conn == nullptr) continue;
        if (*conn == nullptr)
          *conn = o;
        else if (*conn != o)
          o->LinkData.Tag = 1;  // a second one at the same end
      }
      // A chain starts at a piece with a namesake at exactly one end. A ring of one name has no
      // such piece and yields no chain.
      if ((begConn != nullptr) != (endConn != nullptr)) start = i;
    }
    if (start == 0) break;
    TIntCont arc;
    arc.AddVal(start);
    // Each round tags at least its start, so the outer loop must end.
    G.Link(start)->LinkData.Tag = 1;
    for (int32_t last = start;;) {
      TLinkExt& l = *G.Link(last);
      int32_t next = 0;
      for (int32_t j = 1; j <= l.CountLinks(); ++j) {
        TLinkExt* o = joined(last, j);
        // The first untagged namesake in joint order carries the chain on; the others are tagged
        // and can neither extend nor start one.
        if (o == nullptr || o->LinkData.Tag != 0 || !SameNameAZ(o->LinkData.Name, l.LinkData.Name)) continue;
        if (next == 0)
          next = l.GetLink(j);
        else
          o->LinkData.Tag = 1;
      }
      if (next == 0) break;
      G.Link(next)->LinkData.Tag = 1;
      arc.AddVal(next);
      last = next;
    }
    if (arc.Count() > 1) G.GroupArc.AddVal(arc);
  }
  G.SetAllTags0();
  return true;
}
