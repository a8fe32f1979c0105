// TZClassification: the program's view of one classification held by
// geokern. The component owns the library's classification handle and shows
// its content as four collections (features, attribute definitions, groups,
// graphs) whose items stand for library entries known by their identifier.
//
// An item never keeps the library's entry handle across calls: the entry may
// be erased, renamed or cleared through the handle behind the component's
// back, and a kept pointer would then read freed memory. Each property access
// fetches the entry by identifier (one lookup in the library's ordered map)
// and fails with "Can't get object <id>" when it is gone.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class TZClassification;

// Texts come out of the library through buffers of this size, at most one
// byte less of text.
constexpr int32_t kZTextBuffer = 2048;

// The failure of an item whose library entry no longer exists.
class EZObjectMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The library calls of one kind of entry.
struct TZKindCalls {
  int32_t (*Count)(void* cs);
  bool (*IdAt)(void* cs, int32_t index, char* buffer, int32_t size);
  void* (*Get)(void* cs, const char* id);
  bool (*Add)(void* cs, const char* id);
  bool (*Erase)(void* cs, const char* id);
};

class TZCollectionBase;

// What every item carries: its identifier and its collection.
class TZItem {
 public:
  virtual ~TZItem() = default;
  TZItem(const TZItem&) = delete;
  TZItem& operator=(const TZItem&) = delete;
  const std::string& GetId() const { return FId; }

 protected:
  TZItem(TZCollectionBase* Collection, std::string Id) : FCollection(Collection), FId(std::move(Id)) {}
  // The library entry, fetched by identifier; throws EZObjectMissing.
  void* Handle() const;
  // A text of the entry through a kZTextBuffer-byte buffer.
  std::string ReadText(bool (*Get)(void*, char*, int32_t)) const;

  TZCollectionBase* FCollection;
  std::string FId;
  friend class TZCollectionBase;
};

// One collection: the items in the library's order, with a string-keyed
// index from identifier to position rebuilt on the first lookup after a
// change.
class TZCollectionBase {
 public:
  virtual ~TZCollectionBase();
  TZCollectionBase(const TZCollectionBase&) = delete;
  TZCollectionBase& operator=(const TZCollectionBase&) = delete;

  TZClassification* Owner() const { return FOwner; }
  void* Api() const { return FApi; }
  int32_t Count() const { return int32_t(FItems.size()); }
  // Changes with every change of the items or their identifiers, and is
  // never the same for two collections: what was derived from the items is
  // still valid while the stamp stays.
  uint64_t Stamp() const { return FStamp; }

 protected:
  TZCollectionBase(TZClassification* Owner, void* Api, const TZKindCalls& Calls);
  virtual TZItem* MakeItem(std::string Id) = 0;

  TZItem* ItemAt(int32_t Pos) const;
  TZItem* FindItem(const std::string& Id);
  TZItem* AddItem(const std::string& Id);
  void DeleteItem(int32_t Index);
  // Empties the collection and reads the identifiers again from the library.
  void Reread();
  // The index must be rebuilt; derived data is out of date.
  void Changed();

  TZClassification* FOwner;
  void* FApi;
  void* FIdx;
  bool FDirty = true;
  uint64_t FStamp = 0;
  const TZKindCalls& FCalls;
  std::vector<std::unique_ptr<TZItem>> FItems;
  friend class TZItem;
  friend class TZFeature;
};

template <class Item>
class TZCollection : public TZCollectionBase {
 public:
  // The item at 0-based position Pos; null outside the collection.
  Item* Items(int32_t Pos) const { return static_cast<Item*>(ItemAt(Pos)); }

 protected:
  using TZCollectionBase::TZCollectionBase;
  TZItem* MakeItem(std::string Id) override { return new Item(this, std::move(Id)); }
};

class TZFeature : public TZItem {
 public:
  TZFeature(TZCollectionBase* Collection, std::string Id) : TZItem(Collection, std::move(Id)) {}
  // Renames the library entry; on failure nothing changes.
  void SetId(const std::string& NewId);
  std::string GetAnno() const;
  void SetAnno(const std::string& Text);
  void SetName(const std::string& Text);
  std::string GetName2() const;
  void SetName2(const std::string& Text);
  // Empty when the feature has no graph.
  std::string GetGraphId() const;
  // The same without building a string: the text in Buffer, returned.
  const char* GetGraphId(char (&Buffer)[kZTextBuffer]) const;
  int32_t GetLocal() const;
  void SetLocal(int32_t Local);
  int32_t AttributeCount() const;
  std::string GetAttributeId(int32_t Pos) const;
  void AddAttribute(const std::string& Aid);
  void DeleteAttribute(int32_t Pos);
};

class TZAttribute : public TZItem {
 public:
  TZAttribute(TZCollectionBase* Collection, std::string Id) : TZItem(Collection, std::move(Id)) {}
  std::string GetAnno() const;
  void SetAnno(const std::string& Text);
  std::string GetName() const;
  void SetName(const std::string& Text);
  void SetName2(const std::string& Text);
  std::string GetDefaultValue() const;
  void SetDefaultValue(const std::string& Text);
  std::string GetUnitName() const;
  void SetUnitName(const std::string& Text);
  [[nodiscard]] bool GetHasValues() const;
  int32_t GetValueCount() const;
  std::string GetValue(int32_t Pos) const;
  std::string GetValueAnno(int32_t Pos) const;
  void AddValue(const std::string& AValue, const std::string& AAnno);
  // -1 when the value is not allowed.
  int32_t FindValueIndex(const std::string& AValue) const;
};

class TZGroup : public TZItem {
 public:
  TZGroup(TZCollectionBase* Collection, std::string Id) : TZItem(Collection, std::move(Id)) {}
};

class TZGraph : public TZItem {
 public:
  TZGraph(TZCollectionBase* Collection, std::string Id) : TZItem(Collection, std::move(Id)) {}
  std::string GetAnno() const;
  std::string GetStdSymbol() const;
};

class TZFeatures : public TZCollection<TZFeature> {
 public:
  TZFeatures(TZClassification* Owner, void* Api);
  TZFeature* GetFeatures(int32_t Pos) const { return Items(Pos); }
  // Null when no item has that identifier.
  TZFeature* Find(const std::string& Aid) { return static_cast<TZFeature*>(FindItem(Aid)); }
  // Null when the library refuses the identifier (for instance it exists).
  TZFeature* Add(const std::string& Aid) { return static_cast<TZFeature*>(AddItem(Aid)); }
  void Delete(int32_t Index) { DeleteItem(Index); }
  void UpdateFeatures() { Reread(); }
};

class TZAttributes : public TZCollection<TZAttribute> {
 public:
  TZAttributes(TZClassification* Owner, void* Api);
  TZAttribute* GetAttributes(int32_t Pos) const { return Items(Pos); }
  TZAttribute* Find(const std::string& Aid) { return static_cast<TZAttribute*>(FindItem(Aid)); }
  TZAttribute* Add(const std::string& Aid) { return static_cast<TZAttribute*>(AddItem(Aid)); }
  void UpdateAttributes() { Reread(); }
};

class TZGroups : public TZCollection<TZGroup> {
 public:
  TZGroups(TZClassification* Owner, void* Api);
  void UpdateGroups() { Reread(); }
};

class TZGraphs : public TZCollection<TZGraph> {
 public:
  TZGraphs(TZClassification* Owner, void* Api);
  TZGraph* GetGraphs(int32_t Pos) const { return Items(Pos); }
  TZGraph* Find(const std::string& Aid) { return static_cast<TZGraph*>(FindItem(Aid)); }
  void UpdateGraphs() { Reread(); }
};

class TZClassification {
 public:
  TZClassification();  // an empty classification
  ~TZClassification();
  TZClassification(const TZClassification&) = delete;
  TZClassification& operator=(const TZClassification&) = delete;

  void* Api() const { return FApi; }
  TZFeatures& Features() { return *FFeatures; }
  TZAttributes& Attributes() { return *FAttributes; }
  TZGroups& Groups() { return *FGroups; }
  TZGraphs& Graphs() { return *FGraphs; }

  // The library's result. A malformed file's DataException passes on, after
  // the collections were read again (the library is then empty), so that no
  // item outlives its entry.
  [[nodiscard]] bool Load(const std::string& FileName);
  [[nodiscard]] bool Save(const std::string& FileName);
  // Empties the classification and all four collections.
  void Clear();

 private:
  void ReadAll();

  void* FApi;
  std::unique_ptr<TZFeatures> FFeatures;
  std::unique_ptr<TZAttributes> FAttributes;
  std::unique_ptr<TZGroups> FGroups;
  std::unique_ptr<TZGraphs> FGraphs;
};
