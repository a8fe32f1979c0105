/*
 * Keeps the water network in three nested levels, each owning the one below through unique_ptr:
 * the network holds groups, a group holds links, and a link holds parallel lists for its points
 * and joints. Links refer to each other by position in their group, not by pointer, so edits that
 * shift points or delete links go through the group, which can correct the joints on both sides.
 * Growth moves only the owning slots, so a pointer to a link or group survives additions to its
 * container. Bulk additions are arranged so that running out of memory leaves the old contents and
 * counts in place.
 */
#include "landscribe/hydro/HydroGroups.h"

#include <algorithm>
#include <limits>
#include <new>
#include <set>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"

// Both pointers stay null until the work objects are made, so nothing may go through them before
// that.
TArrGroupLinkExt* HydroGroups = nullptr;
TGroupLinkExt* HydroGroup = nullptr;

namespace {

// Inserts v at ind into a list that may be shorter than its point list
// (missing entries read as zero): a gap is filled with zero entries.
void InsertInto(TDoubleIntCont& L, int32_t ind, const TDoubleInt& v) {
  // With 2 entries, ind 3 takes the insert branch and ind 5 the other, which leaves entries 3 and
  // 4 zero, that is heights of kind 0.
  if (ind <= L.Count() + 1)
    (void)L.InsertVal(ind, v);  // ind is 1..Count + 1 (callers give ind >= 1): always taken
  else
    L.SetVal(ind, v);
}

// Inserts a point without a bound into a bound list: past its end there is
// nothing to move (such points have no bound).
void InsertNoBound(TDoubleIntCont& L, int32_t ind, double None) {
  // With 3 bounds, an insert at point 2 gives 4 entries and keeps the later bounds on their
  // points. An insert at point 4 leaves the list at 3, and the new point reads as unbounded
  // through BoundAt.
  if (ind <= L.Count()) (void)L.InsertVal(ind, TDoubleInt{0, None});  // ind is 1..Count: always taken
}

// Appends to Dst without emptying it, so Dst has to be empty for a true copy; CopyFrom ensures
// that by calling Clear first.
void CopyInts(const TIntCont& Src, TIntCont& Dst) {
  for (int32_t i = 1; i <= Src.Count(); ++i) Dst.AddVal(Src.GetValue(i));
}

}  // namespace

// ---------------------------------------------------------------------------
// TLinkExt

void TLinkExt::Clear() {
  TLinkExtData& d = LinkData;
  d.ID = d.Code = d.NumbZap = 0;
  d.Clas = d.Loc = d.LocBuf = d.AllHEq = d.Tag = d.Istok = 0;
  d.Direct = 0;
  d.Name.clear();
  d.Dist = d.DistTreck = 0;
  d.FindLeftRightCoast = d.AlsoSee = false;
  d.Gabarit = TGabarit{-kNoHeightBound, -kNoHeightBound, kNoHeightBound, kNoHeightBound};
  d.SpisXY.ClearAll();
  d.SpisH.ClearAll();
  d.SpisHmin.ClearAll();
  d.SpisHmax.ClearAll();
  d.SpisLevel.ClearAll();
  d.SpisEqCoast.ClearAll();
  d.SpisIstUst.ClearAll();
  d.SpisOnSea.ClearAll();
  d.SpisLink.ClearAll();
  d.SpisPointSelf.ClearAll();
  d.SpisPointOut.ClearAll();
  d.SpisLinkLock.ClearAll();
  d.Treck.ClearAll();
  d.OnFrame.ClearAll();
  d.SpisUstVn.ClearAll();
}

bool TLinkExt::SetMetric(const TPointDouble* Metric, int32_t Count) {
  if (Metric == nullptr || Count <= 0) return false;
  // Metric counts from 0 and the list from 1, hence the i - 1.
  for (int32_t i = Count; i >= 1; --i) LinkData.SpisXY.SetVal(i, Metric[i - 1]);
  return true;
}

bool TLinkExt::GetPointerToMetric(TPointDouble*& Metric, int32_t& Count) const {
  Count = CountXY();
  Metric = Count > 0 ? LinkData.SpisXY.GetPointerToMetric() : nullptr;
  if (Count > 0) return true;
  Count = 0;
  return false;
}

// The point list is changed first, and a refusal there returns before any other list is touched,
// so the lists can't fall out of step. Afterwards the height list reaches at least ind, while the
// bound and level lists may stay shorter.
bool TLinkExt::InsertXYH(int32_t ind, const TPointDouble& XY, const TDoubleInt& Hprob) {
  if (ind <= 0 || ind > CountXY() + 1) return false;
  if (!LinkData.SpisXY.InsertVal(ind, XY)) return false;
  InsertInto(LinkData.SpisH, ind, Hprob);
  InsertNoBound(LinkData.SpisHmin, ind, -kNoHeightBound);
  InsertNoBound(LinkData.SpisHmax, ind, kNoHeightBound);
  // Past the end of the level list the points are of no level: nothing to
  // move (ind is 1..Count there: always taken).
  if (ind <= LinkData.SpisLevel.Count()) (void)LinkData.SpisLevel.InsertVal(ind, 0);
  return true;
}

void TLinkExt::SetBound(TDoubleIntCont& L, int32_t ind, double H, double None) {
  // The old length has to be read before SetVal grows the list. With 2 entries and a bound set at
  // 5, entries 3 and 4 are then rewritten to None; left at zero they would read as real bounds of
  // 0 metres, because BoundAt supplies None only past the end of the list.
  const int32_t was = L.Count();
  L.SetVal(ind, TDoubleInt{0, H});
  // The points the list grew over had no bound: they keep none.
  for (int32_t i = was + 1; i < ind && i <= L.Count(); ++i) L.SetVal(i, TDoubleInt{0, None});
}

// Empties only the lists that run parallel to the points. Joints, extent and length keep their old
// values, so joints may name points that are gone until the caller resets them.
void TLinkExt::ClearXYH() {
  LinkData.SpisXY.ClearAll();
  LinkData.SpisH.ClearAll();
  LinkData.SpisHmin.ClearAll();
  LinkData.SpisHmax.ClearAll();
  LinkData.SpisLevel.ClearAll();
}

// Records the joint on this link only. The joined link needs its own entry with the two points
// swapped for the joint to be seen from both sides.
void TLinkExt::AddLink(int32_t Link, int32_t PointSelf, int32_t PointOut) {
  LinkData.SpisLink.AddVal(Link);
  LinkData.SpisPointSelf.AddVal(PointSelf);
  LinkData.SpisPointOut.AddVal(PointOut);
  LinkData.SpisLinkLock.AddVal(0);
}

bool TLinkExt::DelLink(int32_t ind) {
  if (ind < 1 || ind > CountLinks()) return false;
  // The four joint lists grow together (AddLink): ind is in each of them.
  (void)LinkData.SpisLink.DelVal(ind);
  (void)LinkData.SpisPointSelf.DelVal(ind);
  (void)LinkData.SpisPointOut.DelVal(ind);
  (void)LinkData.SpisLinkLock.DelVal(ind);
  // Later joints have now moved down by one, so a loop that deletes joints must run from the last
  // to the first.
  return true;
}

void TLinkExt::DelAllLinks() {
  for (int32_t i = CountLinks(); i >= 1; --i) (void)DelLink(i);  // i runs over the joints: always there
}

void TLinkExt::CalcGabarit() {
  if (CountXY() > 0) (void)LinkData.SpisXY.CalcGabarit(LinkData.Gabarit);  // with points: always made
}

bool TLinkExt::CalcDist() {
  // Zeroed before the check, so a link that has shrunk below two points doesn't keep its former
  // length.
  LinkData.Dist = 0;
  if (CountXY() < 2) return false;
  LinkData.Dist = CalcLengthPoints(LinkData.SpisXY.GetPointerToMetric(), CountXY());
  return true;
}

bool TLinkExt::CalcDistInd(int32_t Ind1, int32_t Ind2, double& Distance) const {
  Distance = 0;
  const int32_t n = CountXY();
  if (n < 2 || Ind1 <= 0 || Ind2 <= 0 || Ind1 > n || Ind2 > n || Ind1 == Ind2) return false;
  const TPointDouble* p = LinkData.SpisXY.GetPointerToMetric();
  auto seg = [&](int32_t a, int32_t b) { return CalcDistPoints(p[a - 1], p[b - 1]); };
  // On a line the order of the indices doesn't matter, so they are sorted. An area link comes here
  // only when the forward walk from Ind1 reaches Ind2 without passing the end of the list.
  if (!IsAreaLoc(LinkData.Loc) || Ind1 < Ind2) {
    const int32_t a = std::min(Ind1, Ind2), b = std::max(Ind1, Ind2);
    for (int32_t i = a; i < b; ++i) Distance += seg(i, i + 1);
    return true;
  }
  // The walk round the end of an area link: with 5 points, Ind1 = 4 and Ind2 = 2 it adds 4-5, then
  // 5-1, then 1-2. A line with the same indices would have added 2-3 and 3-4 above.
  for (int32_t i = Ind1; i < n; ++i) Distance += seg(i, i + 1);
  Distance += seg(n, 1);
  for (int32_t i = 1; i < Ind2; ++i) Distance += seg(i, i + 1);
  return true;
}

void TLinkExt::CopyFrom(const TLinkExt& Data) {
  // Without this test Clear would empty the source before anything was read from it.
  if (&Data == this) return;
  Clear();
  const TLinkExtData& s = Data.LinkData;
  TLinkExtData& d = LinkData;
  d.ID = s.ID;
  d.Code = s.Code;
  d.Clas = s.Clas;
  d.NumbZap = s.NumbZap;
  d.AllHEq = s.AllHEq;
  d.Loc = s.Loc;
  d.LocBuf = s.LocBuf;
  d.Name = s.Name;
  d.Tag = s.Tag;
  d.Direct = s.Direct;
  d.Dist = s.Dist;
  d.AlsoSee = s.AlsoSee;
  d.DistTreck = s.DistTreck;
  d.Istok = s.Istok;
  d.FindLeftRightCoast = s.FindLeftRightCoast;
  d.Gabarit = s.Gabarit;
  const int32_t n = Data.CountXY();
  if (n > 0) {
    (void)d.SpisXY.SetSimpleMetric(s.SpisXY.GetPointerToMetric(), n);  // n > 0 points: always taken
    // Heights are written for all n points, those past the end of the source's list as the zero it
    // reads there, so the copy's height list can be longer than the source's. Going from the last
    // point lets the list grow once.
    for (int32_t i = n; i >= 1; --i) SetH(i, Data.GetH(i));
    // Only the bounds the source holds: past them neither has a bound.
    for (int32_t i = std::min(n, s.SpisHmin.Count()); i >= 1; --i) SetHmin(i, Data.GetHmin(i));
    for (int32_t i = std::min(n, s.SpisHmax.Count()); i >= 1; --i) SetHmax(i, Data.GetHmax(i));
  }
  d.SpisLevel.CopyFrom(s.SpisLevel);
  // Link numbers are copied unchanged. They still name positions in the source's group, so the
  // joints hold only where the receiving group numbers its links the same way.
  CopyInts(s.SpisLink, d.SpisLink);
  CopyInts(s.SpisPointSelf, d.SpisPointSelf);
  CopyInts(s.SpisPointOut, d.SpisPointOut);
  CopyInts(s.SpisLinkLock, d.SpisLinkLock);
  CopyInts(s.SpisUstVn, d.SpisUstVn);
  CopyInts(s.Treck, d.Treck);
  CopyInts(s.OnFrame, d.OnFrame);
  CopyInts(s.SpisOnSea, d.SpisOnSea);
  for (int32_t i = 1; i <= s.SpisEqCoast.Count(); ++i) d.SpisEqCoast.AddVal(s.SpisEqCoast.GetVal(i));
  CopyInts(s.SpisIstUst, d.SpisIstUst);
}

// The coordinates are compared exactly, without a tolerance, so ends that merely lie close
// together don't count as closed.
bool TLinkExt::IsLocked() const {
  const int32_t n = CountXY();
  if (n < 2) return false;
  const TPointDouble a = GetXY(1), b = GetXY(n);
  return a.X == b.X && a.Y == b.Y;
}

// ---------------------------------------------------------------------------
// TGroupLinkExt

TLinkExt* TGroupLinkExt::Link(int32_t ind) const {
  // Spare slots lie beyond Count and are never handed out. A slot within Count can still be empty
  // after MoveLinkFrom, so callers have to test for null even with a valid number.
  if (ind < 1 || ind > Count || size_t(ind) > LinksData.size()) return nullptr;
  return LinksData[size_t(ind) - 1].get();
}

void TGroupLinkExt::Clear() {
  LinksData.clear();
  LinksData.shrink_to_fit();
  Count = 0;
  // Must go to zero together with the slots: Grow trusts CountMem, and a stale value would let the
  // next addition write into an empty vector.
  CountMem = 0;
  FlagSee = false;
  NoUst = true;
  OnFrame.ClearAll();
  SpisUst.ClearAll();
  SpisPointUst.ClearAll();
  GroupArc.Clear();
}

// Starting from nothing, Grow(1) makes 101 slots, and with the default step the next growth comes
// at link 102, to 202 slots. The new vector is built in full before the swap, so a failed
// allocation leaves the group unchanged. The links themselves stay where they are in memory.
void TGroupLinkExt::Grow(int32_t NewCount) {
  if (NewCount <= CountMem) return;
  const int32_t mem = NewCount + CountMemAdd;
  std::vector<std::unique_ptr<TLinkExt>> slots;
  slots.reserve(size_t(mem));
  for (auto& l : LinksData) slots.push_back(std::move(l));
  slots.resize(size_t(mem));
  LinksData.swap(slots);
  CountMem = mem;
}

TLinkExt* TGroupLinkExt::AddEmptyLink() {
  Grow(Count + 1);
  LinksData[size_t(Count)] = std::make_unique<TLinkExt>();
  // Count is raised only after the slot is filled; the old Count is the zero-based index of the
  // new link, whose number is Count + 1.
  return LinksData[size_t(Count++)].get();
}

TLinkExt* TGroupLinkExt::AddLink(const TLinkExt& Zveno) {
  // The copy is finished before the group changes, so Zveno may be a link of this same group.
  auto copy = std::make_unique<TLinkExt>();
  copy->CopyFrom(Zveno);
  Grow(Count + 1);
  LinksData[size_t(Count)] = std::move(copy);
  return LinksData[size_t(Count++)].get();
}

// The link takes its joints along with the numbers they had in From, so they fit this group only
// if the links arrive in the same numbering.
TLinkExt* TGroupLinkExt::MoveLinkFrom(TGroupLinkExt& From, int32_t ind) {
  if (&From == this || From.Link(ind) == nullptr) return nullptr;
  return AdoptLink(std::move(From.LinksData[size_t(ind) - 1]));
}

TLinkExt* TGroupLinkExt::AdoptLink(std::unique_ptr<TLinkExt> Link) {
  if (!Link) return nullptr;
  Grow(Count + 1);
  LinksData[size_t(Count)] = std::move(Link);
  return LinksData[size_t(Count++)].get();
}

bool TGroupLinkExt::AddEmptyGroupLink(int32_t CountZv) {
  // Summed in 64 bits because Grow adds CountMemAdd in 32 bits. For example, 100 + 2147483500 +
  // 100 = 2147483700 exceeds 2147483647 and is refused.
  if (CountZv <= 0 || int64_t(Count) + CountZv + CountMemAdd > std::numeric_limits<int32_t>::max()) return false;
  try {
    // All the allocations, the new links and then the slots, come before Count changes. What
    // follows only moves pointers and can't fail, so a false result means no link was added.
    std::vector<std::unique_ptr<TLinkExt>> fresh;
    fresh.reserve(size_t(CountZv));
    for (int32_t i = 0; i < CountZv; ++i) fresh.push_back(std::make_unique<TLinkExt>());
    Grow(Count + CountZv);
    for (auto& l : fresh) LinksData[size_t(Count++)] = std::move(l);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The joints have to go first, while ind still names this link; after the erase the same number
// belongs to the next one.
bool TGroupLinkExt::DelLink(int32_t ind) {
  if (ind < 1 || ind > Count) return false;
  (void)ClearForwBackLinks(ind);  // link ind is there (checked above): always done
  // The erase shortens the vector by one, and the empty slot added next restores it. Otherwise
  // Grow would rely on a CountMem larger than the vector and skip a growth that is needed.
  LinksData.erase(LinksData.begin() + (ind - 1));
  LinksData.emplace_back();  // the slot count stays CountMem
  --Count;
  return true;
}

bool TGroupLinkExt::ClearForwBackLinks(int32_t NumbLink) {
  TLinkExt* self = Link(NumbLink);
  if (Count == 0 || self == nullptr) return false;
  for (int32_t i = 1; i <= Count; ++i) {
    TLinkExt* l = Link(i);
    if (l == nullptr || i == NumbLink) continue;
    // Runs backwards because DelLink moves the later joints down; going forward would skip the
    // joint after each deleted one.
    for (int32_t j = l->CountLinks(); j >= 1; --j)
      if (l->GetLink(j) == NumbLink) (void)l->DelLink(j);  // j runs over l's joints: always there
  }
  self->DelAllLinks();
  return true;
}

// Every reference to a moved point is shifted exactly once: the own points
// of this link's joints, and the out points of the joints of its joined
// links that name this link at a moved point. (Matching the back joints by
// the joined link's point alone would also shift a back joint to an
// unmoved point when one point of the other link is joined to several
// points of this one, and would shift a back joint twice.)
bool TGroupLinkExt::InsertXYHWithKorr(int32_t indZv, int32_t indPoint, const TPointDouble& XYin,
                                      const TDoubleInt& Hin) {
  TLinkExt* L = Link(indZv);
  if (L == nullptr || indPoint <= 0 || indPoint > L->CountXY() + 1) return false;
  // Decided before the insertion, which raises CountXY. An appended point moves no other, so no
  // joint needs shifting.
  const bool append = indPoint == L->CountXY() + 1;
  if (!L->InsertXYH(indPoint, XYin, Hin)) return false;
  if (append) return true;
  // A set, because this link may have several joints with the same neighbour, and visiting that
  // neighbour twice would shift its out points twice.
  std::set<int32_t> joined;
  for (int32_t j = 1; j <= L->CountLinks(); ++j) {
    // Inserting at point 3, a joint at own point 4 becomes 5 and its neighbour is noted, so that
    // the neighbour's entry naming point 4 here also becomes 5. A joint at point 2 stays as it is.
    if (L->GetPointSelf(j) < indPoint) continue;
    L->SetPointSelf(j, L->GetPointSelf(j) + 1);
    joined.insert(L->GetLink(j));
  }
  for (int32_t m : joined) {
    TLinkExt* M = Link(m);
    // Joints of the link with itself are left to the last loop: their own points have been shifted
    // already, and only the out points remain.
    if (M == nullptr || M == L) continue;
    for (int32_t k = 1; k <= M->CountLinks(); ++k)
      if (M->GetLink(k) == indZv && M->GetPointOut(k) >= indPoint) M->SetPointOut(k, M->GetPointOut(k) + 1);
  }
  // A joint of the link with itself names moved points at both ends.
  for (int32_t j = 1; j <= L->CountLinks(); ++j)
    if (L->GetLink(j) == indZv && L->GetPointOut(j) >= indPoint) L->SetPointOut(j, L->GetPointOut(j) + 1);
  return true;
}

// Every link loses its joints in one pass, so there are no back references to look for as in
// ClearForwBackLinks.
void TGroupLinkExt::DelAllSsil() {
  ForEachLink([](TLinkExt& l) { l.DelAllLinks(); });
}
void TGroupLinkExt::SetAllDist0() {
  ForEachLink([](TLinkExt& l) { l.LinkData.Dist = 0; });
}
// The largest double serves as the starting value, as no finite track length can exceed it.
void TGroupLinkExt::SetAllDistTreckMax() {
  ForEachLink([](TLinkExt& l) { l.LinkData.DistTreck = kNoHeightBound; });
}
void TGroupLinkExt::CalcAllDist() {
  // False only for a link below two points, whose length is then 0.
  ForEachLink([](TLinkExt& l) { (void)l.CalcDist(); });
}
void TGroupLinkExt::ClearAllAlsoSee() {
  ForEachLink([](TLinkExt& l) { l.LinkData.AlsoSee = false; });
}
void TGroupLinkExt::ClearAllTrecks() {
  ForEachLink([](TLinkExt& l) { l.ClearTreck(); });
}
void TGroupLinkExt::SetAllTags0() {
  ForEachLink([](TLinkExt& l) { l.LinkData.Tag = 0; });
}
void TGroupLinkExt::CalcGabaritGroup() {
  ForEachLink([](TLinkExt& l) { l.CalcGabarit(); });
}

void TGroupLinkExt::CopyFrom(const TGroupLinkExt& Data) {
  if (&Data == this) return;
  Clear();
  FlagSee = Data.FlagSee;
  NoUst = Data.NoUst;
  OnFrame.CopyFrom(Data.OnFrame);
  SpisUst.CopyFrom(Data.SpisUst);
  SpisPointUst.CopyFrom(Data.SpisPointUst);
  if (CountMem < Data.Count) {
    // Clear has set CountMem to 0, so any source with links comes here and gets one spare slot. A
    // copy of 5 links has 6 slots: one more link fits, and the one after that makes Grow allocate.
    CountMem = Data.Count + 1;
    LinksData.resize(size_t(CountMem));
  }
  for (int32_t i = 1; i <= Data.Count; ++i) {
    // A slot left empty in the source becomes an empty link here, so the links after it keep their
    // numbers and the joints still match.
    auto l = std::make_unique<TLinkExt>();
    if (const TLinkExt* s = Data.Link(i)) l->CopyFrom(*s);
    LinksData[size_t(i) - 1] = std::move(l);
  }
  Count = Data.Count;
  for (int32_t i = 1; i <= Data.GroupArc.Count(); ++i) GroupArc.AddVal(*Data.GroupArc.GetVal(i));
}

// ---------------------------------------------------------------------------
// TArrGroupLinkExt

TGroupLinkExt* TArrGroupLinkExt::Group(int32_t ind) const {
  // Unlike a group, the network keeps no spare slots: the vector's size equals Count, so testing
  // Count alone is enough. The methods that change one must change the other.
  return ind >= 1 && ind <= Count ? GroupsData[size_t(ind) - 1].get() : nullptr;
}

TLinkExt* TArrGroupLinkExt::DelZven(int32_t ind) const {
  return ind >= 1 && ind <= CountDZ ? DelZvenData[size_t(ind) - 1].get() : nullptr;
}

void TArrGroupLinkExt::ClearLink() {
  GroupsData.clear();
  GroupsData.shrink_to_fit();
  Count = 0;
}

void TArrGroupLinkExt::ClearDZ() {
  DelZvenData.clear();
  DelZvenData.shrink_to_fit();
  CountDZ = 0;
}

TGroupLinkExt* TArrGroupLinkExt::AddEmptyGroup() {
  GroupsData.push_back(std::make_unique<TGroupLinkExt>());
  ++Count;
  return GroupsData.back().get();
}

bool TArrGroupLinkExt::AddEmptyArrGroup(int32_t CountGr) {
  if (CountGr <= 0 || int64_t(Count) + CountGr > std::numeric_limits<int32_t>::max()) return false;
  try {
    // Count still holds the old size until all the groups are made, which lets the handler cut
    // back to it. With 4 groups and a failure after 2 of 3 new ones, the vector goes from 6 back
    // to 4.
    GroupsData.reserve(size_t(Count) + size_t(CountGr));
    for (int32_t i = 0; i < CountGr; ++i) GroupsData.push_back(std::make_unique<TGroupLinkExt>());
  } catch (const std::bad_alloc&) {
    GroupsData.resize(size_t(Count));
    return false;
  }
  Count += CountGr;
  return true;
}

TGroupLinkExt* TArrGroupLinkExt::AddGroup(const TGroupLinkExt& Data) {
  auto g = std::make_unique<TGroupLinkExt>();
  g->CopyFrom(Data);
  GroupsData.push_back(std::move(g));
  ++Count;
  return GroupsData.back().get();
}

// Later groups move down one number, while pointers already held to them stay valid, since only
// the owning slots move.
bool TArrGroupLinkExt::DelGroup(int32_t ind) {
  if (ind < 1 || ind > Count) return false;
  GroupsData.erase(GroupsData.begin() + (ind - 1));
  GroupsData.shrink_to_fit();
  --Count;
  return true;
}

// Only stores a copy; the original stays in its group. To keep the joints in the record, call this
// before the group's DelLink, which strips them and frees the link.
void TArrGroupLinkExt::AddDelZven(const TLinkExt& Zveno) {
  auto l = std::make_unique<TLinkExt>();
  l->CopyFrom(Zveno);
  DelZvenData.push_back(std::move(l));
  ++CountDZ;
}

// ---------------------------------------------------------------------------
// TInfEqCoast

const TInfEqCoast::TEntry* TInfEqCoast::Get(int32_t ind) const {
  // The pointer leads into the vector itself, so it holds only until the next Add or Clear.
  return ind >= 1 && ind <= Count() ? &Arr[size_t(ind) - 1] : nullptr;
}

// The entry gets its own copies of both lists, so the caller may reuse or empty Spis1 and Spis2
// afterwards.
void TInfEqCoast::Add(int32_t Nzap, const TIntCont& Spis1, const TIntCont& Spis2) {
  TEntry e;
  e.Nzap = Nzap;
  e.Spis1 = std::make_unique<TIntCont>();
  e.Spis2 = std::make_unique<TIntCont>();
  e.Spis1->CopyFrom(Spis1);
  e.Spis2->CopyFrom(Spis2);
  Arr.push_back(std::move(e));
}

// Each registration ties a work object slot to the type, the global pointer and the Clear method
// that empties the object.
void RegisterHydroWorkObjects() {
  SetNeighbourObjHooks(TNeighbourObj::HydroGroups,
                       ObjectHooks<TArrGroupLinkExt, HydroGroups, &TArrGroupLinkExt::Clear>());
  SetNeighbourObjHooks(TNeighbourObj::HydroGroup, ObjectHooks<TGroupLinkExt, HydroGroup, &TGroupLinkExt::Clear>());
}
