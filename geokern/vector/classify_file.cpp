// The classification's text file: one INI section per attribute definition,
// feature, graph and group, Windows-1251, CR LF.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "geokern/api/support.h"
#include "geokern/support/ini.h"
#include "geokern/vector/classify.h"
#include "geokern/vector/tokenizer.h"
#include "platform/sys/codepage.h"
#include "platform/sys/file.h"
#include "platform/sys/numtext.h"

namespace {

// Longest line the parser reads whole; a longer one would be split and its
// tail misread, so the writer never produces one.
constexpr size_t kMaxLine = 2046;

[[nodiscard]] bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsWhite(s[b])) ++b;
  while (e > b && IsWhite(s[e - 1])) --e;
  return s.substr(b, e - b);
}

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  [[nodiscard]] bool ok() const { return ok_; }

  void Header(const char* prefix, std::string_view id) {
    Begin();
    out_ += '[';
    out_ += prefix;
    out_.append(Trim(id));
    out_ += ']';
    End();
  }
  // key=value, the value as it is.
  void Plain(const char* key, std::string_view value) {
    Begin();
    out_ += key;
    out_ += '=';
    out_.append(value);
    End();
  }
  // key="value": the reader takes a backslash as making the next character
  // literal, so quotes and backslashes are escaped to come back unchanged.
  void Quoted(const char* key, std::string_view value) {
    Begin();
    out_ += key;
    out_ += '=';
    AppendQuoted(value);
    End();
  }
  void ValueLine(int n, std::string_view value, std::string_view anno) {
    Begin();
    out_ += "value";
    out_ += std::to_string(n);
    out_ += '=';
    AppendQuoted(value);
    out_ += ',';
    AppendQuoted(anno);
    End();
  }
  void Empty() { out_ += "\r\n"; }

 private:
  void Begin() { start_ = out_.size(); }
  // A line break inside a value would split it into lines of their own,
  // and an overlong line would be cut by the reader: neither can be stored.
  void End() {
    size_t n = out_.size() - start_;
    if (n > kMaxLine || std::memchr(out_.data() + start_, '\n', n) || std::memchr(out_.data() + start_, '\r', n))
      ok_ = false;
    out_ += "\r\n";
  }
  void AppendQuoted(std::string_view v) {
    out_ += '"';
    for (char c : v) {
      if (c == '"' || c == '\\') out_ += '\\';
      out_ += c;
    }
    out_ += '"';
  }
  std::string& out_;
  size_t start_ = 0;
  bool ok_ = true;
};

// Section names (the ids trimmed, upper-cased by the reader) must be
// distinct within a kind, or the file could not be read back, and ids the
// parser would cut are refused. An entry whose name is its own key cannot
// meet another such entry, so only the others are looked at.
[[nodiscard]] bool IsNameOfKey(std::string_view name, const std::string& key) {
  if (name.size() != key.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (sys::UpperAscii(name[i]) != key[i]) return false;
  return true;
}

template <class T>
[[nodiscard]] bool DistinctNames(const TClassList<T>& list) {
  std::set<std::string> others;
  for (const auto& [key, entry] : list.Entries()) {
    if (!classify::IsValidId(entry.id)) return false;
    std::string_view name = Trim(entry.id);
    if (IsNameOfKey(name, key)) continue;
    std::string upper = classify::Key(name);
    if (!others.insert(upper).second) return false;
    auto same = list.Entries().find(upper);
    if (same != list.Entries().end() && IsNameOfKey(Trim(same->second.id), same->first)) return false;
  }
  return true;
}

void WriteAttribute(Writer& w, const TAttribute& a) {
  w.Header("attribute.", a.id);
  w.Plain("name1", a.name1);
  w.Plain("name2", a.name2);
  w.Quoted("anno", a.anno);
  w.Plain("type", classify::TypeText(a.data_type, a.data_subtype));
  std::string_view unit = Trim(a.unit), def = Trim(a.default_value);
  if (!unit.empty()) w.Quoted("unit", unit);
  if (!def.empty()) w.Quoted("default", def);
  if (a.limits) {
    if (std::string_view min = Trim(a.min); !min.empty()) w.Quoted("min", min);
    if (std::string_view max = Trim(a.max); !max.empty()) w.Quoted("max", max);
  }
  if (!a.values.empty()) {
    w.Empty();
    for (size_t i = 0; i < a.values.size(); ++i) w.ValueLine(int(i + 1), a.values[i], a.value_annos[i]);
    if (def.empty()) w.Quoted("default", a.values[0]);
  }
  w.Empty();
}

void WriteFeature(Writer& w, const TFeature& f, std::string& attrs) {
  w.Header("feature.", f.id);
  w.Plain("name1", f.name1);
  w.Plain("name2", f.name2);
  w.Quoted("anno", f.anno);
  w.Plain("graph", f.graph);
  w.Plain("local", classify::LocalName(f.local));
  attrs.clear();
  for (const std::string& id : f.attributes) {
    attrs += id;
    attrs += ',';
  }
  w.Plain("attributes", attrs);
  w.Empty();
}

void WriteGraph(Writer& w, const TGraph& g) {
  w.Header("graph.", g.id);
  w.Quoted("anno", g.anno);
  if (std::string_view s = Trim(g.file_symbol); !s.empty()) w.Plain("file", s);
  if (std::string_view s = Trim(g.std_symbol); !s.empty()) w.Plain("std", s);
  if (g.priority != 0) w.Plain("priority", std::to_string(g.priority));
  if (g.min_scale != 0) w.Plain("minscale", sys::FormatC("%f", g.min_scale));
  if (g.max_scale != 0) w.Plain("maxscale", sys::FormatC("%f", g.max_scale));
  w.Empty();
}

void WriteGroup(Writer& w, const TClassGroup& g) {
  w.Header("group.", g.id);
  w.Quoted("anno", g.anno);
  w.Empty();
}

}  // namespace

bool TClassify::SaveText(std::string& out) const {
  out.clear();
  if (!DistinctNames(attributes) || !DistinctNames(features) || !DistinctNames(graphs) || !DistinctNames(groups))
    return false;
  Writer w(out);
  std::string attrs;
  for (const auto& [key, a] : attributes.Entries()) WriteAttribute(w, a);
  std::set<const TGraph*> written;
  for (const auto& [key, f] : features.Entries()) {
    WriteFeature(w, f, attrs);
    // A feature's graph follows the first feature that uses it.
    const TGraph* g = graphs.Get(f.graph);
    if (g && written.insert(g).second) WriteGraph(w, *g);
  }
  for (const auto& [key, g] : graphs.Entries())
    if (!written.count(&g)) WriteGraph(w, g);
  for (const auto& [key, g] : groups.Entries()) WriteGroup(w, g);
  return w.ok();
}

bool TClassify::SaveFile(std::string_view path) const {
  std::string text;
  if (!SaveText(text)) return false;
  // A failed write (a full disk) leaves the old file whole.
  return sys::ReplaceWholeFile(path, text);
}

// ------------------------------------------------------------------ reading

namespace {

std::string_view BeforeColon(std::string_view name) { return name.substr(0, name.find(':')); }

// What the parser itself does not check: a line longer than the format
// allows (older readers cut it and misread the tail). The parser measures
// its lines; only when one is too long, or the parser failed and a long
// line further on must win over its error, is the text scanned again here
// to name the section. The lines are split as the parser splits them.
class LongLineScan {
 public:
  explicit LongLineScan(bool from_file) : from_file_(from_file) {}

  void Run(const char* data, size_t size) {
    size_t pos = 0;
    while (pos < size) {
      size_t end = pos;
      while (end < size && !EndsLine(data[end])) ++end;
      if (end - pos > kMaxLine) Throw(section_);
      Line(std::string_view(data + pos, end - pos));
      pos = end + 1;
    }
  }
  [[noreturn]] static void Throw(const std::string& section) {
    throw DataException("Error, line longer than " + std::to_string(kMaxLine) + " characters in section " + section);
  }

 private:
  [[nodiscard]] bool EndsLine(char c) const {
    return c == '\n' || c == '\r' || (!from_file_ && (c == '\t' || c == '\0'));
  }

  void Line(std::string_view line) {
    line = line.substr(0, std::min(line.find('\0'), line.size()));
    size_t p = 0;
    while (p < line.size() && line[p] == ' ') ++p;
    if (p == line.size() || line[p] != '[') return;
    size_t e = line.find_first_of("]\t", p + 1);
    section_ = (e != std::string_view::npos && line[e] == ']') ? classify::Key(Trim(line.substr(p + 1, e - p - 1)))
                                                               : std::string();
  }

  bool from_file_;
  std::string section_;
};

// N of a key VALUEN (digits without a leading zero), 0 for any other key.
int64_t ValueNumber(std::string_view key) {
  if (key.size() < 6 || key.compare(0, 5, "VALUE") != 0 || key[5] == '0') return 0;
  int64_t n = 0;
  for (size_t i = 5; i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9' || n > 100000000) return 0;
    n = n * 10 + (key[i] - '0');
  }
  return n;
}

[[nodiscard]] bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// A key against a name known when compiling: one length test and an inline
// comparison.
template <size_t N>
[[nodiscard]] bool Is(std::string_view key, const char (&name)[N]) {
  return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

// Applies the parsed sections to the classification, each section's keys
// taken in one walk. The parser's sections hold their keys under names
// upper-cased; a name never repeats within a text.
class Reader {
 public:
  explicit Reader(TClassify& c) : c_(c) {}

  void Apply(const TIni& ini) {
    // A name with ':' lists, among the sections, as the part before it;
    // no key of that part is found under the whole name, so it is applied
    // empty, after the sections that really have that name.
    std::vector<std::string_view> cut;
    for (int i = 0, n = ini.BlockCount(); i < n; ++i) {
      std::string_view name = ini.BlockName(i);
      if (name.find(':') != std::string_view::npos) cut.push_back(BeforeColon(name));
      else Section(name, ini.BlockKeys(i));
    }
    for (std::string_view name : cut) Section(name, {});
    // Sections are taken in byte order: the first of them whose allowed
    // values have a gap is the one reported.
    if (!gap_section_.empty())
      throw DataException("Error, key VALUE" + std::to_string(gap_n_) + " missing in section " + gap_section_);
  }

 private:
  using Keys = std::span<const TIni::TEntry>;

  void Section(std::string_view name, Keys keys) {
    if (StartsWith(name, "FEATURE.")) Feature(name, keys);
    else if (StartsWith(name, "ATTRIBUTE.")) Attribute(name, keys);
    else if (StartsWith(name, "GROUP.")) Group(name, keys);
    else if (StartsWith(name, "GRAPH.")) Graph(name, keys);
  }

  // The first token of a value, or the empty text.
  void FirstToken(std::string_view value, std::string& out) {
    tok_.SetText(value);
    if (tok_.NextToken()) out = tok_.TokenText();
    else out.clear();
  }

  void Feature(std::string_view name, Keys keys) {
    std::string_view local, name1, name2, anno, graph, attrs;
    for (const TIni::TEntry& e : keys) {
      if (Is(e.key, "LOCAL")) local = e.value;
      else if (Is(e.key, "NAME1")) name1 = e.value;
      else if (Is(e.key, "NAME2")) name2 = e.value;
      else if (Is(e.key, "ANNO")) anno = e.value;
      else if (Is(e.key, "GRAPH")) graph = e.value;
      else if (Is(e.key, "ATTRIBUTES")) attrs = e.value;
    }
    int32_t code = 0;
    if (local.size() >= 3) {
      std::string head = classify::Key(local.substr(0, 3));
      if (head == "PNT") code = 1;
      else if (head == "LIN") code = 2;
      else if (head == "RGN") code = 3;
      else if (head == "TXT") code = 4;
    }
    if (code == 0) return;
    TFeature* f = c_.features.Add(name.substr(8));
    if (!f) return;
    f->name1 = name1;
    f->name2 = name2;
    FirstToken(anno, f->anno);
    f->local = code;
    f->graph = classify::Key(graph);
    // Ids are separated by blanks, commas, CR and LF.
    auto separates = [](char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n'; };
    size_t pieces = 0;
    for (size_t i = 0; i < attrs.size(); ++i) pieces += !separates(attrs[i]) && (i == 0 || separates(attrs[i - 1]));
    f->attributes.reserve(pieces);
    size_t p = 0;
    while (p < attrs.size()) {
      size_t e = p;
      while (e < attrs.size() && !separates(attrs[e])) ++e;
      if (e > p) f->AddAttribute(attrs.substr(p, e - p));
      p = e + 1;
    }
  }

  void Attribute(std::string_view name, Keys keys) {
    std::string_view name1, type, name2, anno, def, max, min, unit;
    // The value of VALUEN at N; the values are read from 1 up to the first
    // missing one, so no N beyond the number of keys is ever reached.
    values_.assign(keys.size() + 2, std::string_view());
    int64_t last = 0;  // the highest N with a value
    for (const TIni::TEntry& e : keys) {
      if (Is(e.key, "NAME1")) name1 = e.value;
      else if (Is(e.key, "TYPE")) type = e.value;
      else if (Is(e.key, "NAME2")) name2 = e.value;
      else if (Is(e.key, "ANNO")) anno = e.value;
      else if (Is(e.key, "DEFAULT")) def = e.value;
      else if (Is(e.key, "MAX")) max = e.value;
      else if (Is(e.key, "MIN")) min = e.value;
      else if (Is(e.key, "UNIT")) unit = e.value;
      else if (int64_t n = ValueNumber(e.key); n > 0) {
        if (size_t(n) < values_.size()) values_[size_t(n)] = e.value;
        if (!e.value.empty()) last = std::max(last, n);
      }
    }
    int32_t code = classify::TypeFromText(type);
    if (name1.empty() || code < 0) return;
    TAttribute* a = c_.attributes.Add(name.substr(10));
    if (!a) return;
    a->name1 = name1;
    a->name2 = name2;
    FirstToken(anno, a->anno);
    a->data_type = code;
    a->data_subtype = classify::SubtypeFromText(type);
    if (FirstToken(def, text_); !text_.empty()) a->SetDefault(text_);
    if (FirstToken(max, text_); !text_.empty()) a->SetMax(text_.c_str());
    if (FirstToken(min, text_); !text_.empty()) a->SetMin(text_.c_str());
    if (FirstToken(unit, text_); !text_.empty()) a->unit = text_;
    size_t n = 1;
    for (; n < values_.size() && !values_[n].empty(); ++n) {
      tok_.SetText(values_[n]);
      if (!tok_.NextToken()) continue;
      text_ = tok_.TokenText();
      if (tok_.NextToken()) anno_ = tok_.TokenText();
      else anno_.clear();
      a->AddValue(text_.c_str(), anno_.c_str());
    }
    // Values numbered past a gap would be dropped without a word.
    if (last > int64_t(n) && (gap_section_.empty() || SectionBefore(name, gap_section_))) {
      gap_section_ = name;
      gap_n_ = n;
    }
  }

  void Group(std::string_view name, Keys keys) {
    TClassGroup* g = c_.groups.Add(name.substr(6));
    if (!g) return;
    for (const TIni::TEntry& e : keys)
      if (Is(e.key, "ANNO")) FirstToken(e.value, g->anno);
  }

  void Graph(std::string_view name, Keys keys) {
    TGraph* g = c_.graphs.Add(name.substr(6));
    if (!g) return;
    for (const TIni::TEntry& e : keys) {
      if (Is(e.key, "ANNO")) FirstToken(e.value, g->anno);
      else if (Is(e.key, "FILE")) g->file_symbol = e.value;
      else if (Is(e.key, "STD")) g->std_symbol = e.value;
      else if (Is(e.key, "PRIORITY")) g->priority = classify::Atoi(e.value);
      else if (Is(e.key, "MINSCALE")) g->min_scale = classify::Atof(e.value);
      else if (Is(e.key, "MAXSCALE")) g->max_scale = classify::Atof(e.value);
    }
  }

  // Byte order of the sections as the parser lists them: each name as if
  // followed by the ':' of its keys.
  [[nodiscard]] static bool SectionBefore(std::string_view a, std::string_view b) {
    std::string x(a), y(b);
    return x + ':' < y + ':';
  }

  TClassify& c_;
  TTokenizer tok_;
  std::vector<std::string_view> values_;
  std::string text_, anno_;
  std::string gap_section_;
  size_t gap_n_ = 0;
};

// A text the parser read whole: a line too long is an error, reported
// before any error of the parser.
void CheckLines(const TIni& ini, const char* data, size_t size, bool from_file) {
  if (ini.LongestLine() <= kMaxLine) return;
  if (data) LongLineScan(from_file).Run(data, size);
  LongLineScan::Throw(std::string());  // the file changed since it was parsed
}

}  // namespace

bool TClassify::LoadFile(std::string_view path) {
  Clear();
  try {
    TIni ini;
    try {
      // The parser reads the file as a file: a tab stays part of a value
      // there, where in memory it ends the line.
      if (!ini.LoadFile(std::string(path))) return false;
    } catch (const DataException&) {
      std::string data;
      if (sys::ReadWholeFile(path, data)) LongLineScan(true).Run(data.data(), data.size());
      throw;
    }
    if (ini.LongestLine() > kMaxLine) {
      std::string data;
      bool read = sys::ReadWholeFile(path, data);
      CheckLines(ini, read ? data.data() : nullptr, data.size(), true);
    }
    Reader(*this).Apply(ini);
  } catch (...) {
    Clear();
    throw;
  }
  return true;
}

bool TClassify::LoadMemory(const char* data, int64_t size) {
  Clear();
  if (size < 0) return false;
  if (!data) size = 0;
  try {
    TIni ini;
    try {
      if (!ini.LoadMemory(data, size_t(size))) return false;
    } catch (const DataException&) {
      LongLineScan(false).Run(data, size_t(size));
      throw;
    }
    CheckLines(ini, data, size_t(size), false);
    Reader(*this).Apply(ini);
  } catch (...) {
    Clear();
    throw;
  }
  return true;
}
