/*
 * Reads, counts, rebuilds and merges attribute lines held as plain text. SplitLine cuts a line
 * into name and value views and hands them to a callback; ParseAttribLine and MergeAttribLines
 * copy them out there, while FindAttrValue scans the line by itself and copies nothing. A slash
 * always ends a value, so one written inside a value reads back as the start of another name.
 */
#include "landscribe/mapstore/AttribLine.h"

#include <vector>

#include "landscribe/kernel/ContanierUnit.h"
#include "platform/sys/codepage.h"

namespace {

// Equal lengths are required first, which suits a code page with one byte per letter; the case
// table is asked only for bytes that differ.
[[nodiscard]] bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && sys::UpperCp1251(a[i]) != sys::UpperCp1251(b[i])) return false;
  return true;
}

struct TAttr {
  std::string Name;
  std::string Value;
};

// A name is all the text up to the next colon, slashes included: "5/9:A" gives the name "5/9",
// though FindAttrValue finds "9" there. A value may hold colons: "9:A:B/" gives "A:B".
template <class Add>
void SplitLine(std::string_view rest, Add add) {
  while (!rest.empty()) {
    size_t c = rest.find(':');
    if (c == std::string_view::npos) break;
    std::string_view name = rest.substr(0, c);
    rest.remove_prefix(c + 1);
    if (rest.empty()) {
      add(name, std::string_view());
      break;
    }
    // An empty value inside the line: "9:/141:5/" gives "9" with nothing, then goes on to "141"
    // with "5".
    if (rest.front() == '/') {
      add(name, std::string_view());
      rest.remove_prefix(1);
      continue;
    }
    size_t s = rest.find('/');
    if (s == std::string_view::npos) {
      add(name, rest);
      break;
    }
    add(name, rest.substr(0, s));
    rest.remove_prefix(s + 1);
  }
}

}  // namespace

// Value is a view into Line, so it lives only as long as that text, and it stays untouched when
// the result is false.
bool FindAttrValue(std::string_view Line, std::string_view Name, std::string_view& Value) {
  const size_t n = Name.size();
  size_t at = 0;
  for (;;) {
    // at: where a name may begin (the start of the line or after a slash).
    if (Line.size() - at >= n + 1 && Line[at + n] == ':' && SameNoCase(Line.substr(at, n), Name)) {
      std::string_view v = Line.substr(at + n + 1);
      size_t s = v.find('/');
      Value = s == std::string_view::npos ? v : v.substr(0, s);
      return true;
    }
    size_t s = Line.find('/', at);
    if (s == std::string_view::npos) return false;
    // At most Line.size(), after a closing slash, so the unsigned subtraction above cannot wrap.
    at = s + 1;
  }
}

int32_t CountAttribs(std::string_view Line) {
  if (Line.empty()) return 0;
  // "141:152.5/9:A/" has one slash before its last character, giving 2. Slashes are counted, not
  // pairs, so "9:A//" gives 2 while SplitLine finds one pair.
  int32_t cnt = 1;
  for (size_t i = 0; i + 1 < Line.size(); ++i)
    if (Line[i] == '/') ++cnt;
  return cnt;
}

bool ParseAttribLine(std::string_view Line, TStringCont& Names, TStringCont& Values) {
  Names.Clear();
  Values.Clear();
  int32_t pairs = 0;
  SplitLine(Line, [&](std::string_view name, std::string_view value) {
    Names.AddVal(std::string(name));
    Values.AddVal(std::string(value));
    ++pairs;
  });
  // Short lists: memory was refused (the user told).
  return Names.Count() == pairs && Values.Count() == pairs;
}

// The lists are matched by index from 1, and Names alone sets the length, so Values must be at
// least as long.
void MakeAttribLine(const TStringCont& Names, const TStringCont& Values, std::string& Line) {
  Line.clear();
  for (int32_t i = 1; i <= Names.Count(); ++i) {
    Line += Names.GetVal(i);
    Line += ':';
    Line += Values.GetVal(i);
    Line += '/';
  }
}

bool MergeAttribLines(std::string_view Line1, std::string_view Line2, std::string& Line) {
  std::vector<TAttr> res;
  SplitLine(Line1, [&](std::string_view name, std::string_view value) {
    res.push_back({std::string(name), std::string(value)});
  });
  // "9:A/" merged with "9:b/5:1/" becomes "9:A + b/5:1/". Only the first entry of a matching name
  // is changed.
  SplitLine(Line2, [&](std::string_view name, std::string_view value) {
    if (name.empty() || value.empty()) return;
    for (TAttr& a : res) {
      if (!SameNoCase(a.Name, name)) continue;
      if (!SameNoCase(a.Value, value)) {
        a.Value += " + ";
        a.Value += value;
      }
      return;
    }
    res.push_back({std::string(name), std::string(value)});
  });
  // Cleared only after both splits, when res owns copies, so Line1 or Line2 may view Line's own
  // text.
  Line.clear();
  for (const TAttr& a : res) {
    Line += a.Name;
    Line += ':';
    Line += a.Value;
    Line += '/';
  }
  return true;
}
