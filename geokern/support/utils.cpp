#include "geokern/support/utils.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "platform/sys/numtext.h"
#include "platform/sys/path.h"

namespace support {
namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

[[nodiscard]] bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The separator a path uses: the last one it holds, a backslash by default.
char SepOf(const std::string& path) {
  for (size_t i = path.size(); i-- > 0;)
    if (IsSep(path[i])) return path[i];
  return '\\';
}

locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return loc;
}

struct CrcTable {
  uint32_t t[256];
  CrcTable() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
  }
};

}  // namespace

TPathParts SplitPath(const std::string& path) {
  TPathParts p;
  size_t i = 0;
  if (path.size() >= 2 && path[1] == ':') {
    p.drive = path.substr(0, 2);
    i = 2;
  }
  size_t last_sep = std::string::npos;
  for (size_t k = i; k < path.size(); ++k)
    if (IsSep(path[k])) last_sep = k;
  if (last_sep != std::string::npos) {
    p.dir = path.substr(i, last_sep + 1 - i);
    i = last_sep + 1;
  }
  std::string rest = path.substr(i);
  size_t dot = rest.rfind('.');
  if (dot == std::string::npos) {
    p.name = rest;
  } else {
    p.name = rest.substr(0, dot);
    p.ext = rest.substr(dot);
  }
  return p;
}

uint32_t CrcNameHash(const void* bytes, size_t length) {
  static const CrcTable table;
  const unsigned char* b = static_cast<const unsigned char*>(bytes);
  uint32_t h = 0xFFFFFFFFu;
  for (size_t i = 0; i < length + 4; ++i) {
    // Four zero bytes follow the text. The byte is taken unsigned: widened
    // with its sign, a byte from 0x80 up would set all upper bits and wipe
    // out everything hashed before it, so paths differing only before their
    // last Cyrillic letter would share one mapping name.
    uint32_t byte = i < length ? uint32_t(b[i]) : 0u;
    h = ((h << 8) | byte) ^ table.t[h >> 24];
  }
  return h;
}

std::string MakeCrcName(const std::string& path) {
  std::string low = LowerString(path);
  return sys::FormatC("crcName[%08x]", CrcNameHash(low.data(), low.size()));
}

std::string GetFileDrive(const std::string& path) { return SplitPath(path).drive; }

std::string GetFileDir(const std::string& path) {
  TPathParts p = SplitPath(path);
  std::string dir = p.drive;
  if (p.dir.empty()) {
    dir += '\\';
  } else {
    dir += p.dir;
    if (dir.back() != '/') dir.back() = '\\';
  }
  return dir;
}

std::string GetParentDir(const std::string& path) {
  TPathParts p = SplitPath(path);
  std::string dir = p.dir;
  // The root of a Linux absolute path is a directory of its own, not an
  // empty one.
  if (!(dir == "/" && p.drive.empty()) && !dir.empty()) dir.pop_back();
  return p.drive + dir;
}

std::string GetFileName(const std::string& path) {
  TPathParts p = SplitPath(path);
  return p.name + p.ext;
}

std::string GetFileExt(const std::string& path) { return SplitPath(path).ext; }

std::string ReplaceFileExt(const std::string& path, const std::string& ext) {
  TPathParts p = SplitPath(path);
  std::string out = p.drive + p.dir + p.name;
  if (!ext.empty()) {
    if (ext[0] != '.') out += '.';
    out += ext;
  }
  return out;
}

std::string StripTrailingBackslash(const std::string& path) {
  if (path.size() > 1 && IsSep(path.back())) return path.substr(0, path.size() - 1);
  if (path == "\\") return std::string();
  return path;
}

std::string GetCurrentDir() { return sys::CurrentDir(); }

std::string GetAbsolutePath(const std::string& path) {
  std::string p = TrimString(path);
  if (p.empty()) return std::string();
  std::string dir = GetParentDir(p);
  if (dir.empty()) dir = GetCurrentDir();
  std::string out = dir;
  if (out.empty() || !IsSep(out.back())) out += SepOf(dir);
  return out + GetFileName(p);
}

namespace {

[[nodiscard]] bool IsDriveOnly(const std::string& p) { return p.size() == 2 && p[1] == ':'; }

[[nodiscard]] bool MakeDirs(const std::string& path, bool top) {
  if (path.empty()) return false;
  std::string p = StripTrailingBackslash(path);
  if (p.empty()) return true;  // the root
  // A drive, or a short name asked for directly, is taken as present; a
  // short name met on the way up is created like any other.
  if (p.size() < 3 && !IsSep(p[0]) && (top || IsDriveOnly(p))) return true;
  if (sys::DirectoryExists(p)) return true;
  std::string parent = GetParentDir(p);
  if (parent == path) return true;
  // A name without a directory lies in the current directory, which exists.
  if (!parent.empty() && !MakeDirs(parent, false)) return false;
  if (sys::CreateDir(p)) return true;
  return sys::LastError() == EEXIST && sys::DirectoryExists(p);
}

}  // namespace

bool MakeDirectories(const std::string& path) { return MakeDirs(path, true); }

std::string UpperString(const std::string& text) {
  std::string s = text;
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

std::string LowerString(const std::string& text) {
  std::string s = text;
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return s;
}

std::string TrimString(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsWhite(text[b])) ++b;
  while (e > b && IsWhite(text[e - 1])) --e;
  return text.substr(b, e - b);
}

std::string FirstToken(char* text, const char* delimiters) {
  const char* t = std::strtok(text, delimiters);
  return t ? std::string(t) : std::string();
}

int FindSubstring(const char* text, const char* pattern) {
  if (!text || !pattern || !*text || !*pattern) return 0;
  const char* f = std::strstr(text, pattern);
  return f ? int(f - text) + 1 : 0;
}

std::string IntToString(int64_t value) { return sys::FormatC("%lld", static_cast<long long>(value)); }

std::string FormatDouble(double value) { return sys::FormatG16(value); }

double ParseDouble(const char* text) {
  if (!text || !*text) return 0;
  const char* s = text;
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';

  // The text is read by the library's grammar (a further '.' of a part is
  // skipped, "e" may repeat), gathering the digits of mantissa and exponent.
  // The number is then converted in one correctly rounded step, so that any
  // text written with "%-.16g" or "%.17g" reads back as the same double.
  std::string int_digits, frac_digits, exp_digits;
  bool in_exp = false, in_frac = false, exp_negative = false, exp_has_frac = false;
  double exp_value = 0, divisor = 10;  // the exponent as the grammar computes it
  for (;; ++s) {
    char c = *s;
    if (c >= '0' && c <= '9') {
      if (!in_exp) {
        (in_frac ? frac_digits : int_digits) += c;
      } else if (!in_frac) {
        exp_value = exp_value * 10 + (c - '0');
        exp_digits += c;
      } else {
        exp_value += (c - '0') / divisor;
        divisor *= 10;
        if (c != '0') exp_has_frac = true;
      }
    } else if (c == '.') {
      in_frac = true;
    } else if (c == 'e' || c == 'E') {
      in_exp = true;
      in_frac = false;
      divisor = 10;
      if (s[1] == '+' || s[1] == '-') exp_negative = *++s == '-';
    } else {
      break;
    }
  }
  if (exp_has_frac) {
    // A fractional power of ten has no exact text form: computed as the
    // grammar says.
    double mant = strtod_l(("0" + int_digits + "." + frac_digits + "0").c_str(), nullptr, CLocale());
    double v = mant * std::pow(10.0, exp_negative ? -exp_value : exp_value);
    return negative ? -v : v;
  }
  std::string num = negative ? "-" : "";
  num += int_digits.empty() ? "0" : int_digits;
  if (!frac_digits.empty()) num += "." + frac_digits;
  size_t nz = exp_digits.find_first_not_of('0');
  if (nz != std::string::npos) {
    std::string e = exp_digits.substr(nz);
    // Beyond any double's range either way; strtod saturates.
    if (e.size() > 9) e = "999999999";
    num += (exp_negative ? "e-" : "e") + e;
  }
  return strtod_l(num.c_str(), nullptr, CLocale());
}

int64_t ParseInt64(const char* text) {
  if (!text || !*text) return 0;
  const char* s = text;
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  uint64_t v = 0;  // wraps on overflow
  for (; *s >= '0' && *s <= '9'; ++s) v = v * 10 + uint64_t(*s - '0');
  return int64_t(negative ? 0 - v : v);
}

}  // namespace support
