/*
 * Stores lines as points with parallel heights and levels, and collects them in groups that own
 * them. Joints between lines are plain link numbers, not pointers, so deleting a link must first
 * strip its number from the joint lists of the others. Groups keep spare slots: places up to Count
 * hold links, those after it are null.
 */
#include "landscribe/relief/chains/LinkChains.h"

void TLink::Clear() {
  TLinkData& d = LinkData;
  d.ID = d.LinkObj = d.PrimObjBeg = d.PrimObjEnd = d.PrimPointBeg = d.PrimPointEnd = d.Tag = d.Direct = 0;
  d.OnFrameBeg = d.OnFrameEnd = false;
  d.SpisBeg.ClearAll();
  d.SpisEnd.ClearAll();
  d.SpisXY.ClearAll();
  d.SpisH.ClearAll();
  d.SpisLevel.ClearAll();
}

bool TLink::InsertXYH(int32_t ind, const TPointDouble& XY, const TDoubleInt& Hprob) {
  // With 3 points, ind may be 1 to 4, where 4 appends.
  if (ind <= 0 || ind > CountXY() + 1) return false;
  if (!LinkData.SpisXY.InsertVal(ind, XY)) return false;
  // Past the end of the level list the points are of no level: nothing to move.
  if (ind <= LinkData.SpisLevel.Count() && !LinkData.SpisLevel.InsertVal(ind, 0)) return false;
  // With 2 heights, ind 1 to 3 inserts, so later heights move along with their points. At ind 5
  // there is no later height to move, and the value is set at its own place.
  if (ind <= LinkData.SpisH.Count() + 1) return LinkData.SpisH.InsertVal(ind, Hprob);
  LinkData.SpisH.SetVal(ind, Hprob);
  return true;
}

bool TLink::SetMetric(const TPointDouble* Metric, int32_t Count) {
  if (Metric == nullptr || Count <= 0) return false;
  return LinkData.SpisXY.SetSimpleMetric(Metric, Count);
}

bool TLink::GetMetric(TPointDouble*& Metric, int32_t& Count) const {
  Count = CountXY();
  Metric = Count > 0 ? LinkData.SpisXY.GetPointerToMetric() : nullptr;
  return Count > 0;
}

void TLink::CopyFrom(const TLink& Data) {
  // Clearing comes first below, so copying a link onto itself would wipe the source.
  if (&Data == this) return;
  Clear();
  const TLinkData& s = Data.LinkData;
  TLinkData& d = LinkData;
  d.ID = s.ID;
  d.LinkObj = s.LinkObj;
  d.PrimObjBeg = s.PrimObjBeg;
  d.PrimObjEnd = s.PrimObjEnd;
  d.PrimPointBeg = s.PrimPointBeg;
  d.PrimPointEnd = s.PrimPointEnd;
  d.OnFrameBeg = s.OnFrameBeg;
  d.OnFrameEnd = s.OnFrameEnd;
  d.Tag = s.Tag;
  d.Direct = s.Direct;
  d.SpisBeg.CopyFrom(s.SpisBeg);
  d.SpisEnd.CopyFrom(s.SpisEnd);
  d.SpisXY.CopyFrom(s.SpisXY);
  for (int32_t i = 1; i <= s.SpisH.Count(); ++i) d.SpisH.AddVal(s.SpisH.GetVal(i));
  d.SpisLevel.CopyFrom(s.SpisLevel);
}

TPointDouble TLink::BegKoord() const { return CountXY() >= 1 ? GetXY(1) : TPointDouble{0, 0}; }

TPointDouble TLink::EndKoord() const { return CountXY() >= 2 ? GetXY(CountXY()) : TPointDouble{0, 0}; }

// With fewer than two points the value goes to place 2, since place 1 is the start point; with 5
// points it goes to place 5.
void TLink::SetEndKoord(const TPointDouble& XY) { LinkData.SpisXY.SetVal(CountXY() > 2 ? CountXY() : 2, XY); }

// ---------------------------------------------------------------------------

TLink* TGroupLink::Link(int32_t ind) const {
  if (ind < 1 || ind > Count || size_t(ind) > LinksData.size()) return nullptr;
  return LinksData[size_t(ind) - 1].get();
}

void TGroupLink::Clear() {
  LinksData.clear();
  LinksData.shrink_to_fit();
  Count = CountMem = CountLoop = 0;
  FlagSee = false;
  NoUst = true;
  OnFrame.ClearAll();
}

// Moves the owning pointers, so links keep their addresses while the slot array changes. Mem must
// be at least Count, which both callers ensure.
void TGroupLink::Realloc(int32_t Mem) {
  std::vector<std::unique_ptr<TLink>> slots;
  slots.reserve(size_t(Mem));
  for (int32_t i = 0; i < Count; ++i) slots.push_back(std::move(LinksData[size_t(i)]));
  slots.resize(size_t(Mem));
  LinksData.swap(slots);
  CountMem = Mem;
}

TLink* TGroupLink::AddLink() {
  // An empty group gets 11 slots at its first link; the twelfth link raises that to 22.
  if (Count + 1 > CountMem) Realloc(Count + 1 + 10);
  LinksData[size_t(Count)] = std::make_unique<TLink>();
  return LinksData[size_t(Count++)].get();
}

void TGroupLink::AddMemoryForLinks(int32_t CountIn) {
  if (CountIn < 0) return;
  Realloc(Count + CountIn);
}

bool TGroupLink::DelLink(int32_t ind) {
  // The joints are cleared before the erase, while ind still names this link; afterwards the next
  // link has that number.
  if (ind < 1 || ind > Count || !ClearForwBackLinks(ind)) return false;
  LinksData.erase(LinksData.begin() + (ind - 1));
  // Replaces the erased slot with a null one at the end, so the array still has CountMem slots and
  // AddLink can index it.
  LinksData.emplace_back();
  --Count;
  return true;
}

bool TGroupLink::ClearForwBackLinks(int32_t NumbLink) {
  TLink* self = Link(NumbLink);
  if (Count == 0 || self == nullptr) return false;
  for (int32_t i = 1; i <= Count; ++i) {
    TLink* l = Link(i);
    if (l == nullptr || i == NumbLink) continue;
    // j lies within the lists, walked from their ends.
    for (int32_t j = l->CountBegLink(); j >= 1; --j)
      if (l->GetBegLink(j) == NumbLink) (void)l->DelBegLink(j);  // see above
    for (int32_t j = l->CountEndLink(); j >= 1; --j)
      if (l->GetEndLink(j) == NumbLink) (void)l->DelEndLink(j);  // see above
  }
  self->LinkData.SpisBeg.ClearAll();
  self->LinkData.SpisEnd.ClearAll();
  return true;
}

// ---------------------------------------------------------------------------

void TArrGroupLink::Clear() {
  GroupsData.clear();
  GroupsData.shrink_to_fit();
  Count = 0;
}

TGroupLink* TArrGroupLink::AddGroup() {
  // Groups are held by pointer, so addresses returned earlier stay valid when the vector grows.
  GroupsData.push_back(std::make_unique<TGroupLink>());
  ++Count;
  return GroupsData.back().get();
}
