/*
 * Presents a classification held by the geokern library as lists of item objects. The
 * classification owns the library handle and shares it with its four collections, which reach
 * their own kind of object through a table of library functions. Setters and getters of an item go
 * to the library by way of its id, so the library holds the property values. Each collection
 * mirrors the library's list and keeps an index from id to list position, rebuilt at the first
 * search after a change. Loading or clearing goes through the library first and then refreshes the
 * lists.
 */
#include "landscribe/mapstore/ZClassification.h"

#include <new>

#include "geokern/api/classify.h"
#include "geokern/api/indices.h"

namespace {

// The entries go by position: count, id at a position, look-up by id, add, erase. The collection
// code is shared by the four kinds, so a function of another kind here would make it work on the
// wrong objects.
const TZKindCalls kFeatureCalls{GetFeatureCountCS, GetFeatureIdCS, GetFeatureCS, AddFeatureCS, EraseFeatureCS};
const TZKindCalls kAttributeCalls{GetAttributeCountCS, GetAttributeIdCS, GetAttributeCS, AddAttributeCS,
                                  EraseAttributeCS};
const TZKindCalls kGroupCalls{GetGroupCountCS, GetGroupIdCS, GetGroupCS, AddGroupCS, EraseGroupCS};
const TZKindCalls kGraphCalls{GetGraphCountCS, GetGraphIdCS, GetGraphCS, AddGraphCS, EraseGraphCS};

// The library copies at most Size bytes with no terminator when the text
// fills them; the last byte of the buffer stays the terminator.
template <class Fn, class... Args>
const char* ReadInto(char (&Buffer)[kZTextBuffer], Fn Get, Args... args) {
  // A getter that writes nothing then yields an empty text instead of leftover stack bytes; its
  // result is not looked at.
  Buffer[0] = 0;
  Buffer[kZTextBuffer - 1] = 0;
  Get(args..., Buffer, kZTextBuffer - 1);
  return Buffer;
}

}  // namespace

// ---------------------------------------------------------------- items

void* TZItem::Handle() const {
  // The handle is looked up again on each call and not kept, so an object erased from the library
  // meanwhile ends in the exception, not in a stale pointer.
  void* h = FCollection->FCalls.Get(FCollection->FApi, FId.c_str());
  if (!h) throw EZObjectMissing("Can't get object " + FId);
  return h;
}

std::string TZItem::ReadText(bool (*Get)(void*, char*, int32_t)) const {
  char buf[kZTextBuffer];
  return ReadInto(buf, Get, Handle());
}

void TZFeature::SetId(const std::string& NewId) {
  // Called only for its exception: renaming an object the library no longer has throws instead of
  // returning quietly.
  Handle();
  if (!RenameFeatureCS(FCollection->FApi, FId.c_str(), NewId.c_str())) return;
  // Follows the id only after the library took it. With a refused rename the item keeps its old
  // id, which still finds its object.
  FId = NewId;
  // The index is keyed by id, so it must be rebuilt before the new id can be found.
  FCollection->Changed();
}
std::string TZFeature::GetAnno() const { return ReadText(GetAnnoFT); }
void TZFeature::SetAnno(const std::string& Text) { SetAnnoFT(Handle(), Text.c_str()); }
void TZFeature::SetName(const std::string& Text) { SetNameFT(Handle(), Text.c_str()); }
std::string TZFeature::GetName2() const { return ReadText(GetName2FT); }
void TZFeature::SetName2(const std::string& Text) { SetName2FT(Handle(), Text.c_str()); }
std::string TZFeature::GetGraphId() const { return ReadText(GetGraphIdFT); }
// The result points into the caller's Buffer and lasts no longer than its contents.
const char* TZFeature::GetGraphId(char (&Buffer)[kZTextBuffer]) const {
  return ReadInto(Buffer, GetGraphIdFT, Handle());
}
int32_t TZFeature::GetLocal() const { return GetLocalFT(Handle()); }
void TZFeature::SetLocal(int32_t Local) { SetLocalFT(Handle(), Local); }
int32_t TZFeature::AttributeCount() const { return GetAttributeCountFT(Handle()); }
// Pos goes to the library unchecked; if nothing is written for it, the result is empty.
std::string TZFeature::GetAttributeId(int32_t Pos) const {
  char buf[kZTextBuffer];
  return ReadInto(buf, GetAttributeIdFT, Handle(), Pos);
}
void TZFeature::AddAttribute(const std::string& Aid) { AddAttributeFT(Handle(), Aid.c_str()); }
void TZFeature::DeleteAttribute(int32_t Pos) {
  void* h = Handle();
  char buf[kZTextBuffer];
  // The library erases by id, so the position is first turned into the id found there.
  EraseAttributeFT(h, ReadInto(buf, GetAttributeIdFT, h, Pos));
}

std::string TZAttribute::GetAnno() const { return ReadText(GetAnnoAT); }
void TZAttribute::SetAnno(const std::string& Text) { SetAnnoAT(Handle(), Text.c_str()); }
std::string TZAttribute::GetName() const { return ReadText(GetNameAT); }
void TZAttribute::SetName(const std::string& Text) { SetNameAT(Handle(), Text.c_str()); }
void TZAttribute::SetName2(const std::string& Text) { SetName2AT(Handle(), Text.c_str()); }
std::string TZAttribute::GetDefaultValue() const { return ReadText(GetDefaultAT); }
void TZAttribute::SetDefaultValue(const std::string& Text) { SetDefaultAT(Handle(), Text.c_str()); }
std::string TZAttribute::GetUnitName() const { return ReadText(GetUnitAT); }
void TZAttribute::SetUnitName(const std::string& Text) { SetUnitAT(Handle(), Text.c_str()); }
bool TZAttribute::GetHasValues() const { return HasValuesAT(Handle()); }
int32_t TZAttribute::GetValueCount() const { return GetValueCountAT(Handle()); }
std::string TZAttribute::GetValue(int32_t Pos) const {
  char buf[kZTextBuffer];
  return ReadInto(buf, GetValueAT, Handle(), Pos);
}
std::string TZAttribute::GetValueAnno(int32_t Pos) const {
  char buf[kZTextBuffer];
  return ReadInto(buf, GetValueAnnoAT, Handle(), Pos);
}
void TZAttribute::AddValue(const std::string& AValue, const std::string& AAnno) {
  AddValueAT(Handle(), AValue.c_str(), AAnno.c_str());
}
int32_t TZAttribute::FindValueIndex(const std::string& AValue) const {
  return FindValueIndexAT(Handle(), AValue.c_str());
}

std::string TZGraph::GetAnno() const { return ReadText(GetAnnoRT); }
std::string TZGraph::GetStdSymbol() const { return ReadText(GetStdSymbolRT); }

// ---------------------------------------------------------------- collections

TZCollectionBase::TZCollectionBase(TZClassification* Owner, void* Api, const TZKindCalls& Calls)
    : FOwner(Owner), FApi(Api), FIdx(CreateSI()), FCalls(Calls) {
  if (!FIdx) throw std::bad_alloc();
  Changed();
}

TZCollectionBase::~TZCollectionBase() { FreeSI(FIdx); }

// Must follow each change of the list or of an id. If this collection has stamp 7 and another one
// then takes 8, the next change here gives 9.
void TZCollectionBase::Changed() {
  // One counter for all collections, so that a stamp is never reused.
  static uint64_t stamps = 0;
  FDirty = true;
  FStamp = ++stamps;
}

TZItem* TZCollectionBase::ItemAt(int32_t Pos) const {
  if (Pos < 0 || Pos >= Count()) return nullptr;
  return FItems[size_t(Pos)].get();
}

TZItem* TZCollectionBase::FindItem(const std::string& Id) {
  if (FDirty) {
    ClearSI(FIdx);
    // The index stores list positions. Deleting the first of A, B, C moves B from 1 to 0, which is
    // why a change discards the whole index.
    for (size_t i = 0; i < FItems.size(); ++i)
      (void)InsertSI(FIdx, FItems[i]->FId.c_str(), int32_t(i));  // a repeated id finds its first item
    FDirty = false;
  }
  int32_t pos = -1;
  if (!FindSI(FIdx, Id.c_str(), &pos)) return nullptr;
  return ItemAt(pos);
}

TZItem* TZCollectionBase::AddItem(const std::string& Id) {
  // The library goes first: an id it refuses gives a null result and leaves the list as it was.
  if (!FCalls.Add(FApi, Id.c_str())) return nullptr;
  FItems.emplace_back(MakeItem(Id));
  Changed();
  return FItems.back().get();
}

void TZCollectionBase::DeleteItem(int32_t Index) {
  Changed();
  TZItem* item = ItemAt(Index);
  // The item leaves the list only when the library has erased its object. That destroys the item,
  // so pointers to it end here.
  if (item && FCalls.Erase(FApi, item->FId.c_str())) FItems.erase(FItems.begin() + Index);
}

void TZCollectionBase::Reread() {
  FItems.clear();
  Changed();
  const int32_t n = FCalls.Count(FApi);
  // A negative count would turn into a huge size_t, hence the zero.
  FItems.reserve(size_t(n > 0 ? n : 0));
  char buf[kZTextBuffer];
  for (int32_t i = 0; i < n; ++i) FItems.emplace_back(MakeItem(ReadInto(buf, FCalls.IdAt, FApi, i)));
}

TZFeatures::TZFeatures(TZClassification* Owner, void* Api) : TZCollection(Owner, Api, kFeatureCalls) {}
TZAttributes::TZAttributes(TZClassification* Owner, void* Api) : TZCollection(Owner, Api, kAttributeCalls) {}
TZGroups::TZGroups(TZClassification* Owner, void* Api) : TZCollection(Owner, Api, kGroupCalls) {}
TZGraphs::TZGraphs(TZClassification* Owner, void* Api) : TZCollection(Owner, Api, kGraphCalls) {}

// ---------------------------------------------------------------- component

TZClassification::TZClassification() : FApi(CreateCS()) {
  if (!FApi) throw std::bad_alloc();
  try {
    FFeatures = std::make_unique<TZFeatures>(this, FApi);
    FAttributes = std::make_unique<TZAttributes>(this, FApi);
    FGroups = std::make_unique<TZGroups>(this, FApi);
    FGraphs = std::make_unique<TZGraphs>(this, FApi);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the handle has to be freed here.
    FreeCS(FApi);
    throw;
  }
}

TZClassification::~TZClassification() {
  // The collections hold the handle, so they go before it is freed; left to the members' own
  // destruction, they would outlive it.
  FFeatures.reset();
  FAttributes.reset();
  FGroups.reset();
  FGraphs.reset();
  FreeCS(FApi);
}

void TZClassification::ReadAll() {
  FFeatures->UpdateFeatures();
  FAttributes->UpdateAttributes();
  FGroups->UpdateGroups();
  FGraphs->UpdateGraphs();
}

bool TZClassification::Load(const std::string& FileName) {
  bool ok = false;
  try {
    ok = LoadFileCS(FApi, FileName.c_str());
  } catch (...) {
    // A load that broke off may already have altered the library's content, so the lists are
    // refreshed on failure too.
    ReadAll();
    throw;
  }
  ReadAll();
  return ok;
}

bool TZClassification::Save(const std::string& FileName) { return SaveFileCS(FApi, FileName.c_str()); }

void TZClassification::Clear() {
  ClearCS(FApi);
  ReadAll();
}
