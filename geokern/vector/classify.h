// The classification: the kinds of objects a map may hold (features), the
// attributes they may carry (attribute definitions), groups and the graphs
// that say how objects are drawn. Every entry is keyed by its id upper-cased
// in the letters a to z only.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One feature: an object kind with its localisation, graph and attributes.
class TFeature {
 public:
  virtual ~TFeature() = default;

  std::string id;
  std::string name1;
  std::string name2;
  std::string anno;
  int32_t local = 5;  // 1 point, 2 line, 3 area, 4 caption; 5 not yet set
  std::vector<std::string> attributes;  // upper-cased keys, no duplicates
  std::string graph;

  // The attribute list: ids are upper-cased on the way in.
  void AddAttribute(std::string_view attr_id);
  void EraseAttribute(std::string_view attr_id);
  // False when the id is already listed anywhere or the index is outside.
  [[nodiscard]] bool ReplaceAttribute(int32_t index, std::string_view attr_id);
  std::string GetAttribute(int32_t index) const;
  int32_t AttributeCount() const { return int32_t(attributes.size()); }
};

// One attribute definition: type, range, allowed values, default.
class TAttribute {
 public:
  // A value converted with a data type: 1 integer, 2 double, 5 text.
  struct TValue {
    int32_t kind = 5;
    int32_t i = 0;
    double d = 0;
    std::string s;
  };
  struct TValueLess {
    [[nodiscard]] bool operator()(const TValue& a, const TValue& b) const;
  };
  static TValue Convert(std::string_view text, int32_t data_type);

  TAttribute();
  virtual ~TAttribute() = default;

  std::string id;
  std::string name1;
  std::string name2;
  std::string anno;
  int32_t data_type = 5;  // 1 int, 2 double, 3 char, 4 varchar, 5 string, 6 blob
  std::string data_subtype;
  std::string default_value;
  std::vector<std::string> values;
  std::vector<std::string> value_annos;
  bool limits = false;
  std::string max;
  std::string min;
  std::string unit;
  std::string reason;
  TValue min_value;
  TValue max_value;

  // The default keeps the kind its text shows: 007 becomes 7, 1.50 becomes
  // 1.5, anything else is kept as written.
  void SetDefault(std::string_view text);
  void ClearDefault() { default_value.clear(); }

  // A null or empty bound removes that bound; limits hold while either
  // bound is present.
  void SetMin(const char* text);
  void SetMax(const char* text);
  void ClearMinMax();

  void AddValue(const char* value, const char* anno_text);
  void SetValue(int32_t index, std::string_view text);
  void SetValueAnno(int32_t index, std::string_view text);
  std::string GetValue(int32_t index) const;
  std::string GetValueAnno(int32_t index) const;
  void EraseValue(int32_t index);
  void EraseValue(std::string_view text);
  void ClearValues();
  int32_t ValueCount() const { return int32_t(values.size()); }

  // Index of the first allowed value equal to the text, -1 when none.
  int32_t FindValueIndex(std::string_view text);
  // Checks a value against the range, or else the allowed values; the
  // reason of a failure is kept in `reason`.
  [[nodiscard]] bool CheckString(std::string_view text);
  [[nodiscard]] bool CheckDouble(double v);
  [[nodiscard]] bool CheckInt(int32_t v);

 private:
  void RebuildIndex();
  std::map<TValue, int32_t, TValueLess> index_;
  bool index_stale_ = true;
};

class TClassGroup {
 public:
  virtual ~TClassGroup() = default;
  std::string id;
  std::string anno;
};

class TGraph {
 public:
  virtual ~TGraph() = default;
  std::string id;
  std::string anno;
  std::string file_symbol;
  std::string std_symbol;
  double min_scale = 0;
  double max_scale = 0;
  int32_t priority = 0;
};

// A keyed collection of one kind of entry, with its list of keys by index
// rebuilt lazily after changes.
template <class T>
class TClassList {
 public:
  // The entries live in the map's nodes, which never move: a handle stays
  // valid until its entry is erased, through renames too.
  using Map = std::map<std::string, T>;
  // `exact_rename_id`: the entry takes the new id as given (features and
  // attribute definitions) rather than upper-cased (groups and graphs).
  explicit TClassList(bool exact_rename_id) : exact_rename_id_(exact_rename_id) {}
  // Handles point into the list: a copy would hand out others.
  TClassList(const TClassList&) = delete;
  TClassList& operator=(const TClassList&) = delete;

  T* Add(std::string_view id);
  [[nodiscard]] bool Erase(std::string_view id);
  [[nodiscard]] bool Rename(std::string_view old_id, std::string_view new_id);
  T* Get(std::string_view id) const;
  std::string GetId(int32_t index);
  int32_t Count() const { return int32_t(map_.size()); }
  void Clear();
  void MarkStale() { stale_ = true; }
  const Map& Entries() const { return map_; }

 private:
  Map map_;
  std::vector<const std::string*> keys_;
  bool stale_ = true;
  bool exact_rename_id_;
};

class TClassify {
 public:
  TClassify();
  virtual ~TClassify() = default;

  TClassList<TFeature> features;
  TClassList<TAttribute> attributes;
  TClassList<TClassGroup> groups;
  TClassList<TGraph> graphs;

  void Clear();

  // The text file form (classify_file.cpp). Load clears first; a malformed
  // text raises DataException and leaves the classification empty.
  [[nodiscard]] bool LoadFile(std::string_view path);
  [[nodiscard]] bool LoadMemory(const char* data, int64_t size);
  // False, with nothing written, when the file cannot be written or an
  // entry cannot be stored faithfully.
  [[nodiscard]] bool SaveFile(std::string_view path) const;
  // The text SaveFile writes; false when an entry cannot be stored.
  [[nodiscard]] bool SaveText(std::string& out) const;
};

namespace classify {

// Upper-cases the letters a to z only.
std::string Key(std::string_view id);
// Whether an id can name an entry: it must survive as a section name of
// the file (no ':' that the parser treats as its own separator, no ']' or
// line break that would end the header).
[[nodiscard]] bool IsValidId(std::string_view id);

// The C library's atoi and atof, independent of the process locale.
int32_t Atoi(std::string_view text);
double Atof(std::string_view text);
// "%-.16g"
std::string FormatG(double v);

// Data type code to its name and type text ("varchar[50]").
std::string TypeText(int32_t data_type, std::string_view subtype);
// Type text to a data type code, -1 when unknown.
int32_t TypeFromText(std::string_view type_text);
// The text between the first "[" and the first "]", empty when none.
std::string SubtypeFromText(std::string_view type_text);
// Localisation code to "PNT", "LIN", "RGN" or "TXT".
const char* LocalName(int32_t local);

}  // namespace classify
