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

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsWhite(s[b])) ++b;
  while (e > b && IsWhite(s[e - 1])) --e;
  return s.substr(b, e - b);
}

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  bool ok() const { return ok_; }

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
bool IsNameOfKey(std::string_view name, const std::string& key) {
  if (name.size() != key.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (sys::UpperAscii(name[i]) != key[i]) return false;
  return true;
}

template <class T>
bool DistinctNames(const TClassList<T>& list) {
  std::set<std::string> others;
  for (const auto& [key, entry] : list.Entries()) {
    if (!classify::IsValidId(entry->id)) return false;
    std::string_view name = Trim(entry->id);
    if (IsNameOfKey(name, key)) continue;
    std::string upper = classify::Key(name);
    if (!others.insert(upper).second) return false;
    auto same = list.Entries().find(upper);
    if (same != list.Entries().end() && IsNameOfKey(Trim(same->second->id), same->first)) return false;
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
  for (const auto& [key, a] : attributes.Entries()) WriteAttribute(w, *a);
  std::set<const TGraph*> written;
  for (const auto& [key, f] : features.Entries()) {
    WriteFeature(w, *f, attrs);
    // A feature's graph follows the first feature that uses it.
    const TGraph* g = graphs.Get(f->graph);
    if (g && written.insert(g).second) WriteGraph(w, *g);
  }
  for (const auto& [key, g] : graphs.Entries())
    if (!written.count(g.get())) WriteGraph(w, *g);
  for (const auto& [key, g] : groups.Entries()) WriteGroup(w, *g);
  return w.ok();
}

bool TClassify::SaveFile(std::string_view path) const {
  std::string text;
  if (!SaveText(text)) return false;
  return sys::WriteWholeFile(path, text);
}

// ------------------------------------------------------------------ reading

namespace {

std::string FirstToken(TTokenizer& tok, const std::string& value) {
  tok.SetText(value);
  return tok.NextToken() ? tok.TokenText() : std::string();
}

// What the parser itself does not check: a line longer than the format
// allows (older readers cut it and misread the tail), and the allowed
// values of an attribute definition numbered with a gap (the values after
// the gap would be dropped). The lines are split as the parser splits them.
class PreScan {
 public:
  explicit PreScan(bool from_file) : from_file_(from_file) {}

  void Run(const char* data, size_t size) {
    size_t pos = 0;
    while (pos < size) {
      size_t end = pos;
      while (end < size && !EndsLine(data[end])) ++end;
      if (end - pos > kMaxLine)
        throw DataException("Error, line longer than " + std::to_string(kMaxLine) + " characters in section " +
                            section_);
      Line(std::string_view(data + pos, end - pos));
      pos = end + 1;
    }
  }
  // The highest N of a VALUEN key with a value in the section, 0 when none.
  int LastValue(const std::string& section) const {
    auto it = last_value_.find(section);
    return it == last_value_.end() ? 0 : it->second;
  }

 private:
  bool EndsLine(char c) const { return c == '\n' || c == '\r' || (!from_file_ && (c == '\t' || c == '\0')); }

  void Line(std::string_view line) {
    line = line.substr(0, std::min(line.find('\0'), line.size()));
    size_t p = 0;
    while (p < line.size() && line[p] == ' ') ++p;
    if (p == line.size() || line[p] == '\t' || line[p] == ';') return;
    if (line[p] == '[') {
      size_t e = line.find_first_of("]\t", p + 1);
      section_ = (e != std::string_view::npos && line[e] == ']') ? classify::Key(Trim(line.substr(p + 1, e - p - 1)))
                                                                 : std::string();
      in_attribute_ = section_.compare(0, 10, "ATTRIBUTE.") == 0;
      return;
    }
    if (!in_attribute_) return;
    while (p < line.size() && line[p] == '=') ++p;
    size_t eq = line.find('=', p);
    if (eq == std::string_view::npos || eq + 1 == line.size()) return;  // no value
    std::string key = classify::Key(Trim(line.substr(p, eq - p)));
    if (key.size() < 6 || key.compare(0, 5, "VALUE") != 0 || key[5] == '0') return;
    int n = 0;
    for (size_t i = 5; i < key.size(); ++i) {
      if (key[i] < '0' || key[i] > '9' || n > 100000000) return;
      n = n * 10 + (key[i] - '0');
    }
    int& last = last_value_[section_];
    last = std::max(last, n);
  }

  bool from_file_;
  std::string section_;
  bool in_attribute_ = false;
  std::map<std::string, int> last_value_;
};

void ApplyFeature(TClassify& c, TIni& ini, TTokenizer& tok, const std::string& section) {
  std::string local = classify::Key(ini.GetValue(section, "LOCAL", ""));
  int32_t code = 0;
  if (local.compare(0, 3, "PNT") == 0) code = 1;
  else if (local.compare(0, 3, "LIN") == 0) code = 2;
  else if (local.compare(0, 3, "RGN") == 0) code = 3;
  else if (local.compare(0, 3, "TXT") == 0) code = 4;
  else return;
  TFeature* f = c.features.Add(std::string_view(section).substr(8));
  if (!f) return;
  f->name1 = ini.GetValue(section, "NAME1", "");
  f->name2 = ini.GetValue(section, "NAME2", "");
  f->anno = FirstToken(tok, ini.GetValue(section, "ANNO", ""));
  f->local = code;
  f->graph = classify::Key(ini.GetValue(section, "GRAPH", ""));
  std::string attrs = ini.GetValue(section, "ATTRIBUTES", "");
  size_t p = 0;
  while (p < attrs.size()) {
    size_t e = attrs.find_first_of(" ,\r\n", p);
    if (e == std::string::npos) e = attrs.size();
    if (e > p) f->AddAttribute(std::string_view(attrs).substr(p, e - p));
    p = e + 1;
  }
}

void ApplyAttribute(TClassify& c, TIni& ini, TTokenizer& tok, const std::string& section, const PreScan& scan) {
  std::string name1 = ini.GetValue(section, "NAME1", "");
  std::string type = ini.GetValue(section, "TYPE", "");
  int32_t code = classify::TypeFromText(type);
  if (name1.empty() || code < 0) return;
  TAttribute* a = c.attributes.Add(std::string_view(section).substr(10));
  if (!a) return;
  a->name1 = std::move(name1);
  a->name2 = ini.GetValue(section, "NAME2", "");
  a->anno = FirstToken(tok, ini.GetValue(section, "ANNO", ""));
  a->data_type = code;
  a->data_subtype = classify::SubtypeFromText(type);
  if (std::string t = FirstToken(tok, ini.GetValue(section, "DEFAULT", "")); !t.empty()) a->SetDefault(t);
  if (std::string t = FirstToken(tok, ini.GetValue(section, "MAX", "")); !t.empty()) a->SetMax(t.c_str());
  if (std::string t = FirstToken(tok, ini.GetValue(section, "MIN", "")); !t.empty()) a->SetMin(t.c_str());
  if (std::string t = FirstToken(tok, ini.GetValue(section, "UNIT", "")); !t.empty()) a->unit = std::move(t);
  int n = 1;
  for (;; ++n) {
    std::string v = ini.GetValue(section, "VALUE" + std::to_string(n), "");
    if (v.empty()) break;
    tok.SetText(v);
    if (!tok.NextToken()) continue;
    std::string value = tok.TokenText();
    std::string anno = tok.NextToken() ? tok.TokenText() : std::string();
    a->AddValue(value.c_str(), anno.c_str());
  }
  if (scan.LastValue(section) > n)
    throw DataException("Error, key VALUE" + std::to_string(n) + " missing in section " + section);
}

void ApplyGroup(TClassify& c, TIni& ini, TTokenizer& tok, const std::string& section) {
  TClassGroup* g = c.groups.Add(std::string_view(section).substr(6));
  if (!g) return;
  g->anno = FirstToken(tok, ini.GetValue(section, "ANNO", ""));
}

void ApplyGraph(TClassify& c, TIni& ini, TTokenizer& tok, const std::string& section) {
  TGraph* g = c.graphs.Add(std::string_view(section).substr(6));
  if (!g) return;
  g->anno = FirstToken(tok, ini.GetValue(section, "ANNO", ""));
  g->file_symbol = ini.GetValue(section, "FILE", "");
  g->std_symbol = ini.GetValue(section, "STD", "");
  g->priority = classify::Atoi(ini.GetValue(section, "PRIORITY", ""));
  g->min_scale = classify::Atof(ini.GetValue(section, "MINSCALE", ""));
  g->max_scale = classify::Atof(ini.GetValue(section, "MAXSCALE", ""));
}

bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

}  // namespace

namespace {

void Apply(TClassify& c, TIni& ini, const PreScan& scan) {
  TTokenizer tok;
  int count = ini.GetSections();
  for (int i = 0; i < count; ++i) {
    std::string section = ini.GetSectionName(i);
    if (StartsWith(section, "FEATURE.")) ApplyFeature(c, ini, tok, section);
    else if (StartsWith(section, "ATTRIBUTE.")) ApplyAttribute(c, ini, tok, section, scan);
    else if (StartsWith(section, "GROUP.")) ApplyGroup(c, ini, tok, section);
    else if (StartsWith(section, "GRAPH.")) ApplyGraph(c, ini, tok, section);
  }
}

}  // namespace

bool TClassify::LoadFile(std::string_view path) {
  Clear();
  std::string data;
  if (!sys::ReadWholeFile(path, data)) return false;
  try {
    PreScan scan(true);
    scan.Run(data.data(), data.size());
    data = std::string();
    // The parser reads the file as a file: a tab stays part of a value
    // there, where in memory it ends the line.
    TIni ini;
    if (!ini.LoadFile(std::string(path))) return false;
    Apply(*this, ini, scan);
  } catch (...) {
    Clear();
    throw;
  }
  return true;
}

bool TClassify::LoadMemory(const char* data, int64_t size) {
  Clear();
  if (size < 0) return false;
  try {
    PreScan scan(false);
    scan.Run(data, size_t(size));
    TIni ini;
    ini.LoadMemory(data, size_t(size));
    Apply(*this, ini, scan);
  } catch (...) {
    Clear();
    throw;
  }
  return true;
}
